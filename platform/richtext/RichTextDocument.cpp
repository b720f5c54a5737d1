/*
 * Turns RTF bytes into body, header and footer documents and searches, paints and prints them page
 * by page. loadRtf replaces that state as a whole and then signals the change; the const methods
 * only read it. The body is one tall layout in which page p covers the band from p * bodyHeight to
 * (p + 1) * bodyHeight, and positionOf and paintPage both rest on this. print calls paintPage for
 * each page, which leaves header and footer to paintPart. Rows held by TableRows are asked for
 * separately in text, search, position and painting.
 */
#include "RichTextDocument.h"

#include "RtfReader.h"
#include "TableRows.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <vector>

namespace richtext {

namespace {

// Puts the page number (or the page count) into the fields of a header or footer.
std::unique_ptr<QTextDocument> withPageNumbers(const QTextDocument& part, int page, int pages)
{
    // Works on a clone so that the shared part keeps its fields for the next page. The clone has a
    // layout of its own, which needs the same twip device and page size or its lines would break
    // elsewhere.
    std::unique_ptr<QTextDocument> copy(part.clone());
    copy->documentLayout()->setPaintDevice(twipDevice());
    copy->setPageSize(part.pageSize());
    struct Spot { int position, length, kind; QTextCharFormat format; };
    // Collected first and replaced afterwards, because inserting text changes the fragments the
    // loop walks over.
    std::vector<Spot> spots;
    for (QTextBlock b = copy->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const int kind = frag.charFormat().intProperty(FieldProperty);
            if (kind != NoField)
                spots.push_back({frag.position(), frag.length(), kind, frag.charFormat()});
        }
    // From the end, so that earlier positions stay valid.
    for (auto s = spots.rbegin(); s != spots.rend(); ++s) {
        QTextCursor c(copy.get());
        c.setPosition(s->position);
        c.setPosition(s->position + s->length, QTextCursor::KeepAnchor);
        // Pages count from 0 inside and from 1 on paper: page 2 of 5 gives "3" for a page field
        // and "5" for a page count.
        c.insertText(QString::number(s->kind == PageField ? page + 1 : pages), s->format);
    }
    return copy;
}

// The report texts of headers and footers may carry the markers "#PAGE" and
// "#NUMPAGES" typed by the user; they count as page fields.
void markTypedPageFields(QTextDocument* part)
{
    if (!part)
        return;
    for (const auto& [marker, kind] : {std::pair{QStringLiteral("#NUMPAGES"), NumPagesField},
                                       std::pair{QStringLiteral("#PAGE"), PageField}}) {
        // Only the format changes here and the marker text stays until withPageNumbers replaces
        // it, so each search must go on from the last match; starting over would find the same
        // marker forever.
        for (QTextCursor c = part->find(marker, 0, QTextDocument::FindCaseSensitively); !c.isNull();
             c = part->find(marker, c, QTextDocument::FindCaseSensitively)) {
            QTextCharFormat f;
            f.setProperty(FieldProperty, kind);
            c.mergeCharFormat(f);
        }
    }
}

bool hasFields(const QTextDocument& part)
{
    for (QTextBlock b = part.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().intProperty(FieldProperty) != NoField)
                return true;
    return false;
}

} // namespace

RichTextDocument::RichTextDocument(QObject* parent) : QObject(parent)
{
    // Parses empty RTF so that the body comes from the reader from the start; pageCount, bodyText
    // and find use it without a null check.
    loadRtf(QByteArray());
}

// Defined here, where QTextDocument is a complete type: the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
RichTextDocument::~RichTextDocument() = default;

void RichTextDocument::loadRtf(const QByteArray& rtf, const QString& title)
{
    RtfContent content = readRtf(rtf);
    m_rtf = rtf;
    m_title = title;
    m_page = content.page;
    m_pictures = content.pictureCount;
    m_body = std::move(content.body);
    m_header = std::move(content.header);
    m_footer = std::move(content.footer);
    markTypedPageFields(m_header.get());
    markTypedPageFields(m_footer.get());
    m_modified = false;
    // Comes last, because a connected view lays itself out at once from the new page setup and
    // page count.
    emit changed();
}

bool RichTextDocument::loadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // A failed load still replaces the document and emits changed, and the title is cleared
        // with it.
        loadRtf(QByteArray());
        return false;
    }
    loadRtf(f.readAll());
    return true;
}

