// The grids of the scan setup editor: frequency ranges, traces with their
// limit-line files, the LISN phases and the Sweep Time drop-down.
#include "frmScanSetup.h"
#include "ScanSetupAdjustments.h"

#include <IMainWindow.h>

#include <CommonDialog.h>
#include <CorvanaError.h>
#include <CvFactory.h>
#include <GridWidget.h>
#include <MessageBoxService.h>
#include <UserServices.h>
#include <modDataErrors.h>
#include <modDocTypes.h>
#include <modEnumTexts.h>
#include <modLanguage.h>
#include <modRegistry.h>
#include <modUtilityHelpers.h>

#include <QCursor>
#include <QLocale>
#include <QMenu>

#include <cmath>

using modUtility::LoadResText;

namespace {

// A grid cell's number as a Long; empty or not a number: nullopt.
std::optional<int32_t> WholeNumber(const QVariant& v)
{
    if (corvana::IsEmptyValue(v))
        return std::nullopt;
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return static_cast<int32_t>(std::lround(d));
}

// Each write is a step of its own: a failing one is skipped.
template <class F>
void Step(F&& f)
{
    // Exceptions end here, so one refused value does not keep the rest of the row from being
    // written.
    try {
        f();
    } catch (...) {
    }
}

} // namespace

// Fixes the column layout of the traces and LISN grids and connects the events of all three. The
// lambdas hold this, so the grids must not raise events after the form is gone. Run it once per
// window: the column lists are added to without being cleared first.
void frmScanSetup::BuildGrids()
{
    // Ranges: columns come from the measurement mode.
    m_gexMeasurement->setAllowAddNew(true);
    m_gexMeasurement->setAllowDelete(true);
    m_gexMeasurement->setRowHeaders(true);
    auto& r = m_gexMeasurement->Events();
    r.UnboundReadData = [this](long row, corvana::GridRowData& v) { Ranges_ReadData(row, v); };
    r.UnboundUpdate = [this](long row, corvana::GridRowData& v) { Ranges_Update(row, v); };
    r.UnboundAddNew = [this](corvana::GridRowData& v) { Ranges_AddNew(v); };
    r.UnboundDelete = [this](long row) { Step([&] { mobjData->Ranges()->Remove(static_cast<int32_t>(row)); }); };
    r.BeforeColEdit = [this](int col, corvana::GridRetBoolean& cancel) { Ranges_BeforeColEdit(col, cancel); };
    r.BeforeColUpdate = [this](long row, int col, const QString&, corvana::GridRetBoolean&) {
        Ranges_BeforeColUpdate(row, col);
    };
    r.AfterColEdit = [this](int col) { Ranges_AfterColEdit(col); };
    r.LostFocus = [this] { Ranges_LostFocus(); };
    r.MouseDown = [this](int button, int, int x, int y) {
        if (button == corvana::vbRightButton) {
            mnuEdit_Click();
            mnuEdit()->popup(QCursor::pos());
        }
        // Ranges_BeforeColEdit notes the cell it refused; the beep is given here, at the click,
        // and also for a click below the last row.
        const int area = m_gexMeasurement->HitTest(x, y);
        if (area == corvana::jgexHTCell) {
            const corvana::GridColumn* c = m_gexMeasurement->ColFromPoint(x, y);
            if (m_gexMeasurement->RowFromPoint(x, y) == mlngRefusedRow && c && c->Index() == mlngRefusedColumn)
                corvana::Beep();
        } else if (area == corvana::jgexHTEmptyRows) {
            corvana::Beep();
        }
    };
    r.RowColChange = [this](long, int) { Ranges_RowColChange(); };
    r.MouseUp = [this](int button, int, int, int) {
        if (button != corvana::vbRightButton && mbSelectCellText)
            SelectCellText(*m_gexMeasurement);
    };
    r.KeyDown = [this](int& key, int) {
        if (mobjData)
            KeepLastRow(*m_gexMeasurement, mobjData->Ranges()->Count(), key);
        SelectTextKeyDown(*m_gexMeasurement, key);
    };
    r.KeyPress = [this](int& key) {
        if (mbSelectCellText) {
            SelectCellText(*m_gexMeasurement);
            key = 0;
        }
    };
    // Widths are stored once per resize, at the next move without a button.
    r.ColumnResized = [this](corvana::GridColumn&) { mbWidthsChanged = true; };
    r.MouseMove = [this](int button, int, int, int) {
        if (button == 0 && mbWidthsChanged) {
            mbWidthsChanged = false;
            modUtility::SaveGridSettings(*m_gexMeasurement);
        }
    };

    // Traces.
    m_gexTraces->setAllowAddNew(true);
    m_gexTraces->setAllowDelete(true);
    m_gexTraces->setRowHeaders(true);
    m_gexTraces->setEmptyRows(true);
    auto& tc = m_gexTraces->Columns();
    // Key, caption resource and edit type per column. The last entry has caption 0: it is the
    // separator, which gets neither tag nor file button.
    const struct {
        const char* key;
        int caption;
        int editType;
    } traceColumns[] = {{"Detector", 12934, 3}, {"FinalDetector", 12935, 3}, {"LimitLine1", 12936, 1},
                        {"LimitLine2", 12937, 1}, {"LimitLine3", 12938, 1}, {"", 0, 0}};
    for (const auto& d : traceColumns) {
        auto& c = tc.Add(d.caption ? LoadResText(d.caption) : QString(), corvana::jgexText, d.editType,
                         QString::fromLatin1(d.key));
        if (d.caption)
            c.setTag(QString::number(d.caption));
        if (d.editType == 1 && d.caption)
            c.setButtonStyle(1);
    }
    // The separator has index 6 but stands second, so index and position differ from here on.
    // Col() gives a position, and ItemByPosition(c).Index() turns it into the index that Value and
    // the handlers use.
    tc.Item(6).setPosition(2);
    tc.Item(6).setSelectable(false);
    tc.Item(6).setSizable(false);
    // LimitLine3 is hidden but still filled by Traces_ReadData, and it must be: Traces_Update
    // removes a file whose cell is empty.
    tc.Item(5).setVisible(false);
    m_gexTraces->setFrozenColumns(2);
    auto& t = m_gexTraces->Events();
    t.UnboundReadData = [this](long row, corvana::GridRowData& v) { Traces_ReadData(row, v); };
    t.UnboundUpdate = [this](long row, corvana::GridRowData& v) { Traces_Update(row, v); };
    t.UnboundAddNew = [this](corvana::GridRowData& v) { Traces_AddNew(v); };
    t.UnboundDelete = [this](long row) { Step([&] { mobjData->Traces()->Remove(static_cast<int32_t>(row)); }); };
    t.BeforeColEdit = [this](int col, corvana::GridRetBoolean& cancel) { Traces_BeforeColEdit(col, cancel); };
    t.BeforeColUpdate = [this](long row, int col, const QString&, corvana::GridRetBoolean&) {
        Traces_BeforeColUpdate(row, col);
    };
    t.AfterColEdit = [this](int col) { Traces_AfterColEdit(col); };
    t.ColButtonClick = [this](int col) { Traces_ColButtonClick(col); };
    t.LostFocus = [this] { Traces_LostFocus(); };
    t.KeyPress = [this](int& key) {
        // A limit-line cell takes no typed text; Backspace empties it as Delete does.
        const int c = m_gexTraces->Col();
        if (key == '\b' && mbSelectCellText)
            return;
        if (mbSelectCellText || (c >= 1 && m_gexTraces->Columns().ItemByPosition(c).ButtonStyle() == 1)) {
            SelectCellText(*m_gexTraces);
            key = 0;
        }
    };
    t.KeyDown = [this](int& key, int) {
        if (mobjData)
            KeepLastRow(*m_gexTraces, mobjData->Traces()->Count(), key);
        SelectTextKeyDown(*m_gexTraces, key);
    };
    t.RowColChange = [this](long, int) {
        const int c = m_gexTraces->Col();
        if (!mobjData || m_gexTraces->Row() > mobjData->Traces()->EntryCount() || c == 0 || m_gexTraces->EditMode() != 0)
            return;
        if (m_gexTraces->Columns().ItemByPosition(c).ButtonStyle() == 1) {
            m_gexTraces->setEditMode(1);
            SelectCellText(*m_gexTraces);
        }
    };
    t.MouseDown = [this](int button, int, int x, int y) {
        if (button == corvana::vbRightButton) {
            mnuEdit_Click();
            mnuEdit()->popup(QCursor::pos());
        } else if (mbSelectCellText) {
            SelectCellText(*m_gexTraces);
        }
        const int area = m_gexTraces->HitTest(x, y);
        if (area == corvana::jgexHTCell) {
            const corvana::GridColumn* col = m_gexTraces->ColFromPoint(x, y);
            if (m_gexTraces->RowFromPoint(x, y) == mlngRefusedRow && col && col->Index() == mlngRefusedColumn)
                corvana::Beep();
        } else if (area == corvana::jgexHTEmptyRows) {
            corvana::Beep();
        }
    };
    t.MouseUp = [this](int button, int, int, int) {
        if (button != corvana::vbRightButton && mbSelectCellText)
            SelectCellText(*m_gexTraces);
    };
    t.MouseMove = [this](int button, int, int, int) {
        if (button == 0 && mbTraceWidthsChanged) {
            mbTraceWidthsChanged = false;
            modUtility::SaveGridSettings(*m_gexTraces);
        }
    };
    t.KeyUp = [this](int& key, int) {
        // Delete or Backspace in a limit-line cell commits the emptied cell
        // at once, which drops that file.
        const int c = m_gexTraces->Col();
        if ((key != corvana::vbKeyDelete && key != corvana::vbKeyBack) || c < 1 || !mbSelectCellText || !mobjData)
            return;
        // Traces_AfterColEdit runs the commit: its Update reaches Traces_Update, which finds the
        // cell empty and removes the file. It takes a column index, so the position is converted.
        Traces_AfterColEdit(m_gexTraces->Columns().ItemByPosition(c).Index());
    };
    t.ColumnResized = [this](corvana::GridColumn&) { mbTraceWidthsChanged = true; };

    // LISN phases: the row captions, the eight phases keyed "1".."8" and a
    // narrow separator that stands second; captions and separator stay in
    // view when the grid scrolls sideways.
    auto& lc = m_gexLisnPhases->Columns();
    auto& captions = lc.Add(LoadResText(12963), corvana::jgexText, corvana::jgexEditNone, QStringLiteral("Measurement"));
    captions.setTag(QStringLiteral("12963"));
    captions.setSelectable(false);
    captions.setHeaderStyle(QStringLiteral("Disabled Header"));
    for (int k = 1; k <= 8; ++k) {
        // Phase k has caption 12965 + k, so 12966 to 12973, and column index k + 1, because the
        // caption column is index 1. Lisn_ReadData and Lisn_Update count on that offset.
        auto& c = lc.Add(LoadResText(12965 + k), corvana::jgexCheckBox, corvana::jgexEditCheckBox, QString::number(k));
        c.setTag(QString::number(12965 + k));
    }
    auto& separator = lc.Add(QString(), corvana::jgexText, corvana::jgexEditNone, QString());
    separator.setPosition(2);
    separator.setSelectable(false);
    separator.setSizable(false);
    m_gexLisnPhases->setFrozenColumns(2);
    m_gexLisnPhases->setAllowAddNew(false);
    m_gexLisnPhases->setAllowDelete(false);
    m_gexLisnPhases->setRowHeaders(false);
    m_gexLisnPhases->setColumnHeaderHeight(285);
    auto& l = m_gexLisnPhases->Events();
    l.UnboundReadData = [this](long row, corvana::GridRowData& v) { Lisn_ReadData(row, v); };
    l.UnboundUpdate = [this](long row, corvana::GridRowData& v) { Lisn_Update(row, v); };
    l.AfterColEdit = [this](int col) { Lisn_AfterColEdit(col); };
    l.LostFocus = [this] {
        // Leaving the grid parks the current cell on the separator
        // (position 2) when it stood on a phase.
        m_gexLisnPhases->Update();
        const long r = m_gexLisnPhases->Row();
        const int p = m_gexLisnPhases->Col();
        m_gexLisnPhases->setRowSelected(r, false);
        m_gexLisnPhases->Refetch();
        m_gexLisnPhases->setRowSelected(r, true);
        m_gexLisnPhases->setCol(p < 2 ? p : 2);
    };
    // Widths are stored once per resize, at the next move without a button.
    l.ColumnResized = [this](corvana::GridColumn&) { mbLisnWidthsChanged = true; };
    l.MouseMove = [this](int button, int, int, int) {
        if (button == 0 && mbLisnWidthsChanged) {
            mbLisnWidthsChanged = false;
            modUtility::SaveGridSettings(*m_gexLisnPhases);
        }
    };
}

