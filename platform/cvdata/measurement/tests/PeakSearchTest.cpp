// Peak search on made-up traces (the algorithm) and on a scan (the
// measurement's peak list).
#include <cmath>

#include "MeasurementFixture.h"
#include "PeakSearch.h"

using namespace cvmeas;
using namespace cvmeas::test;

namespace {

// Checks the peak search at two levels. The first tests wrap hand-written levels in a small trace,
// pass them to FindPeaks and compare the point indexes of the result, so the expectations can be
// worked out from the numbers on the page. The fixture tests then use the measurement itself: how
// a search fills its peak list, how entries are added and deleted, and how the settings are
// clamped. Where peaks are read, a scan comes first, because the list is built from measured
// levels.
struct Trace {
    std::vector<double> f, level;
    explicit Trace(std::vector<double> levels) : level(std::move(levels))
    {
        for (size_t i = 0; i < level.size(); ++i)
            f.push_back(1e6 + 1e3 * double(i));
    }
    // The result points into this object's vectors, so the Trace must outlive it. An empty limit
    // function means that no limit applies.
    PeakSearchInput input(std::function<double(int, double)> limit = {}) const
    {
        PeakSearchInput in;
        in.freqs = f.data();
        in.count = f.size();
        in.traces = {level.data()};
        in.limit = std::move(limit);
        return in;
    }
};

// Keeps the order of the candidates, so comparing with an ascending list also checks that peaks
// come back in frequency order.
std::vector<size_t> points(const std::vector<PeakCandidate>& c)
{
    std::vector<size_t> p;
    for (const auto& x : c)
        p.push_back(x.point);
    return p;
}

} // namespace

TEST(PeakSearch, ExcursionDecidesWhichMaximaCount)
{
    //                      0   1   2   3   4   5   6   7   8   9  10
    const Trace t({10, 30, 27, 29, 12, 12, 40, 38, 39, 20, 18});
    struct Case { double excursion; std::vector<size_t> peaks; } cases[] = {
        {6.0, {1, 6}},       // 29 rises only 2 dB above the valley of 27
        {1.5, {1, 3, 6}},    // 39 rises only 1 dB above the valley of 38
        {0.5, {1, 3, 6, 8}}, // every bump of at least 0.5 dB
        {20.0, {6}},         // 30 falls only 18 dB; 40 falls 22 dB to 18
        {25.0, {}},          // nothing falls 25 dB behind its maximum
    };
    for (const auto& c : cases) {
        PeakSearchSettings s;
        s.excursion = c.excursion;
        s.margin = 100;
        s.maxPeaks = 100;
        EXPECT_EQ(points(FindPeaks(t.input(), s)), c.peaks) << c.excursion;
    }
}

TEST(PeakSearch, MarginAndMaximumCount)
{
    // Zeros between the maxima make each one fall by at least 20 dB, so an excursion of 6 dB drops
    // none of them.
    const Trace t({0, 35, 0, 28, 0, 45, 0, 20, 0, 31, 0});
    auto limit = [](int, double) { return 30.0; };
    PeakSearchSettings s;
    s.excursion = 6;
    s.maxPeaks = 100;
    s.margin = 3; // keep what is above 27
    EXPECT_EQ(points(FindPeaks(t.input(limit), s)), (std::vector<size_t>{1, 3, 5, 9}));
    s.maxPeaks = 2; // the two furthest over the limit, in frequency order
    EXPECT_EQ(points(FindPeaks(t.input(limit), s)), (std::vector<size_t>{1, 5}));
    // Point 1 has 35 dB, exactly 30 + 5, so the bound itself is included.
    s.margin = -5; // only peaks at least 5 dB over the limit
    s.maxPeaks = 100;
    EXPECT_EQ(points(FindPeaks(t.input(limit), s)), (std::vector<size_t>{1, 5}));
    // Without a limit the level decides the order of strength.
    s.maxPeaks = 3;
    s.margin = 0;
    EXPECT_EQ(points(FindPeaks(t.input(), s)), (std::vector<size_t>{1, 5, 9}));
}

TEST(PeakSearch, SubrangeModeTakesTheHighestPointOfEachPiece)
{
    const Trace t({1, 5, 2, 9, 3, 3, 7, 1, 0, 4});
    PeakSearchSettings s;
    s.mode = 1;
    s.maxPeaks = 2;
    s.margin = 100;
    PeakSearchInput in = t.input();
    // The linear cut lies at 1.0045 MHz: points 0 to 4 have their maximum 9 at point 3, points 5
    // to 9 their maximum 7 at point 6.
    in.subranges = SplitRange(t.f.front(), t.f.back(), 2, false);
    EXPECT_EQ(points(FindPeaks(in, s)), (std::vector<size_t>{3, 6}));
    const auto logParts = SplitRange(1e6, 100e6, 2, true);
    ASSERT_EQ(logParts.size(), 2u);
    // The logarithmic cut is the geometric mean: sqrt(1 MHz x 100 MHz) = 10 MHz.
    EXPECT_NEAR(logParts[0].second, 10e6, 1.0);
}

