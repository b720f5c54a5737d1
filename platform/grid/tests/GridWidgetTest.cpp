// The grid widget driven the way a user and a window drive it, offscreen.
#include "GridWidget.h"
#include "MessageBoxService.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace corvana;

namespace {

struct Item {
    QString name;
    int kind = 0;
    bool ok = false;
    QString file;
};

class GridWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        boxes = std::make_shared<RecordingMessageBoxService>();
        previousBoxes = setMessageBoxService(boxes);
        auto* layout = new QVBoxLayout(&window);
        grid = new Grid(&window);
        other = new QLineEdit(&window);
        layout->addWidget(grid);
        layout->addWidget(other);
        grid->Columns().Add("Name", jgexText, jgexEditTextBox, "Name").setWidth(1500);
        GridColumn& kind = grid->Columns().Add("Kind", jgexText, jgexEditCombo, "Kind");
        kind.setWidth(1500);
        kind.setHasValueList(true);
        kind.ValueList().Add(1, "one");
        kind.ValueList().Add(2, "two");
        kind.ValueList().Add(3, "three").setVisible(false);
        grid->Columns().Add("Ok", jgexCheckBox, jgexEditCheckBox, "Ok").setWidth(600);
        GridColumn& file = grid->Columns().Add("File", jgexText, jgexEditTextBox, "File");
        file.setWidth(2400);
        file.setButtonStyle(1);
        grid->setAllowAddNew(true);
        grid->setAllowDelete(true);
        items = {{"alpha", 1, true, "a.lim"}, {"beta", 3, false, "b.lim"}, {"gamma", 2, false, ""}};
        GridEvents& e = grid->Events();
        e.UnboundReadData = [this](long row, GridRowData& v) {
            const Item& it = items.at(static_cast<size_t>(row - 1));
            v.setValue(1, it.name);
            v.setValue(2, it.kind);
            v.setValue(3, it.ok ? -1 : 0);
            v.setValue(4, it.file);
        };
        e.UnboundUpdate = [this](long row, GridRowData& v) {
            updates.push_back(row);
            Item& it = items.at(static_cast<size_t>(row - 1));
            it.name = v.Value(1).toString();
            it.kind = v.Value(2).toInt();
            it.ok = v.Value(3).toBool();
            it.file = v.Value(4).toString();
        };
        e.UnboundAddNew = [this](GridRowData& v) {
            ++adds;
            items.push_back({v.Value(1).toString(), v.Value(2).toInt(), false, {}});
        };
        e.UnboundDelete = [this](long row) {
            deleted.push_back(row);
            items.erase(items.begin() + (row - 1));
        };
        grid->setItemCount(3);
        window.resize(520, 300);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        grid->SetFocus();
        QApplication::processEvents();
    }
    void TearDown() override { setMessageBoxService(previousBoxes); }

    QWidget* viewport() { return grid->tableView()->viewport(); }
    QPoint inViewport(const QPoint& gridPoint) { return viewport()->mapFrom(grid, gridPoint); }
    void clickCell(long row, int col, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(viewport(), Qt::LeftButton, mods, inViewport(grid->cellRect(row, col).center()));
    }
    QLineEdit* lineEditor() { return qobject_cast<QLineEdit*>(grid->editorWidget()); }
    // Opens the cell for typing, the way a window's current-cell handler does.
    QLineEdit* openText(long row, int col)
    {
        grid->setRow(row);
        grid->setCol(grid->Columns().Item(col).Position());
        grid->setEditMode(1);
        return lineEditor();
    }
    QString shown(long row, int col)
    {
        auto* m = grid->tableView()->model();
        return m->data(m->index(static_cast<int>(row - 1), col - 1)).toString();
    }

    QWidget window;
    Grid* grid = nullptr;
    QLineEdit* other = nullptr;
    std::vector<Item> items;
    std::vector<long> updates, deleted;
    int adds = 0;
    std::shared_ptr<RecordingMessageBoxService> boxes;
    std::shared_ptr<IMessageBoxService> previousBoxes;
};

} // namespace

TEST_F(GridWidgetTest, TypedCellIsHandedBackOnceWhenTheRowIsCommitted)
{
    std::vector<int> afterEdit;
    grid->Events().AfterColEdit = [&](int c) { afterEdit.push_back(c); };
    QLineEdit* editor = openText(2, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(grid->EditMode(), 1);
    QTest::keyClicks(editor, "delta");
    EXPECT_EQ(grid->Value(1).toString(), "delta");   // the text being typed
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid->EditMode(), 0);
    EXPECT_EQ(afterEdit, std::vector<int>{1});
    EXPECT_TRUE(updates.empty());   // still in the row's edit buffer
    EXPECT_EQ(shown(2, 1), "delta");
    grid->Refetch();   // a re-read keeps the row's pending edit
    EXPECT_EQ(shown(2, 1), "delta");
    grid->Update();
    grid->Update();
    EXPECT_EQ(updates, std::vector<long>{2});
    EXPECT_EQ(items[1].name, "delta");
    EXPECT_EQ(items[1].kind, 3);   // the rest of the row as read
}

