// The grid itself: its parts put together, rows, the current cell, hit
// tests and looks (the other concerns: see GridImpl.h).
#include "GridImpl.h"
#include "MessageBoxService.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace corvana {

namespace gridimpl {

bool isChecked(const QVariant& v)
{
    if (IsEmptyValue(v))
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const double d = s.toDouble(&ok);
        return ok && d != 0;
    }
    return v.toDouble() != 0;
}

// The classic key codes the windows compare against; -1 for keys they

void View::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The base class is not called here. The grid may refuse the move or redirect it, so
    // onCurrentChanged decides when baseCurrentChanged runs.
    m_grid->onCurrentChanged(current, previous);
}

} // namespace gridimpl

// ====================================================================== Grid
Grid::Grid(QWidget* parent) : QWidget(parent), m_core(std::make_unique<GridCore>())
{
    m_model = new gridimpl::Model(this);
    m_view = new gridimpl::View(this);
    m_delegate = new gridimpl::Delegate(this);
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_hbar->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_hbar);
    // Focus given to the grid lands on the table, which handles the keys.
    setFocusProxy(m_view);
    setAcceptDrops(false);

    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    // Qt's own selection stays off because selected rows live in m_selected. The current cell is
    // moved with NoUpdate for the same reason.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // The table's own horizontal bar stays hidden. m_hbar replaces it and counts in whole columns,
    // not pixels.
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_view->setAcceptDrops(false);
    m_view->viewport()->setAcceptDrops(false);
    m_view->setDragEnabled(false);
    m_view->setWordWrap(false);
    m_view->setTabKeyNavigation(true);
    m_view->setMouseTracking(true);

    // The header is replaced before hh is fetched, so the settings, filter and connections below
    // apply to the new header and not to the one it displaces.
    m_view->setHorizontalHeader(new gridimpl::Header(m_view));
    QHeaderView* hh = m_view->horizontalHeader();
    hh->setSectionsMovable(false);
    hh->setSectionsClickable(true);
    hh->setHighlightSections(false);
    hh->setMinimumSectionSize(1);
    hh->setStretchLastSection(false);
    hh->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QHeaderView* vh = m_view->verticalHeader();
    vh->setSectionResizeMode(QHeaderView::Fixed);
    vh->setMinimumSectionSize(1);
    vh->setFixedWidth(18);
    vh->setSectionsClickable(true);
    vh->setHighlightSections(false);
    // Row and column selection are the grid's own (rows by their headers).
    disconnect(vh, &QHeaderView::sectionPressed, m_view, nullptr);
    disconnect(vh, &QHeaderView::sectionEntered, m_view, nullptr);
    disconnect(hh, &QHeaderView::sectionPressed, m_view, nullptr);
    disconnect(hh, &QHeaderView::sectionEntered, m_view, nullptr);
    // Mouse events over a header arrive at its viewport, so the filter has to sit there and not on
    // the header itself.
    hh->viewport()->installEventFilter(this);
    vh->viewport()->installEventFilter(this);

    // Qt's logical sections count from 0 and the grid's columns from 1, so section 2 is Item(3).
    connect(hh, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section < 0 || section >= m_core->columns.Count())
            return;
        GridColumn& column = m_core->columns.Item(section + 1);
        raise([&] {
            if (m_core->events.ColumnHeaderClick)
                m_core->events.ColumnHeaderClick(column);
        });
    });
    // A resize is written back to the column when it comes while the header is pressed, not when
    // applyColumns sets the sizes. m_applying is held during setWidth so that a structural column
    // notice arriving meanwhile returns at once from applyColumns.
    connect(hh, &QHeaderView::sectionResized, this, [this](int section, int, int newSize) {
        if (m_applying || !m_headerPressed || section < 0 || section >= m_core->columns.Count())
            return;
        GridColumn& column = m_core->columns.Item(section + 1);
        m_applying = true;
        column.setWidth(TwipsFromPixels(newSize));
        m_applying = false;
        updateColumnScroll();
        raise([&] {
            if (m_core->events.ColumnResized)
                m_core->events.ColumnResized(column);
        });
    });
    // Values set on the bar while m_applying is on are not taken as scrolling by the user.
    connect(m_hbar, &QScrollBar::valueChanged, this, [this](int v) {
        if (!m_applying)
            setHorizontalColumnScroll(v);
    });
    connect(qApp, &QApplication::focusChanged, this, &Grid::onFocusChanged);

    // The core knows nothing of the widgets and reports through these callbacks. They capture
    // this, so the destructor must clear them before the members go.
    m_core->onRowsReset = [this] { syncRows(true); };
    m_core->onRowAppended = [this] { syncRows(false); };
    m_core->onRowChanged = [this](long row) { refreshShownRow(row); };
    m_core->onColumnsChanged = [this](bool structure) { applyColumns(structure); };
    m_core->onShowError = [this](long, const QString& description) {
        MsgBox(description, vbExclamation, QString(), this);
    };

    // Passing the default heights through the setters applies them to the headers, which must
    // already exist at this point.
    setRowHeight(m_rowHeightTwips);
    setColumnHeaderHeight(m_headerHeightTwips);
}

