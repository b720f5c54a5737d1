// Painting into an image, hit tests and the mouse events.
#include "DemoScene.h"
#include "RecordingChart.h"

#include <CorvanaError.h>

#include <QFontMetrics>
#include <QImage>
#include <cmath>
#include <limits>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace corvana::chart;

namespace {

constexpr OleColor kBlue = 0xC00000; // &HBBGGRR: trace 1
constexpr OleColor kRed = 0xFF;

// A 400 x 300 chart with the plot at (40, 20) sized 320 x 240 and both axes
// 0..100 linear, no grid: one data unit is 3.19 pixels across and 2.39 down.
class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(400, 300);
        chart.Layout().PlotRect().Position().Set(40, 20);
        chart.Layout().PlotRect().Size().Set(320, 240);
        chart.Plot().Axes().Item(1).SetRange(0, 100, false);
        chart.Plot().Axes().Item(2).SetRange(0, 100, false);
        chart.AxisPair().XAxis().Ticks().SetShowLabels(0);
        chart.AxisPair().YAxis().Ticks().SetShowLabels(0);
        chart.SetEventSink(&events);
    }
    // RGB32 takes the direct pixel path for curves; RGB888 goes through Qt's
    // own line drawing.  Both must show the same chart.
    QImage Render(QSize size = {400, 300}, QImage::Format format = QImage::Format_RGB32)
    {
        QImage image(size, format);
        image.fill(Qt::black);
        QPainter p(&image);
        chart.DrawTo(p, size);
        return image;
    }
    ChartSeries& Trace(const QString& name, std::vector<QPointF> pts, OleColor color = kBlue)
    {
        ChartSeries& s = chart.Plot().AddSeries(name);
        s.Pen().SetColor(color);
        s.SetSelectable(true);
        s.SetData(pts);
        return s;
    }
    QPoint At(double x, double y) { return chart.PixelOf(x, y); }

    struct Recorder : ChartEvents {
        QStringList log;
        void ChartFocus() override { log << "ChartFocus"; }
        void PlotMouseDown(const ChartMouseArgs&) override { log << "PlotMouseDown"; }
        void PlotContextMenu(const ChartMouseArgs&) override { log << "PlotContextMenu"; }
        void CurveClick(const ChartMouseArgs& a) override { log << QStringLiteral("CurveClick %1 x=%2").arg(a.name).arg(a.x); }
        void CurveDoubleClick(const ChartMouseArgs& a) override { log << "CurveDoubleClick " + a.name; }
        void ElementContextMenu(const ChartMouseArgs& a) override { log << "ElementContextMenu " + a.name; }
        void CurveContextMenu(const ChartMouseArgs& a) override { log << "CurveContextMenu " + a.name; }
    } events;
    RecordingChart chart;
};

bool IsColor(const QImage& img, QPoint p, OleColor c) { return img.pixelColor(p) == ToQColor(c); }

} // namespace

TEST_F(RenderFixture, TracePixelHasTheTraceColourOnAWhiteBackground)
{
    Trace("1", {{0, 50}, {100, 50}});
    const QImage img = Render();
    EXPECT_TRUE(IsColor(img, At(50, 50), kBlue));
    EXPECT_EQ(img.pixelColor(At(50, 70)), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::white)); // outside the plot
    EXPECT_EQ(img.pixelColor(395, 295), QColor(Qt::white));
}

TEST_F(RenderFixture, NoValueBreaksTheLineAndDrawsNothingThere)
{
    Trace("1", {{0, 50}, {40, 50}, {50, 9E+99}, {60, 50}, {100, 50}, {100, 1E+100}});
    for (auto format : {QImage::Format_RGB32, QImage::Format_RGB888}) {
        const QImage img = Render({400, 300}, format);
        EXPECT_TRUE(IsColor(img, At(20, 50), kBlue));
        EXPECT_TRUE(IsColor(img, At(80, 50), kBlue));
        // Between the points that have values not a single trace pixel anywhere.
        for (int x = At(41, 0).x(); x <= At(59, 0).x(); ++x)
            for (int y = 20; y < 260; ++y)
                ASSERT_FALSE(IsColor(img, {x, y}, kBlue)) << x << "," << y;
    }
}

