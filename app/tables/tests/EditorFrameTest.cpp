// The editor frame on the real point-table windows: toolbar states and
// dispatch, the save matrix, the save question, the Edit menu, the Window
// menu and the resize rules.
#include "frmFreqList.h"
#include "frmLimitLine.h"
#include "TablesFixture.h"

#include <CorvanaError.h>
#include <GridWidget.h>
#include <MainToolbar.h>
#include <WindowFactory.h>
#include <modDocTypes.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolBar>

using namespace tables;
using namespace tables::testing;

namespace {

class EditorFrameTest : public TablesTest {
protected:
    cvdata::CvPtr<cvdata::ICvFrequencyList> bindList(frmFreqList& w, std::initializer_list<double> freqs)
    {
        auto d = cvdata::NewFrequencyList();
        for (double f : freqs)
            d->Points()->Add(f, 1);
        w.setData(d);
        return d;
    }
    QAction* button(const QString& key)
    {
        for (QAction* a : main.tlbMenu()->actions())
            if (a->property("key").toString() == key)
                return a;
        return nullptr;
    }
    int entries(const QString& source) const
    {
        int n = 0;
        for (const auto& e : log->entries)
            n += e.source == source;
        return n;
    }
    docwindow::MainWindowDouble main;
};

} // namespace

TEST_F(EditorFrameTest, ToolbarStatesAndDispatchByExactKey)
{
    frmFreqListMDI w(main);
    ASSERT_FALSE(w.LoadFailed()) << w.LoadError().toStdString();
    const auto states = w.ToolBarButtons();
    ASSERT_EQ(states->Count(), 29);
    for (int i = 1; i <= 29; ++i)
        EXPECT_EQ(states->Item(i)->Value().toInt(), (i == 1 || i == 2 || (i >= 5 && i <= 7)) ? 3 : 0) << i;

    struct Case {
        const char* key;
        QString call;
    } cases[] = {
        {"New Measurement", "FileNewMeasurement()"},
        {"New", "FileNew(0,1,0)"},
        {"Open", "FileOpen(-,0,0)"},
        {"Start", ""},
        {"Zoom In", ""},
    };
    for (const Case& c : cases) {
        main.calls.clear();
        QAction* b = button(c.key);
        ASSERT_TRUE(b) << c.key;
        w.ToolBarButtonClick(b);
        if (c.call.isEmpty())
            EXPECT_TRUE(main.calls.isEmpty()) << c.key << main.calls.join(";").toStdString();
        else
            EXPECT_TRUE(main.calls.contains(c.call)) << c.key << main.calls.join(";").toStdString();
    }
    // A key in another letter case does nothing.
    QAction lower;
    lower.setProperty("key", "new");
    main.calls.clear();
    w.ToolBarButtonClick(&lower);
    EXPECT_TRUE(main.calls.isEmpty());
    // "Save" saves: a new document asks for a name.
    bindList(w, {1e6, 2e6});
    main.fileSaveAsResult = false;
    w.ToolBarButtonClick(button("Save"));
    EXPECT_TRUE(main.calls.contains("FileSaveAs(4,)"));
}

