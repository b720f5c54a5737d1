/*
 * Shows the ranges of a transducer set in an unbound grid, one row per range, with start and stop
 * frequency in columns 1 and 2 and up to four factor files in columns 3 to 6. A typed frequency
 * enters its range in BeforeColUpdate; AfterColEdit then updates the grid, and StoreData or AddNew
 * lets the set adjust the other ranges through UpdateRange. Those adjustments are remembered so
 * that DeleteRange can take them back. Factor files come from a file dialog, and messages collect
 * in the set's error list until they are shown.
 */
#include "TransSetGrid.h"
#include "TableHelpers.h"

#include "frame/EditorWindow.h"

#include <CommonDialog.h>
#include <CorvanaError.h>
#include <UserServices.h>
#include <modDataErrors.h>
#include <modDocTypes.h>
#include <modLanguage.h>
#include <modRegistry.h>
#include <modUtilityHelpers.h>

#include <cmath>

namespace tables {

namespace {

const QString kHz = QStringLiteral("Hz");
// The index follows from the order of creation, after two frequency and four factor columns; the
// position is where the column is displayed.
constexpr int kParkingColumn = 7;
constexpr int kParkingPosition = 2;

// Gives 0 for an exception that is not a CorvanaError, so that it matches no particular data
// error.
long errorNumber(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const corvana::CorvanaError*>(&e))
        return own->number();
    return 0;
}

} // namespace

TransSetGrid::TransSetGrid(corvana::IGrid& grid, Window window) : m_grid(grid), m_window(std::move(window))
{
    SetUpTableGrid(m_grid, QStringLiteral("gexTransSet"));
    AddTextColumn(m_grid, QStringLiteral("StFreq"), 13853, 1455);
    AddTextColumn(m_grid, QStringLiteral("EndFreq"), 13854, 1455);
    // Factor1 to Factor4 become columns 3 to 6 with the caption ids 13855 to 13858; other methods
    // rely on file k standing in column k + 2.
    for (int k = 1; k <= 4; ++k)
        AddTextColumn(m_grid, QStringLiteral("Factor%1").arg(k), 13854 + k, 2760).setButtonStyle(1);
    corvana::GridColumn& parking = AddTextColumn(m_grid, QString(), 0, 15);
    parking.setSelectable(false);
    parking.setSizable(false);
    parking.setEditType(corvana::jgexEditNone);
    // Moving the column changes its position but not its index, so the factor columns keep the
    // indexes 3 to 6.
    parking.setPosition(kParkingPosition);
    m_grid.setFrozenColumns(2);

    // The handlers capture this object, so they must not be raised after it is destroyed.
    corvana::GridEvents& e = m_grid.Events();
    e.UnboundReadData = [this](long row, corvana::GridRowData& values) { ReadData(row, values); };
    e.UnboundUpdate = [this](long row, corvana::GridRowData& values) { StoreData(row, values); };
    e.UnboundAddNew = [this](corvana::GridRowData& values) { AddNew(values); };
    e.UnboundDelete = [this](long row) { DeleteRange(row); };
    e.BeforeColEdit = [this](int col, corvana::GridRetBoolean& cancel) { BeforeColEdit(col, cancel); };
    e.BeforeColUpdate = [this](long row, int col, const QString& oldText, corvana::GridRetBoolean&) {
        // A cell left as it was stores nothing (see PointGrid).
        if (m_grid.Value(col).toString() != oldText)
            BeforeColUpdate(row, col);
    };
    e.AfterColEdit = [this](int col) { AfterColEdit(col); };
    e.ColButtonClick = [this](int col) { FactorButton(col); };
    e.KeyDown = [this](int& key, int) { KeyDown(key); };
    // In a factor cell the character is dropped and the text selected again. Elsewhere a key beeps
    // on a row past the limit: with a maximum of 10 ranges, on row 11.
    e.KeyPress = [this](int& ascii) {
        if (m_factorEdit) {
            SelectCellText(m_grid);
            ascii = 0;
        } else if (m_set && m_grid.Row() > m_set->Ranges()->MaxCount()) {
            corvana::Beep();
        }
    };
    e.KeyUp = [this](int& key, int) {
        // A factor cell emptied with Delete is stored at once.
        if (m_factorEdit && key == corvana::vbKeyDelete && m_grid.Col() >= 1)
            AfterColEdit(m_grid.Columns().ItemByPosition(m_grid.Col()).Index());
    };
    e.MouseDown = [this](int button, int, int x, int y) {
        if (button == corvana::vbRightButton) {
            if (m_window.popupMenu)
                m_window.popupMenu();
        } else if (m_factorEdit) {
            SelectCellText(m_grid);
        }
        // BeforeColEdit remembers the cell it refused; a press on that same cell beeps. Column 0
        // means that none was refused.
        if (m_refusedColumn != 0 && m_grid.HitTest(x, y) == corvana::jgexHTCell) {
            const corvana::GridColumn* column = m_grid.ColFromPoint(x, y);
            if (column && column->Index() == m_refusedColumn && m_grid.RowFromPoint(x, y) == m_refusedRow)
                corvana::Beep();
        }
    };
    // Saving waits for the first mouse move with no button down, so dragging a column edge writes
    // the settings once and not at every resize notice.
    e.MouseMove = [this](int button, int, int, int) {
        if (button == 0 && m_widthsChanged) {
            m_widthsChanged = false;
            modUtility::SaveGridSettings(m_grid);
        }
    };
    e.MouseUp = [this](int button, int, int, int) {
        if (button != corvana::vbRightButton && m_factorEdit)
            SelectCellText(m_grid);
    };
    e.RowColChange = [this](long, int) { OpenCurrentCell(); };
    e.GotFocus = [this] {
        // OpenCurrentCell does nothing while a cell is in edit mode, so a mode left over from
        // before is ended first.
        m_grid.setEditMode(0);
        OpenCurrentCell();
    };
    e.LostFocus = [this] { LostFocus(); };
    e.ColumnResized = [this](corvana::GridColumn&) { m_widthsChanged = true; };
    // Keeps the grid from showing an error message of its own.
    e.Error = [](long, const QString&, bool& show) { show = false; };
}