bool RichTextDocument::saveFile(const QString& path) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile touches the target only on commit, so after a short write the earlier file stays
    // as it was.
    if (f.write(m_rtf) != m_rtf.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

int RichTextDocument::pageCount() const
{
    // At least 1, so that pageCount() - 1 is a valid upper bound where callers clamp a page
    // number.
    return std::max(1, m_body->pageCount());
}

QString RichTextDocument::bodyText() const
{
    const TableRows* rows = TableRows::of(*m_body);
    QStringList lines;
    for (QTextBlock b = m_body->begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().boolProperty(SpacerProperty))
            continue;
        if (const TableRow* row = rows ? rows->rowOf(b) : nullptr) {
            QStringList cells;
            for (const RowCell& cell : row->cells)
                cells << cell.text;
            lines << cells.join(u'\t');
        } else {
            lines << b.text();
        }
    }
    return lines.join(u'\n');
}

int RichTextDocument::find(const QString& text) const
{
    if (text.isEmpty())
        return -1;
    const QTextCursor c = m_body->find(text, 0, QTextDocument::FindCaseSensitively);
    int found = c.isNull() ? -1 : c.selectionStart();
    // The earlier match wins: a hit at 120 in the body and one at 80 in a row give 80.
    if (const TableRows* rows = TableRows::of(*m_body)) {
        const int inRow = rows->find(*m_body, text);
        if (inRow >= 0 && (found < 0 || inRow < found))
            found = inRow;
    }
    return found;
}

RichTextDocument::PagePosition RichTextDocument::positionOf(int position) const
{
    PagePosition out;
    const QTextBlock block = m_body->findBlock(position);
    if (!block.isValid())
        return out;
    const QRectF rect = m_body->documentLayout()->blockBoundingRect(block);
    double y = rect.top();
    const TableRows* rows = TableRows::of(*m_body);
    if (rows && rows->rowOf(block)) {
        y = rows->lineTop(*m_body, block);
    } else if (const QTextLayout* layout = block.layout()) {
        const QTextLine line = layout->lineForTextPosition(position - block.position());
        if (line.isValid())
            y += line.y();
    }
    const double bodyHeight = m_body->pageSize().height();
    // With a body height of 12960 and a top margin of 1440, y = 13960 is page 1 with 1000 left
    // over, so yTwips is 2440.
    out.page = int(std::floor(y / bodyHeight));
    out.yTwips = int(std::lround(m_page.marginTop + (y - out.page * bodyHeight)));
    return out;
}

QString RichTextDocument::footerText(int page) const
{
    if (!m_footer)
        return {};
    return hasFields(*m_footer) ? withPageNumbers(*m_footer, page, pageCount())->toPlainText()
                                : m_footer->toPlainText();
}

void RichTextDocument::paintPart(QPainter& painter, QTextDocument* part, int page, double top) const
{
    if (!part)
        return;
    // Owns the filled-in copy until drawing is done; doc only points to it or to the part itself.
    std::unique_ptr<QTextDocument> numbered;
    QTextDocument* doc = part;
    if (hasFields(*part)) {
        numbered = withPageNumbers(*part, page, pageCount());
        doc = numbered.get();
    }
    painter.save();
    painter.translate(m_page.marginLeft, top);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setColor(QPalette::Text, Qt::black);
    doc->documentLayout()->draw(&painter, ctx);
    drawParagraphBorders(painter, *doc);
    painter.restore();
}

