// One value and the column view read what ScanData copies, in every state
// the data can be in: a part-measured pass over a longer reference.  The
// view's block maxima follow every writer of the levels.
#include "BlockMaxima.h"
#include "CvForwarding.h"
#include "MeasurementFixture.h"

using namespace cvmeas;
using namespace cvmeas::test;

namespace {

// The interface's own forms, which copy ScanData, for objects that hold no columns.
class CopyingMeasurement : public cvdata::testing::ForwardingMeasurement {
public:
    using ForwardingMeasurement::ForwardingMeasurement;
    double ReadScanValue(int32_t point, int32_t column) const override { return ICvMeasurement::ReadScanValue(point, column); }
    CvScanColumns ScanColumns() const override { return ICvMeasurement::ScanColumns(); }
};

// Every block of every level column below its count holds what its points
// give, whichever member wrote the column last.
void expectBlockMaximaCurrent(const CvScanColumns& view)
{
    constexpr int32_t B = cvdata::kScanBlockPoints;
    for (int32_t c = 1; c < view.columnCount(); ++c) {
        const cvdata::CvScanColumn& col = view[c];
        ASSERT_TRUE(col.blocks || col.count == 0) << "column " << c;
        for (int32_t b = 0; (b + 1) * B <= col.count; ++b) {
            const cvdata::CvBlockMax want = blockMaximum(col.values, size_t(b * B), size_t((b + 1) * B));
            ASSERT_EQ(col.blocks[b].point, want.point) << "column " << c << " block " << b;
            ASSERT_EQ(col.blocks[b].level, want.level) << "column " << c << " block " << b;
        }
    }
}

// Every row, or every `stride`-th row and the rows around the end of the
// measured points (a copying ScanValue costs a copy per call).  The
// measurement's own view carries its block maxima; a copy's has none.
void expectSameAsScanData(const ICvMeasurement& m, int32_t stride = 1, bool blockMaxima = true)
{
    const CvScanData d = m.ScanData();
    const CvScanColumns v = m.ScanColumns();
    ASSERT_EQ(v.rows, d.rows);
    ASSERT_EQ(v.columnCount(), d.columns);
    std::vector<int32_t> rows;
    for (int32_t r = 0; r < d.rows; r += stride)
        rows.push_back(r);
    for (int32_t r = m.TracePointCount(1) - 2; r <= m.TracePointCount(1) + 1; ++r)
        if (r >= 0 && r < d.rows)
            rows.push_back(r);
    for (int32_t r : rows)
        for (int32_t c = 0; c < d.columns; ++c) {
            ASSERT_EQ(m.ScanValue(r, c), d.at(r, c)) << "row " << r << " column " << c;
            ASSERT_EQ(v.at(r, c), d.at(r, c)) << "row " << r << " column " << c;
        }
    for (auto [r, c] : {std::pair{-1, 0}, {d.rows, 0}, {d.rows, 1}, {0, d.columns}, {0, -1}}) {
        EXPECT_EQ(m.ScanValue(r, c), kUndefinedValue);
        EXPECT_EQ(v.at(r, c), kUndefinedValue);
    }
    if (blockMaxima)
        expectBlockMaximaCurrent(v);
}

} // namespace

TEST_F(MeasurementTest, OneValueAndColumnViewReadWhatScanDataCopies)
{
    m->setPlan(radiatedPlan(2e3));   // 100001 points: several blocks
    expectSameAsScanData(*m);        // nothing measured: no rows
    scan();
    m->CopyTraceToReference();
    // A second pass stopped after its first block: fewer points than the reference.
    rec.onBlock = [&](const Recorder::Block&) { m->Stop(); };
    scan();
    ASSERT_LT(m->TracePointCount(1), m->TracePointCount(4));
    ASSERT_GT(m->TracePointCount(1), 0);
    expectSameAsScanData(*m);
    CopyingMeasurement copying(m);
    expectSameAsScanData(copying, 9973, false);

    m->ClearReference();
    expectSameAsScanData(*m);

    // Max hold over repeated passes, stopped inside the second: the levels
    // rise where that pass got to and stay beyond it.
    m->setScanMode(2);
    int blocks = 0;
    rec.onBlock = [&](const Recorder::Block&) {
        if (++blocks == 5)
            m->Stop();
    };
    scan();
    ASSERT_EQ(blocks, 5);
    expectSameAsScanData(*m);
}

TEST_F(MeasurementTest, ColumnViewFollowsALoadedFile)
{
    scan();
    m->CopyTraceToReference();
    const QString file = dir.filePath("view.dat");
    ASSERT_TRUE(m->Save(file));
    CvMeasurement back;
    ASSERT_TRUE(back.Load(file));
    expectSameAsScanData(back);
    EXPECT_EQ(back.ScanValue(5, 1), m->ScanValue(5, 1));
}
