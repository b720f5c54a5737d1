// Chart speed: a full repaint of 6 curves x 3600 points and 1500 symbols into
// a 3840 x 2160 image against bare QPainter::drawPolyline of the same points
// (the floor), and a pan (a new X range re-mapped over the same curves).
#include "ChartWidget.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

using namespace corvana::chart;

namespace {

// Wall-clock median; with `cpu` the median of the calling thread's CPU time,
// which a busy machine inflates less (for work done on this thread only).
double MedianMs(int runs, const std::function<void(int)>& body, bool cpu = false)
{
    auto now = [cpu] {
        timespec ts{};
        clock_gettime(cpu ? CLOCK_THREAD_CPUTIME_ID : CLOCK_MONOTONIC, &ts);
        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    };
    std::vector<double> ms;
    body(-1); // warm-up
    for (int i = 0; i < runs; ++i) {
        const double t0 = now();
        body(i);
        ms.push_back(now() - t0);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QSize size(3840, 2160);
    const QRect plotRect(70, 120, 3840 - 70 - 220, 2160 - 120 - 30);
    const double fMin = 150e3, fMax = 1e9;

    ChartWidget chart;
    chart.resize(size);
    chart.Layout().PlotRect().Position().Set(plotRect.x(), plotRect.y());
    chart.Layout().PlotRect().Size().Set(plotRect.width(), plotRect.height());
    ChartAxis& xa = chart.AxisPair().XAxis();
    ChartAxis& ya = chart.AxisPair().YAxis();
    AxisFormat xf;
    xf.Init(0, -1, 1, 0, 0, 1, "Hz", "/div", 0, 0);
    xf.SetEnabled(true);
    xa.SetLabelFormat(xf);
    xa.SetShowGrid(true);
    xa.SetMinorGrid(1);
    ya.SetShowGrid(true);
    ya.SetGridStep(10);
    ya.Ticks().SetInside(1);
    xa.SetRange(fMin, fMax, true);
    ya.SetRange(0, 100, false);

    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0, 3);
    const int points = 3600;
    std::vector<std::vector<QPointF>> data(6);
    for (int c = 0; c < 6; ++c) {
        for (int i = 0; i < points; ++i) {
            const double f = std::pow(10.0, std::log10(fMin) + (std::log10(fMax) - std::log10(fMin)) * i / (points - 1));
            data[c].emplace_back(f, 20 + 8 * c + noise(rng));
        }
        ChartSeries& s = chart.Plot().AddSeries(QString::number(c + 1));
        s.Pen().SetColor(c < 3 ? 0xC00000u >> (8 * c) : 0xC0C000);
        s.SetSelectable(true);
        s.SetData(data[c]);
    }
    for (int n = 0; n < 1500; ++n) {
        ChartMarker& m = chart.Plot().AddMarker(QStringLiteral("M%1").arg(n));
        const QPointF& p = data[n % 3][size_t(n * 2 % points)];
        m.MoveTo(p.x(), p.y());
        m.SetStyle(6);
        m.SetSizeX(2);
        m.SetSizeY(2);
        m.SetColor(0xFF);
    }
    for (int k = 1; k <= 3; ++k)
        chart.Plot().AddMarker(QStringLiteral("P%1").arg(k)).MoveTo(data[0][size_t(k * 900)].x(), data[0][size_t(k * 900)].y());

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    const int runs = 40;

    // Full repaint after a change: re-map everything and paint it.
    auto repaint = [&](int) {
        xa.SetRange(fMin, fMax, true);
        QPainter p(&image);
        chart.DrawTo(p, size);
    };
    const double full = MedianMs(runs, repaint);
    const double fullCpu = MedianMs(runs, repaint, true);

    // A repaint with nothing changed (an expose): no re-mapping.
    const double expose = MedianMs(runs, [&](int) {
        QPainter p(&image);
        chart.DrawTo(p, size);
    });

    // The floor: the same points, already in whole pixels, drawn with bare
    // polylines onto a cleared image.
    std::vector<QPolygonF> pixels(6);
    for (int c = 0; c < 6; ++c)
        for (const QPointF& pt : data[c]) {
            const double x = plotRect.left() + (std::log10(pt.x()) - std::log10(fMin)) /
                                                   (std::log10(fMax) - std::log10(fMin)) * (plotRect.width() - 1);
            const double y = plotRect.bottom() - pt.y() / 100 * (plotRect.height() - 1);
            pixels[c] << QPointF(std::round(x), std::round(y));
        }
    auto bare = [&](int) {
        QPainter p(&image);
        p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        p.setPen(QPen(QColor(0, 0, 192), 1));
        for (int c = 0; c < 6; ++c)
            p.drawPolyline(pixels[c].constData(), int(pixels[c].size()));
    };
    const double floor = MedianMs(runs, bare);
    const double floorCpu = MedianMs(runs, bare, true);
    const double clear = MedianMs(runs, [&](int) {
        QPainter p(&image);
        p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    });

    // Pan: a new X range over the same curves, re-mapped for the next paint.
    const double span = std::log10(fMax / fMin) / 4;
    const double pan = MedianMs(200, [&](int i) {
        const double lo = std::log10(fMin) + span * (1 + std::sin(i * 0.1));
        xa.SetRange(std::pow(10.0, lo), std::pow(10.0, lo + span), true);
        chart.PrepareFrame();
    });
    const double panPaint = MedianMs(runs, [&](int i) {
        const double lo = std::log10(fMin) + span * (1 + std::sin(i * 0.1));
        xa.SetRange(std::pow(10.0, lo), std::pow(10.0, lo + span), true);
        QPainter p(&image);
        chart.DrawTo(p, size);
    });

    std::printf("full repaint 3840x2160, 6 x %d points + 1503 symbols: %.2f ms median (goal < 10 ms)\n", points, full);
    std::printf("repaint with nothing changed (expose):               %.2f ms median\n", expose);
    std::printf("bare drawPolyline of the same points (floor):        %.2f ms median\n", floor);
    std::printf("of which clearing the image:                         %.2f ms median\n", clear);
    std::printf("ratio full repaint / floor:                          %.2f\n", full / floor);
    std::printf("CPU time: repaint %.2f ms, floor %.2f ms, ratio %.2f\n", fullCpu, floorCpu, fullCpu / floorCpu);
    std::printf("pan: new X range re-mapped:                          %.3f ms median (goal < 2 ms)\n", pan);
    std::printf("pan including the repaint of the zoomed window:      %.2f ms median\n", panPaint);

    // Where the time of a full repaint goes.
    chart.Plot().RemoveMarkers(QString());
    const double noSymbols = MedianMs(runs, repaint);
    for (int c = 1; c <= 6; ++c)
        chart.Plot().RemoveSeries(QString::number(c));
    const double axesOnly = MedianMs(runs, repaint);
    std::printf("breakdown: without symbols %.2f ms, background and axes alone %.2f ms\n", noSymbols, axesOnly);
    return 0;
}
