// The page layer of the assistant pane on its own: reading pages, the page
// functions, completion, and real clicks at rendered positions.
#include "AssistantBrowser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace assistant;

namespace {

// Fixture with a help tree of its own on disk and a shown browser whose four callbacks write into
// the members below. A fatal failure in SetUp keeps the test body from running, so the bodies may
// rely on the pages being there.
class Browser : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path() + "/Help";
        ASSERT_TRUE(QDir().mkpath(root + "/2057/Assistant"));
        // A sibling of Help: from Help/2057/Assistant the link '../../../Elsewhere/Page.xml'
        // climbs three levels to the temporary folder and so lands outside helpRoot.
        ASSERT_TRUE(QDir().mkpath(dir.path() + "/Elsewhere"));
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(root + "/2057/Assistant/pic.png"));
        write("Other.xml", "<html><body><p>The second page.</p></body></html>");
        // The ids carry the edge cases: "as21" and "AS21" differ only in case, and the DIV inside
        // "co21" has no id, so a click there must not be reported as being on "co21" itself.
        write("Page.xml",
              "<?xml version='1.0'?><html><head><script>function ClearData() {}</script></head><body>"
              "<h1>Title words</h1>"
              "<div id='as21'>Command text <a href='Other.xml'>command link</a> "
              "<img src='pic.png' width='16' height='16'/></div>"
              "<div><a href='Other.xml'>plain link</a></div>"
              "<div id='foreign'><a href='Other.xml'>foreign link</a></div>"
              "<div id='co21'><div>inner plain</div></div>"
              "<span id='AS21'>upper case id</span>"
              "<p>loose text <a href='https://brenmark.example/x'>web link</a> "
              "<a href='../../../Elsewhere/Page.xml'>outside link</a> <a href='mailto:a@b'>mail link</a></p>"
              "<div id='hidden' style='display: none'>authored hidden</div>"
              "</body></html>");
        browser.helpRoot = root;
        // Clicks go to viewport coordinates without scrolling, so the size has to hold the whole
        // page and still leave the bottom right corner empty.
        browser.resize(400, 600);
        browser.show();
        browser.commandStateChange = [this](int command, bool enabled) { states.push_back({command, enabled}); };
        browser.documentComplete = [this] { ++completed; };
        // The return value decides what follows: true lets the browser act on the link, false
        // cancels it.
        browser.onclick = [this](const ElementChain& chain) {
            chains.push_back(chain);
            return letClick;
        };
        browser.openExternal = [this](const QUrl& url) { external << url; };
    }

    // The file closes when f goes out of scope, so the text is on disk before a following Navigate
    // reads it.
    void write(const QString& name, const QByteArray& text)
    {
        QFile f(root + "/2057/Assistant/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QUrl page(const QString& name) const { return QUrl::fromLocalFile(root + "/2057/Assistant/" + name); }

    // The viewport point in the middle of a rendered text.
    QPoint pointOf(const QString& text)
    {
        // The search ignores case and stops at the first hit, so a text passed in should occur
        // once on the page. Text that is not displayed is not found.
        QTextCursor c = browser.document()->find(text);
        // An ASSERT_ macro returns without a value, which a function with a result cannot do.
        EXPECT_FALSE(c.isNull()) << text.toStdString();
        // Moving the position drops the selection and leaves a caret in the middle: "Command text"
        // has 12 characters, so the caret stands 6 after its start, before the "d".
        c.setPosition(c.selectionStart() + int(text.size()) / 2);
        return browser.cursorRect(c).center();
    }
    QPoint pointOfPicture()
    {
        // A picture has no text to search for; the document keeps it as a fragment with an image
        // format, so the fragments are walked instead.
        for (QTextBlock b = browser.document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat()) {
                    QTextCursor c(browser.document());
                    c.setPosition(it.fragment().position());
                    // The caret stands before the picture, and 8 is half of its 16 pixels each
                    // way.
                    return browser.cursorRect(c).topLeft() + QPoint(8, 8);
                }
        ADD_FAILURE() << "no picture";
        return {};
    }
    void click(const QPoint& at)
    {
        // Afterwards chains holds this click alone, and an empty list means that onclick was not
        // called.
        chains.clear();
        QTest::mouseClick(browser.viewport(), Qt::LeftButton, {}, at);
        // Completion of a load arrives through the event loop, so a followed link is finished
        // here.
        QApplication::processEvents();
    }
    // Gives "TAG#id" of the element hit, such as "IMG#" for one without an id, and an empty string
    // when no chain was reported.
    QString innermost() const { return chains.empty() || chains[0].empty() ? "" : chains[0][0].tag + "#" + chains[0][0].id; }

    // Declared before the browser, so it is destroyed after it and the pages outlive their reader.
    QTemporaryDir dir;
    QString root;
    AssistantBrowser browser;
    // Command number and whether it is enabled, in the order reported; number 2 follows the way
    // back.
    std::vector<std::pair<int, bool>> states;
    int completed = 0;
    std::vector<ElementChain> chains;
    bool letClick = true;
    QList<QUrl> external;
};

} // namespace