TEST_F(RenderFixture, ADenseSteepTraceStaysConnectedOnBothPaths)
{
    // One point per pixel column, jumping between 10 and 90.
    chart.Plot().Axes().Item(1).SetRange(0, 319, false);
    std::vector<QPointF> pts;
    for (int i = 0; i < 320; ++i)
        pts.emplace_back(i, i % 2 ? 90 : 10);
    Trace("1", pts);
    for (auto format : {QImage::Format_RGB32, QImage::Format_RGB888}) {
        const QImage img = Render({400, 300}, format);
        int prevTop = -1, prevBottom = -1;
        for (int x = 41; x < 359; ++x) { // columns 40 and 359 carry the plot frame
            int top = 1000, bottom = -1;
            for (int y = 20; y < 260; ++y) {
                if (IsColor(img, {x, y}, kBlue)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
            ASSERT_GE(bottom, 0) << "empty column " << x << " format " << format;
            if (prevBottom >= 0) { // each column touches the one before it
                ASSERT_TRUE(top <= prevBottom + 1 && bottom >= prevTop - 1) << x << " format " << format;
            }
            prevTop = top;
            prevBottom = bottom;
        }
        EXPECT_TRUE(IsColor(img, At(1, 90), kBlue));
        EXPECT_TRUE(IsColor(img, At(2, 10), kBlue));
    }
}

TEST_F(RenderFixture, CurvesAreClippedToThePlot)
{
    Trace("1", {{0, 50}, {50, 400}, {100, -300}});
    const QImage img = Render();
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if (!QRect(40, 20, 320, 240).contains(x, y)) {
                ASSERT_FALSE(IsColor(img, {x, y}, kBlue)) << x << "," << y;
            }
    // The visible part keeps its slope: at x = 5 the line is at 50 + 350 * 0.1.
    const QPoint p = At(5, 85);
    EXPECT_TRUE(IsColor(img, p, kBlue) || IsColor(img, p + QPoint(0, 1), kBlue) || IsColor(img, p - QPoint(0, 1), kBlue));
}

TEST_F(RenderFixture, LimitInterpolationLinearInFrequencyBendsOnALogAxis)
{
    chart.Plot().Axes().Item(1).SetRange(1e6, 1e8, true);
    ChartSeries& straight = chart.Plot().AddLimitSeries("1");
    straight.SetData(std::vector<QPointF>{{1e6, 0}, {1e8, 100}});
    straight.Pen().SetColor(kRed);
    ChartSeries& linear = chart.Plot().AddLimitSeries("2");
    linear.SetData(std::vector<QPointF>{{1e6, 0}, {1e8, 100}});
    linear.SetInterpolation(1);
    linear.Pen().SetColor(0xFF00FF);
    const QImage img = Render();
    auto hasNear = [&](QPoint p, OleColor c) {
        for (int dy = -2; dy <= 2; ++dy)
            if (IsColor(img, p + QPoint(0, dy), c))
                return true;
        return false;
    };
    // At 10 MHz, the middle of the log axis: straight on screen gives 50,
    // linear in frequency gives 100 * 9/99 = 9.1.
    EXPECT_TRUE(hasNear(At(1e7, 50), kRed));
    EXPECT_TRUE(hasNear(At(1e7, 100.0 * 9 / 99), 0xFF00FF));
    EXPECT_FALSE(hasNear(At(1e7, 50), 0xFF00FF));
}

TEST_F(RenderFixture, HiddenSymbolsAndSymbolsWithoutValueAreNotDrawn)
{
    ChartMarker& shown = chart.Plot().AddMarker("P1");
    shown.MoveTo(30, 50);
    shown.SetColor(kRed);
    ChartMarker& hidden = chart.Plot().AddMarker("P2");
    hidden.MoveTo(70, 50);
    hidden.SetColor(0xFF00FF);
    hidden.SetVisible(false);
    ChartMarker& noValue = chart.Plot().AddMarker("M0");
    noValue.MoveTo(50, 9E+99);
    noValue.SetStyle(6);
    const QImage img = Render();
    int red = 0, magenta = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            red += IsColor(img, {x, y}, kRed);
            magenta += IsColor(img, {x, y}, 0xFF00FF);
        }
    EXPECT_GT(red, 10);
    EXPECT_EQ(magenta, 0);
    EXPECT_EQ(chart.HitTest(At(50, 50) ).kind, ChartHitKind::Plot);
}

TEST_F(RenderFixture, DrawToAnotherSizeScalesThePicture)
{
    Trace("1", {{0, 50}, {100, 50}});
    const QPoint p = At(50, 50);
    const QImage img = Render({800, 600});
    EXPECT_TRUE(IsColor(img, p * 2, kBlue) || IsColor(img, p * 2 + QPoint(0, 1), kBlue));
    EXPECT_EQ(img.pixelColor(790, 590), QColor(Qt::white));
}

TEST_F(RenderFixture, ExportWritesAPngOrReportsWhyNot)
{
    Trace("1", {{0, 50}, {100, 50}});
    QTemporaryDir dir;
    const QString file = dir.filePath("chart.png");
    chart.ExportPicture(file);
    const QImage img(file);
    ASSERT_EQ(img.size(), QSize(400, 300));
    EXPECT_TRUE(IsColor(img, At(50, 50), kBlue));
    EXPECT_THROW(chart.ExportPicture(dir.filePath("missing/folder/chart.png")), corvana::CorvanaError);
    EXPECT_THROW(chart.ExportPicture(file, 2), corvana::CorvanaError);
}

TEST_F(RenderFixture, HitTests)
{
    Trace("1", {{0, 50}, {100, 50}});
    Trace("2", {{0, 20}, {100, 20}}).SetSelectable(false);
    chart.Plot().AddLimitSeries("3").SetData(std::vector<QPointF>{{0, 80}, {100, 80}});
    ChartMarker& peak = chart.Plot().AddMarker("M0");
    peak.MoveTo(70, 50);
    peak.SetStyle(6);
    peak.SetSizeX(2);
    peak.SetSizeY(2);

    struct Case { QPoint pixel; ChartHitKind kind; const char* name; };
    const Case cases[] = {
        {At(30, 50), ChartHitKind::Curve, "1"},                    // on the curve
        {At(30, 50) + QPoint(0, 3), ChartHitKind::Curve, "1"},     // within tolerance
        {At(30, 50) + QPoint(0, 8), ChartHitKind::Plot, ""},       // too far away
        {At(70, 50) + QPoint(1, 1), ChartHitKind::Symbol, "M0"},   // the symbol wins over the curve
        {At(30, 20), ChartHitKind::Plot, ""},                      // not selectable
        {At(30, 80), ChartHitKind::Plot, ""},                      // limit curves are never hit
        {QPoint(10, 10), ChartHitKind::Nothing, ""},               // outside the plot
    };
    for (const Case& c : cases) {
        const ChartHit hit = chart.HitTest(c.pixel);
        EXPECT_EQ(int(hit.kind), int(c.kind)) << c.pixel.x() << "," << c.pixel.y();
        EXPECT_EQ(hit.name, QString(c.name));
    }
}

TEST_F(RenderFixture, MouseGesturesRaiseTheEventsOfWhatLiesBeneath)
{
    Trace("1", {{0, 50}, {100, 50}});
    chart.Plot().AddLimitSeries("1").SetData(std::vector<QPointF>{{0, 80}, {100, 80}});
    ChartMarker& p1 = chart.Plot().AddMarker("P1");
    p1.MoveTo(70, 50);

    const QPoint onCurve = At(30, 50);
    chart.PressAt(onCurve);
    chart.DoubleClickAt(onCurve);
    chart.ContextMenuAt(onCurve);
    chart.ContextMenuAt(At(70, 50) + QPoint(0, -3)); // on the marker's triangle
    chart.ContextMenuAt(At(30, 80));                 // a limit curve is just plot
    chart.PressAt(At(30, 90));
    chart.ContextMenuAt(QPoint(5, 5));               // outside: nothing
    chart.PressAt(QPoint(5, 5), Qt::LeftButton);
    chart.RaiseFocus();
    EXPECT_EQ(events.log, (QStringList{"PlotMouseDown", QStringLiteral("CurveClick 1 x=%1").arg(onCurve.x()),
                                       "CurveDoubleClick 1", "CurveContextMenu 1", "ElementContextMenu P1",
                                       "PlotContextMenu", "PlotMouseDown", "ChartFocus"}));
}

TEST_F(RenderFixture, TheWidgetShowsTheChartAndFollowsChanges)
{
    ChartSeries& s = Trace("1", {{0, 50}, {100, 50}});
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    QImage shot = chart.grab().toImage();
    EXPECT_TRUE(IsColor(shot, At(50, 50), kBlue));
    s.SetData(std::vector<QPointF>{{0, 20}, {100, 20}});
    shot = chart.grab().toImage();
    EXPECT_FALSE(IsColor(shot, At(50, 50), kBlue));
    EXPECT_TRUE(IsColor(shot, At(50, 20), kBlue));
}

TEST_F(RenderFixture, RealMouseAndFocusReachTheSink)
{
    Trace("1", {{0, 50}, {100, 50}});
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    QTest::mouseClick(&chart, Qt::LeftButton, {}, At(30, 50));
    EXPECT_TRUE(events.log.contains("ChartFocus"));
    EXPECT_TRUE(events.log.contains(QStringLiteral("CurveClick 1 x=%1").arg(At(30, 50).x())));
}

TEST(ChartLayout, DemoChartKeepsTablesOutOfThePlot)
{
    RecordingChart chart;
    chart.resize(1280, 720);
    const auto facts = demo::BuildDemoScene(chart, 1280, 720);
    const QRect plot = chart.PlotRectPixels();
    for (const char* id : {"MARKERS", "Y_AXIS_UNIT"}) {
        const QRect r = chart.ObjectRectPixels(chart.Objects().Item(id));
        EXPECT_LE(r.bottom(), plot.top()) << id;
        EXPECT_GE(r.top(), 0) << id;
    }
    for (const char* id : {"LIMIT_ID", "TDR_ID", "TRACE_ID"}) {
        const QRect r = chart.ObjectRectPixels(chart.Objects().Item(id));
        EXPECT_GT(r.left(), plot.right()) << id;
        EXPECT_LE(r.right(), 1280) << id;
    }
    EXPECT_EQ(facts.peakCount, 50);
    // The strongest peak carries marker 1: clicking it hits the marker.
    EXPECT_EQ(chart.HitTest(chart.PixelOf(facts.markers[0].x(), facts.markers[0].y()) + QPoint(0, -4)).name, "P1");
}

TEST(ChartLayout, ReadoutRowsThatWouldReachIntoThePlotAreLeftOut)
{
    RecordingChart chart;
    chart.resize(400, 300);
    chart.Layout().PlotRect().Position().Set(40, 30);
    chart.Layout().PlotRect().Size().Set(320, 240);
    ChartObject& t = chart.AddObject("MARKERS");
    t.SetPlacement(6);
    t.SetRowCount(5);
    t.SetSizeMode(4);
    const int rowH = t.RowHeight();
    t.Rect().Position().Set(40, 5 * rowH); // hangs from 5 rows down, the plot starts at 30
    for (int r = 0; r < 5; ++r)
        t.SetCellBackColor(0, r, 0x00FF00);
    QImage image(400, 300, QImage::Format_RGB32);
    QPainter p(&image);
    chart.DrawTo(p, image.size());
    p.end();
    EXPECT_EQ(image.pixelColor(45, 2), QColor(0, 255, 0));         // row 0 shows
    EXPECT_NE(image.pixelColor(45, 30 + rowH), QColor(0, 255, 0)); // no row inside the plot
}

TEST(ChartLayout, DemoChartShowsLabelsLegendsAndReadout)
{
    RecordingChart chart;
    chart.resize(1280, 720);
    demo::BuildDemoScene(chart, 1280, 720);
    QImage img(1280, 720, QImage::Format_RGB32);
    QPainter p(&img);
    chart.DrawTo(p, img.size());
    p.end();
    const QRect plot = chart.PlotRectPixels();
    auto count = [&](const QRect& r, auto pred) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += pred(img.pixelColor(x, y));
        return n;
    };
    auto dark = [](const QColor& c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; };
    // A level label inside the plot, just above the 50 grid line.
    const int y50 = chart.PixelOf(1e6, 50).y();
    EXPECT_GT(count(QRect(plot.left() + 6, y50 - 14, 24, 13), dark), 5);
    // A frequency label under the plot at 1 MHz.
    const int x1M = chart.PixelOf(1e6, 50).x();
    EXPECT_GT(count(QRect(x1M - 25, plot.bottom() + 6, 50, 18), dark), 5);
    // The first limit line's title in its colour in the legend's row 1.
    const ChartObject& legend = chart.Objects().Item("LIMIT_ID");
    const QRect lr = chart.ObjectRectPixels(legend);
    const QRect row1(lr.left(), lr.top() + legend.RowHeight(), lr.width(), legend.RowHeight());
    EXPECT_GT(count(row1, [](const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }), 5);
    // The active marker's header has its grey background.
    const QRect mr = chart.ObjectRectPixels(chart.Objects().Item("MARKERS"));
    EXPECT_GT(count(QRect(mr.left(), mr.top(), 40, 10), [](const QColor& c) { return c == QColor(0xF0, 0xF0, 0xF0); }), 50);
}