// The Sweep Time drop-down: a typed time (ours) and the automatic time.
void frmScanSetup::FillInside()
{
    auto& columns = m_gexInside->Columns();
    columns.Clear();
    columns.Add(QString(), corvana::jgexText, corvana::jgexEditNone, QStringLiteral("Text"));
    columns.Add(QString(), corvana::jgexText, corvana::jgexEditNone, QStringLiteral("Value"));
    columns.Item(2).setVisible(false);
    m_gexInside->setColumnHeaders(false);
    m_gexInside->setRowHeaders(false);
    // Row 1 stands for a typed time and has an empty hidden value; row 2 has text 12987 as its
    // value, the same text that Ranges_Update turns into -1.
    m_gexInside->Events().UnboundReadData = [](long row, corvana::GridRowData& v) {
        v.setValue(1, LoadResText(row == 1 ? 12986 : 12987));
        v.setValue(2, row == 1 ? QString() : LoadResText(12987));
    };
    m_gexInside->setItemCount(2);
    m_gexInside->Refetch();
}

// Empty text gives the no-value mark without calling the parser. Hertz, percent and level cells
// are parsed in upper case, times in lower case, as the callers choose through upper.
double frmScanSetup::ParseCell(const QVariant& value, const QString& unit, bool upper) const
{
    const QString text = value.toString();
    if (text.isEmpty())
        return Units()->UndefinedValue();
    return Units()->ParseValue(upper ? text.toUpper() : text.toLower(), unit);
}

