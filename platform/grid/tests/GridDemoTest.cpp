// The demo fixture: frozen columns, cell buttons, a value list, a check-box
// grid and a long sortable list working together in one window.
#include "GridDemo.h"

#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace corvana;

namespace {
class GridDemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        demo.show();
        demo.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&demo));
        QApplication::processEvents();
    }
    static void click(Grid* g, long row, int col)
    {
        QWidget* vp = g->tableView()->viewport();
        QTest::mouseClick(vp, Qt::LeftButton, {}, vp->mapFrom(g, g->cellRect(row, col).center()));
    }
    GridDemo demo{200};
};
} // namespace

TEST_F(GridDemoTest, FrozenColumnsStayWhenTheGridScrollsSideways)
{
    Grid* g = demo.gexRanges;
    QTableView* view = g->tableView();
    const int startX = view->columnViewportPosition(0);
    g->Columns().Item(8).setWidth(9000);   // wider than the grid: room to scroll
    g->setHorizontalColumnScroll(3);
    EXPECT_EQ(g->horizontalColumnScroll(), 3);
    QApplication::processEvents();
    EXPECT_FALSE(view->isColumnHidden(0));   // Start, frozen
    EXPECT_FALSE(view->isColumnHidden(8));   // the separator at position 2, frozen
    EXPECT_EQ(view->columnViewportPosition(0), startX);
    EXPECT_TRUE(view->isColumnHidden(1));    // Stop has scrolled out
    EXPECT_TRUE(view->isColumnHidden(3));
    EXPECT_FALSE(view->isColumnHidden(4));
    EXPECT_LT(view->columnViewportPosition(8), view->columnViewportPosition(4));

    // Moving to the far column with the keyboard scrolls it into view.
    g->Columns().Item(8).setWidth(2400);
    g->setHorizontalColumnScroll(0);
    g->setRow(1);
    g->setCol(1);
    g->SetFocus();
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(g->Col(), 9);   // the limit line column, position 9
    const QRect limit = g->cellRect(1, 8);
    ASSERT_TRUE(limit.isValid());
    EXPECT_LE(view->viewport()->mapFrom(g, limit.topRight()).x(), view->viewport()->width());
    EXPECT_EQ(view->columnViewportPosition(0), startX);
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(g->Col(), 1);   // the separator is not selectable: Home stops at Start
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(g->Col(), 3);   // Right steps over the separator to Stop
}

TEST_F(GridDemoTest, ButtonsValueListAndNewRowLineReachTheWindow)
{
    Grid* g = demo.gexRanges;
    g->setRow(2);
    g->setCol(9);
    QApplication::processEvents();
    QWidget* vp = g->tableView()->viewport();
    QTest::mouseClick(vp, Qt::LeftButton, {}, vp->mapFrom(g, g->buttonRect(2, 8).center()));
    EXPECT_EQ(demo.log, QStringList{"button 8"});
    EXPECT_EQ(g->GetRowData(1).Text(3), "9 kHz");

    g->setRow(3);   // the new-row line
    g->setCol(1);
    g->setEditMode(1);
    auto* editor = qobject_cast<QLineEdit*>(g->editorWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "1 GHz");
    QTest::keyClick(editor, Qt::Key_Return);
    g->Update();
    ASSERT_EQ(demo.ranges.size(), 3u);
    EXPECT_EQ(demo.ranges[2].start, "1 GHz");
    EXPECT_EQ(g->ItemCount(), 3);
}

TEST_F(GridDemoTest, CheckBoxGridCommitsEachToggle)
{
    click(demo.gexPhases, 2, 4);   // L2 of the second measurement
    EXPECT_TRUE(demo.phases[1][2]);
    EXPECT_EQ(demo.log, (QStringList{"changed", "phases 2"}));
    click(demo.gexPhases, 2, 1);   // the caption column is not selectable
    EXPECT_EQ(demo.log.size(), 2);
}

TEST_F(GridDemoTest, HeaderClickSortsTheLongList)
{
    Grid* g = demo.gexPeaks;
    QHeaderView* hh = g->tableView()->horizontalHeader();
    const QPoint level(hh->sectionViewportPosition(2) + 10, hh->height() / 2);
    QTest::mouseClick(hh->viewport(), Qt::LeftButton, {}, level);
    double low = 1e9, high = -1e9;
    for (const auto& p : demo.peaks) {
        low = std::min(low, p.level);
        high = std::max(high, p.level);
    }
    EXPECT_DOUBLE_EQ(g->GetRowData(1).Value(3).toDouble(), low);
    QTest::mouseClick(hh->viewport(), Qt::LeftButton, {}, level);
    EXPECT_DOUBLE_EQ(g->GetRowData(1).Value(3).toDouble(), high);
    EXPECT_EQ(g->GetRowData(1).CellStyle(3), "OverLimit");
    EXPECT_EQ(hh->sortIndicatorSection(), 2);
    EXPECT_EQ(hh->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(GridDemoTest, PictureShowsTheGrids)
{
    demo.gexRanges->setRow(2);
    demo.gexRanges->setCol(9);
    QApplication::processEvents();
    const QImage picture = demo.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    const QString file = QDir(qEnvironmentVariable("CORVANA_PROGRAM_DIR", ".")).filePath("griddemo-test.png");
    EXPECT_TRUE(picture.save(file));
    // The new-row line is tinted: its row differs from a data row.
    Grid* g = demo.gexRanges;
    const QPoint dataRow = g->mapTo(&demo, g->cellRect(1, 4).center());
    const QPoint newRow = g->mapTo(&demo, g->cellRect(3, 4).center());
    EXPECT_NE(picture.pixel(dataRow + QPoint(0, -1) + QPoint(-20, 0)), picture.pixel(newRow + QPoint(-20, 0)));
}

TEST(GridDemoFont, PictureAtTheProgramsWindowFont)
{
    // The program's window font (Liberation Sans, 8 pt): the design's
    // column widths hold their captions; one made too narrow ends in "…".
    const QFont before = QApplication::font();
    QFont font(QStringLiteral("Liberation Sans"), 8);
    QApplication::setFont(font);
    {
        GridDemo demo{20};
        demo.gexRanges->Columns().Item(4).setWidth(500);   // "Meas Time" in a third of its width
        demo.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&demo));
        QApplication::processEvents();
        QHeaderView* hh = demo.gexRanges->tableView()->horizontalHeader();
        EXPECT_GT(hh->fontMetrics().horizontalAdvance("Meas Time"), hh->sectionSize(3));
        const QString file = QDir(qEnvironmentVariable("CORVANA_PROGRAM_DIR", ".")).filePath("griddemo-font.png");
        EXPECT_TRUE(demo.grab().save(file));
    }
    QApplication::setFont(before);
}
