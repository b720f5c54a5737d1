// The scan parameters of the scan setup editor: the measurement mode and the
// range columns it selects, the tracked writes of the combo and check boxes,
// the text boxes and the transducer file.
#include "frmScanSetup.h"
#include "ScanSetupAdjustments.h"

#include <IMainWindow.h>

#include <CommonDialog.h>
#include <GridWidget.h>
#include <UserServices.h>
#include <modDocTypes.h>
#include <modEnumTexts.h>
#include <modLanguage.h>
#include <modScanSetupCompare.h>
#include <modRegistry.h>
#include <modUtilityHelpers.h>
#include "ScanSetupCoverage.h"
#include "ScanSetupKeys.h"
#include <CorvanaError.h>
#include <MessageBoxService.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

using modUtility::LoadResText;

namespace {

// One grid column. The caption is a resource number that is loaded as text and also kept as the
// column's tag. The edit type is a starting value that SetupMeasurementColumns replaces for
// columns with a value list or drop-down.
struct ColumnDef {
    const char* key;
    int caption;
    int editType;
    int width;
};

// The order is binding: SetupMeasurementColumns addresses columns by position counted from 1. Res
// BW is entry 3 here and so column 4, Preamp is column 7, and both sit at the same positions in
// the sweep table.
constexpr ColumnDef kScanColumns[] = {
    {"Start", 12940, 1, 1590}, {"Stop", 12941, 1, 1590}, {"Step Size", 12942, 1, 1065}, {"Res BW", 12943, 3, 1300},
    {"Meas Time", 12944, 1, 1000}, {"RF Atten", 12945, 3, 1000}, {"Preamp", 12947, 3, 1000}, {"Input", 12989, 1, 1000},
};
// Positions 3, 5, 8 and 9 (SweepPoints, Sweep Time, Input, Preselector) are also addressed by
// number. Inserting or moving an entry means changing those numbers as well.
constexpr ColumnDef kSweepColumns[] = {
    {"Start", 12940, 1, 1000}, {"Stop", 12941, 1, 1000}, {"SweepPoints", 12980, 3, 1100}, {"Res BW", 12943, 3, 1200},
    {"Sweep Time", 12979, 1, 1000}, {"RF Atten", 12945, 3, 800}, {"Preamp", 12947, 3, 800}, {"Input", 12989, 1, 900},
    {"Preselector", 12981, 3, 900}, {"RefLevel", 12982, 1, 900},
};

} // namespace