// Never saved: the dialog with ""; cancelled: False and no entry; invalid:
// the reasons and no dialog; a failed Save: its errors; success: caption
// and one entry.  RefreshMdiTab after every attempt.
TEST_F(EditorFrameTest, SaveMatrix)
{
    frmFreqListMDI w(main);
    const QString source = "XCvGui.frmFreqListMDI.FileSave";
    bindList(w, {1e6, 2e6, 3e6});

    main.fileSaveAsResult = false;
    main.calls.clear();
    EXPECT_FALSE(w.FileSave(false));
    EXPECT_EQ(main.calls.filter("FileSaveAs").value(0), "FileSaveAs(4,)");
    EXPECT_TRUE(main.calls.contains("RefreshMdiTab()"));
    EXPECT_EQ(entries(source), 0);
    EXPECT_TRUE(boxes->shown.empty());

    // A folder stands where the file goes.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Folder.pkl"));
    main.fileSaveAsResult = true;
    main.fileSaveAsName = path("Folder.pkl");
    main.calls.clear();
    EXPECT_FALSE(w.FileSave(false));
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_FALSE(boxes->shown[0].text.isEmpty());
    EXPECT_EQ(boxes->shown[0].icon(), corvana::vbExclamation);
    EXPECT_TRUE(main.calls.contains("RefreshMdiTab()"));
    EXPECT_EQ(entries(source), 0);

    boxes->shown.clear();
    main.fileSaveAsName = path("Band B.pkl");
    main.calls.clear();
    EXPECT_TRUE(w.FileSave(false));
    EXPECT_EQ(w.windowTitle(), modUtility::GetDocTypeName(4) + " - Band B");
    ASSERT_EQ(entries(source), 1);
    EXPECT_EQ(log->entries.back().type, docwindow::etInfo);
    EXPECT_EQ(log->entries.back().description, "File saved");
    EXPECT_EQ(log->entries.back().value->toString(), path("Band B.pkl"));
    EXPECT_TRUE(main.calls.contains("RefreshMdiTab()"));
    EXPECT_TRUE(boxes->shown.empty());

    // Saved: Save asks nothing, Save As passes the full path.
    main.calls.clear();
    EXPECT_TRUE(w.FileSave(false));
    EXPECT_TRUE(main.calls.filter("FileSaveAs").isEmpty());
    main.fileSaveAsResult = false;
    EXPECT_FALSE(w.FileSave(true));
    EXPECT_EQ(main.calls.filter("FileSaveAs").value(0), "FileSaveAs(4," + path("Band B.pkl") + ")");

    // Invalid (descending): the reasons, no dialog, no save.
    w.Document()->Points()->Item(1)->setFrequency(9e6);
    main.calls.clear();
    main.fileSaveAsResult = true;
    EXPECT_FALSE(w.FileSave(true));
    EXPECT_TRUE(main.calls.filter("FileSaveAs").isEmpty());
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].title, w.windowTitle());
    EXPECT_TRUE(boxes->shown[0].text.endsWith("\r\n\r\n"));
    EXPECT_EQ(entries(source), 2);
}

TEST_F(EditorFrameTest, SaveQuestionOnUnload)
{
    frmFreqListMDI w(main);
    auto d = bindList(w, {1e6, 2e6});
    d->Save(path("a.pkl"));
    bool cancel = false;
    w.OkToUnload(cancel);
    EXPECT_FALSE(cancel);
    EXPECT_TRUE(boxes->shown.empty());

    d->Points()->Add(3e6, 1);
    boxes->queueAnswer(corvana::vbCancel);
    w.OkToUnload(cancel);
    EXPECT_TRUE(cancel);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].style, corvana::vbYesNoCancel | corvana::vbQuestion);
    EXPECT_TRUE(boxes->shown[0].text.contains(w.windowTitle()));

    cancel = false;
    boxes->queueAnswer(corvana::vbNo);
    w.OkToUnload(cancel);
    EXPECT_FALSE(cancel);
    EXPECT_FALSE(d->Modified());
    EXPECT_EQ(d->Points()->Count(), 2);

    // Yes on a document that is not valid: the reasons, the window stays.
    d->Points()->Item(1)->setFrequency(5e6);
    boxes->shown.clear();
    boxes->queueAnswer(corvana::vbYes);
    w.OkToUnload(cancel);
    EXPECT_TRUE(cancel);
    ASSERT_EQ(boxes->shown.size(), 2u);
    EXPECT_EQ(boxes->shown[1].icon(), corvana::vbExclamation);
}

