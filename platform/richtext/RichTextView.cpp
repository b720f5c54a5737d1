/*
 * Shows a RichTextDocument as white pages on grey, in a scrollable grid of m_pages columns. scale
 * gives the pixels per twip; page rectangles and scroll ranges both derive from it, so they have
 * to be worked out again whenever it changes. That is why a new document, its changed signal, a
 * new zoom and a resize all go through relayout. Scrolling leaves the ranges alone and only
 * updates the current page and repaints.
 */
#include "RichTextView.h"

#include "RichTextDocument.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace richtext {

RichTextView::RichTextView(QWidget* parent) : QAbstractScrollArea(parent)
{
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
}

void RichTextView::setDocument(RichTextDocument* document)
{
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = document;
    if (m_document)
        connect(m_document, &RichTextDocument::changed, this, [this] {
            relayout();
            viewport()->update();
        });
    relayout();
    viewport()->update();
}

void RichTextView::setZoom(int pages, int percent)
{
    // At least one column, since scale and pageRect divide by m_pages. A percent of 0 selects
    // fitting to the window.
    m_pages = std::clamp(pages, 1, 8);
    m_percent = std::clamp(percent, 0, 1000);
    relayout();
    viewport()->update();
}

double RichTextView::scale() const
{
    if (!m_document)
        return 1.0;
    const PageSetup& page = m_document->pageSetup();
    // At 96 dpi, 100 percent is 96 / 1440 pixels per twip, so a 12240 twip page is 816 pixels
    // wide.
    if (m_percent > 0)
        return m_percent / 100.0 * logicalDpiX() / 1440.0;
    // Fit: the row of pages fills the window's width and one page its height.
    const double w = double(viewport()->width() - kGap * (m_pages + 1)) / (m_pages * page.paperWidth);
    const double h = double(viewport()->height() - 2 * kGap) / page.paperHeight;
    // The lower bound keeps the scale positive when the window is smaller than the gaps around the
    // pages.
    return std::max(0.01, std::min(w, h));
}

QSizeF RichTextView::pageSize() const
{
    if (!m_document)
        return {};
    const PageSetup& page = m_document->pageSetup();
    return QSizeF(page.paperWidth * scale(), page.paperHeight * scale());
}

QRectF RichTextView::pageRect(int page) const
{
    const QSizeF size = pageSize();
    const int row = page / m_pages;
    const int col = page % m_pages;
    const double rowWidth = m_pages * size.width() + (m_pages - 1) * kGap;
    // Centres the row when it is narrower than the window; a wider one starts at the gap and is
    // reached by scrolling.
    const double left = std::max(double(kGap), (viewport()->width() - rowWidth) / 2.0);
    return QRectF(left + col * (size.width() + kGap) - horizontalScrollBar()->value(),
                  kGap + row * (size.height() + kGap) - verticalScrollBar()->value(), size.width(), size.height());
}

void RichTextView::relayout()
{
    if (!m_document) {
        verticalScrollBar()->setRange(0, 0);
        horizontalScrollBar()->setRange(0, 0);
        return;
    }
    const QSizeF size = pageSize();
    // Rounds up so that a partly filled last row counts: 7 pages in 3 columns give 9 / 3 = 3 rows.
    const int rows = (m_document->pageCount() + m_pages - 1) / m_pages;
    const double width = m_pages * size.width() + (m_pages + 1) * kGap;
    const double height = rows * (size.height() + kGap) + kGap;
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(width)) - viewport()->width()));
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(height)) - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(std::max(1, int(size.height() / 20)));
    horizontalScrollBar()->setPageStep(viewport()->width());
    updateCurrentPage();
}

void RichTextView::updateCurrentPage()
{
    int page = 0;
    if (m_document) {
        const double rowHeight = pageSize().height() + kGap;
        // Measured a tenth of the window below its top, so a row becomes current shortly before it
        // reaches the top edge. The result is the first page of that row: row 2 of 3 columns gives
        // page 6.
        const double top = verticalScrollBar()->value() + viewport()->height() * 0.1;
        page = std::clamp(int(top / std::max(1.0, rowHeight)) * m_pages, 0, m_document->pageCount() - 1);
    }
    if (page != m_currentPage) {
        m_currentPage = page;
        emit currentPageChanged(page);
    }
}

void RichTextView::showPage(int page)
{
    if (!m_document)
        return;
    page = std::clamp(page, 0, m_document->pageCount() - 1);
    const double rowHeight = pageSize().height() + kGap;
    // The scroll bar stops at the end of its range, so a page in the last row may not reach the
    // top. The current page is therefore taken from the resulting position, not from the page
    // asked for.
    verticalScrollBar()->setValue(int((page / m_pages) * rowHeight));
    updateCurrentPage();
}

bool RichTextView::printWithDialog(QPrinter& printer)
{
    if (!m_document)
        return false;
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, m_document->pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return m_document->print(printer);
}

void RichTextView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), QColor(128, 128, 128));
    if (!m_document)
        return;
    const int pages = m_document->pageCount();
    const QRectF visible = viewport()->rect();
    for (int i = 0; i < pages; ++i) {
        const QRectF r = pageRect(i);
        if (r.bottom() < visible.top() || r.top() > visible.bottom())
            continue;
        p.fillRect(r.translated(3, 3), QColor(70, 70, 70));
        p.fillRect(r, Qt::white);
        m_document->paintPage(p, i, r);
    }
}

void RichTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void RichTextView::scrollContentsBy(int, int)
{
    // No pixels are shifted here: pageRect subtracts the scroll values, so a full repaint puts the
    // pages in place.
    updateCurrentPage();
    viewport()->update();
}

} // namespace richtext
