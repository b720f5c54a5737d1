#pragma once
// One assistant element: a read-only browser of the guide pages we ship.
// A page is read as XHTML into a small element tree of ours and laid into the
// text document run by run, each run remembering the element it came from, so
// a click yields the element chain the page commands look at.  Navigation
// keeps its own history; the completion of a load is posted, never delivered
// inside Navigate.
#include <QTextBrowser>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

namespace assistant {

struct PageNode {
    QString tag;   // upper case; empty for a text run
    QString text;  // text runs only
    QString id, href, src, style;
    int width = 0, height = 0;  // pictures, when the page gives them
    bool none = false;  // display none: left out of the rendering
    PageNode* parent = nullptr;
    std::vector<std::unique_ptr<PageNode>> children;
};

// Reads a page; nullptr when it is not well-formed XML.
std::unique_ptr<PageNode> ReadPage(const QByteArray& data, QString* error = nullptr);
// The element with this id (first in document order), or nullptr.
PageNode* FindElement(PageNode* root, const QString& id);

// A clicked element and its parents, innermost first.
struct ChainLink {
    QString tag;
    QString id;
};
using ElementChain = std::vector<ChainLink>;

class AssistantBrowser : public QTextBrowser {
public:
    explicit AssistantBrowser(QWidget* parent = nullptr);

    // The state word of the pane (in use, can go forward, can go back).
    int32_t state = 0;

    // The folder whose pages open inside the element (the Help folder).
    QString helpRoot;

    void Navigate(const QUrl& url);
    void GoBack();
    void GoForward();
    bool CanGoBack() const { return m_position > 0; }
    bool CanGoForward() const { return m_position + 1 < int(m_history.size()); }
    QUrl LocationURL() const { return m_position >= 0 ? m_history[size_t(m_position)] : QUrl(); }
    // A page has been laid in (also the short page for a missing one).
    bool HasDocument() const { return m_root != nullptr; }
    bool PageMissing() const { return m_missing; }

    // The page's own functions "hide('<id>')" and "ClearData()"; false for a
    // call that fails (unknown script, missing id, no page).
    bool execScript(const QString& code);
    bool HasElement(const QString& id) const;
    // Sets an element's display to "none" or "block"; false without it.
    bool setDisplay(const QString& id, const QString& display);
    QString Display(const QString& id) const;

    // The element chain and link under a point of the viewport.
    ElementChain ChainAt(const QPoint& viewportPos, QString* href = nullptr) const;
    // A click at a point: the chain goes to onclick; when it lets the click
    // act and the point is on a link, the link is followed.
    void ClickAt(const QPoint& viewportPos);

    // Notifications of the pane.
    std::function<void(int command, bool enabled)> commandStateChange;  // 1 forward, 2 back
    std::function<void()> documentComplete;
    std::function<bool(const ElementChain&)> onclick;  // false cancels the default action
    std::function<void(const QUrl&)> openExternal;     // http and https links

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void load();
    void render();
    void followLink(const QString& href);
    void announceHistory();

    std::vector<QUrl> m_history;
    int m_position = -1;
    QByteArray m_authored;
    std::unique_ptr<PageNode> m_root;
    std::vector<PageNode*> m_runs;  // the element each laid-in run came from
    bool m_missing = false;
    QPoint m_pressAt;
    bool m_pressed = false;
};

} // namespace assistant
