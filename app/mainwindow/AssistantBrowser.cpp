/*
 * Reads XHTML pages into a tree of PageNode, lays that tree into the text document and maps clicks
 * back to elements. Navigate, GoBack and GoForward move m_position and then call load(), which
 * parses the page and calls render(). Each laid-in run carries an index into m_runs, whose raw
 * pointers lead into the tree owned by m_root, so replacing the tree must be followed by render().
 * Script calls alter the tree and lay it in again, while ClickAt turns a point into an element
 * chain and perhaps a followed link.
 */
#include "AssistantBrowser.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QXmlStreamReader>

namespace assistant {

namespace {

// Carries a run's index into m_runs inside its character format. Values from UserProperty upward
// are left by Qt to the application, so this cannot collide with a built-in property.
constexpr int kRunProperty = QTextFormat::UserProperty + 1;

bool StyleSaysNone(const QString& style)
{
    // Blanks go first so that spacing does not matter: "DISPLAY : none" becomes "DISPLAY:none" and
    // matches.
    QString s = style;
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s.contains(QLatin1String("display:none"), Qt::CaseInsensitive);
}

bool IsBlock(const QString& tag)
{
    // Names are upper case because ReadPage stores tags that way; a lower-case entry here would
    // not match.
    static const QStringList blocks{"DIV", "P", "H1", "H2", "H3", "LI", "UL", "OL", "BODY", "HTML", "TABLE", "TR"};
    return blocks.contains(tag);
}

// The contents of these elements are not laid in, but their nodes stay in the tree and FindElement
// still finds them.
bool IsSkipped(const QString& tag)
{
    return tag == QLatin1String("HEAD") || tag == QLatin1String("SCRIPT") || tag == QLatin1String("STYLE");
}

} // namespace

// Builds the tree with one moving pointer: a start tag adds a child and descends into it, an end
// tag climbs back to the parent. The error text is written only on failure.
std::unique_ptr<PageNode> ReadPage(const QByteArray& data, QString* error)
{
    auto root = std::make_unique<PageNode>();
    // An artificial root above the page's top element. Its tag must not be empty, since an empty
    // tag marks a text run; ChainAt leaves it out of the chains.
    root->tag = QStringLiteral("#DOCUMENT");
    PageNode* current = root.get();
    QXmlStreamReader xml(data);
    // Pages are our own files: no outside entities are ever resolved.
    xml.setNamespaceProcessing(false);
    bool sawElement = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            auto node = std::make_unique<PageNode>();
            node->tag = xml.name().toString().toUpper();
            const auto attrs = xml.attributes();
            node->id = attrs.value(QLatin1String("id")).toString();
            node->href = attrs.value(QLatin1String("href")).toString();
            node->src = attrs.value(QLatin1String("src")).toString();
            node->style = attrs.value(QLatin1String("style")).toString();
            // A missing or non-numeric value gives 0, which render() takes as "not given".
            // Otherwise "-5" becomes 0 and "3000" becomes 2000.
            node->width = qBound(0, attrs.value(QLatin1String("width")).toInt(), 2000);
            node->height = qBound(0, attrs.value(QLatin1String("height")).toInt(), 2000);
            node->none = StyleSaysNone(node->style);
            node->parent = current;
            // Taken before the move, which leaves node empty.
            PageNode* raw = node.get();
            current->children.push_back(std::move(node));
            current = raw;
            sawElement = true;
            break;
        }
        case QXmlStreamReader::EndElement:
            if (current->parent)
                current = current->parent;
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference: {
            // Blanks between elements are collapsed when the page is laid in.
            auto node = std::make_unique<PageNode>();
            // The tag stays empty, which is how render() and FindElement tell text from an
            // element.
            node->text = xml.text().toString();
            node->parent = current;
            current->children.push_back(std::move(node));
            break;
        }
        case QXmlStreamReader::DTD:
            // Entity declarations of a page are not honoured.
            break;
        default:
            break;
        }
    }
    // Checked only after the whole input is read, because an error may come late; the partial tree
    // is then dropped with root.
    if (xml.hasError() || !sawElement) {
        if (error)
            *error = xml.hasError() ? xml.errorString() : QStringLiteral("no element");
        return nullptr;
    }
    return root;
}