// Fills one row from the document. The layout follows the measurement mode: mode 0 has 8 columns
// with a step in column 3, the other modes have 10, with sweep points in column 3 and preselector
// and reference level at the end. Ranges_Update has to read the same layout back.
void frmScanSetup::Ranges_ReadData(long row, corvana::GridRowData& v)
{
    if (!mobjData)
        return;
    const auto ranges = mobjData->Ranges();
    if (row < 1 || row > ranges->Count())
        return;
    const auto range = ranges->Item(static_cast<int32_t>(row));
    const double none = Units()->UndefinedValue();
    const bool scan = mobjData->MeasurementMode() == 0;
    const int columns = scan ? 8 : 10;
    // All cells are blanked first, so a value that is skipped below shows as empty and not as a
    // leftover; the ColumnCount test keeps a shorter row within bounds.
    for (int c = 1; c <= columns && c <= v.ColumnCount(); ++c)
        v.setValue(c, QString());
    auto freq = [&](double hz) { return hz == none ? QString() : Units()->FormatValue(hz, 10, QStringLiteral("Hz"), false); };
    // Two marks mean no value: the double one, and its Long form for properties that are whole
    // numbers. Either leaves the cell blank.
    auto number = [&](int c, double d) {
        if (d != none && cvdata::ToLong(d) != cvdata::kUndefinedLong)
            v.setValue(c, d);
    };
    v.setValue(1, freq(range->StartFrequency()));
    v.setValue(2, freq(range->StopFrequency()));
    if (scan) {
        if (mobjData->StepMode() == 1) {
            const double p = range->StepPercent();
            // Shown with one decimal in the default locale's number format. nearbyint rounds a
            // half to the even digit by default: 2.25 gives 22.5, then 22, and is shown as 2.2.
            if (p != none)
                v.setValue(3, QLocale().toString(std::nearbyint(p * 10.0) / 10.0, 'f', 1) + QStringLiteral(" %"));
        } else {
            v.setValue(3, freq(range->StepFrequency()));
        }
    } else {
        number(3, range->SweepPoints());
    }
    number(4, range->ResolutionBandwidth());
    const double time = range->MeasurementTime();
    // -1 marks the automatic time. It is shown as text 12987, which Ranges_Update recognises and
    // stores as -1 again.
    if (time == -1)
        v.setValue(5, LoadResText(12987));
    else if (time != none)
        v.setValue(5, Units()->FormatValue(time, 10, QStringLiteral("s"), false));
    number(6, range->RfAttenuation());
    number(7, range->Preamp());
    number(8, range->Input());
    if (!scan) {
        number(9, range->Preselector());
        const double level = range->RefLevel();
        if (level != none)
            v.setValue(10, Units()->FormatValue(level, 0, LevelUnit(), false));
    }
}

