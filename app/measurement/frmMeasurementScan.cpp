// Prescan control of the measurement window: start, pause, continue, stop,
// the receiver's preparation and release, the lost-connection report and
// the Scan menu's state.
#include "frmMeasurement.h"

#include "EventLogWriter.h"
#include "IMainWindow.h"
#include "MeasurementLogic.h"
#include "MeasurementTexts.h"
#include "MessageBoxService.h"
#include "ScanGraph.h"

#include <GridWidget.h>
#include <Paths.h>
#include <modRegistry.h>
#include <modScanSetupCompare.h>
#include <modStartup.h>
#include <modUtilityHelpers.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>

using namespace measurement;

namespace {

// Source text that LogScan puts on its entries. ScanStop and the closing entry of ScanStart pass
// the log a source of their own.
const QString kScanSource = QStringLiteral("XCvGui.frmMeasuement.mnuScanStart_Click");

// Runs one step of a procedure that goes on after a failing step.
template <class F>
void step(F&& f)
{
    // A throw also skips whatever follows the failing call inside the same f, so work that has to
    // happen regardless needs a step of its own, as the two menu updates after a No in ScanStart
    // have.
    try {
        f();
    } catch (...) {
    }
}

// A test whose call fails counts as false.
template <class F>
bool test(F&& f)
{
    // A throwing HasPrescan therefore reads as no prescan, and a throwing Connected as a lost
    // connection.
    try {
        return f();
    } catch (...) {
        return false;
    }
}

// Cuts the text at its first '#': "AB#12" gives "AB". Without a '#' the text comes back whole.
QString identityName(const QString& identity)
{
    const int hash = identity.indexOf(QLatin1Char('#'));
    return hash >= 0 ? identity.left(hash) : identity;
}

} // namespace

void frmMeasurement::LogScan(int32_t type, const QString& description, const std::optional<QVariant>& value)
{
    docwindow::eventLog().Append(type, kScanSource, description, value);
}

// The address of the receiver object serves as the key, so windows whose devices hand out the same
// object compete for the same receiver. It is null when there is no measurement, no device or no
// receiver.
const void* frmMeasurement::ReceiverKey() const
{
    const auto device = mobjData ? mobjData->Device() : nullptr;
    return device ? device->Receiver().get() : nullptr;
}

// True when no window holds the receiver or when this one does. Otherwise the box names the holder
// by its window title, so callers need no message of their own.
bool frmMeasurement::ReceiverFree()
{
    const QWidget* holder = ReceiverHolder(ReceiverKey());
    if (!holder || holder == this)
        return true;
    corvana::MsgBox(ResText(12492, {holder->windowTitle()}), corvana::vbOKOnly | corvana::vbExclamation,
                    modUtility::AppTitle(), this);
    return false;
}