TEST(PeakSearch, NoValuePointsAreNeverPeaks)
{
    const double none = 9E+99;
    // The marker is larger than any real level, so a plain maximum search would pick it. It stands
    // between values and at the end of the trace.
    const Trace t({0, none, 0, 20, 0, none, none});
    PeakSearchSettings s;
    s.margin = 100;
    EXPECT_EQ(points(FindPeaks(t.input(), s)), (std::vector<size_t>{3}));
}

TEST_F(MeasurementTest, PeakSearchFillsThePeakListWithinTheSettings)
{
    // Without this the scan would fill the list by itself, and the explicit search below could not
    // be told apart from it.
    m->AnalysisSettings()->setAutoPeakSearch(false);
    scan();
    EXPECT_EQ(m->PeakList()->Count(), 0);
    auto a = m->AnalysisSettings();
    a->setMaxPeaks(8);
    a->setAcceptanceMargin(10);
    rec.events.clear();
    m->PeakSearch();
    EXPECT_EQ(rec.count("PeakListChanged"), 1);
    auto list = m->PeakList();
    ASSERT_GT(list->Count(), 0);
    // In this mode the maximum caps the whole list, not each trace.
    EXPECT_LE(list->Count(), 8);
    EXPECT_EQ(m->PeakListMode(), 1);
    for (int32_t i = 1; i <= list->Count(); ++i) {
        auto p = list->Item(i);
        const int trace = p->Trace();
        ASSERT_GE(trace, 1);
        // The entry holds its trace's level at its frequency.
        const int32_t point = m->PointIndexAt(p->Frequency());
        EXPECT_DOUBLE_EQ(p->Value(), m->traceLevels(trace)[size_t(point)]);
        if (p->Limit() < kUndefinedValue) {
            EXPECT_DOUBLE_EQ(p->Limit(), 30.0);
            EXPECT_DOUBLE_EQ(p->Delta(), p->Value() - 30.0);
            // A margin of 10 dB below the limit of 30 lets in levels from 20 dB up.
            EXPECT_GE(p->Value(), 30.0 - 10.0);
        }
        if (i > 1) {
            // Equal frequencies are allowed, since two traces can peak at the same point.
            EXPECT_LE(list->Item(i - 1)->Frequency(), p->Frequency());
        }
    }
    // Subrange mode: one peak per trace and subrange at most.
    a->setPeakSearchMode(1);
    a->setMaxPeaks(4);
    a->setAcceptanceMargin(60);
    m->PeakSearch();
    // Here the maximum of 4 is the number of subranges, so three traces give at most 12 entries.
    EXPECT_LE(m->PeakList()->Count(), 4 * 3);
    EXPECT_EQ(m->Subranges()->Count(), 4);
    EXPECT_TRUE(m->Subranges()->Item(4)->IncludesStop());
}

TEST_F(MeasurementTest, AnalysisSettingsClampToTheirRange)
{
    auto a = m->AnalysisSettings();
    // Values out of range are moved to the nearest bound without an exception: 500 becomes 60, and
    // mode 7 becomes 1.
    struct Case { const char* what; std::function<void()> set; std::function<double()> get; double expect; } cases[] = {
        {"max peaks low", [&] { a->setMaxPeaks(0); }, [&] { return a->MaxPeaks(); }, 1},
        {"max peaks high", [&] { a->setMaxPeaks(99999); }, [&] { return a->MaxPeaks(); }, 1000},
        {"excursion", [&] { a->setPeakExcursion(-3); }, [&] { return a->PeakExcursion(); }, 0},
        {"margin", [&] { a->setAcceptanceMargin(500); }, [&] { return a->AcceptanceMargin(); }, 60},
        {"time", [&] { a->setTuneMeasurementTime(0); }, [&] { return a->TuneMeasurementTime(); }, 50e-6},
        {"mode", [&] { a->setPeakSearchMode(7); }, [&] { return a->PeakSearchMode(); }, 1},
    };
    for (const auto& c : cases) {
        c.set();
        EXPECT_DOUBLE_EQ(c.get(), c.expect) << c.what;
    }
}

TEST_F(MeasurementTest, AddAndDeletePeaks)
{
    scan();
    const int32_t before = m->PeakList()->Count();
    rec.events.clear();
    m->AddPeak(100, 2);
    EXPECT_EQ(rec.count("PeakListChanged"), 1);
    ASSERT_EQ(m->PeakList()->Count(), before + 1);
    // An added peak goes to the end of the list and is not sorted in by frequency. Points count
    // from 0, traces and list entries from 1.
    auto added = m->PeakList()->Item(before + 1);
    EXPECT_EQ(added->Trace(), 2);
    EXPECT_DOUBLE_EQ(added->Frequency(), m->frequencies()[100]);
    EXPECT_DOUBLE_EQ(added->Value(), m->traceLevels(2)[100]);
    m->DeletePeak(before + 1);
    EXPECT_EQ(m->PeakList()->Count(), before);
    EXPECT_THROW(m->DeletePeak(before + 1), corvana::CorvanaError);
    // The number of frequencies is one past the last valid point.
    EXPECT_THROW(m->AddPeak(int32_t(m->frequencies().size()), 1), corvana::CorvanaError);
}
