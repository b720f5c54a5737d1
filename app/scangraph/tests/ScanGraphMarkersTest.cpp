// Markers: coupling, readouts, the Marker commands and their refresh, and
// the chart's mouse reactions.
#include "ScanGraphFixture.h"

#include <CvForwarding.h>
#include <ToolbarButtons.h>
#include <modUtilityHelpers.h>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QTimer>

namespace scangraph::test {
namespace {

using corvana::chart::ChartMouseArgs;

// Drives a ScanGraph through its public commands and chart events, then checks the marker objects,
// the cells of the MARKERS table, the menu items and the state behind S(). The graph reads its
// data through a ForwardingMeasurement wrapped round the fixture's cvm, so a test can replace one
// answer or make one call throw while the rest still comes from the real scan. Ready takes a test
// to a bound and scanned graph; tests about missing data call Bind alone. NearestTest skips that
// path and builds a tiny plot whose segments it fills itself.
class MarkersTest : public ScanGraphFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because cvm and host are used below. The wrapper has to be
        // in host before Bind, so that the graph works on it and setThrow and setAnswer take
        // effect.
        ScanGraphFixture::SetUp();
        fwd = std::make_shared<cvdata::testing::ForwardingMeasurement>(cvm);
        host.measurement = fwd;
    }
    // Bound, scanned, laid out on a shown window.
    void Ready()
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        Bind();
        Scan();
    }
    // Marker numbers start at 1 here, but mobjMarkerObjects and the indexes of mnuMarkerMarker
    // start at 0: marker 2 is M(2), mobjMarkerObjects[1] and mnuMarkerMarker(1).
    clsMarker& M(int k) { return S().mobjMarkers.Item(k); }
    // Column first, then row, both from 0. Marker k owns columns 2(k-1) and 2(k-1)+1, so marker 3
    // starts at column 4. Rows are caption, frequency, level, limit distance and reference
    // distance.
    QString Cell(int c, int r) { return Table("MARKERS").CellText(c, r); }
    // The readout cells end in one space and are compared exactly, so the expected text needs it
    // too. Formatting goes through the graph's own mobjUnits, which keeps the tests independent of
    // how it writes numbers.
    QString Hz(double v) { return S().mobjUnits->FormatValue(v, 10, QStringLiteral("Hz"), false) + QLatin1Char(' '); }
    QString Db(double v) { return S().mobjUnits->FormatValue(v, 2, QStringLiteral("dB"), true) + QLatin1Char(' '); }
    // Column 0 of a scan row holds the frequency, column 1 the level of trace 1. This reads
    // through fwd, so a throw armed for ScanValue also hits F.
    double F(int point) { return fwd->ScanValue(point, 0); }
    corvana::chart::ChartEvents& Events() { return *rec->EventSink(); }
    QAction* Item(const char* name) { return graph->MenuItem(QString::fromLatin1(name)); }

    std::shared_ptr<cvdata::testing::ForwardingMeasurement> fwd;
};

TEST_F(MarkersTest, CoupledMarkersMoveTogether)
{
    Ready();
    // Marker 1 moves; 2 is coupled and unlocked on trace 2; 3 is enabled
    // but not coupled.
    EnableMarker(1, F(100));
    // Marker 2 starts 100 points above marker 1. The first move takes marker 1 from point 100 to
    // 150, and marker 2 keeps its distance by going from 200 to 250.
    EnableMarker(2, F(200));
    EnableMarker(3, F(300));
    M(2).setCoupled(true);
    M(2).setLocked(false);
    M(2).setTrace(2);
    graph->MoveMarker(F(150), 1);
    EXPECT_EQ(M(1).Frequency(), F(150));
    EXPECT_EQ(M(2).Frequency(), F(250));
    EXPECT_EQ(M(2).Trace(), 1);
    EXPECT_EQ(M(3).Frequency(), F(300));

    // Marker 2 moves coupled: marker 1 follows by the offset and takes its
    // trace unless locked; marker 3, not coupled, is not even redrawn.
    M(1).setLocked(false);
    M(2).setTrace(3);
    // A sentinel in marker 3's frequency cell: redrawing that marker would overwrite it, so
    // finding it unchanged after the move proves that marker 3 was left out.
    Table("MARKERS").SetCellText(4, 1, QStringLiteral("untouched"));
    graph->MoveMarker(F(260), 2);
    EXPECT_EQ(M(2).Frequency(), F(260));
    EXPECT_EQ(M(1).Frequency(), F(160));
    EXPECT_EQ(M(1).Trace(), 3);
    EXPECT_EQ(Cell(4, 1), QStringLiteral("untouched"));

    // Not coupled: the others are redrawn where they are.
    M(2).setCoupled(false);
    // Marker 1 must stay at point 160 although marker 2 jumps to 400. The sentinel is now replaced
    // by marker 3's distance to marker 1, 300 - 160 = 140 points, which shows the redraw took
    // place.
    graph->MoveMarker(F(400), 2);
    EXPECT_EQ(M(2).Frequency(), F(400));
    EXPECT_EQ(M(1).Frequency(), F(160));
    EXPECT_EQ(Cell(4, 1), Hz(F(300) - F(160)));   // marker 3 is a delta marker
}