Grid::~Grid()
{
    // Deleting the table can move the focus, and onFocusChanged must not run on a grid that is
    // being taken down.
    disconnect(qApp, nullptr, this, nullptr);
    m_core->onRowsReset = nullptr;
    m_core->onRowAppended = nullptr;
    m_core->onRowChanged = nullptr;
    m_core->onColumnsChanged = nullptr;
    m_core->onShowError = nullptr;
    // The table goes first: its last events still reach the grid's state.
    auto* view = m_view;
    m_view = nullptr;
    // Deleted here, the table goes while m_core and the other members still exist. Left to
    // QWidget's destructor, it would outlive them.
    delete view;
}

GridEvents& Grid::Events() { return m_core->events; }
GridColumns& Grid::Columns() { return m_core->columns; }
GridSortKeys& Grid::SortKeys() { return m_core->sortKeys; }
GridFormatStyles& Grid::FormatStyles() { return m_core->styles; }
QTableView* Grid::tableView() const { return m_view; }
long Grid::readCalls() const { return m_core->readCalls; }

// ------------------------------------------------------------------ rows
long Grid::ItemCount() const { return m_core->itemCount(); }
// Same count as ItemCount: the new-row line is not included. shownRows() is the count that
// includes it.
long Grid::RowCount() const { return m_core->itemCount(); }
bool Grid::AllowAddNew() const { return m_core->allowAddNew; }

void Grid::setItemCount(long count)
{
    // An open edit is dropped, not accepted, and the selection is emptied, because both refer to
    // row numbers that may mean other rows after the new count.
    if (m_editor)
        endEdit(false);
    std::set<long>().swap(m_selected);
    m_core->setItemCount(count);
}

void Grid::setAllowAddNew(bool allow)
{
    // Turning the new-row line off takes a row away, which the append path of syncRows cannot do,
    // so a full reset is asked for.
    m_core->allowAddNew = allow;
    syncRows(true);
}

void Grid::syncRows(bool reset)
{
    // There are two ways through. If the columns match and no row went away, the model just grows,
    // for example from 5 rows to 6, and the editor and current cell stay. Otherwise the model is
    // reset and the current cell is set again.
    const int rows = static_cast<int>(m_core->shownRows());
    const int columns = m_core->columns.Count();
    if (!reset && columns == m_model->columns() && rows >= m_model->rows()) {
        m_model->appendRows(rows);
        m_model->allChanged();
        // The new-row line stays where the user can reach it.
        if (m_core->allowAddNew && rows > 0)
            m_view->showRow(m_model->index(rows - 1, std::max(0, m_view->currentIndex().column())));
        return;
    }
    // An editor that endEdit is still working on is left to it. Any other is deleted later rather
    // than now, since this call may come from one of its own events.
    if (m_editor && !m_inEndEdit)
        m_editor->deleteLater();
    m_editor = nullptr;
    // While m_restoring is set, onCurrentChanged just records the position: no edit is ended, no
    // row committed and no event raised by the reset.
    m_restoring = true;
    m_model->resetAll(rows, columns);
    applyColumns(true);
    m_restoring = false;
    updateSortIndicator();
    // With m_row at 8 and 5 rows left, row 5 becomes current; with no rows left, m_row is 0 and
    // nothing is set. onCurrentChanged compares with the clamped m_row, so the clamp alone raises
    // no RowColChange.
    if (m_row > rows)
        m_row = rows;
    if (m_row >= 1)
        setCurrent(m_row, currentColIndex());
}

