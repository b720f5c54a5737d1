// Sideways scrolling by whole columns with the frozen columns standing
// still, and the moves of the current cell.
#include "GridImpl.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

namespace corvana {

namespace gridimpl {

void View::showRow(const QModelIndex& index)
{
    updateGeometries();   // the scroll range must know the new rows first
    scrollTo(index, EnsureVisible);
}

// Moves go by display position, since columns may stand in another order than in the model.
// Columns that are hidden or not selectable are skipped.
QModelIndex View::moveCursor(QAbstractItemView::CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex cur = currentIndex();
    GridCore& core = *m_grid->m_core;
    const int rows = model()->rowCount();
    if (!cur.isValid() || rows == 0)
        return QTableView::moveCursor(action, modifiers);
    auto selectable = [&](int pos) {
        const GridColumn& c = core.columns.ItemByPosition(pos);
        // This asks the column's own flag, not the header's. Columns scrolled off to the left are
        // hidden sections there, yet the keys must still reach them.
        return c.Visible() && c.Selectable();
    };
    const int count = core.columns.Count();
    const int pos = m_grid->positionOfIndex(cur.column() + 1);
    auto step = [&](int dir) -> int {
        for (int p = pos + dir; p >= 1 && p <= count; p += dir)
            if (selectable(p))
                return p;
        // Getting the start position back means that there is no further cell in that direction,
        // which the Tab code below relies on.
        return pos;
    };
    auto at = [&](int row, int position) {
        // Clamping stops page moves at the ends: with 10 rows, going 5 down from row 7 asks for 12
        // and lands on 9.
        row = std::clamp(row, 0, rows - 1);
        return model()->index(row, core.columns.ItemByPosition(position).Index() - 1);
    };
    // Tab past a row's last cell goes on to the next row's first one (and
    // Shift+Tab back to the previous row's last one); at the end of the
    // table the key leaves the grid.
    if (m_grid->m_rowWrapKeys && (action == MoveNext || action == MovePrevious)) {
        const int dir = action == MoveNext ? +1 : -1;
        if (step(dir) != pos)
            return at(cur.row(), step(dir));
        const int row = cur.row() + dir;
        if (row < 0 || row >= rows)
            return cur;
        // The search in the next row starts at the end where the move enters it: the left one for
        // Tab, the right one for Shift+Tab.
        for (int p = dir > 0 ? 1 : count; p >= 1 && p <= count; p += dir)
            if (selectable(p))
                return at(row, p);
        return cur;
    }
    switch (action) {
    case MoveLeft: case MovePrevious: return at(cur.row(), step(-1));
    case MoveRight: case MoveNext: return at(cur.row(), step(+1));
    case MoveUp: return at(cur.row() - 1, pos);
    case MoveDown: return at(cur.row() + 1, pos);
    case MovePageUp: return at(cur.row() - visibleRowCount(), pos);
    case MovePageDown: return at(cur.row() + visibleRowCount(), pos);
    case MoveHome: {
        // Home goes to the first selectable column of the row, and with Ctrl to that column in the
        // first row.
        for (int p = 1; p <= count; ++p)
            if (selectable(p))
                return at(modifiers & Qt::ControlModifier ? 0 : cur.row(), p);
        return cur;
    }
    case MoveEnd: {
        for (int p = count; p >= 1; --p)
            if (selectable(p))
                return at(modifiers & Qt::ControlModifier ? rows - 1 : cur.row(), p);
        return cur;
    }
    }
    return cur;
}

void View::scrollTo(const QModelIndex& index, QAbstractItemView::ScrollHint hint)
{
    // The column must be brought in by whole columns before the base class runs, as this changes
    // which sections are hidden.
    if (index.isValid())
        m_grid->ensureColumnVisible(index.column());
    QTableView::scrollTo(index, hint);
    // The view's own bar stays at 0, because sideways scrolling is done by hiding sections. An
    // offset from the base class would move the frozen columns too.
    horizontalScrollBar()->setValue(0);
}

void View::updateGeometries()
{
    QTableView::updateGeometries();
    // The base class has just computed a pixel range, which has to be cleared again after the
    // call.
    horizontalScrollBar()->setRange(0, 0);
    m_grid->updateColumnScroll();
}

} // namespace gridimpl

void Grid::setFrozenColumns(int count)
{
    // The count is in display positions, hidden columns included: with 2 frozen and position 2
    // hidden, one column stands still.
    m_frozen = std::max(0, count);
    m_hscroll = 0;
    applyColumns(true);
}

namespace {
// The visible columns right of the frozen ones, left to right, and the width
// the frozen ones take: what scrolls sideways and what stays.
struct ScrollColumns {
    int frozenWidth = 0;
    std::vector<int> logical;   // sections of the model
    std::vector<int> widths;    // in pixels
};
ScrollColumns scrollColumns(const GridColumns& columns, int frozen)
{
    ScrollColumns out;
    for (int p = 1; p <= columns.Count(); ++p) {
        const GridColumn& c = columns.ItemByPosition(p);
        if (!c.Visible())
            continue;
        if (p <= frozen) {
            out.frozenWidth += PixelsFromTwips(c.Width());
            continue;
        }
        out.logical.push_back(c.Index() - 1);
        out.widths.push_back(PixelsFromTwips(c.Width()));
    }
    return out;
}
} // namespace

void Grid::updateColumnScroll()
{
    // Hiding or resizing sections and setting the bar can lead back into this method. The flag
    // turns such nested calls away, so it has to be cleared on the way out.
    if (m_applying || !m_view)
        return;
    m_applying = true;
    GridColumns& columns = m_core->columns;
    QHeaderView* hh = m_view->horizontalHeader();
    const int width = m_view->viewport()->width();
    const ScrollColumns sc = scrollColumns(columns, m_frozen);
    int maxScroll = 0;
    // Finds the smallest scroll that shows the last column, adding widths from the right while
    // they fit. With a width of 300, 100 frozen and columns of 80, 90, 70 and 60, the sums are
    // 160, 230 and 320, so the limit is 2. If even the last column does not fit, the limit stays
    // at that column so it can still be reached.
    if (!sc.logical.empty()) {
        int tail = 0;
        maxScroll = static_cast<int>(sc.logical.size()) - 1;
        for (int k = static_cast<int>(sc.logical.size()) - 1; k >= 0; --k) {
            tail += sc.widths[static_cast<size_t>(k)];
            if (sc.frozenWidth + tail <= width)
                maxScroll = k;
            else
                break;
        }
    }
    // The upper limit can drop when the grid gets wider or columns go, so the stored scroll is
    // brought back into range here.
    m_hscroll = std::clamp(m_hscroll, 0, maxScroll);
    for (int p = 1; p <= columns.Count(); ++p) {
        const GridColumn& c = columns.ItemByPosition(p);
        const int logical = c.Index() - 1;
        bool hidden = !c.Visible();
        if (!hidden && p > m_frozen) {
            const auto it = std::find(sc.logical.begin(), sc.logical.end(), logical);
            // The first m_hscroll of the scrolling columns are hidden; frozen ones do not take
            // part in the count.
            hidden = (it - sc.logical.begin()) < m_hscroll;
        }
        if (hh->isSectionHidden(logical) != hidden)
            hh->setSectionHidden(logical, hidden);
        // A hidden section reports size 0, so the width is compared for shown ones, after any
        // unhiding above.
        if (!hidden && hh->sectionSize(logical) != PixelsFromTwips(c.Width()))
            hh->resizeSection(logical, PixelsFromTwips(c.Width()));
    }
    // The range goes first because a scroll bar limits its value to the range it has. Its unit is
    // one column, not a pixel.
    m_hbar->setRange(0, maxScroll);
    m_hbar->setPageStep(1);
    m_hbar->setValue(m_hscroll);
    m_hbar->setVisible(maxScroll > 0);
    m_applying = false;
}

void Grid::setHorizontalColumnScroll(int columns)
{
    // Just the lower limit is applied here; updateColumnScroll applies the upper one.
    m_hscroll = std::max(0, columns);
    updateColumnScroll();
    m_view->viewport()->update();
}

void Grid::ensureColumnVisible(int modelColumn)
{
    GridColumns& columns = m_core->columns;
    if (modelColumn < 0 || modelColumn >= columns.Count())
        return;
    const ScrollColumns sc = scrollColumns(columns, m_frozen);
    const auto found = std::find(sc.logical.begin(), sc.logical.end(), modelColumn);
    if (found == sc.logical.end())
        return; // frozen or hidden: it never scrolls
    const int rank = static_cast<int>(found - sc.logical.begin());
    // A column left of the first shown one becomes the first shown. Otherwise the search starts
    // from the present scroll.
    int scroll = std::min(m_hscroll, rank);
    const int width = m_view->viewport()->width();
    auto shown = [&](int from) {
        int sum = sc.frozenWidth;
        for (int k = from; k <= rank; ++k)
            sum += sc.widths[static_cast<size_t>(k)];
        return sum;
    };
    // Scrolls right by one column at a time until the wanted one fits. With a width of 300, 100
    // frozen and columns of 80, 90, 70 and 60, reaching the last from 0 gives 400, 320 and 230, so
    // the scroll ends at 2. It stops at the column itself, so one too wide for the room is shown
    // from its left edge.
    while (scroll < rank && shown(scroll) > width)
        ++scroll;
    // Without a change no section is touched, which matters because scrollTo calls this often.
    if (scroll != m_hscroll) {
        m_hscroll = scroll;
        updateColumnScroll();
    }
}

void Grid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateColumnScroll();
}

