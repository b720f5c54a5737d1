#pragma once
// What a fuzzed reader read, drawn on the real chart as the scan graph draws
// it (curves for traces, references and limit lines, peak symbols, the level
// axis of the document), so that a value that loads but cannot be drawn is
// found by the fuzzer too.  Drawn into an image, the chart's direct pixel
// path runs, as it does on the screen.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ChartWidget.h"
#include "CorvanaError.h"

namespace cvdata::fuzz {

struct ChartScene {
    bool logFrequency = true;
    double yMin = 0, yMax = 100;
    std::vector<std::vector<QPointF>> traces;
    std::vector<std::pair<std::vector<QPointF>, int>> limits;   // points, interpolation
    std::vector<QPointF> peaks;
};

inline void DrawOnChart(const ChartScene& s)
{
    static int argc = 1;
    static char name[] = "fuzzer";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;

    // The frequency axis spans what there is to draw, as a scan's would.
    double fMin = 0, fMax = 0;
    bool any = false;
    auto take = [&](const QPointF& p) {
        if (!std::isfinite(p.x()) || (s.logFrequency && p.x() <= 0) || p.x() >= 9e99)
            return;
        fMin = any ? std::min(fMin, p.x()) : p.x();
        fMax = any ? std::max(fMax, p.x()) : p.x();
        any = true;
    };
    for (const auto& t : s.traces)
        std::for_each(t.begin(), t.end(), take);
    for (const auto& l : s.limits)
        std::for_each(l.first.begin(), l.first.end(), take);
    std::for_each(s.peaks.begin(), s.peaks.end(), take);
    if (!any)
        fMin = 150e3, fMax = 1e9;
    if (!(fMax > fMin))
        fMax = fMin * 2 + 1;

    using namespace corvana::chart;
    ChartWidget chart;
    chart.resize(640, 400);
    try {
        chart.Plot().Axes().Item(1).SetRange(fMin, fMax, s.logFrequency);
        chart.Plot().Axes().Item(2).SetRange(s.yMin, s.yMax, false);
    } catch (const corvana::CorvanaError&) {
        return;   // the scan graph keeps its last range then; nothing to draw
    }
    chart.Layout().PlotRect().Position().Set(60, 40);
    chart.Layout().PlotRect().Size().Set(520, 320);
    int n = 0;
    for (const auto& t : s.traces) {
        ChartSeries& c = chart.Plot().AddSeries(QString::number(++n));
        c.SetLineMode(2);
        c.SetData(t);
    }
    n = 0;
    for (const auto& l : s.limits) {
        ChartSeries& c = chart.Plot().AddLimitSeries(QString::number(++n));
        c.SetInterpolation(l.second == 0 ? 0 : 1);
        c.SetData(l.first);
    }
    n = 0;
    for (const QPointF& p : s.peaks) {
        ChartMarker& m = chart.Plot().AddMarker(QStringLiteral("M") + QString::number(n++));
        m.SetStyle(6);
        m.MoveTo(p.x(), p.y());
        if (n > 1500)
            break;
    }
    QImage image(chart.size(), QImage::Format_RGB32);
    QPainter painter(&image);
    chart.DrawTo(painter, image.size());
}

// Draws one scene before the first input, so that what the font system
// sets up once (and keeps) is not taken for a leak of an input.
inline void WarmUpChart()
{
    ChartScene s;
    s.traces.push_back({{150e3, 40}, {1e9, 60}});
    s.peaks.push_back({1e6, 50});
    DrawOnChart(s);
}

} // namespace cvdata::fuzz
