// Trace segments (one per pixel column of the plot), feeding measured
// points into them, drawing the curves from them and the per-curve peak
// tables of To Peak and Next Peak.
#include "ScanGraph.h"

#include <ChartWidget.h>

#include <cmath>

namespace scangraph {

using namespace corvana::chart;

// Condenses measured points into one point per narrow frequency interval and draws the curves from
// those. BuildTraceSegmentsNow lays the adjoining intervals across the plot and has to run before
// UpdateTracesNow, which feeds points into them and then calls DrawTraces. DrawTraces writes the
// curves, moves markers the trace has reached and rebuilds the peak tables. The cursor
// m_s.mlngSegmentIndex survives between updates, so points arriving in order go on where the last
// ones ended. Building and drawing yield, hence the local hold on the list and the lookup of
// curves by name.
void ScanGraph::BuildTraceSegmentsNow()
{
    const auto mp = m_host.Measurement();
    const auto list = m_s.mobjTraceSegments;   // kept alive through a yield
    if (!mp || !list)
        return;
    try {
        ChartControl& c = *m_chart;
        m_s.mlngPlotWidth = c.Layout().PlotRect().CurrentSize().Width();
        m_s.mlngPlotLeft = c.Layout().PlotRect().Position().X() - 1;
        // Cleared before the width is tested, so a plot too narrow for segments leaves an empty
        // list and UpdateTracesNow then feeds nothing.
        list->Clear();
        ChartAxis& axis = c.Plot().Axes().Item(0);
        const int W = m_s.mlngPlotWidth;
        if (W < 2)
            return;   // a plot narrower than two pixels has no segments
        const cvdata::ICvUnits& units = *m_s.mobjUnits;
        const bool log = axis.Logarithmic();
        double d, u0;
        if (log) {
            d = (units.AxisValue(axis.Maximum()) - units.AxisValue(axis.Minimum())) / (W - 1);
            u0 = units.AxisValue(axis.Minimum()) - d * 0.5005;
        } else {
            d = (axis.Maximum() - axis.Minimum()) / (W - 1);
            // Starting about half a step early puts the axis minimum in the middle of the first
            // segment. With an axis from 0 to 100 and W = 101, d is 1 and the first segment runs
            // from -0.5005 to 0.4995, before conversion.
            u0 = axis.Minimum() - d * 0.5005;
        }
        // On a logarithmic axis the edges are rounded to whole hertz, so very narrow neighbours
        // can end up with the same start. FindTraceSegment allows for that.
        auto frequency = [&](double u) { return log ? std::round(std::pow(10.0, u)) : units.ConvertValue(u, 9); };
        const auto curves = int16_t(mp->ColumnCount());
        double f0 = frequency(u0);
        for (int k = 1; k <= W - 1; ++k) {
            Yield();
            const double u1 = u0 + d;
            const double f1 = frequency(u1);
            const auto segment = list->Add(k, f0, f1, false, curves, QString());
            if (mp->SegmentTraceData(f0, f1))
                segment->Reset();
            // The stop just computed becomes the next start, so two neighbours share exactly the
            // same edge and no frequency falls between them.
            u0 = u1;
            f0 = f1;
        }
        // A segment otherwise excludes its stop, because that frequency belongs to the next one.
        // The last has no successor and so takes its stop in.
        list->Item(W - 1)->setIncludesStop(true);
    } catch (...) {
        // Ends quietly; what was built stays.
    }
}

// first and last are point indexes from 0, and a last of -1 means up to the newest point. With
// values given, their row 0 is point first; without them the points are read from the measurement.
// The curves are drawn even if no point was fed.
void ScanGraph::UpdateTracesNow(int32_t first, int32_t last, const cvdata::CvScanData* values)
{
    const auto mp = m_host.Measurement();
    const auto list = m_s.mobjTraceSegments;   // kept alive through a yield
    if (!mp || !list)
        return;
    try {
        // Phase 1: feed the points into the segments.
        cvdata::CvScanColumns view;
        int32_t n;   // highest column index
        if (values) {
            n = values->upperColumn();
        } else {
            view = mp->ScanColumns();
            n = view.columnCount() - 1;
        }
        if (n < 0)
            return;
        std::vector<double> row(size_t(n) + 1);
        auto load = [&](int32_t i) {
            if (values) {
                // Converts a point index to a row of the block: with first = 200, point 203 is row
                // 3. A point the block does not cover reads as undefined in every column instead
                // of reaching outside it.
                const int32_t r = i - first;
                for (int32_t col = 0; col <= n; ++col)
                    row[size_t(col)] = r >= 0 && r < values->rows ? values->at(r, col) : cvdata::kUndefinedValue;
            } else {
                for (int32_t col = 0; col <= n; ++col)
                    row[size_t(col)] = view.at(i, col);
            }
        };
        // Has to be worked out before last is replaced below, since -1 is what marks a full
        // replot.
        const bool everyPoint = !values && first == 0 && last == -1;
        if (last == -1)
            last = std::max(mp->TracePointCount(1), mp->TracePointCount(n)) - 1;
        const int32_t count = list->Count();
        // The cursor can lie past the end, either because the list was rebuilt with fewer segments
        // or because the previous feed ran off the last one. Feeding then starts again at the
        // first segment.
        if (m_s.mlngSegmentIndex > count)
            m_s.mlngSegmentIndex = 1;
        if (everyPoint && first <= last && count > 0) {
            // A full replot feeds the fresh segments in one call, with the
            // result of the per-point feed; the cursor ends where the last
            // point lies, as that feed leaves it.
            list->FeedTraceData(view, first, last, false);
            const double lastFrequency = view.at(last, 0);
            const int32_t s = FindTraceSegment(lastFrequency);
            m_s.mlngSegmentIndex = s > 0 ? s : (lastFrequency > list->Item(count)->StopFrequency() ? count + 1 : 1);
        } else if (first <= last && count > 0) {
            // Point i and the cursor advance separately, much as in a merge. Result 1 takes the
            // next point; 2 offers the same point to the next segment. Any other result sends the
            // cursor back to segment 1 once, and if the point fails again it is skipped. Once the
            // cursor passes the last segment, the rest of this call's points are not fed.
            int32_t i = first;
            load(i);
            bool firstTry = true;
            bool restart = false;
            bool done = false;
            while (!done && m_s.mlngSegmentIndex <= count) {
                const auto segment = list->Item(m_s.mlngSegmentIndex);
                for (;;) {
                    const int32_t result = segment->ReadTraceData(i, row, restart);
                    if (result == 1) {
                        firstTry = true;
                        restart = false;
                        if (++i > last) {
                            done = true;
                            break;
                        }
                        load(i);
                    } else if (result == 2) {
                        ++m_s.mlngSegmentIndex;
                        restart = true;
                        break;
                    } else if (firstTry) {
                        // Covers points that lie before the cursor, as when a new pass starts at
                        // the low end. firstTry is set again only when a point is taken, so a run
                        // of unusable points does not go back to segment 1 for each one.
                        m_s.mlngSegmentIndex = 1;
                        firstTry = false;
                        restart = true;
                        break;
                    } else {
                        if (++i > last) {
                            done = true;
                            break;
                        }
                        load(i);
                    }
                }
            }
        }
        // Phase 2: draw.
        DrawTraces();
    } catch (...) {
        // Ends quietly; what was drawn stays.
    }
}

// Relies on UpdateTracesNow for a measurement and a segment list, which it does not test itself,
// and for catching what is thrown here.
void ScanGraph::DrawTraces()
{
    const auto mp = m_host.Measurement();
    const auto list = m_s.mobjTraceSegments;   // kept alive through a yield
    const int32_t withData = list->Refresh();
    const int curves = mp->ColumnCount();
    ChartPlot& plot = m_chart->Plot();
    // Looked up by name each time: a curve removed while this update
    // yielded leaves no stale pointer behind.
    auto curve = [&](int t) -> ChartSeries* { return plot.Series().Find(QString::number(t)); };
    // Emptied before the early return below, so that no peaks of earlier data remain when there is
    // nothing to draw.
    m_s.mlngTracePeakCount.assign(size_t(std::max(0, curves)), 0);
    m_s.mudtTracePeaks.assign(size_t(std::max(0, curves)), {});
    if (withData == 0) {
        for (int t = 1; t <= curves; ++t) {
            Yield();
            if (ChartSeries* s = curve(t))
                s->Clear();
        }
        return;
    }

    // The segments that hold data, read once for every curve.
    const int32_t count = list->Count();
    std::vector<cvdata::CvPtr<cvdata::ICvSubrangeTraces>> segments;
    // Runs parallel to segments, and so to points further down. It turns a position among the
    // filled segments back into the number in the full list, which the peak records need.
    std::vector<int32_t> segmentNumber;
    segments.reserve(size_t(withData));
    segmentNumber.reserve(size_t(withData));
    for (int32_t s = 1; s <= count; ++s) {
        const auto segment = list->Item(s);
        if (segment->HasData()) {
            segments.push_back(segment->Traces());
            segmentNumber.push_back(s);
        }
    }

    std::vector<QPointF> points;
    for (int t = 1; t <= curves; ++t) {
        Yield();
        points.clear();
        int32_t c = 0;
        double lastFrequency = -1;
        for (const auto& traces : segments) {
            const auto entry = traces->Item(t);
            const double f = entry->Frequency();
            const double level = entry->Level();
            // A point is added below for every filled segment, with or without a usable level, to
            // keep points in step with segmentNumber. c counts only those that pass one of these
            // tests, so it cannot exceed the number of points.
            if (f > lastFrequency && level < cvdata::kUndefinedValue) {
                lastFrequency = f;
                ++c;
            } else if (entry->Levels()) {
                ++c;
            }
            points.emplace_back(f, level);
        }
        if (ChartSeries* s = curve(t)) {
            s->Clear();
            s->SetData(points);
        }

        if (t == 1) {
            for (int k = 1; k <= 3; ++k) {
                const clsMarker& marker = m_s.mobjMarkers.Item(k);
                // A marker ahead of the last frequency of curve 1 is left alone: with data up to 3
                // MHz, one at 5 MHz stays where it is. With no usable point the frequency is still
                // -1 and no marker moves.
                if (marker.Enabled() && marker.Frequency() <= lastFrequency)
                    SetMarkerPosition(marker.Frequency(), int16_t(k));
            }
        }

        // Peaks of the first c points, ordered by level, highest first.
        if (c > 1) {
            auto levelOf = [&](int32_t j) { return points[size_t(j)].y(); };
            // Written as a negated comparison so that a NaN also counts as having no value.
            auto noValue = [](double v) { return !(v < cvdata::kUndefinedValue); };
            if (!m_sortTable) {
                m_sortTable = cvdata::NewSortTable();
            }
            cvdata::ICvSortTable& table = *m_sortTable;
            table.Clear();
            table.setColumnCount(2);
            table.setColumnMode(1, 1);
            table.setColumnMode(2, 1);
            table.SetSortKey(1, 2);
            table.setDescending(1, false);
            table.setDescending(2, true);
            int32_t peaks = 0;
            for (int32_t j = 0; j < c; ++j) {
                const double v = levelOf(j);
                if (noValue(v))
                    continue;
                bool peak;
                if (j == 0)
                    peak = v > levelOf(1);
                else if (j == c - 1)
                    peak = v > levelOf(c - 2);
                else
                    peak = v > levelOf(j - 1) && v > levelOf(j + 1);
                if (peak) {
                    table.AddRow({QVariant(segmentNumber[size_t(j)]), QVariant(v)});
                    ++peaks;
                }
            }
            table.Sort();
            auto& records = m_s.mudtTracePeaks[size_t(t - 1)];
            records.resize(size_t(peaks));
            for (int32_t k = 1; k <= peaks; ++k)
                records[size_t(k - 1)] = {table.Value(1, k).toInt(), table.Value(2, k).toDouble()};
            m_s.mlngTracePeakCount[size_t(t - 1)] = peaks;
        }
    }
}

// Returns a number from 1, or 0 if there is no list or no segment holds the frequency. StepMarker
// uses the 0 to start from the edge of the plot.
int32_t ScanGraph::FindTraceSegment(double frequency) const
{
    const auto& list = m_s.mobjTraceSegments;
    if (!list)
        return 0;
    // Segments follow each other upwards: the first that can hold the
    // frequency is the last whose start is not above it.
    int32_t lo = 1, hi = list->Count(), found = 0;
    // Narrows down to the last start not above the frequency: for starts 10, 20, 30, 40 and a
    // frequency of 25 it looks at 2, then 3, and ends with 2. If all starts are higher, found
    // stays 0.
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (list->Item(mid)->StartFrequency() <= frequency) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    // Equal starts (segments narrower than a hertz): the first of them.
    while (found > 1 && list->Item(found - 1)->StartFrequency() == list->Item(found)->StartFrequency())
        --found;
    for (int32_t i = std::max(1, found); found > 0 && i <= list->Count(); ++i) {
        const auto s = list->Item(i);
        if (s->StartFrequency() > frequency)
            break;
        // Segments with equal start and stop fail this test and are passed over: for 5 to 5, 5 to
        // 5 and 5 to 6, a frequency of 5 gives the third.
        if (frequency < s->StopFrequency() || (frequency == s->StopFrequency() && s->IncludesStop()))
            return i;
    }
    return 0;
}

} // namespace scangraph
