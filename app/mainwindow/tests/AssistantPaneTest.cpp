// The assistant pane on the real main window: its elements and their state
// words, the toolbar, the main page's blocks, the page commands and the
// shipped pages.
#include "MainWindowFixture.h"
#include "frmHelp.h"

#include <IMeasurementWindow.h>
#include <Paths.h>
#include <modRegistry.h>

#include <QAction>
#include <QDirIterator>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextDocument>
#include <QToolBar>
#include <stdexcept>

using namespace mainwindow::testing;
using assistant::AssistantBrowser;
using assistant::ChainLink;

namespace {

// A measurement window on the real frame that records the commands it runs
// and whose Scan and Analyse menus the test enables.
class MeasurementDouble : public KindWindow, public docwindow::IMeasurementWindow {
public:
    MeasurementDouble(docwindow::IMainWindow& main, bool mdi) : KindWindow(main, modUtility::dtMeasurement, mdi)
    {
        for (const char* name : {"mnuScan", "mnuScanStart", "mnuScanPause", "mnuScanContinue", "mnuScanStop",
                                 "mnuAnalyse", "mnuAnalysePeakSearch", "mnuAnalyseFinalMeasurement"})
            menus[name] = new QAction(QString::fromLatin1(name), this);
    }
    int16_t AssistantIndex() const override { return KindWindow::AssistantIndex(); }
    cvdata::CvPtr<cvdata::ICvMeasurement> Measurement() const override { return {}; }
    void ScanStart() override { calls << "ScanStart"; }
    void ScanPause() override { calls << "ScanPause"; }
    void ScanContinueFromPause() override { calls << "ScanContinueFromPause"; }
    void ScanContinueFrequency() override { calls << "ScanContinueFrequency"; }
    void ScanStop() override { calls << "ScanStop"; }
    void AnalysePeakSearch() override { calls << "AnalysePeakSearch"; }
    void AnalyseImport() override { calls << "AnalyseImport"; }
    void AnalyseFinalMeasurement() override { calls << "AnalyseFinalMeasurement"; }
    void MarkerSettings() override { calls << "MarkerSettings"; }
    bool ShowAnalyseSettings() override
    {
        calls << "ShowAnalyseSettings";
        return true;
    }
    void FilePageSetup() override { calls << "FilePageSetup"; }
    void ViewYAxisScale() override { calls << "ViewYAxisScale"; }
    QAction* MenuItem(const QString& name) const override { return menus.value(name); }
    corvana::IGrid& gexPeakList() override { throw std::logic_error("no peak list here"); }
    QVariant Value(cvdata::ReportField&) override { return {}; }
    void setValue(cvdata::ReportField&, const QVariant&) override {}