void TransSetGrid::Bind(cvdata::CvPtr<cvdata::ICvTransducerSet> set, cvdata::CvPtr<cvdata::ICvUnits> units)
{
    m_set = std::move(set);
    m_units = std::move(units);
    // The remembered moves name ranges by number in the previous set and would be wrong for the
    // new one.
    m_adjustments.clear();
}

void TransSetGrid::Release()
{
    // The row handlers test m_set first, so a grid event that arrives after this finds nothing to
    // do.
    m_set.reset();
    m_units.reset();
}

double TransSetGrid::Undefined() const
{
    return m_units ? m_units->UndefinedValue() : cvdata::kUndefinedValue;
}

double TransSetGrid::ParseFrequency(const QString& text) const
{
    return ParseCell(m_units, text, kHz, Undefined());
}

void TransSetGrid::LoadRows(bool resetCount)
{
    // Rows counted anew (a range inserted, a file chosen): the remembered
    // moves no longer name their rows.
    if (resetCount)
        m_adjustments.clear();
    Busy busy(m_busy);
    ReloadRows(m_grid, m_set ? m_set->Ranges()->Count() : 0, resetCount);
}

// Rule 1.
void TransSetGrid::ReadData(long row, corvana::GridRowData& values)
{
    if (!m_set || !m_units)
        return;
    quietly([&] {
        const auto ranges = m_set->Ranges();
        // The new-row line lies one past the last range and has nothing to read.
        if (ranges->Count() < 1 || row > ranges->Count())
            return;
        const auto r = ranges->Item(static_cast<int32_t>(row));
        const double u = Undefined();
        values.setValue(1, r->StartFrequency() == u ? QString() : m_units->FormatValue(r->StartFrequency(), 10, kHz, false));
        values.setValue(2, r->StopFrequency() == u ? QString() : m_units->FormatValue(r->StopFrequency(), 10, kHz, false));
        const auto files = r->FactorFiles();
        // A range loaded with more than four files shows its first four.
        const int n = std::min(files->Count(), 4);
        // Missing files give empty cells, and BeforeColEdit goes by these. With two files, columns
        // 3 and 4 hold names, column 5 can be opened, and column 6 is refused because column 5 is
        // empty.
        for (int k = 1; k <= 4; ++k)
            values.setValue(k + 2, k <= n ? modUtility::GetFileBaseName(files->Item(k)->FileName()) : QString());
    });
}