TEST_F(RenderFixture, BandedDrawingMatchesLayeredDrawing)
{
    // All solid one-pixel layers go the banded way; one dashed curve (even an
    // empty one) sends the whole picture down the layered way.  Same picture.
    ChartAxis& xa = chart.AxisPair().XAxis();
    xa.SetRange(1e6, 1e8, true);
    xa.SetShowGrid(true);
    xa.SetMinorGrid(1);
    chart.AxisPair().YAxis().SetShowGrid(true);
    chart.AxisPair().YAxis().SetGridStep(10);
    ChartLine& line = chart.Plot().AddLine("1");
    line.SetX(2e7);
    line.Pen().SetColor(0xFF);
    line.SetShowLabel(false);
    chart.Plot().AddLimitSeries("1").SetData(std::vector<QPointF>{{1e6, 70}, {1e7, 60}, {1e8, 60}});
    std::vector<QPointF> pts;
    for (int i = 0; i <= 400; ++i)
        pts.emplace_back(1e6 * std::pow(100.0, i / 400.0), 30 + (i * 37 % 23));
    Trace("1", pts);
    const QImage banded = Render();
    chart.Plot().AddSeries("9").Pen().SetStyle(2);
    const QImage layered = Render();
    int differing = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if (banded.pixel(x, y) != layered.pixel(x, y)) {
                ++differing;
                ADD_FAILURE() << x << "," << y << " " << std::hex << banded.pixel(x, y) << " " << layered.pixel(x, y);
            }
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(IsColor(banded, At(2e7, 95), 0xFF)); // the vertical line
}