    QStringList calls;
    QHash<QString, QAction*> menus;
};

// A report window that keeps the measurement it reports on.
class ReportDouble : public KindWindow, public docwindow::IReportWindow {
public:
    explicit ReportDouble(docwindow::IMainWindow& main) : KindWindow(main, modUtility::dtReport, true) {}
    void setSource(docwindow::IMeasurementWindow* source) override { m_source = source; }
    docwindow::IMeasurementWindow* Source() const override { return m_source; }
    bool FileOpen(const QString&) override { return true; }
    void FilePrint() override {}
    bool FileSave(bool) override { return false; }
    void FileClose() override { close(); }
    void setZoom(int16_t) override {}

private:
    docwindow::IMeasurementWindow* m_source = nullptr;
};

class Pane : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Several documents side by side, each with its page.
        modRegistry::WriteSetting("Options", "GUI Style", "MDI");
        for (bool mdi : {false, true})
            docwindow::windowFactory().Register(modUtility::dtMeasurement, mdi,
                                                [mdi](docwindow::IMainWindow& m, QWidget*) {
                                                    return new MeasurementDouble(m, mdi);
                                                });
        for (bool mdi : {false, true})
            docwindow::windowFactory().Register(modUtility::dtReport, mdi, [](docwindow::IMainWindow& m, QWidget*) {
                return new ReportDouble(m);
            });
    }
    AssistantBrowser* element(int i) const { return main->wbrAssistant(i); }
    QString buttons() const
    {
        QStringList on;
        for (QAction* a : main->tlbAssistant()->actions())
            if (a->isEnabled())
                on << a->property("key").toString();
        return on.join(',');
    }
    // A click on the current page as the browser reports it: the element
    // chain innermost first.
    bool clickOn(std::vector<ChainLink> chain) { return main->mobjAssistant_onclick(chain); }
    bool command(const QString& id) { return clickOn({{"DIV", id}, {"BODY", ""}, {"HTML", ""}}); }
    MeasurementDouble* measurement() const { return dynamic_cast<MeasurementDouble*>(main->ActiveForm()); }
    QString mainText() const { return element(0)->toPlainText(); }
    // A real mouse click in the middle of a rendered text of the current page.
    void clickText(AssistantBrowser* page, const QString& text)
    {
        page->resize(300, 900);
        QTextCursor c = page->document()->find(text);
        ASSERT_FALSE(c.isNull()) << text.toStdString();
        c.setPosition(c.selectionStart() + int(text.size()) / 2);
        QTest::mouseClick(page->viewport(), Qt::LeftButton, {}, page->cursorRect(c).center());
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(Pane, ElementsAreTakenReusedAndDestroyedOnlyFromTheTop)
{
    ASSERT_EQ(start(), -1);
    // The main page and the default measurement's page.
    ASSERT_EQ(main->AssistantCount(), 2);
    EXPECT_EQ(element(0)->state & mdiScan::AssistantInUse, 1);
    EXPECT_EQ(main->SetAssistant(3), 2);
    EXPECT_EQ(main->SetAssistant(4), 3);
    EXPECT_TRUE(element(3)->LocationURL().toLocalFile().endsWith("/Help/2057/Assistant/FrequencyList.xml"));

    main->ReleaseAssistant(2);
    EXPECT_EQ(main->AssistantCount(), 4);  // a free element below one in use stays
    EXPECT_EQ(element(2)->state, 0);
    EXPECT_EQ(main->SetAssistant(5), 2);
    EXPECT_TRUE(element(2)->LocationURL().toLocalFile().endsWith("/LimitLine.xml"));
    main->ReleaseAssistant(2);
    main->ReleaseAssistant(3);  // the top and the free one below it go
    EXPECT_EQ(main->AssistantCount(), 2);

    // Closing the last document leaves element 0 and selects it.
    main->MdiArea()->setActiveSubWindow(nullptr);
    for (QMdiSubWindow* w : main->MdiArea()->subWindowList())
        w->close();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<docwindow::IDocumentWindow*>(w))
            w->close();
    QApplication::processEvents();
    EXPECT_EQ(main->AssistantCount(), 1);
    EXPECT_EQ(main->CurrentAssistant(), 0);
    EXPECT_EQ(main->mobjAssistant(), element(0));
}

TEST_F(Pane, ToolbarFollowsTheElementAndItsHistory)
{
    ASSERT_EQ(start(), -1);
    // With one document open and the main page shown.
    EXPECT_EQ(main->CurrentAssistant(), 0);
    EXPECT_EQ(buttons(), "Locate");
    // A document page at the start of its history, then after a link in it.
    main->SelectAssistant(1);
    EXPECT_EQ(buttons(), "Home");
    element(1)->Navigate(QUrl::fromLocalFile(corvana::Paths::programFolder() + "/Help/2057/Assistant/Workflow.xml"));
    QApplication::processEvents();
    EXPECT_EQ(buttons(), "Back,Locate,Home");
    EXPECT_EQ(main->mobjAssistant(), element(1));

    main->tlbAssistant_ButtonClick("Back");
    QApplication::processEvents();
    EXPECT_EQ(buttons(), "Forward,Home");
    // Home shows the main page at its start.
    main->tlbAssistant_ButtonClick("Home");
    EXPECT_EQ(main->CurrentAssistant(), 0);
    // Forward on the main page without history goes to the window in front.
    main->tlbAssistant_ButtonClick("Forward");
    EXPECT_EQ(main->CurrentAssistant(), 1);
    // Locate goes back to the start of the window's page.
    main->tlbAssistant_ButtonClick("Forward");
    QApplication::processEvents();
    EXPECT_TRUE(element(1)->LocationURL().toLocalFile().endsWith("Workflow.xml"));
    main->tlbAssistant_ButtonClick("Home");
    main->tlbAssistant_ButtonClick("Locate");
    QApplication::processEvents();
    EXPECT_EQ(main->CurrentAssistant(), 1);
    EXPECT_TRUE(element(1)->LocationURL().toLocalFile().endsWith("Measurement.xml"));
    EXPECT_EQ(buttons(), "Forward,Home");

    // With only the main page, at the start of its history.
    main->ReleaseAssistant(1);
    main->MdiArea()->setActiveSubWindow(nullptr);
    main->SelectAssistant(0);
    EXPECT_EQ(buttons(), "");
    main->tlbAssistant_ButtonClick("Forward");
    EXPECT_EQ(main->CurrentAssistant(), 0);
    // An index without an element changes nothing.
    main->SelectAssistant(9);
    EXPECT_EQ(main->CurrentAssistant(), 0);
    EXPECT_EQ(main->mobjAssistant(), nullptr);
}

