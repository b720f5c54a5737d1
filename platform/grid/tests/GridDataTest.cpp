// The grid's data pieces without a view: twips, row values, value lists,
// columns by index, key and position, and the row store with its sorting.
#include "Grid.h"
#include "GridCore.h"

#include <gtest/gtest.h>
#include <array>

using namespace corvana;

// Twips convert at 15 to the pixel, and a quotient ending in one half goes to the even neighbour.
// The tie cases tell this apart from rounding halves up: 7.5 / 15 = 0.5 gives 0 and 97.5 / 15 =
// 6.5 gives 6, while 22.5 / 15 = 1.5 gives 2 and 112.5 / 15 = 7.5 gives 8.
TEST(GridTwips, PixelsRoundToNearestWithTiesToEven)
{
    struct Case { double twips; int pixels; };
    const Case cases[] = {{1590, 106}, {15, 1}, {22.5, 2}, {7.5, 0}, {112.5, 8}, {97.5, 6}, {0, 0}, {285, 19}};
    for (const Case& c : cases)
        EXPECT_EQ(PixelsFromTwips(c.twips), c.pixels) << c.twips;
    EXPECT_EQ(TwipsFromPixels(106), 1590);
}

// Cells are addressed by one-based column index, so with two columns both 0 and 3 are out of
// range. CellText prefers the value list's text and otherwise formats the value itself.
TEST(GridRowData, CellsOutsideTheColumnsThrowAndTextFallsBackToTheValue)
{
    GridColumns columns;
    columns.Add("A");
    GridColumn& b = columns.Add("B", jgexText, jgexEditCombo);
    b.setHasValueList(true);
    b.ValueList().Add(3, "three");
    GridRowData row(2, 7, &columns);
    row.setValue(1, 1.5);
    row.setValue(2, 3);
    EXPECT_EQ(row.RowIndex(), 7);
    EXPECT_EQ(row.CellText(1), "1.5");
    EXPECT_EQ(row.CellText(2), "three");   // the list's text for the value
    // A text set explicitly stands beside the value and need not be derivable from it.
    row.setCellText(1, "1.50 MHz");
    EXPECT_EQ(row.Text(1), "1.50 MHz");
    EXPECT_THROW(row.Value(3), CorvanaError);
    EXPECT_THROW(row.setValue(0, 1), CorvanaError);
    // EXPECT_THROW cannot look inside the exception, so the call is repeated here to check its
    // error number.
    try {
        row.Value(3);
    } catch (const CorvanaError& e) {
        EXPECT_EQ(e.number(), 9);
    }
}

