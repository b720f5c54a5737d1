// The chart's model: names, look-ups, codes, text tables and repaints.
#include "RecordingChart.h"

#include <CorvanaError.h>

#include <QFontMetrics>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

using namespace corvana::chart;
using corvana::CorvanaError;

// Drives the chart through its public calls and checks what can be read back: named collections,
// axis ranges, refused codes, text tables and their pixel geometry. Most tests use a
// RecordingChart, whose log of operation and name also shows which calls took effect. The repaint
// test uses a plain ChartWidget and needs a shown window, because it counts real paints. Bad input
// is handled in two ways: unknown names, codes and ranges throw, whereas table cells out of range
// are silently ignored.
TEST(ChartNames, LookUpAddAndRemoveByName)
{
    RecordingChart chart;
    ChartPlot& plot = chart.Plot();
    // Item throws for an unknown name while Find returns null, so callers that only probe should
    // use Find.
    EXPECT_THROW(plot.Series().Item("1"), CorvanaError);
    EXPECT_EQ(plot.Series().Find("1"), nullptr);
    ChartSeries& s = plot.AddSeries("1");
    EXPECT_EQ(&plot.Series().Item("1"), &s);
    EXPECT_THROW(plot.AddSeries("1"), CorvanaError);
    // Limit curves have their own names: "1" exists in both lists.
    ChartSeries& limit = plot.AddLimitSeries("1");
    EXPECT_NE(&limit, &s);
    EXPECT_TRUE(limit.IsLimit());
    EXPECT_TRUE(plot.RemoveSeries("1"));
    // The second removal reports false rather than throwing, and the limit curve of the same name
    // survives both.
    EXPECT_FALSE(plot.RemoveSeries("1"));
    EXPECT_EQ(plot.LimitSeries().Count(), 1);

    EXPECT_THROW(chart.Objects().Item("MARKERS"), CorvanaError);
    chart.AddObject("MARKERS");
    EXPECT_THROW(chart.AddObject("MARKERS"), CorvanaError);
    EXPECT_TRUE(chart.RemoveObject("MARKERS"));
    EXPECT_EQ(chart.Objects().Count(), 0);
}

TEST(ChartNames, ManySymbolsStayFoundAfterRemovingThePeaks)
{
    RecordingChart chart;
    ChartPlot& plot = chart.Plot();
    for (int k = 1; k <= 3; ++k)
        plot.AddMarker(QStringLiteral("P%1").arg(k));
    // Y equals the number in the name, so a look-up that returns the wrong marker shows up as a
    // wrong level.
    for (int n = 0; n <= 1500; ++n)
        plot.AddMarker(QStringLiteral("M%1").arg(n)).MoveTo(1e6 + n, n);
    // Three P markers plus M0..M1500, which is 1501, make 1504.
    EXPECT_EQ(plot.Markers().Count(), 1504);
    EXPECT_DOUBLE_EQ(plot.Markers().Item("M1234").Y(), 1234);
    EXPECT_TRUE(plot.RemoveMarker("M7"));
    // Removing M7 may shift the markers after it; the look-up by name must still lead to the right
    // one.
    EXPECT_DOUBLE_EQ(plot.Markers().Item("M8").Y(), 8);
    // Removes by name prefix and returns the count: 1501 less M7 is 1500. The P markers keep their
    // order.
    EXPECT_EQ(plot.RemoveMarkers("M"), 1500);
    EXPECT_EQ(plot.Markers().Names(), (QStringList{"P1", "P2", "P3"}));
    EXPECT_EQ(plot.Markers().Find("M8"), nullptr);
    plot.AddMarker("M8"); // the name is free again
}