TEST_F(GridWidgetTest, LeavingTheRowOrTheGridCommitsIt)
{
    QLineEdit* editor = openText(1, 1);
    QTest::keyClicks(editor, "x");
    QTest::keyClick(editor, Qt::Key_Return);
    clickCell(3, 1);   // another row
    EXPECT_EQ(updates, std::vector<long>{1});
    EXPECT_EQ(grid->Row(), 3);

    int lost = 0, got = 0;
    grid->Events().LostFocus = [&] { ++lost; };
    grid->Events().GotFocus = [&] { ++got; };
    editor = openText(3, 1);
    QTest::keyClicks(editor, "y");
    other->setFocus();   // the edit is accepted and the row committed
    QApplication::processEvents();
    EXPECT_EQ(updates, (std::vector<long>{1, 3}));
    EXPECT_EQ(items[2].name, "y");
    EXPECT_EQ(lost, 1);
    grid->SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(got, 1);
}

TEST_F(GridWidgetTest, NewRowLineRaisesAddNewOnceAndStaysInView)
{
    window.resize(520, 140);   // room for a few rows only
    QApplication::processEvents();
    for (int i = 0; i < 6; ++i) {
        QLineEdit* editor = openText(grid->ItemCount() + 1, 1);
        ASSERT_NE(editor, nullptr) << i;
        QTest::keyClicks(editor, QString("row%1").arg(i));
        QTest::keyClick(editor, Qt::Key_Return);
        grid->Update();
        EXPECT_EQ(adds, i + 1);
        EXPECT_EQ(grid->ItemCount(), 4 + i);
        // The next new-row line can be reached without scrolling.
        const QRect line = grid->cellRect(grid->ItemCount() + 1, 1);
        EXPECT_TRUE(viewport()->rect().contains(inViewport(line.center()))) << i;
    }
    EXPECT_EQ(items.back().name, "row5");
    EXPECT_TRUE(updates.empty());
}

TEST_F(GridWidgetTest, BeforeEditCancelKeepsTheCellClosed)
{
    std::vector<int> asked;
    grid->Events().BeforeColEdit = [&](int c, GridRetBoolean& cancel) {
        asked.push_back(c);
        cancel.Value = grid->Row() == 2;
    };
    EXPECT_EQ(openText(2, 1), nullptr);
    EXPECT_EQ(grid->EditMode(), 0);
    EXPECT_NE(openText(1, 1), nullptr);
    EXPECT_EQ(asked, (std::vector<int>{1, 1}));
}

TEST_F(GridWidgetTest, BeforeAcceptCancelKeepsTheEditorOpenWithTheTypedText)
{
    bool refuse = true;
    QString oldSeen;
    long rowSeen = 0;
    grid->Events().BeforeColUpdate = [&](long row, int, const QString& old, GridRetBoolean& cancel) {
        rowSeen = row;
        oldSeen = old;
        cancel.Value = refuse;
    };
    QLineEdit* editor = openText(1, 1);
    QTest::keyClicks(editor, "bad");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid->EditMode(), 1);
    EXPECT_EQ(rowSeen, 1);
    EXPECT_EQ(oldSeen, "alpha");
    EXPECT_EQ(grid->Value(1).toString(), "bad");
    clickCell(3, 1);   // a refused edit also keeps the current cell
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->EditMode(), 1);
    refuse = false;
    QTest::keyClick(lineEditor(), Qt::Key_Return);
    EXPECT_EQ(grid->EditMode(), 0);
    grid->Update();
    EXPECT_EQ(items[0].name, "bad");
}

TEST_F(GridWidgetTest, ValueListShowsTextsAndOffersOnlyVisibleEntries)
{
    EXPECT_EQ(shown(1, 2), "one");
    EXPECT_EQ(shown(2, 2), "three");   // a hidden entry still names its value
    grid->setRow(1);
    grid->setCol(2);
    grid->setEditMode(1);
    auto* combo = qobject_cast<QComboBox*>(grid->editorWidget());
    ASSERT_NE(combo, nullptr);
    QStringList offered;
    for (int i = 0; i < combo->count(); ++i)
        offered << combo->itemText(i);
    EXPECT_EQ(offered, (QStringList{"one", "two"}));
    EXPECT_EQ(combo->currentText(), "one");
    combo->setCurrentIndex(1);
    EXPECT_EQ(grid->Value(2).toInt(), 2);
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(shown(1, 2), "two");
    grid->Update();
    EXPECT_EQ(items[0].kind, 2);
}

