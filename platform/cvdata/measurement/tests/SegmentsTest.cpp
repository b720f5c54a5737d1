// Trace segments with their max-hold representatives, and the sort table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "BlockMaxima.h"
#include "CvSegments.h"
#include "CvSortTable.h"

using namespace cvmeas;

TEST(Segments, SegmentAcceptsItsSliceAndHoldsTheMaximum)
{
    CvSubrangeList list;
    list.Add(1, 100.0, 200.0, false, 2, QString());
    list.Add(2, 200.0, 300.0, true, 2, QString());
    auto s1 = list.Item(1);
    auto s2 = list.Item(2);
    EXPECT_EQ(s1->ReadTraceData(0, {50.0, 1, 1}, false), 0);
    EXPECT_EQ(s1->ReadTraceData(1, {120.0, 10, 9E99}, false), 1);
    EXPECT_EQ(s1->ReadTraceData(2, {150.0, 30, 5}, false), 1);
    EXPECT_EQ(s1->ReadTraceData(3, {180.0, 20, 7}, false), 1);
    EXPECT_EQ(s1->ReadTraceData(4, {200.0, 99, 99}, false), 2) << "the stop belongs to the next segment";
    EXPECT_EQ(s2->ReadTraceData(4, {200.0, 99, 99}, true), 1);
    EXPECT_EQ(s2->ReadTraceData(5, {300.0, 1, 1}, false), 1) << "the last segment includes its stop";
    auto t1 = s1->Traces()->Item(1);
    EXPECT_EQ(t1->PointIndex(), 2);
    EXPECT_DOUBLE_EQ(t1->Level(), 30);
    EXPECT_DOUBLE_EQ(t1->Frequency(), 150.0);
    auto t2 = s1->Traces()->Item(2);
    EXPECT_EQ(t2->PointIndex(), 3);
    EXPECT_TRUE(t2->Levels());
    EXPECT_EQ(list.Refresh(), 2);

    // A new pass offers earlier points again with restart: the segment
    // starts over instead of holding the old maximum.
    EXPECT_EQ(s1->ReadTraceData(1, {120.0, 5, 5}, true), 1);
    EXPECT_DOUBLE_EQ(s1->Traces()->Item(1)->Level(), 5);
    EXPECT_EQ(s1->Traces()->Item(1)->PointIndex(), 1);
    s1->Reset();
    EXPECT_FALSE(s1->HasData());
    EXPECT_EQ(s1->Traces()->Item(1)->PointIndex(), -1);
    EXPECT_EQ(list.Refresh(), 1);
    EXPECT_THROW(list.Item(3), corvana::CorvanaError);
}

TEST(Segments, NoValueLevelsAreNoRepresentative)
{
    CvSubrange s(0, 10, true, 1);
    EXPECT_EQ(s.ReadTraceData(0, {5.0, 9E99}, false), 1);
    EXPECT_TRUE(s.HasData());
    EXPECT_FALSE(s.Traces()->Item(1)->Levels());
    EXPECT_EQ(s.Traces()->Item(1)->PointIndex(), -1);
    EXPECT_GE(s.Traces()->Item(1)->Level(), 9E99);
}

// A block's maximum is what offering its points one by one keeps: the first
// point reaching the highest level (a zero of either sign counts as the same
// level and keeps its own sign), no level for no-value marks only, and the
// unordered mark once any level does not compare.
TEST(Segments, BlockMaximumKeepsTheFirstPointOfTheHighestLevel)
{
    const double U = cvdata::kUndefinedValue, inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    constexpr int32_t none = cvdata::CvBlockMax::kNoLevel, unordered = cvdata::CvBlockMax::kUnordered;
    struct Case {
        const char* what;
        std::vector<double> values;
        int32_t point;
        double level;
    };
    const Case cases[] = {
        {"empty", {}, none, U},
        {"no-value marks only", {U, inf, U, U, U, U, 2 * U}, none, U},
        {"one level among marks", {U, U, U, U, U, -3.5, U}, 5, -3.5},
        {"tie: first wins, in any lane", {1, 7, 2, 7, 7, 0, 7, 7, 7}, 1, 7},
        {"maximum in the tail past the lanes", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 8, 9},
        {"the very low level is a level", {-U, U, -U}, 0, -U},
        {"minus infinity is a level", {-inf, U, -inf, -inf, -inf}, 0, -inf},
        {"negative zero first", {-1, -0.0, 0.0, -0.0, 0.0, -2}, 1, -0.0},
        {"positive zero first", {-1, 0.0, -0.0, -0.0, 0.0, -2}, 1, 0.0},
        {"a level that does not compare", {5, 6, 7, 8, nan, 9}, unordered, U},
        {"a NaN among marks", {U, nan, U}, unordered, U},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Alone, and inside a longer column with other values around it.
        std::vector<double> column{99, 99, 99};
        column.insert(column.end(), c.values.begin(), c.values.end());
        column.insert(column.end(), {99, 99});
        for (auto [values, from] : {std::pair<const double*, size_t>{c.values.data(), 0}, {column.data(), 3}}) {
            const cvdata::CvBlockMax m = blockMaximum(values, from, from + c.values.size());
            EXPECT_EQ(m.point, c.point < 0 ? c.point : c.point + int32_t(from));
            EXPECT_EQ(m.level, c.level);
            EXPECT_EQ(std::signbit(m.level), std::signbit(c.level));
        }
    }
}

