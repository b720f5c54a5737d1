// The pane and plot geometry as pure functions, and the splitter limits.
#include "ScanGraphLayout.h"

#include <gtest/gtest.h>

namespace scangraph {
namespace {

PaneInput Both(int mode, double w, double h)
{
    PaneInput in;
    in.innerWidth = w;
    in.innerHeight = h;
    in.outerWidth = w + 120;
    in.outerHeight = h + 400;
    in.splitMode = mode;
    in.bound = true;
    return in;
}

TEST(PaneGeometry, SideBySideKeepsTheChartAtLeast2500)
{
    PaneInput in = Both(0, 7000, 6000);
    in.splitX = 6000;
    const PaneLayout L = ArrangePaneGeometry(in);
    ASSERT_TRUE(L.laidOut);
    EXPECT_EQ(*L.picPeakList, QRect(2500, 0, 4500, 6000));
    EXPECT_EQ(*L.chart, QRect(0, 225, 2500, 5775));
    EXPECT_EQ(*L.lblScanGraph, QRect(0, 0, 2500, 225));
    EXPECT_EQ(*L.lblPeakList, QRect(90, 0, 4410, 225));
    EXPECT_EQ(*L.gexPeakList, QRect(90, 225, 4410, 5775));
    EXPECT_EQ(*L.picDrag, QRect(0, 0, 90, 6000));
    EXPECT_EQ(*L.shaDrag0, QLine(15, 0, 15, 6000));
    EXPECT_EQ(*L.shaDrag1, QLine(75, 0, 75, 6000));
    EXPECT_EQ(*L.recordSplitX, 4500);
}

TEST(PaneGeometry, OnlyTheChildWindowHoldsThePeakListAt1000)
{
    for (bool mdi : {true, false}) {
        PaneInput in = Both(0, 8000, 6000);
        in.splitX = 600;
        in.mdi = mdi;
        const PaneLayout L = ArrangePaneGeometry(in);
        EXPECT_EQ(L.picPeakList->width(), mdi ? 1000 : 600) << mdi;
        EXPECT_EQ(L.chart->width(), mdi ? 7000 : 7400) << mdi;
    }
}

TEST(PaneGeometry, StackedKeepsTheScanGraphPaneAt2000)
{
    PaneInput in = Both(1, 8000, 6000);
    in.splitY = 5000;
    const PaneLayout L = ArrangePaneGeometry(in);
    EXPECT_EQ(*L.picPeakList, QRect(0, 2000, 8000, 4000));
    EXPECT_EQ(*L.lblScanGraph, QRect(0, 0, 8000, 225));
    EXPECT_EQ(*L.chart, QRect(0, 225, 8000, 1775));
    EXPECT_EQ(*L.lblPeakList, QRect(0, 120, 8000, 225));
    EXPECT_EQ(*L.gexPeakList, QRect(0, 345, 8000, 3655));
    EXPECT_EQ(*L.picDrag, QRect(0, 0, 8000, 120));
    EXPECT_EQ(*L.shaDrag1, QLine(0, 105, 8000, 105));
    EXPECT_EQ(*L.recordSplitY, 4000);
}

TEST(PaneGeometry, LeastSizesAndStates)
{
    // A normal window 3000 wide is widened before the layout.
    PaneInput normal = Both(1, 3000, 6000);
    normal.outerWidth = 3120;
    PaneLayout L = ArrangePaneGeometry(normal);
    ASSERT_TRUE(L.minimumOuter);
    EXPECT_EQ(L.minimumOuter->width(), 5745);
    EXPECT_EQ(L.W, 4915);
    // A maximised one is laid out as if 4915 wide, beyond what shows.
    PaneInput max = normal;
    max.state = FormState::Maximized;
    max.innerHeight = 4000;
    L = ArrangePaneGeometry(max);
    EXPECT_FALSE(L.minimumOuter);
    EXPECT_EQ(L.W, 4915);
    EXPECT_EQ(L.H, 4395);
    EXPECT_EQ(L.chart->width(), 4915);
    // Normal state: the height counts as at least 4140.
    normal.innerHeight = 1000;
    EXPECT_EQ(ArrangePaneGeometry(normal).H, 4140);
    // Minimised, or the main window minimised: nothing is laid out.
    PaneInput min = Both(1, 8000, 6000);
    min.state = FormState::Minimized;
    EXPECT_FALSE(ArrangePaneGeometry(min).laidOut);
    min.state = FormState::Normal;
    min.mainMinimized = true;
    L = ArrangePaneGeometry(min);
    EXPECT_FALSE(L.laidOut);
    EXPECT_FALSE(L.chart);
    // Half to even: 8000.5 counts as 8000, 8001.5 as 8002.
    PaneInput odd = Both(1, 8000.5, 6001.5);
    EXPECT_EQ(ArrangePaneGeometry(odd).W, 8000);
    EXPECT_EQ(ArrangePaneGeometry(odd).H, 6002);
}

TEST(PaneGeometry, EitherPaneAlone)
{
    PaneInput graphOnly = Both(1, 8000, 6000);
    graphOnly.viewPeakList = false;
    PaneLayout L = ArrangePaneGeometry(graphOnly);
    EXPECT_EQ(*L.chart, QRect(0, 225, 8000, 5775));
    EXPECT_EQ(*L.picPeakListTop, 225);
    EXPECT_FALSE(L.picPeakList);
    EXPECT_TRUE(L.peakListToBack);
    EXPECT_FALSE(L.dragVisible);
    EXPECT_FALSE(L.gridVisible);
    EXPECT_TRUE(L.focusChart);
    EXPECT_FALSE(L.recordSplitX);

    for (int mode : {0, 1}) {
        PaneInput listOnly = Both(mode, 8000, 6000);
        listOnly.viewScanGraph = false;
        L = ArrangePaneGeometry(listOnly);
        EXPECT_EQ(*L.picPeakList, QRect(0, 0, 8000, 6000));
        EXPECT_EQ(*L.lblPeakList, QRect(0, 0, 8000, 225));
        EXPECT_EQ(*L.gexPeakList, QRect(0, 225, 8000, 5775));
        EXPECT_EQ(*L.dragOutOfSight, mode == 0 ? QPoint(-1000, 0) : QPoint(0, -1000));
        EXPECT_FALSE(L.tabStops);
        EXPECT_FALSE(L.chartVisible);
        EXPECT_TRUE(L.focusGrid);
    }
}

TEST(PlotGeometry, TextObjectsMakeRoomAboveAndBesideThePlot)
{
    PlotInput in;
    in.chartWidthTwips = 9000;   // 600 px
    in.chartHeightTwips = 6000;  // 400 px
    PlotLayout L = ArrangePlotGeometry(in);
    EXPECT_EQ(L.plotPosition, QPoint(0, 0));
    EXPECT_EQ(L.plotSize, QSize(600, 370));

    in.hasObjects = true;
    in.limitLegendWidth = 120;
    in.markerRows = 5;
    in.markerHeight = 90;
    in.unitNeeded = QSize(40, 18);
    in.markersNeeded = QSize(500, 90);
    in.marker1Enabled = true;
    L = ArrangePlotGeometry(in);
    EXPECT_EQ(L.markerH, 108);   // (5 + 1) x 90 / 5
    EXPECT_FALSE(L.clearTuneCells);
    EXPECT_EQ(L.unitPosition, QPoint(5, 108));
    EXPECT_EQ(L.unitW, 50);
    EXPECT_EQ(L.markersPosition, QPoint(50, 90));
    EXPECT_EQ(L.plotPosition, QPoint(50, 109));   // one row for the frame's top line
    EXPECT_EQ(L.plotSize, QSize(600 - 150 - 50, 400 - 109 - 30));

    in.marker1Enabled = false;
    L = ArrangePlotGeometry(in);
    EXPECT_EQ(L.markerH, 36);   // two rows
    EXPECT_TRUE(L.clearTuneCells);

    // A chart too small for its legend: the plot gets size 0.
    in.chartWidthTwips = 1500;
    EXPECT_EQ(ArrangePlotGeometry(in).plotSize.width(), 0);

    // The legends gave way: the plot reaches to the chart's right edge.
    in.chartWidthTwips = 9000;
    in.legendsShown = false;
    EXPECT_EQ(ArrangePlotGeometry(in).plotSize.width(), 600 - 50);
    // A readout wider than the chart beside the unit label moves left (its
    // rows stand above the unit label while marker 1 is on), never past 0.
    in.marker1Enabled = true;
    in.markersNeeded = QSize(580, 90);
    EXPECT_EQ(ArrangePlotGeometry(in).markersPosition, QPoint(20, 90));
    in.markersNeeded = QSize(700, 90);
    EXPECT_EQ(ArrangePlotGeometry(in).markersPosition, QPoint(0, 90));
    in.marker1Enabled = false;
    EXPECT_EQ(ArrangePlotGeometry(in).markersPosition, QPoint(50, 90));
}

TEST(PlotGeometry, TheTwoRowReadoutBandKeepsItsBorderAboveThePlot)
{
    // A real table: rows of 18 px and a one-pixel bottom border.  With
    // marker 1 off the band shows two rows and that border (37 px); the plot
    // must start below it for every readout size (one to three traces).
    PlotInput in;
    in.chartWidthTwips = 24000;
    in.chartHeightTwips = 9000;
    in.hasObjects = true;
    in.marker1Enabled = false;
    for (int rows = 3; rows <= 5; ++rows) {
        in.markerRows = rows;
        in.markerHeight = rows * 18 + 1;
        in.markersNeeded = QSize(490, in.markerHeight);
        EXPECT_EQ(ArrangePlotGeometry(in).markerH, 37) << rows;
    }
    in.marker1Enabled = true;
    for (int rows = 3; rows <= 5; ++rows) {
        in.markerRows = rows;
        in.markerHeight = rows * 18 + 1;
        EXPECT_GE(ArrangePlotGeometry(in).markerH, in.markerHeight) << rows;
    }
}

TEST(Splitter, EachWayKeepsItsOwnLimits)
{
    struct Case {
        int mode;
        SplitterWay way;
        int height;   // pane size along the move
        int delta;
        double inner;
        bool moves;
    };
    const Case cases[] = {
        // mouse, side by side: pane >= 2000, chart > 2500
        {0, SplitterWay::Mouse, 3000, 1000, 8000, true},
        {0, SplitterWay::Mouse, 3000, 1001, 8000, false},
        {0, SplitterWay::Mouse, 3000, -2500, 8000, false},   // 5500 leaves the chart 2500
        {0, SplitterWay::Mouse, 3000, -2499, 8000, true},
        // mouse, stacked: pane >= 1000, chart > 2000
        {1, SplitterWay::Mouse, 3000, 2000, 6000, true},
        {1, SplitterWay::Mouse, 3000, 2001, 6000, false},
        {1, SplitterWay::Mouse, 3000, -1000, 6000, false},
        // keys, both: pane >= 2000, chart > 2500
        {1, SplitterWay::Keys, 2060, 60, 6000, true},
        {1, SplitterWay::Keys, 2000, 60, 6000, false},
        {1, SplitterWay::Keys, 3440, -60, 6000, false},
        {0, SplitterWay::Keys, 3000, -60, 8000, true},
    };
    for (const Case& c : cases) {
        const QRect pane = c.mode == 0 ? QRect(8000 - c.height, 0, c.height, 5000) : QRect(0, 6000 - c.height, 8000, c.height);
        const auto r = MoveSplitter(pane, c.mode, c.delta, c.inner, c.way);
        EXPECT_EQ(r.has_value(), c.moves) << c.mode << " " << c.height << " " << c.delta;
        if (r) {
            const QRect want = c.mode == 0 ? QRect(pane.left() + c.delta, 0, c.height - c.delta, 5000)
                                           : QRect(0, pane.top() + c.delta, 8000, c.height - c.delta);
            EXPECT_EQ(*r, want);
        }
    }
}

} // namespace
} // namespace scangraph
