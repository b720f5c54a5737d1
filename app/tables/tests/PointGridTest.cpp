// The points grid's rules on the real data component, one case table for
// the three documents (frequency list, limit line, transducer factor):
// reading, storing, adding through the new-row line, refusals, inserting,
// deleting, the row limit and the saved column widths.
#include "PointGrid.h"
#include "TablesFixture.h"

#include <RecordingGrid.h>
#include <modRegistry.h>

using namespace tables;
using namespace tables::testing;

namespace {

struct Kind {
    const char* name;
    PointValueKind value;
    std::function<std::pair<cvdata::CvPtr<cvdata::ICvDocument>, cvdata::CvPtr<cvdata::ICvPointList>>()> make;
};

const Kind kKinds[] = {
    {"gexFreqList", PointValueKind::Detector, [] {
         auto d = cvdata::NewFrequencyList();
         return std::make_pair(cvdata::CvPtr<cvdata::ICvDocument>(d), d->Points());
     }},
    {"gexLimitLine", PointValueKind::Level, [] {
         auto d = cvdata::NewLimitLine();
         d->setUnit(cvdata::unit::dBuV);
         return std::make_pair(cvdata::CvPtr<cvdata::ICvDocument>(d), d->Points());
     }},
    {"gexTransFactor", PointValueKind::Level, [] {
         auto d = cvdata::NewTransducerFactor();
         return std::make_pair(cvdata::CvPtr<cvdata::ICvDocument>(d), d->Points());
     }},
};

class PointGridTest : public TablesTest, public ::testing::WithParamInterface<Kind> {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        auto [doc, points] = GetParam().make();
        document = doc;
        list = points;
        units = cvdata::NewUnits();
        logic = std::make_unique<PointGrid>(grid, GetParam().value, GetParam().name, 13394, "Value", 13395);
        logic->Bind(document, list, units);
        logic->setLevelUnitText([] { return QStringLiteral("dB"); });
        if (GetParam().value == PointValueKind::Detector)
            logic->SetDetectorCodes(4);
        logic->LoadRows();
    }
    // Three points 1, 2 and 3 MHz with value 0.
    void threePoints()
    {
        for (double f : {1e6, 2e6, 3e6})
            list->Add(f, 0);
        logic->LoadRows();
    }
    double undefined() const { return units->UndefinedValue(); }
    QVariant valueCell(double v) const
    {
        return GetParam().value == PointValueKind::Detector ? QVariant(v) : QVariant(QString::number(v));
    }

    corvana::RecordingGrid grid;
    cvdata::CvPtr<cvdata::ICvDocument> document;
    cvdata::CvPtr<cvdata::ICvPointList> list;
    cvdata::CvPtr<cvdata::ICvUnits> units;
    std::unique_ptr<PointGrid> logic;
};

} // namespace

// Points typed one after another into the new-row line are each appended
// once, lower-case prefixes read as upper-case ones.
TEST_P(PointGridTest, TypedPointsAreAppendedOnce)
{
    const QString texts[] = {"150k", "1.5 mhz", "30 MHz"};
    const double expected[] = {150e3, 1.5e6, 30e6};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(grid.userEdit(i + 1, 1, texts[i])) << i;
        grid.Update();
    }
    ASSERT_EQ(list->Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(list->Item(i + 1)->Frequency(), expected[i]);
    EXPECT_EQ(grid.ItemCount(), 3);
    EXPECT_EQ(beeps->count, 0);
    EXPECT_EQ(list->Item(2)->Value(), undefined());
    // The value follows its frequency and is shown again.
    ASSERT_TRUE(grid.userEdit(2, 2, valueCell(3)));
    grid.Update();
    EXPECT_DOUBLE_EQ(list->Item(2)->Value(), 3);
    EXPECT_EQ(grid.GetRowData(1).Value(1).toString(), units->FormatValue(150e3, 10, "Hz", false));
}

// A refused frequency never stays in the document: a refused new point is
// not kept, a refused existing frequency is set back; the editor stays open
// with the typed text, and refusals beep.
TEST_P(PointGridTest, RefusedFrequencies)
{
    threePoints();
    for (const QString text : {"500 kHz", "abc"}) {
        SCOPED_TRACE(text.toStdString());
        const int before = beeps->count;
        EXPECT_FALSE(grid.userEdit(4, 1, text));
        EXPECT_EQ(beeps->count, before + 1);
        EXPECT_EQ(list->Count(), 3);
        EXPECT_EQ(grid.EditMode(), 1);
        grid.Delete();   // the edit abandoned, as Escape does
    }
    EXPECT_TRUE(document->Validate(false));

    const int before = beeps->count;
    EXPECT_FALSE(grid.userEdit(2, 1, "5 MHz"));
    EXPECT_EQ(beeps->count, before + 1);
    EXPECT_DOUBLE_EQ(list->Item(2)->Frequency(), 2e6);   // set back
    EXPECT_EQ(grid.EditMode(), 1);
    EXPECT_TRUE(document->Validate(false));
}

// A refused new point's cell takes a better frequency: the point is added once.
TEST_P(PointGridTest, RefusedNewPointTakesABetterFrequency)
{
    threePoints();
    EXPECT_FALSE(grid.userEdit(4, 1, "abc"));
    grid.setValue(1, "4 MHz");
    grid.setEditMode(0);
    ASSERT_EQ(list->Count(), 4);
    EXPECT_DOUBLE_EQ(list->Item(4)->Frequency(), 4e6);
    EXPECT_DOUBLE_EQ(list->Item(1)->Frequency(), 1e6);
}