TEST_F(GridWidgetTest, CheckBoxClickRaisesValueChangedAtOnce)
{
    int changed = 0;
    QVariant seen;
    grid->Events().CellValueChanged = [&] {
        ++changed;
        seen = grid->Value(3);
        grid->Update();   // as the windows commit a toggled box at once
    };
    clickCell(2, 3);
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(seen.toBool());
    EXPECT_EQ(updates, std::vector<long>{2});
    EXPECT_TRUE(items[1].ok);
    QTest::keyClick(grid->tableView(), Qt::Key_Space);
    EXPECT_EQ(changed, 2);
    EXPECT_FALSE(items[1].ok);
    grid->setAllowEdit(false);
    clickCell(2, 3);
    EXPECT_EQ(changed, 2);
}

TEST_F(GridWidgetTest, CellButtonClickArrivesWithItsColumn)
{
    std::vector<int> clicked;
    grid->Events().ColButtonClick = [&](int c) { clicked.push_back(c); };
    grid->setRow(2);
    grid->setCol(4);
    QApplication::processEvents();
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, inViewport(grid->buttonRect(2, 4).center()));
    EXPECT_EQ(clicked, std::vector<int>{4});
    clickCell(2, 1);
    EXPECT_EQ(clicked.size(), 1u);   // elsewhere in the row: no button
    // The open cell editor carries the button too.
    QLineEdit* editor = openText(1, 4);
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(editor->actions().isEmpty());
    editor->actions().first()->trigger();
    EXPECT_EQ(clicked, (std::vector<int>{4, 4}));
}

// A button column shows its button in every cell, not only on the current
// row, and keeps showing it while another cell of the row is being edited:
// the painted buttons stand wherever a click raises ColButtonClick.
TEST_F(GridWidgetTest, ButtonCellsShowTheirButtonInEveryRow)
{
    // Colours in a rectangle of the grid's picture: an empty cell is one
    // flat colour, a drawn button has its frame and its dots.
    const auto colours = [this](const QRect& gridRect) {
        const QImage img = grid->grab().toImage();
        QSet<QRgb> seen;
        for (int y = gridRect.top() + 2; y <= gridRect.bottom() - 2; ++y)
            for (int x = gridRect.left() + 2; x <= gridRect.right() - 2; ++x)
                seen.insert(img.pixel(x, y));
        return seen.size();
    };
    const auto emptyPart = [this](long row) {   // the left end of a file cell, as wide as its button
        const QRect cell = grid->cellRect(row, 4);
        return QRect(cell.left(), cell.top(), grid->buttonRect(row, 4).width(), cell.height());
    };
    grid->setRow(1);
    grid->setCol(1);
    QApplication::processEvents();
    ASSERT_EQ(colours(emptyPart(3)), 1);
    for (long row : {1L, 2L, 3L})
        EXPECT_GT(colours(grid->buttonRect(row, 4)), 1) << "row " << row;
    // An editor open in another cell of row 2 leaves that row's button shown.
    ASSERT_NE(openText(2, 1), nullptr);
    QApplication::processEvents();
    EXPECT_GT(colours(grid->buttonRect(2, 4)), 1);
    EXPECT_GT(colours(grid->buttonRect(3, 4)), 1);
}

TEST_F(GridWidgetTest, RefetchReadsTheShownRowsAgainAtOnce)
{
    const long before = grid->readCalls();
    items[0].name = "changed";
    EXPECT_EQ(shown(1, 1), "alpha");   // still what was read
    grid->Refetch();
    EXPECT_GE(grid->readCalls() - before, 3);   // read inside the call
    EXPECT_EQ(shown(1, 1), "changed");
    items[2].name = "again";
    grid->RefreshRow(3);
    EXPECT_EQ(shown(3, 1), "again");
    EXPECT_EQ(grid->GetRowData(3).Text(1), "again");
}

TEST_F(GridWidgetTest, DeleteRemovesTheSelectedRows)
{
    grid->setRowSelected(1, true);
    EXPECT_EQ(grid->Row(), 1);
    // The user adds row 3 with Ctrl on its row header.
    QHeaderView* vh = grid->tableView()->verticalHeader();
    QTest::mouseClick(vh->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      QPoint(vh->width() / 2, vh->sectionViewportPosition(2) + 3));
    EXPECT_TRUE(grid->RowSelected(1));
    EXPECT_TRUE(grid->RowSelected(3));
    grid->Delete();
    EXPECT_EQ(deleted, (std::vector<long>{3, 1}));
    EXPECT_EQ(grid->ItemCount(), 1);
    EXPECT_EQ(grid->RowCount(), 1);
    EXPECT_EQ(shown(1, 1), "beta");
    grid->Delete();   // nothing selected any more
    EXPECT_EQ(deleted.size(), 2u);
}

TEST_F(GridWidgetTest, SwallowedDeleteKeyDeletesNothing)
{
    std::vector<int> codes;
    bool swallow = true;
    grid->Events().KeyDown = [&](int& code, int) {
        codes.push_back(code);
        if (code == 46 && swallow)
            code = 0;
    };
    grid->setRowSelected(2, true);
    QTest::keyClick(grid->tableView(), Qt::Key_Delete);
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(grid->ItemCount(), 3);
    swallow = false;
    QTest::keyClick(grid->tableView(), Qt::Key_Delete);
    EXPECT_EQ(deleted, std::vector<long>{2});
    EXPECT_EQ(codes, (std::vector<int>{46, 46}));
}

