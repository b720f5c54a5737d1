// Trace segments with their max-hold representatives, and the sort table.
#include <gtest/gtest.h>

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
