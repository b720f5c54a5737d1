// Trace segments: their bounds, the feed and its cursor, the curves drawn
// from them and the peak tables.
#include "ScanGraphFixture.h"

#include <cmath>

namespace scangraph::test {
namespace {

class TracesTest : public ScanGraphFixture {
protected:
    // Binds without laying out, then builds segments for a plot `width`
    // pixels wide.
    void BindWithPlotWidth(const cvmeas::Plan& plan, int width)
    {
        MakeGraph(plan);
        host.bound = true;
        const auto m = host.measurement;
        graph->ResetMarkersAndZoom();
        graph->YAxisChanged(m->YAxisBottom(), m->YAxisTop());
        graph->PlotScanGraph();
        rec->Layout().PlotRect().Position().Set(40, 30);
        rec->Layout().PlotRect().Size().Set(width, 200);
        graph->BuildTraceSegments();
    }
    cvmeas::Plan Linear()
    {
        cvmeas::Plan p = RadiatedPlan();
        p.logFrequencyAxis = false;
        return p;
    }
    cvdata::ICvSubrangeList& Segments() { return *S().mobjTraceSegments; }
    // A block of points (frequency, level of curve 1; the other curves get
    // level - 10).
    static cvdata::CvScanData Block(const std::vector<std::pair<double, double>>& points)
    {
        cvdata::CvScanData b(int32_t(points.size()), 7);
        for (size_t r = 0; r < points.size(); ++r) {
            b.at(int32_t(r), 0) = points[r].first;
            b.at(int32_t(r), 1) = points[r].second;
            b.at(int32_t(r), 2) = points[r].second - 10;
            b.at(int32_t(r), 3) = points[r].second - 10;
        }
        return b;
    }
};

TEST_F(TracesTest, FiveColumnsGiveFourSegmentsHalfAPixelBelowEachColumn)
{
    BindWithPlotWidth(Linear(), 5);
    EXPECT_EQ(S().mlngPlotWidth, 5);
    EXPECT_EQ(S().mlngPlotLeft, 39);
    ASSERT_EQ(Segments().Count(), 4);
    const double bounds[] = {4.975e6, 54.975e6, 104.975e6, 154.975e6, 204.975e6};
    for (int k = 1; k <= 4; ++k) {
        const auto s = Segments().Item(k);
        EXPECT_DOUBLE_EQ(s->StartFrequency(), bounds[k - 1]) << k;
        EXPECT_DOUBLE_EQ(s->StopFrequency(), bounds[k]) << k;
        EXPECT_EQ(s->IncludesStop(), k == 4) << k;
    }
    // The edges: a stop belongs to the next segment, the top of the last to
    // the last, the last half pixel of the axis to none.
    const std::pair<double, int> finds[] = {{4.975e6, 1}, {54.975e6 - 1, 1}, {54.975e6, 2}, {130e6, 3},
                                            {204.975e6, 4}, {204.976e6, 0}, {230e6, 0}, {4.9e6, 0}};
    for (const auto& [f, k] : finds)
        EXPECT_EQ(graph->FindTraceSegment(f), k) << f;
}

TEST_F(TracesTest, OnALogarithmicAxisSegmentsAreEqualInAxisUnitsAndWholeHertz)
{
    BindWithPlotWidth(RadiatedPlan(), 5);
    ASSERT_EQ(Segments().Count(), 4);
    const double d = (std::log10(230e6) - std::log10(30e6)) / 4;
    for (int k = 1; k <= 4; ++k) {
        const auto s = Segments().Item(k);
        EXPECT_EQ(s->StartFrequency(), std::round(s->StartFrequency())) << k;
        EXPECT_NEAR(std::log10(s->StopFrequency()) - std::log10(s->StartFrequency()), d, 1e-7) << k;
    }
    EXPECT_LT(Segments().Item(1)->StartFrequency(), 30e6);
    EXPECT_GT(Segments().Item(1)->StopFrequency(), 30e6);
    EXPECT_LT(Segments().Item(4)->StopFrequency(), 230e6);
    EXPECT_TRUE(Segments().Item(4)->IncludesStop());
    EXPECT_EQ(graph->FindTraceSegment(230e6), 0);

    // Narrower than two pixels: no segments, nothing drawn.
    BindWithPlotWidth(RadiatedPlan(), 1);
    EXPECT_EQ(Segments().Count(), 0);
    graph->UpdateTraces(0, -1);
    EXPECT_EQ(rec->Plot().Series().Item("1").PointCount(), 0);
}

TEST_F(TracesTest, TheFeedGoesOnWhereTheLastBlockEndedAndRestartsOnceFromTheStart)
{
    BindWithPlotWidth(Linear(), 5);
    // Forward: two points in segment 2.
    auto b1 = Block({{60e6, 20}, {70e6, 25}});
    graph->UpdateTraces(0, 1, &b1);
    EXPECT_EQ(S().mlngSegmentIndex, 2);
    // Beyond the remembered segment: moves forward.
    auto b2 = Block({{160e6, 30}});
    graph->UpdateTraces(2, 2, &b2);
    EXPECT_EQ(S().mlngSegmentIndex, 4);
    EXPECT_TRUE(Segments().Item(4)->HasData());
    EXPECT_FALSE(Segments().Item(3)->HasData());
    // Before it: one restart at segment 1.
    auto b3 = Block({{40e6, 35}});
    graph->UpdateTraces(3, 3, &b3);
    EXPECT_EQ(S().mlngSegmentIndex, 1);
    EXPECT_EQ(Segments().Item(1)->Traces()->Item(1)->PointIndex(), 3);
    // A point no segment takes (below all after the restart) is skipped;
    // the next one still lands.
    auto b4 = Block({{1e6, 50}, {120e6, 22}});
    graph->UpdateTraces(4, 5, &b4);
    EXPECT_EQ(S().mlngSegmentIndex, 3);
    EXPECT_EQ(Segments().Item(3)->Traces()->Item(1)->PointIndex(), 5);
    EXPECT_EQ(Segments().Item(1)->Traces()->Item(1)->PointIndex(), 3);
    // Max hold with its point index; the drawn curve has one point per
    // segment with data.
    EXPECT_EQ(Segments().Item(2)->Traces()->Item(1)->PointIndex(), 1);
    EXPECT_EQ(Segments().Item(2)->Traces()->Item(1)->Level(), 25);
    EXPECT_EQ(rec->Plot().Series().Item("1").PointCount(), 4);
    // Past the last segment the cursor runs out; the next block starts at 1.
    auto b5 = Block({{220e6, 10}});
    graph->UpdateTraces(6, 6, &b5);
    EXPECT_EQ(S().mlngSegmentIndex, 5);
    auto b6 = Block({{10e6, 12}});
    graph->UpdateTraces(7, 7, &b6);
    EXPECT_EQ(S().mlngSegmentIndex, 1);
}

TEST_F(TracesTest, PeaksAreStrictLocalMaximaOrderedHighestFirst)
{
    struct Case {
        std::vector<double> levels;            // one point per segment, curve 1
        std::vector<std::pair<int, double>> peaks;   // segment, level
    };
    const Case cases[] = {
        {{10, 30, 20, 20, 25, 5, 40}, {{7, 40}, {2, 30}, {5, 25}}},   // ends and inner
        {{50, 20, 30, 30, 10, 10, 10}, {{1, 50}}},                    // equal neighbours are no peaks
        {{20, 20, 20, 20, 20, 20, 20}, {}},                           // flat
        {{42}, {}},                                                   // a single point
    };
    for (const Case& c : cases) {
        BindWithPlotWidth(Linear(), 8);   // seven segments of 200/7 MHz
        ASSERT_EQ(Segments().Count(), 7);
        std::vector<std::pair<double, double>> points;
        for (size_t i = 0; i < c.levels.size(); ++i) {
            const auto s = Segments().Item(int32_t(i + 1));
            points.emplace_back((s->StartFrequency() + s->StopFrequency()) / 2, c.levels[i]);
        }
        auto block = Block(points);
        graph->UpdateTraces(0, int32_t(points.size()) - 1, &block);
        ASSERT_EQ(S().mlngTracePeakCount.size(), 6u);
        ASSERT_EQ(S().mlngTracePeakCount[0], int32_t(c.peaks.size())) << c.levels.size() << " " << c.levels[0];
        for (size_t k = 0; k < c.peaks.size(); ++k) {
            EXPECT_EQ(S().mudtTracePeaks[0][k].segment, c.peaks[k].first) << k;
            EXPECT_EQ(S().mudtTracePeaks[0][k].level, c.peaks[k].second) << k;
        }
        // The reference curves hold nothing: no peaks.
        EXPECT_EQ(S().mlngTracePeakCount[3], 0);
    }
}

TEST_F(TracesTest, AFinishedPrescanLeavesTheSegmentsAFreshReplotBuilds)
{
    Bind();
    Scan();
    ASSERT_GE(host.blocks, 1);
    auto snapshot = [&] {
        std::vector<std::array<int32_t, 3>> points;
        for (int32_t s = 1; s <= Segments().Count(); ++s) {
            const auto traces = Segments().Item(s)->Traces();
            points.push_back({traces->Item(1)->PointIndex(), traces->Item(2)->PointIndex(),
                              traces->Item(3)->PointIndex()});
        }
        return points;
    };
    const auto afterRun = snapshot();
    const auto peaksAfterRun = S().mudtTracePeaks[0].size();
    ASSERT_GT(afterRun.size(), 100u);
    graph->Replot();
    EXPECT_EQ(snapshot(), afterRun);
    EXPECT_EQ(S().mudtTracePeaks[0].size(), peaksAfterRun);
    EXPECT_GT(peaksAfterRun, 0u);
    EXPECT_EQ(rec->Plot().Series().Item("1").PointCount(), Segments().Refresh());
}

TEST_F(TracesTest, ABlockDuringTheRunIsDrawnAtOnce)
{
    Bind();
    std::vector<int> drawn;
    host.onBlock = [&] { drawn.push_back(rec->Plot().Series().Item("1").PointCount()); };
    Scan();
    ASSERT_GE(drawn.size(), 1u);
    EXPECT_GT(drawn.front(), 0);
    EXPECT_LE(drawn.front(), drawn.back());
    // The start removed the old peak symbols and built the segments before
    // any data came: the first block found them.
    EXPECT_GT(Segments().Count(), 100);
}

} // namespace
} // namespace scangraph::test