TEST_F(GridWidgetTest, KeyCodesAreTheClassicOnesAndASwallowedArrowDoesNotMove)
{
    std::vector<int> codes;
    grid->Events().KeyDown = [&](int& code, int) {
        codes.push_back(code);
        if (code == 37 || code == 39)
            code = 0;
    };
    grid->setRow(1);
    grid->setCol(1);
    for (Qt::Key k : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return})
        QTest::keyClick(grid->tableView(), k);
    EXPECT_EQ(codes, (std::vector<int>{37, 38, 39, 40, 13}));
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(grid->Row(), 2);   // Down moved, Right did not
}

TEST_F(GridWidgetTest, ColumnWidthsAreReportedInTwips)
{
    std::vector<int> widths;
    grid->Events().ColumnResized = [&](GridColumn& c) { widths.push_back(c.Width()); };
    EXPECT_EQ(grid->Columns().Item(1).Width(), 1500);
    EXPECT_EQ(grid->tableView()->columnWidth(0), 100);
    QHeaderView* hh = grid->tableView()->horizontalHeader();
    const int edge = hh->sectionViewportPosition(0) + hh->sectionSize(0) - 1;
    const int y = hh->height() / 2;
    QTest::mousePress(hh->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    QMouseEvent move(QEvent::MouseMove, QPointF(edge + 20, y), hh->viewport()->mapToGlobal(QPointF(edge + 20, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(hh->viewport(), &move);
    QTest::mouseRelease(hh->viewport(), Qt::LeftButton, {}, QPoint(edge + 20, y));
    ASSERT_FALSE(widths.empty());
    EXPECT_EQ(widths.back(), 120 * 15);
    EXPECT_EQ(grid->Columns().Item(1).Width(), 1800);
    // A width set by the window raises nothing.
    const size_t count = widths.size();
    grid->Columns().Item(2).setWidth(1005);
    EXPECT_EQ(widths.size(), count);
    EXPECT_EQ(grid->Columns().Item(2).Width(), 1005);
}

TEST_F(GridWidgetTest, HitTestsAreInTwips)
{
    const QRect cell = grid->cellRect(2, 1);
    const int x = TwipsFromPixels(cell.center().x()), y = TwipsFromPixels(cell.center().y());
    EXPECT_EQ(grid->HitTest(x, y), jgexHTCell);
    EXPECT_EQ(grid->RowFromPoint(x, y), 2);
    ASSERT_NE(grid->ColFromPoint(x, y), nullptr);
    EXPECT_EQ(grid->ColFromPoint(x, y)->Index(), 1);
    QHeaderView* hh = grid->tableView()->horizontalHeader();
    const QPoint head = hh->mapTo(grid, QPoint(hh->sectionViewportPosition(1) + 5, hh->height() / 2));
    EXPECT_EQ(grid->HitTest(TwipsFromPixels(head.x()), TwipsFromPixels(head.y())), jgexHTColumnHeader);
    EXPECT_EQ(grid->ColFromPoint(TwipsFromPixels(head.x()), TwipsFromPixels(head.y()))->Index(), 2);
    const QPoint below = viewport()->mapTo(grid, QPoint(20, viewport()->height() - 3));
    EXPECT_EQ(grid->HitTest(TwipsFromPixels(below.x()), TwipsFromPixels(below.y())), jgexHTEmptyRows);
    EXPECT_EQ(grid->RowFromPoint(TwipsFromPixels(below.x()), TwipsFromPixels(below.y())), 0);
    // Mouse events report the same twips.
    int mx = -1, my = -1, button = 0;
    grid->Events().MouseDown = [&](int b, int, int px, int py) {
        button = b;
        mx = px;
        my = py;
    };
    QTest::mousePress(viewport(), Qt::RightButton, {}, inViewport(cell.center()));
    EXPECT_EQ(button, vbRightButton);
    EXPECT_EQ(grid->HitTest(mx, my), jgexHTCell);
    EXPECT_EQ(grid->RowFromPoint(mx, my), 2);
}

TEST_F(GridWidgetTest, PressOnTheRefusedCellBeeps)
{
    int beeps = 0;
    auto previous = gridBeeper();
    gridBeeper() = [&] { ++beeps; };
    grid->setRefusedCellBeep(true);
    grid->Events().BeforeColEdit = [&](int c, GridRetBoolean& cancel) { cancel.Value = c == 1 && grid->Row() == 3; };
    grid->setRow(3);
    grid->setCol(1);
    grid->setEditMode(1);   // refused
    EXPECT_EQ(beeps, 0);
    clickCell(3, 1);
    EXPECT_EQ(beeps, 1);
    clickCell(2, 1);
    EXPECT_EQ(beeps, 1);
    gridBeeper() = previous;
}

TEST_F(GridWidgetTest, HandlerErrorsAreReportedAndCanBeKeptQuiet)
{
    grid->Events().UnboundUpdate = [](long, GridRowData&) { throw CorvanaError(380, "Invalid property value"); };
    bool quiet = false;
    long number = 0;
    grid->Events().Error = [&](long n, const QString&, bool& show) {
        number = n;
        if (quiet)
            show = false;
    };
    QLineEdit* editor = openText(1, 1);
    QTest::keyClicks(editor, "z");
    QTest::keyClick(editor, Qt::Key_Return);
    grid->Update();
    EXPECT_EQ(number, 380);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "Invalid property value");
    EXPECT_EQ(shown(1, 1), "alpha");   // the stored row shows again
    quiet = true;
    editor = openText(1, 1);
    QTest::keyClicks(editor, "z");
    QTest::keyClick(editor, Qt::Key_Return);
    grid->Update();
    EXPECT_EQ(boxes->shown.size(), 1u);
}

TEST_F(GridWidgetTest, CurrentCellChangeReportsThePreviousCell)
{
    std::vector<std::pair<long, int>> changes;
    grid->Events().RowColChange = [&](long r, int c) { changes.push_back({r, c}); };
    grid->setRow(1);
    grid->setCol(2);
    clickCell(3, 4);
    ASSERT_GE(changes.size(), 2u);
    EXPECT_EQ(changes.back(), (std::pair<long, int>{1, 2}));
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(grid->Col(), 4);
}

TEST(GridWidgetSpeed, LongListReadsOnlyTheRowsItShows)
{
    QWidget window;
    auto* grid = new Grid(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(grid);
    grid->Columns().Add("Frequency", jgexText, jgexEditNone, "Frequency");
    grid->Columns().Add("Level", jgexText, jgexEditNone, "Level");
    std::vector<long> readRows;
    grid->Events().UnboundReadData = [&](long r, GridRowData& v) {
        readRows.push_back(r);
        v.setValue(1, 150000.0 + double(r));
        v.setValue(2, double((r * 7919) % 1000));
    };
    grid->Events().SortValue = [](long r, int c) { return QVariant(c == 1 ? 150000.0 + double(r) : double((r * 7919) % 1000)); };
    grid->setItemCount(100000);
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    QTableView* view = grid->tableView();
    const long shownRows = view->viewport()->height() / view->rowHeight(0) + 2;
    EXPECT_GT(readRows.size(), 0u);
    EXPECT_LE(static_cast<long>(readRows.size()), shownRows);

    readRows.clear();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + view->verticalScrollBar()->pageStep());
    QApplication::processEvents();
    EXPECT_LE(static_cast<long>(readRows.size()), shownRows);

    readRows.clear();
    grid->SortKeys().Add(2, jgexSortDescending);
    grid->Refetch();
    QApplication::processEvents();
    EXPECT_LE(static_cast<long>(readRows.size()), shownRows);
    EXPECT_EQ(grid->Columns().Item(2).SortOrder(), jgexSortDescending);
    EXPECT_EQ(view->horizontalHeader()->sortIndicatorSection(), 1);
    EXPECT_EQ(grid->GetRowData(1).Value(2).toDouble(), 999.0);
}

TEST_F(GridWidgetTest, CurrentCellHandlerOpensCellsWithTheirTextSelected)
{
    // As the table editors do: every cell the user moves to opens at once.
    grid->Events().RowColChange = [&](long, int) {
        if (grid->EditMode() == 0 && grid->Columns().ItemByPosition(grid->Col()).EditType() == jgexEditTextBox) {
            grid->setEditMode(1);
            grid->setSelStart(0);
            grid->setSelLength(static_cast<int>(grid->Value(grid->Columns().ItemByPosition(grid->Col()).Index()).toString().size()));
        }
    };
    int downs = 0;
    grid->Events().MouseDown = [&](int, int, int, int) {
        ++downs;
        if (grid->EditMode() == 1) {   // keep the whole text selected
            grid->setSelStart(0);
            grid->setSelLength(100);
        }
    };
    clickCell(2, 1);
    QLineEdit* editor = lineEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->selectedText(), "beta");
    EXPECT_EQ(grid->SelStart(), 0);
    EXPECT_EQ(grid->SelLength(), 4);
    // A press inside the open editor reaches the window after the caret moved.
    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(3, editor->height() / 2));
    EXPECT_EQ(editor->selectedText(), "beta");
    EXPECT_GE(downs, 2);
    QTest::keyClicks(editor, "b2");
    QTest::keyClick(editor, Qt::Key_Down);   // ends the edit and moves down
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(updates, std::vector<long>{2});
    ASSERT_NE(lineEditor(), nullptr);
    EXPECT_EQ(lineEditor()->selectedText(), "gamma");
}

TEST_F(GridWidgetTest, KeysInTheOpenEditorCanBeSwallowedAndDeleteCommitsOnKeyUp)
{
    grid->Events().KeyDown = [&](int& code, int) {
        if (code != 46 && code != 37 && code != 39 && code != 38 && code != 40)
            code = 0;   // a file cell takes no typed text
    };
    grid->Events().KeyPress = [&](int& ascii) { ascii = 0; };
    grid->Events().KeyUp = [&](int& code, int) {
        if (code == 46)
            grid->Update();
    };
    QLineEdit* editor = openText(1, 4);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "zz");
    EXPECT_EQ(editor->text(), "a.lim");
    QTest::keyClick(editor, Qt::Key_Delete);
    EXPECT_EQ(updates, std::vector<long>{1});
    EXPECT_EQ(items[0].file, "");
}