TEST(GridValueList, FindsItemsByValueAcrossNumberTypesAndKeepsHiddenEntries)
{
    GridValueList list;
    list.Add(9000, "9 kHz");
    list.Add(120000.0, "120 kHz").setVisible(false);
    list.Add("Auto", "automatic");
    EXPECT_EQ(list.Count(), 3);
    // The lookup compares by numeric value: an entry added as a double is found by an int, and
    // below, one added as an int is found by a digit string. ASSERT stops the test before the next
    // line would dereference null.
    ASSERT_NE(list.ItemByValue(QVariant(120000)), nullptr);
    EXPECT_EQ(list.ItemByValue(QVariant(120000))->Text(), "120 kHz");
    EXPECT_FALSE(list.ItemByValue(120000)->Visible());
    EXPECT_EQ(list.ItemByValue(QString("9000"))->Text(), "9 kHz");
    EXPECT_EQ(list.ItemByValue("Auto")->Text(), "automatic");
    EXPECT_EQ(list.ItemByValue(5), nullptr);
    // The two lookups fail differently: an unknown value yields null, while an index past the
    // count throws.
    EXPECT_THROW(list.Item(4), CorvanaError);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(GridColumns, IndexKeyAndPositionAreDistinct)
{
    GridColumns columns;
    columns.Add("Start", jgexText, jgexEditTextBox, "Start");
    columns.Add("Stop", jgexText, jgexEditTextBox, "Stop");
    GridColumn& sep = columns.Add("", jgexText, jgexEditNone, "");
    // Moving the third column to position 2 pushes Stop to position 3. The indexes stay as the
    // columns were added, so Start, separator, Stop are shown in index order 1, 3, 2.
    sep.setPosition(2);
    EXPECT_EQ(sep.Index(), 3);
    EXPECT_EQ(sep.Position(), 2);
    EXPECT_EQ(columns.ItemByPosition(3).Key(), "Stop");
    EXPECT_EQ(columns.Item("Stop").Index(), 2);
    EXPECT_EQ(columns.Item(1).Position(), 1);
    EXPECT_THROW(columns.Item("Nope"), CorvanaError);
    EXPECT_THROW(columns.ItemByPosition(4), CorvanaError);
    columns.Item(1).setWidth(1590);
    EXPECT_EQ(columns.Item(1).Width(), 1590);   // stays in twips as set
    columns.Clear();
    EXPECT_EQ(columns.Count(), 0);
}

namespace {
// A row store of (trace, frequency, level) as a peak list would hand it out.
struct Peaks {
    std::vector<std::array<double, 3>> rows;
    // Counts calls of the read handler, so a test can tell whether sorting touched whole rows.
    long reads = 0;
    // The handler keeps a pointer to this object, so it must stay alive and in place while the
    // core can still read rows.
    void attach(GridCore& core)
    {
        for (const char* c : {"Trace", "Frequency", "Level"})
            core.columns.Add(c, jgexText, jgexEditNone, c);
        // The row number passed in is the one-based item index, not the shown row, so it maps to
        // rows[r - 1] whatever the sort order.
        core.events.UnboundReadData = [this](long r, GridRowData& v) {
            ++reads;
            for (int c = 0; c < 3; ++c)
                v.setValue(c + 1, rows.at(static_cast<size_t>(r - 1))[static_cast<size_t>(c)]);
        };
    }
    // Lists the item index behind each shown row from top to bottom; asking for these also brings
    // a pending sort up to date.
    std::vector<long> shown(GridCore& core)
    {
        std::vector<long> order;
        for (long r = 1; r <= core.itemCount(); ++r)
            order.push_back(core.itemIndex(r));
        return order;
    }
};
} // namespace

TEST(GridCore, DroppingTieBreakKeysKeepsTheOrderTheyGave)
{
    GridCore core;
    Peaks p;
    p.rows = {{1, 300, 50}, {2, 100, 40}, {1, 100, 50}, {2, 200, 50}, {1, 200, 40}};
    p.attach(core);
    core.setItemCount(5);
    // Level ascending, then frequency, then trace: as the peak list sorts.
    core.sortKeys.Add(3, 1);
    core.sortKeys.Add(2, 1);
    core.sortKeys.Add(1, 1);
    // Level 40 holds items 2 and 5 at frequencies 100 and 200; level 50 holds items 3, 4 and 1 at
    // 100, 200 and 300.
    const std::vector<long> full = {2, 5, 3, 4, 1};
    EXPECT_EQ(p.shown(core), full);
    // Remove takes the key's place in the list, not a column: place 3 is the trace key and place 2
    // the frequency key. A fresh sort by level alone would give 2, 5, 1, 3, 4, so the earlier tie
    // order has to survive the removal.
    core.sortKeys.Remove(3);
    core.sortKeys.Remove(2);
    EXPECT_EQ(p.shown(core), full);
    EXPECT_EQ(core.columns.Item(3).SortOrder(), 1);
    EXPECT_EQ(core.columns.Item(2).SortOrder(), 0);
    // The same when nothing looked at the rows before the keys went.
    core.sortKeys.Clear();
    core.sortKeys.Add(3, 1);
    core.sortKeys.Add(2, 1);
    core.sortKeys.Add(1, 1);
    core.sortKeys.Remove(3);
    core.sortKeys.Remove(2);
    EXPECT_EQ(p.shown(core), full);
    // A second click: level descending; equal levels keep their order.
    core.sortKeys.Clear();
    core.sortKeys.Add(3, -1);
    // Items 1, 3 and 4 share level 50 and come out in item order rather than the 3, 4, 1 shown
    // before, so clearing the keys also drops the order they had given.
    EXPECT_EQ(p.shown(core), (std::vector<long>{1, 3, 4, 2, 5}));
    // The keys stay when the rows are counted anew.
    core.setItemCount(5);
    EXPECT_EQ(core.itemIndex(5), 5);
    EXPECT_EQ(core.columns.Item(3).SortOrder(), -1);
    EXPECT_EQ(core.rowData(1).RowIndex(), core.itemIndex(1));
}

TEST(GridCore, SortingWithASortValueHandlerReadsNoRows)
{
    GridCore core;
    Peaks p;
    for (int i = 0; i < 1000; ++i)
        p.rows.push_back({double(i % 3), double(1000 - i), double(i % 17)});
    p.attach(core);
    long sortReads = 0;
    // Supplies one cell's sort key by item index and column index, both one-based, without filling
    // a row.
    core.events.SortValue = [&](long r, int c) {
        ++sortReads;
        return QVariant(p.rows.at(static_cast<size_t>(r - 1))[static_cast<size_t>(c - 1)]);
    };
    core.setItemCount(1000);
    core.sortKeys.Add(2, 1);
    EXPECT_EQ(sortReads, 0);   // sorted when the rows are next asked for
    // Item 1000 was built with i = 999 and so has the lowest frequency, 1000 - 999 = 1.
    EXPECT_EQ(core.itemIndex(1), 1000);
    EXPECT_EQ(p.reads, 0);
    // One key is fetched per item and reused across comparisons; fetching inside the comparison
    // would call the handler far more often.
    EXPECT_EQ(sortReads, 1000);
    EXPECT_EQ(core.rowData(1).Value(2).toDouble(), 1.0);
    EXPECT_EQ(p.reads, 1);
}

// An exception from the read handler does not leave rowData: column 1 keeps its value and column
// 2, not reached, stays empty.
TEST(GridCore, ReadFailureKeepsTheCellsSetBeforeIt)
{
    GridCore core;
    core.columns.Add("A");
    core.columns.Add("B");
    core.events.UnboundReadData = [](long, GridRowData& v) {
        v.setValue(1, "kept");
        throw CorvanaError(5, "list ended");
    };
    core.setItemCount(1);
    EXPECT_EQ(core.rowData(1).Value(1).toString(), "kept");
    EXPECT_TRUE(IsEmptyValue(core.rowData(1).Value(2)));
}

TEST(GridCore, FailingCommitIsReportedAndTheRowIsReadAgain)
{
    GridCore core;
    core.columns.Add("A");
    std::vector<long> errors;
    QStringList shown;
    core.events.UnboundReadData = [](long, GridRowData& v) { v.setValue(1, "stored"); };
    core.events.UnboundUpdate = [](long, GridRowData&) { throw CorvanaError(380, "Invalid property value"); };
    // The handler decides through the reference whether the message is displayed: the first
    // failure is kept quiet and the second shown, though both are recorded.
    core.events.Error = [&](long n, const QString&, bool& show) {
        errors.push_back(n);
        show = errors.size() > 1;
    };
    core.onShowError = [&](long, const QString& d) { shown << d; };
    core.setItemCount(1);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The failed commit discards the typed value, so the second attempt has to fill the buffer
        // again.
        core.buffer(1).setValue(1, "typed");
        core.markDirty();
        EXPECT_FALSE(core.commit());
    }
    EXPECT_EQ(errors, (std::vector<long>{380, 380}));
    EXPECT_EQ(shown, QStringList{"Invalid property value"});   // only when the window let it show
    EXPECT_EQ(core.rowData(1).Value(1).toString(), "stored");
}