// Insert Row needs the grid active, no pending inserted row and room;
// Delete Row the grid and more than one point; Shift Level the grid and no
// inserted row.  Another active control disables all three.
TEST_F(EditorFrameTest, EditMenuEnabling)
{
    frmLimitLineMDI w(main);
    auto d = cvdata::NewLimitLine();
    d->Points()->Add(1e6, 40);
    w.setData(d);
    w.show();
    w.Activated();
    QApplication::setActiveWindow(&w);
    QAction* insert = w.MenuItem("mnuEditInsertRow");
    QAction* remove = w.MenuItem("mnuEditDeleteRow");
    QAction* shift = w.MenuItem("mnuEditShiftLevel");
    ASSERT_TRUE(insert && remove && shift);

    w.Grid()->setFocus();
    w.mnuEdit_Click();
    EXPECT_TRUE(insert->isEnabled());
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_TRUE(shift->isEnabled());

    d->Points()->Add(2e6, 40);
    w.Points().LoadRows();
    w.Grid()->setRow(1);
    w.InsertRow();
    w.Grid()->setFocus();
    w.mnuEdit_Click();
    EXPECT_FALSE(insert->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_FALSE(shift->isEnabled());

    w.txtTitle()->setFocus();
    w.mnuEdit_Click();
    EXPECT_FALSE(insert->isEnabled());
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(shift->isEnabled());

    // The frequency list has no Shift Level.
    frmFreqListMDI f(main);
    EXPECT_EQ(f.MenuItem("mnuEditShiftLevel"), nullptr);
}

TEST_F(EditorFrameTest, WindowMenuFollowsTheMdiSetting)
{
    struct Case {
        const char* stored;
        bool visible;
    } cases[] = {{nullptr, false}, {"False", false}, {"True", true}, {"yes", false}};
    for (const Case& c : cases) {
        if (c.stored)
            modRegistry::WriteSetting("Options", "MDI", c.stored);
        frmFreqListMDI w(main);
        EXPECT_FALSE(w.LoadFailed());
        EXPECT_EQ(w.MenuItem("mnuWindow")->isVisible(), c.visible) << (c.stored ? c.stored : "missing");
        // The load went on: the formatter and the texts are there.
        EXPECT_TRUE(w.Units());
        EXPECT_EQ(w.findChild<QLabel*>("lblData")->text(), modUtility::LoadResText(13398));
    }
}

// The row pass in pixels: content width = inner width - 300 twips, capped at
// 9120; one control spans 300 to it, two share it.
TEST_F(EditorFrameTest, RowPassMinimumAndMinimisedMain)
{
    frmLimitLineMDI w(main);
    w.show();
    w.Activated();
    w.resize(420, 400);   // 6300 twips: content 6000
    QApplication::processEvents();
    auto* txt = w.txtTitle();
    EXPECT_EQ(txt->x(), 20);
    EXPECT_EQ(txt->width(), 380);
    EXPECT_EQ(w.findChild<QLabel*>("lblUnit")->geometry().x(), 20);
    EXPECT_EQ(w.findChild<QLabel*>("lblUnit")->width(), 170);
    EXPECT_EQ(w.findChild<QLabel*>("lblInterpolation")->x(), 230);
    EXPECT_EQ(w.cmbInterpolation()->x(), 230);
    EXPECT_EQ(w.Grid()->width(), 380);
    // The grid reaches down to 630 twips above the window's bottom edge
    // plus the window frame: 750 - 480 - 120 = 150 twips (10 px) margin.
    EXPECT_EQ(w.fraScroll()->y() + w.Grid()->y() + w.Grid()->height(), 400 - 10);

    w.resize(1000, 600);
    QApplication::processEvents();
    EXPECT_EQ(txt->x() + txt->width(), 9120 / 15);

    w.resize(100, 100);
    QApplication::processEvents();
    EXPECT_EQ(w.size(), QSize(383, 349));

    const QRect before = txt->geometry();
    main.minimized = true;
    w.resize(500, 500);
    QApplication::processEvents();
    EXPECT_EQ(txt->geometry(), before);
}

TEST_F(EditorFrameTest, CaptionRule)
{
    EXPECT_EQ(EditorWindow::CaptionFor("Limit Line", "/data/EN 55032.lim"), "Limit Line - EN 55032");
    EXPECT_EQ(EditorWindow::CaptionFor("Limit Line", "/data/a.b"), "Limit Line - a.b");
    EXPECT_EQ(EditorWindow::CaptionFor("Limit Line", "/data/abcd"), "Limit Line - abcd");
    EXPECT_EQ(EditorWindow::CaptionFor("Limit Line", "abcde"), "Limit Line - a");
    frmFreqListMDI w(main);
    const QString caption = w.windowTitle();
    w.SetCaptionFromFile(QString());
    EXPECT_EQ(w.windowTitle(), caption);
}

// Unload: the document is detached, the toolbar states go, the assistant
// page is given back; a refused unload keeps everything.
TEST_F(EditorFrameTest, UnloadReleasesOnlyWhenNotCancelled)
{
    frmFreqListMDI w(main);
    auto d = bindList(w, {1e6});
    d->Points()->Add(2e6, 1);
    boxes->queueAnswer(corvana::vbCancel);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.ToolBarButtons());
    EXPECT_EQ(d->AttachCount(), 1);
    boxes->queueAnswer(corvana::vbNo);
    main.calls.clear();
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.ToolBarButtons());
    EXPECT_EQ(d->AttachCount(), 0);
    EXPECT_TRUE(main.calls.filter("ReleaseAssistant").size() == 1);
}