TEST_F(GridWidgetTest, DropDownGridOffersItsRowsAndTheChosenTextGoesIntoTheCell)
{
    Grid inside;
    inside.Columns().Add("Text", jgexText, jgexEditNone, "Text");
    inside.Events().UnboundReadData = [](long r, GridRowData& v) { v.setValue(1, r == 1 ? "Manual" : "Auto"); };
    inside.setItemCount(2);
    inside.setEnabled(false);   // it only serves as the list
    GridColumn& name = grid->Columns().Item(1);
    name.setEditType(jgexEditDropDown);
    name.setDropDown(&inside);
    grid->setRow(3);
    grid->setCol(1);
    grid->setEditMode(1);
    auto* combo = qobject_cast<QComboBox*>(grid->editorWidget());
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), "Auto");
    combo->setCurrentIndex(1);
    EXPECT_EQ(grid->Value(1).toString(), "Auto");
    QTest::keyClick(combo, Qt::Key_Return);
    grid->Update();
    EXPECT_EQ(items[2].name, "Auto");
}

TEST_F(GridWidgetTest, GeometryIsSetInTwipsAndDropsAreRefused)
{
    grid->setRowHeight(255);
    grid->setColumnHeaderHeight(285);
    EXPECT_EQ(grid->tableView()->rowHeight(0), 17);
    EXPECT_EQ(grid->tableView()->horizontalHeader()->height(), 19);
    EXPECT_EQ(grid->RowHeight(), 255);
    EXPECT_EQ(grid->Height(), grid->height() * 15);
    grid->setRowHeaders(false);
    EXPECT_FALSE(grid->tableView()->verticalHeader()->isVisible());
    EXPECT_FALSE(grid->acceptDrops());
    EXPECT_FALSE(grid->tableView()->viewport()->acceptDrops());
    grid->setRedraw(false);
    EXPECT_FALSE(grid->tableView()->updatesEnabled());
    grid->setRedraw(true);
    EXPECT_TRUE(grid->tableView()->updatesEnabled());
    // A window finds its grids among its controls, and nothing else.
    EXPECT_EQ(window.findChildren<Grid*>().size(), 1);
    EXPECT_EQ(qobject_cast<Grid*>(other), nullptr);
}

