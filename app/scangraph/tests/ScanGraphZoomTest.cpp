// Zoom, pan, the drag pan with a fake mouse, the arrow-key steps and Tune
// to Marker.
#include "ScanGraphFixture.h"

#include <CvForwarding.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include <cmath>

namespace scangraph::test {
namespace {

struct FakeMouse : IMouseState {
    int x = 0;
    bool left = false;
    int CurrentX() const override { return x; }
    bool LeftButtonPress() const override { return left; }
};

class ZoomTest : public ScanGraphFixture {
protected:
    void Ready(bool log)
    {
        cvmeas::Plan p = RadiatedPlan();
        p.logFrequencyAxis = log;
        MakeGraph(p);
        fwd = std::make_shared<cvdata::testing::ForwardingMeasurement>(cvm);
        host.measurement = fwd;
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        Bind();
        Scan();
    }
    clsMarker& M(int k) { return S().mobjMarkers.Item(k); }
    ZoomLevel Top() { return S().mdblZoom.back(); }
    QAction* Item(const char* name) { return graph->MenuItem(QString::fromLatin1(name)); }
    int Replots() const { return rec->CallCount(QStringLiteral("BackColor")); }
    int32_t SegmentOfMarker() { return graph->FindTraceSegment(M(graph->mintActiveMarker()).Frequency()); }

