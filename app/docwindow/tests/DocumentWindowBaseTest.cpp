/*
 * Checks the behaviour that document windows share, from load through activation to unload, along
 * with their menus, refused drops and MDI frames, and the maker that discards a window whose load
 * failed. Typically a test builds a window on a MainWindowDouble, clears `main.calls`, triggers
 * one step and compares the recorded texts, so extra calls and a changed order fail too. Page
 * numbers in those texts come from the double's counter, which starts at 1 for each new double.
 * Toolbar results depend on `main.activeForm`, which the tests set by hand.
 */
#include "DocwindowFixture.h"
#include "WindowFactory.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QToolBar>

#include <memory>

using namespace docwindow;
using namespace docwindow::testing;

namespace {

class Frame : public SettingsFolder {};

// Flattens a state list into plain numbers so that one comparison covers all positions; the list's
// items count from 1.
QList<int32_t> statesOf(const cvdata::ICvList& list)
{
    QList<int32_t> out;
    for (int i = 1; i <= list.Count(); ++i)
        out << list.Item(i)->Value().toInt();
    return out;
}

} // namespace

TEST_F(Frame, LoadBuildsTheStateListTakesThePageAndReadsTheMDIFlag)
{
    struct Case {
        const char* stored;  // nullptr: key missing
        bool flag;
    };
    // "True" in either spelling shown and "-1" switch the flag on; a missing key, an empty text
    // and a text that is no boolean all count as off.
    const Case cases[] = {{nullptr, false}, {"True", true}, {"true", true}, {"False", false},
                          {"-1", true},     {"0", false},   {"", false},    {"abc", false}};
    for (const Case& c : cases) {
        if (c.stored)
            modRegistry::WriteSetting("Options", "MDI", c.stored);
        else
            modRegistry::RemoveSetting("Options", "MDI");
        // A new double for each case restarts the page counter, which is why AssistantIndex() is 1
        // in every round.
        MainWindowDouble main;
        FixtureWindow w(main, true);
        EXPECT_EQ(w.MDIFlag(), c.flag) << (c.stored ? c.stored : "(missing)");
        EXPECT_EQ(w.items.mnuWindow->menuAction()->isVisible(), c.flag);
        // Comparing the whole list also proves that loading does not update the toolbar; that
        // waits for Activated().
        EXPECT_EQ(main.calls, QStringList{"SetAssistant(5)"});
        EXPECT_EQ(w.AssistantIndex(), 1);
        ASSERT_TRUE(w.ToolBarButtons());
        const auto& list = *w.ToolBarButtons();
        ASSERT_EQ(list.Count(), 29);
        for (int i = 1; i <= 29; ++i)
            EXPECT_EQ(list.Item(i)->Key(), ToolbarKeys()[i - 1]);
        // These are the table editor states: 3 (enabled and visible) at positions 1, 2, 5, 6 and
        // 7. Position 7, "Save", is where they differ from the main window's list, which has 2
        // there, so later tests watch that button.
        EXPECT_EQ(statesOf(list), (QList<int32_t>{3, 3, 0, 0, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0,
                                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(w.size(), QSize(kEditorWidthPx, kEditorHeightPx));
        EXPECT_EQ(w.minimumSize(), QSize(kEditorWidthPx, kEditorHeightPx));
    }
}

TEST_F(Frame, MeasurementAndReportRolesTakeNoPageAtLoad)
{
    MainWindowDouble main;
    FixtureWindow measurement(main, false, DocumentWindowBase::FrameRole::Measurement);
    FixtureWindow report(main, true, DocumentWindowBase::FrameRole::Report);
    EXPECT_TRUE(main.calls.isEmpty());
    EXPECT_EQ(measurement.minimumSize(), QSize(0, 0));  // the measurement window sets its own
    EXPECT_EQ(report.minimumSize(), QSize(kEditorWidthPx, kEditorHeightPx));
}

TEST_F(Frame, ActivationGreysOptionsWhileTheReceiverIsBusyThenUpdatesToolbarAndPage)
{
    MainWindowDouble main;
    FixtureWindow w(main, true);
    // The double does not notice activation. Without this line UpdateToolbarButtons would apply
    // the main window's states and "Save" would stay greyed.
    main.activeForm = &w;
    main.calls.clear();
    main.Receiver()->setBusy(true);
    w.Activated();
    EXPECT_FALSE(w.items.mnuViewOptions->isEnabled());
    EXPECT_EQ(main.calls, (QStringList{"UpdateToolbarButtons(1)", "SelectAssistant(1)"}));
    // The toolbar now shows the window's states: "Save" usable.
    EXPECT_TRUE(main.tlbMenu()->actions()[6]->isEnabled());
    main.Receiver()->setBusy(false);
    // Activated() passes the main window's View > Toolbar check on as the visibility, so switching
    // to a window does not bring back a toolbar the user has hidden: unchecked gives
    // UpdateToolbarButtons(0).
    main.mnuViewToolbar()->setChecked(false);
    main.calls.clear();
    w.Activated();
    EXPECT_TRUE(w.items.mnuViewOptions->isEnabled());
    EXPECT_EQ(main.calls, (QStringList{"UpdateToolbarButtons(0)", "SelectAssistant(1)"}));

    // The check is still off from the step above, hence the 0 again. A report window has no page,
    // so no SelectAssistant call follows.
    FixtureWindow report(main, true, DocumentWindowBase::FrameRole::Report);
    main.calls.clear();
    report.Activated();
    EXPECT_EQ(main.calls, QStringList{"UpdateToolbarButtons(0)"});
}

TEST_F(Frame, ACancelledUnloadKeepsEverything)
{
    MainWindowDouble main;
    FixtureWindow w(main, true);
    auto line = cvdata::NewLimitLine();
    w.setData(line);
    w.refuseUnload = true;
    main.calls.clear();
    EXPECT_FALSE(w.close());
    // The pending edit is finished and the question asked once each. The refusal then stops the
    // unload before its first lasting step, so the data stays attached, the state list stays and
    // the main window hears nothing.
    EXPECT_EQ(w.finishEditCalls, 1);
    EXPECT_EQ(w.okToUnloadCalls, 1);
    EXPECT_EQ(w.releaseCalls, 0);
    EXPECT_EQ(line->AttachCount(), 1);
    EXPECT_TRUE(w.ToolBarButtons());
    EXPECT_TRUE(main.calls.isEmpty());
}

TEST_F(Frame, UnloadDetachesReleasesAndTheToolbarFallsBackToTheMainWindowsStates)
{
    MainWindowDouble main;
    // Made without a parent and deleted by hand, because the checks below still read the window
    // after it has closed.
    auto* w = new FixtureWindow(main, true);
    auto line = cvdata::NewLimitLine();
    w->setData(line);
    main.activeForm = w;  // still the active window while it closes
    w->Activated();
    ASSERT_TRUE(main.tlbMenu()->actions()[6]->isEnabled());
    main.calls.clear();
    EXPECT_TRUE(w->close());
    EXPECT_EQ(line->AttachCount(), 0);
    EXPECT_EQ(w->releaseCalls, 1);
    // The window must give up its list before it asks for the toolbar update. It is still
    // `main.activeForm` at that moment, and only a window without a usable list makes
    // ActiveToolbarStates fall back to the main window's states.
    EXPECT_EQ(w->ToolBarButtons(), nullptr);
    EXPECT_EQ(main.calls, (QStringList{"UpdateToolbarButtons(1)", "ReleaseAssistant(1)"}));
    // "Save" back to the main window's greyed state.
    EXPECT_FALSE(main.tlbMenu()->actions()[6]->isEnabled());
    // The main window's state for this position is 2: bit 1 is set, so the button is visible, and
    // bit 0 is clear, so it is disabled.
    EXPECT_TRUE(main.tlbMenu()->actions()[6]->isVisible());
    // A second close request runs no step again.
    main.calls.clear();
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(main.calls.isEmpty());
    // The double holds a plain pointer, so it is cleared before the window it points to is
    // deleted.
    main.activeForm = nullptr;
    delete w;
}

TEST_F(Frame, AWindowThatNeverTookAPageLeavesTheMainWindowsPageAlone)
{
    MainWindowDouble main;
    FixtureWindow measurement(main, false, DocumentWindowBase::FrameRole::Measurement);
    main.calls.clear();
    EXPECT_TRUE(measurement.close());
    // Matches on the start of the text, so that a release with any index would fail the test,
    // including that of a page the window never took.
    for (const QString& call : main.calls)
        EXPECT_FALSE(call.startsWith("ReleaseAssistant")) << call.toStdString();
    EXPECT_TRUE(main.calls.contains("UpdateToolbarButtons(1)"));
}

TEST_F(Frame, TheReportRoleOnlyUpdatesTheToolbarOnUnload)
{
    MainWindowDouble main;
    FixtureWindow report(main, true, DocumentWindowBase::FrameRole::Report);
    main.calls.clear();
    EXPECT_TRUE(report.close());
    // The report role skips the release step as well as the page, which the zero releaseCalls
    // below confirms.
    EXPECT_EQ(main.calls, QStringList{"UpdateToolbarButtons(1)"});
    EXPECT_EQ(report.releaseCalls, 0);
}

TEST_F(Frame, DropsAreTakenByTheWindowAndRefused)
{
    // Qt hands a drag to the nearest widget that accepts drops; the window
    // must be that widget, so the main window (which opens dropped files)
    // never sees it.
    MainWindowDouble main;
    // The parent accepts drops here, so it could take the drag if the window did not refuse it
    // itself.
    main.setAcceptDrops(true);
    auto* w = new FixtureWindow(main, true, DocumentWindowBase::FrameRole::Editor, &main);
    EXPECT_TRUE(w->acceptDrops());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/data/a.set")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    EXPECT_FALSE(enter.isAccepted());
    // The refused enter event also has to drop the proposed copy, so that no action is left on
    // offer.
    EXPECT_EQ(enter.dropAction(), Qt::IgnoreAction);
    QDragMoveEvent move(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    EXPECT_FALSE(move.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drop);
    EXPECT_FALSE(drop.isAccepted());
}

TEST_F(Frame, MenuItemsForwardToTheMainWindow)
{
    MainWindowDouble main;
    FixtureWindow w(main, true);
    const FrameMenus& m = w.items;
    // Each text holds the complete call with its arguments: "FileNew(0,1,0)" means not the first
    // window, measurement included, kind 0. The "-" in "FileOpen(-,0,0)" shows that Open passes no
    // index, unlike a recently used item.
    const std::pair<QAction*, const char*> cases[] = {
        {m.mnuFileNew, "FileNew(0,1,0)"},
        {m.mnuFileOpen, "FileOpen(-,0,0)"},
        {m.mnuFileExit, "mnuFileExit_Click()"},
        {m.mnuViewOptions, "ViewOptions()"},
        {m.mnuViewToolbar, "UpdateToolbarButtons(0)"},  // the opposite of the main window's check
        {m.mnuHelpContents, "mnuHelpContents_Click()"},
        {m.mnuHelpIndex, "mnuHelpIndex_Click()"},
        {m.mnuHelpSearch, "mnuHelpSearch_Click()"},
        {m.mnuHelpTechnicalSupport, "TechnicalSupport()"},
        {m.mnuHelpOnTheWeb, "OnTheWeb()"},
        {m.mnuHelpAbout, "mnuHelpAbout_Click()"},
        {m.mnuHelpSidebar, "setHelpSidebarVisible(0)"},
        {m.mnuWindowCascade, "Arrange(0)"},
        {m.mnuWindowTileHorizontally, "Arrange(1)"},
        {m.mnuWindowTileVertically, "Arrange(2)"},
        {m.mnuWindowArrangeIcons, "Arrange(3)"},
    };
    for (const auto& [action, call] : cases) {
        main.calls.clear();
        // Set again for each case because UpdateToolbarButtons changes this check in the double;
        // the Toolbar case expects 0 only when it starts from a checked state.
        main.mnuViewToolbar()->setChecked(true);
        action->trigger();
        EXPECT_EQ(main.calls, QStringList{call}) << action->text().toStdString();
    }
    // Left behind by the Sidebar case above, which turned the initially checked sidebar off.
    EXPECT_FALSE(main.HelpSidebarVisible());
    EXPECT_EQ(w.Menus().size(), 4);

    // Emitting the signal stands in for opening the menu, so the About text is read as a user
    // would find it.
    emit m.mnuHelp->aboutToShow();
    EXPECT_EQ(m.mnuHelpAbout->text(), modUtility::LoadResText(3395, QStringList{modUtility::AppTitle()}));
    EXPECT_TRUE(m.mnuHelpAbout->text().contains(modUtility::AppTitle()));
}

TEST_F(Frame, RecentlyUsedItemsFollowTheMainWindowsList)
{
    MainWindowDouble main;
    FixtureWindow w(main, true);
    // Looked up by object name, because the checks use the separator that belongs to the recently
    // used items and not just any separator in the menu.
    const auto separator = [&] { return w.items.mnuFile->findChild<QAction*>("mnuFileSep3"); };
    ASSERT_TRUE(separator());
    EXPECT_TRUE(w.MRUItems().isEmpty());
    EXPECT_FALSE(separator()->isVisible());
    w.UpdateMRUMenu({"/d/R&D.set", "/d/b.lim", "/d/c.pkl"});
    ASSERT_EQ(w.MRUItems().size(), 3);
    EXPECT_EQ(w.MRUItems()[0]->text(), "/d/R&&D.set");  // "&" shown as it is
    EXPECT_EQ(w.MRUItems()[2]->text(), "/d/c.pkl");
    EXPECT_TRUE(separator()->isVisible());
    // They stand between their separator and Exit, newest first.
    const QList<QAction*> fileItems = w.items.mnuFile->actions();
    const qsizetype first = fileItems.indexOf(separator());
    ASSERT_GE(first, 0);
    // From the separator to the end there are five actions: the separator itself, three files and
    // Exit.
    ASSERT_EQ(fileItems.size(), first + 5);
    EXPECT_EQ(fileItems.mid(first + 1, 3), w.MRUItems());
    EXPECT_EQ(fileItems.last(), w.items.mnuFileExit);
    main.calls.clear();
    w.MRUItems()[1]->trigger();
    // The index handed to FileOpen counts from 0, so the second item sends 1.
    EXPECT_EQ(main.calls, QStringList{"FileOpen(1,0,0)"});
    // A shorter list must remove the surplus items and not just rename the first one.
    w.UpdateMRUMenu({"/d/b.lim"});
    ASSERT_EQ(w.MRUItems().size(), 1);
    EXPECT_EQ(w.MRUItems()[0]->text(), "/d/b.lim");
    w.UpdateMRUMenu({});
    EXPECT_TRUE(w.MRUItems().isEmpty());
    EXPECT_FALSE(separator()->isVisible());
}

TEST_F(Frame, AWindowThatClosesItselfTakesItsMdiFrameAlong)
{
    MainWindowDouble main;
    QMdiArea area;
    auto* w = new FixtureWindow(main, true);
    QMdiSubWindow* frame = area.addSubWindow(w);
    // The frame deletes itself once a close is accepted, and its window with it, so the number of
    // subwindows shows whether the close went through.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->show();
    area.show();
    ASSERT_EQ(area.subWindowList().size(), 1);
    w->refuseUnload = true;
    w->close();
    // Lets the event loop finish what the close may have left to it before the subwindows are
    // counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(area.subWindowList().size(), 1);  // refused: all stays
    w->refuseUnload = false;
    w->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.subWindowList().isEmpty());
    // Closing through the frame runs the window's steps once.
    auto* second = new FixtureWindow(main, true);
    QMdiSubWindow* frame2 = area.addSubWindow(second);
    frame2->setAttribute(Qt::WA_DeleteOnClose);
    frame2->show();
    main.calls.clear();
    frame2->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.subWindowList().isEmpty());
    // The first window took page 1 from this double and the second took page 2. A count of 1 shows
    // that the frame and the window did not both run the unload steps.
    EXPECT_EQ(main.calls.count("ReleaseAssistant(2)"), 1);
}

namespace {

// A window whose load outcome the test chooses; counts the living ones.
class LoadingWindow : public FixtureWindow {
public:
    LoadingWindow(IMainWindow& main, QWidget* parent) : FixtureWindow(main, false, FrameRole::Editor, parent) { ++alive; }
    ~LoadingWindow() override { --alive; }
    // The error text alone decides the outcome: any text means a failed load, an empty one a good
    // load.
    bool LoadFailed() const { return !error.isEmpty(); }
    QString LoadError() const { return error; }
    // Static, because the maker constructs the window and checks it in one go; the test has no
    // instance to prepare beforehand.
    static inline QString error;
    static inline int alive = 0;
};

} // namespace

TEST(LoadedWindowMaker, HandsOutLoadedWindowsAndDropsOnesWhoseLoadFailed)
{
    MainWindowDouble main;
    DocumentWindowFactory factory;
    factory.Register(5, false, LoadedWindowMaker<LoadingWindow>());

    LoadingWindow::error = QStringLiteral("The file is not a scan setup.");
    try {
        factory.Create(5, false, main, nullptr);
        ADD_FAILURE() << "a failed load was handed out";
    } catch (const corvana::CorvanaError& e) {
        EXPECT_EQ(e.number(), 5);
        EXPECT_EQ(e.description(), LoadingWindow::error);
    }
    // The maker deletes the window before it throws, so no half-built one is left even though the
    // caller never got a pointer.
    EXPECT_EQ(LoadingWindow::alive, 0);

    LoadingWindow::error.clear();
    // Without a parent widget nothing else would delete the window, so the test owns it.
    std::unique_ptr<IDocumentWindow> window(factory.Create(5, false, main, nullptr));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(LoadingWindow::alive, 1);
    window.reset();
    EXPECT_EQ(LoadingWindow::alive, 0);
}