TEST_F(GridWidgetTest, RowCommandsOfTheWindowsKeepTheCursor)
{
    // Delete Row on the last row leaves the row above it current.
    grid->setRow(3);
    grid->setCol(4);
    long r = grid->Row();
    const int c = grid->Col();
    grid->setRowSelected(r, true);
    grid->Delete();
    if (r > 1 && r > grid->RowCount())
        r = r - 1;
    grid->setRowSelected(r, true);
    grid->setCol(c);
    EXPECT_EQ(deleted, std::vector<long>{3});
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->Col(), 4);

    // Insert Row puts an empty row at the cursor and selects it.
    grid->Update();
    r = grid->Row();
    grid->setRowSelected(r, false);
    items.insert(items.begin() + (r - 1), Item{});
    grid->setItemCount(0);
    grid->setItemCount(static_cast<long>(items.size()));
    grid->Refetch();
    grid->setRowSelected(r, true);
    grid->setCol(c);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->Col(), 4);
    EXPECT_TRUE(grid->RowSelected(2));
    EXPECT_EQ(shown(2, 1), "");
    EXPECT_EQ(shown(3, 1), "beta");

    // Reloading keeps the row the window puts back.
    const long saved = grid->Row();
    grid->setItemCount(0);
    grid->setItemCount(static_cast<long>(items.size()));
    grid->setRow(saved);
    grid->Refetch();
    grid->setEditMode(0);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->ItemCount(), 3);
}

TEST_F(GridWidgetTest, ClickingAwayWhileTheWindowReloadsInItsAfterEditHandler)
{
    // The change flow of the scan setup grids: commit, then reload every row.
    grid->Events().AfterColEdit = [&](int) {
        grid->Update();
        grid->setItemCount(0);
        grid->setItemCount(static_cast<long>(items.size()));
        grid->Refetch();
    };
    std::vector<long> moves;
    grid->Events().RowColChange = [&](long, int) { moves.push_back(grid->Row()); };
    QLineEdit* editor = openText(1, 1);
    QTest::keyClicks(editor, "first");
    clickCell(3, 4);
    EXPECT_EQ(updates, std::vector<long>{1});
    EXPECT_EQ(items[0].name, "first");
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(grid->Col(), 4);
    EXPECT_EQ(shown(1, 1), "first");
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back(), 3);
    // And once more from the new-row line.
    editor = openText(4, 1);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "fourth");
    clickCell(2, 1);
    EXPECT_EQ(adds, 1);
    EXPECT_EQ(grid->ItemCount(), 4);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(shown(4, 1), "fourth");
}