TEST_F(RenderFixture, SubrangeBoundaryIsDashed)
{
    ChartLine& line = chart.Plot().AddLine("1");
    line.SetX(50);
    line.Pen().SetColor(0xFF);
    line.Pen().SetStyle(2);
    line.SetShowLabel(false);
    for (auto format : {QImage::Format_RGB32, QImage::Format_RGB888}) {
        const QImage img = Render({400, 300}, format);
        const int x = At(50, 0).x();
        int on = 0, off = 0;
        for (int y = 22; y < 258; ++y)
            (IsColor(img, {x, y}, 0xFF) ? on : off) += 1;
        EXPECT_GT(on, off) << format; // dashes of 4, gaps of 2
        EXPECT_GT(off, 40) << format;
    }
}

TEST_F(RenderFixture, PeakSymbolIsTheSameCrossOnEveryPath)
{
    ChartMarker& peak = chart.Plot().AddMarker("M0");
    peak.MoveTo(50, 50);
    peak.SetStyle(6);
    peak.SetSizeX(2);
    peak.SetSizeY(2);
    peak.SetColor(kRed);
    const QPoint c = At(50, 50);
    auto cross = [&](const QImage& img) {
        QStringList rows;
        for (int dy = -5; dy <= 5; ++dy) {
            QString row;
            for (int dx = -5; dx <= 5; ++dx)
                row += IsColor(img, c + QPoint(dx, dy), kRed) ? 'x' : '.';
            rows << row;
        }
        return rows;
    };
    const QStringList banded = cross(Render());
    EXPECT_EQ(banded[0], "...........");
    EXPECT_EQ(banded[1], ".x.......x.");
    EXPECT_EQ(banded[5], ".....x.....");
    EXPECT_EQ(banded[9], ".x.......x.");
    chart.Plot().AddSeries("9").Pen().SetStyle(2); // layered drawing
    EXPECT_EQ(cross(Render()), banded);
}

