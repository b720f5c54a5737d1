#pragma once
// A stand-in for the grid in the windows' own tests: no widget, the same
// rows, buffer, commits, deletes and sorting as the real grid (GridCore), a
// log of the calls the window made, and helpers that act like the user.
#include "Grid.h"
#include "GridCore.h"

#include <QStringList>
#include <QWidget>
#include <set>

namespace corvana {

class RecordingGrid : public IGrid {
public:
    RecordingGrid();
    ~RecordingGrid() override;

    // Every call the window made, e.g. "ItemCount=3", "Refetch", "Row=2".
    QStringList calls;
    // How many rows the pretend view shows (Refetch reads these).
    long visibleRows = 10;
    long readCalls() const { return m_core.readCalls; }
    int beeps = 0;

    // Acting like the user.  Each returns false when the grid refused.
    bool userEdit(long row, int colIndex, const QVariant& value);   // start, type, accept
    bool userToggle(long row, int colIndex);                         // check-box click
    void userClickButton(long row, int colIndex);
    void userClickHeader(int colIndex);
    void userResizeColumn(int colIndex, int twips);
    int userKeyDown(int keyCode, int shift = 0);   // returns the code after KeyDown
    void userMoveTo(long row, int position);
    void userLeave();                              // the grid loses the focus
    void userSelectRow(long row, bool add = false);
    void userPressDelete();

    // IGrid
    QWidget* widget() override { return &m_widget; }
    GridEvents& Events() override { return m_core.events; }
    GridColumns& Columns() override { return m_core.columns; }
    GridSortKeys& SortKeys() override { return m_core.sortKeys; }
    GridFormatStyles& FormatStyles() override { return m_core.styles; }
    long ItemCount() const override { return m_core.itemCount(); }
    void setItemCount(long count) override;
    long RowCount() const override { return m_core.itemCount(); }
    void Refetch() override;
    void RefreshRow(long row) override;
    GridRowData GetRowData(long row) override;
    void Update() override;
    void Delete() override;
    long Row() const override { return m_row; }
    void setRow(long row) override;
    int Col() const override { return m_col; }
    void setCol(int position) override;
    bool RowSelected(long row) const override { return m_selected.count(row) != 0; }
    void setRowSelected(long row, bool selected) override;
    void EnsureRowVisible(long row) override;
    int EditMode() const override { return m_editing ? 1 : 0; }
    void setEditMode(int mode) override;
    int SelStart() const override { return m_selStart; }
    void setSelStart(int start) override;
    int SelLength() const override { return m_selLength; }
    void setSelLength(int length) override;
    QVariant Value(int colIndex) const override;
    void setValue(int colIndex, const QVariant& value) override;
    bool AllowEdit() const override { return m_allowEdit; }
    void setAllowEdit(bool allow) override;
    bool AllowAddNew() const override { return m_core.allowAddNew; }
    void setAllowAddNew(bool allow) override { m_core.allowAddNew = allow; }
    bool AllowDelete() const override { return m_allowDelete; }
    void setAllowDelete(bool allow) override { m_allowDelete = allow; }
    bool RowHeaders() const override { return m_rowHeaders; }
    void setRowHeaders(bool on) override { m_rowHeaders = on; }
    bool ColumnHeaders() const override { return m_columnHeaders; }
    void setColumnHeaders(bool on) override { m_columnHeaders = on; }
    bool EmptyRows() const override { return m_emptyRows; }
    void setEmptyRows(bool on) override { m_emptyRows = on; }
    int FrozenColumns() const override { return m_frozen; }
    void setFrozenColumns(int count) override { m_frozen = count; }
    int RowHeight() const override { return m_rowHeight; }
    void setRowHeight(int twips) override { m_rowHeight = twips; }
    int ColumnHeaderHeight() const override { return m_headerHeight; }
    void setColumnHeaderHeight(int twips) override { m_headerHeight = twips; }
    bool Redraw() const override { return m_redraw; }
    void setRedraw(bool on) override;
    bool RefusedCellBeep() const override { return m_refusedBeep; }
    void setRefusedCellBeep(bool on) override { m_refusedBeep = on; }
    bool RowWrapKeys() const override { return m_rowWrapKeys; }
    void setRowWrapKeys(bool on) override { m_rowWrapKeys = on; }
    QString Name() const override { return m_widget.objectName(); }
    void setName(const QString& name) override { m_widget.setObjectName(name); }
    int Height() const override { return m_height; }
    void setHeight(int twips) { m_height = twips; }
    void SetFocus() override { calls << QStringLiteral("SetFocus"); }
    // The pretend geometry: a header of ColumnHeaderHeight, rows of
    // RowHeight from the top, columns of their widths from the left.
    int HitTest(int x, int y) const override;
    long RowFromPoint(int x, int y) const override;
    GridColumn* ColFromPoint(int x, int y) override;

private:
    bool startEdit(int colIndex);
    bool finishEdit(bool accept);
    void moveTo(long row, int colIndex);
    int positionOf(int colIndex) const;

    GridCore m_core;
    QWidget m_widget;
    long m_row = 0;
    int m_col = 0;
    std::set<long> m_selected;
    bool m_editing = false;
    int m_editCol = 0;
    QVariant m_editValue;
    QString m_oldText;
    int m_selStart = 0, m_selLength = 0;
    long m_refusedRow = 0;
    int m_refusedCol = 0;
    bool m_allowEdit = true, m_allowDelete = false, m_rowHeaders = true, m_columnHeaders = true;
    bool m_emptyRows = false, m_redraw = true, m_refusedBeep = false, m_rowWrapKeys = false;
    int m_frozen = 0, m_rowHeight = 255, m_headerHeight = 285, m_height = 3000;
};

} // namespace corvana