void RichTextDocument::paintPage(QPainter& painter, int page, const QRectF& target) const
{
    painter.save();
    painter.translate(target.topLeft());
    // From here on one painter unit is one twip: a target 612 wide for paper of 12240 gives a
    // scale of 0.05.
    painter.scale(target.width() / m_page.paperWidth, target.height() / m_page.paperHeight);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    if (m_header)
        paintPart(painter, m_header.get(), page, m_page.headerY);
    if (m_footer) {
        const double height = m_footer->documentLayout()->documentSize().height();
        paintPart(painter, m_footer.get(), page, m_page.paperHeight - m_page.footerY - height);
    }

    const double bodyHeight = m_body->pageSize().height();
    const QRectF clip(0, page * bodyHeight, m_body->pageSize().width(), bodyHeight);
    // Moves the page's band of the layout to the top margin: for page 2 and a body height of 12960
    // the shift is 1440 - 25920, so layout y 25920 lands at 1440. The clip is set after it because
    // it is in layout coordinates.
    painter.translate(m_page.marginLeft, m_page.marginTop - page * bodyHeight);
    painter.setClipRect(clip);
    // Lines of other pages are clipped away, but their text would still
    // stand in a PDF (found by search and copy): the layout draws a line
    // whose top lies on the clip's bottom edge, and, of a paragraph that
    // comes over from the page before, the last line above the clip.  Such
    // a paragraph's lines on this page are drawn here, line by line, and
    // the layout draws from below it.
    QAbstractTextDocumentLayout* layout = m_body->documentLayout();
    QRectF rest = clip.adjusted(0, 0.5, 0, -0.5);
    const int at = layout->hitTest(clip.topLeft(), Qt::FuzzyHit);
    const QTextBlock over = at >= 0 ? m_body->findBlock(at) : QTextBlock();
    if (over.isValid() && over.layout() && QTextCursor(over).currentFrame() == m_body->rootFrame()) {
        const QRectF r = layout->blockBoundingRect(over);
        if (r.top() < clip.top() && r.bottom() > clip.top()) {
            const QTextLayout* tl = over.layout();
            painter.setPen(Qt::black);
            for (int i = 0; i < tl->lineCount(); ++i) {
                const QTextLine line = tl->lineAt(i);
                const double y = tl->position().y() + line.y();
                // The half twip absorbs rounding, and the ranges of neighbouring pages meet
                // without overlap: at a body height of 12960 page 0 ends just before 12959.5 and
                // page 1 starts there, so no line is drawn twice or lost.
                if (y >= clip.top() - 0.5 && y < clip.bottom() - 0.5)
                    line.draw(&painter, tl->position());
            }
            // Keeps the layout from drawing the paragraph again. If it reaches past the page's
            // end, rest has no height left and the layout draws nothing.
            rest.setTop(r.bottom() + 0.5);
        }
    }
    if (rest.height() > 0) {
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = rest;
        ctx.palette.setColor(QPalette::Text, Qt::black);
        layout->draw(&painter, ctx);
    }
    drawParagraphBorders(painter, *m_body, clip);
    if (const TableRows* rows = TableRows::of(*m_body))
        rows->paint(painter, *m_body, clip);
    painter.restore();
}

bool RichTextDocument::print(QPrinter& printer) const
{
    printer.setFullPage(true);
    // Portrait for landscape documents too: the size below already has its width and height in
    // place, and a landscape orientation would swap them.
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageSize(QPageSize(QSizeF(m_page.paperWidth / 1440.0, m_page.paperHeight / 1440.0), QPageSize::Inch,
                                  QString(), QPageSize::ExactMatch));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    printer.setDocName(m_title);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRectF paper = printer.pageRect(QPrinter::DevicePixel);
    const int pages = pageCount();
    for (int p = 0; p < pages; ++p) {
        // begin has already opened the first page; calling newPage for it would put out an empty
        // sheet.
        if (p > 0 && !printer.newPage())
            return false;
        paintPage(painter, p, QRectF(0, 0, paper.width(), paper.height()));
    }
    return painter.end();
}

} // namespace richtext