TEST_F(MarkersTest, ReadoutsOfAPointOfNoPointAndOfDeltaMarkers)
{
    form.show();
    Bind();   // no data yet: no marker has a point
    EnableMarker(1, 50e6);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("Marker 1"));
    EXPECT_EQ(Table("MARKERS").CellBackColor(0, 0), 0xF0F0F0u);
    EXPECT_EQ(Cell(0, 1), Hz(50e6));
    EXPECT_EQ(Cell(0, 2), QStringLiteral("Peak"));
    // Without a point, level and limit distance show a question mark, while the frequency row
    // still shows the 50 MHz that was set. The reference row stays blank, as it does for a marker
    // with a point but no reference.
    EXPECT_EQ(Cell(1, 2), QStringLiteral("? "));
    EXPECT_EQ(Cell(1, 3), QStringLiteral("? "));
    EXPECT_EQ(Cell(1, 4), QStringLiteral(" "));
    EXPECT_TRUE(Cell(0, 3).endsWith(QStringLiteral(" Limit")));
    EXPECT_FALSE(S().mobjMarkerObjects[0]->Visible());
    EXPECT_TRUE(boxes->shown.empty());   // no point is no failure

    Scan();
    graph->MoveMarker(F(500), 1);
    EXPECT_TRUE(S().mobjMarkerObjects[0]->Visible());
    EXPECT_EQ(S().mobjMarkerObjects[0]->Style(), 1);
    EXPECT_EQ(M(1).level(), fwd->ScanValue(500, 1));
    EXPECT_EQ(Cell(1, 2), S().mobjUnits->FormatValue(M(1).level(), 2, QStringLiteral("dBµV"), true) + QLatin1Char(' '));
    EXPECT_EQ(Cell(1, 3), Db(fwd->TraceLevel(1, 500)));
    EXPECT_EQ(Cell(1, 4), QStringLiteral(" "));   // no reference

    // A delta marker on marker 1's point reads 0 Hz and 0 dB.
    EnableMarker(2, F(500));
    EXPECT_EQ(Cell(2, 1), Hz(0));
    EXPECT_EQ(Cell(3, 2), Db(0));
    EXPECT_EQ(S().mobjMarkerObjects[1]->Style(), 0);
    EXPECT_EQ(Table("MARKERS").CellBackColor(2, 0), 0xFFFFFEu);
    // Marker 1 itself as a delta marker reads 0 against itself.
    M(1).setDelta(true);
    // Moving to the frequency it already has changes no position; the call is there to redraw the
    // readout with the new delta setting. The same trick follows each change of the reference
    // below.
    graph->MoveMarker(F(500), 1);
    EXPECT_EQ(Cell(0, 1), Hz(0));
    EXPECT_EQ(Cell(1, 2), Db(0));

    // A reference: the distance; a reference without values (above 1E+14)
    // shows nothing.
    fwd->CopyTraceToReference();
    graph->MoveMarker(F(500), 1);
    EXPECT_EQ(Cell(1, 4), Db(0));
    fwd->ClearReference();
    // Forces the measurement to report a reference although its values were just cleared, the one
    // case where the readout has to judge the values themselves.
    fwd->setAnswer("HasReference", true);
    graph->MoveMarker(F(500), 1);
    EXPECT_EQ(Cell(1, 4), QStringLiteral(" "));
    fwd->clearAnswer("HasReference");

    graph->HideMarker(2);
    EXPECT_FALSE(S().mobjMarkerObjects[1]->Visible());
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(Cell(2, r), QString()) << r;
}

