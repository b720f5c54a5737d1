// The panes on real widgets (offscreen): deferred replot, the update guard,
// the splitter by mouse and keys, the View items, focus and captions.
#include "ScanGraphFixture.h"

#include <CvForwarding.h>
#include <Grid.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

namespace scangraph::test {
namespace {

class PanesTest : public ScanGraphFixture {
protected:
    void Show()
    {
        form.show();
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    int Replots() const { return rec->CallCount(QStringLiteral("BackColor")); }
    void Mouse(QWidget* w, QEvent::Type type, QPoint pos)
    {
        QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
};

TEST_F(PanesTest, ABurstOfResizesReplotsOnce300msAfterTheLast)
{
    Show();
    const int initial = Replots();   // the background the chart got at load
    // Not bound: layout only, no timer.
    for (int w : {880, 860, 840})
        form.resize(w, 650);
    QTest::qWait(400);
    EXPECT_FALSE(graph->tmrResize()->isActive());
    EXPECT_EQ(Replots(), initial);

    Bind();
    rec->ClearCalls();
    for (int w : {900, 920, 940, 960})
        form.resize(w, 680);
    // Each resize laid out at once and restarted the count.
    EXPECT_TRUE(graph->tmrResize()->isActive());
    EXPECT_EQ(graph->tmrResize()->interval(), 300);
    EXPECT_EQ(Replots(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Replots() >= 1; }, 5000));
    QTest::qWait(350);
    EXPECT_EQ(Replots(), 1);
    EXPECT_FALSE(graph->tmrResize()->isActive());
    // The layout followed the size at once.
    EXPECT_EQ(rec->width(), 960);

    // Main window minimised: the tick neither lays out nor replots.
    host.main.minimized = true;
    form.resize(800, 600);
    QTest::qWait(400);
    EXPECT_EQ(Replots(), 1);
    EXPECT_EQ(rec->width(), 960);
    host.main.minimized = false;
}

TEST_F(PanesTest, AnUpdateAskedForDuringAnUpdateRunsOnceAfterIt)
{
    auto fwd = std::make_shared<cvdata::testing::ForwardingMeasurement>(cvm);
    host.measurement = fwd;
    Show();
    Bind();
    Scan();
    EnableMarker(1, 100e6);
    const int32_t n = fwd->TracePointCount(1);
    ASSERT_GT(n, 1000);

    // A failing marker readout shows a box inside the update; the box's
    // loop delivers the next block and a resize.
    struct NestingBoxes : corvana::IMessageBoxService {
        std::function<void()> during;
        int shown = 0;
        corvana::MsgBoxResult show(const corvana::MessageBoxRequest&, QWidget*) override
        {
            ++shown;
            if (during)
                during();
            return corvana::vbOK;
        }
    };
    auto boxes = std::make_shared<NestingBoxes>();
    auto previous = corvana::setMessageBoxService(boxes);
    int32_t indexInside = -1;
    int32_t indexAfterNested = -1;
    const int replotsBefore = Replots();
    boxes->during = [&] {
        indexInside = S().mlngSegmentIndex;
        const cvdata::CvScanData block = fwd->ScanData();
        graph->UpdateTraces(0, n - 1, &block);
        graph->BuildTraceSegments();
        indexAfterNested = S().mlngSegmentIndex;
    };
    fwd->setThrow("PointIndexAt", cvdata::err::InvalidArgument, QStringLiteral("test"), {}, 1);
    const int columnsBefore = fwd->callCount("ScanColumns");
    graph->UpdateTraces(0, -1);
    corvana::setMessageBoxService(previous);

    EXPECT_EQ(boxes->shown, 1);
    EXPECT_EQ(indexAfterNested, indexInside);   // nothing ran inside
    // Afterwards the segments were rebuilt and the range fed once, from the
    // measurement.
    EXPECT_EQ(fwd->callCount("ScanColumns") - columnsBefore, 2);
    EXPECT_GT(S().mobjTraceSegments->Refresh(), 100);
    EXPECT_EQ(Replots(), replotsBefore);

    // A replot asked for meanwhile absorbs the data asked for meanwhile.
    fwd->setThrow("PointIndexAt", cvdata::err::InvalidArgument, QStringLiteral("test"), {}, 1);
    auto again = std::make_shared<NestingBoxes>();
    previous = corvana::setMessageBoxService(again);
    again->during = [&] {
        graph->ArrangePanes(true);
        graph->UpdateTraces(5, 10);
    };
    const int columns2 = fwd->callCount("ScanColumns");
    graph->UpdateTraces(0, -1);
    corvana::setMessageBoxService(previous);
    EXPECT_EQ(Replots(), replotsBefore + 1);
    EXPECT_EQ(fwd->callCount("ScanColumns") - columns2, 2);   // the outer feed and the replot's
}

TEST_F(PanesTest, TheSplitterFollowsTheMouseAndTheKeysWithinTheirLimits)
{
    form.resize(900, 700);   // 13500 x 10500 twips
    Show();
    Bind();
    QWidget* bar = graph->picDrag();
    const double before = S().mdblSplitY;
    const int replots = Replots();
    Mouse(bar, QEvent::MouseButtonPress, QPoint(20, 4));
    EXPECT_TRUE(S().mblnSplitterDrag);
    Mouse(bar, QEvent::MouseMove, QPoint(20, -16));   // 16 px = 240 twips up
    EXPECT_EQ(S().mdblSplitY, before + 240);
    EXPECT_EQ(Replots(), replots);   // live, without replot
    // Past the limit (chart more than 2000 twips): refused, pane stays.
    Mouse(bar, QEvent::MouseMove, QPoint(20, -600));
    EXPECT_EQ(S().mdblSplitY, before + 240);
    Mouse(bar, QEvent::MouseButtonRelease, QPoint(20, -600));
    EXPECT_FALSE(S().mblnSplitterDrag);
    EXPECT_EQ(Replots(), replots + 1);
    EXPECT_EQ(graph->picPeakList()->height() * 15, int(S().mdblSplitY));

    // Keys: Up moves 60 twips, its release does not replot; Left passes
    // on in this arrangement but its release replots.
    bar->setFocus();
    const double y = S().mdblSplitY;
    QTest::keyClick(bar, Qt::Key_Up);
    EXPECT_EQ(S().mdblSplitY, y + 60);
    EXPECT_EQ(Replots(), replots + 1);
    QTest::keyClick(bar, Qt::Key_Left);
    EXPECT_EQ(S().mdblSplitY, y + 60);
    EXPECT_EQ(Replots(), replots + 2);
    EXPECT_EQ(bar->cursor().shape(), Qt::SplitVCursor);

    graph->MenuItem(QStringLiteral("mnuViewSplitVertical"))->trigger();
    EXPECT_EQ(S().mlngSplitMode, 0);
    EXPECT_EQ(bar->cursor().shape(), Qt::SplitHCursor);
    EXPECT_EQ(S().mdblSplitX, 6750);   // half the inner width
    EXPECT_TRUE(graph->MenuItem(QStringLiteral("mnuViewSplitHorizontal"))->isVisible());
    EXPECT_FALSE(graph->MenuItem(QStringLiteral("mnuViewSplitVertical"))->isVisible());
    EXPECT_EQ(graph->picPeakList()->width(), 450);
    EXPECT_EQ(bar->width(), 6);
    const double x = S().mdblSplitX;
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(S().mdblSplitX, x - 60);
    // Other keys are swallowed, but Tab still moves the focus on.
    QTest::keyClick(bar, Qt::Key_A);
    EXPECT_EQ(S().mdblSplitX, x - 60);
    EXPECT_TRUE(bar->hasFocus());
    QTest::keyClick(bar, Qt::Key_Tab);
    EXPECT_FALSE(bar->hasFocus());
}

TEST_F(PanesTest, ViewItemsShowEitherPaneOrBoth)
{
    Show();
    Bind();
    QAction* scanGraph = graph->MenuItem(QStringLiteral("mnuViewScanGraph"));
    QAction* peakList = graph->MenuItem(QStringLiteral("mnuViewPeakList"));
    peakList->trigger();   // unchecks it: the scan graph alone
    EXPECT_FALSE(peakList->isChecked());
    EXPECT_TRUE(rec->isVisible());
    EXPECT_FALSE(graph->picDrag()->isVisible());
    EXPECT_FALSE(host.grid.widget()->isVisibleTo(&form));
    EXPECT_EQ(graph->picPeakList()->y(), 15);
    EXPECT_EQ(rec->geometry(), QRect(0, 15, form.width(), form.height() - 15));

    scanGraph->trigger();   // the only pane unchecked: the other comes back
    EXPECT_FALSE(scanGraph->isChecked());
    EXPECT_TRUE(peakList->isChecked());
    EXPECT_FALSE(rec->isVisible());
    EXPECT_EQ(graph->picPeakList()->geometry(), QRect(0, 0, form.width(), form.height()));
    EXPECT_EQ(graph->picDrag()->y(), -67);   // -1000 twips
    EXPECT_EQ(rec->focusPolicy(), Qt::ClickFocus);
    EXPECT_TRUE(host.grid.calls.contains(QStringLiteral("SetFocus")));

    scanGraph->trigger();
    EXPECT_TRUE(rec->isVisible());
    EXPECT_TRUE(graph->picDrag()->isVisible());
    EXPECT_EQ(rec->focusPolicy(), Qt::StrongFocus);
}

TEST_F(PanesTest, FocusSwitchesKeyPreviewAndCaptionColours)
{
    Show();
    Bind();
    const QPalette app = QApplication::palette();
    graph->picPeakList()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(graph->KeyPreview());
    EXPECT_EQ(graph->lblScanGraph()->palette().color(QPalette::Window), app.color(QPalette::Active, QPalette::Highlight));
    // The chart hands the focus on to the pane.
    graph->picDrag()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(graph->KeyPreview());
    EXPECT_EQ(S().mobjActivePane, graph->picPeakList());
    EXPECT_EQ(graph->lblScanGraph()->palette().color(QPalette::Window), app.color(QPalette::Inactive, QPalette::Mid));
    rec->RaiseFocus();
    QApplication::processEvents();
    EXPECT_TRUE(graph->picPeakList()->hasFocus());
    EXPECT_TRUE(graph->KeyPreview());
    // The grid's focus colours the peak list's caption and is recorded.
    graph->PeakListFocus(true);
    EXPECT_EQ(graph->lblPeakList()->palette().color(QPalette::Window), app.color(QPalette::Active, QPalette::Highlight));
    graph->PeakListFocus(false);
    EXPECT_EQ(S().mobjActivePane, host.grid.widget());
}

} // namespace
} // namespace scangraph::test