void Grid::readShownRows()
{
    const int rows = m_model->rows();
    if (rows == 0 || !m_view->isVisible())
        return;
    // rowAt gives -1 below the last row, so in a view taller than its 10 rows last becomes 9.
    // rowData is called for its loading effect; its result is not used here.
    int first = m_view->rowAt(0);
    int last = m_view->rowAt(m_view->viewport()->height() - 1);
    if (first < 0)
        return;
    if (last < 0)
        last = rows - 1;
    for (int r = first; r <= last; ++r)
        m_core->rowData(r + 1);
}

void Grid::Refetch()
{
    // A pending edit of a row is kept (the window commits it with Update);
    // everything else is read again.
    if (!m_editor && !m_core->dirty())
        m_core->discard();
    // The order matters: stored rows are dropped first, then the sort is redone on fresh data,
    // then the rows in view are read, and the repaint comes last.
    m_core->dropRows();
    if (!m_core->sortKeys.keys().empty())
        m_core->resort();
    readShownRows();
    m_model->allChanged();
    m_view->viewport()->update();
}

void Grid::RefreshRow(long row)
{
    // The new-row line lies beyond itemCount() and has no stored data to read again, so it is
    // ignored here.
    if (row < 1 || row > m_core->itemCount())
        return;
    // The row held in the edit buffer is not dropped, so pending changes survive the refresh.
    if (m_core->bufferRow() != row)
        m_core->dropRow(row);
    m_core->rowData(row);
    refreshShownRow(row);
}

void Grid::refreshShownRow(long row)
{
    // Row 0 stands for all rows. Other rows are converted from the grid's count from 1 to the
    // model's count from 0.
    if (row == 0)
        m_model->allChanged();
    else
        m_model->rowChanged(static_cast<int>(row - 1));
}

GridRowData Grid::GetRowData(long row)
{
    // The bound is shownRows(), so the new-row line can be read too. Row 0 and anything past the
    // last line throw.
    if (row < 1 || row > m_core->shownRows())
        throw CorvanaError(9, QStringLiteral("Subscript out of range (row)"), QStringLiteral("Grid"));
    return m_core->rowData(row);
}

void Grid::Update()
{
    // The cell edit is ended first so that its value can reach the row buffer before the row is
    // committed.
    if (m_editor)
        endEdit(true);
    commitRow();
}

void Grid::commitRow()
{
    // A buffer row of 0 means that no row is pending. The number is taken before commit, after
    // which the buffer may no longer name that row.
    if (m_core->bufferRow() == 0)
        return;
    const long row = m_core->bufferRow();
    m_core->commit();
    refreshShownRow(row);
}

// Enter ends the cell edit, or commits the row when no cell is open.  When
// that added a row through the new-row line, the current cell goes on to the
// same column of the next new-row line, in view: a list is typed entry after
// entry with Enter between them, and the next entry never lands on the one
// just added.  With RowWrapKeys, Enter in a row's last column goes on to the
// next row's first column.  Otherwise the current cell stays where it is.
void Grid::enterPressed()
{
    // All four values are taken before the edit ends or the row commits, because either can change
    // the row count, the current cell or what counts as the new-row line.
    const long row = m_editor ? m_editRow : m_row;
    const bool onNewRow = row == m_row && m_core->isNewRow(row);
    const bool wrap = m_rowWrapKeys && inLastColumn();
    const long before = m_core->itemCount();
    if (m_editor) {
        if (!endEdit(true))
            return;
    } else {
        commitRow();
    }
    // Only when the window's handlers left the cell as it was: still on the
    // row just added, no editor opened meanwhile.
    if (m_editor || m_row != row)
        return;
    // With 3 items the new-row line is row 4. After a commit that adds it, itemCount() is 4 and
    // row 4 is an ordinary row, so added is true and the next entry goes to row 5.
    const bool added = onNewRow && m_core->itemCount() > before && row <= m_core->itemCount();
    // On an existing row the move itself commits pending changes through onCurrentChanged. On the
    // new-row line Enter wraps only once the row has been added, so an untouched line keeps the
    // current cell.
    if (wrap && (!onNewRow || added)) {
        moveToNextRowStart(row);
        return;
    }
    if (!added || !m_core->allowAddNew)
        return;
    const QModelIndex cur = m_view->currentIndex();
    const int colIndex = cur.isValid() ? cur.column() + 1 : currentColIndex();
    const long newRow = m_core->itemCount() + 1;
    // The move runs onCurrentChanged before it returns, and handlers may send the cell elsewhere.
    // The row is therefore scrolled into view only if m_row really arrived there.
    setCurrent(newRow, colIndex);
    if (m_row == newRow)
        m_view->showRow(m_model->index(static_cast<int>(newRow - 1), colIndex - 1));
}