// Rebuilds the grid for the mode stored in the setup, not the one shown in the combo box, so a
// caller has to write a new mode first. The closing LoadData puts the values into the new columns.
void frmScanSetup::SetupMeasurementColumns()
{
    const int32_t mode = mobjData->MeasurementMode();
    auto& columns = m_gexMeasurement->Columns();
    columns.Clear();
    const bool scan = mode == 0;
    const ColumnDef* defs = scan ? kScanColumns : kSweepColumns;
    // The counts are the lengths of the two tables and must change with them: a larger number
    // reads past the table, a smaller one drops the last columns.
    const int count = scan ? 8 : 10;
    for (int i = 0; i < count; ++i) {
        auto& column = columns.Add(LoadResText(defs[i].caption), corvana::jgexText, defs[i].editType,
                                   QString::fromLatin1(defs[i].key));
        column.setTag(QString::number(defs[i].caption));
    }
    // Fills a column's value list; single: a single entry makes it read-only.
    auto fill = [&](int index, const cvdata::CvPtr<cvdata::ICvList>& list, bool reverse, bool single,
                    const std::function<QString(const QVariant&)>& text) {
        // The index counts from 1, unlike the table entries.
        auto& column = columns.Item(index);
        column.setHasValueList(true);
        column.ValueList().Clear();
        const int32_t n = list->Count();
        for (int32_t k = 1; k <= n; ++k) {
            // Both directions run k from 1 to n. Reversed with n = 3, k = 1 takes item 3 and k = 3
            // takes item 1.
            const QVariant v = list->Item(reverse ? n - k + 1 : k)->Value();
            column.ValueList().Add(v, text(v));
        }
        // Overrides the table's edit type. An empty list still gives a combo, because only a count
        // of exactly 1 makes the column read-only.
        column.setEditType(single && column.ValueList().Count() == 1 ? corvana::jgexEditNone : corvana::jgexEditCombo);
    };
    const auto bandwidth = [](const QVariant& v) { return modUtility::GetBandwidthText(v.toDouble()); };
    const auto preamp = [](const QVariant& v) { return modUtility::GetPreampText(v.toInt()); };
    const auto number = [](const QVariant& v) { return QString::number(v.toLongLong()); };
    fill(4, mobjData->ResolutionBandwidthList(), false, false, bandwidth);
    // The list is held in a variable because scan mode empties it below, once the column has taken
    // its entries.
    auto preamps = mobjData->RangePreampList(QVariant(), 0);
    fill(7, preamps, true, true, preamp);
    if (scan) {
        preamps->Clear();
    } else {
        fill(8, mobjData->InputList(), false, false, number);
        fill(9, mobjData->PreselectorList(), false, true,
             [](const QVariant& v) { return modUtility::GetPreselectorText(v.toInt()); });
        // Same order as for the preamps: fill first, then Clear, or the column would get no
        // entries.
        auto points = mobjData->SweepPointsList();
        fill(3, points, false, false, number);
        points->Clear();
        // The sweep time has no value list; its cell opens a second grid as its drop-down.
        auto& sweepTime = columns.Item(5);
        sweepTime.setEditType(corvana::jgexEditDropDown);
        sweepTime.setDropDown(m_gexInside);
    }
    // Table entry 0 belongs to column 1, hence the offset.
    for (int i = 0; i < count; ++i)
        columns.Item(i + 1).setWidth(defs[i].width);
    m_gexMeasurement->FitCaptions();
    LoadData();
}

// Applies a newly picked mode in a fixed order: snapshot, write, columns, step mode, reload,
// report. The snapshot has to precede the write so that the report can compare the old state with
// the new one.
void frmScanSetup::cmbMeasurementMode_Click()
{
    if (m_cmbMeasurementMode->currentIndex() < 0 || !mobjData)
        return;
    // The mode is recognised by its displayed text: the text of resource 12984 is mode 0, and
    // every other entry counts as mode 1.
    const int32_t mode = m_cmbMeasurementMode->currentText() == LoadResText(12984) ? 0 : 1;
    cvdata::CvPtr<cvdata::ICvScanSetup> snapshot;
    if (!mbLoading)
        snapshot = mobjData->Clone();
    // Picking the current mode again ends here, so the columns are not rebuilt and nothing is
    // reported.
    if (mode == m_rememberedMode)
        return;
    // -1 means that no mode has been applied yet. That first call builds the columns for the mode
    // the setup already has and writes nothing.
    if (m_rememberedMode != -1)
        mobjData->setMeasurementMode(mode);
    // Reads the mode back from the setup, so it must follow the write above.
    SetupMeasurementColumns();
    m_rememberedMode = mode;
    // Mode 1 fixes the step mode to the second entry, if there is one, and locks the box. Going
    // back to mode 0 unlocks it but leaves that entry selected.
    if (mode == 1) {
        if (m_cmbStepMode->count() > 1)
            m_cmbStepMode->setCurrentIndex(1);
        m_cmbStepMode->setEnabled(false);
    } else {
        m_cmbStepMode->setEnabled(true);
    }
    if (mobjData->ReloadRequired())
        LoadData();
    if (!mbLoading && snapshot)
        Report(snapshot, QStringLiteral("cmbMeasurementMode"), 0, 0);
}

