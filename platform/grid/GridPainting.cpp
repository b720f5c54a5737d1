// What the grid shows: cell and header texts, colours and fonts, the row
// header's markers, the cell button and the filler rows below the last row.
#include "GridImpl.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionButton>
#include <algorithm>

namespace corvana {

namespace gridimpl {

// Qt counts rows and columns from 0 and the core counts them from 1, so both are shifted before
// use. A role without a case gets an invalid QVariant, which leaves the choice to Qt's defaults.
QVariant Model::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    GridCore& core = *m_grid->m_core;
    const long row = index.row() + 1;
    const int colIndex = index.column() + 1;
    // The collection can be shorter than the column count last given to the view, and Item would
    // throw for such an index.
    if (colIndex > core.columns.Count())
        return {};
    const GridColumn& column = core.columns.Item(colIndex);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        if (column.IsCheckBox())
            return {};
        const GridRowData& d = core.rowData(row);
        // A row may hold fewer cells than there are columns. CellText would throw for the missing
        // ones, so they show as blank.
        return colIndex <= d.ColumnCount() ? QVariant(d.CellText(colIndex)) : QVariant();
    }
    case Qt::CheckStateRole: {
        // An invalid answer means that no box is drawn, which is how the new-row line differs from
        // an unchecked row.
        if (!column.IsCheckBox() || core.isNewRow(row))
            return {};
        const GridRowData& d = core.rowData(row);
        return colIndex <= d.ColumnCount() && isChecked(d.Value(colIndex)) ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::ForegroundRole:
    case Qt::BackgroundRole:
    case Qt::FontRole: {
        // Selection colours win over format styles. The font role falls through, so a bold style
        // stays bold in a selected row.
        const bool selected = m_grid->m_selected.count(row) != 0;
        if (selected && role == Qt::BackgroundRole)
            return m_grid->palette().brush(QPalette::Highlight);
        if (selected && role == Qt::ForegroundRole)
            return m_grid->palette().brush(QPalette::HighlightedText);
        QString styleName = column.FormatStyle();
        // The cell's own style beats the column's, but it is looked up just for rows already read
        // or held in the buffer. For other rows a colour or font query does not call rowData.
        if (core.isRead(row) || core.bufferRow() == row) {
            const GridRowData& d = core.rowData(row);
            if (colIndex <= d.ColumnCount() && !d.CellStyle(colIndex).isEmpty())
                styleName = d.CellStyle(colIndex);
        }
        if (role == Qt::BackgroundRole && core.isNewRow(row) && styleName.isEmpty())
            return m_grid->palette().brush(QPalette::AlternateBase);
        // A style name that Find does not know gives null and is treated as no style at all.
        const GridFormatStyle* style = styleName.isEmpty() ? nullptr : core.styles.Find(styleName);
        if (!style)
            return {};
        if (role == Qt::ForegroundRole && style->foreColor.isValid())
            return QBrush(style->foreColor);
        if (role == Qt::BackgroundRole && style->backColor.isValid())
            return QBrush(style->backColor);
        if (role == Qt::FontRole && style->bold) {
            QFont f = m_grid->font();
            f.setBold(true);
            return f;
        }
        return {};
    }
    case Qt::TextAlignmentRole:
        return column.IsCheckBox() ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant Model::headerData(int section, Qt::Orientation orientation, int role) const
{
    GridCore& core = *m_grid->m_core;
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= core.columns.Count())
            return {};
        const GridColumn& column = core.columns.Item(section + 1);
        if (role == Qt::DisplayRole)
            return column.Caption();
        if (role == Qt::ForegroundRole && !column.HeaderStyle().isEmpty())
            if (const GridFormatStyle* s = core.styles.Find(column.HeaderStyle()); s && s->foreColor.isValid())
                return QBrush(s->foreColor);
        return {};
    }
    if (role == Qt::DisplayRole) {
        const long row = section + 1;
        // The pencil while the row is being edited (a cell editor open or
        // changes not yet committed); the star on the untouched new-row line.
        if ((core.bufferRow() == row && core.dirty()) || (m_grid->m_editor && m_grid->m_editRow == row))
            return QStringLiteral("\u270E");
        if (core.isNewRow(row))
            return QStringLiteral("*");
        if (row == m_grid->m_row)
            return QStringLiteral("\u25B6");
        return QString();
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags Model::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void Model::resetAll(int rows, int columns)
{
    // The counts must change between the begin and end calls. A reset also makes attached views
    // drop their current index and selection, so prefer appendRows or allChanged when these should
    // survive.
    ++m_grid->m_resets;
    beginResetModel();
    m_rows = rows;
    m_columns = columns;
    endResetModel();
}

// The argument is the new total, not the number to add: with 10 rows present, 25 announces rows 10
// to 24. A total that is equal or smaller is ignored, and a smaller one has to go through
// resetAll.
void Model::appendRows(int rows)
{
    if (rows <= m_rows)
        return;
    beginInsertRows(QModelIndex(), m_rows, rows - 1);
    m_rows = rows;
    endInsertRows();
}

void Model::rowChanged(int row)
{
    if (row >= 0 && row < m_rows && m_columns > 0)
        emit dataChanged(index(row, 0), index(row, m_columns - 1));
    emit headerDataChanged(Qt::Vertical, std::max(0, row), std::max(0, row));
}

// Refreshes contents without a reset, so selection and current cell stay. It fits just while the
// row and column counts are unchanged.
void Model::allChanged()
{
    if (m_rows > 0 && m_columns > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
    if (m_rows > 0)
        emit headerDataChanged(Qt::Vertical, 0, m_rows - 1);
}

void Model::rowHeaderChanged(int row)
{
    if (row >= 0 && row < m_rows)
        emit headerDataChanged(Qt::Vertical, row, row);
}

void Model::headersChanged()
{
    if (m_columns > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

void Delegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The base class paints first so that the button lies on top of the cell's text and
    // background.
    QStyledItemDelegate::paint(painter, option, index);
    const int colIndex = index.column() + 1;
    GridCore& core = *m_grid->m_core;
    if (colIndex > core.columns.Count())
        return;
    const GridColumn& column = core.columns.Item(colIndex);
    // Every cell of a button column shows its button, wherever a click on it
    // is taken; the cell being edited carries the button in its editor.
    const long row = index.row() + 1;
    const bool edited = m_grid->m_editor && m_grid->m_editRow == row && m_grid->m_editCol == colIndex;
    if (column.ButtonStyle() == 1 && !edited) {
        QStyleOptionButton button;
        button.rect = buttonRect(option.rect);
        button.text = QStringLiteral("...");
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter);
    }
}

QRect Delegate::buttonRect(const QRect& cell)
{
    const int w = std::min(16, cell.width());
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. A cell at x 100 with
    // width 80 has right 179, so a 16 pixel button covers 164 to 179. A cell narrower than 16
    // pixels is filled by the button.
    return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
}

void Header::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, option, this);
    // The caption is shortened here to the room left after the margins and the sort arrow. With a
    // section of 100, a margin of 4 and an arrow of 12, the room is 88 unsorted and 72 sorted. A
    // very narrow section gives a negative room, which is raised to 0 below.
    int room = sectionSize(logicalIndex) - 3 * margin;
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex)
        room -= style()->pixelMetric(QStyle::PM_HeaderMarkSize, option, this) + margin;
    option->text = option->fontMetrics.elidedText(option->text, Qt::ElideRight, std::max(0, room));
}