TEST(SortTable, SortsByKeyColumnDescendingAndKeepsTies)
{
    CvSortTable t;
    t.setColumnCount(2);
    t.setColumnMode(1, 1);
    t.setColumnMode(2, 1);
    t.SetSortKey(1, 2);
    t.setDescending(1, false);
    t.setDescending(2, true);
    t.AddRow({3, 12.5});
    t.AddRow({7, 40.0});
    t.AddRow({1, 12.5});
    t.AddRow({9, -3.0});
    t.Sort();
    ASSERT_EQ(t.RowCount(), 4);
    const int expect[] = {7, 3, 1, 9};
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(t.Value(1, r).toInt(), expect[r - 1]);
    EXPECT_THROW(t.Value(3, 1), corvana::CorvanaError);
    EXPECT_THROW(t.Value(1, 5), corvana::CorvanaError);
    t.Clear();
    EXPECT_EQ(t.RowCount(), 0);
}

TEST(SortTable, TextColumnsCompareAsText)
{
    CvSortTable t;
    t.setColumnCount(1);
    t.SetSortKey(1, 1);
    t.AddRow({QStringLiteral("b")});
    t.AddRow({QStringLiteral("a")});
    t.AddRow({QStringLiteral("10")});
    t.Sort();
    EXPECT_EQ(t.Value(1, 1).toString(), "10");
    EXPECT_EQ(t.Value(1, 3).toString(), "b");
}

#include "MeasurementFixture.h"

using namespace cvmeas::test;

// The scan graph's feed: scan data offered point by point to pixel-column
// segments, continuing where the last block ended.
TEST_F(MeasurementTest, SegmentsFedBlockByBlockHoldEachColumnsMaximum)
{
    const int columns = 300;
    CvSubrangeList segments;
    const double lo = std::log10(m->StartFrequency()), hi = std::log10(m->StopFrequency());
    for (int k = 1; k <= columns; ++k) {
        const double a = k == 1 ? m->StartFrequency() : std::pow(10.0, lo + (hi - lo) * (k - 1) / columns);
        const double b = k == columns ? m->StopFrequency() : std::pow(10.0, lo + (hi - lo) * k / columns);
        segments.Add(k, a, b, k == columns, int16_t(m->ColumnCount()), QString());
    }
    int32_t segment = 1;
    auto feed = [&](const CvScanData& d) {
        std::vector<double> row(size_t(d.columns));
        for (int32_t r = 0; r < d.rows; ++r) {
            for (int32_t c = 0; c < d.columns; ++c)
                row[size_t(c)] = d.at(r, c);
            bool restart = false;
            while (segment <= segments.Count()) {
                const int32_t res = segments.Item(segment)->ReadTraceData(d.firstPoint + r, row, restart);
                if (res == 1)
                    break;
                ASSERT_EQ(res, 2) << "points arrive in frequency order";
                ++segment;
                restart = true;
            }
        }
    };
    rec.onBlock = [&](const Recorder::Block& b) { feed(b.data); };
    m->setPlan(radiatedPlan(5e3)); // two blocks
    scan();
    ASSERT_EQ(rec.blocks.size(), 2u);
    EXPECT_EQ(segments.Refresh(), columns);

    // Every column's representative is the highest point of its slice.
    const auto& f = m->frequencies();
    const auto& level = m->traceLevels(1);
    for (int k = 1; k <= columns; k += 37) {
        auto s = segments.Item(k);
        double best = -1e300;
        for (size_t i = 0; i < f.size(); ++i)
            if (f[i] >= s->StartFrequency() && (f[i] < s->StopFrequency() || (s->IncludesStop() && f[i] == s->StopFrequency())))
                best = std::max(best, level[i]);
        auto t = s->Traces()->Item(1);
        EXPECT_DOUBLE_EQ(t->Level(), best) << k;
        EXPECT_EQ(m->PointIndexAt(t->Frequency()), t->PointIndex());
        EXPECT_DOUBLE_EQ(m->TraceLevel(1, t->PointIndex()), t->Level() - 30.0) << "level minus the limit";
        EXPECT_GE(m->TraceLevel(3, t->PointIndex()), kUndefinedValue) << "trace 3 has no limit line";
    }
    EXPECT_EQ(m->PointIndexAt(1.0), 0);
    EXPECT_EQ(m->PointIndexAt(1e12), int32_t(f.size()) - 1);
}