TEST_F(Pane, MainPageBlocksFollowTheWindowInFrontAndTheMeasurementSavedLast)
{
    struct Case {
        bool measurementInFront;
        QString saved;
        QStringList shown, hidden;
    } cases[] = {
        {true, "", {"Show the steps for the measurement in front", "No measurement has been saved yet."},
         {"No measurement window is in front.", "Reopen the measurement saved last"}},
        {true, "x.dat", {"Show the steps for the measurement in front", "Reopen the measurement saved last",
                         "A measurement was saved last time."}, {"No measurement has been saved yet."}},
        {false, "x.dat", {"No measurement window is in front.", "Reopen the measurement saved last"},
         {"Show the steps for the measurement in front", "A measurement window is in front."}},
        // Back as it was: every sentence a refresh hid on the way shows again.
        {true, "", {"A measurement window is in front.", "No measurement has been saved yet."},
         {"No measurement window is in front.", "A measurement was saved last time."}},
    };
    ASSERT_EQ(start(), -1);
    chosenKind = modUtility::dtScanSetup;
    ASSERT_TRUE(main->FileNew(false, false, 0));
    const auto windows = main->MdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 2);
    for (const Case& c : cases) {
        modRegistry::WriteSetting("MRUFiles", "Measurement", c.saved);
        main->MdiArea()->setActiveSubWindow(windows[c.measurementInFront ? 0 : 1]);
        ASSERT_EQ(main->ActiveForm()->DocType(), c.measurementInFront ? modUtility::dtMeasurement : modUtility::dtScanSetup);
        // In sequence, as the program refreshes the page: nothing clears it in between.
        main->SelectAssistant(0);
        for (const QString& t : c.shown)
            EXPECT_TRUE(mainText().contains(t)) << t.toStdString();
        for (const QString& t : c.hidden)
            EXPECT_FALSE(mainText().contains(t)) << t.toStdString();
    }
    EXPECT_EQ(element(0)->Display("asid3"), "none");
    EXPECT_EQ(element(0)->Display("asid1"), "block");

    // Pictures of the main window with its pane, on request.
    const QString pictures = qEnvironmentVariable("ASSISTANT_PICTURES");
    if (!pictures.isEmpty()) {
        main->resize(1000, 700);
        main->show();
        for (const char* saved : {"x.dat", ""}) {
            modRegistry::WriteSetting("MRUFiles", "Measurement", saved);
            main->MdiArea()->setActiveSubWindow(windows[0]);
            element(0)->execScript("ClearData()");
            main->SelectAssistant(0);
            QApplication::processEvents();
            main->grab().save(pictures + (*saved ? "/assistant-saved.png" : "/assistant-none.png"));
        }
        main->SelectAssistant(1);
        QApplication::processEvents();
        main->grab().save(pictures + "/assistant-measurement.png");
    }
}

