// The Analyse commands: peak search with its settings, delete, frequency
// list import and export, and the final measurement wizard.
#include "frmMeasurement.h"

#include "EventLogWriter.h"
#include "IMainWindow.h"
#include "MeasurementLogic.h"
#include "MeasurementTexts.h"
#include "ScanGraph.h"
#include "WindowFactory.h"
#include "frmAnalyseSettings.h"

#include <CommonDialog.h>
#include <GridWidget.h>
#include <modDocTypes.h>
#include <modRegistry.h>
#include <modUtilityHelpers.h>

#include <QAction>

using namespace measurement;

// Sets the Analyse items from the measurement's state and then copies item states to the toolbar
// buttons. The items must exist by then: operator[] on the map would insert a null pointer for an
// unknown name, and the call would go through it.
void frmMeasurement::UpdateAnalyseMenu()
{
    if (!mobjData)
        return;
    const bool data = mobjData->TracePointCount(1) > 0;
    const bool entries = mobjData->PeakList()->Count() > 0;
    m_items["mnuAnalysePeakSearch"]->setEnabled(data);
    m_items["mnuAnalyseExport"]->setEnabled(entries);
    // Needs peaks to measure and a receiver not occupied by this window's own scan.
    m_items["mnuAnalyseFinalMeasurement"]->setEnabled(entries && !mblnScanRunning);
    m_items["mnuAnalyseDelete"]->setEnabled(entries);
    // Button states are read back from the menu items, so the items have to be set first.
    SetButtonState(QStringLiteral("Peak Search"),
                   modUtility::GetButtonState(m_items["mnuAnalysePeakSearch"]->isEnabled(), true));
    SetButtonState(QStringLiteral("Final Measurement"),
                   modUtility::GetButtonState(m_items["mnuAnalyseFinalMeasurement"]->isEnabled(), true));
    Main().UpdateToolbarButtons(Main().mnuViewToolbar()->isChecked());
}

void frmMeasurement::AnalysePeakSearch()
{
    // False comes back for a cancelled dialog and also without a measurement, so mobjData is set
    // below this line.
    if (!ShowAnalyseSettings())
        return;
    SetPointers(true);
    ProcessEvents();
    // Empties the grid for the time of the search. The method doesn't refill it; PeakListChanged
    // sets the count again.
    m_gexPeakList->setItemCount(0);
    try {
        mobjData->PeakSearch();
    } catch (...) {
        // The hourglass must go before the error travels on to the caller.
        SetPointers(false);
        throw;
    }
    SetPointers(false);
    ProcessEvents();
}

bool frmMeasurement::ShowAnalyseSettings()
{
    if (!mobjData)
        return false;
    bool result = false;
    {
        // The inner block destroys the dialog before the graph and the menu are updated.
        frmAnalyseSettings dialog(this);
        dialog.setData(mobjData);
        frmAnalyseSettings::RunModal(dialog);
        // The tag tells how the dialog ended; a tag other than "OK" counts as not accepted.
        result = dialog.Tag() == QLatin1String("OK");
    }
    if (result) {
        m_graph->ShowSubrangeBoundaries(GetViewSubrangeBoundaries());
        UpdateViewMenu();
    }
    return result;
}

void frmMeasurement::RefreshPeakList()
{
    // Going through a count of 0 makes the grid drop its old rows before it reads the changed
    // list. The caller must have a bound measurement.
    m_gexPeakList->setItemCount(0);
    m_gexPeakList->Refetch();
    m_gexPeakList->setItemCount(mobjData->PeakList()->Count());
    // Setting the count sorts by the one key left; the tie-breaks come back.
    SortPeakList(*m_gexPeakList, m_peakList, CurrentSortColumn());
    m_gexPeakList->Refetch();
}

void frmMeasurement::AnalyseDelete()
{
    long r = m_gexPeakList->Row();
    if (r < 1 || !mobjData)
        return;
    // The grid is sorted, so row 1 may show peak 7; RowIndex gives the position in the
    // measurement's list. It has to be read before the grid is emptied.
    const long index = m_gexPeakList->GetRowData(r).RowIndex();
    // With no rows left, the grid can't ask for a peak that is being deleted.
    m_gexPeakList->setItemCount(0);
    m_gexPeakList->Refetch();
    mobjData->DeletePeak(static_cast<int32_t>(index));
    m_gexPeakList->setItemCount(mobjData->PeakList()->Count());
    SortPeakList(*m_gexPeakList, m_peakList, CurrentSortColumn());
    m_gexPeakList->Refetch();
    m_graph->DrawPeakMarkers();
    // Keeps the selection at the same place: after deleting row 5 of 5, row 4 is selected. When
    // the last remaining peak goes, r becomes 0 and no row is set.
    if (r > m_gexPeakList->RowCount())
        r = m_gexPeakList->RowCount();
    if (r >= 1)
        m_gexPeakList->setRow(r);
}