// Snapshot (not while loading), write, reload when asked, change report.
void frmScanSetup::TrackedWrite(const QString& controlName, const std::function<void()>& write,
                                const std::function<void()>& showStored)
{
    if (!mobjData)
        return;
    // Stays null while loading, when no report is made.
    cvdata::CvPtr<cvdata::ICvScanSetup> snapshot;
    if (!mbLoading)
        snapshot = mobjData->Clone();
    // A failed write is recorded in the form's error list and does not end the method: the
    // controls are still brought back to the stored values and the report still runs.
    try {
        write();
    } catch (const corvana::CorvanaError& e) {
        Errors()->Add(static_cast<int32_t>(e.number()), e.source(), e.description(), QString());
    }
    // A full reload takes the place of showStored. Callers with nothing of their own to refresh
    // may leave showStored empty.
    if (mobjData->ReloadRequired())
        LoadData();
    else if (showStored)
        showStored();
    if (!mbLoading)
        Report(snapshot, controlName, 0, 0);
}

// Tells the boxes apart by pointer and writes the number kept as the entry's item data. The unit
// box is the exception and goes by its text. A combo without a branch here is ignored.
void frmScanSetup::ComboClick(QComboBox* combo)
{
    if (!mobjData || combo->currentIndex() < 0)
        return;
    const int32_t value = combo->currentData().toInt();
    // Direct writes: no snapshot, no reload, no report, also while loading.
    auto direct = [&](const std::function<void()>& write) {
        try {
            write();
        } catch (const corvana::CorvanaError& e) {
            Errors()->Add(static_cast<int32_t>(e.number()), e.source(), e.description(), QString());
        }
    };
    if (combo == m_cmbProtectAttenuate) {
        direct([&] { mobjData->setProtectiveAttenuation(value); });
    } else if (combo == m_cmbTriggerMode) {
        direct([&] { mobjData->setTriggerMode(value); });
    } else if (combo == m_cmbXAxisType) {
        direct([&] { mobjData->setXAxisType(value); });
    } else if (combo == m_cmbYAxisMode) {
        direct([&] { mobjData->setYAxisMode(value); });
        // Read back from the setup instead of using the picked value, so after a refused write the
        // limit boxes still match the stored mode. The limits can be edited in mode 0 only.
        const bool fixed = mobjData->YAxisMode() == 0;
        m_txtYMin->setEnabled(fixed);
        m_txtYMax->setEnabled(fixed);
    } else if (combo == m_cmbStepMode) {
        // Without a full reload the range grid is refetched, so that its rows show what the setup
        // holds under the new step mode.
        TrackedWrite(combo->objectName(), [&] { mobjData->setStepMode(value); },
                     [this] { m_gexMeasurement->Refetch(); });
    } else if (combo == m_cmbTransType) {
        TrackedWrite(combo->objectName(), [&] { mobjData->setTransducerType(value); });
    } else if (combo == m_cmbUnit) {
        // The unit goes through the unit list by its name; the report shows
        // only this write's errors.
        if (!mbLoading)
            mobjData->Errors()->Clear();
        // UpdateUnitControls belongs to the write: it is skipped when setUnit throws, and
        // otherwise runs before the reload and the report. Capturing by reference is possible
        // because TrackedWrite calls the function before it returns.
        TrackedWrite(combo->objectName(), [&] {
            const QString name = Units()->UnitName(Units()->UnitCode(combo->currentText()));
            mobjData->setUnit(mobjData->UnitList()->Item(name)->Value().toInt());
            UpdateUnitControls();
        });
    }
}

// Every box other than m_chkAutoResBW ends up in the 10 dB attenuation branch, so a third check
// box would need a branch of its own.
void frmScanSetup::CheckClick(QCheckBox* check)
{
    if (!mobjData)
        return;
    // A partially checked box counts as on.
    const bool on = check->checkState() != Qt::Unchecked;
    TrackedWrite(check->objectName(), [&] {
        if (check == m_chkAutoResBW)
            mobjData->setAutoResolutionBandwidth(on);
        else
            mobjData->setMinAttenuation10dB(on);
    });
}