    std::shared_ptr<cvdata::testing::ForwardingMeasurement> fwd;
};

TEST_F(ZoomTest, ZoomInCentresOnTheMarkerWithinTheFullRange)
{
    Ready(false);
    EnableMarker(1, 32e6);   // 1 % of the span above the start
    graph->mnuMarkerZoomIn_Click();
    ASSERT_EQ(S().mdblZoom.size(), 2u);
    EXPECT_EQ(Top().start, 30e6);
    EXPECT_DOUBLE_EQ(Top().stop, 50e6);
    EXPECT_EQ(rec->Plot().XAxis().Minimum(), 30e6);
    // The marker outside the window: the new window centres on it.
    M(1).setFrequency(100e6);
    graph->mnuMarkerZoomIn_Click();
    EXPECT_DOUBLE_EQ(Top().start, 99e6);
    EXPECT_DOUBLE_EQ(Top().stop, 101e6);
    // At the top end.
    graph->ZoomOff();
    EXPECT_EQ(S().mdblZoom.size(), 1u);
    M(1).setFrequency(229e6);
    graph->mnuMarkerZoomIn_Click();
    EXPECT_EQ(Top().stop, 230e6);
    EXPECT_DOUBLE_EQ(Top().start, 210e6);
    // Pan Right at the end keeps the width; Pan Left moves a tenth.
    graph->Pan(1);
    EXPECT_EQ(Top().stop, 230e6);
    EXPECT_DOUBLE_EQ(Top().start, 210e6);
    graph->Pan(0);
    EXPECT_DOUBLE_EQ(Top().start, 208e6);
    EXPECT_DOUBLE_EQ(Top().stop, 228e6);
    EXPECT_EQ(S().mdblZoom.size(), 2u);
    // Zoom Out pops; at depth 1 it only replots.
    graph->mnuMarkerZoomOut_Click();
    EXPECT_EQ(S().mdblZoom.size(), 1u);
    const int replots = Replots();
    graph->mnuMarkerZoomOut_Click();
    EXPECT_EQ(S().mdblZoom.size(), 1u);
    EXPECT_EQ(Replots(), replots + 1);
    EXPECT_EQ(Top().start, 30e6);
}

TEST_F(ZoomTest, OnALogarithmicAxisTheWindowIsSymmetricInAxisValues)
{
    Ready(true);
    EnableMarker(1, 100e6);
    graph->mnuMarkerZoomIn_Click();
    const double full = std::log10(230e6) - std::log10(30e6);
    EXPECT_NEAR(std::log10(Top().stop) - std::log10(Top().start), full / 10, 1e-12);
    EXPECT_NEAR(std::log10(100e6) - std::log10(Top().start), std::log10(Top().stop) - std::log10(100e6), 1e-12);
    EXPECT_TRUE(rec->Plot().XAxis().Logarithmic());
    EXPECT_EQ(rec->Plot().XAxis().Minimum(), Top().start);
}

TEST_F(ZoomTest, ADragPansTheZoomedPlotAndReplotsOnRelease)
{
    Ready(false);
    auto mouse = std::make_shared<FakeMouse>();
    graph->setMouse(mouse);
    EnableMarker(1, 100e6);
    graph->mnuMarkerZoomIn_Click();
    const ZoomLevel before = Top();
    mouse->x = 500;
    mouse->left = true;
    rec->PressAt(rec->PlotRectPixels().center());
    ASSERT_TRUE(graph->tmrPan()->isActive());
    EXPECT_DOUBLE_EQ(S().mdblPanScale, (before.stop - before.start) / S().mlngPlotWidth);
    const int replots = Replots();
    // Rightward: towards lower frequencies; only the axis moves.
    mouse->x = 550;
    graph->tmrPan_Timer();
    EXPECT_NEAR(Top().start, before.start - 50 * S().mdblPanScale, 1);
    EXPECT_EQ(rec->Plot().XAxis().Minimum(), Top().start);
    EXPECT_EQ(Replots(), replots);
    EXPECT_EQ(form.cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(S().mlngPanStartX, 550);
    // Released: the timer stops and one replot follows.
    mouse->left = false;
    graph->tmrPan_Timer();
    EXPECT_FALSE(graph->tmrPan()->isActive());
    EXPECT_EQ(Replots(), replots + 1);
    EXPECT_EQ(form.cursor().shape(), Qt::CrossCursor);   // marker 1 is enabled
}

TEST_F(ZoomTest, ArrowKeysStepTheMarkerFasterTheLongerTheyAreHeld)
{
    Ready(false);
    EnableMarker(1, fwd->ScanValue(3, 0));
    int32_t s = SegmentOfMarker();
    for (int press = 1; press <= 19; ++press) {
        graph->Form_KeyDown(39, 0);
        EXPECT_EQ(SegmentOfMarker(), s + 1) << press;
        s = SegmentOfMarker();
    }
    graph->Form_KeyDown(39, 0);   // 20th: step 4
    EXPECT_EQ(SegmentOfMarker(), s + 4);
    s = SegmentOfMarker();
    graph->Form_KeyDown(38, 0);   // Up: counted, nothing done
    graph->Form_KeyDown(40, 0);
    EXPECT_EQ(SegmentOfMarker(), s);
    graph->Form_KeyDown(39, 0);   // 23rd: step 5
    EXPECT_EQ(SegmentOfMarker(), s + 5);
    graph->Form_KeyUp();
    EXPECT_EQ(S().mlngKeyRepeat, 0);

    // Shift with Ctrl steps; Shift alone pans.
    s = SegmentOfMarker();
    graph->Form_KeyDown(37, 3);
    EXPECT_EQ(SegmentOfMarker(), s - 1);
    graph->mnuMarkerZoomIn_Click();
    const ZoomLevel zoomed = Top();
    graph->Form_KeyDown(39, 1);
    EXPECT_GT(Top().start, zoomed.start);
    graph->Form_KeyDown(109, 0);   // Num -
    EXPECT_EQ(S().mdblZoom.size(), 1u);
    graph->Form_KeyDown(109, 0);   // at depth 1: nothing at all
    EXPECT_EQ(S().mdblZoom.size(), 1u);
    graph->Form_KeyDown(107, 0);   // Num +
    EXPECT_EQ(S().mdblZoom.size(), 2u);
    graph->ZoomOff();
    graph->Form_KeyUp();

    // Left in segment 1 goes to segment 1's point and no further; Right in
    // the last segment does nothing.
    graph->MoveMarker(fwd->ScanValue(0, 0), 1);
    ASSERT_EQ(SegmentOfMarker(), 1);
    graph->Form_KeyDown(37, 0);
    EXPECT_EQ(SegmentOfMarker(), 1);
    const int32_t c = S().mobjTraceSegments->Count();
    const int32_t last = S().mobjTraceSegments->Item(c)->Traces()->Item(1)->PointIndex();
    graph->MoveMarker(fwd->ScanValue(last, 0), 1);
    const double f = M(1).Frequency();
    graph->Form_KeyDown(39, 0);
    EXPECT_EQ(M(1).Frequency(), f);
}

// A held arrow key as X delivers it to the scan graph pane: a press, then a
// release and a press of the same key at each repeat, the pair flagged as
// auto-repeat or not.  The run counts as one hold (the 20th press steps 4
// segments); a release that no press of the same key follows within the
// repeat interval ends it.
TEST_F(ZoomTest, AHeldArrowKeySpeedsTheMarkerUpUntilItIsReleased)
{
    Ready(false);
    EnableMarker(1, fwd->ScanValue(3, 0));
    QWidget* pane = graph->picPeakList();
    QApplication::setActiveWindow(&form);
    pane->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_TRUE(graph->KeyPreview());
    ulong time = 5000;
    auto send = [&](QEvent::Type type, Qt::Key key, bool autoRepeat) {
        QKeyEvent e(type, key, Qt::NoModifier, QString(), autoRepeat);
        e.setTimestamp(time);
        QApplication::sendEvent(pane, &e);
    };
    int32_t s = SegmentOfMarker();
    send(QEvent::KeyPress, Qt::Key_Right, false);
    EXPECT_EQ(SegmentOfMarker(), s + 1);
    s = SegmentOfMarker();
    for (int press = 2; press <= 20; ++press) {
        time += 33;
        send(QEvent::KeyRelease, Qt::Key_Right, press % 2 == 0);   // not always flagged
        send(QEvent::KeyPress, Qt::Key_Right, press % 2 == 0);
        EXPECT_EQ(SegmentOfMarker(), s + (press < 20 ? 1 : 4)) << press;
        s = SegmentOfMarker();
    }
    EXPECT_EQ(S().mlngKeyRepeat, 20);
    // Let go: the next press, half a second later, starts a new hold.
    time += 33;
    send(QEvent::KeyRelease, Qt::Key_Right, false);
    time += 500;
    send(QEvent::KeyPress, Qt::Key_Right, false);
    EXPECT_EQ(SegmentOfMarker(), s + 1);
    EXPECT_EQ(S().mlngKeyRepeat, 1);
    // Another key released in between ends the hold as well.
    send(QEvent::KeyRelease, Qt::Key_Right, false);
    send(QEvent::KeyPress, Qt::Key_Shift, false);
    send(QEvent::KeyRelease, Qt::Key_Shift, false);
    send(QEvent::KeyPress, Qt::Key_Right, false);
    EXPECT_EQ(S().mlngKeyRepeat, 1);
}

TEST_F(ZoomTest, AKeyDuringAStepIsNeitherHandledNorCounted)
{
    Ready(false);
    EnableMarker(1, fwd->ScanValue(300, 0));
    const int32_t s = SegmentOfMarker();
    QTimer::singleShot(0, [&] { graph->Form_KeyDown(39, 0); });
    graph->Form_KeyDown(39, 0);
    EXPECT_EQ(S().mlngKeyRepeat, 1);
    EXPECT_EQ(SegmentOfMarker(), s + 1);
}

TEST_F(ZoomTest, TuneReadsTheReceiverAtTheMarkerAndRestoresTheZoomItems)
{
    Ready(false);
    EnableMarker(1, 100e6);
    auto& table = Table("MARKERS");
    // The zoom items' states before: Zoom In on, Zoom Out off.
    ASSERT_TRUE(Item("mnuMarkerZoomIn")->isEnabled());
    ASSERT_FALSE(Item("mnuMarkerZoomOut")->isEnabled());
    bool lockedDuring = false;
    fwd->setAnswer("TuneTo", true);
    fwd->setAnswer("MeasurementStatus", QVariantList{100e6, 41.5, 38.25, 30.0});
    host.onBlock = {};
    graph->TuneToMarker();
    EXPECT_EQ(host.initialiseCalls, 1);
    EXPECT_EQ(host.terminateCalls, 1);
    EXPECT_EQ(fwd->callCount("TuneTo"), 1);
    EXPECT_EQ(table.CellText(6, 0), QStringLiteral("Receiver"));
    EXPECT_EQ(table.CellText(6, 1), S().mobjUnits->FormatValue(100e6, 10, QStringLiteral("Hz"), false));
    EXPECT_EQ(table.CellText(6, 2), QStringLiteral("Peak"));
    EXPECT_EQ(table.CellText(7, 3), S().mobjUnits->FormatValue(38.25, 2, QStringLiteral("dBµV"), true));
    EXPECT_TRUE(Item("mnuMarkerZoomIn")->isEnabled());
    EXPECT_FALSE(Item("mnuMarkerZoomOut")->isEnabled());
    EXPECT_EQ(host.states->Item(QStringLiteral("Zoom In"))->Value().toInt(), 3);

    // State 3 (paused): neither prepared nor released.
    fwd->setAnswer("ScanState", int32_t(3));
    graph->TuneToMarker();
    EXPECT_EQ(host.initialiseCalls, 1);
    EXPECT_EQ(host.terminateCalls, 1);
    fwd->clearAnswer("ScanState");

    // A scan runs (no Start, no Continue): refused, items as they were.
    fwd->setAnswer("AvailableActions", int32_t(cvdata::action::Pause | cvdata::action::Stop));
    graph->TuneToMarker();
    EXPECT_EQ(fwd->callCount("TuneTo"), 2);
    EXPECT_TRUE(Item("mnuMarkerZoomIn")->isEnabled());
    fwd->clearAnswer("AvailableActions");

    // A second request while one runs is ignored; the lock holds meanwhile.
    int nested = 0;
    host.onInitialise = [&] {
        lockedDuring = !Item("mnuMarkerZoomIn")->isEnabled();
        ++nested;
        graph->TuneToMarker();
    };
    graph->TuneToMarker();
    host.onInitialise = {};
    EXPECT_EQ(nested, 1);
    EXPECT_TRUE(lockedDuring);
    EXPECT_EQ(fwd->callCount("TuneTo"), 3);
    EXPECT_TRUE(Item("mnuMarkerZoomIn")->isEnabled());

    // A failed tune keeps the readout and still releases the receiver.
    const QString before = table.CellText(7, 2);
    fwd->setAnswer("TuneTo", false);
    const int released = host.terminateCalls;
    graph->TuneToMarker();
    EXPECT_EQ(table.CellText(7, 2), before);
    EXPECT_EQ(host.terminateCalls, released + 1);
}

TEST_F(ZoomTest, AShortReadingEmptiesTheRowsItLacks)
{
    cvmeas::Plan p = RadiatedPlan();
    p.traces.resize(2);
    p.logFrequencyAxis = false;
    MakeGraph(p);
    fwd = std::make_shared<cvdata::testing::ForwardingMeasurement>(cvm);
    host.measurement = fwd;
    form.show();
    Bind();
    Scan();
    EnableMarker(1, 100e6);
    fwd->setAnswer("TuneTo", true);
    fwd->setAnswer("MeasurementStatus", QVariantList{100e6, 44.0});
    graph->TuneToMarker();
    auto& table = Table("MARKERS");
    EXPECT_EQ(table.CellText(6, 2), QStringLiteral("Peak"));
    EXPECT_EQ(table.CellText(7, 2), S().mobjUnits->FormatValue(44.0, 2, QStringLiteral("dBµV"), true));
    EXPECT_EQ(table.CellText(6, 3), QString());
    EXPECT_EQ(table.CellText(7, 3), QString());
}

TEST_F(ZoomTest, TheSimulatedReceiverTunesForReal)
{
    Ready(false);
    EnableMarker(1, 100e6);
    graph->TuneToMarker();
    EXPECT_EQ(host.initialiseCalls, 1);
    EXPECT_EQ(host.terminateCalls, 1);
    const QString level = Table("MARKERS").CellText(7, 2);
    EXPECT_FALSE(level.isEmpty());
    EXPECT_TRUE(level.endsWith(QStringLiteral("dBµV"))) << level.toStdString();
}

} // namespace
} // namespace scangraph::test
