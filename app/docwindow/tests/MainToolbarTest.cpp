/*
 * Checks the main toolbar from three sides: the buttons it is built with, the states shown on
 * them, and where a click ends up. The main window double stands in for the application and
 * records the calls it receives, while its activeForm decides whether the toolbar follows a
 * document window or the main window's own states. A button state is a pair of bits, bit 0 for
 * enabled and bit 1 for visible, and the toolbar's enabled flag acts on top of them.
 */
#include "DocwindowFixture.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

using namespace docwindow;
using namespace docwindow::testing;

namespace {

// A class of its own gives these tests the suite name Toolbar while they keep the shared fixture's
// setup and teardown.
class Toolbar : public SettingsFolder {};

// Finds a toolbar action by its key property, and gives null when there is none. The tests use the
// result without a check, so the key must be one the toolbar has.
QAction* button(MainWindowDouble& main, const QString& key)
{
    for (QAction* a : main.tlbMenu()->actions())
        if (a->property("key").toString() == key)
            return a;
    return nullptr;
}

} // namespace

TEST_F(Toolbar, TheTwentyNineButtonsWithTheirKeysTextIdsAndTheContinueMenu)
{
    QToolBar bar;
    AddMainToolbarButtons(&bar);
    const auto actions = bar.actions();
    // Must stop the test on failure, because the lines below index up to 28.
    ASSERT_EQ(actions.size(), 29);
    for (int i = 0; i < 29; ++i)
        EXPECT_EQ(actions[i]->property("key").toString(), ToolbarKeys()[i]);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[0]->property("tag").toString(), "11000");
    EXPECT_EQ(actions[28]->property("tag").toString(), "11042");
    ASSERT_TRUE(actions[12]->menu());
    const auto items = actions[12]->menu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->property("key").toString(), "from Frequency");
    EXPECT_EQ(items[1]->property("tag").toString(), "11020");
    // The scan graph presses the marker buttons: only they keep a pressed state.
    for (int i = 0; i < 29; ++i)
        EXPECT_EQ(actions[i]->isCheckable(), i >= 16 && i <= 18) << i;
}

TEST_F(Toolbar, WithNoWindowTheMainWindowsStatesShow)
{
    // No activeForm is set, so the states come from the main window itself.
    MainWindowDouble main;
    main.UpdateToolbarButtons(true);
    QStringList shown;
    // Collects in toolbar order, so the comparison below checks the order of the visible buttons
    // as well as their states.
    for (QAction* a : main.tlbMenu()->actions())
        if (a->isVisible())
            shown << a->property("key").toString() + (a->isEnabled() ? "" : " (grey)");
    EXPECT_EQ(shown, (QStringList{"New Measurement", "Sep1", "New", "Open", "Save (grey)"}));
    EXPECT_FALSE(main.reportBarVisible);
}

TEST_F(Toolbar, StatesEnabledFlagAndReportBar)
{
    // Declared before the window because the window is built on a reference to it, and locals are
    // destroyed in reverse order.
    MainWindowDouble main;
    FixtureWindow w(main, true);
    main.activeForm = &w;
    struct Case {
        int32_t state;
        bool toolbarEnabled, enabled, visible;
    };
    // State 3 has both bits, so Start is visible and enabled; with the toolbar flag off it stays
    // visible but turns grey. State 1 has only the enabled bit, so the button stays hidden.
    const Case cases[] = {{0, true, false, false}, {1, true, true, false}, {2, true, false, true},
                          {3, true, true, true},   {3, false, false, true}, {2, false, false, true}};
    for (const Case& c : cases) {
        w.SetButtonState("Start", c.state);
        main.setToolbarEnabled(c.toolbarEnabled);
        QAction* start = button(main, "Start");
        // A hidden action reports itself disabled too; only the state of a shown one tells.
        EXPECT_EQ(start->isVisible(), c.visible) << c.state;
        if (c.visible) {
            EXPECT_EQ(start->isEnabled(), c.enabled) << c.state << c.toolbarEnabled;
        }
    }
    // Setting the flag True again enables exactly the buttons with bit 0.
    main.setToolbarEnabled(true);
    EXPECT_TRUE(button(main, "Save")->isEnabled());
    EXPECT_FALSE(button(main, "Print")->isVisible());

    // A report window's states are all 0: every button hidden, report bar shown.
    for (const QString& key : ToolbarKeys())
        w.SetButtonState(key, 0);
    main.UpdateToolbarButtons(true);
    EXPECT_TRUE(main.reportBarVisible);
    for (QAction* a : main.tlbMenu()->actions())
        EXPECT_FALSE(a->isVisible());

    // Hiding the toolbar clears the View > Toolbar check and still applies states.
    w.SetButtonState("New", 3);
    main.UpdateToolbarButtons(false);
    EXPECT_FALSE(main.mnuViewToolbar()->isChecked());
    EXPECT_TRUE(button(main, "New")->isVisible());
    EXPECT_FALSE(main.reportBarVisible);
}

