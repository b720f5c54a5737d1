// Reading a 1,000,000-point measurement the way the windows do: one value at
// a time (markers, peak steps, report fields) against a plain array, and a
// full-span replot's feed of the trace segments in one call against the
// per-point feed.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <random>
#include <vector>

#include "BenchPlan.h"
#include "CvMeasurement.h"
#include "CvSegments.h"

using namespace cvmeas;
using namespace cvdata;

namespace {

double seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

// The best of a few runs, so a stray preemption does not decide the figure.
template <class F>
double best(int runs, F f)
{
    double b = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        b = std::min(b, seconds(t));
    }
    return b;
}

// 1,700 pixel columns over the span, as the scan graph builds them.
void buildSegments(ICvSubrangeList& list, double lo, double hi, int curves)
{
    list.Clear();
    const int w = 1701;
    const double d = (hi - lo) / (w - 1);
    double u0 = lo - d * 0.5005;
    for (int k = 1; k <= w - 1; ++k) {
        list.Add(k, u0, u0 + d, k == w - 1, int16_t(curves), QString());
        u0 += d;
    }
}

// The scan graph's per-point feed of a full replot (fresh segments).
void feedPerPoint(ICvSubrangeList& list, const ICvMeasurement& m, int32_t rows)
{
    const int32_t cols = 1 + m.ColumnCount();
    std::vector<double> row(static_cast<size_t>(cols));
    int32_t segment = 1;
    auto s = list.Item(segment);
    for (int32_t i = 0; i < rows;) {
        for (int32_t c = 0; c < cols; ++c)
            row[size_t(c)] = m.ScanValue(i, c);
        const int32_t r = s->ReadTraceData(i, row, segment > 1);
        if (r == 1 || r == 0) {
            ++i;
        } else if (++segment <= list.Count()) {
            s = list.Item(segment);
        } else {
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    setSimulationSpeed(0.0);
    const size_t n = 1'000'000;
    const Plan p = benchPlan(n);
    CvMeasurement m;
    m.setPlan(p);
    m.AnalysisSettings()->setAutoPeakSearch(false);
    m.InitialisePrescan();
    m.StartPrescan();
    m.TerminatePrescan();
    const ICvMeasurement& im = m;
    const int32_t rows = im.TracePointCount(1);

    // One value at a time, at random points (a marker jumps, a report asks).
    std::mt19937 rng(3);
    std::vector<int32_t> at(n);
    for (auto& i : at)
        i = int32_t(rng() % uint32_t(rows));
    const std::vector<double>& raw = m.traceLevels(2);
    double sumRaw = 0.0, sumOne = 0.0;
    const double tRaw = best(15, [&] {
        for (int32_t i : at)
            sumRaw += raw[size_t(i)];
    });
    const double tOne = best(15, [&] {
        for (int32_t i : at)
            sumOne += im.ScanValue(i, 2);
    });
    std::printf("one-value read: %zu random reads in %.2f ms, a plain array %.2f ms: ratio %.2f (goal >= 0.5)%s\n", n,
                tOne * 1e3, tRaw * 1e3, tRaw / tOne, sumRaw == sumOne ? "" : " MISMATCH");

    // A full-span replot: 1,000,000 points into 1,700 segments.
    CvSubrangeList bulk, single;
    const int curves = im.ColumnCount();
    int32_t held = 0;
    const double tBulk = best(15, [&] {
        buildSegments(bulk, im.StartFrequency(), im.StopFrequency(), curves);
        held = bulk.FeedTraceData(im.ScanColumns(), 0, -1);
    });
    const double tBuild = best(15, [&] { buildSegments(bulk, im.StartFrequency(), im.StopFrequency(), curves); });
    const double tSingle = best(3, [&] {
        buildSegments(single, im.StartFrequency(), im.StopFrequency(), curves);
        feedPerPoint(single, im, rows);
    });
    const double feedBulk = std::max(1e-9, tBulk - tBuild), feedSingle = tSingle - tBuild;
    std::printf("segment feed of %zu points into 1700 segments: %.2f ms (goal < 4 ms), per point %.1f ms: "
                "%.1f times faster (goal >= 10); %d segments hold data, %d per point\n",
                n, feedBulk * 1e3, feedSingle * 1e3, feedSingle / feedBulk, held, single.Refresh());
    return held == single.Refresh() ? 0 : 1;
}