namespace {

// The scan graph's per-point feed: each point offered to the segment where
// the last one ended, moving on when it lies beyond, back to the first
// segment once when the first point lies before, skipped when it lies in a gap.
void feedPointByPoint(cvdata::ICvSubrangeList& list, const cvdata::CvScanColumns& data, int32_t first, int32_t last)
{
    int32_t segment = 1;
    int32_t i = first;
    bool firstTry = true, restart = false;
    auto rowOf = [&](int32_t r) {
        std::vector<double> row;
        for (int32_t c = 0; c < data.columnCount(); ++c)
            row.push_back(data.at(r, c));
        return row;
    };
    std::vector<double> row = rowOf(i);
    while (i <= last && segment <= list.Count()) {
        auto s = list.Item(segment);
        bool next = false;
        while (i <= last) {
            const int32_t result = s->ReadTraceData(i, row, restart);
            if (result == 1) {
                firstTry = false;
                restart = false;
                if (++i <= last)
                    row = rowOf(i);
            } else if (result == 2) {
                next = true;
                break;
            } else if (firstTry) {
                firstTry = false;
                restart = true;
                segment = 0;
                next = true;
                break;
            } else if (++i <= last) {
                row = rowOf(i);
            }
        }
        if (!next)
            break;
        ++segment;
        restart = true;
    }
}

// Equal with the same sign (a zero keeps the sign of the point it came
// from), or both a level that does not compare (NaN).
bool same(double a, double b) { return (a == b && std::signbit(a) == std::signbit(b)) || (a != a && b != b); }

void expectSameSegments(cvdata::ICvSubrangeList& a, cvdata::ICvSubrangeList& b)
{
    ASSERT_EQ(a.Count(), b.Count());
    EXPECT_EQ(a.Refresh(), b.Refresh());
    for (int32_t k = 1; k <= a.Count(); ++k) {
        auto sa = a.Item(k), sb = b.Item(k);
        ASSERT_EQ(sa->HasData(), sb->HasData()) << "segment " << k;
        for (int32_t c = 1; c <= sa->Traces()->Count(); ++c) {
            auto ta = sa->Traces()->Item(c), tb = sb->Traces()->Item(c);
            ASSERT_EQ(ta->PointIndex(), tb->PointIndex()) << "segment " << k << " curve " << c;
            ASSERT_TRUE(same(ta->Level(), tb->Level())) << "segment " << k << " curve " << c;
            ASSERT_TRUE(same(ta->Frequency(), tb->Frequency())) << "segment " << k << " curve " << c;
            ASSERT_EQ(ta->Levels(), tb->Levels()) << "segment " << k << " curve " << c;
        }
    }
}

// A list that keeps the interface's generic feed, which the component's
// fast one must equal.
struct GenericFeedList : cvdata::ICvSubrangeList {
    CvSubrangeList list;
    int32_t Count() const override { return list.Count(); }
    CvPtr<cvdata::ICvSubrange> Item(int32_t index) const override { return list.Item(index); }
    CvPtr<cvdata::ICvSubrange> Add(int32_t index, double start, double stop, bool includesStop, int16_t curves,
                                   const QString& name) override
    {
        return list.Add(index, start, stop, includesStop, curves, name);
    }
    void Clear() override { list.Clear(); }
    int32_t Refresh() override { return list.Refresh(); }
};

} // namespace