void frmScanSetup::txtFinalMTime_LostFocus()
{
    if (!mobjData)
        return;
    // A direct write, read back: a stored value other than the one typed beeps.
    const QString text = m_txtFinalMTime->text();
    // A text that does not parse gives UndefinedValue: the write is skipped, the comparison below
    // then differs from a defined stored time, and the box beeps and shows the old time again.
    const double v = Units()->ParseValue(text, QStringLiteral("s"));
    // Taken before the write to mark which errors are older. With 2 already pending and 1 added by
    // the write, only the added one is dropped.
    const int32_t pending = mobjData->Errors()->Count();
    try {
        if (v != Units()->UndefinedValue())
            mobjData->setFinalMeasurementTime(v);
    } catch (const corvana::CorvanaError& e) {
        // Goes to the form's own list, not the setup's, so dropping the setup's new errors below
        // does not remove it.
        Errors()->Add(static_cast<int32_t>(e.number()), e.source(), e.description(), QString());
    }
    // The beep and the stored value in the box tell of a limited time; what
    // the write recorded must not turn up in the report of a later edit.
    scansetup::DropErrorsSince(*mobjData->Errors(), pending);
    if (Units()->ParseValue(text, QStringLiteral("s")) != mobjData->FinalMeasurementTime())
        corvana::Beep();
    m_txtFinalMTime->setText(FinalTimeText(mobjData->FinalMeasurementTime()));
}

// The time with the decimals it has (2.5 s, 12.5 ms): shown rounded to whole
// units, a 2.5 s time read "3 s", and leaving the box again stored those 3 s.
QString frmScanSetup::FinalTimeText(double seconds) const
{
    return Units()->FormatValue(seconds, 3, QStringLiteral("s"), false);
}

// Shared by both limits. The text is read and parsed before the write because the box is
// overwritten with the stored value afterwards. If 80 is typed and the setup keeps 60, the box
// beeps and shows 60.
void frmScanSetup::YLimitLostFocus(QLineEdit* box, bool maximum)
{
    if (!mobjData)
        return;
    const QString text = box->text();
    const double v = Units()->ParseValue(text, mstrUnitText);
    // Calls the getter each time, so after the write it returns what the setup really kept.
    auto stored = [this, maximum] { return maximum ? mobjData->YMaximum() : mobjData->YMinimum(); };
    TrackedWrite(box->objectName(),
                 [&] {
                     // A text that does not parse leaves the limit as it is.
                     if (v != Units()->UndefinedValue()) {
                         if (maximum)
                             mobjData->setYMaximum(v);
                         else
                             mobjData->setYMinimum(v);
                     }
                     // Part of the write, so a setter that throws skips the beep and leaves only
                     // the recorded error.
                     if (Units()->ParseValue(text, mstrUnitText) != stored())
                         corvana::Beep();
                 },
                 [&] { box->setText(Units()->FormatValue(stored(), 1, mstrUnitText, false)); });
}

void frmScanSetup::txtYMin_LostFocus()
{
    YLimitLostFocus(m_txtYMin, false);
}

void frmScanSetup::txtYMax_LostFocus()
{
    YLimitLostFocus(m_txtYMax, true);
}

void frmScanSetup::txtTestStandard_LostFocus()
{
    if (!mobjData)
        return;
    const QString text = m_txtTestStandard->text();
    TrackedWrite(m_txtTestStandard->objectName(),
                 [&] {
                     mobjData->setTestStandard(text);
                     if (mobjData->TestStandard() != text)
                         corvana::Beep();
                 },
                 [this] { m_txtTestStandard->setText(mobjData->TestStandard()); });
}

