// The recording double answers a window the way the grid does, and logs
// what the window asked of it.
#include "RecordingGrid.h"

#include <gtest/gtest.h>

using namespace corvana;

namespace {
// Backing data for the unbound grid. Rows are numbered from 1 and the vectors from 0, hence the r
// - 1 in the handlers. They capture this, so the Table must stay at its address while the grid can
// raise events.
struct Table {
    std::vector<QString> names = {"a", "b", "c"};
    std::vector<bool> flags = {false, true, false};
    std::vector<long> updates;
    int changed = 0;
    void attach(RecordingGrid& g)
    {
        g.Columns().Add("Name", jgexText, jgexEditTextBox, "Name").setWidth(1500);
        g.Columns().Add("Flag", jgexCheckBox, jgexEditCheckBox, "Flag").setWidth(600);
        g.Events().UnboundReadData = [this](long r, GridRowData& v) {
            v.setValue(1, names.at(static_cast<size_t>(r - 1)));
            v.setValue(2, flags.at(static_cast<size_t>(r - 1)) ? -1 : 0);
        };
        g.Events().UnboundUpdate = [this](long r, GridRowData& v) {
            updates.push_back(r);
            names.at(static_cast<size_t>(r - 1)) = v.Value(1).toString();
            flags.at(static_cast<size_t>(r - 1)) = v.Value(2).toBool();
        };
        g.Events().UnboundDelete = [this](long r) { names.erase(names.begin() + (r - 1)); };
        g.Events().CellValueChanged = [this] { ++changed; };
        // Setting the count comes last and is the first call in the log ("ItemCount=3"); adding
        // columns and handlers leaves no entry.
        g.setItemCount(static_cast<long>(names.size()));
    }
};
} // namespace

TEST(RecordingGrid, LogsCallsAndReadsOnlyTheVisibleRowsOnRefetch)
{
    RecordingGrid g;
    Table t;
    t.attach(g);
    g.visibleRows = 2;
    g.Refetch();
    EXPECT_EQ(g.readCalls(), 2);
    // Row 3 lies beyond the two visible rows the refetch read, yet its value must still be found.
    g.setRow(3);
    EXPECT_EQ(g.calls, (QStringList{"ItemCount=3", "Refetch", "Row=3"}));
    EXPECT_EQ(g.Value(1).toString(), "c");
}

TEST(RecordingGrid, EditsToggleAndCommitLikeTheGrid)
{
    RecordingGrid g;
    Table t;
    t.attach(g);
    g.setRefusedCellBeep(true);
    // The handler asks for the current row, so userEdit has to move to row 2 before this event is
    // raised.
    g.Events().BeforeColEdit = [&](int, GridRetBoolean& cancel) { cancel.Value = g.Row() == 2; };
    EXPECT_FALSE(g.userEdit(2, 1, "x"));
    EXPECT_EQ(g.beeps, 0);
    EXPECT_FALSE(g.userEdit(2, 1, "x"));   // the second press on the refused cell
    EXPECT_EQ(g.beeps, 1);
    EXPECT_TRUE(g.userEdit(1, 1, "z"));
    // The edit is held in the grid until the row is left, so the table has seen nothing yet.
    EXPECT_TRUE(t.updates.empty());
    g.userMoveTo(3, 1);   // leaving the row commits it
    EXPECT_EQ(t.updates, std::vector<long>{1});
    EXPECT_EQ(t.names[0], "z");
    EXPECT_TRUE(g.userToggle(3, 2));
    // Only the toggle counts here; the text edit above did not raise CellValueChanged.
    EXPECT_EQ(t.changed, 1);
    g.userLeave();
    EXPECT_EQ(t.updates, (std::vector<long>{1, 3}));
    EXPECT_TRUE(t.flags[2]);
}

TEST(RecordingGrid, SwallowedDeleteKeepsTheRowsAndHitTestsUseTheColumnWidths)
{
    RecordingGrid g;
    Table t;
    t.attach(g);
    g.setAllowDelete(true);
    g.Events().KeyDown = [](int& code, int) {
        // Zeroing the code swallows the key, so the grid never gets to the delete.
        if (code == 46)
            code = 0;
    };
    g.userSelectRow(2);
    EXPECT_EQ(g.userKeyDown(46), 0);
    EXPECT_EQ(g.ItemCount(), 3);
    g.Events().KeyDown = nullptr;
    g.userPressDelete();
    EXPECT_EQ(g.ItemCount(), 2);
    EXPECT_EQ(t.names, (std::vector<QString>{"a", "c"}));

    EXPECT_EQ(g.HitTest(100, 100), jgexHTColumnHeader);
    // x 1600 is past the 1500 of column 1, and y 550 is 10 below the first row, which ends at 285
    // + 255 = 540.
    EXPECT_EQ(g.HitTest(1600, 285 + 255 + 10), jgexHTCell);
    EXPECT_EQ(g.RowFromPoint(1600, 285 + 255 + 10), 2);
    EXPECT_EQ(g.ColFromPoint(1600, 400)->Index(), 2);
    EXPECT_EQ(g.HitTest(100, 285 + 5 * 255), jgexHTEmptyRows);
}

TEST(RecordingGrid, NewRowLineAddsOnceAndSortedRowsNameTheirRowIndex)
{
    RecordingGrid g;
    Table t;
    t.attach(g);
    int adds = 0;
    g.Events().UnboundAddNew = [&](GridRowData& v) {
        ++adds;
        t.names.push_back(v.Value(1).toString());
        t.flags.push_back(false);
    };
    g.setAllowAddNew(true);
    // With three items, row 4 is the new-row line.
    EXPECT_TRUE(g.userEdit(4, 1, "0"));
    g.Update();
    // Nothing is pending any more, so the second Update must not add again.
    g.Update();
    EXPECT_EQ(adds, 1);
    EXPECT_EQ(g.ItemCount(), 4);
    g.SortKeys().Add(1, jgexSortAscending);
    // "0" sorts before "a", so the added row is shown first while RowIndex still gives its place
    // in the table, 4.
    EXPECT_EQ(g.GetRowData(1).Value(1).toString(), "0");
    EXPECT_EQ(g.GetRowData(1).RowIndex(), 4);
    EXPECT_EQ(g.Columns().Item(1).SortOrder(), jgexSortAscending);
}
