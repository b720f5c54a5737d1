// Saving the measurement, the caption and the page setup.
#include "frmMeasurement.h"

#include "EventLogWriter.h"
#include "IMainWindow.h"
#include "MeasurementLogic.h"
#include "MeasurementTexts.h"
#include "MessageBoxService.h"
#include "WindowFactory.h"

#include <GridWidget.h>
#include <modDataErrors.h>
#include <modDocTypes.h>
#include <modRegistry.h>
#include <modUtilityHelpers.h>

#include <QScopedValueRollback>
#include <QAction>

using namespace measurement;

// Takes a measurement through saving: choosing the path, writing the file, and then either showing
// the new name or explaining the failure. FileSave runs the sequence and ends in one of two
// helpers, SetCaptionFromFile after a successful write or ShowErrorsBox after a failed one. The
// window title stays as it is when no caption can be formed from the file name. Page setup is
// handed to a service that may be absent.
void frmMeasurement::SetCaptionFromFile(const QString& fileName)
{
    if (const auto caption = CaptionFromFile(modUtility::GetDocTypeName(modUtility::dtMeasurement), fileName))
        setWindowTitle(*caption);
}

// Joins the whole collection into one message, counting from 1 up to and including Count(), with a
// blank line after each text.
void frmMeasurement::ShowErrorsBox(const cvdata::ICvErrors& errors, const QString& title)
{
    QString text;
    for (int32_t i = 1; i <= errors.Count(); ++i)
        text += modUtility::GetDataErrorText(*errors.Item(i)) + QStringLiteral("\n\n");
    corvana::MsgBox(text, corvana::vbOKOnly | corvana::vbExclamation, title, this);
}

bool frmMeasurement::FileSave(bool saveAs)
{
    auto measurement = mobjData;
    if (!measurement)
        return false;
    // The save asks, shows a file dialog and lets the window's events run
    // while it writes: a close clicked meanwhile is refused as during a
    // binding, so the window is still there when the save returns.
    const QScopedValueRollback<bool> keepOpen(mblnBusy, true);
    QString fileName = measurement->FileName();
    bool result = true;
    // A named measurement asks only if its file exists; if that file has gone, result stays true
    // and it is written without a question. No name, or saveAs, leads to the file dialog.
    if (!fileName.isEmpty() && !saveAs) {
        if (modUtility::FileExists(fileName)) {
            const int answer = corvana::MsgBox(ResText(12467, {fileName}),
                                               corvana::vbYesNo | corvana::vbExclamation | corvana::vbDefaultButton1,
                                               ResText(12469), this);
            result = answer == corvana::vbYes;
        }
    } else {
        result = Main().FileSaveAs(modUtility::dtMeasurement, fileName);
    }
    if (result) {
        SetPointers(true);
        ProcessEvents();
        // The sort state must reach the measurement before Save, or the file would keep the
        // previous one.
        const auto [column, order] = SortStateToStore(*m_gexPeakList);
        measurement->setPeakListSortColumn(column);
        measurement->setPeakListSortOrder(order);
        const auto errors = measurement->Errors();
        // Emptied first so that the box below lists only what this save reported.
        errors->Clear();
        bool saved = false;
        measurement->Save(fileName, true, saved);
        result = saved;
        SetPointers(false);
        ProcessEvents();
        if (result) {
            SetCaptionFromFile(fileName);
            docwindow::eventLog().Append(docwindow::etInfo, QStringLiteral("XCvGui.frmMeasurement.FileSave"),
                                         QStringLiteral("File saved"), QVariant(fileName));
            modRegistry::WriteSetting(QStringLiteral("MRUFiles"), QStringLiteral("Measurement"), fileName);
            Main().RefreshAssistant(AssistantIndex());
        } else {
            // The user learns why nothing was saved.
            ShowErrorsBox(*errors, StrippedCaption(m_items["mnuFileSave"]->text()));
        }
    }
    // Reached after a refusal or a failed write as well.
    Main().RefreshMdiTab();
    return result;
}

void frmMeasurement::FilePageSetup()
{
    const auto& pageSetup = docwindow::neighbourServices().pageSetup;
    if (pageSetup && mobjData)
        pageSetup(mobjData, Main(), this);
}