// No double, from any source, may overflow the drawing or hang the paint:
// every curve, limit line, symbol and line with values a file or a receiver
// could hand over, on both drawing paths, on linear and log axes, on a plot
// of normal size and one of a single pixel.  A finite level far below the
// axis draws its curve down to the plot's edge; infinities and NaN break it.
TEST_F(RenderFixture, ExtremeValuesFromEverySourceStayInsideTheDrawing)
{
    constexpr double kMax = std::numeric_limits<double>::max();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double values[] = {-kMax, kMax, -kInf, kInf, std::numeric_limits<double>::quiet_NaN(), -1e300, 1e300,
                             -1e20, 1e20, -0.0, 9e99, 1e-300};
    struct Plot {
        QSize size;
        bool log;
    };
    const Plot plots[] = {{{320, 240}, false}, {{320, 240}, true}, {{1, 1}, false}};
    for (const Plot& plot : plots) {
        for (double v : values) {
            SCOPED_TRACE(testing::Message() << "value " << v << " plot " << plot.size.width() << " log " << plot.log);
            RecordingChart c;
            c.resize(400, 300);
            c.Layout().PlotRect().Position().Set(40, 20);
            c.Layout().PlotRect().Size().Set(plot.size.width(), plot.size.height());
            c.Plot().Axes().Item(1).SetRange(plot.log ? 1 : 0, 100, plot.log);
            c.Plot().Axes().Item(2).SetRange(plot.log ? 1 : 0, 100, plot.log);
            c.AxisPair().XAxis().SetShowGrid(true);
            c.AxisPair().YAxis().SetShowGrid(true);
            ChartSeries& trace = c.Plot().AddSeries("1");
            trace.Pen().SetColor(kBlue);
            trace.SetData(std::vector<QPointF>{{10, 50}, {50, v}, {90, 50}});
            ChartSeries& reference = c.Plot().AddSeries("4");
            reference.SetClip(false);
            reference.SetData(std::vector<QPointF>{{v, 20}, {60, 30}, {70, v}});
            ChartSeries& limit = c.Plot().AddLimitSeries("1");
            limit.SetInterpolation(1);
            limit.SetData(std::vector<QPointF>{{v, v}, {50, 80}, {90, v}});
            ChartMarker& marker = c.Plot().AddMarker("P1");
            marker.MoveTo(50, v);
            ChartMarker& unclipped = c.Plot().AddMarker("P2");
            unclipped.SetClip(false);
            unclipped.MoveTo(v, v);
            ChartMarker& peak = c.Plot().AddMarker("M0");
            peak.SetStyle(6);
            peak.SetClip(false);
            peak.MoveTo(v, 40);
            ChartLine& line = c.Plot().AddLine("1");
            line.SetX(v);
            c.Plot().AddLine("2").SetX(-v);
            for (auto format : {QImage::Format_RGB32, QImage::Format_RGB888}) {
                QImage img(400, 300, format);
                img.fill(Qt::black);
                QPainter p(&img);
                c.DrawTo(p, img.size());
                p.end();
                ASSERT_EQ(img.pixelColor(2, 2), QColor(Qt::white));
                if (plot.size.width() > 1 && !plot.log && std::isfinite(v) && v < -1e19) {
                    // The curve falls from 10/50 straight to the bottom edge.
                    const QPoint from = c.PixelOf(10, 50);
                    int x = -1;
                    for (int dx = 0; dx <= 2 && x < 0; ++dx)
                        if (IsColor(img, {from.x() + dx, 20 + 239 - 1}, kBlue))
                            x = from.x() + dx;
                    EXPECT_GE(x, 0) << "no trace pixel at the bottom edge";
                }
                for (int y = 0; y < 300; ++y)
                    for (int x = 0; x < 400; ++x) {
                        if (!QRect(40, 20, plot.size.width(), plot.size.height()).contains(x, y)) {
                            ASSERT_FALSE(IsColor(img, {x, y}, kBlue)) << x << "," << y;
                        }
                    }
            }
            c.HitTest(QPoint(200, 150));
        }
    }
    // The axes themselves at the ends of the doubles.
    for (auto range : {std::pair{-kMax, kMax}, std::pair{-kMax, 0.0}, std::pair{0.0, 1e-300}, std::pair{1e300, kMax}}) {
        SCOPED_TRACE(testing::Message() << "range " << range.first << " .. " << range.second);
        chart.Plot().Axes().Item(2).SetRange(range.first, range.second, false);
        chart.Plot().Axes().Item(1).SetRange(range.first, range.second, false);
        chart.AxisPair().XAxis().SetShowGrid(true);
        chart.AxisPair().YAxis().SetShowGrid(true);
        chart.AxisPair().XAxis().Ticks().SetShowLabels(1);
        chart.AxisPair().YAxis().Ticks().SetShowLabels(1);
        if (!chart.Plot().Series().Find("1"))
            Trace("1", {{0, 50}, {1, -1e308}, {2, 1e308}});
        for (auto format : {QImage::Format_RGB32, QImage::Format_RGB888})
            Render({400, 300}, format);
    }
}