// Rule 2.
void TransSetGrid::StoreData(long row, corvana::GridRowData& values)
{
    if (!m_set)
        return;
    quietly([&] {
        const auto r = m_set->Ranges()->Item(static_cast<int32_t>(row));
        r->setStartFrequency(ParseFrequency(values.Value(1).toString()));
        r->setStopFrequency(ParseFrequency(values.Value(2).toString()));
        const auto files = r->FactorFiles();
        // Runs from the last file to the first, so a removal does not shift the files still to be
        // tested. With cells 1 and 2 of three empty, counting up would remove file 1, then the
        // former file 3 as number 2. Files after the fourth have no cell and stay.
        for (int k = std::min(files->Count(), 4); k >= 1; --k)
            if (values.Value(k + 2).toString().isEmpty())
                files->Remove(k);
        // On true the set has changed other ranges too, so the rows are read again to show them.
        if (UpdateRange(static_cast<int32_t>(row), m_editColumn))
            m_grid.Refetch();
    });
}

// Rule 3.
void TransSetGrid::BeforeColEdit(int col, corvana::GridRetBoolean& cancel)
{
    // Cleared before any return, so a cell that is not refused never inherits the state of the one
    // before; only a factor cell that may open sets m_factorEdit.
    m_factorEdit = false;
    m_refusedRow = 0;
    m_refusedColumn = 0;
    auto refuse = [&] {
        m_refusedRow = m_grid.Row();
        m_refusedColumn = col;
        cancel.Value = true;
    };
    if (!m_set)
        return;
    if (m_grid.Row() > m_set->Ranges()->MaxCount())
        return refuse();
    if (col <= 2)
        return;
    // Factor file 1 needs a stop frequency, factor file k the file before it.
    if (col == kParkingColumn || m_grid.Value(col - 1).toString().isEmpty())
        return refuse();
    m_factorEdit = true;
}

// Rule 4: a typed frequency goes into its range at once.
void TransSetGrid::BeforeColUpdate(long row, int col)
{
    // Factor cells need nothing here: FactorButton adds their files and StoreData removes the
    // emptied ones.
    if ((col != 1 && col != 2) || !m_set)
        return;
    const auto ranges = m_set->Ranges();
    const double v = ParseFrequency(m_grid.Value(col).toString());
    const double u = Undefined();
    if (row > ranges->Count()) {
        // The range before the new row gives a start when the text gave
        // none; the first range of an empty set has neither start nor stop.
        const double previousStop = ranges->Count() >= 1 ? ranges->Item(ranges->Count())->StopFrequency() : u;
        // With a last range ending at 1000, an empty start adds (1000, undefined), a start of 1500
        // adds (1500, undefined), and a stop of 2000 adds (undefined, 2000).
        if (col == 1)
            ranges->Add(v != u ? v : previousStop, u);
        else if (v != u)
            ranges->Add(u, v);
        else
            ranges->Add(previousStop, u);
        // Tells AddNew that the range exists already, so that it does not add a second one for the
        // same row.
        m_rangeAdded = true;
    } else {
        const auto r = ranges->Item(static_cast<int32_t>(row));
        if (col == 1)
            r->setStartFrequency(v);
        else
            r->setStopFrequency(v);
    }
}