// The result is in twips, like column widths. Text with line breaks is as wide as its widest line,
// and empty text needs no room, not even the margin.
int Grid::TextWidth(const QString& text, bool header) const
{
    if (text.isEmpty())
        return 0;
    const QWidget* where = header ? static_cast<const QWidget*>(m_view->horizontalHeader()) : m_view->viewport();
    const QFontMetrics metrics(where->font());
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int margin = header ? 2 * m_view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, m_view) + 4 : 8;
    return TwipsFromPixels(widest + margin);
}

int Grid::CaptionWidth(int colIndex) const
{
    return TextWidth(m_core->columns.Item(colIndex).Caption(), true);
}

void Grid::FitCaptions()
{
    GridColumns& columns = m_core->columns;
    for (int c = 1; c <= columns.Count(); ++c) {
        GridColumn& column = columns.Item(c);
        int needed = CaptionWidth(c);
        if (column.HasValueList())
            for (int i = 1; i <= column.ValueList().Count(); ++i)
                needed = std::max(needed, TextWidth(column.ValueList().Item(i).Text(), false));
        // Columns are widened but not narrowed. The need covers the caption and the value list's
        // texts, not the cell contents, and each setWidth notifies the observer.
        if (column.Width() < needed)
            column.setWidth(needed);
    }
}

} // namespace corvana