// The frame lies round the plot, one pixel outside it: a level at the first
// or the last frequency, or at the top or the bottom of the level axis, is
// drawn in full, on both drawing paths.
TEST_F(RenderFixture, TheFrameLiesRoundThePlotNotOverItsEdgeColumns)
{
    Trace("1", {{0, 100}, {0.5, 0}, {50, 50}, {99.5, 0}, {100, 100}});
    for (auto format : {QImage::Format_RGB32, QImage::Format_RGB888}) {
        const QImage img = Render({400, 300}, format);
        // The emissions at both ends reach the top row of the plot.
        EXPECT_TRUE(IsColor(img, {40, 20}, kBlue)) << format;
        EXPECT_TRUE(IsColor(img, {359, 20}, kBlue)) << format;
        EXPECT_TRUE(IsColor(img, {40, 22}, kBlue)) << format;
        // The frame: black, just outside.
        for (const QPoint p : {QPoint(39, 100), QPoint(360, 100), QPoint(200, 19), QPoint(200, 260)})
            EXPECT_EQ(img.pixelColor(p), QColor(Qt::black)) << format << " " << p.x() << "," << p.y();
        EXPECT_NE(img.pixelColor(200, 259), QColor(Qt::black)) << format;
    }
}

// The level labels inside the plot stay readable above a noisy trace: each
// sits on the chart's background, no curve pixel inside it.
TEST_F(RenderFixture, LevelLabelsStandAboveTheCurves)
{
    chart.AxisPair().YAxis().Ticks().SetShowLabels(1);
    chart.AxisPair().YAxis().Ticks().SetInside(1);
    chart.AxisPair().YAxis().SetGridStep(10);
    std::vector<QPointF> noise;
    for (int i = 0; i <= 400; ++i)
        noise.emplace_back(i / 4.0, 25 + (i * 37 % 11));
    Trace("1", noise);
    for (auto format : {QImage::Format_RGB32, QImage::Format_RGB888}) {
        const QImage img = Render({400, 300}, format);
        // The label "30": dark glyph pixels just above the 30 line, left in
        // the plot, and not one trace pixel among them.
        const int y30 = At(0, 30).y();
        const QFontMetrics fm(chart.Font());
        const QRect label(47, y30 - fm.height(), fm.horizontalAdvance(QStringLiteral("30")) + 2, fm.height());
        int dark = 0, blue = 0;
        for (int y = label.top(); y <= label.bottom(); ++y)
            for (int x = label.left(); x <= label.right(); ++x) {
                const QColor c = img.pixelColor(x, y);
                dark += c.red() < 90 && c.green() < 90 && c.blue() < 90;
                blue += IsColor(img, {x, y}, kBlue);
            }
        EXPECT_GT(dark, 5) << format;
        EXPECT_EQ(blue, 0) << format;
    }
}
