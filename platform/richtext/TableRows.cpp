#include "TableRows.h"

#include "RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace richtext {

namespace {

enum { Top = 0, Left = 1, Bottom = 2, Right = 3 };

// Lengths as the layout keeps them: in 64ths of a unit.
long long fixed(double v)
{
    return std::llround(v * 64);
}

// The cell's text laid out on one line as the document's layout lays out a
// block: same font, options and margins.  Null when the text takes more
// than one line or a word is wider than the cell.
std::unique_ptr<QTextLayout> layOut(const RowCell& cell, const QTextDocument& doc)
{
    auto tl = std::make_unique<QTextLayout>(cell.text, cell.font, twipDevice());
    tl->setFormats(cell.formats);
    QTextOption option = doc.defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    option.setTabs(cell.paragraph.tabPositions());
    if (cell.paragraph.hasProperty(QTextFormat::BlockAlignment))
        option.setAlignment(cell.paragraph.alignment());
    if (cell.paragraph.nonBreakableLines())
        option.setWrapMode(QTextOption::ManualWrap);
    tl->setTextOption(option);

    const double margins = cell.paragraph.leftMargin() + cell.paragraph.rightMargin();
    const double inner = cell.width - cell.pad[Left] - cell.pad[Right];
    const double left = cell.paragraph.leftMargin() + cell.paragraph.textIndent();
    const double width = inner - cell.paragraph.rightMargin() - left;
    tl->beginLayout();
    QTextLine line = tl->createLine();
    bool oneLine = line.isValid();
    if (oneLine) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(left, 0));
        oneLine = fixed(line.naturalTextWidth()) <= fixed(width) && line.textLength() == cell.text.size();
    }
    oneLine = oneLine && !tl->createLine().isValid();
    tl->endLayout();
    // A word wider than its cell widens the column in Qt's table: such a row
    // is left to it.
    if (!oneLine || tl->minimumWidth() + margins + 1 > inner)
        return nullptr;
    return tl;
}

// From the row's top to the top of the cell's text: its padding and rule,
// and what its vertical alignment leaves free.
double textOffset(const TableRow& row, const RowCell& cell)
{
    const double cellHeight = cell.contentHeight + cell.pad[Top] + cell.pad[Bottom];
    const double free = cell.valign == 1 ? (row.height - cellHeight) / 2 : cell.valign == 2 ? row.height - cellHeight : 0;
    return cell.pad[Top] + free;
}

} // namespace

TableRows::TableRows(QTextDocument* doc) : QObject(doc) {}

TableRows* TableRows::of(const QTextDocument& doc)
{
    return doc.findChild<TableRows*>(QString(), Qt::FindDirectChildrenOnly);
}

bool TableRows::measure(RowCell& cell, const QTextDocument& doc)
{
    const std::unique_ptr<QTextLayout> tl = layOut(cell, doc);
    if (!tl)
        return false;
    const QTextLine line = tl->lineAt(0);
    // One line of single spacing: its height rounded up, or the line's own
    // bottom when that reaches further.
    const double height = std::ceil(line.ascent() + line.descent() + line.leading());
    cell.contentHeight = std::max(height, line.height());
    return true;
}

int TableRows::append(TableRow row)
{
    m_rows.push_back(std::move(row));
    return int(m_rows.size()) - 1;
}

const TableRow* TableRows::rowOf(const QTextBlock& block) const
{
    const QTextBlockFormat format = block.blockFormat();
    if (!format.hasProperty(TableRowProperty))
        return nullptr;
    const int index = format.intProperty(TableRowProperty);
    return index >= 0 && index < count() ? &m_rows[size_t(index)] : nullptr;
}