void frmMeasurement::ShowAnalyseErrors(const cvdata::ICvErrors& errors, QAction* item)
{
    ShowErrorsBox(errors, StrippedCaption(item->text()));
}

void frmMeasurement::mnuAnalyseExport_Click()
{
    QString fileName;
    if (!Main().FileSaveAs(modUtility::dtFrequencyList, fileName))
        return;
    const auto errors = mobjData->Errors();
    // Clears what earlier commands left, so that the box below shows errors of this export.
    errors->Clear();
    const bool ok = mobjData->ExportPeakList(fileName);
    if (ok)
        docwindow::eventLog().Append(docwindow::etInfo,
                                     QStringLiteral("XCvGui.%1.mnuAnalyseExport").arg(FormName()),
                                     QStringLiteral("Frequency list exported"), QVariant(fileName));
    // Checked apart from ok, so errors are shown even if the export reported success.
    if (errors->Count() != 0)
        ShowAnalyseErrors(*errors, m_items["mnuAnalyseExport"]);
}

void frmMeasurement::AnalyseImport()
{
    if (!mobjData)
        return;
    // The dialog object belongs to the main window, so the fields used here are set anew before it
    // opens.
    CommonDialog& dlg = Main().dlgCommon();
    dlg.DialogTitle = ResText(10023);
    dlg.FileName.clear();
    dlg.InitDir = modRegistry::GetDataFolder();
    dlg.Filter = ResText(12836);
    dlg.FilterIndex = 1;
    dlg.DefaultExt.clear();
    dlg.Flags = 2660356;   // hide read-only, path and file must exist, explorer, long names
    dlg.CancelError = true;
    const QString fileName = dlg.OpenExistingFile(this);
    if (fileName.isEmpty())
        return;
    const auto errors = mobjData->Errors();
    errors->Clear();
    const bool ok = mobjData->ImportPeakList(fileName);
    if (ok)
        docwindow::eventLog().Append(docwindow::etInfo,
                                     QStringLiteral("XCvGui.%1.mnuAnalyseImport").arg(FormName()),
                                     QStringLiteral("Frequency list imported"), QVariant(fileName));
    // With errors the peak list and the markers are not refreshed, whatever ok says.
    if (errors->Count() != 0) {
        ShowAnalyseErrors(*errors, m_items["mnuAnalyseImport"]);
        return;
    }
    RefreshPeakList();
    m_graph->DrawPeakMarkers();
}

void frmMeasurement::AnalyseFinalMeasurement()
{
    // ReceiverFree tells the user itself if another window holds the receiver, so nothing more is
    // reported here.
    if (!mobjData || !ReceiverFree())
        return;
    // InitialiseFinalMeasurement
    if (mobjData->InitialiseFinalMeasurement() == 1) {
        // Marks the receiver as held by this window until ReleaseReceiver below, so that other
        // measurement windows find it occupied during the wizard.
        TakeReceiver(ReceiverKey(), this);
        Main().setStatusPanelPicture(2, false);
        QString identity = mobjData->Device()->Identity();
        // Shows the identity up to the first '#': "AB-12#345" becomes "AB-12". Without a '#' the
        // whole text is used.
        const int hash = identity.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            identity = identity.left(hash);
        Main().setStatusPanelText(3, identity);
        Main().setStatusPanelText(4, ResText(12722));
    } else {
        ReportCommunicationError();
        return;
    }
    // The wizard is an optional service; if none is registered, the measurement goes straight on
    // to its end.
    if (const auto& wizard = docwindow::neighbourServices().finalMeasurementWizard)
        wizard(mobjData, *m_gexPeakList, Main(), this);
    // TerminateFinalMeasurement
    ReleaseReceiver(this);
    const auto device = mobjData->Device();
    // The connection may have been lost while the wizard was open, so it is tested again before
    // the device is used.
    if (device->Connected()) {
        mobjData->TerminateFinalMeasurement();
        const auto receiver = device->Receiver();
        Main().setStatusPanelText(3, receiver->Family() + QLatin1Char('-') + receiver->Model() + QLatin1Char(' '));
        Main().setStatusPanelText(4, ResText(12720));
    } else {
        ReportCommunicationError();
    }
}