TEST_F(MarkersTest, AFailingReadoutShowsItsBox)
{
    Ready();
    EnableMarker(1, F(100));
    // The throw is used up by one call. The move must catch it and report it in a single box
    // instead of letting it reach the caller.
    fwd->setThrow("TraceLevel", cvdata::err::InvalidArgument, QStringLiteral("x"), {}, 1);
    graph->MoveMarker(F(120), 1);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, QStringLiteral("SetMarkerPosition failed "));
    EXPECT_EQ(boxes->shown[0].icon(), corvana::vbExclamation);
    EXPECT_EQ(boxes->shown[0].title, modUtility::ProgramErrorTitle());
}

TEST_F(MarkersTest, ToPeakAndNextPeakWalkThePeakTable)
{
    Ready();
    EnableMarker(1, F(10));
    const auto& peaks = S().mudtTracePeaks[0];
    // The table is for trace 1 and runs from the highest level to the lowest. Three peaks ensure
    // that the second, where Next Peak lands, is not already the last.
    ASSERT_GE(peaks.size(), 3u);
    graph->mnuMarkerToPeak_Click();
    EXPECT_EQ(M(1).level(), peaks[0].level);
    graph->mnuMarkerNextPeak_Click();
    EXPECT_EQ(M(1).level(), peaks[1].level);
    graph->mnuMarkerToPeak_Click();
    EXPECT_EQ(M(1).level(), peaks[0].level);
    // At the lowest peak Next Peak stays.
    const TracePeak lowest = peaks.back();
    // A peak names only its segment; the point, and from it the frequency, comes from trace 1's
    // entry in that segment.
    const int32_t p = S().mobjTraceSegments->Item(lowest.segment)->Traces()->Item(1)->PointIndex();
    graph->MoveMarker(F(p), 1);
    graph->mnuMarkerNextPeak_Click();
    EXPECT_EQ(M(1).Frequency(), F(p));
    // Staying at the lowest peak is a normal result, not a failure, so no command may be left
    // waiting for a repeat.
    EXPECT_EQ(S().mlngMarkerFollow, 0);

    // A command that fails is repeated once after the next block.
    graph->MoveMarker(F(10), 1);
    // Arm the throw only after F(10) above has been evaluated: F calls ScanValue as well and would
    // take the exception in place of the command.
    fwd->setThrow("ScanValue", cvdata::err::InvalidArgument, QStringLiteral("x"), {}, 1);
    graph->mnuMarkerToPeak_Click();
    // mlngMarkerFollow remembers the failed command: 1 for To Peak, 2 for Next Peak, 0 for none.
    // FollowMarker, called here directly, repeats it and clears the value on success.
    EXPECT_EQ(S().mlngMarkerFollow, 1);
    EXPECT_EQ(M(1).Frequency(), F(10));
    graph->FollowMarker();
    EXPECT_EQ(M(1).level(), peaks[0].level);
    EXPECT_EQ(S().mlngMarkerFollow, 0);
    fwd->setThrow("ScanValue", cvdata::err::InvalidArgument, QStringLiteral("x"), {}, 1);
    graph->mnuMarkerNextPeak_Click();
    EXPECT_EQ(S().mlngMarkerFollow, 2);
}

TEST_F(MarkersTest, AddToPeakListSelectsOnlyAnExactMatchAndAddsNothingOutsideTheSegments)
{
    Ready();
    EnableMarker(1, F(10));
    graph->mnuMarkerToPeak_Click();   // exactly on a point
    const int before = fwd->PeakList()->Count();
    graph->mnuMarkerAddToPeakList_Click();
    EXPECT_EQ(fwd->PeakList()->Count(), before + 1);
    EXPECT_EQ(host.grid.ItemCount(), before + 1);
    ASSERT_GT(host.grid.Row(), 0);
    EXPECT_EQ(host.grid.GetRowData(host.grid.Row()).Value(2).toDouble(), M(1).Frequency());

    // Beside the point: added, but no row selected.
    graph->MoveMarker(F(700) + 1000, 1);
    graph->mnuMarkerAddToPeakList_Click();
    EXPECT_EQ(fwd->PeakList()->Count(), before + 2);
    EXPECT_EQ(host.grid.Row(), 0);

    // Panned out of the window: nothing happens.
    graph->mnuMarkerZoomIn_Click();
    M(1).setFrequency(225e6);
    graph->Pan(0);
    graph->Pan(0);
    // Confirms the precondition: 0 means no segment of the zoomed window covers 225 MHz. The
    // grid's call log is cleared only after this, so that zooming and panning do not count against
    // the command.
    ASSERT_EQ(graph->FindTraceSegment(M(1).Frequency()), 0);
    host.grid.calls.clear();
    const int count = fwd->PeakList()->Count();
    graph->mnuMarkerAddToPeakList_Click();
    EXPECT_EQ(fwd->PeakList()->Count(), count);
    EXPECT_TRUE(host.grid.calls.isEmpty()) << host.grid.calls.join(QLatin1Char(' ')).toStdString();
}