// The current cell is the last one a user can reach in its row.
bool Grid::inLastColumn() const
{
    // Goes by display position, not by index. With four columns and the fourth hidden, position 3
    // is the last. Position 0, meaning no current column, never counts as last.
    const int pos = positionOfIndex(currentColIndex());
    for (int p = pos + 1; p <= m_core->columns.Count(); ++p) {
        const GridColumn& c = m_core->columns.ItemByPosition(p);
        if (c.Visible() && c.Selectable())
            return false;
    }
    return pos >= 1;
}

void Grid::moveToNextRowStart(long row)
{
    if (row >= m_core->shownRows())
        return;
    // Nothing happens on the last shown row. Leaving the old row commits its pending changes,
    // which can raise handlers, hence the test of m_row before scrolling.
    const int colIndex = firstSelectableIndex();
    setCurrent(row + 1, colIndex);
    if (m_row == row + 1)
        m_view->showRow(m_model->index(static_cast<int>(row), colIndex - 1));
}

void Grid::Delete()
{
    if (m_selected.empty())
        return;
    if (m_editor)
        endEdit(false);
    // The numbers are copied, in ascending order, and the selection is emptied before the core
    // deletes, because the remaining rows move up and the old numbers would point at others.
    std::vector<long> rows(m_selected.begin(), m_selected.end());
    m_selected.clear();
    m_core->deleteRows(rows);
}

// ------------------------------------------------------------------ current cell
int Grid::firstSelectableIndex() const
{
    // Columns are searched in display order but the result is an index. If the column with index 3
    // is shown first, this returns 3. When no column can be reached, the first in display order is
    // returned, and 0 when there are none, which setCurrent ignores.
    for (int p = 1; p <= m_core->columns.Count(); ++p) {
        const GridColumn& c = m_core->columns.ItemByPosition(p);
        if (c.Visible() && c.Selectable())
            return c.Index();
    }
    return m_core->columns.Count() > 0 ? m_core->columns.ItemByPosition(1).Index() : 0;
}

// The column of the current position, or the first one a user can reach.
int Grid::currentColIndex() const
{
    // m_col is a display position, while the model and setCurrent need an index. A position of 0
    // or past the end falls back to the first reachable column.
    if (m_col >= 1 && m_col <= m_core->columns.Count())
        return m_core->columns.ItemByPosition(m_col).Index();
    return firstSelectableIndex();
}

int Grid::positionOfIndex(int colIndex) const
{
    if (colIndex < 1 || colIndex > m_core->columns.Count())
        return 0;
    return m_core->columns.Item(colIndex).Position();
}

void Grid::setCurrent(long row, int colIndex)
{
    // Row and index count from 1; anything outside the model is ignored. A changed index reaches
    // onCurrentChanged before this returns, so callers can check m_row straight afterwards to see
    // whether the move held.
    if (row < 1 || colIndex < 1 || row > m_model->rows() || colIndex > m_model->columns())
        return;
    m_view->selectionModel()->setCurrentIndex(m_model->index(static_cast<int>(row - 1), colIndex - 1),
                                              QItemSelectionModel::NoUpdate);
}

void Grid::setRow(long row)
{
    const long rows = m_core->shownRows();
    if (rows == 0)
        return;
    // Out-of-range rows go to the nearest one: with 12 shown rows, 50 becomes 12 and 0 becomes 1.
    row = std::clamp(row, 1L, rows);
    if (m_view->currentIndex().isValid() && m_view->currentIndex().row() == row - 1)
        return;
    setCurrent(row, currentColIndex());
}

