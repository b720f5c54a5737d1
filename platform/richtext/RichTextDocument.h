#pragma once
// The document behind the report's rich-text control: the RTF bytes it was
// loaded from (saved back unchanged: the report is merged as text and the
// preview is read-only, so no RTF writer is needed), the parsed body, header
// and footer, and the page layout.
//
// Pagination runs on one fixed device of 1440 dots per inch, so one layout
// unit is one twip: the preview, the printout and the position queries of the
// merge all read the same layout.
#include "PageSetup.h"

#include <QByteArray>
#include <QObject>
#include <QRectF>
#include <QString>
#include <memory>

class QPainter;
class QPrinter;
class QTextDocument;

namespace richtext {

class RichTextDocument : public QObject {
    Q_OBJECT
public:
    explicit RichTextDocument(QObject* parent = nullptr);
    ~RichTextDocument() override;

    // Replaces the document by `rtf` (a new document: not modified).
    void loadRtf(const QByteArray& rtf, const QString& title = {});
    // Loads a file; false when it cannot be read (the document is then empty).
    bool loadFile(const QString& path);
    // The document as RTF bytes, as loaded.
    const QByteArray& rtf() const { return m_rtf; }
    // Writes the RTF bytes to `path` through a temporary file; true on success.
    bool saveFile(const QString& path) const;
    // The document's name: the title of what it prints.
    const QString& title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }

    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

    QTextDocument* body() const { return m_body.get(); }
    QTextDocument* header() const { return m_header.get(); }
    QTextDocument* footer() const { return m_footer.get(); }
    const PageSetup& pageSetup() const { return m_page; }
    int pictureCount() const { return m_pictures; }

    int pageCount() const;

    // The body's text, a paragraph a line; the cells of a row the reader
    // laid out itself stand in it separated by tabs.
    QString bodyText() const;
    // Character position of the first occurrence of `text` in the body, or -1
    // (for text in a row the reader laid out itself: the row's position).
    int find(const QString& text) const;
    struct PagePosition {
        int page = -1;   // from 0
        int yTwips = 0;  // from the top edge of that page
    };
    // Where the line holding character `position` stands on its page.
    PagePosition positionOf(int position) const;
    int pageHeightTwips() const { return m_page.paperHeight; }
    int topMarginTwips() const { return m_page.marginTop; }
    int bottomMarginTwips() const { return m_page.marginBottom; }

    // The footer's text as page `page` (from 0) shows it, page fields filled in.
    QString footerText(int page) const;

    // Paints page `page` (from 0) with header, body and footer into `target`,
    // a rectangle in the painter's coordinates that the whole paper fills.
    void paintPage(QPainter& painter, int page, const QRectF& target) const;
    // Prints every page; the printer's paper is set to the document's.
    bool print(QPrinter& printer) const;

signals:
    void changed();

private:
    void paintPart(QPainter& painter, QTextDocument* part, int page, double top) const;

    QByteArray m_rtf;
    QString m_title;
    bool m_modified = false;
    std::unique_ptr<QTextDocument> m_body, m_header, m_footer;
    PageSetup m_page;
    int m_pictures = 0;
};

} // namespace richtext