PageNode* FindElement(PageNode* root, const QString& id)
{
    // Elements without an id attribute hold an empty id, so an empty search would otherwise match
    // the first of them.
    if (!root || id.isEmpty())
        return nullptr;
    std::vector<PageNode*> stack{root};
    while (!stack.empty()) {
        PageNode* n = stack.back();
        stack.pop_back();
        if (!n->tag.isEmpty() && n->id == id)
            return n;
        // Pushed last to first, so the first child is popped first and its whole subtree is
        // searched before its next sibling. That gives document order without recursion.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return nullptr;
}

AssistantBrowser::AssistantBrowser(QWidget* parent) : QTextBrowser(parent)
{
    // Keeps the base class from opening links itself; ClickAt decides that after onclick has been
    // asked.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    document()->setDocumentMargin(6);
}

void AssistantBrowser::Navigate(const QUrl& url)
{
    // A new page drops the entries ahead of the current one. With three entries and position 0,
    // entries 1 and 2 go, the new one is added and the position becomes 1.
    if (m_position + 1 < int(m_history.size()))
        m_history.erase(m_history.begin() + (m_position + 1), m_history.end());
    m_history.push_back(url);
    m_position = int(m_history.size()) - 1;
    load();
}

void AssistantBrowser::GoBack()
{
    if (!CanGoBack())
        return;
    // The position moves before load(), which takes its page from LocationURL().
    --m_position;
    load();
}

void AssistantBrowser::GoForward()
{
    if (!CanGoForward())
        return;
    ++m_position;
    load();
}

void AssistantBrowser::announceHistory()
{
    if (commandStateChange) {
        commandStateChange(1, CanGoForward());
        commandStateChange(2, CanGoBack());
    }
}

void AssistantBrowser::load()
{
    const QUrl url = LocationURL();
    m_authored.clear();
    // From here until render() clears m_runs, that list points into the freed tree, so nothing in
    // between may use it.
    m_root.reset();
    m_missing = false;
    // A URL that is not local, or a file that does not open, leaves m_authored empty; ReadPage
    // then returns nullptr and the short page takes over.
    QFile file(url.toLocalFile());
    if (url.isLocalFile() && file.open(QIODevice::ReadOnly))
        m_authored = file.readAll();
    m_root = ReadPage(m_authored);
    if (!m_root) {
        // Our own short page, so the element still completes a load.
        m_missing = true;
        // The name goes into markup that ReadPage parses again. Unescaped, a name such as
        // "a&b.htm" would make the short page itself malformed.
        const QString name = QFileInfo(url.toLocalFile()).fileName().toHtmlEscaped();
        m_authored = QStringLiteral("<html><body><h2>This page cannot be shown</h2>"
                                    "<p>The guide page %1 is missing or damaged.</p></body></html>")
                         .arg(name)
                         .toUtf8();
        m_root = ReadPage(m_authored);
    }
    render();
    // Must follow render(), which puts the previous page's scroll position back.
    verticalScrollBar()->setValue(0);
    announceHistory();
    // The load completes later, as a browser's does.
    QTimer::singleShot(0, this, [this] {
        // Looked up when the timer fires, so a handler set after Navigate returns is still called.
        // Each load posts its own call, and the call is dropped if the browser is destroyed first.
        if (documentComplete)
            documentComplete();
    });
}

// Rebuilds the document from the tree and numbers the runs afresh, so an index from an earlier
// rendering has no meaning afterwards.
void AssistantBrowser::render()
{
    // Clearing the document loses the scroll position; it is kept so that hiding an element does
    // not throw the reader back to the top.
    const int scroll = verticalScrollBar()->value();
    m_runs.clear();
    QTextDocument* doc = document();
    doc->clear();
    QTextCursor cursor(doc);
    bool blockStarted = false;  // the current block holds something

    // The format is passed by value, so bold or link formatting reaches an element's children but
    // ends with the element. A std::function is used because the lambda calls itself.
    std::function<void(PageNode*, QTextCharFormat)> lay = [&](PageNode* node, QTextCharFormat format) {
        if (node->tag.isEmpty()) {
            QString text = node->text;
            // At the start of a block, "\n  Two  words" becomes " Two words" and then "Two words".
            // Text that ends up empty returns before it is numbered, so indentation between tags
            // makes no paragraph.
            text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
            if (!blockStarted)
                while (text.startsWith(QLatin1Char(' ')))
                    text.remove(0, 1);
            if (text.isEmpty())
                return;
            // The index is the list's size before the push, so the two lines must keep this order.
            // The text node itself is stored, and ChainAt climbs from it.
            format.setProperty(kRunProperty, int(m_runs.size()));
            m_runs.push_back(node);
            cursor.insertText(text, format);
            blockStarted = true;
            return;
        }
        // Returns before the children, so a hidden element takes its whole subtree out, whatever
        // the children's own flags say.
        if (node->none || IsSkipped(node->tag))
            return;
        const QString& tag = node->tag;
        const bool block = IsBlock(tag);
        if (block && blockStarted) {
            cursor.insertBlock();
            blockStarted = false;
        }
        if (tag == QLatin1String("H1") || tag == QLatin1String("H2") || tag == QLatin1String("H3")) {
            format.setFontWeight(QFont::Bold);
            // Relative to the widget's font: at 10 points, H1 is 15 and H2 and H3 are 12.
            format.setFontPointSize(font().pointSizeF() * (tag == QLatin1String("H1") ? 1.5 : 1.2));
        } else if (tag == QLatin1String("B") || tag == QLatin1String("STRONG")) {
            format.setFontWeight(QFont::Bold);
        } else if (tag == QLatin1String("I") || tag == QLatin1String("EM")) {
            format.setFontItalic(true);
        } else if (tag == QLatin1String("A") && !node->href.isEmpty()) {
            format.setAnchor(true);
            format.setAnchorHref(node->href);
            format.setForeground(QColor(0, 0, 204));
            format.setFontUnderline(true);
        } else if (tag == QLatin1String("BR")) {
            // Breaks the line inside the same block and registers no run of its own.
            cursor.insertText(QString(QChar::LineSeparator), format);
            return;
        } else if (tag == QLatin1String("IMG")) {
            QTextImageFormat image;
            // Takes over the surrounding format, the anchor included, so a picture inside a link
            // is clickable.
            image.merge(format);
            // A relative name is resolved against the address of the current page.
            const QUrl src = LocationURL().resolved(QUrl(node->src));
            image.setName(src.toString());
            if (node->width > 0)
                image.setWidth(node->width);
            if (node->height > 0)
                image.setHeight(node->height);
            image.setProperty(kRunProperty, int(m_runs.size()));
            m_runs.push_back(node);
            cursor.insertImage(image);
            blockStarted = true;
            return;
        }
        // Sets no anchor of its own, so a click here reaches onclick without a link to follow.
        if (!node->id.isEmpty() && (tag == QLatin1String("DIV") || tag == QLatin1String("SPAN"))
            && node->style.contains(QLatin1String("cursor"))) {
            // A command element looks like a link the page does not follow.
            format.setForeground(QColor(0, 0, 204));
            format.setFontUnderline(true);
        }
        if (tag == QLatin1String("LI")) {
            // The bullet is a run of the LI itself, so a click on it gives a chain that starts at
            // the LI.
            format.setProperty(kRunProperty, int(m_runs.size()));
            m_runs.push_back(node);
            cursor.insertText(QStringLiteral("\u2022 "), format);
            blockStarted = true;
        }
        for (auto& child : node->children)
            lay(child.get(), format);
        // Breaks only after content. In a P inside a DIV, the end of the P starts a new block and
        // clears the flag, so the end of the DIV adds no empty one.
        if (block && blockStarted) {
            cursor.insertBlock();
            blockStarted = false;
        }
    };
    lay(m_root.get(), QTextCharFormat());
    verticalScrollBar()->setValue(scroll);
}

bool AssistantBrowser::execScript(const QString& code)
{
    if (!m_root)
        return false;
    // No script engine runs: the whole text must be this one call. "hide('tip');" captures "tip";
    // an id containing a quote or a backslash does not match.
    static const QRegularExpression hideCall(QStringLiteral("^\\s*hide\\('([^'\\\\]*)'\\)\\s*;?\\s*$"));
    static const QRegularExpression clearCall(QStringLiteral("^\\s*ClearData\\(\\)\\s*;?\\s*$"));
    const auto hide = hideCall.match(code);
    if (hide.hasMatch())
        return setDisplay(hide.captured(1), QStringLiteral("none"));
    if (clearCall.match(code).hasMatch()) {
        // The page as it was written.
        m_root = ReadPage(m_authored);
        // The old nodes are gone, so m_runs must be refilled at once. Earlier hide calls are
        // undone because they lived only in the old tree's flags.
        render();
        return m_root != nullptr;
    }
    return false;
}

bool AssistantBrowser::HasElement(const QString& id) const
{
    return FindElement(m_root.get(), id) != nullptr;
}

bool AssistantBrowser::setDisplay(const QString& id, const QString& display)
{
    PageNode* node = FindElement(m_root.get(), id);
    if (!node)
        return false;
    // Any value other than "none" shows the element. The page is laid in again only on a change,
    // but the result is true either way.
    const bool none = display.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0;
    if (node->none != none) {
        node->none = none;
        render();
    }
    return true;
}

QString AssistantBrowser::Display(const QString& id) const
{
    const PageNode* node = FindElement(m_root.get(), id);
    if (!node)
        return {};
    // Reports the element's own flag, so one inside a hidden parent can still say "block". An
    // unknown id gives an empty string.
    return node->none ? QStringLiteral("none") : QStringLiteral("block");
}

ElementChain AssistantBrowser::ChainAt(const QPoint& viewportPos, QString* href) const
{
    ElementChain chain;
    if (href)
        href->clear();
    // From viewport to document coordinates: y 40 in a view scrolled down by 200 is y 240 in the
    // document.
    const QPointF docPos = viewportPos + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int pos = document()->documentLayout()->hitTest(docPos, Qt::ExactHit);
    if (pos < 0)
        return chain;
    const QTextBlock block = document()->findBlock(pos);
    // Neighbouring runs that look alike still differ in kRunProperty, so Qt keeps them as separate
    // fragments and the right element is found.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.contains(pos))
            continue;
        const QTextCharFormat format = fragment.charFormat();
        const QVariant run = format.property(kRunProperty);
        if (!run.isValid() || run.toInt() < 0 || run.toInt() >= int(m_runs.size()))
            return chain;
        if (href && format.isAnchor())
            *href = format.anchorHref();
        // For text in a B inside a DIV, the chain is B, DIV, BODY, HTML; the text node is skipped
        // because it has no tag.
        for (const PageNode* n = m_runs[size_t(run.toInt())]; n; n = n->parent)
            if (!n->tag.isEmpty() && n->tag != QLatin1String("#DOCUMENT"))
                chain.push_back({n->tag, n->id});
        return chain;
    }
    return chain;
}

