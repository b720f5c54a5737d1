#pragma once
// Table rows that the reader lays out itself.  Qt's table layout costs tens
// of microseconds a cell (every cell is laid out twice, and its format is
// copied and its neighbours looked up many times over); a long measurement
// table in a report made it the bulk of reading the report.  A row whose
// cells each hold one line of text is therefore a block of its own, as high
// as the row, which the page layout moves to the next page whole when it
// does not fit, as word processors do; its cells are measured here once and
// painted by TableRows::paint().  The heights are those Qt's table gives the
// row, so the pages break at the same rows (except where Qt would let a row
// hang over the page's end with its padding, or split a one-line row).
#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QTextFormat>
#include <QTextLayout>
#include <memory>
#include <vector>

class QPainter;
class QTextBlock;
class QTextDocument;

namespace richtext {

// Block property of a row block: the row's index in the document's TableRows.
constexpr int TableRowProperty = 0x100000 + 64;

struct RowCell {
    QString text;
    QFont font; // of the paragraph: an empty cell is a line of it
    QList<QTextLayout::FormatRange> formats;
    QTextBlockFormat paragraph; // alignment, indents, tab stops
    double left = 0, width = 0; // the cell's box: from the body's left edge, in twips
    double pad[4] = {};         // top, left, bottom, right: text distance plus rule
    double rule[4] = {};        // rule widths, drawn inside the box
    QColor ruleColour[4];
    QColor shade;
    int valign = 0; // 0 top, 1 middle, 2 bottom
    double contentHeight = 0;
    double lead = 0; // the top rule the row above draws, drawn here where the row starts a page
    QColor leadColour;
};

struct TableRow {
    std::vector<RowCell> cells;
    double height = 0;
    // Above the row's box, its block holds its widest lead: the rule shared
    // with the row above, which the block above overlaps in the page's flow
    // and which is drawn where the row starts a page.
    double lead = 0;
    int block = -1; // number of the row's block
    bool clip = false; // of an exact height: what reaches beyond the row is cut off
};

class TableRows : public QObject {
    Q_OBJECT
public:
    // Owned by `doc`, which finds it again through of().
    explicit TableRows(QTextDocument* doc);
    static TableRows* of(const QTextDocument& doc);

    // Lays `cell`'s text out at its width as the document's layout would;
    // false when it does not fit on one line.  Sets contentHeight.
    static bool measure(RowCell& cell, const QTextDocument& doc);
    // Takes a measured row; the caller gives the row's block its number and
    // the property, and the block's line the row's height.
    int append(TableRow row);
    const TableRow& row(int index) const { return m_rows[size_t(index)]; }
    int count() const { return int(m_rows.size()); }
    // The row `block` stands for; null for any other block.
    const TableRow* rowOf(const QTextBlock& block) const;

    // Where the row of `block` (a row's block) stands, in document coordinates.
    double rowTop(const QTextDocument& doc, const QTextBlock& block) const;
    // Where the text line of that row's first cell stands.
    double lineTop(const QTextDocument& doc, const QTextBlock& block) const;
    // Paints the rows that reach into `clip` (all when it is invalid).
    void paint(QPainter& painter, const QTextDocument& doc, const QRectF& clip = {}) const;
    // Document position of the first row block one of whose cells holds
    // `text`, or -1.
    int find(const QTextDocument& doc, const QString& text) const;

private:
    double topOf(const QTextDocument& doc, int index) const;

    std::vector<TableRow> m_rows;
};

} // namespace richtext