void View::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (!m_grid->m_emptyRows)
        return;
    const int rows = model()->rowCount();
    // A height of at least 1 keeps the line loop below advancing.
    const int h = std::max(1, verticalHeader()->defaultSectionSize());
    // The filler starts at the lower edge of the last row as scrolled at present, or at the top
    // when there are no rows.
    int y = rows > 0 ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : 0;
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::Mid));
    const int bottom = viewport()->height();
    std::vector<int> xs;
    for (int c = 0; c < model()->columnCount(); ++c)
        if (!isColumnHidden(c))
            xs.push_back(columnViewportPosition(c) + columnWidth(c) - 1);
    // With no visible column there is nothing to draw, and max_element below needs a range that is
    // not empty.
    if (xs.empty())
        return;
    // The filler rows end where the columns end, also when the grid is
    // scrolled sideways and the last column stands left of the edge.
    const int right = *std::max_element(xs.begin(), xs.end());
    const int top = y;
    // Lines go on the last pixel of a row: with rows ending at 100 and a height of 20 they fall on
    // 119, 139 and so on.
    for (y += h - 1; y < bottom; y += h)
        p.drawLine(0, y, right, y);
    for (int x : xs)
        p.drawLine(x, top, x, bottom);
}

} // namespace gridimpl

} // namespace corvana