TEST_F(Pane, MeasurementCommandsRunOnlyWhenTheWindowAndItsMenuAllowThem)
{
    ASSERT_EQ(start(), -1);
    MeasurementDouble* window = measurement();
    ASSERT_TRUE(window);
    const struct {
        const char* id;
        const char* call;
        const char* item;  // nullptr: no menu test
    } table[] = {
        {"me221", "ShowAnalyseSettings", nullptr}, {"me441", "ShowAnalyseSettings", nullptr},
        {"me31", "ScanStart", "mnuScanStart"}, {"me32", "ScanPause", "mnuScanPause"},
        {"me33", "ScanContinueFromPause", "mnuScanContinue"}, {"me34", "ScanContinueFrequency", "mnuScanContinue"},
        {"me35", "ScanStop", "mnuScanStop"}, {"me411", "ViewYAxisScale", nullptr},
        {"me421", "AnalysePeakSearch", "mnuAnalysePeakSearch"}, {"me431", "MarkerSettings", nullptr},
        {"me51", "AnalyseImport", nullptr}, {"me61", "AnalyseFinalMeasurement", "mnuAnalyseFinalMeasurement"},
        {"me81", "FilePageSetup", nullptr},
    };
    for (const auto& row : table) {
        const QString menu = QString(row.item ? row.item : "").startsWith("mnuScan") ? "mnuScan" : "mnuAnalyse";
        // Menu off, item off, both on.
        for (int step = 0; step < 3; ++step) {
            for (QAction* a : window->menus)
                a->setEnabled(true);
            if (row.item && step == 0)
                window->menus[menu]->setEnabled(false);
            if (row.item && step == 1)
                window->menus[row.item]->setEnabled(false);
            window->calls.clear();
            EXPECT_FALSE(command(row.id)) << row.id;
            const bool runs = !row.item || step == 2;
            EXPECT_EQ(window->calls, runs ? QStringList{row.call} : QStringList{}) << row.id << " step " << step;
        }
    }
    // A report of the measurement in front.
    const int before = int(main->Forms().size());
    EXPECT_FALSE(command("me82"));
    EXPECT_EQ(main->Forms().size(), before + 1);
    ASSERT_EQ(main->Forms().last()->DocType(), modUtility::dtReport);
    EXPECT_EQ(dynamic_cast<ReportDouble*>(main->Forms().last())->Source(), window);
    main->MdiArea()->setActiveSubWindow(main->MdiArea()->subWindowList().value(0));

    // A scan setup in front, or no window: the click is still taken, nothing runs.
    chosenKind = modUtility::dtScanSetup;
    ASSERT_FALSE(command("as61"));
    ASSERT_EQ(main->ActiveForm()->DocType(), modUtility::dtScanSetup);
    window->calls.clear();
    for (const char* id : {"me31", "me221", "me82"})
        EXPECT_FALSE(command(id)) << id;
    EXPECT_TRUE(window->calls.isEmpty());
}

TEST_F(Pane, OnlyTheNearestDivOrSpanCountsAndIdsAreExact)
{
    ASSERT_EQ(start(), -1);
    const int before = int(main->Forms().size());
    // Outside any DIV or SPAN, a foreign id, a plain DIV inside a command DIV,
    // an id in another case: the browser's own action goes on.
    EXPECT_TRUE(clickOn({{"P", ""}, {"BODY", ""}}));
    EXPECT_TRUE(clickOn({{"A", "as21"}, {"DIV", "foreign"}, {"BODY", ""}}));
    EXPECT_TRUE(clickOn({{"DIV", ""}, {"DIV", "as21"}, {"BODY", ""}}));
    EXPECT_TRUE(clickOn({{"SPAN", "AS21"}, {"BODY", ""}}));
    EXPECT_TRUE(clickOn({{"div", "as21"}}));  // tag names come upper case
    EXPECT_EQ(main->Forms().size(), before);
    // Inside the command's SPAN, on a picture within a link.
    dialogAnswers.push_back(dataFolder + "Electric Field Strength.set");
    EXPECT_FALSE(clickOn({{"IMG", ""}, {"A", ""}, {"SPAN", "as21"}, {"BODY", ""}}));
    EXPECT_EQ(main->Forms().size(), before + 1);
    EXPECT_EQ(main->Forms().last()->DocType(), modUtility::dtMeasurement);
}

TEST_F(Pane, RealClicksOnTheMainPage)
{
    ASSERT_EQ(start(), -1);
    main->SelectAssistant(0);
    AssistantBrowser* page = element(0);
    const int before = int(main->Forms().size());
    dialogAnswers.push_back(dataFolder + "Electric Field Strength.set");
    clickText(page, "Start a new measurement");
    EXPECT_EQ(main->Forms().size(), before + 1);
    EXPECT_TRUE(page->LocationURL().toLocalFile().endsWith("Assistant.xml"));

    main->SelectAssistant(0);
    clickText(page, "A measurement, step by step");
    EXPECT_TRUE(page->LocationURL().toLocalFile().endsWith("Workflow.xml"));
    EXPECT_TRUE(main->tlbAssistant()->actions().value(0)->isEnabled());  // Back
    EXPECT_EQ(main->Forms().size(), before + 1);
}