TEST(GridCore, AddNewCountsTheRowOnceAndDeleteRaisesPerSelectedRow)
{
    GridCore core;
    core.columns.Add("A");
    core.allowAddNew = true;
    std::vector<QString> rows = {"a", "b", "c"};
    int adds = 0, updates = 0;
    std::vector<long> deleted;
    core.events.UnboundReadData = [&](long r, GridRowData& v) { v.setValue(1, rows.at(static_cast<size_t>(r - 1))); };
    core.events.UnboundAddNew = [&](GridRowData& v) {
        ++adds;
        rows.push_back(v.Value(1).toString());
    };
    core.events.UnboundUpdate = [&](long, GridRowData&) { ++updates; };
    core.events.UnboundDelete = [&](long r) {
        deleted.push_back(r);
        rows.erase(rows.begin() + (r - 1));
    };
    core.setItemCount(3);
    // With adding allowed, the new-row line is the one just past the item count.
    EXPECT_TRUE(core.isNewRow(4));
    core.buffer(4).setValue(1, "d");
    core.markDirty();
    EXPECT_TRUE(core.commit());
    EXPECT_TRUE(core.commit());   // nothing pending any more
    EXPECT_EQ(adds, 1);
    EXPECT_EQ(updates, 0);
    // The core raises the count itself after the add; the handler just stores the row.
    EXPECT_EQ(core.itemCount(), 4);
    EXPECT_EQ(core.rowData(4).Value(1).toString(), "d");
    // Order matters to the handler: erasing "b" at row 2 first would move "d" up to row 3, leaving
    // row 4 past the end of the vector.
    EXPECT_TRUE(core.deleteRows({2, 4}));
    EXPECT_EQ(deleted, (std::vector<long>{4, 2}));   // from the bottom up
    EXPECT_EQ(core.itemCount(), 2);
    EXPECT_EQ(core.rowData(2).Value(1).toString(), "c");
}

// A pending edit belongs to the item, not to the row it was typed in. Frequencies 300, 100, 200
// sort to items 2, 3, 1, so the buffer moves from row 1 to row 3, and row 1 now reads item 2 with
// level 40.
TEST(GridCore, PendingEditFollowsItsRowWhenTheOrderChanges)
{
    GridCore core;
    Peaks p;
    p.rows = {{1, 300, 50}, {2, 100, 40}, {3, 200, 45}};
    p.attach(core);
    std::vector<long> updated;
    core.events.UnboundUpdate = [&](long r, GridRowData& v) {
        updated.push_back(r);
        p.rows.at(static_cast<size_t>(r - 1))[2] = v.Value(3).toDouble();
    };
    core.setItemCount(3);
    core.buffer(1).setValue(3, 99.0);   // row 1 shows item 1
    core.markDirty();
    core.sortKeys.Add(2, 1);            // by frequency: item 1 moves to row 3
    EXPECT_EQ(core.itemIndex(3), 1);
    EXPECT_EQ(core.bufferRow(), 3);
    EXPECT_EQ(core.rowData(3).Value(3).toDouble(), 99.0);
    EXPECT_EQ(core.rowData(1).Value(3).toDouble(), 40.0);
    EXPECT_TRUE(core.commit());
    // The update handler receives item index 1 although the edit is now shown in row 3; passing
    // the shown row would overwrite item 3.
    EXPECT_EQ(updated, std::vector<long>{1});
    EXPECT_EQ(p.rows[0][2], 99.0);
}