// Rule 5.
void TransSetGrid::AfterColEdit(int col)
{
    if (!m_set)
        return;
    // Cleared first, so the errors counted below come from this edit alone.
    m_set->Errors()->Clear();
    // Must be set before Update, because StoreData and AddNew read it to tell the set which column
    // changed.
    m_editColumn = col;
    m_grid.Update();
    m_grid.Refetch();
    if (m_set->Errors()->Count() > 0) {
        ShowSetErrors();
        if (m_window.restoreFocus)
            m_window.restoreFocus();
    }
}

// Rule 6.
void TransSetGrid::AddNew(corvana::GridRowData& values)
{
    if (!m_set)
        return;
    quietly([&] {
        const auto ranges = m_set->Ranges();
        // The usual case after a typed frequency: the range was added in BeforeColUpdate, stands
        // last in the list, and only has to be checked by the set.
        if (m_rangeAdded) {
            m_rangeAdded = false;
            UpdateRange(ranges->Count(), m_editColumn);
        } else if (m_editColumn == 1) {
            ranges->Add(ParseFrequency(values.Value(1).toString()), Undefined());
            UpdateRange(ranges->Count(), 1);
        } else if (m_editColumn == 2) {
            ranges->Add(Undefined(), ParseFrequency(values.Value(2).toString()));
            UpdateRange(ranges->Count(), 2);
        }
    });
}

// Rule 7; a neighbour the set moved for the deleted range gets its edge
// back, and the user reads it as the set's own adjustments.
void TransSetGrid::DeleteRange(long row)
{
    if (!m_set)
        return;
    quietly([&] {
        m_set->Errors()->Clear();
        const auto ranges = m_set->Ranges();
        ranges->Remove(static_cast<int32_t>(row));
        // Takes the row number from before the removal and renumbers the remembered moves itself.
        RestoreNeighbours(row);
        // The range that moved up into the row is checked against its new neighbour. After
        // deleting row 2 of 4 that is the former row 3; after deleting row 4 there is none.
        if (row <= ranges->Count())
            UpdateRange(static_cast<int32_t>(row), m_editColumn);
    });
    // Stands outside the quiet block, so messages collected before a failure are still shown.
    ShowSetErrors();
}

// Finds out what the set moved by comparing all edges before and after its own update. If checking
// row 2 pushes the start of range 3 from 1000 to 1200, the entry is cause 2, range 3, start, from
// 1000 to 1200. Returns what the set returned.
bool TransSetGrid::UpdateRange(int32_t row, int column)
{
    const auto ranges = m_set->Ranges();
    const int32_t count = ranges->Count();
    std::vector<std::pair<double, double>> before;
    for (int32_t i = 1; i <= count; ++i)
        before.emplace_back(ranges->Item(i)->StartFrequency(), ranges->Item(i)->StopFrequency());
    const bool others = m_set->UpdateRange(row, column);
    for (int32_t i = 1; i <= std::min(count, ranges->Count()); ++i) {
        // A change to the checked row itself is not a move of a neighbour and is not remembered.
        if (i == row)
            continue;
        const auto r = ranges->Item(i);
        const auto& [start, stop] = before[size_t(i - 1)];
        if (r->StartFrequency() != start)
            m_adjustments.push_back({row, i, false, start, r->StartFrequency()});
        if (r->StopFrequency() != stop)
            m_adjustments.push_back({row, i, true, stop, r->StopFrequency()});
    }
    return others;
}