TEST_F(GridWidgetTest, BeforeEditDecidesTheEditTypeOfTheCell)
{
    // As the ranges grid does for its step column: editable or not per cell.
    GridColumn& name = grid->Columns().Item(1);
    name.setEditType(jgexEditNone);
    int asked = 0;
    grid->Events().BeforeColEdit = [&](int c, GridRetBoolean&) {
        ++asked;
        grid->Columns().Item(c).setEditType(grid->Row() == 1 ? jgexEditTextBox : jgexEditNone);
    };
    EXPECT_NE(openText(1, 1), nullptr);
    QTest::keyClick(lineEditor(), Qt::Key_Escape);
    EXPECT_EQ(openText(2, 1), nullptr);
    EXPECT_EQ(grid->EditMode(), 0);
    EXPECT_NE(openText(1, 1), nullptr);
    EXPECT_EQ(asked, 3);
}

TEST_F(GridWidgetTest, RowHeaderShowsThePencilWhileARowIsEditedAndTheStarOnTheUntouchedNewRow)
{
    auto header = [&](long row) {
        return grid->tableView()->model()->headerData(static_cast<int>(row - 1), Qt::Vertical).toString();
    };
    const QString pencil = QStringLiteral("\u270E");
    EXPECT_EQ(header(4), "*");
    QLineEdit* editor = openText(2, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(header(2), pencil);   // open, nothing typed yet
    QTest::keyClicks(editor, "x");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(header(2), pencil);   // changed, not yet committed
    grid->Update();
    EXPECT_NE(header(2), pencil);

    editor = openText(4, 1);   // the new-row line being typed into
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(header(4), pencil);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(header(4), "*");   // untouched again
}

TEST_F(GridWidgetTest, FillerRowsEndAtTheLastColumn)
{
    grid->setEmptyRows(true);
    for (int scroll : {0, 1}) {
        SCOPED_TRACE(scroll);
        // Scrolled sideways, the last column stands further left.
        grid->setHorizontalColumnScroll(scroll);
        QApplication::processEvents();
        QTableView* view = grid->tableView();
        const int rows = view->model()->rowCount();
        const int last = rows - 1;
        const int lineY = view->rowViewportPosition(last) + view->rowHeight(last) + view->rowHeight(last) - 1;
        const int right = view->columnViewportPosition(3) + view->columnWidth(3) - 1;
        ASSERT_LT(right + 30, viewport()->width());
        const QImage picture = viewport()->grab().toImage();
        const QRgb line = view->palette().color(QPalette::Mid).rgb();
        EXPECT_EQ(picture.pixel(right - 20, lineY), line);
        EXPECT_NE(picture.pixel(right + 20, lineY), line);
    }
}

namespace {

// The way the table editors drive the grid: every edit is committed when it
// ends, and every cell the user moves to opens with its text selected.  The
// keys go wherever the focus is, as a user's do.
class GridListTypingTest : public GridWidgetTest {
protected:
    void SetUp() override
    {
        GridWidgetTest::SetUp();
        window.resize(520, 140);   // room for a few rows only: the new-row line is at the bottom edge
        QApplication::processEvents();
        GridEvents& e = grid->Events();
        e.AfterColEdit = [this](int) { grid->Update(); };
        e.RowColChange = [this](long, int) {
            ++moves;
            const int index = grid->Columns().ItemByPosition(grid->Col()).Index();
            if (grid->EditMode() == 0 && grid->Columns().Item(index).EditType() == jgexEditTextBox) {
                grid->setEditMode(1);
                grid->setSelStart(0);
                grid->setSelLength(static_cast<int>(grid->Value(index).toString().size()));
            }
        };
    }
    void type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
    QStringList names() const
    {
        QStringList out;
        for (const Item& it : items)
            out << it.name;
        return out;
    }
    bool newRowLineShown()
    {
        const QRect line = grid->cellRect(grid->ItemCount() + 1, 1);
        return line.isValid() && viewport()->rect().contains(inViewport(line.center()));
    }
    int moves = 0;
};

} // namespace

// Entries typed one after another with Enter each become a row of their own,
// in order: Enter on the new-row line goes on to the next new-row line, in
// view, in the same column, with its editor open.
TEST_F(GridListTypingTest, EnterOnTheNewRowLineGoesOnToTheNextOne)
{
    grid->setRow(4);
    grid->setCol(1);
    ASSERT_NE(lineEditor(), nullptr);
    for (const char* name : {"delta", "epsilon", "zeta", "eta"}) {
        type(name);
        key(Qt::Key_Return);
        EXPECT_EQ(grid->Row(), grid->ItemCount() + 1) << name;
        EXPECT_EQ(grid->Col(), 1) << name;
        EXPECT_TRUE(newRowLineShown()) << name;
        ASSERT_NE(lineEditor(), nullptr) << name;
        EXPECT_EQ(lineEditor()->text(), "") << name;
    }
    EXPECT_EQ(names(), (QStringList{"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta"}));
    EXPECT_EQ(adds, 4);
    EXPECT_TRUE(updates.empty());

    // Enter on an existing row stores it and leaves the current cell there.
    grid->setRow(2);
    ASSERT_NE(lineEditor(), nullptr);
    const int before = moves;
    type("b2");
    key(Qt::Key_Return);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(moves, before);
    EXPECT_EQ(updates, std::vector<long>{2});
    EXPECT_EQ(items[1].name, "b2");
    EXPECT_EQ(adds, 4);
}

// Enter moves on only when the row really was added, and only from where
// the window left the cell.
TEST_F(GridListTypingTest, EnterStaysWhenNoRowWasAdded)
{
    struct Case {
        const char* name;
        std::function<void()> afterEdit;
        long rowAfter;    // where the current cell is after the Enter
        long countAfter;
        int addsAfter;
    };
    const Case cases[] = {
        // The window keeps the row pending: the Enter ends the edit only.
        {"not committed", [] {}, 4, 3, 0},
        // The window commits and then deletes the row it refused: the cell
        // stays where the window put it, and the refused row is the one gone.
        {"refused and deleted",
         [this] {
             grid->Update();
             grid->setRowSelected(grid->Row(), true);
             grid->Delete();
             grid->setRowSelected(3, true);
         },
         3, 3, 1},
        // The window moves the cell itself.
        {"moved by the window",
         [this] {
             grid->Update();
             grid->setRow(1);
         },
         1, 4, 1},
    };
    auto restart = [&] {
        grid->Events().AfterColEdit = nullptr;
        items.resize(3);
        adds = 0;
        deleted.clear();
        grid->setItemCount(3);
        grid->setRow(1);
        grid->setRow(4);
        ASSERT_NE(lineEditor(), nullptr);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        grid->Events().AfterColEdit = [&](int) { c.afterEdit(); };
        type("new");
        key(Qt::Key_Return);
        EXPECT_EQ(grid->Row(), c.rowAfter);
        EXPECT_EQ(grid->ItemCount(), c.countAfter);
        EXPECT_EQ(adds, c.addsAfter);
        EXPECT_EQ(deleted, c.countAfter == 3 && c.addsAfter == 1 ? std::vector<long>{4} : std::vector<long>{});
    }
    // A row left pending is added by the next Enter, which then goes on to
    // the next new-row line.
    restart();
    type("pending");
    key(Qt::Key_Return);
    ASSERT_EQ(grid->EditMode(), 0);
    EXPECT_EQ(grid->ItemCount(), 3);
    key(Qt::Key_Return);
    EXPECT_EQ(grid->ItemCount(), 4);
    EXPECT_EQ(grid->Row(), 5);
    EXPECT_EQ(items.back().name, "pending");
}

// With RowWrapKeys, Tab and Enter in a row's last column go on to the next
// row's first column (Shift+Tab back to the previous row's last one); Tab
// leaves the grid only from the new-row line.  Without it they stay in the row.
TEST_F(GridWidgetTest, RowWrapKeysGoOnToTheNextRow)
{
    const int first = grid->Columns().Item(1).Position();
    const int last = grid->Columns().Item(4).Position();
    struct Case {
        bool wrap;
        long row;
        int col;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        long wantRow;
        int wantCol;
    };
    const Case cases[] = {
        {true, 1, 4, Qt::Key_Tab, {}, 2, first},
        {true, 2, 4, Qt::Key_Return, {}, 3, first},
        {true, 3, 4, Qt::Key_Tab, {}, 4, first},   // the new-row line after the last row
        {true, 3, 1, Qt::Key_Tab, Qt::ShiftModifier, 2, last},
        {true, 2, 1, Qt::Key_Tab, {}, 2, grid->Columns().Item(2).Position()},
        {false, 1, 4, Qt::Key_Return, {}, 1, last},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + ", " + std::to_string(c.col) + (c.wrap ? " wrapping" : ""));
        grid->setRowWrapKeys(c.wrap);
        QLineEdit* editor = openText(c.row, c.col);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, c.key, c.mods);
        EXPECT_EQ(grid->Row(), c.wantRow);
        EXPECT_EQ(grid->Col(), c.wantCol);
        EXPECT_TRUE(grid->isAncestorOf(QApplication::focusWidget()));
        grid->setEditMode(0);
    }
    // From the empty new-row line's last column Tab leaves the grid.
    grid->setRowWrapKeys(true);
    grid->setRow(grid->ItemCount() + 1);
    grid->setCol(last);
    grid->SetFocus();
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
}