TEST_F(MarkersTest, TheMarkerMenuFollowsMarkersDataAndZoom)
{
    form.show();
    Bind();
    // No data: every marker command but Settings is off.
    EnableMarker(1, 50e6);
    for (const char* name : {"mnuMarkerMarker(0)", "mnuMarkerToPeak", "mnuMarkerNextPeak", "mnuMarkerAddToPeakList",
                             "mnuMarkerTuneToMarker", "mnuMarkerZoomIn", "mnuMarkerZoomOut", "mnuMarkerZoomOff",
                             "mnuMarkerPanLeft", "mnuMarkerPanRight"})
        EXPECT_FALSE(Item(name)->isEnabled()) << name;
    EXPECT_TRUE(Item("mnuMarkerSettings")->isEnabled());

    Scan();
    graph->UpdateMarkerMenu();
    EXPECT_TRUE(Item("mnuMarkerMarker(0)")->isEnabled());
    EXPECT_TRUE(Item("mnuMarkerMarker(0)")->isChecked());
    EXPECT_FALSE(Item("mnuMarkerMarker(1)")->isEnabled());   // disabled marker
    EXPECT_TRUE(Item("mnuMarkerToPeak")->isEnabled());
    EXPECT_TRUE(Item("mnuMarkerZoomIn")->isEnabled());
    EXPECT_FALSE(Item("mnuMarkerZoomOut")->isEnabled());     // depth 1
    EXPECT_FALSE(Item("mnuMarkerPanLeft")->isEnabled());
    EXPECT_TRUE(Item("mnuPopupDelete")->isEnabled());
    // Tune needs Start (bit 0) or Continue (bit 2).
    for (const auto& [actions, tune] : {std::pair{1, true}, {4, true}, {2, false}, {8, false}}) {
        fwd->setAnswer("AvailableActions", int32_t(actions));
        graph->UpdateMarkerMenu();
        EXPECT_EQ(Item("mnuMarkerTuneToMarker")->isEnabled(), tune) << actions;
        EXPECT_EQ(Item("mnuPopupTuneToMarker")->isEnabled(), tune) << actions;
    }
    fwd->clearAnswer("AvailableActions");

    // Main toolbar: the pressed marker button and the window's states.
    QAction* marker1 = nullptr;
    for (QAction* a : host.main.tlbMenu()->actions())
        if (modUtility::GetButtonKey(a) == QLatin1String("Marker 1"))
            marker1 = a;
    ASSERT_NE(marker1, nullptr);
    // The pressed state shows on a check-style button.
    marker1->setCheckable(true);
    graph->UpdateMarkerMenu();
    EXPECT_EQ(modUtility::GetButtonValue(marker1), 1);
    // The toolbar states mirror the menu items checked above: 3 for the enabled To Peak, 2 for the
    // disabled Zoom Out.
    EXPECT_EQ(host.states->Item(QStringLiteral("To Peak"))->Value().toInt(), 3);
    EXPECT_EQ(host.states->Item(QStringLiteral("Zoom Out"))->Value().toInt(), 2);

    // Zoomed: room to pan one way only at the start.
    M(1).setFrequency(31e6);
    graph->mnuMarkerZoomIn_Click();
    EXPECT_TRUE(Item("mnuMarkerZoomOut")->isEnabled());
    EXPECT_TRUE(Item("mnuMarkerZoomOff")->isEnabled());
    EXPECT_FALSE(Item("mnuMarkerPanLeft")->isEnabled());
    EXPECT_TRUE(Item("mnuMarkerPanRight")->isEnabled());

    // Marker 2 chosen while disabled: stays on marker 1.
    graph->mnuMarkerMarker_Click(1);
    EXPECT_EQ(graph->mintActiveMarker(), 1);
    EnableMarker(2, F(300));
    graph->mnuMarkerMarker_Click(1);
    EXPECT_EQ(graph->mintActiveMarker(), 2);
    EXPECT_TRUE(Item("mnuMarkerMarker(1)")->isChecked());
    EXPECT_FALSE(Item("mnuMarkerMarker(0)")->isChecked());
    EXPECT_EQ(modUtility::GetButtonValue(marker1), 0);
}