TEST(ChartAxes, ItemsRangesAndBadRanges)
{
    RecordingChart chart;
    ChartAxes& axes = chart.Plot().Axes();
    EXPECT_EQ(&axes.Item(0), &chart.AxisPair().XAxis());
    // Indexes 0 and 1 both mean the X axis, so a range set through one is read back through the
    // other below.
    EXPECT_EQ(&axes.Item(1), &chart.AxisPair().XAxis());
    EXPECT_EQ(&axes.Item(2), &chart.AxisPair().YAxis());
    EXPECT_THROW(axes.Item(3), CorvanaError);

    axes.Item(1).SetRange(150e3, 1e9, true);
    EXPECT_DOUBLE_EQ(axes.Item(0).Minimum(), 150e3);
    EXPECT_DOUBLE_EQ(axes.Item(0).Maximum(), 1e9);
    EXPECT_TRUE(axes.Item(0).Logarithmic());
    // A logarithmic axis cannot start at 0, which has no logarithm.
    EXPECT_THROW(axes.Item(1).SetRange(0, 1e9, true), CorvanaError);
    EXPECT_THROW(axes.Item(2).SetRange(NAN, 10, false), CorvanaError);
    EXPECT_DOUBLE_EQ(axes.Item(0).Minimum(), 150e3); // a refused range changes nothing
    axes.Item(2).SetRange(-20, 80, false);
    // SetRange was called twice on each axis, but the refused call is not logged, so one entry
    // remains for each.
    EXPECT_EQ(chart.CallCount("SetRange", "X"), 1);
    EXPECT_EQ(chart.CallCount("SetRange", "Y"), 1);
}

TEST(ChartCodes, UnknownCodesAreRefused)
{
    RecordingChart chart;
    ChartObject& o = chart.AddObject("T");
    EXPECT_THROW(o.SetPlacement(3), CorvanaError);
    EXPECT_THROW(o.SetSizeMode(2), CorvanaError);
    EXPECT_THROW(o.Rect().SetUnits(2), CorvanaError);
    EXPECT_NO_THROW(o.Rect().SetUnits(1));
    EXPECT_THROW(chart.Plot().AddLine("1", 2), CorvanaError);
    // Two x values against one y: the lengths must match.
    const double x[] = {1, 2}, y[] = {1};
    EXPECT_THROW(chart.Plot().AddSeries("1").SetData(x, y), CorvanaError);
}

TEST(ChartTable, CellsOutsideTheTableAreIgnoredAndResizeKeepsCells)
{
    RecordingChart chart;
    ChartObject& t = chart.AddObject("MARKERS");
    t.SetColumnCount(8);
    t.SetRowCount(3);
    // Cells are addressed column first, then row: this is column 2, row 1, both counted from 0.
    t.SetCellText(2, 1, "12.5 MHz ");
    t.SetCellColor(2, 1, 0xFF);
    t.SetCellText(2, 4, "row 4 does not exist");
    t.SetCellText(8, 0, "column 8 does not exist");
    t.SetCellText(-1, 0, "nor does -1");
    EXPECT_EQ(t.CellText(2, 4), "");
    EXPECT_EQ(t.CellText(8, 0), "");
    t.SetRowCount(5);
    EXPECT_EQ(t.CellText(2, 1), "12.5 MHz ");
    EXPECT_EQ(t.CellColor(2, 1), 0xFFu);
    // Only columns 0 and 1 remain, so the text in column 2 is dropped.
    t.SetColumnCount(2);
    EXPECT_EQ(t.CellText(2, 1), "");
    t.SetColumnCount(3);
    EXPECT_EQ(t.CellText(2, 1), ""); // dropped cells do not come back
}