// Writes the whole row back, not just the edited cell, with each value as its own step so that a
// refused one leaves the others in effect. A row past the document's count is left alone here,
// since new rows are appended by Ranges_BeforeColUpdate or Ranges_AddNew.
void frmScanSetup::Ranges_Update(long row, corvana::GridRowData& v)
{
    const auto ranges = mobjData->Ranges();
    if (row < 1 || row > ranges->Count())
        return;
    const auto range = ranges->Item(static_cast<int32_t>(row));
    const double none = Units()->UndefinedValue();
    const QString hz = QStringLiteral("Hz");
    // The row's other cells are written back as they were read, before the
    // edited value moved them: what the setup records for those writes is
    // not the user's, and the change report tells how they moved.
    const int edited = mintEditColumn;
    // The error count before the step marks where its own entries begin: with 2 errors pending, a
    // third one raised by an unedited column is the one to drop. Errors from the edited column are
    // kept.
    auto write = [&](int c, const std::function<void()>& step) {
        const int32_t pending = mobjData->Errors()->Count();
        Step(step);
        if (c != edited)
            scansetup::DropErrorsSince(*mobjData->Errors(), pending);
    };
    // A non-empty text that does not parse is skipped; only an empty cell
    // writes the no-value mark.
    auto parsed = [&](int c, const QString& unit, bool upper, const std::function<void(double)>& set) {
        const QString text = v.Value(c).toString();
        const double d = ParseCell(text, unit, upper);
        if (!text.isEmpty() && d == none)
            return;
        write(c, [&] { set(d); });
    };
    // Unlike parsed, an empty cell writes nothing here: the stored number stays, as WholeNumber
    // gives no value for empty or non-numeric text.
    auto whole = [&](int c, const std::function<void(int32_t)>& set) {
        if (const auto n = WholeNumber(v.Value(c)))
            write(c, [&] { set(*n); });
    };
    const QString startText = v.Value(1).toString();
    const double s = startText.isEmpty() ? none : Units()->ParseValue(startText.toUpper(), hz);
    auto writeStart = [&] { parsed(1, hz, true, [&](double d) { range->setStartFrequency(d); }); };
    auto writeStop = [&] { parsed(2, hz, true, [&](double d) { range->setStopFrequency(d); }); };
    // The changed frequency is written last. If the start cell still equals the stored start, stop
    // comes second; with 150 kHz stored and 1 MHz typed, stop is written first and start after it.
    // In the other order, whatever the new value makes the setup adjust in its partner would be
    // overwritten by the partner's old text. The comparison is exact, so a start that the cell
    // text has rounded counts as changed.
    if (s == range->StartFrequency()) {
        writeStart();
        writeStop();
    } else {
        writeStop();
        writeStart();
    }
    if (mobjData->MeasurementMode() == 0) {
        // Step mode 1 is a percentage, -1 has no step to write, and other modes take a frequency.
        // Ranges_BeforeColEdit refuses column 3 for -1 to match.
        if (mobjData->StepMode() == 1)
            parsed(3, QStringLiteral("%"), true, [&](double d) { range->setStepPercent(d); });
        else if (mobjData->StepMode() != -1)
            parsed(3, hz, true, [&](double d) { range->setStepFrequency(d); });
        whole(4, [&](int32_t n) { range->setResolutionBandwidth(n); });
        const QString timeText = v.Value(5).toString();
        // Both the translated text and the plain word Auto mean the automatic time, so either is
        // stored as -1 and not handed to the parser.
        if (timeText == LoadResText(12987) || timeText == QStringLiteral("Auto"))
            write(5, [&] { range->setMeasurementTime(-1); });
        else
            parsed(5, QStringLiteral("s"), false, [&](double d) { range->setMeasurementTime(d); });
        whole(6, [&](int32_t n) { range->setRfAttenuation(n); });
        whole(7, [&](int32_t n) { range->setPreamp(n); });
        whole(8, [&](int32_t n) { range->setInput(n); });
    } else {
        whole(3, [&](int32_t n) { range->setSweepPoints(n); });
        whole(4, [&](int32_t n) { range->setResolutionBandwidth(n); });
        // Text 12986 is the drop-down's entry for a typed time, not a time itself; when it is
        // still in the cell the stored time stays.
        const QString timeText = v.Value(5).toString();
        if (timeText == QStringLiteral("Auto") || timeText == LoadResText(12987))
            write(5, [&] { range->setMeasurementTime(-1); });
        else if (timeText != LoadResText(12986))
            parsed(5, QStringLiteral("s"), false, [&](double d) { range->setMeasurementTime(d); });
        whole(6, [&](int32_t n) { range->setRfAttenuation(n); });
        whole(7, [&](int32_t n) { range->setPreamp(n); });
        whole(8, [&](int32_t n) { range->setInput(n); });
        whole(9, [&](int32_t n) { range->setPreselector(n); });
        parsed(10, LevelUnit(), true, [&](double d) { range->setRefLevel(d); });
    }
}

