// Scan graph speed on a 1,000,000-point scan (3 traces with references, log
// axis 150 kHz - 1 GHz) in a 1920 x 1080 offscreen window:
// - the update path of Zoom Off, windows of 1/10, 1/100 and 1/1000 of the
//   span and ten pan steps at each (ArrangePanes with replot: PlotScanGraph,
//   BuildTraceSegments, UpdateTraces(0, -1), peak tables, the readouts of
//   three enabled markers) plus the chart's repaint into an image, against
//   the chart's own repaint of the same curves (the floor);
// - one drag-pan tick (only the X range changes) with its repaint;
// - one 1,000-point block fed into scans of 10,000, 100,000 and 1,000,000
//   points with the markers enabled.
#include "ScanGraph.h"

#include <CvMeasurement.h>
#include <MainWindowDouble.h>
#include <MeasurementLibrary.h>
#include <RecordingGrid.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace scangraph;

namespace {

double NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Figures {
    double median = 0, worst = 0;
};

Figures Measure(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

class Host : public IScanGraphHost {
public:
    cvdata::CvPtr<cvdata::ICvMeasurement> Measurement() const override { return measurement; }
    docwindow::IMainWindow& MainWindow() override { return main; }
    bool IsActiveChild() const override { return false; }
    corvana::IGrid& gexPeakList() override { return grid; }
    cvdata::CvPtr<cvdata::ICvList> ToolBarButtons() const override { return nullptr; }
    bool InitialisePrescan() override { return false; }
    void TerminatePrescan() override {}
    void AnalyseDelete() override {}

    cvdata::CvPtr<cvdata::ICvMeasurement> measurement;
    docwindow::MainWindowDouble main;
    corvana::RecordingGrid grid;
};

std::shared_ptr<cvmeas::CvMeasurement> Scan(size_t points)
{
    cvmeas::Plan p;
    cvmeas::PlanRange r;
    r.start = 150e3;
    r.stop = 1e9;
    r.step = (r.stop - r.start) / double(points - 1);
    r.bandwidth = 9e3;
    r.measurementTime = 1e-3;
    p.ranges = {r};
    cvmeas::PlanLimitLine l;
    l.title = QStringLiteral("Class B");
    l.points = {{150e3, 66.0}, {30e6, 50.0}, {1e9, 47.0}};
    p.limitLines = {l};
    p.traces = {{cvdata::detector::Peak, cvdata::detector::QuasiPeak, {0}},
                {cvdata::detector::QuasiPeak, cvdata::detector::QuasiPeak, {0}},
                {cvdata::detector::CISPRAverage, cvdata::detector::CISPRAverage, {0}}};
    p.logFrequencyAxis = true;
    p.yMinimum = 0;
    p.yMaximum = 100;
    auto m = std::make_shared<cvmeas::CvMeasurement>();
    m->setPlan(p);
    m->AnalysisSettings()->setAutoPeakSearch(false);
    m->InitialisePrescan();
    m->StartPrescan();
    m->TerminatePrescan();
    m->CopyTraceToReference();
    return m;
}

struct Window {
    Host host;
    QWidget form;
    std::unique_ptr<ScanGraph> graph;

    explicit Window(std::shared_ptr<cvmeas::CvMeasurement> m)
    {
        host.measurement = m;
        form.resize(1920, 1080);
        graph = std::make_unique<ScanGraph>(host, &form, true);
        graph->AfterInitialSize();
        form.show();
        graph->ResetMarkersAndZoom();
        graph->YAxisChanged(m->YAxisBottom(), m->YAxisTop());
        graph->PlotScanGraph();
        graph->ArrangePanes(true);
        for (int k = 1; k <= 3; ++k) {
            clsMarker& marker = graph->State().mobjMarkers.Item(k);
            marker.setEnabled(true);
            marker.setFrequency(100e6 * k);
            graph->MoveMarker(marker.Frequency(), int16_t(k));
        }
    }
};

void Report(const char* what, const Figures& f, double floor)
{
    std::printf("%-34s median %7.2f ms  worst %7.2f ms  floor %6.2f ms  ratio %5.2f  (goal: median <= 16.7 ms, ratio <= 4)\n",
                what, f.median, f.worst, floor, f.median / floor);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    cvmeas::setSimulationSpeed(0.0);
    cvdata::installMeasurementLibrary();

    const auto big = Scan(1'000'000);
    Window w(big);
    corvana::chart::ChartControl& chart = w.graph->daxChart();
    QImage image(chart.ControlSize(), QImage::Format_ARGB32_Premultiplied);
    auto repaint = [&] {
        QPainter p(&image);
        chart.DrawTo(p, image.size());
    };
    // The floor: the chart's own repaint of the same curves.
    auto floorMs = [&] {
        std::vector<double> ms;
        for (int i = 0; i < 11; ++i) {
            chart.Plot().Series().Item("1").SetData(std::vector<QPointF>(chart.Plot().Series().Item("1").Points()));
            const double t0 = NowMs();
            repaint();
            ms.push_back(NowMs() - t0);
        }
        // The floor's SetData leaves the chart widget to be painted again:
        // paint it now, untimed, or the next timed step pays for it when it
        // yields to the event loop.
        QCoreApplication::processEvents();
        return Measure(ms).median;
    };

    std::printf("scan graph over %d points x 3 traces with references, %d x %d window, %d segments\n",
                big->TracePointCount(1), w.form.width(), w.form.height(), w.graph->State().mobjTraceSegments->Count());
    auto timed = [&](const std::function<void()>& step) {
        const double t0 = NowMs();
        step();
        repaint();
        return NowMs() - t0;
    };
    {
        std::vector<double> ms;
        repaint();
        for (int i = 0; i < 10; ++i)
            ms.push_back(timed([&] { w.graph->ZoomOff(); }));
        Report("Zoom Off (full span)", Measure(ms), floorMs());
        // SCANGRAPH_PICTURES=<folder>: the full span as a user sees it.
        if (const QString dir = qEnvironmentVariable("SCANGRAPH_PICTURES"); !dir.isEmpty())
            w.form.grab().save(dir + QStringLiteral("/million-points.png"));
    }
    {
        // Where a full-span update goes.
        std::vector<double> plot, build, feed;
        for (int i = 0; i < 7; ++i) {
            double t0 = NowMs();
            w.graph->PlotScanGraph();
            plot.push_back(NowMs() - t0);
            t0 = NowMs();
            w.graph->BuildTraceSegments();
            build.push_back(NowMs() - t0);
            t0 = NowMs();
            w.graph->UpdateTraces(0, -1);
            feed.push_back(NowMs() - t0);
        }
        std::printf("  of which PlotScanGraph %.2f ms, BuildTraceSegments %.2f ms, UpdateTraces(0, -1) %.2f ms (medians)\n",
                    Measure(plot).median, Measure(build).median, Measure(feed).median);
    }
    const char* names[] = {"1/10 of the span: pan steps", "1/100 of the span: pan steps", "1/1000 of the span: pan steps"};
    // A zoom step changes what the chart shows: its floor is the repaint of
    // the curves that step drew, taken right after it (the median of those).
    std::vector<double> zoomMs, zoomFloors;
    w.graph->State().mintActiveMarker = 1;
    w.graph->MoveMarker(50e6, 1);
    for (int level = 0; level < 3; ++level) {
        zoomMs.push_back(timed([&] { w.graph->mnuMarkerZoomIn_Click(); }));
        zoomFloors.push_back(floorMs());
        std::vector<double> ms;
        for (int i = 0; i < 10; ++i)
            ms.push_back(timed([&] { w.graph->Pan(i % 2); }));
        Report(names[level], Measure(ms), floorMs());
    }
    Report("Zoom In (three levels)", Measure(zoomMs), Measure(zoomFloors).median);
    {
        // The zoom-out steps one after another, as a user steps out; the
        // floor at full span after them is within a few per cent of the
        // floors at the levels they pass, and taken between the steps it
        // would change when the window's own paint falls into a step.
        std::vector<double> ms;
        for (int i = 0; i < 3; ++i)
            ms.push_back(timed([&] { w.graph->mnuMarkerZoomOut_Click(); }));
        Report("Zoom Out", Measure(ms), floorMs());
    }
    {
        // A drag-pan tick only re-maps the X range.
        w.graph->mnuMarkerZoomIn_Click();
        std::vector<double> ms;
        for (int i = 0; i < 10; ++i) {
            const auto top = w.graph->State().mdblZoom.back();
            ms.push_back(timed([&] { chart.Plot().Axes().Item(1).SetRange(top.start * (1 + 0.001 * i), top.stop * (1 + 0.001 * i), true); }));
        }
        Report("drag-pan tick (X range only)", Measure(ms), floorMs());
        w.graph->ZoomOff();
    }

    // One 1,000-point block into scans of growing size, markers enabled.
    std::vector<double> blockMs;
    for (size_t n : {size_t(10'000), size_t(100'000), size_t(1'000'000)}) {
        const auto m = n == 1'000'000 ? big : Scan(n);
        Window v(m);
        const cvdata::CvScanData all = m->ScanData();
        const int32_t first = int32_t(n) - 1000;
        cvdata::CvScanData block(1000, all.columns, first);
        for (int32_t r = 0; r < 1000; ++r)
            for (int32_t c = 0; c < all.columns; ++c)
                block.at(r, c) = all.at(first + r, c);
        std::vector<double> ms;
        for (int i = 0; i < 9; ++i) {
            v.graph->State().mlngSegmentIndex = 1;
            const double t0 = NowMs();
            v.graph->UpdateTraces(first, int32_t(n) - 1, &block);
            ms.push_back(NowMs() - t0);
        }
        const Figures f = Measure(ms);
        blockMs.push_back(f.median);
        std::printf("1,000-point block into %8zu points: median %7.2f ms  worst %7.2f ms\n", n, f.median, f.worst);
    }
    std::printf("block at 1,000,000 / block at 10,000: ratio %.2f (goal <= 1.5)\n", blockMs[2] / blockMs[0]);
    return 0;
}
