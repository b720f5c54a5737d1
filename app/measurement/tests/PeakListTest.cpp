// The peak list on the grid layer: the row read, sorting with tie-breaks and
// the sort state that travels with the measurement.
#include "MeasurementFixture.h"
#include "PeakListLogic.h"

#include <CvCollections.h>
#include <CvFactory.h>
#include <CvForwarding.h>
#include <MeasurementLibrary.h>
#include <RecordingGrid.h>
#include <modEnumTexts.h>

using namespace measurement;

namespace {

// Marks a frequency, level, limit or delta as undefined. The comparison in add uses >=, so larger
// values count as undefined too.
constexpr double kNone = cvdata::kUndefinedValue;

// Checks row reading and sorting on a recording grid. The real measurement sits behind a
// forwarding one, whose single answers a test can replace or make fail while the rest still come
// from the demo setup.
class PeakList : public MeasurementFixture {
protected:
    void SetUp() override
    {
        MeasurementFixture::SetUp();
        cvdata::installMeasurementLibrary();
        real = cvdata::NewMeasurement();
        real->setDevice(cvdata::NewReceiver()->Device());
        // A setup that does not load is a fatal failure, so the test body is not run on a
        // half-made fixture.
        ASSERT_TRUE(real->LoadScanSetup(QStringLiteral(MEASUREMENT_DEMO_DIR "/Conducted Emission.set")));
        m = std::make_shared<cvdata::testing::ForwardingMeasurement>(real);
        // A list of our own: the measurement's list would work its limits
        // and deltas out itself.
        m->setAnswer("PeakList", cvdata::CvPtr<cvdata::ICvPointList>(points));
        ConfigurePeakListGrid(grid);
        // The catch keeps a failing row from ending the whole fetch. Values written before the
        // throw stay in the row, which AFailingReadEndsOnlyThatRow relies on.
        grid.Events().UnboundReadData = [this](long row, corvana::GridRowData& values) {
            try {
                ReadPeakListRow(*m, *units, row, values);
            } catch (...) {
            }
        };
    }
    // The delta is worked out here because nothing else fills it in this list: level 30 with limit
    // 40 gives -10, and an undefined level or limit gives an undefined delta.
    void add(int trace, double f, double level, double limit, const QString& comment = {}, int phase = 0)
    {
        auto p = points->Add(f, level);
        p->setTrace(trace);
        p->setLimit(limit);
        p->setDelta(limit >= kNone || level >= kNone ? kNone : level - limit);
        p->setReferenceOffset(kNone);
        p->setComment(comment);
        p->setLisnPhase(phase);
    }
    // Call this after the last add, since the grid learns the number of rows only here.
    void fill()
    {
        grid.setItemCount(points->Count());
        grid.Refetch();
    }
    // "trace/frequency MHz/level" of each shown row.
    QStringList order()
    {
        // Reads the rows in the order shown, not in that of the list. Trace 2 at 3e6 Hz with level
        // 40 gives "2/3/40".
        QStringList out;
        for (long r = 1; r <= grid.RowCount(); ++r) {
            const corvana::GridRowData d = grid.GetRowData(r);
            out << QStringLiteral("%1/%2/%3").arg(d.Value(1).toInt()).arg(d.Value(2).toDouble() / 1e6).arg(d.Value(3).toDouble());
        }
        return out;
    }