// The second column waits for the frequency; the row limit holds.
TEST_P(PointGridTest, EditGuardsAndRowLimit)
{
    EXPECT_FALSE(grid.userEdit(1, 2, valueCell(1)));
    EXPECT_GE(beeps->count, 1);
    EXPECT_EQ(list->Count(), 0);

    const int max = list->MaxCount();
    for (int i = 1; i < max; ++i)
        list->Add(1e6 + i * 1000.0, 0);
    logic->LoadRows();
    ASSERT_EQ(list->Count(), max - 1);
    // One more point fits (its row number is MaxCount).
    ASSERT_TRUE(grid.userEdit(max, 1, "500 MHz"));
    grid.Update();
    EXPECT_EQ(list->Count(), max);
    beeps->count = 0;
    EXPECT_FALSE(grid.userEdit(max + 1, 1, "600 MHz"));
    EXPECT_GE(beeps->count, 1);
    EXPECT_EQ(list->Count(), max);
    beeps->count = 0;
    logic->InsertRow();
    EXPECT_EQ(beeps->count, 1);
    EXPECT_EQ(list->Count(), max);
}

// Insert Row puts an empty point at the current row; only its frequency can
// be edited until one passes; Delete Row of that row ends the state.
TEST_P(PointGridTest, InsertAndDeleteRows)
{
    threePoints();
    grid.userMoveTo(2, 1);
    logic->InsertRow();
    ASSERT_EQ(list->Count(), 4);
    EXPECT_EQ(list->Item(2)->Frequency(), undefined());
    EXPECT_TRUE(logic->RowInserted());
    EXPECT_EQ(logic->InsertedRow(), 2);
    EXPECT_TRUE(grid.RowSelected(2));
    beeps->count = 0;
    grid.setEditMode(0);
    EXPECT_FALSE(grid.userEdit(3, 1, "2.5 MHz"));   // another row
    EXPECT_FALSE(grid.userEdit(2, 2, valueCell(1)));   // its second column
    EXPECT_GE(beeps->count, 2);
    ASSERT_TRUE(grid.userEdit(2, 1, "1.5 MHz"));
    grid.Update();
    EXPECT_FALSE(logic->RowInserted());
    EXPECT_DOUBLE_EQ(list->Item(2)->Frequency(), 1.5e6);

    grid.userMoveTo(3, 1);
    logic->InsertRow();
    ASSERT_TRUE(logic->RowInserted());
    grid.setEditMode(0);
    logic->DeleteRow();
    EXPECT_FALSE(logic->RowInserted());
    EXPECT_EQ(list->Count(), 4);
    EXPECT_TRUE(grid.RowSelected(3));

    // The last row: the row above it is selected afterwards.
    grid.setEditMode(0);
    grid.userMoveTo(4, 1);
    grid.setEditMode(0);
    logic->DeleteRow();
    EXPECT_EQ(list->Count(), 3);
    EXPECT_TRUE(grid.RowSelected(3));
    EXPECT_DOUBLE_EQ(list->Item(3)->Frequency(), 2e6);
}

// An empty cell stores no value; a text the formatter cannot read leaves
// the point as it was.
TEST_P(PointGridTest, StoringCells)
{
    threePoints();
    corvana::GridRowData row(2, 1);
    row.setValue(1, "");
    row.setValue(2, QVariant());
    grid.Events().UnboundUpdate(1, row);
    EXPECT_EQ(list->Item(1)->Frequency(), undefined());
    EXPECT_EQ(list->Item(1)->Value(), undefined());
    row.setValue(1, "xyz");
    row.setValue(2, valueCell(2));
    grid.Events().UnboundUpdate(2, row);
    EXPECT_DOUBLE_EQ(list->Item(2)->Frequency(), 2e6);
    EXPECT_DOUBLE_EQ(list->Item(2)->Value(), 0);
    // Shown empty.
    corvana::GridRowData shown(2, 1);
    grid.Events().UnboundReadData(1, shown);
    EXPECT_EQ(shown.Value(1).toString(), QString());
    EXPECT_TRUE(corvana::IsEmptyValue(shown.Value(2)));
}

// The widths are saved once per resize, when the mouse next moves with no
// button held.
TEST_P(PointGridTest, WidthsSavedOncePerResize)
{
    grid.userResizeColumn(1, 2400);
    const QString section = GetParam().name;
    EXPECT_TRUE(modRegistry::ReadSetting(section, "COL_1", "").isEmpty());
    grid.Events().MouseMove(1, 0, 10, 10);
    EXPECT_TRUE(modRegistry::ReadSetting(section, "COL_1", "").isEmpty());
    grid.Events().MouseMove(0, 0, 10, 10);
    EXPECT_EQ(modRegistry::ReadSetting(section, "COL_1", ""), "2400");
    modRegistry::WriteSetting(section, "COL_1", "1");
    grid.Events().MouseMove(0, 0, 12, 10);
    EXPECT_EQ(modRegistry::ReadSetting(section, "COL_1", ""), "1");
}

INSTANTIATE_TEST_SUITE_P(Documents, PointGridTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// The level column parses "dB" whatever the document's unit, upper-cased.
TEST_F(TablesTest, LevelColumnParsesDb)
{
    corvana::RecordingGrid grid;
    auto d = cvdata::NewLimitLine();
    d->setUnit(cvdata::unit::dBuV);
    PointGrid logic(grid, PointValueKind::Level, "gexLimitLine", 13504, "Limit", 13505);
    logic.Bind(d, d->Points(), cvdata::NewUnits());
    EXPECT_DOUBLE_EQ(logic.ParseLevel("-3 db"), -3);
    EXPECT_DOUBLE_EQ(logic.ParseLevel("40.5"), 40.5);
    EXPECT_EQ(logic.ParseLevel("abc"), cvdata::NewUnits()->UndefinedValue());
    EXPECT_DOUBLE_EQ(logic.ParseFrequency("150k"), 150e3);
}