void frmScanSetup::btnAddFileTF_Click()
{
    if (!mobjData)
        return;
    // The dialog belongs to the main window and is shared, so the properties are set anew before
    // each use instead of relying on what an earlier caller left.
    CommonDialog& dialog = Main().dlgCommon();
    dialog.DialogTitle = LoadResText(10023);
    dialog.FileName = mobjData->TransducerFile();
    dialog.InitDir = modRegistry::GetDataFolder();
    dialog.Filter = LoadResText(12835);
    dialog.FilterIndex = 1;
    dialog.DefaultExt.clear();
    dialog.Flags = 2660356;
    dialog.CancelError = true;
    const QString file = dialog.OpenExistingFile(this);
    // No file chosen: the setup, its errors and the box stay as they were.
    if (file.isEmpty())
        return;
    cvdata::CvPtr<cvdata::ICvScanSetup> snapshot;
    try {
        mobjData->Errors()->Clear();
        if (!mbLoading)
            snapshot = mobjData->Clone();
        // The file goes into the setup before it is checked, because both the kind and the
        // coverage are read from the setup. A refused set therefore has to be taken out again
        // below.
        mobjData->setTransducerFile(file);
        int32_t kind = mobjData->IsTransducerSet();
        if (kind == 2 && !CheckTransducerSetCoverage()) {
            // The box still names the previous transducer, since it is filled only after
            // acceptance. Read this before the box is cleared.
            const bool hadReference = !m_txtTransFact->text().isEmpty();
            if (auto set = mobjData->TransducerSet())
                set->Reset();
            mobjData->setTransducerFile(QString());
            m_txtTransFact->clear();
            if (hadReference) {
                // The box emptied as Delete empties it: the window follows the
                // setup without a transducer, and the report names the
                // transducer that went and the unit it fixed.
                UpdateUnitControls();
                if (!mbLoading) {
                    LoadData();
                    modUtility::CompareScanSetups(windowTitle(), mobjData, snapshot, QString(), 0, 0);
                }
            }
            // Asked again because the file has just been removed; the old value 2 would run the
            // acceptance branch for a refused set.
            kind = mobjData->IsTransducerSet();
        }
        // For any other kind the box, the unit controls and the report are left alone.
        if (kind == 1 || kind == 2) {
            m_txtTransFact->setText(modUtility::GetFileBaseName(mobjData->TransducerFile()));
            UpdateUnitControls();
            if (!mbLoading) {
                LoadData();
                modUtility::CompareScanSetups(windowTitle(), mobjData, snapshot, m_txtTransFact->objectName(), 0, 0);
            }
        }
    } catch (const corvana::CorvanaError& e) {
        Errors()->Add(static_cast<int32_t>(e.number()), e.source(), e.description(), QString());
    }
    // Placed after the catch so that it also runs when a write has thrown. The snapshot is null
    // while loading.
    if (snapshot)
        snapshot->EndEdit();
}

// Tells whether the transducer set spans the scan's frequencies. It shows the refusal itself but
// changes nothing in the setup; on false the caller removes the file.
bool frmScanSetup::CheckTransducerSetCoverage()
{
    QString typeName;
    try {
        // Without a receiver or device, or when asking fails, the type name stays empty and the
        // check carries on.
        if (auto receiver = Main().Receiver())
            if (auto device = receiver->Device())
                typeName = device->TypeName();
    } catch (...) {
    }
    if (scansetup::CoverageExempt(typeName))
        return true;
    // The span runs from the start of the first range to the stop of the last, which takes the
    // ranges to be in ascending order. Ranges of 1 to 5 and 5 to 30 give 1 to 30. If reading
    // fails, values not yet read stay 0.
    double start = 0, stop = 0;
    try {
        const auto ranges = mobjData->Ranges();
        start = ranges->Item(1)->StartFrequency();
        stop = ranges->Item(ranges->Count())->StopFrequency();
    } catch (...) {
    }
    // If reading the set fails part of the way, the pairs collected up to then are the ones
    // checked.
    std::vector<std::pair<double, double>> setRanges;
    QString setName;
    try {
        const auto set = mobjData->TransducerSet();
        setName = modUtility::GetFileBaseName(set->FileName());
        const auto list = set->Ranges();
        for (int32_t i = 1; i <= list->Count(); ++i)
            setRanges.emplace_back(list->Item(i)->StartFrequency(), list->Item(i)->StopFrequency());
    } catch (...) {
    }
    if (scansetup::SetCoversScan(start, stop, setRanges))
        return true;
    corvana::MsgBox(scansetup::CoverageRefusalText(setName, start, stop), corvana::vbCritical, windowTitle(), this);
    return false;
}