void frmScanSetup::Ranges_AddNew(corvana::GridRowData& v)
{
    // Ranges_BeforeColUpdate has already dealt with this row; clearing the flag here keeps the
    // next new row from being skipped.
    if (mbRowAdded) {
        mbRowAdded = false;
        return;
    }
    if (mintEditColumn != 1 && mintEditColumn != 2)
        return;
    const double none = Units()->UndefinedValue();
    const int32_t noneLong = cvdata::ToLong(none);
    const double f = ParseCell(v.Value(mintEditColumn), QStringLiteral("Hz"), true);
    // The typed frequency fills its own side and the rest are no-value marks: 1 MHz in column 2
    // gives no start and a stop of 1 MHz.
    Step([&] {
        mobjData->Ranges()->Add(mintEditColumn == 1 ? f : none, mintEditColumn == 2 ? f : none, none, none, noneLong,
                                none, noneLong, noneLong, noneLong, noneLong, none, noneLong, noneLong);
    });
}

void frmScanSetup::Ranges_BeforeColEdit(int c, corvana::GridRetBoolean& cancel)
{
    mbSelectCellText = false;
    mlngRefusedRow = 0;
    mlngRefusedColumn = 0;
    const long row = m_gexMeasurement->Row();
    auto refuse = [&] {
        mlngRefusedRow = row;
        mlngRefusedColumn = c;
        cancel.Value = true;
    };
    const auto ranges = mobjData->Ranges();
    // Refused are rows past EntryCount; while an inserted row is pending, every other row; and in
    // that row each column after the two frequencies. With row 3 inserted, row 2 is closed and row
    // 3 opens in columns 1 and 2.
    if (row > ranges->EntryCount() || (c > 2 && m_rowInserted) || (m_rowInserted && row != mintInsertedRow))
        return refuse();
    if (c <= 2)
        return;
    // Cells open from left to right: a column stays closed while its left neighbour is empty.
    if (corvana::IsEmptyValue(m_gexMeasurement->Value(c - 1)))
        return refuse();
    auto& column = m_gexMeasurement->Columns().Item(c);
    const bool scan = mobjData->MeasurementMode() == 0;
    if (c == 3) {
        column.setEditType(scan ? (mobjData->StepMode() == -1 ? corvana::jgexEditNone : corvana::jgexEditTextBox)
                                : corvana::jgexEditCombo);
        if (column.EditType() == corvana::jgexEditNone)
            return refuse();
    } else if (c == 4) {
        // Hides all bandwidths, then shows again those the document lists for this row. Hiding,
        // rather than removing, leaves the entries there for ItemByValue to find at the next row.
        for (int i = 1; i <= column.ValueList().Count(); ++i)
            column.ValueList().Item(i).setVisible(false);
        const auto list = mobjData->ResolutionBandwidthList(QVariant(static_cast<int32_t>(row)));
        for (int32_t i = 1; i <= list->Count(); ++i)
            if (auto* item = column.ValueList().ItemByValue(list->Item(i)->Value()))
                item->setVisible(true);
        if (mobjData->AutoResolutionBandwidth())
            return refuse();
        column.setEditType(corvana::jgexEditCombo);
    } else if (c == 6 || c == 8) {
        column.setHasValueList(true);
        column.ValueList().Clear();
        const auto list = c == 6 ? mobjData->AttenuationList() : mobjData->InputList();
        for (int32_t i = 1; i <= list->Count(); ++i) {
            const QVariant value = list->Item(i)->Value();
            column.ValueList().Add(value, c == 6 ? modUtility::GetAttenuationText(value.toDouble())
                                                 : QString::number(value.toLongLong()));
        }
        column.setEditType(corvana::jgexEditCombo);
    } else if (c == 7) {
        for (int i = 1; i <= column.ValueList().Count(); ++i)
            column.ValueList().Item(i).setVisible(false);
        const double start = ParseCell(m_gexMeasurement->Value(1), QStringLiteral("Hz"), true);
        auto list = mobjData->RangePreampList(QVariant(static_cast<int32_t>(row)), start);
        for (int32_t i = 1; i <= list->Count(); ++i)
            if (auto* item = column.ValueList().ItemByValue(list->Item(i)->Value()))
                item->setVisible(true);
        list->Clear();
    }
}