// After range `deletedRow` went: every edge it moved that still stands where
// it was moved to is set back (the latest move first), with a notice in the
// set's errors; the other moves are kept with the rows renumbered.
void TransSetGrid::RestoreNeighbours(long deletedRow)
{
    const auto ranges = m_set->Ranges();
    // Taken out of the member first, because UpdateRange in the loop below appends new moves to
    // it.
    const std::vector<Adjustment> moves = std::move(m_adjustments);
    m_adjustments.clear();
    std::vector<Adjustment> kept;
    // Backwards, so that a chain unwinds. An edge moved from 1000 to 1200 and then to 1300 goes
    // back to 1200 first; if the set leaves it there, the earlier move matches and returns it to
    // 1000.
    for (auto a = moves.rbegin(); a != moves.rend(); ++a) {
        if (a->range == deletedRow)
            continue;
        // Ranges after the deleted one moved up: after deleting range 3, range 5 is now 4 and
        // range 2 is still 2.
        const int32_t range = a->range > deletedRow ? a->range - 1 : a->range;
        if (a->cause != deletedRow) {
            // Inserting at the front while walking backwards keeps the moves in their order,
            // oldest first.
            kept.insert(kept.begin(), {a->cause > deletedRow ? a->cause - 1 : a->cause, range, a->stop, a->from, a->to});
            continue;
        }
        if (range < 1 || range > ranges->Count())
            continue;
        const auto r = ranges->Item(range);
        // The edge was changed again after this move, so its present value is left alone.
        if ((a->stop ? r->StopFrequency() : r->StartFrequency()) != a->to)
            continue;
        if (a->stop)
            r->setStopFrequency(a->from);
        else
            r->setStartFrequency(a->from);
        const QString what =
            a->stop ? QStringLiteral("Stop frequency of range %1") : QStringLiteral("Start frequency of range %1");
        // The three parts of the message are joined by commas, so a comma inside a number is
        // replaced by a similar character that does not split it.
        auto shown = [&](double f) {
            return m_units->FormatValue(f, 10, kHz, false).replace(QLatin1Char(','), QChar(0x201A));
        };
        m_set->Errors()->Add(cvdata::err::ValueAdjusted, QStringLiteral("gexTransSet"),
                             QStringList{what.arg(range), shown(a->to), shown(a->from)}.join(QLatin1Char(',')));
        // The restored edge is checked like an edited one; moves this causes are remembered under
        // the restored range.
        UpdateRange(range, a->stop ? 2 : 1);
    }
    // The kept moves are older than those added during the loop, so they go in front.
    m_adjustments.insert(m_adjustments.begin(), kept.begin(), kept.end());
}