TEST(ChartTable, NeededSizeComesFromTheFontMetrics)
{
    RecordingChart chart;
    // Expected sizes are computed from the chart's own font, so the test holds whatever font the
    // platform supplies.
    const QFont font = chart.Font();
    QFont bold = font;
    bold.setBold(true);
    const int cw = QFontMetrics(font).averageCharWidth();
    // A row must fit normal and bold text alike, so the taller font decides, plus 2 pixels.
    const int rowH = std::max(QFontMetrics(font).height(), QFontMetrics(bold).height()) + 2;

    ChartObject& legend = chart.AddObject("LIMIT_ID");
    legend.SetWidth(20);
    legend.SetRowCount(9);
    legend.SetCellText(0, 0, "Limits");
    legend.SetSizeMode(4);
    // The width is given in characters and becomes pixels through the average character width,
    // with one extra pixel in each direction.
    EXPECT_EQ(legend.Rect().NeededSize().Width(), 20 * cw + 1);
    EXPECT_EQ(legend.Rect().NeededSize().Height(), 9 * rowH + 1);
    EXPECT_EQ(legend.Width(), 20);

    // A title longer than 20 characters widens the fitted table.
    const QString title = "A limit line with a rather long title";
    // Format 16 makes the cell bold, so the title is measured with the bold font below.
    legend.SetCellFormat(0, 1, 16);
    legend.SetCellText(0, 1, title);
    const int textW = QFontMetrics(bold).horizontalAdvance(title) + 6;
    EXPECT_EQ(legend.Rect().NeededSize().Width(), std::max(20 * cw, textW) + 1);
    EXPECT_EQ(legend.Rect().CurrentSize().Width(), legend.Rect().NeededSize().Width());
    // Width() was 20 before the title; it now reports the fitted width in characters, enough to
    // hold the text.
    EXPECT_GE(legend.Width() * cw, textW);

    // Fixed size mode keeps the size the caller set.
    ChartObject& fixed = chart.AddObject("F");
    fixed.Rect().Size().Set(123, 45);
    EXPECT_EQ(fixed.Rect().CurrentSize().Width(), 123);
    EXPECT_EQ(fixed.Rect().CurrentSize().Height(), 45);

    // Eight columns share the width in characters.
    ChartObject& markers = chart.AddObject("MARKERS");
    markers.SetWidth(72);
    markers.SetColumnCount(8);
    markers.SetRowCount(5);
    // 72 characters over 8 columns give 9 each.
    EXPECT_EQ(markers.ColumnWidths(), std::vector<int>(8, 9 * cw));
}

TEST(ChartTable, PlacementInPixelsHangsAboveThePositionAndAnchorsFollowThePlot)
{
    RecordingChart chart;
    chart.Layout().PlotRect().Position().Set(60, 100);
    chart.Layout().PlotRect().Size().Set(500, 300);

    ChartObject& readout = chart.AddObject("MARKERS");
    readout.SetPlacement(6);
    readout.Rect().Size().Set(200, 50);
    readout.Rect().Position().Set(60, 50);
    // With placement 6 the position is the lower left corner: y 50 less height 50 puts the top at
    // 0.
    EXPECT_EQ(chart.ObjectRectPixels(readout), QRect(60, 0, 200, 50));

    ChartObject& legend = chart.AddObject("TRACE_ID");
    legend.SetPlacement(0);
    legend.SetAnchorOutside(true);
    legend.Anchor().SetPosition(101, 60);
    legend.Rect().Size().Set(100, 40);
    // The anchor is in percent of the plot: 101 % of 500 is 505 and 60 % of 300 is 180, added to
    // the plot's corner at (60, 100).
    EXPECT_EQ(chart.ObjectRectPixels(legend), QRect(60 + 505, 100 + 180, 100, 40));
}

TEST(ChartRepaint, ABatchOfChangesPaintsOnce)
{
    ChartWidget chart;
    chart.resize(300, 200);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    // Paints caused by showing the window must be done before the count is taken, or they would be
    // charged to the batch.
    QCoreApplication::processEvents();
    const int before = chart.PaintCount();
    chart.Layout().PlotRect().Size().Set(250, 150);
    for (int n = 0; n <= 1500; ++n) {
        ChartMarker& m = chart.Plot().AddMarker(QStringLiteral("M%1").arg(n));
        m.MoveTo(n, n % 100);
        m.SetStyle(6);
    }
    EXPECT_EQ(chart.PaintCount(), before); // nothing painted while the calls run
    QCoreApplication::processEvents();
    // A second round catches any further paint queued during the first, which would make the count
    // too high.
    QCoreApplication::processEvents();
    EXPECT_EQ(chart.PaintCount(), before + 1);
}

TEST(ChartRecording, LogsEveryChangeByOperationAndName)
{
    RecordingChart chart;
    ChartMarker& m = chart.Plot().AddMarker("P1");
    m.MoveTo(1e6, 40);
    m.SetVisible(false);
    chart.AddObject("MARKERS").SetCellText(0, 0, "Marker 1");
    // Entries follow call order and leave out the values; the setters appear without "Set", as in
    // "Visible P1".
    EXPECT_EQ(chart.CallLines(),
              (QStringList{"AddMarker P1", "MoveTo P1", "Visible P1", "AddObject MARKERS", "CellText MARKERS"}));
    chart.ClearCalls();
    EXPECT_TRUE(chart.Calls().empty());
}