TEST_F(Pane, ReopeningTheMeasurementSavedLast)
{
    ASSERT_EQ(start(), -1);
    const QString saved = dataFolder + "saved.dat";
    // Nothing saved: nothing happens.
    modRegistry::WriteSetting("MRUFiles", "Measurement", "");
    const QStringList entries = main->MRU().Entries();
    EXPECT_FALSE(command("as31"));
    EXPECT_EQ(main->MRU().Entries(), entries);
    EXPECT_TRUE(boxes->shown.empty());

    // A file gone since: one box, the list untouched.
    modRegistry::WriteSetting("MRUFiles", "Measurement", saved);
    EXPECT_FALSE(command("as31"));
    EXPECT_EQ(main->MRU().Entries(), entries);
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts().first().contains(saved));

    // A file there: it heads the list and opens.
    QFile::copy(dataFolder + "Electric Field Strength.set", dataFolder + "Setup.set");
    modRegistry::WriteSetting("MRUFiles", "Measurement", dataFolder + "Setup.set");
    const int before = int(main->Forms().size());
    EXPECT_FALSE(command("as31"));
    EXPECT_EQ(main->MRU().Entries().value(0), dataFolder + "Setup.set");
    EXPECT_EQ(main->Forms().size(), before + 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Pane, HelpCommandsReachTheirTopics)
{
    ASSERT_EQ(start(), -1);
    const std::pair<const char*, int> topics[] = {{"co21", 1100}, {"co31", 1200}, {"co41", 1300},
                                                  {"co51", 1400}, {"co61", 1600}, {"co71", 2140}};
    for (const auto& [id, context] : topics) {
        EXPECT_FALSE(command(id));
        const HelpService::Topic* topic = main->HelpWindow()->Service().TopicById(context);
        ASSERT_TRUE(topic) << context;
        EXPECT_TRUE(main->HelpWindow()->brwTopic->source().toLocalFile().endsWith(topic->file)) << id;
    }
    EXPECT_FALSE(command("hh2"));
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts().first().startsWith("The assistant pane guides you"));
}

// The shipped pages: well-formed, links that resolve, the main page's ids,
// every command on a page and no stray ids.
TEST(AssistantPages, ShippedPagesHoldWhatTheProgramUses)
{
    const QString folder = corvana::Paths::programFolder() + "/Help/2057/Assistant/";
    const QStringList commands{"hh1", "hh2", "as11", "as31", "as311", "as42", "as111", "as21", "as51", "as61",
                               "md111", "me211", "me221", "me441", "me31", "me32", "me33", "me34", "me35", "me411",
                               "me421", "me431", "me51", "me61", "me81", "me82", "co21", "co31", "co41", "co51",
                               "co61", "co71"};
    QSet<QString> blocks;
    for (int i = 1; i <= 4; ++i)
        blocks << QString("asid%1").arg(i) << QString("text%1").arg(i);
    // The page of every document kind, each leading on to a second page.
    const QStringList needed{"Assistant.xml",     "Report.htm",    "Measurement.xml",      "ScanSetup.xml",
                             "FrequencyList.xml", "LimitLine.xml", "TransducerFactor.xml", "TransducerSet.xml"};
    for (const QString& name : needed)
        EXPECT_TRUE(QFile::exists(folder + name)) << name.toStdString();
    QSet<QString> used;
    int pages = 0;
    for (QDirIterator it(folder, {"*.xml", "*.htm"}, QDir::Files); it.hasNext();) {
        const QString path = it.next();
        ++pages;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        auto root = assistant::ReadPage(f.readAll());
        ASSERT_TRUE(root) << path.toStdString();
        int links = 0;
        std::vector<assistant::PageNode*> stack{root.get()};
        while (!stack.empty()) {
            assistant::PageNode* n = stack.back();
            stack.pop_back();
            for (auto& c : n->children)
                stack.push_back(c.get());
            if ((n->tag == "DIV" || n->tag == "SPAN") && !n->id.isEmpty()) {
                EXPECT_TRUE(commands.contains(n->id) || blocks.contains(n->id)) << path.toStdString() << " " << n->id.toStdString();
                used << n->id;
            }
            if (n->tag == "A" && !n->href.isEmpty()) {
                ++links;
                EXPECT_TRUE(QFile::exists(QFileInfo(path).dir().filePath(n->href))) << n->href.toStdString();
            }
        }
        if (needed.contains(QFileInfo(path).fileName())) {
            EXPECT_GE(links, 1) << path.toStdString();
        }
    }
    EXPECT_GE(pages, 2);
    for (const QString& id : commands)
        EXPECT_TRUE(used.contains(id)) << id.toStdString();
    for (const QString& id : blocks)
        EXPECT_TRUE(used.contains(id)) << id.toStdString();
    // "as31" lies in "asid3".
    QFile f(folder + "Assistant.xml");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    auto root = assistant::ReadPage(f.readAll());
    ASSERT_TRUE(root);
    assistant::PageNode* n = assistant::FindElement(root.get(), "as31");
    while (n && n->id != "asid3")
        n = n->parent;
    EXPECT_TRUE(n);
}
