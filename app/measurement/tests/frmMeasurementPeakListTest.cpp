// The peak list's grid events in the window: the active marker following
// the current row, the pop-up menu, the swallowed arrow keys and the saved
// column widths.
#include "WindowFixture.h"

#include <modEnumTexts.h>
#include <modRegistry.h>

#include <QFontMetrics>
#include <QStyle>

namespace {

// Feeds mouse, key and resize events straight into the peak list's grid and checks what they
// change: marker 1, the pop-up menu, the key code and the stored column widths. SetUp runs a whole
// prescan with automatic peak search, so the tests begin with at least three rows. A static runner
// takes the place of the pop-up menu; it counts the calls and notes whether Tune to Marker was
// enabled at that moment.
class PeakListWindow : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Returning a null action is what a menu closed without a choice gives, so no command runs
        // and no test waits for a user.
        frmMeasurement::SetPopupRunnerForTests([this](QMenu& menu) {
            ++popups;
            tuneEnabled = window->MenuItem("mnuPopupTuneToMarker")->isEnabled();
            EXPECT_EQ(&menu, window->mnuPopup());
            return static_cast<QAction*>(nullptr);
        });
        auto m = newMeasurement();
        m->AnalysisSettings()->setAutoPeakSearch(true);
        open(m);
        window->ScanStart();
        ASSERT_GE(grid().RowCount(), 3);
    }
    void TearDown() override
    {
        // The runner is static and its lambda holds this fixture, so it has to be cleared before
        // the fixture goes away.
        frmMeasurement::SetPopupRunnerForTests({});
        WindowFixture::TearDown();
    }
    scangraph::clsMarker& marker1() { return window->Graph().State().mobjMarkers.Item(1); }
    int popups = 0;
    bool tuneEnabled = false;
};

TEST_F(PeakListWindow, TheActiveMarkerFollowsTheRowOnlyWhenEnabled)
{
    grid().setRow(1);
    const double start = marker1().Frequency();
    grid().setRow(3);
    EXPECT_EQ(marker1().Frequency(), start);   // disabled: no marker moves

    marker1().setEnabled(true);
    marker1().setLocked(true);
    marker1().setTrace(1);
    grid().setRow(2);
    const corvana::GridRowData row = grid().GetRowData(2);
    EXPECT_DOUBLE_EQ(marker1().Frequency(), row.Value(2).toDouble());
    EXPECT_EQ(marker1().Trace(), 1);   // locked: the marker keeps its trace

    marker1().setLocked(false);
    // Looks for the first row whose trace is not 1. If all rows belong to trace 1, the loop ends
    // at RowCount() + 1 and the unlocked case is left out.
    long other = 1;
    while (other <= grid().RowCount() && grid().GetRowData(other).Value(1).toInt() == 1)
        ++other;
    if (other <= grid().RowCount()) {
        grid().setRow(other);
        EXPECT_EQ(marker1().Trace(), grid().GetRowData(other).Value(1).toInt());
    }
}

TEST_F(PeakListWindow, PopupOnlyOnDataCells)
{
    corvana::GridEvents& ev = grid().Events();
    const int header = grid().ColumnHeaderHeight() / 2;
    const int cell = grid().ColumnHeaderHeight() + 60;
    ASSERT_EQ(grid().HitTest(700, cell), corvana::jgexHTCell);
    ev.MouseUp(corvana::vbRightButton, 0, 700, header);
    EXPECT_EQ(popups, 0);
    ev.MouseUp(corvana::vbLeftButton, 0, 700, cell);
    EXPECT_EQ(popups, 0);
    ev.MouseUp(corvana::vbRightButton, 0, 700, cell);
    EXPECT_EQ(popups, 1);
    EXPECT_FALSE(tuneEnabled);
    // The menu item's state is read inside the runner, so the second right click must show the
    // marker's new state without any other refresh.
    marker1().setEnabled(true);
    ev.MouseUp(corvana::vbRightButton, 0, 700, cell);
    EXPECT_TRUE(tuneEnabled);
}

TEST_F(PeakListWindow, LeftAndRightAreSwallowed)
{
    // 37 and 39 are the left and right arrow keys. KeyDown takes the code by reference, and 0
    // afterwards means the key is used up; 40, the down arrow, must come back unchanged.
    for (int key : {37, 39}) {
        int code = key;
        grid().Events().KeyDown(code, 0);
        EXPECT_EQ(code, 0);
    }
    int down = 40;
    grid().Events().KeyDown(down, 0);
    EXPECT_EQ(down, 40);
}

TEST_F(PeakListWindow, WidthsAreSavedAtTheNextButtonFreeMove)
{
    corvana::GridColumn& level = grid().Columns().Item(3);
    level.setWidth(3000);
    grid().Events().ColumnResized(level);
    EXPECT_EQ(modRegistry::ReadSetting("gexPeakList", "COL_3", ""), QString());
    // A move with the left button held still counts as dragging and must not write; the move with
    // no button below does.
    grid().Events().MouseMove(corvana::vbLeftButton, 0, 10, 10);
    EXPECT_EQ(modRegistry::ReadSetting("gexPeakList", "COL_3", ""), QString());
    grid().Events().MouseMove(0, 0, 10, 10);
    EXPECT_EQ(modRegistry::ReadSetting("gexPeakList", "COL_3", ""), "3000");
    // A new window reads them back.
    closeWindow();
    open(nullptr);
    EXPECT_EQ(grid().Columns().Item(3).Width(), 3000);
}

TEST_F(PeakListWindow, TheDefaultWidthsShowCaptionsAndValuesWhole)
{
    // The scan's own rows, plus the widest trace text a row can have: the
    // cell delegate elides what does not fit beside its margins, the header
    // keeps room for its margins and the sort mark.
    QWidget* view = grid().widget();
    const QFontMetrics metrics(view->font());
    QStyle* style = view->style();
    // With a focus margin of 2 pixels this makes 2 * (2 + 1) = 6 pixels that the text cannot use.
    const int cellMargins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    const int headerMargin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view);
    const int headerRoom = 4 * headerMargin + style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, view);
    auto fits = [&](int column, const QString& text, int room) {
        const int width = corvana::PixelsFromTwips(grid().Columns().Item(column).Width());
        EXPECT_LE(metrics.horizontalAdvance(text) + room, width) << "column " << column << ": " << text.toStdString();
    };
    for (int c = 1; c <= 7; ++c) {
        fits(c, grid().Columns().Item(c).Caption(), headerRoom);
        for (long r = 1; r <= grid().RowCount(); ++r)
            fits(c, grid().GetRowData(r).CellText(c), cellMargins);
    }
    fits(1, QStringLiteral("2 ") + modUtility::GetDetectorsText(1 << 4), cellMargins);
    fits(3, QStringLiteral("69.10 dB\u00B5V/m *"), cellMargins);
}

} // namespace