    cvdata::CvPtr<cvdata::ICvMeasurement> real;
    cvdata::CvPtr<cvdata::CvPointList> points = std::make_shared<cvdata::CvPointList>(1000);
    std::shared_ptr<cvdata::testing::ForwardingMeasurement> m;
    cvdata::CvPtr<cvdata::ICvUnits> units = cvdata::NewUnits();
    corvana::RecordingGrid grid;
    PeakListState state;
};

TEST_F(PeakList, GridDesign)
{
    ASSERT_EQ(grid.Columns().Count(), 7);
    // The grid's widths are 15 times these numbers, so the first column has 1680.
    const int widths[] = {112, 92, 112, 100, 92, 92, 100};
    const char* tags[] = {"12476", "12477", "12478", "12479", "12480", "12481", "12482"};
    for (int c = 1; c <= 7; ++c) {
        EXPECT_EQ(grid.Columns().Item(c).Width(), widths[c - 1] * 15);
        EXPECT_EQ(grid.Columns().Item(c).Tag(), tags[c - 1]);
    }
    EXPECT_EQ(grid.FrozenColumns(), 2);
    EXPECT_EQ(grid.ColumnHeaderHeight(), 285);
    EXPECT_FALSE(grid.AllowEdit());
    EXPECT_EQ(grid.Name(), "gexPeakList");
    ASSERT_NE(grid.FormatStyles().Find("OverLimit"), nullptr);
    EXPECT_EQ(grid.FormatStyles().Find("OverLimit")->foreColor, QColor(255, 0, 0));
}

TEST_F(PeakList, RowReadFlagsOnlyALevelStrictlyOverADefinedLimit)
{
    add(1, 1e6, 50.0, 50.0);                  // equal: no flag
    add(1, 2e6, 50.01, 50.0);                 // above: flag and style
    add(1, 3e6, 80.0, kNone);                 // no limit: never flagged
    add(1, kNone, kNone, 40.0);               // undefined frequency and level
    add(2, 5e6, 30.0, 40.0, "near the cable");
    // Fixed to false so that column 7 shows the comment; for a LISN measurement it shows the
    // phases instead.
    m->setAnswer("IsLisnMeasurement", false);
    fill();
    const QString unit = real->LevelUnit();
    auto row = [this](long r) { return grid.GetRowData(r); };

    EXPECT_EQ(row(1).CellText(3), units->FormatValue(50.0, 2, unit, true));
    EXPECT_EQ(row(1).CellStyle(3), "Default");
    EXPECT_EQ(row(2).CellText(3), units->FormatValue(50.01, 2, unit, true) + " *");
    EXPECT_EQ(row(2).CellStyle(3), "OverLimit");
    EXPECT_DOUBLE_EQ(row(2).Value(3).toDouble(), 50.01);   // the value carries no flag
    EXPECT_EQ(row(3).CellText(4), QString());
    EXPECT_EQ(row(3).CellStyle(3), "Default");
    EXPECT_EQ(row(4).CellText(2), QString());
    EXPECT_EQ(row(4).CellText(3), QString());
    EXPECT_EQ(row(2).CellText(2), units->FormatValue(units->ConvertValue(2e6, 9), 9, "Hz", false));
    EXPECT_EQ(row(1).CellText(5), units->FormatValue(0.0, 2, "dB", true));
    EXPECT_EQ(row(1).CellText(6), QString());
    EXPECT_EQ(row(5).CellText(7), "near the cable");
    // The expected text is built from the detector of the setup's own trace 2, so the test does
    // not depend on which detector the demo file names.
    const int detectors = real->Traces()->Item(2)->Detector();
    EXPECT_EQ(row(5).CellText(1), "2 " + modUtility::GetDetectorsText(detectors));
    EXPECT_EQ(row(5).Value(1).toInt(), 2);
    // Rows beyond the list stay empty.
    corvana::GridRowData beyond(7, 9);
    // The list has five entries, so row 9 lies past its end. The reader is called directly because
    // the grid was given only five rows.
    ReadPeakListRow(*m, *units, 9, beyond);
    EXPECT_FALSE(beyond.Value(1).isValid());
}

TEST_F(PeakList, LisnMeasurementShowsThePhasesAndFinalResultsTheFinalDetectors)
{
    // The entry carries both a comment and a phase, so column 7 shows which of the two wins.
    add(2, 1e6, 50.0, 60.0, "hidden comment", 0x3);
    m->setAnswer("IsLisnMeasurement", true);
    // In mode 2 column 1 names the trace's FinalDetector instead of its Detector.
    m->setAnswer("PeakListMode", int32_t(2));
    fill();
    const corvana::GridRowData d = grid.GetRowData(1);
    EXPECT_EQ(d.CellText(7), modUtility::GetBitListText(0x3));
    EXPECT_EQ(d.Value(7).toInt(), 0x3);
    EXPECT_EQ(d.CellText(1), "2 " + modUtility::GetDetectorsText(real->Traces()->Item(2)->FinalDetector()));
}

TEST_F(PeakList, AFailingReadEndsOnlyThatRow)
{
    add(1, 1e6, 50.0, 60.0);
    add(1, 2e6, 51.0, 60.0);
    // The failure hits the first row alone: the second row asks for the unit again and gets it.
    // Within row 1 the frequency is set before the unit is needed and the limit after it.
    m->setThrow("LevelUnit", cvdata::err::ObjectMissing, "LevelUnit", {}, 1);
    fill();
    const corvana::GridRowData first = grid.GetRowData(1);
    EXPECT_EQ(first.Value(2).toDouble(), 1e6);     // set before the failure
    EXPECT_FALSE(first.Value(4).isValid());        // after it: empty
    EXPECT_FALSE(grid.GetRowData(2).CellText(3).isEmpty());
}

// Six rows with ties on Level; Trace 1 and 2 at the same frequency.
TEST_F(PeakList, HeaderClicksSortWithTieBreaks)
{
    add(2, 3e6, 40, 60);
    add(1, 3e6, 40, 60);
    add(1, 1e6, 50, 60);
    add(2, 2e6, 40, 60);
    add(1, 4e6, 30, 60);
    add(1, 5e6, 50, 60);
    fill();
    PeakListHeaderClick(grid, state, 3);
    // Levels rise, equal levels go by frequency and equal frequencies by trace. The three rows at
    // 40 therefore come as 2 MHz, then trace 1 and trace 2 at 3 MHz.
    EXPECT_EQ(order(), QStringList({"1/4/30", "2/2/40", "1/3/40", "2/3/40", "1/1/50", "1/5/50"}));
    // The tie-breaks do not show up as sort keys of the grid, which holds just the clicked column.
    // CurrentSortColumn can therefore tell that column from the grid.
    EXPECT_EQ(grid.SortKeys().Count(), 1);
    EXPECT_EQ(CurrentSortColumn(grid), 3);
    EXPECT_EQ(state.mintSortOrder[3], 1);
    EXPECT_EQ(state.mintSortOrder[2], 1);
    EXPECT_EQ(state.mintSortOrder[1], 1);
    PeakListHeaderClick(grid, state, 3);
    // The second click turns the level alone. The tie-breaks keep rising, so 1/1/50 still stands
    // before 1/5/50 and the list is not simply the first one reversed.
    EXPECT_EQ(order(), QStringList({"1/1/50", "1/5/50", "2/2/40", "1/3/40", "2/3/40", "1/4/30"}));
    EXPECT_EQ(grid.Columns().Item(3).SortOrder(), -1);
    // Ties stay ordered after an entry goes and the count is set again.
    points->Remove(1);
    // Remove(1) took the entry added first, 2/3/40, which was shown in the fifth row. List
    // positions are independent of the sorted rows.
    grid.setItemCount(points->Count());
    SortPeakList(grid, state, CurrentSortColumn(grid));
    grid.Refetch();
    EXPECT_EQ(order(), QStringList({"1/1/50", "1/5/50", "2/2/40", "1/3/40", "1/4/30"}));
}

TEST_F(PeakList, SortStateToAndFromTheMeasurement)
{
    // Column 0 means no stored sort, so the grid gets no key. Storing from such a grid gives
    // column 2 ascending as the default.
    ApplyStoredSort(grid, state, 0, 1);
    EXPECT_EQ(grid.SortKeys().Count(), 0);
    EXPECT_EQ(SortStateToStore(grid), std::make_pair(int16_t(2), int16_t(1)));
    // A real column makes the round trip unchanged: 4 and -1 go into the state and the grid and
    // come out again.
    ApplyStoredSort(grid, state, 4, -1);
    EXPECT_EQ(state.mintSortOrder[4], -1);
    EXPECT_EQ(SortStateToStore(grid), std::make_pair(int16_t(4), int16_t(-1)));
    SortPeakList(grid, state, 0);   // no column: nothing changes
    EXPECT_EQ(CurrentSortColumn(grid), 4);
}

} // namespace