double TableRows::rowTop(const QTextDocument& doc, const QTextBlock& block) const
{
    const QTextLayout* tl = block.layout();
    const double y = tl ? tl->position().y() : 0;
    const TableRow* row = rowOf(block);
    if (!row)
        return y;
    // The block starts where the row would; a row that does not fit on the
    // rest of the page (and fits on a page) starts on the next one.
    const double page = doc.pageSize().height();
    const double height = row->lead + row->height;
    if (page > 0 && height <= page) {
        const double pageBottom = (std::floor(y / page) + 1) * page;
        if (fixed(y + height) > fixed(pageBottom))
            return pageBottom;
    }
    return y;
}

double TableRows::lineTop(const QTextDocument& doc, const QTextBlock& block) const
{
    const double top = rowTop(doc, block);
    const TableRow* row = rowOf(block);
    return row && !row->cells.empty() ? top + row->lead + textOffset(*row, row->cells.front()) : top;
}

double TableRows::topOf(const QTextDocument& doc, int index) const
{
    return rowTop(doc, doc.findBlockByNumber(m_rows[size_t(index)].block));
}

void TableRows::paint(QPainter& painter, const QTextDocument& doc, const QRectF& clip) const
{
    int first = 0;
    if (clip.isValid()) {
        // Rows stand in document order: the first one reaching into the clip.
        int lo = 0, hi = count();
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (topOf(doc, mid) + m_rows[size_t(mid)].lead + m_rows[size_t(mid)].height <= clip.top())
                lo = mid + 1;
            else
                hi = mid;
        }
        first = lo;
    }
    painter.save();
    painter.setPen(Qt::black);
    const double page = doc.pageSize().height();
    for (int i = first; i < count(); ++i) {
        const TableRow& row = m_rows[size_t(i)];
        const double blockTop = topOf(doc, i);
        if (clip.isValid() && blockTop >= clip.bottom())
            break;
        const double top = blockTop + row.lead;
        // The lead is the row above's bottom rule, unless the row starts a page.
        const bool startsPage = page > 0 && fixed(blockTop) == fixed(std::floor(blockTop / page) * page);
        for (const RowCell& cell : row.cells) {
            if (startsPage && cell.lead > 0)
                painter.fillRect(QRectF(cell.left, blockTop, cell.width, cell.lead),
                                 cell.leadColour.isValid() ? cell.leadColour : QColor(Qt::black));
            const QRectF box(cell.left, top, cell.width, row.height);
            if (cell.shade.isValid())
                painter.fillRect(box, cell.shade);
            if (const std::unique_ptr<QTextLayout> tl = layOut(cell, doc)) {
                if (row.clip) {
                    painter.save();
                    painter.setClipRect(box, Qt::IntersectClip);
                }
                tl->draw(&painter, QPointF(box.left() + cell.pad[Left], box.top() + textOffset(row, cell)));
                if (row.clip)
                    painter.restore();
            }
            auto colour = [&](int side) { return cell.ruleColour[side].isValid() ? cell.ruleColour[side] : QColor(Qt::black); };
            if (cell.rule[Top] > 0)
                painter.fillRect(QRectF(box.left(), box.top(), box.width(), cell.rule[Top]), colour(Top));
            if (cell.rule[Bottom] > 0)
                painter.fillRect(QRectF(box.left(), box.bottom() - cell.rule[Bottom], box.width(), cell.rule[Bottom]),
                                 colour(Bottom));
            if (cell.rule[Left] > 0)
                painter.fillRect(QRectF(box.left(), box.top(), cell.rule[Left], box.height()), colour(Left));
            if (cell.rule[Right] > 0)
                painter.fillRect(QRectF(box.right() - cell.rule[Right], box.top(), cell.rule[Right], box.height()),
                                 colour(Right));
        }
    }
    painter.restore();
}

int TableRows::find(const QTextDocument& doc, const QString& text) const
{
    for (const TableRow& row : m_rows)
        for (const RowCell& cell : row.cells)
            if (cell.text.contains(text))
                return doc.findBlockByNumber(row.block).position();
    return -1;
}

} // namespace richtext
