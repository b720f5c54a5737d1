#pragma once
// The page view of the report: one or several pages side by side on a grey
// desk, at a zoom in percent of the real size or fitted to the window.  The
// view only shows; it never changes the document.
#include <QAbstractScrollArea>

class QPrinter;

namespace richtext {

class RichTextDocument;

class RichTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit RichTextView(QWidget* parent = nullptr);

    void setDocument(RichTextDocument* document);
    RichTextDocument* document() const { return m_document; }

    // `pages` side by side; `percent` of the real size, or 0 to fit the
    // pages into the window.
    void setZoom(int pages, int percent);
    int pagesSideBySide() const { return m_pages; }
    int zoomPercent() const { return m_percent; }
    // The scale in use: screen pixels per twip.
    double scale() const;

    // The page at the top of the view, from 0.
    int currentPage() const { return m_currentPage; }
    void showPage(int page);
    // Where page `page` is drawn, in viewport coordinates.
    QRectF pageRect(int page) const;

    // Asks for a printer with the print dialog and prints the document
    // there; false when the user cancels or printing fails.  `printer`
    // carries the choices the dialog starts from (tests preset a PDF file).
    bool printWithDialog(QPrinter& printer);

signals:
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void relayout();
    void updateCurrentPage();
    QSizeF pageSize() const; // in screen pixels

    RichTextDocument* m_document = nullptr;
    int m_pages = 1;
    int m_percent = 0;
    int m_currentPage = 0;
    static constexpr int kGap = 16;
};

} // namespace richtext