TEST(Segments, BulkFeedEqualsThePerPointFeed)
{
    constexpr int32_t B = cvdata::kScanBlockPoints;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        // Points: ascending, with a few repeated frequencies (range joints);
        // levels in runs: random with ties, one level held across blocks,
        // or no value for whole blocks; now and then a level that does not
        // compare, or a negative zero beside the zeros; a shorter reference
        // column whose count ends mid-block.
        const int32_t n = 200 + int32_t(u(rng) * 3000);
        std::vector<double> freq(static_cast<size_t>(n));
        double f = 1000.0 + std::floor(u(rng) * 500.0);   // whole numbers: points fall on segment edges
        for (int32_t i = 0; i < n; ++i) {
            if (i == 0 || u(rng) > 0.02)
                f += 1.0 + std::floor(u(rng) * 3.0);
            freq[size_t(i)] = f;
        }
        const int curves = 1 + int(u(rng) * 4);
        const bool unordered = round % 6 == 5;
        std::vector<std::vector<double>> levels(static_cast<size_t>(curves));
        for (auto& col : levels)
            while (int32_t(col.size()) < n) {
                const double kind = u(rng), held = std::floor(u(rng) * 20.0);
                for (int32_t run = 1 + int32_t(u(rng) * 3 * B); run > 0 && int32_t(col.size()) < n; --run)
                    col.push_back(kind < 0.15 ? cvdata::kUndefinedValue
                                  : kind < 0.3 ? held
                                  : unordered && u(rng) < 0.05 ? std::nan("")
                                  : u(rng) < 0.1 ? cvdata::kUndefinedValue
                                  : u(rng) < 0.05 ? -0.0
                                                  : std::floor(u(rng) * 20.0));
            }
        // The same data with the block maxima a measurement keeps, and
        // without (read point by point).
        std::vector<BlockMaxima> maxima(static_cast<size_t>(curves));
        cvdata::CvScanColumns data, plain;
        data.rows = plain.rows = n;
        data.columns.push_back({freq.data(), n});
        for (int c = 0; c < curves; ++c) {
            maxima[size_t(c)].assign(levels[size_t(c)].data(), size_t(n));
            const int32_t count = c == curves - 1 ? n / 2 : n;
            data.columns.push_back({levels[size_t(c)].data(), count, maxima[size_t(c)].data()});
        }
        plain.columns = data.columns;
        for (auto& col : plain.columns)
            col.blocks = nullptr;

        // Segments: ascending, not overlapping, some with gaps between them,
        // some starting below the first point or ending above the last,
        // from a point or two to many blocks wide.
        CvSubrangeList perPoint, bulk, bulkPlain;
        GenericFeedList generic;
        double s = freq.front() - 20.0 + std::floor(u(rng) * 40.0);
        const int segments = 1 + int(u(rng) * 300);
        for (int k = 1; k <= segments; ++k) {
            const double width = 1.0 + std::floor(u(rng) * (f - freq.front()) / segments * 2.0);
            const bool includesStop = u(rng) < 0.3 || k == segments;
            for (cvdata::ICvSubrangeList* l :
                 std::initializer_list<cvdata::ICvSubrangeList*>{&perPoint, &bulk, &bulkPlain, &generic})
                l->Add(k, s, s + width, includesStop, int16_t(curves), QString());
            s += width + (u(rng) < 0.2 ? std::floor(u(rng) * 30.0) : 0.0);
        }
        const int32_t first = u(rng) < 0.5 ? 0 : int32_t(u(rng) * n / 2);
        const int32_t last = u(rng) < 0.5 ? -1 : first + int32_t(u(rng) * (n - first - 1));
        feedPointByPoint(perPoint, data, first, last < 0 ? n - 1 : last);
        const int32_t held = bulk.FeedTraceData(data, first, last);
        bulkPlain.FeedTraceData(plain, first, last);
        generic.FeedTraceData(data, first, last, false);
        EXPECT_EQ(held, perPoint.Refresh());
        expectSameSegments(perPoint, bulk);
        expectSameSegments(perPoint, bulkPlain);
        expectSameSegments(perPoint, generic);

        // A writer that changes a stretch with ends inside blocks updates
        // only the blocks around it: as if worked out afresh.
        for (size_t c = 0; c < levels.size(); ++c) {
            const size_t a = size_t(u(rng) * n), b = std::min(size_t(n), a + size_t(u(rng) * 3 * B));
            for (size_t i = a; i < b; ++i)
                levels[c][i] = u(rng) < 0.5 ? cvdata::kUndefinedValue : std::floor(u(rng) * 40.0);
            maxima[c].update(levels[c].data(), size_t(n), a, b);
            BlockMaxima afresh;
            afresh.assign(levels[c].data(), size_t(n));
            ASSERT_EQ(afresh.size(), maxima[c].size());
            for (size_t k = 0; k < afresh.size(); ++k) {
                ASSERT_EQ(maxima[c].data()[k].point, afresh.data()[k].point) << "block " << k;
                ASSERT_TRUE(same(maxima[c].data()[k].level, afresh.data()[k].level)) << "block " << k;
            }
        }

        // Fed again from the start with restart: as if fed once.
        for (size_t c = 0; c < levels.size(); ++c) {
            std::reverse(levels[c].begin(), levels[c].end());
            maxima[c].assign(levels[c].data(), size_t(n));
        }
        CvSubrangeList fresh;
        for (int32_t k = 1; k <= bulk.Count(); ++k) {
            auto seg = bulk.Item(k);
            fresh.Add(k, seg->StartFrequency(), seg->StopFrequency(), seg->IncludesStop(), int16_t(curves), QString());
        }
        bulk.FeedTraceData(data, 0, -1, true);
        fresh.FeedTraceData(plain, 0, -1, false);
        // Only the segments the second feed reached start afresh; compare those.
        if (first == 0)
            expectSameSegments(fresh, bulk);
    }
}

