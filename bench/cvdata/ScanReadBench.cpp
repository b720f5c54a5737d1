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

// The best of a few runs, so a stray preemption does not decide the figure;
// `prepare` runs untimed before each.
template <class P, class F>
double best(int runs, P prepare, F f)
{
    double b = 1e9;
    for (int i = 0; i < runs; ++i) {
        prepare();
        QElapsedTimer t;
        t.start();
        f();
        b = std::min(b, seconds(t));
    }
    return b;
}

template <class F>
double best(int runs, F f)
{
    return best(runs, [] {}, f);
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

    // One value at a time, at random points (a marker jumps, a report asks),
    // through the interface as a window calls it (the compiler cannot see
    // which object answers).  Both loops keep their sum in a register and
    // take turns, so each can overlap its cache misses alike and a burst of
    // load on the machine hits both; the best round of each counts.
    std::mt19937 rng(3);
    std::vector<int32_t> at(n);
    for (auto& i : at)
        i = int32_t(rng() % uint32_t(rows));
    const ICvMeasurement* volatile opaque = &m;
    const ICvMeasurement& viaInterface = *opaque;
    const std::vector<double>& raw = m.traceLevels(2);
    double sumRaw = 0.0, sumOne = 0.0, tRaw = 1e9, tOne = 1e9;
    for (int round = 0; round < 21; ++round) {
        tRaw = std::min(tRaw, best(1, [&] {
            double s = 0.0;
            for (int32_t i : at)
                s += raw[size_t(i)];
            sumRaw = s;
        }));
        tOne = std::min(tOne, best(1, [&] {
            double s = 0.0;
            for (int32_t i : at)
                s += viaInterface.ScanValue(i, 2);
            sumOne = s;
        }));
    }
    std::printf("one-value read: %zu random reads in %.2f ms, a plain array %.2f ms: ratio %.2f (goal >= 0.5)%s\n", n,
                tOne * 1e3, tRaw * 1e3, tRaw / tOne, sumRaw == sumOne ? "" : " MISMATCH");

    // A full-span replot: 1,000,000 points into 1,700 segments.
    CvSubrangeList bulk, single;
    const int curves = im.ColumnCount();
    int32_t held = 0;
    // Fresh segments for each run, built untimed; the feed alone is timed.
    auto layout = [&](CvSubrangeList& list) {
        return [&] { buildSegments(list, im.StartFrequency(), im.StopFrequency(), curves); };
    };
    const double feedBulk = best(15, layout(bulk), [&] { held = bulk.FeedTraceData(im.ScanColumns(), 0, -1); });
    const double feedSingle = best(3, layout(single), [&] { feedPerPoint(single, im, rows); });
    std::printf("segment feed of %zu points into 1700 segments: %.2f ms (goal < 4 ms), per point %.1f ms: "
                "%.1f times faster (goal >= 10); %d segments hold data, %d per point\n",
                n, feedBulk * 1e3, feedSingle * 1e3, feedSingle / feedBulk, held, single.Refresh());

    // The first full replot after a prescan, as a window makes it when the
    // run ends: the block maxima as the run left them, nothing warmed by an
    // earlier replot.
    double coldBest = 1e9, coldWorst = 0.0;
    for (int run = 0; run < 3; ++run) {
        m.InitialisePrescan();
        m.StartPrescan();
        m.TerminatePrescan();
        CvSubrangeList fresh;
        layout(fresh)();
        QElapsedTimer t;
        t.start();
        fresh.FeedTraceData(im.ScanColumns(), 0, -1);
        coldBest = std::min(coldBest, seconds(t));
        coldWorst = std::max(coldWorst, seconds(t));
    }
    std::printf("first full-span feed after a prescan: best %.2f ms, worst %.2f ms of 3 (goal < 4 ms)\n", coldBest * 1e3,
                coldWorst * 1e3);
    return held == single.Refresh() ? 0 : 1;
}