// Load hides the editor frame; every activation shows it, applies the
// window's toolbar states and selects its assistant page; Options follows
// the receiver; UpdateToolbar checks the View item and takes the sidebar's
// state from the main window.
TEST_F(EditorFrameTest, ActivationAndUpdateToolbar)
{
    main.calls.clear();
    frmFreqListMDI w(main);
    ASSERT_EQ(main.calls.filter("SetAssistant(4)").size(), 1);
    EXPECT_FALSE(w.fraScroll()->isVisibleTo(&w));
    main.calls.clear();
    w.Activated();
    EXPECT_TRUE(w.fraScroll()->isVisibleTo(&w));
    EXPECT_EQ(main.calls.filter("SelectAssistant(").size(), 1);
    EXPECT_FALSE(main.calls.filter("UpdateToolbarButtons").isEmpty());
    EXPECT_TRUE(w.MenuItem("mnuViewOptions")->isEnabled());

    main.mnuHelpSidebar()->setCheckable(true);
    main.mnuHelpSidebar()->setChecked(false);
    w.UpdateToolbar(false);
    EXPECT_FALSE(w.MenuItem("mnuViewToolbar")->isChecked());
    EXPECT_FALSE(w.MenuItem("mnuHelpSidebar")->isChecked());
    main.mnuHelpSidebar()->setChecked(true);
    w.UpdateToolbar(true);
    EXPECT_TRUE(w.MenuItem("mnuViewToolbar")->isChecked());
    EXPECT_TRUE(w.MenuItem("mnuHelpSidebar")->isChecked());

    // The Help menu names the program in its About item.
    w.MenuItem("mnuHelp")->menu()->aboutToShow();
    EXPECT_EQ(w.MenuItem("mnuHelpAbout")->text(), modUtility::LoadResText(3395, QStringList{modUtility::AppTitle()}));
}

// On the real grid: a frequency the list refuses, typed into the new-row
// line, beeps and keeps the editor open; abandoning it with Escape and
// leaving the grid leaves no point without frequency behind.
TEST_F(EditorFrameTest, RefusedNewPointAbandonedOnTheRealGrid)
{
    frmFreqListMDI w(main);
    auto d = bindList(w, {1e6, 2e6, 3e6});
    w.show();
    w.Activated();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    corvana::Grid* grid = w.Grid();
    grid->SetFocus();
    grid->setRow(4);
    grid->setCol(1);
    grid->setEditMode(1);
    ASSERT_EQ(grid->EditMode(), 1);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, "500 kHz");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(beeps->count, 1);
    EXPECT_EQ(grid->EditMode(), 1);
    EXPECT_EQ(d->Points()->Count(), 3);   // a refused point is not kept
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    w.CommitActiveControl();
    EXPECT_EQ(d->Points()->Count(), 3);
    EXPECT_TRUE(d->Validate(false));
}

// A load step that fails, with or without a text, fails the load: the
// factory drops the window instead of handing out one whose formatter and
// controls were never set up.
TEST_F(EditorFrameTest, AFailingLoadStepFailsTheLoadWhateverItsText)
{
    static std::function<void()> step;
    class StepWindow : public EditorWindow {
    public:
        StepWindow(docwindow::IMainWindow& m, QWidget* = nullptr) : EditorWindow(m, Kind(), true, "frmStep")
        {
            EditorLoad(step);
        }
        void setData(cvdata::CvPtr<cvdata::ICvDocument>) override {}
        cvdata::CvPtr<cvdata::ICvDocument> Data() const override { return nullptr; }

    private:
        static EditorKind Kind()
        {
            EditorKind kind;
            kind.docType = modUtility::dtFrequencyList;
            kind.captionTextId = 10012;
            kind.saveQuestionTextId = 13400;
            return kind;
        }
    };
    struct Case {
        const char* name;
        std::function<void()> step;
        bool fails;
        QString error;
    } cases[] = {
        {"no failure", [] {}, false, ""},
        {"with a text", [] { throw corvana::CorvanaError(5, "Step failed."); }, true, "Step failed."},
        {"without a text", [] { throw corvana::CorvanaError(5, QString()); }, true, ""},
        {"not a std::exception", [] { throw 7; }, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        step = c.step;
        {
            StepWindow w(main);
            EXPECT_EQ(w.LoadFailed(), c.fails);
            EXPECT_EQ(w.LoadError(), c.error);
        }
        docwindow::IDocumentWindow* made = nullptr;
        bool thrown = false;
        try {
            made = docwindow::LoadedWindowMaker<StepWindow>()(main, nullptr);
        } catch (const corvana::CorvanaError&) {
            thrown = true;
        }
        EXPECT_EQ(thrown, c.fails);
        delete made;
    }
}