// Feeds again without a restart (a max-hold pass over data that changed
// meanwhile, a block fed twice) and with one, over stretches of the scan
// data, while levels rise and fall, held points' levels among them: the bulk
// feed (with block maxima and without) keeps what offering each point to its
// segment keeps, feed after feed.
TEST(Segments, ReFeedsEqualThePerPointFeed)
{
    constexpr int32_t B = cvdata::kScanBlockPoints;
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const int32_t n = 100 + int32_t(u(rng) * 2500);
        std::vector<double> freq(static_cast<size_t>(n));
        double f = 1000.0;
        for (int32_t i = 0; i < n; ++i)
            freq[size_t(i)] = f += 1.0 + std::floor(u(rng) * 3.0);
        const int curves = 1 + int(u(rng) * 3);
        std::vector<std::vector<double>> levels(static_cast<size_t>(curves), std::vector<double>(size_t(n)));
        std::vector<BlockMaxima> maxima(static_cast<size_t>(curves));
        for (int c = 0; c < curves; ++c) {
            for (double& l : levels[size_t(c)])
                l = u(rng) < 0.1 ? cvdata::kUndefinedValue : std::floor(u(rng) * 50.0);
            maxima[size_t(c)].assign(levels[size_t(c)].data(), size_t(n));
        }
        cvdata::CvScanColumns data, plain;
        data.rows = plain.rows = n;
        data.columns.push_back({freq.data(), n});
        for (int c = 0; c < curves; ++c)
            data.columns.push_back({levels[size_t(c)].data(), n, maxima[size_t(c)].data()});
        plain.columns = data.columns;
        for (auto& col : plain.columns)
            col.blocks = nullptr;

        CvSubrangeList bulk, bulkPlain;
        GenericFeedList perPoint;
        double s = freq.front() - 10.0;
        const int segments = 1 + int(u(rng) * 200);
        for (int k = 1; k <= segments; ++k) {
            const double width = 1.0 + std::floor(u(rng) * (f - freq.front()) / segments * 2.0);
            const bool includesStop = k == segments || u(rng) < 0.3;
            for (cvdata::ICvSubrangeList* l : std::initializer_list<cvdata::ICvSubrangeList*>{&perPoint, &bulk, &bulkPlain})
                l->Add(k, s, s + width, includesStop, int16_t(curves), QString());
            s += width;
        }

        for (int feed = 0; feed < 12; ++feed) {
            SCOPED_TRACE(feed);
            const int32_t first = u(rng) < 0.3 ? 0 : int32_t(u(rng) * n);
            const int32_t last = u(rng) < 0.3 ? -1 : first + int32_t(u(rng) * (n - first));
            const bool restart = u(rng) < 0.3;
            const int32_t held = bulk.FeedTraceData(data, first, last, restart);
            bulkPlain.FeedTraceData(plain, first, last, restart);
            EXPECT_EQ(held, perPoint.FeedTraceData(data, first, last, restart));
            expectSameSegments(perPoint, bulk);
            expectSameSegments(perPoint, bulkPlain);
            if (HasFatalFailure())
                return;

            // Between feeds: the held points of some segments rise or fall,
            // and a stretch of other points changes, as a new pass writes.
            for (int c = 0; c < curves; ++c) {
                std::vector<double>& col = levels[size_t(c)];
                for (int32_t k = 1; k <= bulk.Count(); ++k) {
                    const int32_t p = bulk.Item(k)->Traces()->Item(c + 1)->PointIndex();
                    if (p >= 0 && u(rng) < 0.3)
                        col[size_t(p)] += u(rng) < 0.7 ? 1.0 + std::floor(u(rng) * 10.0) : -5.0;
                }
                const size_t a = size_t(u(rng) * n), b = std::min(size_t(n), a + size_t(u(rng) * 2 * B));
                for (size_t i = a; i < b; ++i)
                    col[i] = u(rng) < 0.1 ? cvdata::kUndefinedValue : std::floor(u(rng) * 60.0);
                maxima[size_t(c)].assign(col.data(), size_t(n));
            }
        }
    }
}