void Grid::setCol(int position)
{
    if (position < 1 || position > m_core->columns.Count())
        return;
    // With no current row the position is just remembered; currentColIndex uses it when a row is
    // set later.
    if (m_row < 1) {
        m_col = position;
        return;
    }
    setCurrent(m_row, m_core->columns.ItemByPosition(position).Index());
}

void Grid::setRowSelected(long row, bool selected)
{
    if (selected) {
        // Selecting a row here replaces the earlier selection and makes the row current. setRow
        // clamps but the insert does not: with 10 rows, asking for row 99 makes row 10 current and
        // selects nothing.
        clearSelectedRows();
        setRow(row);
        if (row >= 1 && row <= m_core->shownRows())
            m_selected.insert(row);
    } else {
        m_selected.erase(row);
    }
    refreshShownRow(row);
}

void Grid::clearSelectedRows()
{
    // The set is emptied before the repaints, so RowSelected is already false when the rows are
    // drawn again.
    std::set<long> old;
    old.swap(m_selected);
    for (long r : old)
        refreshShownRow(r);
}

void Grid::EnsureRowVisible(long row)
{
    if (row < 1 || row > m_model->rows())
        return;
    // scrollTo needs a column as well. The current one is used so that the view does not shift
    // sideways to some unrelated column.
    const int column = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : firstSelectableIndex() - 1;
    m_view->scrollTo(m_model->index(static_cast<int>(row - 1), std::max(0, column)));
}

void Grid::onCurrentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Moves made by the grid itself just update the view and the recorded position.
    if (m_restoring) {
        m_view->baseCurrentChanged(current, previous);
        if (current.isValid()) {
            m_row = current.row() + 1;
            m_col = positionOfIndex(current.column() + 1);
        }
        return;
    }
    // Ending the edit and committing can run handlers, so the cell being left and the reset count
    // are noted first. m_row and m_col change further down; until then Row() and Col() report the
    // cell being left.
    const long lastRow = m_row;
    const int lastCol = m_col;
    long newRow = current.isValid() ? current.row() + 1 : 0;
    const int newColIndex = current.isValid() ? current.column() + 1 : 0;
    const long resets = m_resets;
    // A refused edit puts the current cell back. If the rows were counted anew meanwhile, previous
    // no longer belongs to the model, so the move goes on instead.
    if (m_editor && !endEdit(true) && m_resets == resets) {
        // The edit was refused: the cell stays current.
        m_restoring = true;
        m_view->selectionModel()->setCurrentIndex(previous, QItemSelectionModel::NoUpdate);
        m_restoring = false;
        return;
    }
    // Pending changes are kept while the user moves within a row and committed on leaving it:
    // going from column 2 to 4 of row 3 commits nothing, going to row 4 commits row 3.
    if (m_core->bufferRow() != 0 && m_core->bufferRow() != newRow) {
        const long committed = m_core->bufferRow();
        m_core->commit();
        refreshShownRow(committed);
    }
    if (m_resets != resets) {
        // A handler counted the rows anew meanwhile: the target cell is
        // set again on the new rows.
        newRow = std::min<long>(newRow, m_model->rows());
        // The indexes passed in are stale after a reset, so the target is rebuilt from plain
        // numbers. A target of row 8 with 5 rows left becomes row 5.
        if (newRow >= 1 && newColIndex >= 1) {
            m_restoring = true;
            setCurrent(newRow, newColIndex);
            m_restoring = false;
        }
    } else {
        const QModelIndex now = m_view->currentIndex();
        // A handler may have moved the current cell during the commit; the user's target wins and
        // is set again. That nested call reaches baseCurrentChanged through the m_restoring
        // branch, so it is called directly only in the other case.
        if (newRow >= 1 && (!now.isValid() || now.row() != newRow - 1 || now.column() != newColIndex - 1)) {
            m_restoring = true;
            setCurrent(newRow, newColIndex);
            m_restoring = false;
        } else {
            m_view->baseCurrentChanged(current, previous);
        }
    }
    m_row = newRow;
    m_col = positionOfIndex(newColIndex);
    // Both the row left and the row entered are redrawn, since their looks can depend on which one
    // is current.
    if (lastRow >= 1)
        m_model->rowChanged(static_cast<int>(lastRow - 1));
    if (m_row >= 1)
        m_model->rowChanged(static_cast<int>(m_row - 1));
    // Raised last, with the position that was left, when Row() and Col() already give the new one.
    // A move that ends where it began raises nothing.
    if (lastRow != m_row || lastCol != m_col)
        raise([&] {
            if (m_core->events.RowColChange)
                m_core->events.RowColChange(lastRow, lastCol);
        });
}

