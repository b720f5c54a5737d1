// Figures of a 1,000,000-point measurement with three traces on the
// simulated receiver at full simulation speed.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>
#include <cstdio>
#include <sys/resource.h>

#include "BenchPlan.h"
#include "CvMeasurement.h"
#include "ICvCallBack.h"

using namespace cvmeas;
using namespace cvdata;

namespace {

// Receives the scan blocks during a prescan and adds up their rows, so the throughput figure rests
// on points delivered, not on points planned.
struct Sink : ICvCallBack {
    size_t points = 0;
    double checksum = 0.0;
    void FileChanged(int32_t, const QVariant& data) override
    {
        // The block travels as the third element of the list. Reading its last row relies on the
        // block holding at least one row.
        const QVariantList l = data.toList();
        const CvScanData block = l[2].value<CvScanData>();
        points += size_t(block.rows);
        checksum += block.at(block.rows - 1, 1);
    }
};

double seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

double peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux reports ru_maxrss in kilobytes, hence one division to get MB. It is a high-water mark
    // that never falls, so a difference of two readings shows growth of the peak, not memory in
    // use now.
    return double(u.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    setSimulationSpeed(0.0);
    const size_t n = 1'000'000;

    const Plan p = benchPlan(n);
    // Read before any measurement exists, so the growth reported later also includes what the
    // warm-up leaves in the peak.
    const double rssBefore = peakRssMb();

    // The detector weighting is derived once per band and bandwidth from the
    // time-domain model; a short scan pays for it before the timed run.
    {
        QElapsedTimer w;
        w.start();
        Plan small = p;
        // 970 MHz in 10 MHz steps is about 98 points, against a step of about 970 Hz in the full
        // plan.
        small.ranges[0].step = 10e6;
        CvMeasurement warm;
        warm.setPlan(small);
        warm.InitialisePrescan();
        warm.StartPrescan();
        std::printf("detector model derivation (once per process): %.0f ms\n", seconds(w) * 1e3);
    }

    CvMeasurement m;
    m.setPlan(p);
    // Keeps the peak search out of the scan time; it is timed on its own below.
    m.AnalysisSettings()->setAutoPeakSearch(false);
    Sink sink;
    m.setCallBack(&sink);
    // The best and the slowest of three runs: the receiver measures on a few
    // threads, so one run on a busy machine says more about the machine.
    QElapsedTimer t;
    double scan = 1e9, slowest = 0.0;
    size_t points = 0;
    for (int run = 0; run < 3; ++run) {
        // Reset for each run, so the count is that of one run and not the sum of three.
        sink.points = 0;
        m.InitialisePrescan();
        t.start();
        m.StartPrescan();
        // Read as soon as StartPrescan returns, which leaves the setup before it and
        // TerminatePrescan after it out of the figure.
        const double s = seconds(t);
        m.TerminatePrescan();
        scan = std::min(scan, s);
        slowest = std::max(slowest, s);
        points = sink.points;
    }
    // One million points in 0.2 s would give 5 million points/s, a ratio to the goal of 1.00.
    const double pps = double(points) / scan;
    std::printf("prescan: %zu points x 3 traces in %.3f s (best of 3; slowest %.3f s): %.2f million points/s (goal 5): "
                "ratio to goal %.2f\n",
                points, scan, slowest, pps / 1e6, pps / 5e6);

    if (argc > 1 && QByteArray(argv[1]) == "prescan")
        return 0;
    t.restart();
    m.PeakSearch();
    const double search = seconds(t);
    std::printf("peak search over %zu points x 3 traces: %.1f ms (goal 50 ms), %d peaks\n", n, search * 1e3,
                m.PeakList()->Count());

    QTemporaryDir dir;
    const QString file = dir.filePath("bench.dat");
    t.restart();
    const bool saved = m.Save(file);
    const double save = seconds(t);
    const qint64 bytes = QFileInfo(file).size();

    // 1,000,000 x 4 x 8 bytes is about 30.5 MB.
    const double rawMb = double(n) * 4.0 * sizeof(double) / (1024.0 * 1024.0);
    // Taken before the load and the baseline buffer, which would otherwise raise the peak.
    const double rss = peakRssMb();
    std::printf("memory: peak resident %.1f MB after scan, peak search and save (%.1f MB before the measurement); raw doubles of the "
                "measurement (frequency + 3 traces) %.1f MB: ratio %.2f (goal < 4)\n",
                rss, rssBefore, rawMb, (rss - rssBefore) / rawMb);

    CvMeasurement loaded;
    t.restart();
    const bool ok = loaded.Load(file);
    const double load = seconds(t);

    // Baseline: the same number of bytes through plain stdio.
    std::vector<char> buffer(size_t(bytes), 'x');
    const QByteArray raw = dir.filePath("raw.bin").toLocal8Bit();
    t.restart();
    FILE* f = std::fopen(raw.constData(), "wb");
    std::fwrite(buffer.data(), 1, buffer.size(), f);
    // Hands the stdio buffer to the system but does not force it to disk.
    std::fflush(f);
    std::fclose(f);
    const double fw = seconds(t);
    t.restart();
    f = std::fopen(raw.constData(), "rb");
    const size_t got = std::fread(buffer.data(), 1, buffer.size(), f);
    std::fclose(f);
    const double fr = seconds(t);
    std::printf("save: %.3f s (goal < 1 s), %.1f MB, %s; fwrite of the same bytes %.3f s: ratio %.1f\n", save,
                double(bytes) / 1e6, saved ? "ok" : "FAILED", fw, save / fw);
    std::printf("load: %.3f s (goal < 1 s), %s; fread of the same bytes %.3f s (%zu bytes): ratio %.1f\n", load,
                ok ? "ok" : "FAILED", fr, got, load / fr);

    // Only a failed save or load fails the run; a missed speed or memory goal is just printed.
    return saved && ok ? 0 : 1;
}