// Rule 8: the file dialog of a factor cell.
void TransSetGrid::FactorButton(int column)
{
    if (!m_set || column < 3 || column > 6 || !m_window.dialog)
        return;
    const int k = column - 2;
    const long row = m_grid.Row();
    const auto ranges = m_set->Ranges();
    // The new-row line has no range yet that could take a file.
    if (row < 1 || row > ranges->Count())
        return;
    const auto files = ranges->Item(static_cast<int32_t>(row))->FactorFiles();
    const bool existing = files->Count() >= k;
    CommonDialog& dialog = m_window.dialog();
    dialog.FileName = existing ? files->Item(k)->FileName() : QString();
    dialog.DialogTitle = modUtility::LoadResText(10023);
    dialog.InitDir = modRegistry::GetDataFolder();
    dialog.DefaultExt = QStringLiteral("*.tdf");
    dialog.Filter = modUtility::LoadResText(12833);
    dialog.FilterIndex = 1;
    // A cancel must never be read as a choice: the dialog answers it by its
    // result, and only existing files can be chosen.
    dialog.Flags = cdlOFNFileMustExist | cdlOFNHideReadOnly;
    dialog.CancelError = false;
    const QString f = dialog.OpenExistingFile();
    if (f.isEmpty())
        return;
    // The pending row must be stored before the file list changes: StoreData removes a file whose
    // cell is empty, and the cell of a file just added would still be empty.
    m_grid.Update();
    const long r = m_grid.Row();
    const int c = m_grid.Col();
    m_grid.setRowSelected(r, false);
    if (m_window.busyCursor)
        m_window.busyCursor();
    QString replaced;
    bool duplicate = false;
    quietly([&] { m_set->Errors()->Clear(); });
    try {
        if (existing) {
            replaced = files->Item(k)->FileName();
            // Removed before the insertion, so choosing the same file again does not clash with
            // itself; the file name is also the key.
            files->Remove(k);
            files->Insert(f, k, f);
        } else {
            // Appends, so the name shows in the first free factor column: with one file present,
            // the new one appears in column 4.
            files->Add(f, f);
        }
    } catch (const std::exception& e) {
        duplicate = errorNumber(e) == cvdata::err::DuplicateKey;
        // A replacement the list refused must not lose the file it replaced.
        if (existing && !replaced.isEmpty() && (files->Count() < k || files->Item(k)->FileName() != replaced))
            quietly([&] { files->Insert(replaced, k, replaced); });
    }
    if (m_window.normalCursor)
        m_window.normalCursor();
    if (m_set->Errors()->Count() > 0) {
        ShowSetErrors();
        if (existing && !replaced.isEmpty() && (files->Count() < k || files->Item(k)->FileName() != replaced))
            quietly([&] { files->Insert(replaced, k, replaced); });
    }
    // A duplicate arrives as an exception, so its message is made in the window's error list.
    if (duplicate && m_window.errors) {
        const auto item = m_window.errors()->Add(cvdata::err::DuplicateKey, QStringLiteral("gexTransSet"),
                                                 DuplicateFileDescription(f));
        if (m_window.showErrors)
            m_window.showErrors(modUtility::GetDataErrorText(*item));
    }
    LoadRows(true);
    // The row count went through 0, so the current cell is set again from the values kept before.
    m_grid.setRow(r);
    m_grid.setRowSelected(r, true);
    m_grid.setCol(c);
    m_grid.SetFocus();
}

// Rule 9.1: a factor cell takes no typed text.
void TransSetGrid::KeyDown(int& key)
{
    if (!m_factorEdit)
        return;
    switch (key) {
    // Passes through, so the grid empties the cell; KeyUp then stores the row, which removes the
    // file.
    case corvana::vbKeyDelete:
        break;
    case corvana::vbKeyUp:
    case corvana::vbKeyDown:
        SelectCellText(m_grid);
        break;
    // Right and Left first drop the selection at the matching end of the text, and the key still
    // reaches the grid.
    case corvana::vbKeyRight:
        m_grid.setSelStart(CellTextLength(m_grid));
        break;
    case corvana::vbKeyLeft:
        m_grid.setSelStart(0);
        break;
    default:
        SelectCellText(m_grid);
        key = 0;
        break;
    }
}

// Rule 11.
void TransSetGrid::OpenCurrentCell()
{
    if (m_busy || !m_set)
        return;
    if (m_grid.Row() > m_set->Ranges()->MaxCount() || m_grid.Col() <= 0 || m_grid.EditMode() != 0)
        return;
    m_grid.setEditMode(1);
    // BeforeColEdit may have refused the cell, so the mode is asked again before selecting text.
    if (m_grid.EditMode() != 0)
        SelectCellText(m_grid);
}

// Rule 12.2.
void TransSetGrid::LostFocus()
{
    // Keeps a cell from being opened again by the notifications these steps raise.
    Busy busy(m_busy);
    m_grid.Update();
    const long r = m_grid.Row();
    const int c = m_grid.Col();
    m_grid.setRowSelected(r, false);
    m_grid.Refetch();
    m_grid.setRowSelected(r, true);
    // Positions 1 and 2 stay; a cell further right, say position 5, gives way to the parking
    // column, which BeforeColEdit refuses to open.
    m_grid.setCol(c < 3 ? c : kParkingPosition);
}

void TransSetGrid::ShowSetErrors()
{
    if (m_set && m_set->Errors()->Count() > 0 && m_window.showErrors)
        m_window.showErrors(DataErrorsText(*m_set->Errors()));
}

} // namespace tables
