#pragma once
// The grid widget: an unbound table over Qt's model/view (see Grid.h for how
// a window uses it).
#include "Grid.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <set>

class QTableView;
class QScrollBar;
class QModelIndex;
class QKeyEvent;
class QMouseEvent;

namespace corvana {

class GridCore;
namespace gridimpl {
class Model;
class View;
class Delegate;
} // namespace gridimpl

// Find a window's grids with findChildren<corvana::Grid*>().
class Grid : public QWidget, public IGrid {
    Q_OBJECT
public:
    explicit Grid(QWidget* parent = nullptr);
    ~Grid() override;

    QWidget* widget() override { return this; }
    GridEvents& Events() override;
    GridColumns& Columns() override;
    GridSortKeys& SortKeys() override;
    GridFormatStyles& FormatStyles() override;

    long ItemCount() const override;
    void setItemCount(long count) override;
    long RowCount() const override;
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

    int EditMode() const override { return m_editor ? 1 : 0; }
    void setEditMode(int mode) override;
    int SelStart() const override;
    void setSelStart(int start) override;
    int SelLength() const override;
    void setSelLength(int length) override;
    QVariant Value(int colIndex) const override;
    void setValue(int colIndex, const QVariant& value) override;

    bool AllowEdit() const override { return m_allowEdit; }
    void setAllowEdit(bool allow) override;
    bool AllowAddNew() const override;
    void setAllowAddNew(bool allow) override;
    bool AllowDelete() const override { return m_allowDelete; }
    void setAllowDelete(bool allow) override { m_allowDelete = allow; }
    bool RowHeaders() const override { return m_rowHeaders; }
    void setRowHeaders(bool on) override;
    bool ColumnHeaders() const override { return m_columnHeaders; }
    void setColumnHeaders(bool on) override;
    bool EmptyRows() const override { return m_emptyRows; }
    void setEmptyRows(bool on) override;
    int FrozenColumns() const override { return m_frozen; }
    void setFrozenColumns(int count) override;
    int RowHeight() const override { return m_rowHeightTwips; }
    void setRowHeight(int twips) override;
    int ColumnHeaderHeight() const override { return m_headerHeightTwips; }
    void setColumnHeaderHeight(int twips) override;
    bool Redraw() const override { return m_redraw; }
    void setRedraw(bool on) override;
    bool RefusedCellBeep() const override { return m_refusedBeep; }
    void setRefusedCellBeep(bool on) override { m_refusedBeep = on; }
    bool RowWrapKeys() const override { return m_rowWrapKeys; }
    void setRowWrapKeys(bool on) override { m_rowWrapKeys = on; }
    QString Name() const override { return objectName(); }
    void setName(const QString& name) override { setObjectName(name); }
    int Height() const override { return TwipsFromPixels(height()); }
    void SetFocus() override;

    // Widens every column whose width (drawn for the design's narrower
    // font) cuts its caption, or a text of its value list, to what that text
    // needs in this grid's font; other widths stay as they are.
    void FitCaptions();
    // The width in twips a column's caption needs in the header's font.
    int CaptionWidth(int colIndex) const;
    // The width in twips a text needs in a header (true) or in a cell.
    int TextWidth(const QString& text, bool header = false) const;

    int HitTest(int x, int y) const override;
    long RowFromPoint(int x, int y) const override;
    GridColumn* ColFromPoint(int x, int y) override;

    // For tests and the demo: the table inside, how often rows were read,
    // and where a cell lies (grid pixels; invalid when not shown).
    QTableView* tableView() const;
    long readCalls() const;
    QRect cellRect(long row, int colIndex) const;
    QRect buttonRect(long row, int colIndex) const;
    QWidget* editorWidget() const { return m_editor; }
    // How many scrollable columns are scrolled out on the left.
    int horizontalColumnScroll() const { return m_hscroll; }
    void setHorizontalColumnScroll(int columns);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class gridimpl::Model;
    friend class gridimpl::View;
    friend class gridimpl::Delegate;

    // Editing.
    bool startEdit(const QModelIndex& index, int trigger, QEvent* event);
    bool endEdit(bool accept);
    void editorCreated(QWidget* editor, int colIndex);
    QVariant editorValue() const;
    QString editorText() const;
    void setEditorText(const QString& text);
    void toggleCheck(long row, int colIndex);
    bool editRefused(long row, int colIndex);
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void commitRow();
    void enterPressed();
    bool inLastColumn() const;
    void moveToNextRowStart(long row);

    // Keys and mouse: return true when the key was swallowed.
    bool raiseKeyDown(QKeyEvent* event);
    bool raiseKeyPress(QKeyEvent* event);
    void raiseKeyUp(QKeyEvent* event);
    void forwardToView(QEvent* event);
    void raiseMouse(int kind, QWidget* source, QMouseEvent* event);
    void viewMousePress(QMouseEvent* event);
    void onFocusChanged(QWidget* old, QWidget* now);
    void selectFromRowHeader(long row, bool add);
    void clearSelectedRows();
    bool inside(const QWidget* w) const;
    // A widget of another window (a box, another document window of the
    // area) or none: the focus there leaves an open edit waiting.
    bool elsewhere(const QWidget* w) const;

    // Rows and columns shown.
    void syncRows(bool reset);
    void applyColumns(bool structure);
    void updateColumnScroll();
    void updateSortIndicator();
    void ensureColumnVisible(int modelColumn);
    void setCurrent(long row, int colIndex);
    void refreshShownRow(long row);
    void readShownRows();
    int firstSelectableIndex() const;
    int currentColIndex() const;
    int positionOfIndex(int colIndex) const;
    QPoint toGrid(const QWidget* from, const QPoint& p) const;

    template <class F>
    bool raise(F&& f);

    std::unique_ptr<GridCore> m_core;
    gridimpl::Model* m_model = nullptr;
    gridimpl::View* m_view = nullptr;
    gridimpl::Delegate* m_delegate = nullptr;
    QScrollBar* m_hbar = nullptr;

    long m_row = 0;
    int m_col = 0;   // position
    std::set<long> m_selected;
    QPointer<QWidget> m_editor;
    long m_editRow = 0;
    int m_editCol = 0;
    QString m_oldText;
    long m_refusedRow = 0;
    int m_refusedCol = 0;
    const QEvent* m_keySeen = nullptr;

    bool m_allowEdit = true, m_allowDelete = false, m_rowHeaders = true, m_columnHeaders = true;
    bool m_emptyRows = false, m_redraw = true, m_refusedBeep = false, m_rowWrapKeys = false;
    int m_frozen = 0, m_hscroll = 0;
    int m_rowHeightTwips = 255, m_headerHeightTwips = 285;
    bool m_applying = false, m_restoring = false, m_inEndEdit = false, m_headerPressed = false;
    bool m_focusInside = false;
    int m_handlerDepth = 0;
    long m_resets = 0;   // how often the rows were counted anew
};

} // namespace corvana