// A new row becomes a range here, before the grid commits it. Only the two frequency columns
// matter; commits in other columns pass through.
void frmScanSetup::Ranges_BeforeColUpdate(long row, int c)
{
    if (c != 1 && c != 2)
        return;
    const auto ranges = mobjData->Ranges();
    if (row > ranges->Count()) {
        const double none = Units()->UndefinedValue();
        const double v = ParseCell(m_gexMeasurement->Value(c), QStringLiteral("Hz"), true);
        double start = none, stop = none;
        if (v != none)
            (c == 1 ? start : stop) = v;
        // A new range takes its settings from the last one. If the cell gave no frequency, it
        // starts where that one stops: after 150 kHz to 30 MHz the new start is 30 MHz, with no
        // stop yet.
        if (ranges->Count() > 0) {
            const auto last = ranges->Item(ranges->Count());
            if (v == none)
                start = last->StopFrequency();
            Step([&] {
                ranges->Add(start, stop, last->StepFrequency(), last->StepPercent(), last->ResolutionBandwidth(),
                            last->MeasurementTime(), last->RfAttenuation(), last->Preamp(), last->SweepPoints(),
                            last->CopiedValue(), last->RefLevel(), last->Preselector(), last->Input());
            });
        } else {
            // No range to carry over: no-value marks, so the receiver's defaults fill in.
            const int32_t noneLong = cvdata::ToLong(none);
            Step([&] {
                ranges->Add(start, stop, none, none, noneLong, none, noneLong, noneLong, noneLong, noneLong, none,
                            noneLong, noneLong);
            });
        }
        // Set even if Add threw, so Ranges_AddNew does not append in its place.
        mbRowAdded = true;
    }
    m_rowInserted = false;
}

// Commits the edited cell. The clone has to come before Update, because Update writes into the
// document and the report needs the earlier state; mintEditColumn has to be set before it too,
// since Ranges_Update and Ranges_AddNew read it.
void frmScanSetup::Ranges_AfterColEdit(int c)
{
    cvdata::CvPtr<cvdata::ICvScanSetup> snapshot;
    if (!mbLoading)
        snapshot = mobjData->Clone();
    mintEditColumn = c;
    m_gexMeasurement->Update();
    if (mobjData->ReloadRequired())
        LoadData();
    else
        m_gexMeasurement->Refetch();
    if (!mbLoading)
        Report(snapshot, m_gexMeasurement->Name(), static_cast<int>(m_gexMeasurement->Row()), c);
}

// Commits a pending edit, then refetches with the row unselected and selects it again. The current
// column is capped at position 3: leaving from position 6 moves to 3, position 2 stays.
void frmScanSetup::GridLostFocus(corvana::IGrid& grid)
{
    grid.Update();
    const long r = grid.Row();
    const int p = grid.Col();
    grid.setRowSelected(r, false);
    grid.Refetch();
    grid.setRowSelected(r, true);
    grid.setCol(p < 3 ? p : 3);
}

void frmScanSetup::Ranges_LostFocus()
{
    GridLostFocus(*m_gexMeasurement);
}

void frmScanSetup::Traces_LostFocus()
{
    GridLostFocus(*m_gexTraces);
}

void frmScanSetup::Traces_ReadData(long row, corvana::GridRowData& v)
{
    if (!mobjData)
        return;
    const auto traces = mobjData->Traces();
    if (traces->Count() == 0 || row < 1 || row > traces->Count())
        return;
    const auto trace = traces->Item(static_cast<int32_t>(row));
    v.setValue(1, QString());
    v.setValue(2, QString());
    // Detector 0 means none and leaves the cell blank; Traces_Update writes 0 for a blank cell, so
    // the two agree.
    if (trace->Detector() != 0)
        v.setValue(1, trace->Detector());
    if (trace->FinalDetector() != 0)
        v.setValue(2, trace->FinalDetector());
    const auto files = trace->LimitLineFiles();
    // Limit line k goes to column k + 2. The cell gets the base name alone, so it cannot be turned
    // back into a file; Traces_Update therefore looks just at whether it is empty.
    for (int k = 1; k <= 3; ++k)
        v.setValue(k + 2, k <= files->Count() ? modUtility::GetFileBaseName(files->Item(k)->FileName()) : QString());
}

void frmScanSetup::Traces_Update(long row, corvana::GridRowData& v)
{
    const auto traces = mobjData->Traces();
    if (row < 1 || row > traces->Count())
        return;
    const auto trace = traces->Item(static_cast<int32_t>(row));
    // Detector goes second, so anything that setDetector changes in the final detector is not
    // overwritten by that cell's old text.
    Step([&] { trace->setFinalDetector(WholeNumber(v.Value(2)).value_or(0)); });
    Step([&] { trace->setDetector(WholeNumber(v.Value(1)).value_or(0)); });
    const auto files = trace->LimitLineFiles();
    // Counts down because a removal moves later files up. With A, B and C and the first two cells
    // emptied, removing 2 and then 1 leaves C; counting up would remove A and then C.
    for (int k = files->Count(); k >= 1; --k)
        if (corvana::IsEmptyValue(v.Value(k + 2)))
            Step([&] { files->Remove(k); });
}

void frmScanSetup::Traces_AddNew(corvana::GridRowData& v)
{
    // The trace was appended in Traces_BeforeColUpdate, so here its detector is written again by
    // row number and no second trace is added.
    if (mbRowAdded) {
        mbRowAdded = false;
        Step([&] { mobjData->Traces()->Item(mintAddedRow)->setDetector(WholeNumber(v.Value(1)).value_or(0)); });
    } else if (mintEditColumn == 1) {
        Step([&] { mobjData->Traces()->Add(WholeNumber(v.Value(1)).value_or(0), 0); });
    }
    m_gexMeasurement->setItemCount(0);
    m_gexMeasurement->setItemCount(mobjData->Ranges()->Count());
    m_gexMeasurement->Refetch();
}