// ------------------------------------------------------------------ hit tests
int Grid::HitTest(int x, int y) const
{
    // Points come in twips relative to the grid and are mapped into each part's own coordinates.
    // The headers are tested before the cells, and only when visible, because a hidden header
    // still has a rectangle.
    const QPoint p(x / kTwipsPerPixel, y / kTwipsPerPixel);
    QHeaderView* hh = m_view->horizontalHeader();
    QHeaderView* vh = m_view->verticalHeader();
    if (hh->isVisible() && hh->rect().contains(hh->mapFrom(this, p)))
        return hh->logicalIndexAt(hh->mapFrom(this, p).x()) >= 0 ? jgexHTColumnHeader : jgexHTNowhere;
    QWidget* vp = m_view->viewport();
    const QPoint inView = vp->mapFrom(this, p);
    if (vh->isVisible() && vh->rect().contains(vh->mapFrom(this, p)))
        return vh->logicalIndexAt(vh->mapFrom(this, p).y()) >= 0 ? jgexHTRowHeader : jgexHTEmptyRows;
    if (!vp->rect().contains(inView))
        return jgexHTNowhere;
    const int row = m_view->rowAt(inView.y());
    const int col = m_view->columnAt(inView.x());
    // Below the last row counts as empty rows at any column; right of the last column, beside a
    // row, is nowhere.
    if (row < 0)
        return jgexHTEmptyRows;
    return col >= 0 ? jgexHTCell : jgexHTNowhere;
}

long Grid::RowFromPoint(int x, int y) const
{
    const QPoint p(x / kTwipsPerPixel, y / kTwipsPerPixel);
    QHeaderView* vh = m_view->verticalHeader();
    // Both lookups give -1 when there is no row, so adding 1 yields 0 for none and a row counted
    // from 1 otherwise. A point on a row header counts as its row.
    if (vh->isVisible() && vh->rect().contains(vh->mapFrom(this, p)))
        return vh->logicalIndexAt(vh->mapFrom(this, p).y()) + 1;
    QWidget* vp = m_view->viewport();
    const QPoint inView = vp->mapFrom(this, p);
    if (!vp->rect().contains(inView))
        return 0;
    return m_view->rowAt(inView.y()) + 1;
}

GridColumn* Grid::ColFromPoint(int x, int y)
{
    const QPoint p(x / kTwipsPerPixel, y / kTwipsPerPixel);
    QHeaderView* hh = m_view->horizontalHeader();
    int section = -1;
    if (hh->isVisible() && hh->rect().contains(hh->mapFrom(this, p)))
        section = hh->logicalIndexAt(hh->mapFrom(this, p).x());
    else {
        QWidget* vp = m_view->viewport();
        const QPoint inView = vp->mapFrom(this, p);
        if (vp->rect().contains(inView))
            section = m_view->columnAt(inView.x());
    }
    // The pointer refers to a column owned by the grid's core. Below the last row a column is
    // still found, because columnAt looks at x alone.
    if (section < 0 || section >= m_core->columns.Count())
        return nullptr;
    return &m_core->columns.Item(section + 1);
}

QRect Grid::cellRect(long row, int colIndex) const
{
    if (row < 1 || row > m_model->rows() || colIndex < 1 || colIndex > m_model->columns())
        return {};
    // visualRect is relative to the viewport, so the corner is mapped to the grid's pixels, which
    // include the headers. A hidden cell gives an invalid rectangle.
    const QRect r = m_view->visualRect(m_model->index(static_cast<int>(row - 1), colIndex - 1));
    if (!r.isValid())
        return {};
    return QRect(m_view->viewport()->mapTo(this, r.topLeft()), r.size());
}

QRect Grid::buttonRect(long row, int colIndex) const
{
    const QRect cell = cellRect(row, colIndex);
    return cell.isValid() ? gridimpl::Delegate::buttonRect(cell) : QRect();
}

