// Plotting: text objects, curves, symbols and the overlays on the chart.
#include "ScanGraphFixture.h"

#include <set>

#include <CvCollections.h>
#include <CvForwarding.h>

#include <QImage>
#include <QPainter>

namespace scangraph::test {
namespace {

using corvana::chart::ChartObject;

// Takes its list by value, so the caller's names stay in their order. Tests wrap both sides in it
// where the order of ids or names does not matter; the bare Names() comparisons check the order as
// well.
QStringList Sorted(QStringList l)
{
    l.sort();
    return l;
}

cvmeas::Plan WithLimitLines(int n)
{
    cvmeas::Plan p = RadiatedPlan();
    p.limitLines.clear();
    for (int i = 1; i <= n; ++i) {
        cvmeas::PlanLimitLine l;
        l.title = QStringLiteral("Line %1").arg(i);
        l.points = {{30e6, 20.0 + i}, {230e6, 30.0 + i}};
        p.limitLines.push_back(l);
    }
    // The first two traces also give up their own limit line entries, so the curves drawn depend
    // on n alone. Both are indexed unchecked, so the base plan must have at least two traces.
    p.traces[0].limitLines.clear();
    p.traces[1].limitLines.clear();
    return p;
}

TEST_F(ScanGraphFixture, PlottingTwiceKeepsOneObjectPerIdAndOneCurvePerName)
{
    Bind();
    graph->PlotScanGraph();
    // The second call is the point of the test: plotting has to find and reuse what the first call
    // created, or ids and curve names would turn up twice below.
    graph->PlotScanGraph();
    EXPECT_EQ(Sorted(rec->Objects().Ids()),
              Sorted({"Y_AXIS_UNIT", "LIMIT_ID", "TDR_ID", "TRACE_ID", "MARKERS"}));
    EXPECT_EQ(Sorted(rec->Plot().Series().Names()), Sorted({"1", "2", "3"}));
    EXPECT_EQ(rec->Plot().LimitSeries().Names(), QStringList({"1"}));
    for (const char* p : {"P1", "P2", "P3"}) {
        // The null check is an ASSERT because the next line dereferences the same lookup. The
        // position markers exist as soon as the graph is plotted but stay hidden until enabled.
        ASSERT_NE(rec->Plot().Markers().Find(QString::fromLatin1(p)), nullptr) << p;
        EXPECT_FALSE(rec->Plot().Markers().Find(QString::fromLatin1(p))->Visible()) << p;
    }
    EXPECT_TRUE(S().mblnGraphPlotted);

    EXPECT_EQ(Table("Y_AXIS_UNIT").CellText(0, 0), QStringLiteral("dBµV"));
    // Cells are addressed by column, then row: row 0 of a legend is its title and trace n stands
    // in row n.
    EXPECT_EQ(Table("TRACE_ID").CellText(0, 0), QStringLiteral("Traces"));
    EXPECT_EQ(Table("TRACE_ID").CellText(0, 1), QStringLiteral("Peak"));
    // The same value is expected of the pen of series 2 below, so a legend entry and its curve
    // match in colour.
    EXPECT_EQ(Table("TRACE_ID").CellColor(0, 2), 0xC000u);
    EXPECT_EQ(Table("TDR_ID").CellText(0, 0), QStringLiteral("Transducer"));
    // The readout has two rows more than there are traces: 5 for the three here, 3 for a plan with
    // one.
    EXPECT_EQ(Table("MARKERS").RowCount(), 5);
    EXPECT_EQ(Table("MARKERS").ColumnCount(), 8);
    EXPECT_EQ(Table("MARKERS").CellColor(2, 0), 0xFF00FFu);
    // Every legend as wide as the widest.
    const int w = Table("LIMIT_ID").Width();
    for (const char* id : {"TDR_ID", "TRACE_ID"})
        EXPECT_EQ(Table(id).Width(), w) << id;

    EXPECT_EQ(rec->Plot().XAxis().Minimum(), 30e6);
    EXPECT_EQ(rec->Plot().XAxis().Maximum(), 230e6);
    EXPECT_TRUE(rec->Plot().XAxis().Logarithmic());
    EXPECT_EQ(rec->Plot().Series().Item("2").Pen().Color(), 0xC000u);
}

TEST_F(ScanGraphFixture, LimitLegendAndCurvesFollowTheLimitLines)
{
    struct Case {
        int lines;
        QString title;
        int curves;
    };
    // The counts cover no lines, where the title is blank too, a single line, and more lines than
    // the eight legend rows checked below.
    for (const Case& c : {Case{0, QString(), 0}, Case{1, QStringLiteral("Limit Lines"), 1},
                          Case{10, QStringLiteral("Limit Lines"), 10}}) {
        MakeGraph(WithLimitLines(c.lines));
        Bind();
        const ChartObject& legend = Table("LIMIT_ID");
        EXPECT_EQ(legend.CellText(0, 0), c.title) << c.lines;
        for (int r = 1; r <= 8; ++r)
            EXPECT_EQ(legend.CellText(0, r), r <= c.lines ? QStringLiteral("Line %1").arg(r) : QString())
                << c.lines << " row " << r;
        EXPECT_EQ(rec->Plot().LimitSeries().Count(), c.curves) << c.lines;
        if (c.lines == 10) {
            EXPECT_EQ(rec->Plot().LimitSeries().Item("8").Pen().Color(), 0x6060u);
            EXPECT_EQ(rec->Plot().LimitSeries().Item("9").Pen().Color(), 0x6060u);
            EXPECT_EQ(rec->Plot().LimitSeries().Item("10").Pen().Color(), 0x6060u);
            EXPECT_EQ(rec->Plot().LimitSeries().Item("3").Pen().Color(), 0x7FFFu);
            EXPECT_EQ(rec->Plot().LimitSeries().Item("4").Title(), QStringLiteral("Line 4"));
        }
    }
    // The list shrinks while the window is open: the surplus curves go.
    auto fewer = std::make_shared<cvmeas::CvMeasurement>();
    fewer->setPlan(WithLimitLines(2));
    host.measurement = fewer;
    graph->PlotScanGraph();
    EXPECT_EQ(rec->Plot().LimitSeries().Names(), QStringList({"1", "2"}));
}

TEST_F(ScanGraphFixture, OneTraceGetsColouredEmptyLegendRowsAndAThreeRowReadout)
{
    cvmeas::Plan p = RadiatedPlan();
    p.traces.resize(1);
    MakeGraph(p);
    Bind();
    const ChartObject& legend = Table("TRACE_ID");
    // The legend keeps its title row and three entry rows whatever the number of traces; the
    // unused rows lose their text but not their colour.
    EXPECT_EQ(legend.RowCount(), 4);
    EXPECT_EQ(legend.CellText(0, 1), QStringLiteral("Peak"));
    EXPECT_EQ(legend.CellText(0, 2), QString());
    EXPECT_EQ(legend.CellText(0, 3), QString());
    EXPECT_EQ(legend.CellColor(0, 2), 0xC000u);
    EXPECT_EQ(legend.CellColor(0, 3), 0xC0C000u);
    EXPECT_EQ(Table("MARKERS").RowCount(), 3);
    EXPECT_EQ(rec->Plot().Series().Names(), QStringList({"1"}));
}

TEST_F(ScanGraphFixture, TheReadoutBandLeavesThePlotsTopFrameLineVisible)
{
    // Marker 1 is off after binding: the white band shows two rows of the
    // readout above the plot.  Its bottom border must not land on the
    // plot's top frame line, whatever the number of traces.
    for (int traces = 1; traces <= 3; ++traces) {
        cvmeas::Plan p = RadiatedPlan();
        p.traces.resize(size_t(traces));
        MakeGraph(p);
        Bind();
        ASSERT_FALSE(S().mobjMarkers.Item(1).Enabled());
        const QRect plot = rec->PlotRectPixels();
        const QRect band = rec->ObjectRectPixels(Table("MARKERS"));
        ASSERT_FALSE(plot.isEmpty()) << traces;
        const int x = plot.left() + 20;
        ASSERT_LT(x, band.right()) << traces;   // the band stands over this point
        // The image starts out white, so a black pixel found later can only come from DrawTo.
        QImage image(rec->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        rec->DrawTo(painter, image.size());
        painter.end();
        EXPECT_EQ(image.pixel(x, plot.top() - 1), qRgb(0, 0, 0)) << traces << " traces";   // the frame, just above
    }
}

TEST_F(ScanGraphFixture, ReferenceLegendAndCurvesComeAndGoWithTheReference)
{
    Bind();
    Scan();
    // The copy has to follow the scan, since the reference takes its points from the traces; the
    // point count of series 4 below depends on it.
    host.measurement->CopyTraceToReference();
    graph->ArrangePanes(true);
    ASSERT_NE(rec->Objects().Find("REF_TRACE_ID"), nullptr);
    EXPECT_EQ(Table("REF_TRACE_ID").CellText(0, 0), QStringLiteral("Reference Traces"));
    EXPECT_EQ(Table("REF_TRACE_ID").CellText(0, 3), QStringLiteral("CISPR-Average"));
    // Reference curves are numbered on from the traces: reference k is series trace count + k, so
    // with three traces series 5 is the reference of trace 2.
    EXPECT_EQ(Sorted(rec->Plot().Series().Names()), Sorted({"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(rec->Plot().Series().Item("5").Pen().Color(), 0xC000C0u);
    EXPECT_GT(rec->Plot().Series().Item("4").PointCount(), 100);

    host.measurement->ClearReference();
    graph->ArrangePanes(true);
    // The legend object itself has to go. The limit legend behaves differently: without limit
    // lines it stays on the chart with blank cells.
    EXPECT_EQ(rec->Objects().Find("REF_TRACE_ID"), nullptr);
    EXPECT_EQ(Sorted(rec->Plot().Series().Names()), Sorted({"1", "2", "3"}));
}

// Traces and references beyond the third have colours the design leaves
// open: none of them is the colour of a limit line, a marker or peak symbol,
// or of the other kind's curves.
TEST_F(ScanGraphFixture, CurvesBeyondTheThirdShareNoColourWithOtherOverlays)
{
    cvmeas::Plan p = RadiatedPlan();
    // Appends copies of traces 1 to 3 as traces 4 to 6, which gives three curves of each kind
    // beyond the third.
    for (int i = 0; i < 3; ++i)
        p.traces.push_back(p.traces[size_t(i)]);
    MakeGraph(p);
    Bind();
    Scan();
    host.measurement->CopyTraceToReference();
    graph->ArrangePanes(true);
    const int traces = host.measurement->TraceCount();
    // The series names below are built from this count: traces are 1 to 6 and references 7 to 12.
    ASSERT_EQ(traces, 6);
    const std::set<corvana::chart::OleColor> limitsAndSymbols = {0xFF, 0xFF00FF, 0x7FFF, 0xC0, 0x7F007F,
                                                                 0x5FC0, 0xC0C0, 0x6060, 0x7F7F7F, 0xC0C0C0};
    // Both sets hold the colours of all six curves, so a later trace is also compared with the
    // first three references, and the reverse. Two curves of the same kind may share a colour
    // without failing here.
    std::set<corvana::chart::OleColor> traceColours, referenceColours;
    for (int i = 1; i <= traces; ++i) {
        traceColours.insert(rec->Plot().Series().Item(QString::number(i)).Pen().Color());
        referenceColours.insert(rec->Plot().Series().Item(QString::number(traces + i)).Pen().Color());
    }
    for (int i = 4; i <= traces; ++i) {
        SCOPED_TRACE(i);
        const auto trace = rec->Plot().Series().Item(QString::number(i)).Pen().Color();
        const auto reference = rec->Plot().Series().Item(QString::number(traces + i)).Pen().Color();
        EXPECT_EQ(limitsAndSymbols.count(trace), 0u) << std::hex << trace;
        EXPECT_EQ(limitsAndSymbols.count(reference), 0u) << std::hex << reference;
        EXPECT_EQ(referenceColours.count(trace), 0u) << std::hex << trace;
        EXPECT_EQ(traceColours.count(reference), 0u) << std::hex << reference;
    }
}

TEST_F(ScanGraphFixture, LevelGridStepFollowsTheSpan)
{
    Bind();
    // Pairs of span and expected step, placed on both sides of the limits: 20 still gives 2 and
    // 20.5 gives 5; 60 still gives 5 and 60.1 gives 10.
    const std::pair<double, double> cases[] = {{20, 2}, {20.5, 5}, {60, 5}, {60.1, 10}, {10, 1}, {6, 1}};
    for (const auto& [span, step] : cases) {
        graph->YAxisChanged(0, span);
        EXPECT_EQ(rec->Plot().YAxis().GridStep(), step) << span;
        // A replot must arrive at the same step and leave the maximum at the span, even where that
        // is no multiple of the step, as with 20.5 and 5.
        graph->PlotScanGraph();
        EXPECT_EQ(rec->Plot().YAxis().GridStep(), step) << span;
        EXPECT_EQ(rec->Plot().YAxis().Maximum(), span);
    }
}

TEST_F(ScanGraphFixture, AnAutomaticYAxisIsWidenedToItsGridStep)
{
    Bind();
    host.measurement->setYAxisMode(1);
    // The span of 74 gives step 10. Half a step below 3 is -2, and the next multiple down is -10;
    // half a step above 77 is 82, and the next multiple up is 90. Rounding outwards without the
    // margin would give 0 and 80.
    graph->YAxisChanged(3, 77);
    // Step 10; both ends move out by at least half a step.
    EXPECT_EQ(S().mdblYAxisMin, -10);
    EXPECT_EQ(S().mdblYAxisMax, 90);
    EXPECT_EQ(rec->Plot().YAxis().Minimum(), -10);
    EXPECT_EQ(rec->Plot().YAxis().GridStep(), 10);
}

TEST_F(ScanGraphFixture, PeakSymbolsStopAt1501AndSkipUndefinedLevels)
{
    auto fwd = std::make_shared<cvdata::testing::ForwardingMeasurement>(cvm);
    auto list = std::make_shared<cvdata::CvPointList>(5000);
    // The undefined entry has the same frequency as the first defined one, so only the level of M0
    // tells which of them was drawn.
    list->Add(31e6, cvdata::kUndefinedValue);
    // Levels repeat from 40 to 46 and traces from 1 to 4, so M0 belongs to trace 1, M1 to trace 2
    // and M3 to trace 4.
    for (int i = 0; i < 2000; ++i) {
        auto p = list->Add(31e6 + i * 50e3, 40.0 + (i % 7));
        p->setTrace(1 + i % 4);
    }
    fwd->setAnswer("PeakList", cvdata::CvPtr<cvdata::ICvPointList>(list));
    host.measurement = fwd;
    Bind();
    graph->DrawPeakMarkers();
    int symbols = 0;
    // The position markers P1 to P3 are in the same collection, so the peak symbols are counted by
    // their prefix.
    for (const auto& m : rec->Plot().Markers())
        symbols += m->Name().startsWith(QLatin1Char('M'));
    EXPECT_EQ(symbols, 1501);
    // The undefined entry takes no number: M0 is the second entry.
    const auto& m0 = rec->Plot().Markers().Item("M0");
    EXPECT_EQ(m0.X(), 31e6);
    EXPECT_EQ(m0.Y(), 40.0);
    EXPECT_EQ(m0.Style(), 6);
    EXPECT_EQ(m0.Color(), 0xFFu);
    EXPECT_EQ(rec->Plot().Markers().Item("M1").Color(), 0xFF00FFu);
    EXPECT_EQ(rec->Plot().Markers().Item("M3").Color(), 0u);   // trace 4: the chart's default
    EXPECT_NE(rec->Plot().Markers().Find("M1500"), nullptr);
    EXPECT_EQ(rec->Plot().Markers().Find("M1501"), nullptr);

    graph->RemovePeakMarkers();
    // Removing the peak symbols must leave the position markers in place.
    EXPECT_EQ(Sorted(rec->Plot().Markers().Names()), Sorted({"P1", "P2", "P3"}));
}

TEST_F(ScanGraphFixture, SubrangeBoundariesSitAtTheInnerStops)
{
    auto fwd = std::make_shared<cvdata::testing::ForwardingMeasurement>(cvm);
    host.measurement = fwd;
    Bind();
    // One subrange has no inner stop and so no line; three have two. The answer for three stays
    // set after the loop, and the checks in mode 1 further down count on its two lines.
    for (int count : {1, 3}) {
        auto ranges = cvdata::NewSubrangeList();
        for (int i = 1; i <= count; ++i)
            ranges->Add(i, 30e6 + (i - 1) * 50e6, 30e6 + i * 50e6, i == count, 3, QString());
        fwd->setAnswer("Subranges", ranges);
        graph->DrawSubrangeBoundaries();
        ASSERT_EQ(rec->Plot().Lines().Count(), count - 1) << count;
        for (int i = 1; i < count; ++i) {
            const auto& line = rec->Plot().Lines().Item(QString::number(i));
            // The subranges are 50 MHz wide from 30 MHz, so the lines stand at 80 and 130 MHz; the
            // stop of the last one, 180 MHz, gets none.
            EXPECT_EQ(line.X(), 30e6 + i * 50e6);
            EXPECT_EQ(line.Pen().Color(), 0xFFu);
            EXPECT_EQ(line.Pen().Style(), 2);
            EXPECT_EQ(line.Pen().Width(), 1);
            EXPECT_FALSE(line.ShowLabel());
        }
    }
    graph->RemoveSubrangeBoundaries();
    EXPECT_EQ(rec->Plot().Lines().Count(), 0);
    // Shown only in peak search mode 1.
    fwd->AnalysisSettings()->setPeakSearchMode(0);
    graph->ShowSubrangeBoundaries(true);
    EXPECT_EQ(rec->Plot().Lines().Count(), 0);
    // The mode is read when ShowSubrangeBoundaries is called, so the same call that drew nothing
    // in mode 0 now draws both lines.
    fwd->AnalysisSettings()->setPeakSearchMode(1);
    graph->ShowSubrangeBoundaries(true);
    EXPECT_EQ(rec->Plot().Lines().Count(), 2);
    // With false the lines go although the mode is still 1.
    graph->ShowSubrangeBoundaries(false);
    EXPECT_EQ(rec->Plot().Lines().Count(), 0);
}

} // namespace
} // namespace scangraph::test
