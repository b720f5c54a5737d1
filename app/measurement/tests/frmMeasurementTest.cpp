// The measurement window's frame: loading, binding, closing, saving, menus
// and toolbar dispatch, on the simulated receiver.
#include "WindowFixture.h"

#include <QCloseEvent>
#include <QFile>
#include <QToolBar>

using namespace measurement;

namespace {

class Window : public WindowFixture {};

TEST_F(Window, LoadsWithTheToolbarStatesAndBindsTheMeasurement)
{
    open(nullptr);
    EXPECT_EQ(window->AssistantIndex(), 0);
    ASSERT_EQ(window->ToolBarButtons()->Count(), 29);
    EXPECT_EQ(state("New Report"), 0);
    EXPECT_EQ(state("Continue"), 0);
    EXPECT_EQ(state("End"), 2);
    EXPECT_EQ(state("Final Measurement"), 2);
    EXPECT_FALSE(item("mnuScan")->isEnabled());
    EXPECT_EQ(item("mnuAnalysePeakSearch")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(item("mnuFileSave")->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F12));
    EXPECT_FALSE(item("mnuWindow")->isVisible());

    auto m = newMeasurement();
    window->setData(m);
    EXPECT_EQ(window->Data(), m);
    EXPECT_EQ(m->CallBack(), static_cast<cvdata::ICvCallBack*>(window));
    EXPECT_EQ(m->AttachCount(), 1);
    EXPECT_TRUE(item("mnuScan")->isEnabled());
    EXPECT_GT(window->AssistantIndex(), 0);
    const auto& s = window->Graph().State();
    ASSERT_EQ(s.mdblZoom.size(), 1u);
    EXPECT_EQ(s.mdblZoom[0].start, m->StartFrequency());
    EXPECT_EQ(s.mdblZoom[0].stop, m->StopFrequency());
    for (int i = 1; i <= 3; ++i) {
        const auto& marker = s.mobjMarkers.Item(i);
        EXPECT_FALSE(marker.Enabled());
        EXPECT_TRUE(marker.Locked());
        EXPECT_EQ(marker.Delta(), i != 1);
        EXPECT_EQ(marker.Frequency(), m->StartFrequency());
    }
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(window->windowTitle().isEmpty() || !window->windowTitle().contains(".set"));
    // Start shown and usable, the rest of the scan keys as the measurement allows.
    EXPECT_EQ(state("Start"), 3);
    EXPECT_EQ(state("End"), 2);
    EXPECT_EQ(state("Pause"), 0);
}

TEST_F(Window, WindowMenuFollowsTheMdiFlag)
{
    modRegistry::WriteSetting("Options", "MDI", "True");
    open(nullptr, true);
    EXPECT_TRUE(item("mnuWindow")->isVisible());
    closeWindow();
    modRegistry::WriteSetting("Options", "MDI", "maybe");
    open(nullptr);
    EXPECT_FALSE(item("mnuWindow")->isVisible());
    // The load went through to the end: the grid has its seven columns and widths.
    EXPECT_EQ(grid().Columns().Count(), 7);
    EXPECT_EQ(grid().Columns().Item(2).Width(), 81 * 15);
}

TEST_F(Window, InitialSizeFollowsTheMainWindow)
{
    main->scaleSize = QSize(12000 / 15, 8000 / 15);
    open(nullptr, false, false);
    EXPECT_EQ(window->width(), 9420 / 15);
    EXPECT_EQ(window->height(), 8000 / 15);
}

TEST_F(Window, ViewSubrangeBoundariesSetting)
{
    const std::pair<const char*, bool> cases[] = {{"True", true}, {"yes", false}, {"", false}, {"false", false}};
    for (const auto& [text, expected] : cases) {
        modRegistry::WriteSetting("Measurement Settings", "View Subrange Boundaries", text);
        EXPECT_EQ(frmMeasurement::GetViewSubrangeBoundaries(), expected) << text;
    }
}

} // namespace