// ------------------------------------------------------------------ looks and columns
void Grid::setAllowEdit(bool allow)
{
    // What was typed so far is accepted, not dropped, and this happens while editing still counts
    // as allowed.
    if (!allow && m_editor)
        endEdit(true);
    m_allowEdit = allow;
}

void Grid::setRowHeaders(bool on)
{
    m_rowHeaders = on;
    m_view->verticalHeader()->setVisible(on);
}

void Grid::setColumnHeaders(bool on)
{
    m_columnHeaders = on;
    m_view->horizontalHeader()->setVisible(on);
}

void Grid::setEmptyRows(bool on)
{
    m_emptyRows = on;
    m_view->viewport()->update();
}

void Grid::setRowHeight(int twips)
{
    // The clamped value is what is stored, so a height of 5 reads back as 15.
    m_rowHeightTwips = std::max(15, twips);
    m_view->verticalHeader()->setDefaultSectionSize(PixelsFromTwips(m_rowHeightTwips));
    updateColumnScroll();
}

void Grid::setColumnHeaderHeight(int twips)
{
    m_headerHeightTwips = std::max(15, twips);
    m_view->horizontalHeader()->setFixedHeight(PixelsFromTwips(m_headerHeightTwips));
}

void Grid::setRedraw(bool on)
{
    // While off, the table does not paint; switching it on repaints once for all changes made in
    // between.
    m_redraw = on;
    m_view->setUpdatesEnabled(on);
    if (on)
        m_view->viewport()->update();
}

void Grid::applyColumns(bool structure)
{
    // Stops a structural change from re-entering while sections are being moved or a user's resize
    // is being stored.
    if (m_applying && structure)
        return;
    GridColumns& columns = m_core->columns;
    // A different column count cannot be patched in, so the model is reset, any open editor is
    // dropped, and a current position past the end becomes 0.
    if (columns.Count() != m_model->columns()) {
        if (m_editor && !m_inEndEdit)
            m_editor->deleteLater();
        m_editor = nullptr;
        m_restoring = true;
        m_model->resetAll(static_cast<int>(m_core->shownRows()), columns.Count());
        m_restoring = false;
        if (m_col > columns.Count())
            m_col = 0;
    }
    // Without a structural change, order and widths stay as they are and a redraw of headers and
    // cells is enough.
    if (!structure) {
        m_model->headersChanged();
        m_model->allChanged();
        m_view->viewport()->update();
        return;
    }
    m_applying = true;
    QHeaderView* hh = m_view->horizontalHeader();
    // Going left to right, the sections before p - 1 are already in place and stay there. To turn
    // A B C into C A B, the first pass moves C from 2 to 0 and the other two already fit.
    for (int p = 1; p <= columns.Count(); ++p) {
        const GridColumn& c = columns.ItemByPosition(p);
        const int logical = c.Index() - 1;
        const int visual = hh->visualIndex(logical);
        if (visual != p - 1)
            hh->moveSection(visual, p - 1);
        hh->setSectionResizeMode(logical, c.Sizable() ? QHeaderView::Interactive : QHeaderView::Fixed);
        // A hidden section reports size 0, so it is left out of the comparison. m_applying keeps
        // the resize handler from writing a width rounded to pixels back into the column.
        if (hh->sectionSize(logical) != PixelsFromTwips(c.Width()) && !hh->isSectionHidden(logical))
            hh->resizeSection(logical, PixelsFromTwips(c.Width()));
    }
    m_applying = false;
    updateColumnScroll();
    m_model->headersChanged();
}

void Grid::updateSortIndicator()
{
    // One column shows the direction: the first sort key's.
    QHeaderView* hh = m_view->horizontalHeader();
    const auto& keys = m_core->sortKeys.keys();
    // A first key naming a column that does not exist, such as 5 when 3 are left, hides the arrow.
    // Key columns count from 1 and sections from 0; a negative direction means descending.
    if (keys.empty() || keys.front().column < 1 || keys.front().column > m_core->columns.Count()) {
        hh->setSortIndicatorShown(false);
        return;
    }
    hh->setSortIndicatorShown(true);
    hh->setSortIndicator(keys.front().column - 1,
                         keys.front().direction < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

} // namespace corvana