void frmMeasurement::ScanStart()
{
    if (!mobjData)
        return;
    // A start while the receiver measures for another window changes nothing.
    if (!ReceiverFree())
        return;
    // The flag goes up before the menus are refreshed because UpdateScanMenu hands it to
    // ScanMenuStates, which keeps Start disabled while it is set.
    step([this] {
        mblnScanRunning = true;
        UpdateScanMenu();
        UpdateViewMenu();
    });
    // Points in trace 1 make the start ask first, with a text that depends on the automatic peak
    // search. Just the answer No ends the start.
    if (test([this] { return mobjData->TracePointCount(1) > 0; })) {
        const bool autoPeak = test([this] { return mobjData->AnalysisSettings()->AutoPeakSearch(); });
        const int answer = corvana::MsgBox(ResText(autoPeak ? 12485 : 12484),
                                           corvana::vbYesNo | corvana::vbQuestion | corvana::vbDefaultButton1,
                                           modUtility::AppTitle(), this);
        if (answer == corvana::vbNo) {
            // The pointers, the log and the receiver are still untouched here, so lowering the
            // flag and refreshing the two menus undoes the start completely.
            mblnScanRunning = false;
            step([this] { UpdateScanMenu(); });
            step([this] { UpdateViewMenu(); });
            return;
        }
    }
    step([this] { LogScan(docwindow::etInfo, QStringLiteral("Prescan started")); });
    // Monotonic seconds keep the elapsed time right even if the wall clock is set during the run.
    const double t0 = measurementClocks().monotonicSeconds();
    // Paired with SetPointers(false) near the end. The work in between runs inside step and test,
    // so a throw cannot skip the counterpart.
    step([this] {
        SetPointers(true);
        ProcessEvents();
    });
    step([this] { m_graph->ZoomOff(); });
    // When the preparation fails, the whole run is passed over and control goes straight to the
    // lowering of the flag and the menu refresh below.
    if (test([this] { return InitialisePrescan(); })) {
        // The marker symbols wait at the axis bottom and the old peaks go
        // before the first block of the new run is drawn.
        step([this] { m_graph->MoveMarkerSymbolsToAxisBottom(); });
        step([this] { m_graph->PrescanStarting(); });
        // The code after this call treats the run as over: it asks for completion, releases the
        // receiver and takes the time. StartPrescan therefore has to last as long as the run does.
        step([this] { mobjData->StartPrescan(); });
        if (test([this] { return mobjData->HasPrescan(); })) {
            step([this] { m_graph->ResetZoom(); });
            step([this] { m_graph->ArrangePanes(true); });
            step([this] {
                modUtility::CompareScanSetups(windowTitle(), mobjData->ScanSetup(1), mobjData->ScanSetup(0),
                                              QStringLiteral("picChart"), 0, 0, &m_reportedAdjustments);
            });
        }
        // Panels 3 and 4 are read before TerminatePrescan overwrites them. After a completed run
        // they are logged once more with their new texts.
        step([this] { LogScan(docwindow::etDebug, Main().StatusPanelText(3) + Main().StatusPanelText(4)); });
        // With automatic peak search the shown rows go first. The last step of the run sets the
        // count again if the list has entries.
        if (test([this] { return mobjData->AnalysisSettings()->AutoPeakSearch(); })) {
            step([this] {
                m_gexPeakList->setItemCount(0);
                m_gexPeakList->Refetch();
            });
        }
        // Starts as false, so a PrescanCompleted that throws counts as a run broken off and leads
        // to the rescue file.
        bool completed = false;
        step([this, &completed] { completed = mobjData->PrescanCompleted(); });
        // Needed after completed and broken-off runs alike, because it gives the receiver back.
        step([this] { TerminatePrescan(); });
        if (completed) {
            step([this] { LogScan(docwindow::etDebug, Main().StatusPanelText(3) + Main().StatusPanelText(4)); });
            step([this, t0] {
                const double t1 = measurementClocks().monotonicSeconds();
                LogScan(docwindow::etInfo, QStringLiteral("Time elapsed"), QVariant(ElapsedTimeText(t1 - t0)));
                LogScan(docwindow::etInfo, QStringLiteral("Prescan completed"));
            });
        } else {
            // TerminatePrescan may have reported the same loss already; ReportCommunicationError
            // drops a repeat within two seconds.
            if (!test([this] { return mobjData->Device()->Connected(); }))
                step([this] { ReportCommunicationError(); });
            step([this] { LogScan(docwindow::etInfo, QStringLiteral("Prescan terminated")); });
            step([this] {
                QString folder = docwindow::eventLog().LogFilePath();
                if (folder.isEmpty())
                    folder = corvana::Paths::stateFolder();   // a writer without files: the default log folder
                if (!folder.endsWith(QLatin1Char('/')))
                    folder += QLatin1Char('/');
                // The name holds the date and time to the minute, as in FR_20240115-0930.dat. If
                // that file exists, the next name ends in _2, so an earlier rescue is not written
                // over.
                const QString file = RescueFileName(folder, measurementClocks().now(),
                                                    [](const QString& f) { return QFileInfo::exists(f); });
                // A log folder that is not there yet is made, so that the
                // partial result is not lost.
                QDir().mkpath(folder);
                // Cleared before saving, so that after a failed Save the box shows the errors of
                // the saving and not those left from the run.
                const auto errors = mobjData->Errors();
                errors->Clear();
                bool saved = false;
                mobjData->Save(file, false, saved);
                if (saved) {
                    corvana::MsgBox(ResText(12471, {folder}), corvana::vbOKOnly | corvana::vbExclamation,
                                    modUtility::AppTitle(), this);
                } else {
                    ShowErrorsBox(*errors, windowTitle());
                }
            });
        }
        // Runs for both outcomes, so the peaks of a broken-off run are shown too. The count is set
        // first, then the sort is applied again, and the rows are fetched last.
        step([this] {
            const int32_t count = mobjData->PeakList()->Count();
            if (count <= 0)
                return;
            m_gexPeakList->setItemCount(count);
            SortPeakList(*m_gexPeakList, m_peakList, CurrentSortColumn());
            m_gexPeakList->Refetch();
            m_graph->DrawPeakMarkers();
            // The array is indexed by column number from 1, and 0 means unsorted. If no column has
            // an order yet, a click on the header of column 2, the frequency, is imitated and row
            // 1 becomes the current one.
            bool anySorted = false;
            for (int c = 1; c <= kPeakListColumns; ++c)
                anySorted = anySorted || m_peakList.mintSortOrder[size_t(c)] != 0;
            if (!anySorted) {
                PeakListHeaderClick(*m_gexPeakList, m_peakList, 2);
                m_gexPeakList->setRow(1);
            }
            // The setting is stored as text. One that SettingToBool cannot read, such as "yes",
            // gives no value and counts as off.
            const QString autoFinal = modRegistry::ReadSetting(QStringLiteral("Measurement Settings"),
                                                               QStringLiteral("Auto Final Meas"), QStringLiteral("False"));
            if (SettingToBool(autoFinal).value_or(false))
                AnalyseFinalMeasurement();
        });
    }
    // Lowered before UpdateMenus so that the refresh sees an ended run.
    mblnScanRunning = false;
    step([this] { UpdateMenus(); });
    step([this] {
        SetPointers(false);
        ProcessEvents();
    });
    docwindow::eventLog().Append(docwindow::etInfo, QStringLiteral("XCvGui.frmMeasurement.ScanStart"),
                                 QStringLiteral("Prescan completed"));
}