// Segments 1..7 of a linear axis with points in the given ones.
class NearestTest : public MarkersTest {
protected:
    void Segments(std::initializer_list<int> withData)
    {
        cvmeas::Plan p = RadiatedPlan();
        p.logFrequencyAxis = false;
        MakeGraph(p);
        host.bound = true;
        graph->ResetMarkersAndZoom();
        graph->YAxisChanged(0, 100);
        graph->PlotScanGraph();
        rec->Layout().PlotRect().Position().Set(40, 30);
        // The plot is made 8 wide to get the seven segments, so the size must be set before
        // BuildTraceSegments.
        rec->Layout().PlotRect().Size().Set(8, 200);
        graph->BuildTraceSegments();
        std::vector<double> rows;
        cvdata::CvScanData block(int32_t(withData.size()), 7);
        int r = 0;
        for (int s : withData) {
            const auto seg = S().mobjTraceSegments->Item(s);
            // The middle of the segment, so that the row falls into this segment and not a
            // neighbour.
            block.at(r, 0) = (seg->StartFrequency() + seg->StopFrequency()) / 2;
            block.at(r, 1) = 40;
            ++r;
        }
        // An empty list gives the range 0 to -1 with an empty block, which leaves every segment
        // without a point.
        graph->UpdateTraces(0, r - 1, &block);
    }
};

TEST_F(NearestTest, TheNearestSegmentWithAUsablePointTiesGoingUp)
{
    Segments({});
    EXPECT_EQ(graph->FindNearestValidSegment(3), -1);
    Segments({2, 5});
    // With points in 2 and 5, index 3 is one step from 2 and two from 5, so 2 wins; 4 is the
    // reverse. -4 and 12 lie outside 1..7 and must still find the nearest end.
    const std::pair<int, int> cases[] = {{1, 2}, {-4, 2}, {7, 5}, {12, 5}, {3, 2}, {4, 5}, {2, 2}};
    for (const auto& [index, want] : cases)
        EXPECT_EQ(graph->FindNearestValidSegment(index), want) << index;
    // Segments 2 and 5 have no index midway between them; 4 is two steps from both 2 and 6.
    Segments({2, 6});
    EXPECT_EQ(graph->FindNearestValidSegment(4), 6);   // a tie goes up
}

TEST_F(MarkersTest, ClicksOnCurvesMoveTheActiveMarker)
{
    Ready();
    const int32_t c = S().mobjTraceSegments->Count();
    auto pointIn = [&](int32_t s, int t) { return S().mobjTraceSegments->Item(s)->Traces()->Item(t)->PointIndex(); };
    // Disabled marker: nothing moves.
    ChartMouseArgs args{QStringLiteral("1"), QStringLiteral("Series"), S().mlngPlotLeft + 20, 100, 1};
    Events().CurveClick(args);
    EXPECT_EQ(M(1).Frequency(), 30e6);

    EnableMarker(1, F(10));
    // Left of the plot: segment 1; beyond it: the last.
    args.x = 0;
    Events().CurveClick(args);
    // An end segment may hold no point of its own, so the expectation goes through
    // FindNearestValidSegment as well.
    EXPECT_EQ(M(1).Frequency(), F(pointIn(graph->FindNearestValidSegment(1), 1)));
    args.x = S().mlngPlotLeft + c + 50;
    Events().CurveClick(args);
    EXPECT_EQ(M(1).Frequency(), F(pointIn(graph->FindNearestValidSegment(c), 1)));

    // A reference curve keeps the trace; an unlocked marker takes a trace's.
    const int32_t s = graph->FindNearestValidSegment(c / 2);
    // One segment per pixel: an offset of s from the plot's left edge hits segment s, which was
    // picked because it has a point.
    args.x = S().mlngPlotLeft + s;
    args.name = QStringLiteral("5");
    Events().CurveClick(args);
    EXPECT_EQ(M(1).Trace(), 1);
    args.name = QStringLiteral("2");
    Events().CurveClick(args);
    EXPECT_EQ(M(1).Trace(), 1);   // locked since binding
    M(1).setLocked(false);
    Events().CurveClick(args);
    EXPECT_EQ(M(1).Trace(), 2);
    EXPECT_EQ(M(1).Frequency(), F(pointIn(s, 2)));
}