void frmScanSetup::Traces_BeforeColEdit(int c, corvana::GridRetBoolean& cancel)
{
    mbSelectCellText = false;
    mlngRefusedRow = 0;
    mlngRefusedColumn = 0;
    const long row = m_gexTraces->Row();
    auto refuse = [&] {
        mlngRefusedRow = row;
        mlngRefusedColumn = c;
        cancel.Value = true;
    };
    // Same rule as for ranges, except that an inserted trace opens in column 1 alone until its
    // detector is committed.
    if (row > mobjData->Traces()->EntryCount() || (c > 1 && m_rowInserted) || (m_rowInserted && row != mintInsertedRow))
        return refuse();
    // Also keeps the limit lines without gaps: the second file cell opens once the first has a
    // name.
    if (c >= 2 && corvana::IsEmptyValue(m_gexTraces->Value(c - 1)))
        return refuse();
    if (c >= 3)
        mbSelectCellText = true;
}

void frmScanSetup::Traces_BeforeColUpdate(long row, int c)
{
    if (c != 1)
        return;
    if (row > mobjData->Traces()->Count()) {
        const int32_t d = WholeNumber(m_gexTraces->Value(c)).value_or(0);
        // The flag is set inside the step, after Add: if Add throws it stays clear, and
        // Traces_AddNew can still append the trace.
        Step([&] {
            mobjData->Traces()->Add(d, 0);
            mbRowAdded = true;
            mintAddedRow = static_cast<int>(row);
        });
    }
    m_rowInserted = false;
}

// Runs after a cell edit and also from the KeyUp handler when a limit-line cell is emptied. The
// clone precedes Update for the report, as in the ranges grid.
void frmScanSetup::Traces_AfterColEdit(int c)
{
    cvdata::CvPtr<cvdata::ICvScanSetup> snapshot;
    if (!mbLoading)
        snapshot = mobjData->Clone();
    const long r = m_gexTraces->Row();
    mintEditColumn = c;
    // Update runs in the loading state so that nested edit events neither snapshot nor report; the
    // earlier state comes back right after.
    const bool wasLoading = mbLoading;
    mbLoading = true;
    m_gexTraces->Update();
    mbLoading = wasLoading;
    // A limit-line commit refetches this grid and leaves a requested reload alone; the two
    // detector columns go through LoadData.
    if (c < 3 && mobjData->ReloadRequired())
        LoadData();
    else
        m_gexTraces->Refetch();
    ShowSetupErrors();
    if (!mbLoading)
        Report(snapshot, m_gexTraces->Name(), static_cast<int>(r), c);
}

void frmScanSetup::Traces_ColButtonClick(int c)
{
    if (!mobjData || c < 3 || c > 5)
        return;
    const long row = m_gexTraces->Row();
    // A row without a trace has no limit lines to choose.
    if (row < 1 || row > mobjData->Traces()->Count())
        return;
    // Column 3 is file 1, column 5 is file 3. Fewer than k files means that the chosen one is
    // added instead of replacing another.
    const int k = c - 2;
    const auto files = mobjData->Traces()->Item(static_cast<int32_t>(row))->LimitLineFiles();
    const bool existing = files->Count() >= k;
    CommonDialog& dialog = Main().dlgCommon();
    dialog.FileName = existing ? files->Item(k)->FileName() : QString();
    dialog.DialogTitle = LoadResText(10023);
    dialog.InitDir = modRegistry::GetDataFolder();
    dialog.DefaultExt = QStringLiteral("*.lim");
    dialog.Filter = LoadResText(12832);
    dialog.FilterIndex = 1;
    dialog.Flags = 2660356;
    dialog.CancelError = true;
    const QString f = dialog.OpenExistingFile(this);
    if (f.isEmpty())
        return;
    // The open cell is committed before the files change. Committed later, a cell that is still
    // empty would make Traces_Update remove the file just added.
    m_gexTraces->Update();
    const long r = m_gexTraces->Row();
    const int p = m_gexTraces->Col();
    m_gexTraces->setRowSelected(r, false);
    QString old;
    auto duplicate = [&] {
        auto errors = Errors();
        errors->Add(457, QStringLiteral("frmScanSetupMDI.gexTraces_ColButtonClick"), tables::DuplicateFileDescription(f),
                    QString());
        ShowErrors(modUtility::GetDataErrorText(*errors->Item(errors->Count())));
    };
    try {
        // Removing the old file first lets the user pick the same one again, since the path is
        // also the key. Its name is kept so that it can return to place k if the insert fails; the
        // rethrow then leads to the duplicate message when the error is 457.
        if (existing) {
            old = files->Item(k)->FileName();
            files->Remove(k);
            try {
                files->Insert(f, k, f);
            } catch (...) {
                // The replaced file goes back whenever the new one cannot stand there.
                Step([&] { files->Insert(old, k, old); });
                throw;
            }
        } else {
            files->Add(f, f);
        }
        if (mobjData->Errors()->Count() != 0) {
            const QString text = tables::DataErrorsText(*mobjData->Errors());
            ShowErrors(text);
            if (existing)
                Step([&] { files->Insert(old, k, old); });
            mobjData->Errors()->Clear();
        }
    } catch (const corvana::CorvanaError& e) {
        if (e.number() == 457)
            duplicate();
    } catch (...) {
    }
    // Reached after success and failure alike: the rows are counted and read anew, then the row
    // and column from before are restored.
    m_gexTraces->setItemCount(0);
    m_gexTraces->setItemCount(mobjData->Traces()->Count());
    m_gexTraces->Refetch();
    m_gexTraces->setRowSelected(r, true);
    m_gexTraces->setCol(p);
    m_gexTraces->SetFocus();
}

