// Plotting the scan graph: text objects, axes, marker symbols, curves, and
// the overlays (limit lines, peak symbols, subrange boundaries).
#include "ScanGraph.h"

#include <ChartWidget.h>
#include <modEnumTexts.h>
#include <modLanguage.h>
#include <modUtilityHelpers.h>

namespace scangraph {

using namespace corvana::chart;

namespace {

// Puts the measurement's appearance onto the chart control. PlotScanGraph does the full setup: it
// finds or adds objects by name, so it can run again over its own result, and it leaves marker
// symbols and curves in m_s for other methods. It gives the trace and reference curves their look
// but no points; of the curves, only the limit lines get their data here, through PlotLimitLines
// as the last drawing step. Peak symbols and subrange boundaries are separate overlays that are
// removed and drawn anew on request. YAxisChanged and MoveMarkerSymbolsToAxisBottom adjust an
// existing plot through the level limits kept in m_s.
constexpr OleColor kLimitColors[8] = {0xFF, 0xFF00FF, 0x7FFF, 0xC0, 0x7F007F, 0x5FC0, 0xC0C0, 0x6060};
constexpr OleColor kTraceColors[3] = {0xC00000, 0xC000, 0xC0C000};
constexpr OleColor kReferenceColors[3] = {0xC0C0, 0xC000C0, 0xC0};
constexpr OleColor kMarkerColors[3] = {0xFF, 0xFF00FF, 0x7FFF};

// Traces and references beyond the third (their colours are open) take
// colours of their own, none of them a limit line's, a marker's or peak
// symbol's, the grid's or the other kind's.
constexpr OleColor kMoreTraceColors[3] = {0x804000, 0x408000, 0x800000};
constexpr OleColor kMoreReferenceColors[3] = {0xC08040, 0x40C080, 0x8040C0};
// Trace numbers start at 1; 0 would read in front of the table. From trace 4 on the three extra
// colours repeat: 4 takes the first, 6 the third and 7 the first again.
OleColor TraceColor(int trace) { return trace <= 3 ? kTraceColors[trace - 1] : kMoreTraceColors[(trace - 4) % 3]; }
// Expects the number of the trace the reference belongs to, from 1, not the number of the
// reference's own curve. Step 14 of PlotScanGraph therefore passes i although that curve is named
// traceCount + i.
OleColor ReferenceColor(int trace)
{
    return trace <= 3 ? kReferenceColors[trace - 1] : kMoreReferenceColors[(trace - 4) % 3];
}
// Lines from the ninth on share the eighth colour, so the index stays inside the table. The line
// number must be at least 1.
OleColor LimitColor(int line) { return kLimitColors[std::min(line, 8) - 1]; }

// An object found here keeps what an earlier plot gave it. Callers therefore set its properties
// and texts again each time, and blank the cells that might hold text from a measurement with more
// entries.
ChartObject& GetOrAdd(ChartControl& c, const QString& id)
{
    if (ChartObject* o = c.Objects().Find(id))
        return *o;
    return c.AddObject(id);
}

// Fill, transparency, placement and frame, as every text object has them.
void Frame(ChartObject& o, int placement)
{
    o.Fill().SetColor(0xFFFFFF);
    o.SetTransparent(0);
    o.SetPlacement(placement);
    o.Frame().SetStyle(0);
}

// The limits belong to the smaller step, because the comparisons are strict: a span of 60 gives 5
// and 60.5 gives 10, while 20 gives 2 and 10 gives 1. A zero or negative span also gives 1.
// PlotScanGraph and YAxisChanged both use it, so the grid is the same whichever of them ran last.
double GridStepOf(double span)
{
    if (span > 60)
        return 10;
    if (span > 20)
        return 5;
    if (span > 10)
        return 2;
    return 1;
}

// The trace number counts from 1 and must not exceed the measurement's trace count; TraceLegend
// limits its loop for that reason.
QString DetectorText(const cvdata::ICvMeasurement& m, int trace)
{
    return modUtility::GetDetectorsText(m.Traces()->Item(trace)->Detector());
}

// A legend of a title row and rows 1 to 3 coloured for the traces.
void TraceLegend(ChartObject& o, const cvdata::ICvMeasurement& m, double anchorY, int titleId,
                 OleColor (*color)(int))
{
    Frame(o, 0);
    o.SetAnchorOutside(true);
    o.SetWidth(20);
    o.SetColumnCount(1);
    o.SetRowCount(4);
    // The first coordinate is the same for all the legends, which puts them in one column. Only
    // the second keeps them apart: 10 for limit lines, 50 for the transducer, 60 for traces and 80
    // for references.
    o.Anchor().SetPosition(101, anchorY);
    o.SetCellText(0, 0, modUtility::LoadResText(titleId));
    // Blanks the three rows before any are filled. If the legend last showed three traces and the
    // measurement now has one, rows 2 and 3 would otherwise keep the old detector names.
    for (int r = 1; r <= 3; ++r) {
        o.SetCellText(0, r, QString());
        o.SetCellColor(0, r, color(r));
    }
    o.SetCellFont(0, 0, 0);
    o.SetCellFormat(0, 0, 20);
    // A fourth trace and those after it get a curve but no legend row, since the object has a
    // title and three rows only.
    const int shown = std::min(m.TraceCount(), 3);
    for (int i = 1; i <= shown; ++i) {
        o.SetCellFormat(0, i, 20);
        o.SetCellBorderA(0, i, true);
        o.SetCellBorderB(0, i, true);
        o.SetCellBackColor(0, i, 0xFFFFFE);
        o.SetCellText(0, i, DetectorText(m, i));
        o.SetCellFont(0, i, 0);
    }
    o.SetSizeMode(4);
    o.Refresh();
}

} // namespace

// Needs the level limits in m_s to be set beforehand, as the grid step and the level range come
// from them. Without a measurement it leaves the chart and the plotted flag as they were. The
// legends have to be filled before their widths are compared, and the objects have to exist before
// other methods look them up by name.
void ScanGraph::PlotScanGraph()
{
    const auto mp = m_host.Measurement();
    if (!mp)
        return;
    const cvdata::ICvMeasurement& m = *mp;
    ChartControl& c = *m_chart;

    // 1.
    c.SetBackColor(0xFFFFFF);
    c.Layout().PlotRect().SetUnits(1);

    // 2. Level unit label.
    ChartObject& unit = GetOrAdd(c, QStringLiteral("Y_AXIS_UNIT"));
    Frame(unit, 6);
    unit.SetWidth(20);
    unit.SetColumnCount(1);
    unit.SetRowCount(1);
    unit.Rect().SetUnits(1);
    unit.SetCellText(0, 0, m.LevelUnit());
    unit.SetCellFont(0, 0, 0);
    unit.SetCellFormat(0, 0, 20);
    unit.SetSizeMode(4);

    // 3. Limit-line legend.
    const auto limits = m.LimitLines();
    // A measurement may have no limit line collection at all; that counts as zero lines. The
    // legend object stays in that case, with a blank title and blank rows.
    const int limitCount = limits ? limits->Count() : 0;
    ChartObject& limit = GetOrAdd(c, QStringLiteral("LIMIT_ID"));
    Frame(limit, 0);
    limit.SetAnchorOutside(true);
    limit.SetWidth(20);
    limit.SetColumnCount(1);
    limit.SetRowCount(9);
    limit.Anchor().SetPosition(101, 10);
    limit.SetCellText(0, 0, limitCount > 0 ? modUtility::LoadResText(12462) : QString());
    for (int r = 1; r <= 8; ++r) {
        limit.SetCellText(0, r, QString());
        limit.SetCellColor(0, r, kLimitColors[r - 1]);
    }
    limit.SetCellFont(0, 0, 0);
    limit.SetCellFormat(0, 0, 20);
    for (int i = 1; i <= 8; ++i) {
        limit.SetCellFormat(0, i, 20);
        limit.SetCellBorderA(0, i, true);
        limit.SetCellBorderB(0, i, true);
        limit.SetCellBackColor(0, i, 0xFFFFFE);
        // Lines beyond the eighth are plotted but not listed. Rows beyond the last line keep their
        // border and stay blank from the loop above.
        if (i <= limitCount)
            limit.SetCellText(0, i, limits->Item(i)->Title());
        limit.SetCellFont(0, i, 0);
    }
    limit.SetSizeMode(4);
    limit.Refresh();

    // 4. Transducer legend.
    ChartObject& tdr = GetOrAdd(c, QStringLiteral("TDR_ID"));
    Frame(tdr, 0);
    tdr.SetAnchorOutside(true);
    tdr.SetWidth(20);
    tdr.SetColumnCount(1);
    tdr.SetRowCount(2);
    tdr.Anchor().SetPosition(101, 50);
    tdr.SetCellText(0, 0, modUtility::LoadResText(12463));
    tdr.SetCellText(0, 1, m.TransducerName());
    tdr.SetCellFont(0, 0, 0);
    tdr.SetCellFormat(0, 0, 20);
    tdr.SetCellFormat(0, 1, 20);
    tdr.SetCellBorderA(0, 1, true);
    tdr.SetCellBorderB(0, 1, true);
    tdr.SetCellBackColor(0, 1, 0xFFFFFE);
    tdr.SetCellFont(0, 1, 0);
    tdr.SetSizeMode(4);
    tdr.Refresh();

    // 5. Trace legend.
    TraceLegend(GetOrAdd(c, QStringLiteral("TRACE_ID")), m, 60, 12465, TraceColor);

    // 6. Reference legend, only while there is a reference.
    const bool hasReference = m.HasReference();
    // Unlike the other legends this one is taken away when not needed, so code that looks it up
    // must expect null. The width matching in step 7 does so.
    ChartObject* ref = c.Objects().Find(QStringLiteral("REF_TRACE_ID"));
    if (hasReference && !ref)
        ref = &c.AddObject(QStringLiteral("REF_TRACE_ID"));
    else if (!hasReference && ref) {
        c.RemoveObject(QStringLiteral("REF_TRACE_ID"));
        ref = nullptr;
    }
    if (ref)
        TraceLegend(*ref, m, 80, 12466, ReferenceColor);

    // 7. Equal legend widths.
    const QString legends[] = {QStringLiteral("LIMIT_ID"), QStringLiteral("TRACE_ID"),
                               QStringLiteral("REF_TRACE_ID"), QStringLiteral("TDR_ID")};
    // Finds the widest legend and then widens the narrower ones to it: widths of 20, 26 and 23 all
    // end at 26. It needs two passes, because the widest may come last in the list.
    int w = limit.Width();
    for (const QString& id : legends)
        if (ChartObject* o = c.Objects().Find(id))
            w = std::max(w, o->Width());
    for (const QString& id : legends)
        if (ChartObject* o = c.Objects().Find(id); o && o->Width() < w)
            o->SetWidth(w);
    m_legendChars = w;

    // 8. Marker readout table.
    const int traceCount = m.TraceCount();
    ChartObject& markers = GetOrAdd(c, QStringLiteral("MARKERS"));
    Frame(markers, 6);
    markers.SetWidth(72);
    markers.SetColumnCount(8);
    // A heading row, a second row and one row per trace, at most three: one trace gives 3 rows,
    // three give 5, and six still give 5. WriteTuneReadout relies on this when it writes trace k
    // into row k + 1.
    const int rows = std::min(traceCount + 2, 5);
    markers.SetRowCount(rows);
    markers.Rect().SetUnits(1);
    // The eight columns work as four pairs, and col is the left column of each. The first three
    // pairs belong to the markers, which is why only they get a marker colour below;
    // WriteTuneReadout fills the last pair, columns 6 and 7.
    for (int col = 0; col <= 6; col += 2) {
        markers.SetCellBorderA(col, 0, true);
        markers.SetCellBorderB(col, 0, true);
        markers.SetCellBackColor(col, 0, 0xFFFFFE);
        for (int r = 1; r < rows; ++r) {
            markers.SetCellColor(col, r, 0);
            markers.SetCellColor(col + 1, r, 0);
            markers.SetCellFormat(col, r, r == 1 ? 18 : 5);
            markers.SetCellFormat(col + 1, r, r == 1 ? 0 : 13);
        }
    }
    for (int k = 0; k < 3; ++k)
        markers.SetCellColor(2 * k, 0, kMarkerColors[k]);
    markers.SetSizeMode(4);
    // The replot put the tables back to their full widths: where they gave
    // way to the plot, they give way again before the plot is laid out.
    if (m_tablesGaveWay) {
        FitTextTables();
        FitLegendHeights();
    }

    // 9. Frequency axis.
    ChartAxis& x = c.AxisPair().XAxis();
    AxisFormat fx;
    fx.Init(0, -1, 1, 0, 0, 1, QStringLiteral("Hz"), QStringLiteral("/div"), 0, 0);
    fx.SetMode(0);
    fx.SetEnabled(true);
    x.SetLabelFormat(fx);
    x.Ticks().SetShowLabels(1);
    x.Ticks().SetInside(0);
    x.Ticks().SetStyle(4);
    x.SetShowGrid(true);
    x.GridPen().SetColor(0x7F7F7F);
    x.SetMinorGrid(1);
    x.MinorGridPen().SetColor(0xC0C0C0);

    // 10. Level axis.
    ChartAxis& y = c.AxisPair().YAxis();
    AxisFormat fy;
    fy.Init(3, 1, 0, 0, 0, 0, QString(), QStringLiteral("/div"), 0, 0);
    fy.SetEnabled(true);
    y.SetLabelFormat(fy);
    y.Ticks().SetShowLabels(1);
    y.Ticks().SetInside(1);
    y.Ticks().SetStyle(4);
    y.SetShowGrid(true);
    y.GridPen().SetColor(0x7F7F7F);
    y.SetGridStep(GridStepOf(m_s.mdblYAxisMax - m_s.mdblYAxisMin));
    y.SetLabelDecimals(3);

    // 11. Marker symbols, hidden until a marker shows them.
    for (int k = 1; k <= 3; ++k) {
        // The letter keeps these symbols apart from the peak symbols, which are named M0, M1 and
        // so on and are removed through the letter M.
        const QString name = QStringLiteral("P%1").arg(k);
        ChartMarker* s = c.Plot().Markers().Find(name);
        if (!s)
            s = &c.Plot().AddMarker(name);
        s->SetColor(0xFF);
        s->SetColor(kMarkerColors[k - 1]);
        s->SetFilled(false);
        s->SetStyle(1);
        s->SetLabelMode(0);
        s->SetShowInLegend(false);
        s->SetClip(true);
        s->SetSelectable(true);
        s->SetVisible(false);
        // The plot holds the symbol and this is only a pointer to it. The slot counts from 0 while
        // the markers count from 1.
        m_s.mobjMarkerObjects[size_t(k - 1)] = s;
    }

    // 12. Ranges.
    const ZoomLevel top = m_s.mdblZoom.empty() ? ZoomLevel{m.StartFrequency(), m.StopFrequency()} : m_s.mdblZoom.back();
    // The last zoom level is the one on view, so a replot keeps the current zoom. Only with no
    // level stored does the measurement's own start and stop apply.
    c.Plot().Axes().Item(1).SetRange(top.start, top.stop, m.LogFrequencyAxis());
    c.Plot().Axes().Item(2).SetRange(m_s.mdblYAxisMin, m_s.mdblYAxisMax, m.LogLevelAxis());

    // 13. Trace curves.
    m_s.mobjTraceObjects.assign(size_t(std::max(0, m.ColumnCount())), nullptr);
    // The curve's name is its trace number as text. DrawTraces finds its curves by these names, so
    // a change of naming has to be made in both places.
    for (int i = 1; i <= traceCount; ++i) {
        const QString name = QString::number(i);
        ChartSeries* s = c.Plot().Series().Find(name);
        if (!s)
            s = &c.Plot().AddSeries(name);
        s->SetLineMode(2);
        s->SetFilled(false);
        s->Pen().SetColor(TraceColor(i));
        s->SetSelectable(true);
        // The table is sized by the measurement's column count, which need not cover every curve
        // named here. A curve outside it is still set up but gets no slot.
        if (size_t(i) <= m_s.mobjTraceObjects.size())
            m_s.mobjTraceObjects[size_t(i - 1)] = s;
    }

    // 14. Reference curves.
    for (int i = 1; i <= traceCount; ++i) {
        // References are numbered on from the traces: with two traces, curves 1 and 2 are the
        // traces and 3 and 4 their references.
        const QString name = QString::number(traceCount + i);
        ChartSeries* s = c.Plot().Series().Find(name);
        if (hasReference && !s)
            s = &c.Plot().AddSeries(name);
        else if (!hasReference && s) {
            c.Plot().RemoveSeries(name);
            s = nullptr;
        }
        if (s) {
            s->SetLineMode(2);
            s->SetFilled(false);
            s->Pen().SetColor(ReferenceColor(i));
            if (size_t(traceCount + i) <= m_s.mobjTraceObjects.size())
                m_s.mobjTraceObjects[size_t(traceCount + i - 1)] = s;
        }
    }

    // 15.
    PlotLimitLines();
    // Set last, so the flag stands only for a setup that ran through to the limit lines.
    m_s.mblnGraphPlotted = true;
}

// Can also run by itself after the limit lines have changed: curves are reused by number, emptied
// and refilled. A line without points stays as an empty curve, which keeps the numbering the same
// as in the measurement.
void ScanGraph::PlotLimitLines()
{
    const auto mp = m_host.Measurement();
    if (!mp)
        return;
    ChartPlot& plot = m_chart->Plot();
    const auto limits = mp->LimitLines();
    const int count = limits ? limits->Count() : 0;
    for (int i = 1; i <= count; ++i) {
        const auto line = limits->Item(i);
        const auto points = line->Points();
        const int n = points ? points->Count() : 0;
        std::vector<QPointF> xy;
        xy.reserve(size_t(n));
        for (int j = 1; j <= n; ++j) {
            const auto p = points->Item(j);
            xy.emplace_back(p->Frequency(), p->Value());
        }
        const QString name = QString::number(i);
        ChartSeries* s = plot.LimitSeries().Find(name);
        if (!s)
            s = &plot.AddLimitSeries(name);
        s->Clear();
        s->SetData(xy);
        s->SetTitle(line->Title());
        // Only 0 is passed on as 0. Any other interpolation value becomes 1, so a 2 also gives 1.
        s->SetInterpolation(line->Interpolation() == 0 ? 0 : 1);
        s->Pen().SetColor(LimitColor(i));
    }
    // Curves of limit lines the measurement no longer has go.
    for (int i = plot.LimitSeries().Count(); i > count; --i)
        plot.RemoveLimitSeries(QString::number(i));
}

void ScanGraph::DrawPeakMarkers()
{
    RemovePeakMarkers();
    const auto mp = m_host.Measurement();
    if (!mp)
        return;
    const auto list = mp->PeakList();
    const int count = list ? list->Count() : 0;
    const double undefined = m_s.mobjUnits->UndefinedValue();
    ChartPlot& plot = m_chart->Plot();
    int n = 0;
    // i walks the list while n counts the symbols drawn, so skipped entries do not use up the
    // allowance. The test comes before the adding, which lets the names run from M0 to M1500 at
    // most.
    for (int i = 1; i <= count && n <= 1500; ++i) {
        const auto p = list->Item(i);
        const double f = p->Frequency();
        const double v = p->Value();
        const int trace = p->Trace();
        if (v == undefined)
            continue;
        ChartMarker& s = plot.AddMarker(QStringLiteral("M%1").arg(n));
        s.MoveTo(f, v);
        // A peak of a trace outside 1 to 3 is still drawn, in the colour a new symbol has, because
        // the table holds three entries.
        if (trace >= 1 && trace <= 3)
            s.SetColor(kMarkerColors[trace - 1]);
        s.SetFilled(false);
        s.SetStyle(6);
        s.SetLabelMode(0);
        s.SetShowInLegend(false);
        s.SetClip(true);
        s.SetSizeX(2);
        s.SetSizeY(2);
        ++n;
    }
}

void ScanGraph::RemovePeakMarkers() { m_chart->Plot().RemoveMarkers(QStringLiteral("M")); }

void ScanGraph::DrawSubrangeBoundaries()
{
    RemoveSubrangeBoundaries();
    const auto mp = m_host.Measurement();
    if (!mp)
        return;
    const auto ranges = mp->Subranges();
    const int count = ranges ? ranges->Count() : 0;
    // The last subrange is left out, since its stop is the end of the range and not a boundary:
    // three subranges give two lines, at the stops of the first and second. One subrange or none
    // gives no line.
    for (int i = 1; i <= count - 1; ++i) {
        ChartLine& line = m_chart->Plot().AddLine(QString::number(i), 1);
        line.SetX(ranges->Item(i)->StopFrequency());
        line.Pen().SetColor(0xFF);
        line.Pen().SetWidth(1);
        line.Pen().SetStyle(2);
        line.SetShowLabel(false);
    }
}

void ScanGraph::RemoveSubrangeBoundaries() { m_chart->Plot().RemoveLines(); }

// Switching on has an effect only in peak search mode 1. In any other case the lines are removed,
// so calling it again after a change of mode also clears old ones.
void ScanGraph::ShowSubrangeBoundaries(bool on)
{
    const auto mp = m_host.Measurement();
    if (on && mp && mp->AnalysisSettings()->PeakSearchMode() == 1)
        DrawSubrangeBoundaries();
    else
        RemoveSubrangeBoundaries();
}

void ScanGraph::YAxisChanged(double minimum, double maximum)
{
    const auto mp = m_host.Measurement();
    if (mp && mp->YAxisMode() != 0) {
        int16_t decimals = 0;
        modUtility::GetAxisGridStep(minimum, maximum, decimals);
    }
    // The stored limits and the axis have to change together. PlotScanGraph takes its range from
    // the stored ones and would otherwise bring the old range back.
    m_s.mdblYAxisMin = minimum;
    m_s.mdblYAxisMax = maximum;
    ChartAxis& y = m_chart->Plot().Axes().Item(2);
    y.SetRange(minimum, maximum, y.Logarithmic());
    y.SetGridStep(GridStepOf(maximum - minimum));
}

// Run this after the lower level limit has been stored, as the symbols go to that value. Their
// frequency comes from the markers, so the horizontal place is kept. Hidden symbols and slots not
// yet filled by a plot are passed over.
void ScanGraph::MoveMarkerSymbolsToAxisBottom()
{
    for (int i = 1; i <= 3; ++i) {
        ChartMarker* s = m_s.mobjMarkerObjects[size_t(i - 1)];
        if (s && s->Visible())
            s->MoveTo(m_s.mobjMarkers.Item(i).Frequency(), m_s.mdblYAxisMin);
    }
}

} // namespace scangraph