TEST_F(Toolbar, AListWithoutAKeyRaisesItsErrorAndAFailingWindowFallsBack)
{
    QToolBar bar;
    AddMainToolbarButtons(&bar);
    // Holds one key only, so the lookup for another button finds nothing and has to raise an error
    // instead of leaving that button as it was.
    auto partial = cvdata::NewList();
    partial->Add(QVariant(3), "New Measurement");
    EXPECT_ANY_THROW(ApplyToolbarStates(bar, *partial, true));

    class Failing : public FixtureWindow {
    public:
        using FixtureWindow::FixtureWindow;
        // Not in force while the FixtureWindow constructor runs, so building the window cannot
        // throw from here; the error comes when the states are asked for later.
        cvdata::CvPtr<cvdata::ICvList> ToolBarButtons() const override { throw std::runtime_error("gone"); }
    };
    MainWindowDouble main;
    Failing w(main, true);
    // The exception must not escape: a window that fails is treated like no window, and the main
    // window's list is used for both.
    EXPECT_EQ(ActiveToolbarStates(&w, main.MDIToolBarButtons()), main.MDIToolBarButtons());
    EXPECT_EQ(ActiveToolbarStates(nullptr, main.MDIToolBarButtons()), main.MDIToolBarButtons());
}

TEST_F(Toolbar, ClicksGoToTheActiveWindowElseOnlyThreeKeysWork)
{
    MainWindowDouble main;
    struct Case {
        const char* key;
        const char* call;  // "" when nothing runs
    };
    // Without an active window only the first three keys lead to a call; Save and Start must be
    // ignored silently.
    const Case cases[] = {{"New Measurement", "FileNewMeasurement()"},
                          {"New", "FileNew(0,1,0)"},
                          {"Open", "FileOpen(-,0,0)"},
                          {"Save", ""},
                          {"Start", ""}};
    for (const Case& c : cases) {
        main.calls.clear();
        ForwardToolbarClick(main, button(main, c.key));
        // Tests the first character of the text: "" starts with the terminating zero, so the
        // expected list is empty rather than a list holding one empty string.
        EXPECT_EQ(main.calls, *c.call ? QStringList{c.call} : QStringList{}) << c.key;
    }
    QAction* fromPause = button(main, "Continue")->menu()->actions()[1];
    main.calls.clear();
    ForwardToolbarMenuClick(main, fromPause);
    EXPECT_TRUE(main.calls.isEmpty());

    FixtureWindow w(main, false);
    main.activeForm = &w;
    // Cleared after the window is built, so that anything recorded while building it does not
    // count. From here on the main window must receive nothing, not even for New, which it handled
    // itself above.
    main.calls.clear();
    ForwardToolbarClick(main, button(main, "New"));
    ForwardToolbarClick(main, button(main, "Start"));
    ForwardToolbarMenuClick(main, fromPause);
    EXPECT_TRUE(main.calls.isEmpty());
    EXPECT_EQ(w.clicked, (QStringList{"New", "Start"}));
    EXPECT_EQ(w.menuClicked, QStringList{"from Pause"});
}