// Two fixed rows: the first shows FirstLisnPhases, the second SecondLisnPhases, with phase k in
// column k + 1 and any non-zero value as checked.
void frmScanSetup::Lisn_ReadData(long row, corvana::GridRowData& v)
{
    if (!mobjData || row < 1 || row > 2)
        return;
    v.setValue(1, LoadResText(row == 1 ? 12964 : 12965));
    const auto phases = row == 1 ? mobjData->FirstLisnPhases() : mobjData->SecondLisnPhases();
    for (int k = 1; k <= 8 && k <= phases->Count(); ++k)
        v.setValue(k + 1, phases->Item(k)->Value().toInt() != 0);
}

void frmScanSetup::Lisn_Update(long row, corvana::GridRowData& v)
{
    if (row < 1 || row > 2)
        return;
    const auto phases = row == 1 ? mobjData->FirstLisnPhases() : mobjData->SecondLisnPhases();
    for (int k = 1; k <= 8 && k <= phases->Count(); ++k) {
        // A checked box is stored as -1 and a cleared one as 0; Lisn_ReadData accepts any non-zero
        // value.
        const int32_t value = v.Value(k + 1).toBool() ? -1 : 0;
        Step([&] { phases->Item(k)->setValue(value); });
        // Once a first-row write calls for a reload, the remaining cells still hold the earlier
        // state, and writing them could undo what the setup has just changed. Lisn_AfterColEdit
        // loads afresh.
        if (row == 1 && mobjData->ReloadRequired())
            break;
    }
}

void frmScanSetup::Lisn_AfterColEdit(int c)
{
    cvdata::CvPtr<cvdata::ICvScanSetup> snapshot;
    if (!mbLoading)
        snapshot = mobjData->Clone();
    const long r = m_gexLisnPhases->Row();
    m_gexLisnPhases->Update();
    if (mobjData->ReloadRequired())
        LoadData();
    else
        m_gexLisnPhases->Refetch();
    if (!mbLoading)
        Report(snapshot, m_gexLisnPhases->Name(), static_cast<int>(r), c);
}

// Opens a text column's editor with its whole text selected.
void frmScanSetup::Ranges_RowColChange()
{
    if (!mobjData)
        return;
    // Opening the editor is not a user edit, so events it raises run in the loading state and
    // report nothing.
    const bool wasLoading = mbLoading;
    mbLoading = true;
    const int c = m_gexMeasurement->Col();
    // Not on the new-row line: an editor opened there by merely arriving
    // would append an empty range when the row is next committed.
    const long row = m_gexMeasurement->Row();
    if (row <= mobjData->Ranges()->EntryCount() && row <= mobjData->Ranges()->Count() && c > 0
        && m_gexMeasurement->EditMode() == 0
        && m_gexMeasurement->Columns().ItemByPosition(c).EditType() == corvana::jgexEditTextBox) {
        m_gexMeasurement->setEditMode(1);
        SelectCellText(*m_gexMeasurement);
    }
    mbLoading = wasLoading;
}

void frmScanSetup::SelectCellText(corvana::IGrid& grid)
{
    const int c = grid.Col();
    if (c < 1)
        return;
    // Col() is a position, while Value expects the index.
    const int index = grid.Columns().ItemByPosition(c).Index();
    grid.setSelStart(0);
    grid.setSelLength(static_cast<int>(grid.Value(index).toString().size()));
}

// A setup keeps at least one range and one trace: the grid's own Delete on
// selected rows (no cell open) that would remove them all is refused, as
// Edit > Delete Row is greyed then.
void frmScanSetup::KeepLastRow(corvana::IGrid& grid, int32_t count, int& key)
{
    if (key != corvana::vbKeyDelete || grid.EditMode() != 0)
        return;
    // Starts from all rows and takes off the selected ones: of 3 rows, 2 selected leave 1 and
    // pass, 3 selected leave 0 and are refused. With nothing selected kept equals count, and the
    // key passes.
    int32_t kept = count;
    for (long row = 1; row <= count; ++row)
        if (grid.RowSelected(row))
            --kept;
    if (kept < count && kept < 1) {
        corvana::Beep();
        key = 0;
    }
}

// While a limit-line cell is edited its text stays wholly selected.
void frmScanSetup::SelectTextKeyDown(corvana::IGrid& grid, int& key)
{
    if (!mbSelectCellText)
        return;
    switch (key) {
    case corvana::vbKeyUp:
    case corvana::vbKeyDown:
        SelectCellText(grid);
        break;
    case corvana::vbKeyRight:
        // Selecting all first makes SelLength the text length, which puts the caret at the end.
        SelectCellText(grid);
        grid.setSelStart(grid.SelLength());
        grid.setSelLength(0);
        break;
    case corvana::vbKeyLeft:
        grid.setSelStart(0);
        grid.setSelLength(0);
        break;
    case corvana::vbKeyDelete:
    case corvana::vbKeyBack:
        // Delete and Backspace empty the cell; the key-up drops the file.
        break;
    // Other keys are swallowed, as typed text must not replace a file name.
    default:
        SelectCellText(grid);
        key = 0;
        break;
    }
}