// A null result stands for a page that was refused. The last case fails because XML predefines
// only a handful of entities and this one is not declared.
TEST(PageReader, WellFormedPagesOnlyAndAuthoredDisplay)
{
    struct Case {
        const char* text;
        bool reads;
    } cases[] = {
        {"<html><body><p>a</p></body></html>", true},
        {"<html><body><p>a</body></html>", false},   // crossed tags
        {"<html><body>", false},                     // cut short
        {"", false},
        {"just text", false},
        {"<html><body><p>&unknown;</p></body></html>", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadPage(c.text) != nullptr, c.reads) << c.text;

    // The style is written with capitals and a space before the colon, and must still count as
    // display none.
    auto root = ReadPage("<html><body><div id='a' style='DISPLAY : none'><span id='b'>x</span></div></body></html>");
    ASSERT_TRUE(root);
    ASSERT_TRUE(FindElement(root.get(), "b"));
    EXPECT_EQ(FindElement(root.get(), "b")->parent->id, "a");
    EXPECT_TRUE(FindElement(root.get(), "a")->none);
    EXPECT_FALSE(FindElement(root.get(), "B"));
}

TEST_F(Browser, PageFunctionsChangeTheRenderingAndClearDataRestoresIt)
{
    browser.Navigate(page("Page.xml"));
    // No events have run since Navigate: the text is there at once, only the completion comes
    // later.
    EXPECT_FALSE(browser.toPlainText().contains("authored hidden"));
    EXPECT_EQ(browser.Display("hidden"), "none");

    EXPECT_TRUE(browser.execScript("hide('foreign')"));
    EXPECT_FALSE(browser.toPlainText().contains("foreign link"));
    EXPECT_TRUE(browser.setDisplay("hidden", "block"));
    EXPECT_TRUE(browser.toPlainText().contains("authored hidden"));
    // What a page does not have fails the call and changes nothing.
    for (const char* failing : {"hide('nosuch')", "hide(\"foreign\")", "alert(1)", "hide('a'); ClearData()", ""})
        EXPECT_FALSE(browser.execScript(failing)) << failing;
    EXPECT_FALSE(browser.setDisplay("nosuch", "none"));

    // Restoring means the authored state, not showing everything: "foreign" returns while
    // "hidden", set to block above, disappears again.
    EXPECT_TRUE(browser.execScript("ClearData()"));
    EXPECT_TRUE(browser.toPlainText().contains("foreign link"));
    EXPECT_FALSE(browser.toPlainText().contains("authored hidden"));
}

TEST_F(Browser, LoadsCompleteAfterNavigateReturnsAndAMissingPageStillCompletes)
{
    browser.Navigate(page("Missing.xml"));
    // Navigate must not call documentComplete itself; the count moves from 0 to 1 only when events
    // run.
    EXPECT_EQ(completed, 0);
    QApplication::processEvents();
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(browser.PageMissing());
    EXPECT_TRUE(browser.toPlainText().contains("Missing.xml"));
    EXPECT_FALSE(browser.execScript("hide('text1')"));

    // A file that exists but is not well-formed is treated like a missing one.
    write("Broken.xml", "<html><body><p>open");
    browser.Navigate(page("Broken.xml"));
    QApplication::processEvents();
    EXPECT_EQ(completed, 2);
    EXPECT_TRUE(browser.PageMissing());
    // The missing page took a place in the history although it never loaded, so there is something
    // to go back to.
    EXPECT_TRUE(browser.CanGoBack());
}

TEST_F(Browser, ClicksYieldTheChainAndACancelKeepsTheLinkUnfollowed)
{
    browser.Navigate(page("Page.xml"));
    QApplication::processEvents();
    // With every click cancelled the page stays put, so all the positions below refer to the same
    // layout.
    letClick = false;
    click(pointOf("Command text"));
    EXPECT_EQ(innermost(), "DIV#as21");
    click(pointOf("command link"));
    ASSERT_EQ(chains.size(), 1u);
    // Guards the indexes 0 to 2 used next; the chain may go on beyond BODY.
    ASSERT_GE(chains[0].size(), 3u);
    EXPECT_EQ(chains[0][0].tag, "A");
    EXPECT_EQ(chains[0][1].tag + "#" + chains[0][1].id, "DIV#as21");
    EXPECT_EQ(chains[0][2].tag, "BODY");
    click(pointOfPicture());
    EXPECT_EQ(innermost(), "IMG#");
    EXPECT_EQ(browser.LocationURL(), page("Page.xml"));  // nothing followed

    click(pointOf("inner plain"));
    ASSERT_EQ(chains.size(), 1u);
    // The inner DIV without an id comes first and its parent "co21" second, so a handler can tell
    // the two apart.
    EXPECT_EQ(chains[0][0].tag + chains[0][0].id, "DIV");
    EXPECT_EQ(chains[0][1].id, "co21");
    click(pointOf("upper case id"));
    EXPECT_EQ(innermost(), "SPAN#AS21");
    click(pointOf("loose text"));
    EXPECT_EQ(innermost(), "P#");

    // A click beside every text yields nothing at all.
    click(QPoint(browser.viewport()->width() - 3, browser.viewport()->height() - 3));
    EXPECT_TRUE(chains.empty());
}

TEST_F(Browser, LinksOpenOurPagesInsideWebPagesOutsideAndOthersNowhere)
{
    browser.Navigate(page("Page.xml"));
    QApplication::processEvents();
    // Drops what the first load reported, so that back() can only come from the click.
    states.clear();
    click(pointOf("plain link"));
    EXPECT_EQ(browser.LocationURL(), page("Other.xml"));
    EXPECT_TRUE(browser.toPlainText().contains("The second page."));
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), std::make_pair(2, true));
    browser.GoBack();
    // One step back reaches the first page, so the way back closes while the way forward opens.
    EXPECT_EQ(states.back(), std::make_pair(2, false));
    EXPECT_TRUE(browser.CanGoForward());

    click(pointOf("web link"));
    EXPECT_EQ(external, QList<QUrl>{QUrl("https://brenmark.example/x")});
    for (const char* stays : {"outside link", "mail link"}) {
        click(pointOf(stays));
        EXPECT_EQ(browser.LocationURL(), page("Page.xml")) << stays;
    }
    // Still the one address from the web link: the other two were neither opened here nor handed
    // out.
    EXPECT_EQ(external.size(), 1);
    // A new page cuts the forward history.
    click(pointOf("foreign link"));
    // The way forward had been open since GoBack.
    EXPECT_FALSE(browser.CanGoForward());
    EXPECT_EQ(browser.contextMenuPolicy(), Qt::NoContextMenu);
}