void frmMeasurement::ScanPause()
{
    mobjData->Pause();
}

void frmMeasurement::ScanContinueFrequency()
{
    mobjData->Continue(cvdata::continuemode::FromFrequency);
}

void frmMeasurement::ScanContinueFromPause()
{
    mobjData->Continue(cvdata::continuemode::FromPause);
}

void frmMeasurement::ScanStop()
{
    // Neither the flag nor the receiver is touched here; ScanStart sees to both once its
    // StartPrescan call has returned.
    mobjData->Stop();
    docwindow::eventLog().Append(docwindow::etInfo, QStringLiteral("XCvGui.frmMeasuement.mnuScanStop_Click"),
                                 QStringLiteral("Prescan aborted by user"));
}

bool frmMeasurement::InitialisePrescan()
{
    // Asked again although ScanStart has asked: events were processed in between, and another
    // window may have taken the receiver.
    if (!ReceiverFree())
        return false;
    // Status 1 alone means ready. Any other value is reported as a communication error and makes
    // the start fail.
    const int32_t status = mobjData->InitialisePrescan();
    bool result = false;
    if (status == 1) {
        result = true;
        // The claim follows a successful preparation and lasts until ReleaseReceiver in
        // TerminatePrescan.
        TakeReceiver(ReceiverKey(), this);
        Main().setStatusPanelPicture(2, false);
        Main().setStatusPanelText(3, identityName(mobjData->Device()->Identity()));
        Main().setStatusPanelText(4, ResText(12722));
    } else {
        ReportCommunicationError();
    }
    if (mobjData->HasPrescan())
        modUtility::CompareScanSetups(windowTitle(), mobjData->ScanSetup(1), mobjData->ScanSetup(0),
                                      QStringLiteral("picChart"), 0, 0, &m_reportedAdjustments);
    if (QLabel* label = m_graph->lblScanGraph())
        label->setText(ResText(mobjData->MeasurementMode() == 1 ? 12491 : 12486));
    return result;
}

void frmMeasurement::TerminatePrescan()
{
    // Done with the receiver, also when it was lost: the other windows may
    // prepare it again.
    ReleaseReceiver(this);
    const auto device = mobjData->Device();
    // The measurement is told to terminate only while the device is connected. With a lost
    // receiver the report fills panels 3 and 4 instead.
    if (device->Connected()) {
        mobjData->TerminatePrescan();
        const auto receiver = device->Receiver();
        Main().setStatusPanelText(3, receiver->Family() + QLatin1Char('-') + receiver->Model() + QLatin1Char(' '));
        Main().setStatusPanelText(4, ResText(12720));
    } else {
        ReportCommunicationError();
    }
}