// The reference goes when the box is emptied (its Delete key).
void frmScanSetup::txtTransFact_Cleared()
{
    if (!mobjData)
        return;
    cvdata::CvPtr<cvdata::ICvScanSetup> snapshot;
    if (!mbLoading)
        snapshot = mobjData->Clone();
    mobjData->Errors()->Clear();
    mobjData->setTransducerFile(QString());
    UpdateUnitControls();
    if (!mbLoading) {
        LoadData();
        Report(snapshot, m_txtTransFact->objectName(), 0, 0);
    }
}

// Runs a control's leave handler on demand, so Enter can store a value while the focus stays. The
// transducer box is missing because its changes are written at once.
void frmScanSetup::CommitControl(QWidget* control)
{
    if (control == m_txtFinalMTime)
        txtFinalMTime_LostFocus();
    else if (control == m_txtYMin)
        txtYMin_LostFocus();
    else if (control == m_txtYMax)
        txtYMax_LostFocus();
    else if (control == m_txtTestStandard)
        txtTestStandard_LostFocus();
    else if (control == m_gexMeasurement)
        Ranges_LostFocus();
    else if (control == m_gexTraces)
        Traces_LostFocus();
}

// Returning true swallows the event; whatever gets to the end goes on to the base class.
bool frmScanSetup::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Refuses drag and drop on every watched object, so text cannot enter a box without passing
    // the key filter.
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        event->ignore();
        return true;
    }
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && (box == m_txtFinalMTime || box == m_txtYMin || box == m_txtYMax || box == m_txtTestStandard
                || box == m_txtTransFact)) {
        if (type == QEvent::FocusIn) {
            // Queued so that it runs after the current event: a mouse click that brings the focus
            // would otherwise set the cursor and undo the selection.
            QMetaObject::invokeMethod(this, [box] { box->selectAll(); }, Qt::QueuedConnection);
        } else if (type == QEvent::FocusOut && box != m_txtTransFact) {
            // Not swallowed, so the box still handles its own loss of focus.
            CommitControl(box);
        } else if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (box == m_txtTransFact) {
                // The reference is removed with Delete; no other edit.
                if (key == Qt::Key_Delete && !m_txtTransFact->text().isEmpty()) {
                    m_txtTransFact->clear();
                    txtTransFact_Cleared();
                }
                box->selectAll();
                // Tab and Backtab pass so the keyboard can leave the box; every other key is
                // swallowed, which makes the box read-only for typing.
                return key != Qt::Key_Tab && key != Qt::Key_Backtab;
            }
            const QChar ch = modUtility::TypedCharacter(*static_cast<QKeyEvent*>(event));
            // Keys that yield no character skip the filter and reach the box.
            if (!ch.isNull()) {
                const scansetup::ValueBox kind = box == m_txtFinalMTime ? scansetup::ValueBox::FinalTime
                    : box == m_txtTestStandard                           ? scansetup::ValueBox::TestStandard
                                                                         : scansetup::ValueBox::YLimit;
                // Only the first character of the separator counts; a point stands in when none is
                // set.
                const QChar separator = modUtility::GetDecimalSeparator().isEmpty()
                    ? QChar(u'.')
                    : modUtility::GetDecimalSeparator().at(0);
                // The selected text is passed along because the typed character would replace it.
                switch (scansetup::FilterKey(kind, box->text(), box->selectedText(), ch, separator)) {
                // The handler may have rewritten the text, so it is selected afterwards. The focus
                // stays, and leaving the box later commits once more.
                case scansetup::KeyVerdict::Enter:
                    CommitControl(box);
                    box->selectAll();
                    return true;
                case scansetup::KeyVerdict::Refuse:
                    return true;
                case scansetup::KeyVerdict::Pass:
                    break;
                }
            }
        }
    }
    return EditorWindow::eventFilter(watched, event);
}
