// One value and the column view read what ScanData copies, in every state
// the data can be in: a part-measured pass over a longer reference.
#include "CvForwarding.h"
#include "MeasurementFixture.h"

using namespace cvmeas;
using namespace cvmeas::test;

namespace {

// The interface's own forms, which copy ScanData, for objects that hold no columns.
class CopyingMeasurement : public cvdata::testing::ForwardingMeasurement {
public:
    using ForwardingMeasurement::ForwardingMeasurement;
    double ScanValue(int32_t point, int32_t column) const override { return ICvMeasurement::ScanValue(point, column); }
    CvScanColumns ScanColumns() const override { return ICvMeasurement::ScanColumns(); }
};

// Every row, or every `stride`-th row and the rows around the end of the
// measured points (a copying ScanValue costs a copy per call).
void expectSameAsScanData(const ICvMeasurement& m, int32_t stride = 1)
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
    expectSameAsScanData(copying, 9973);

    m->ClearReference();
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
