/*
 * Runs the grid's calls and the simulated user actions against one GridCore, which holds the rows,
 * the edit buffer and the sorting, while this class keeps the current cell, the selection and the
 * one open edit. Rows count from 1, and a current row of 0 means there is none. Columns are passed
 * around by index, but m_col holds a display position, so the two are converted at each border. An
 * edit goes through startEdit and finishEdit into the row buffer, and a later commit hands the row
 * on. Moving to another cell first ends the edit, then commits the buffer if the row changes.
 */
#include "RecordingGrid.h"

#include <algorithm>

namespace corvana {

RecordingGrid::RecordingGrid()
{
    // After a row reset the current row may lie past the end, so it is pulled back to the last
    // shown row, or to 0 when none are left. The hook captures this, which is why the destructor
    // clears it.
    m_core.onRowsReset = [this] {
        if (m_row > m_core.shownRows())
            m_row = m_core.shownRows();
    };
}

RecordingGrid::~RecordingGrid() { m_core.onRowsReset = nullptr; }

int RecordingGrid::positionOf(int colIndex) const
{
    // An index outside the columns gives 0, the value m_col uses for no column.
    return colIndex >= 1 && colIndex <= m_core.columns.Count() ? m_core.columns.Item(colIndex).Position() : 0;
}

void RecordingGrid::setItemCount(long count)
{
    calls << QStringLiteral("ItemCount=%1").arg(count);
    // The open edit is dropped, not stored, because its row may no longer exist under the new
    // count. Dropping raises no events.
    if (m_editing)
        finishEdit(false);
    m_selected.clear();
    m_core.setItemCount(count);
}

void RecordingGrid::Refetch()
{
    calls << QStringLiteral("Refetch");
    // The buffer is thrown away only when it holds nothing unsaved, so an open edit or a changed
    // row outlives a refetch.
    if (!m_editing && !m_core.dirty())
        m_core.discard();
    m_core.dropRows();
    if (!m_core.sortKeys.keys().empty())
        m_core.resort();
    // Reads what a real view would have to paint: with visibleRows at 10 and 3 items, rows 1 to 3.
    for (long r = 1; r <= std::min(visibleRows, m_core.itemCount()); ++r)
        m_core.rowData(r);
}

void RecordingGrid::RefreshRow(long row)
{
    calls << QStringLiteral("RefreshRow=%1").arg(row);
    if (row >= 1 && row <= m_core.itemCount()) {
        // The row in the edit buffer is not dropped, so its pending values are kept.
        if (m_core.bufferRow() != row)
            m_core.dropRow(row);
        m_core.rowData(row);
    }
}

GridRowData RecordingGrid::GetRowData(long row)
{
    if (row < 1 || row > m_core.shownRows())
        throw CorvanaError(9, QStringLiteral("Subscript out of range (row)"), QStringLiteral("Grid"));
    return m_core.rowData(row);
}

void RecordingGrid::Update()
{
    calls << QStringLiteral("Update");
    // The typed value must reach the buffer before the commit, or the commit would miss it.
    if (m_editing)
        finishEdit(true);
    m_core.commit();
}

void RecordingGrid::Delete()
{
    calls << QStringLiteral("Delete");
    if (m_editing)
        finishEdit(false);
    // The set yields each row once in ascending order, so picking 5 and then 2 passes 2, 5. The
    // selection is emptied before the delete because the remaining rows are renumbered.
    std::vector<long> rows(m_selected.begin(), m_selected.end());
    m_selected.clear();
    m_core.deleteRows(rows);
}

void RecordingGrid::moveTo(long row, int colIndex)
{
    const long lastRow = m_row;
    const int lastCol = m_col;
    // A handler that refuses the new value keeps the edit open, and the current cell stays where
    // it is.
    if (m_editing && !finishEdit(true))
        return;
    // Pending changes are committed only on leaving their row; moving between columns of the same
    // row keeps the buffer.
    if (m_core.bufferRow() != 0 && m_core.bufferRow() != row)
        m_core.commit();
    // Clamped after the commit, since a commit can change the number of shown rows. In an empty
    // grid the result is 0.
    m_row = std::clamp(row, 0L, m_core.shownRows());
    m_col = positionOf(colIndex);
    // The handler gets the old row and the old column position, not the column's index. A move
    // that ends on the same cell raises nothing.
    if ((lastRow != m_row || lastCol != m_col) && m_core.events.RowColChange)
        m_core.guarded([&] { m_core.events.RowColChange(lastRow, lastCol); });
}

void RecordingGrid::setRow(long row)
{
    calls << QStringLiteral("Row=%1").arg(row);
    if (m_core.shownRows() == 0)
        return;
    // moveTo wants an index, so the current position is translated. With no current column the
    // first index is used, or 0 if the grid has no columns.
    const int colIndex = m_col >= 1 ? m_core.columns.ItemByPosition(m_col).Index() : (m_core.columns.Count() ? 1 : 0);
    // The comparison uses the row as asked for, before clamping: on a 3-row grid, 50 moves to row
    // 3.
    if (row != m_row)
        moveTo(std::clamp(row, 1L, m_core.shownRows()), colIndex);
}

void RecordingGrid::setCol(int position)
{
    calls << QStringLiteral("Col=%1").arg(position);
    if (position < 1 || position > m_core.columns.Count())
        return;
    // Without a current row the position is only remembered, with no event.
    if (m_row < 1) {
        m_col = position;
        return;
    }
    if (position != m_col)
        moveTo(m_row, m_core.columns.ItemByPosition(position).Index());
}

void RecordingGrid::setRowSelected(long row, bool selected)
{
    calls << QStringLiteral("RowSelected(%1)=%2").arg(row).arg(selected ? QStringLiteral("True") : QStringLiteral("False"));
    if (selected) {
        // Selecting replaces the former selection and moves the current row, so the log gets a Row
        // entry as well. Deselecting removes one row and moves nothing.
        m_selected.clear();
        setRow(row);
        if (row >= 1 && row <= m_core.shownRows())
            m_selected.insert(row);
    } else {
        m_selected.erase(row);
    }
}

void RecordingGrid::EnsureRowVisible(long row) { calls << QStringLiteral("EnsureRowVisible=%1").arg(row); }

bool RecordingGrid::startEdit(int colIndex)
{
    if (!m_allowEdit || m_row < 1 || colIndex < 1 || colIndex > m_core.columns.Count())
        return false;
    const GridColumn& column = m_core.columns.Item(colIndex);
    // Check boxes never open an editor; userToggle changes them in one step.
    if (column.IsCheckBox() || !column.Selectable())
        return false;
    GridRetBoolean cancel;
    m_core.guarded([&] {
        if (m_core.events.BeforeColEdit)
            m_core.events.BeforeColEdit(colIndex, cancel);
    });
    if (cancel.Value) {
        // Remembered so that userEdit can count a beep when the same cell is pressed again.
        m_refusedRow = m_row;
        m_refusedCol = colIndex;
        return false;
    }
    m_refusedRow = m_refusedCol = 0;
    // Checked after BeforeColEdit, and with the column looked up afresh, because the handler may
    // have changed the columns or the edit type.
    if (colIndex > m_core.columns.Count() || m_core.columns.Item(colIndex).EditType() == jgexEditNone)
        return false;
    m_editing = true;
    m_editCol = colIndex;
    m_editValue = m_core.rowData(m_row).Value(colIndex);
    m_oldText = m_core.rowData(m_row).CellText(colIndex);
    // The whole old text starts out selected.
    m_selStart = 0;
    m_selLength = static_cast<int>(m_oldText.size());
    return true;
}

bool RecordingGrid::finishEdit(bool accept)
{
    if (!m_editing)
        return true;
    // Copied because the handlers called below can move the current cell or end the edit.
    const long row = m_row;
    const int colIndex = m_editCol;
    if (accept) {
        GridRetBoolean cancel;
        m_core.guarded([&] {
            if (m_core.events.BeforeColUpdate)
                m_core.events.BeforeColUpdate(row, colIndex, m_oldText, cancel);
        });
        // Returning with m_editing still set is what lets moveTo and userLeave stop on a refusal.
        if (cancel.Value)
            return false;
        // The handler may have closed the edit itself, for example through setItemCount. Nothing
        // is left to store then, and the caller may go on.
        if (!m_editing)
            return true;
        const GridRowData& before = m_core.rowData(row);
        // An unchanged value neither fills the buffer nor marks it dirty, so merely opening and
        // closing a cell causes no update.
        if (!SameValue(before.Value(colIndex), m_editValue)) {
            GridRowData& buffer = m_core.buffer(row);
            buffer.setValue(colIndex, m_editValue);
            buffer.setCellText(colIndex, m_core.columns.Item(colIndex).TextFor(m_editValue));
            m_core.markDirty();
        }
    }
    // Cleared before AfterColEdit, so a handler that moves or updates the grid does not finish the
    // same edit twice.
    m_editing = false;
    if (accept)
        m_core.guarded([&] {
            if (m_core.events.AfterColEdit)
                m_core.events.AfterColEdit(colIndex);
        });
    return true;
}

void RecordingGrid::setEditMode(int mode)
{
    calls << QStringLiteral("EditMode=%1").arg(mode);
    if (mode != 0 && !m_editing && m_col >= 1)
        startEdit(m_core.columns.ItemByPosition(m_col).Index());
    else if (mode == 0 && m_editing)
        finishEdit(true);
}

void RecordingGrid::setSelStart(int start)
{
    calls << QStringLiteral("SelStart=%1").arg(start);
    m_selStart = start;
    // Setting the start collapses the selection, so SelLength has to be set after SelStart.
    m_selLength = 0;
}

void RecordingGrid::setSelLength(int length)
{
    calls << QStringLiteral("SelLength=%1").arg(length);
    m_selLength = length;
}

QVariant RecordingGrid::Value(int colIndex) const
{
    if (colIndex < 1 || colIndex > m_core.columns.Count())
        throw CorvanaError(9, QStringLiteral("Subscript out of range (column)"), QStringLiteral("Grid"));
    // While a cell is being edited, its typed value is reported although the row does not hold it
    // yet.
    if (m_editing && colIndex == m_editCol)
        return m_editValue;
    if (m_row < 1)
        return {};
    return const_cast<GridCore&>(m_core).rowData(m_row).Value(colIndex);
}

void RecordingGrid::setValue(int colIndex, const QVariant& value)
{
    calls << QStringLiteral("Value(%1)=%2").arg(colIndex).arg(value.toString());
    if (colIndex < 1 || colIndex > m_core.columns.Count())
        throw CorvanaError(9, QStringLiteral("Subscript out of range (column)"), QStringLiteral("Grid"));
    // Goes into the open edit and reaches the buffer only when finishEdit accepts it. Other cells
    // are written to the buffer at once, without the column events.
    if (m_editing && colIndex == m_editCol) {
        m_editValue = value;
        return;
    }
    if (m_row < 1)
        return;
    GridRowData& buffer = m_core.buffer(m_row);
    buffer.setValue(colIndex, value);
    m_core.markDirty();
}

void RecordingGrid::setAllowEdit(bool allow)
{
    calls << QStringLiteral("AllowEdit=%1").arg(allow ? QStringLiteral("True") : QStringLiteral("False"));
    m_allowEdit = allow;
}

void RecordingGrid::setRedraw(bool on)
{
    calls << QStringLiteral("Redraw=%1").arg(on ? QStringLiteral("True") : QStringLiteral("False"));
    m_redraw = on;
}

// ------------------------------------------------------------------ the user
bool RecordingGrid::userEdit(long row, int colIndex, const QVariant& value)
{
    // Tested before startEdit, which overwrites or clears the remembered cell. The first refused
    // press is silent and the second on the same cell counts.
    if (m_refusedBeep && row == m_refusedRow && colIndex == m_refusedCol)
        ++beeps;   // a press on the cell refused last
    moveTo(row, colIndex);
    // The row differs when the move was refused or clamped, and the edit must not land in another
    // row.
    if (m_row != row || !startEdit(colIndex))
        return false;
    m_editValue = value;
    return finishEdit(true);
}

bool RecordingGrid::userToggle(long row, int colIndex)
{
    moveTo(row, colIndex);
    const GridColumn& column = m_core.columns.Item(colIndex);
    if (m_row != row || !m_allowEdit || !column.IsCheckBox() || column.EditType() == jgexEditNone)
        return false;
    GridRetBoolean cancel;
    m_core.guarded([&] {
        if (m_core.events.BeforeColEdit)
            m_core.events.BeforeColEdit(colIndex, cancel);
    });
    if (cancel.Value)
        return false;
    const QVariant old = m_core.rowData(row).Value(colIndex);
    // Empty and 0 count as unticked, any other number as ticked, so -1 becomes false.
    const bool ticked = !IsEmptyValue(old) && old.toDouble() != 0;
    m_core.buffer(row).setValue(colIndex, !ticked);
    m_core.markDirty();
    m_core.guarded([&] {
        if (m_core.events.CellValueChanged)
            m_core.events.CellValueChanged();
    });
    // Raised after the new value is in the buffer and CellValueChanged has run, unlike in
    // finishEdit, where it comes before the write.
    m_core.guarded([&] {
        if (m_core.events.BeforeColUpdate)
            m_core.events.BeforeColUpdate(row, colIndex, old.toString(), cancel);
    });
    if (cancel.Value) {
        // The old value is put back only while the buffer still holds this row; a CellValueChanged
        // handler may already have committed it.
        if (m_core.bufferRow() == row)
            m_core.buffer(row).setValue(colIndex, old);
        return false;
    }
    m_core.guarded([&] {
        if (m_core.events.AfterColEdit)
            m_core.events.AfterColEdit(colIndex);
    });
    return true;
}

void RecordingGrid::userClickButton(long row, int colIndex)
{
    moveTo(row, colIndex);
    if (m_core.columns.Item(colIndex).ButtonStyle() == 1 && m_core.events.ColButtonClick)
        m_core.guarded([&] { m_core.events.ColButtonClick(colIndex); });
}

void RecordingGrid::userClickHeader(int colIndex)
{
    if (m_core.events.ColumnHeaderClick)
        m_core.guarded([&] { m_core.events.ColumnHeaderClick(m_core.columns.Item(colIndex)); });
}

void RecordingGrid::userResizeColumn(int colIndex, int twips)
{
    GridColumn& column = m_core.columns.Item(colIndex);
    // Going through pixels and back gives the width a whole-pixel column would have.
    column.setWidth(TwipsFromPixels(PixelsFromTwips(twips)));
    if (m_core.events.ColumnResized)
        m_core.guarded([&] { m_core.events.ColumnResized(column); });
}

int RecordingGrid::userKeyDown(int keyCode, int shift)
{
    int code = keyCode;
    if (m_core.events.KeyDown)
        m_core.guarded([&] { m_core.events.KeyDown(code, shift); });
    // Uses the code as the KeyDown handler left it, so a handler that sets it to 0 prevents the
    // delete.
    if (code == vbKeyDelete && !m_editing && m_allowDelete && !m_selected.empty())
        Delete();
    return code;
}

void RecordingGrid::userMoveTo(long row, int position)
{
    if (position >= 1 && position <= m_core.columns.Count())
        moveTo(row, m_core.columns.ItemByPosition(position).Index());
}

void RecordingGrid::userLeave()
{
    // If the edit is refused, neither the commit nor LostFocus happens.
    if (m_editing && !finishEdit(true))
        return;
    m_core.commit();
    if (m_core.events.LostFocus)
        m_core.guarded([&] { m_core.events.LostFocus(); });
}

void RecordingGrid::userSelectRow(long row, bool add)
{
    if (!add)
        m_selected.clear();
    // Keeps the current column, or takes index 1 if there is none.
    moveTo(row, m_col >= 1 ? m_core.columns.ItemByPosition(m_col).Index() : 1);
    m_selected.insert(row);
}

void RecordingGrid::userPressDelete() { userKeyDown(vbKeyDelete); }

// ------------------------------------------------------------------ geometry
int RecordingGrid::HitTest(int x, int y) const
{
    if (x < 0 || y < 0)
        return jgexHTNowhere;
    if (m_columnHeaders && y < m_headerHeight)
        return jgexHTColumnHeader;
    const long row = RowFromPoint(x, y);
    if (row == 0)
        return jgexHTEmptyRows;
    return const_cast<RecordingGrid*>(this)->ColFromPoint(x, y) ? jgexHTCell : jgexHTNowhere;
}

long RecordingGrid::RowFromPoint(int, int y) const
{
    const int top = m_columnHeaders ? m_headerHeight : 0;
    if (y < top || m_rowHeight <= 0)
        return 0;
    // With the default heights of 285 and 255, y from 285 to 539 is row 1 and 540 starts row 2.
    // Points below the last shown row give 0.
    const long row = (y - top) / m_rowHeight + 1;
    return row <= m_core.shownRows() ? row : 0;
}

GridColumn* RecordingGrid::ColFromPoint(int x, int)
{
    int left = 0;
    // Walks in display order; hidden columns take no width. A left edge belongs to its column and
    // a right edge to the next one.
    for (int p = 1; p <= m_core.columns.Count(); ++p) {
        GridColumn& c = m_core.columns.ItemByPosition(p);
        if (!c.Visible())
            continue;
        if (x >= left && x < left + c.Width())
            return &c;
        left += c.Width();
    }
    return nullptr;
}

} // namespace corvana