TEST_F(MarkersTest, AClickOnTheRealChartMovesTheMarkerAndSelectsTheRow)
{
    Ready();
    EnableMarker(1, F(10));
    M(1).setLocked(false);
    const int32_t s = S().mobjTraceSegments->Count() / 3;
    const auto entry = S().mobjTraceSegments->Item(s)->Traces()->Item(2);
    // The peak goes straight into the measurement, past the graph, so the grid's count and rows
    // have to be brought up to date by hand before the click can select it.
    fwd->AddPeak(entry->PointIndex(), 2);
    host.grid.setItemCount(fwd->PeakList()->Count());
    host.grid.Refetch();
    // Unlike the tests that raise events on the sink, this sends a real click, so the chart itself
    // has to find the curve under the pixel.
    QTest::mouseClick(rec, Qt::LeftButton, Qt::NoModifier, rec->PixelOf(entry->Frequency(), entry->Level()));
    EXPECT_EQ(M(1).Trace(), 2);
    EXPECT_EQ(M(1).Frequency(), entry->Frequency());
    ASSERT_GT(host.grid.Row(), 0);
    const corvana::GridRowData row = host.grid.GetRowData(host.grid.Row());
    EXPECT_EQ(row.Value(1).toInt(), 2);
    EXPECT_EQ(row.Value(2).toDouble(), entry->Frequency());
}

TEST_F(MarkersTest, PopUpsOfferTheirItemsAndLeaveTheMenuBarAlone)
{
    Ready();
    EnableMarker(1, F(500));
    QStringList offered;
    int shown = 0;
    // Stands in for showing the menu: it records the offered object names and returns null, as if
    // the user had dismissed it. Returning an action counts as choosing it.
    ScanGraph::SetPopupRunnerForTests([&](QMenu& menu) -> QAction* {
        ++shown;
        offered.clear();
        for (QAction* a : menu.actions())
            offered << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        return nullptr;
    });
    ChartMouseArgs plot{QString(), QStringLiteral("Plot"), 100, 100, 2};
    Events().PlotContextMenu(plot);   // depth 1: nothing
    Events().PlotMouseDown(plot);
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(graph->tmrPan()->isActive());

    graph->mnuMarkerZoomIn_Click();
    Events().PlotContextMenu(plot);
    EXPECT_EQ(offered, QStringList({"mnuMarkerZoomOut", "mnuMarkerZoomOff"}));
    Events().ElementContextMenu(plot);
    EXPECT_EQ(offered, QStringList({"mnuMarkerTuneToMarker", "mnuMarkerAddToPeakList", "-", "mnuMarkerZoomIn",
                                    "mnuMarkerZoomOut", "mnuMarkerZoomOff"}));
    // The pop-ups offer commands that also belong to this menu, so building them must neither
    // remove nor hide any of its entries.
    EXPECT_EQ(graph->mnuMarker()->actions().size(), 18);
    for (QAction* a : graph->mnuMarker()->actions())
        EXPECT_TRUE(a->isVisible()) << a->objectName().toStdString();

    // A right click on a curve with the active marker disabled: nothing.
    M(1).setEnabled(false);
    shown = 0;
    Events().CurveContextMenu({QStringLiteral("1"), QStringLiteral("Series"), 100, 100, 2});
    EXPECT_EQ(shown, 0);

    // A chosen item runs its command.
    M(1).setEnabled(true);
    ScanGraph::SetPopupRunnerForTests([&](QMenu& menu) -> QAction* {
        for (QAction* a : menu.actions())
            if (a->objectName() == QLatin1String("mnuMarkerZoomOff"))
                return a;
        return nullptr;
    });
    Events().PlotContextMenu(plot);
    // mdblZoom holds one entry per zoom depth; a size of 1 means the chosen Zoom Off really ran.
    EXPECT_EQ(S().mdblZoom.size(), 1u);
}

} // namespace
} // namespace scangraph::test