void frmMeasurement::ReportCommunicationError()
{
    // A monotonic clock: a report just before midnight must not silence the
    // ones of the next day.
    const double now = measurementClocks().monotonicSeconds();
    // One failed run can come here from several places. With the last report at 100.0, one at
    // 102.0 is dropped and one at 102.5 is shown; the first ever finds no time stored and passes.
    if (m_lastCommunicationReport && now - *m_lastCommunicationReport <= 2.0)
        return;
    // Stored before the box opens, so a further report that arrives while it is up is measured
    // against this one.
    m_lastCommunicationReport = now;
    const auto receiver = mobjData->Device()->Receiver();
    // The method decides which address the texts carry: 2 gives board and address, 3 the IP
    // address, and 0 just the receiver's name.
    const LostConnectionReport report =
        LostConnectionTexts(receiver->Family(), receiver->Model(), receiver->Method(), receiver->GpibBoard(),
                            receiver->GpibAddress(), receiver->IPAddress());
    Main().setStatusPanelText(3, report.name);
    Main().setStatusPanelText(4, ResText(12721));
    LogScan(docwindow::etWarning, report.logText);
    LogScan(docwindow::etInfo, QStringLiteral("Prescan terminated"));
    LogScan(docwindow::etWarning, report.userText);
    LogScan(docwindow::etInfo, QStringLiteral("Prescan terminated"));
    corvana::MsgBox(report.boxText, corvana::vbOKOnly | corvana::vbExclamation, modUtility::ProgramErrorTitle(), this);
}

void frmMeasurement::UpdateScanMenu()
{
    // Menu and toolbar are both set from this one result, so they cannot disagree about a run.
    // Mask 10 during a run, for example, enables Pause and Stop but neither Start nor Continue.
    const ScanMenuState s = ScanMenuStates(mobjData->AvailableActions(), mblnScanRunning);
    m_items["mnuScanStart"]->setEnabled(s.startEnabled);
    m_items["mnuScanPause"]->setEnabled(s.pauseEnabled);
    m_mnuScanContinue->setEnabled(s.continueEnabled);
    m_items["mnuScanContinue"]->setEnabled(s.continueEnabled);
    m_items["mnuScanStop"]->setEnabled(s.stopEnabled);
    m_items["mnuScanCopyTraceToReference"]->setEnabled(mobjData->TracePointCount(1) > 0);
    m_items["mnuScanClearReference"]->setEnabled(mobjData->HasReference());
    // Modes 0, 1 and 2 tick one item each; another value leaves all three unticked.
    const int32_t mode = mobjData->ScanMode();
    m_items["mnuScanModeCW"]->setChecked(mode == 0);
    m_items["mnuScanModeRCW"]->setChecked(mode == 1);
    m_items["mnuScanModeRMH"]->setChecked(mode == 2);
    SetButtonState(QStringLiteral("Start"), s.tbStart);
    SetButtonState(QStringLiteral("Continue"), s.tbContinue);
    SetButtonState(QStringLiteral("Pause"), s.tbPause);
    SetButtonState(QStringLiteral("End"), s.tbEnd);
    ProcessEvents();
    Main().UpdateToolbarButtons(Main().mnuViewToolbar()->isChecked());
}

void frmMeasurement::SetScanMode(int32_t mode)
{
    // The ticks are set from the mode read back from the measurement, not from the argument, so
    // the menu shows what the measurement has taken.
    mobjData->setScanMode(mode);
    UpdateScanMenu();
}

void frmMeasurement::mnuScanCopyTraceToReference_Click()
{
    // The menu is refreshed as well because its Clear item depends on HasReference.
    mobjData->CopyTraceToReference();
    m_graph->ArrangePanes(true);
    UpdateScanMenu();
}

void frmMeasurement::mnuScanClearReference_Click()
{
    mobjData->ClearReference();
    m_graph->ArrangePanes(true);
    UpdateScanMenu();
}

void frmMeasurement::mnuFilePrintpreview_Click()
{
    // Preview, print and export share FileNewReport and differ in the number alone: 0, 1 and 2.
    Main().FileNewReport(this, 0);
}

void frmMeasurement::mnuFilePrint_Click()
{
    Main().FileNewReport(this, 1);
}

void frmMeasurement::mnuFileExport_Click()
{
    Main().FileNewReport(this, 2);
}