void AssistantBrowser::ClickAt(const QPoint& viewportPos)
{
    QString href;
    const ElementChain chain = ChainAt(viewportPos, &href);
    if (chain.empty())
        return;
    // The chain and href are copies, so the handler may load or lay in a page without spoiling
    // them. Without a handler the link is followed.
    if (onclick && !onclick(chain))
        return;
    if (!href.isEmpty())
        followLink(href);
}

void AssistantBrowser::followLink(const QString& href)
{
    const QUrl target = LocationURL().resolved(QUrl(href));
    const QString scheme = target.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (openExternal)
            openExternal(target);
        return;
    }
    // Other schemes do nothing, and without helpRoot no local page opens from a link.
    if (!target.isLocalFile() || helpRoot.isEmpty())
        return;
    // Only our own pages open in the pane.
    const QString root = QDir::cleanPath(QFileInfo(helpRoot).absoluteFilePath()) + QLatin1Char('/');
    const QString path = QDir::cleanPath(QFileInfo(target.toLocalFile()).absoluteFilePath());
    // The root ends in a slash, so "/a/Help" does not admit "/a/HelpOld/x.htm". Both paths are
    // cleaned first, so "/a/Help/../x.htm" is compared as "/a/x.htm" and refused.
    if (path.startsWith(root))
        Navigate(QUrl::fromLocalFile(path));
}

void AssistantBrowser::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    m_pressAt = event->position().toPoint();
    QTextBrowser::mousePressEvent(event);
}

void AssistantBrowser::mouseReleaseEvent(QMouseEvent* event)
{
    // Links are ours to follow: the base class only selects.
    QTextBrowser::mouseReleaseEvent(event);
    const QPoint at = event->position().toPoint();
    // A release up to 3 pixels away, counted as x plus y, is a click: a move of (2,1) counts,
    // (2,2) is a drag. Selecting text therefore does not follow a link.
    if (m_pressed && event->button() == Qt::LeftButton && (at - m_pressAt).manhattanLength() < 4)
        ClickAt(at);
    m_pressed = false;
}

} // namespace assistant
