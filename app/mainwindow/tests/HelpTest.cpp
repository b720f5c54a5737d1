/*
 * Checks the help system at three levels: the shipped HTML pages on disk, the help window on its
 * own, and the main window's commands that open it. The first test reads the folder both through
 * HelpService and directly, so that service and files are compared. The second drives frmHelp
 * through its public widgets. The third needs a full start() and follows one window pointer
 * through several commands.
 */
#include "MainWindowFixture.h"
#include "frmHelp.h"
#include "frmOptions.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextBrowser>
#include <QXmlStreamReader>

using namespace mainwindow::testing;

namespace {

// The language folder must match the 2057 that SetUp loads, or pages and window texts would come
// from different languages.
QString helpFolder()
{
    return corvana::Paths::programFolder() + "/Help/2057/Corvana";
}

// Loads the language on top of the shared set-up, since the help window takes texts from the
// resources. A failure here skips the test body.
class Help : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        QString err;
        ASSERT_EQ(modUtility::SetLanguageOptions(2057, corvana::Paths::programFolder(), err), 0);
    }
};

} // namespace

TEST_F(Help, EveryShippedPageParsesItsLinksResolveAndEveryContextIdHasATopic)
{
    HelpService help;
    ASSERT_TRUE(help.Load(helpFolder()));
    for (int32_t id : {1100, 1200, 1300, 1400, 1600, 2140, 5040, 5065, 5080, 5090})
        EXPECT_NE(help.TopicById(id), nullptr) << id;
    // Without a subdirectory flag the iterator stays in this one folder, which is what the count
    // is later compared with.
    QDirIterator pages(helpFolder(), {"*.html"}, QDir::Files);
    int count = 0;
    while (pages.hasNext()) {
        const QString path = pages.next();
        ++count;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QXmlStreamReader xml(bytes);
        // atEnd() also turns true on a parse error, so a malformed page ends the loop and is
        // reported below with its path.
        while (!xml.atEnd())
            xml.readNext();
        EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
        const QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
        int links = 0;
        for (const auto& m : href.globalMatch(QString::fromUtf8(bytes))) {
            ++links;
            const QString target = m.captured(1);
            // Web links are counted but not fetched. Other targets are resolved against the page's
            // own folder, not the working directory.
            if (!target.startsWith("http")) {
                EXPECT_TRUE(QFileInfo::exists(QFileInfo(path).dir().filePath(target))) << target.toStdString();
            }
        }
        EXPECT_GE(links, 1) << path.toStdString();
    }
    // A page that was added without a contents entry, or an entry without its page, shows up as a
    // difference here.
    EXPECT_EQ(count, help.Contents().size());
}

TEST_F(Help, WindowShowsContentsIndexSearchAndTopicsAndSaysWhenAnIdIsUnknown)
{
    frmHelp window;
    window.setFolder(helpFolder());
    window.ShowContents();
    EXPECT_EQ(window.tabHelp->currentIndex(), 0);
    EXPECT_EQ(window.lstContents->count(), window.Service().Contents().size());
    EXPECT_TRUE(window.brwTopic->source().toLocalFile().endsWith("workflow.html"));

    window.ShowTopic(5040);
    EXPECT_TRUE(window.brwTopic->source().toLocalFile().endsWith("options.html"));
    EXPECT_TRUE(window.brwTopic->toPlainText().contains("GPIB"));
    // An unknown id has to be named in the topic pane, so that the number can be reported.
    window.ShowTopic(4711);
    EXPECT_TRUE(window.brwTopic->toPlainText().contains("4711"));

    window.ShowIndex();
    // Typing alone filters the list, without a click, and lower case finds the upper-case entry.
    window.txtIndex->setText("gpib");
    ASSERT_EQ(window.lstIndex->count(), 1);
    EXPECT_TRUE(window.lstIndex->item(0)->text().startsWith("GPIB"));

    window.ShowSearch();
    // The run of spaces is deliberate: it must not keep the two words from being found.
    window.txtSearch->setText("quasi-peak   final");
    window.cmdSearch->click();
    QStringList titles;
    for (int i = 0; i < window.lstSearch->count(); ++i)
        titles << window.lstSearch->item(i)->text();
    EXPECT_TRUE(titles.contains("Peaks and the final measurement")) << titles.join("|").toStdString();
    // With HELP_PICTURES set, the window at search results and topic 5040 is saved there.
    const QString pictures = qEnvironmentVariable("HELP_PICTURES");
    if (!pictures.isEmpty()) {
        window.grab().save(pictures + "/help-search.png");
        window.ShowTopic(5040);
        window.grab().save(pictures + "/help-5040.png");
    }
    window.txtSearch->setText("nosuchwordanywhere");
    window.cmdSearch->click();
    // A search without hits leaves one row holding a message, so the count is 1 and not 0.
    ASSERT_EQ(window.lstSearch->count(), 1);
    EXPECT_EQ(window.lstSearch->item(0)->text(), modUtility::LoadResText(14767, {}, false));

    // Links: help pages open here, web pages outside, anything else nowhere.
    QList<QUrl> external;
    // Records the address in place of opening a browser.
    window.openExternal = [&](const QUrl& u) { external << u; };
    window.ShowTopic(1100);
    emit window.brwTopic->anchorClicked(QUrl("limitlines.html"));
    EXPECT_TRUE(window.brwTopic->source().toLocalFile().endsWith("limitlines.html"));
    // These three are a path out of the help folder, a file address and a mail address. The topic
    // must stay on limitlines.html and the list of external addresses must not grow.
    emit window.brwTopic->anchorClicked(QUrl("../../../2057.txt"));
    emit window.brwTopic->anchorClicked(QUrl("file:///etc/passwd"));
    emit window.brwTopic->anchorClicked(QUrl("mailto:x@brenmark.example"));
    EXPECT_TRUE(window.brwTopic->source().toLocalFile().endsWith("limitlines.html"));
    emit window.brwTopic->anchorClicked(QUrl("https://www.brenmark.example/"));
    EXPECT_EQ(external, QList<QUrl>{QUrl("https://www.brenmark.example/")});
    EXPECT_TRUE(clsNlsSupport::MissingTextIds().empty());
}

TEST_F(Help, TheMainWindowsHelpCommandsAndTheOptionsHelpButtonReachOneWindow)
{
    ASSERT_EQ(start(), -1);
    main->mnuHelpSearch_Click();
    frmHelp* window = main->HelpWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->tabHelp->currentIndex(), 2);
    main->mnuHelpIndex_Click();
    EXPECT_EQ(main->HelpWindow(), window);
    EXPECT_EQ(window->tabHelp->currentIndex(), 1);
    // Stands in for the modal run of the options dialog: it presses Help and closes again, so
    // ViewOptions returns. The button is found by its object name.
    main->runOptions = [](frmOptions& d) {
        d.show();
        d.findChild<QPushButton*>("cmdHelp")->click();
        d.close();
    };
    main->ViewOptions();
    EXPECT_TRUE(window->brwTopic->source().toLocalFile().endsWith("options.html"));
}
