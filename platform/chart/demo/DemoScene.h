#pragma once
// A prescan chart as the scan graph builds it (legends, readout, log axis
// 150 kHz - 1 GHz, three traces, two limit lines, markers and peaks), laid
// out in pixels the way the measurement window lays it out.
#include "Chart.h"

#include <array>
#include <vector>

namespace corvana::chart::demo {

struct DemoFacts {
    std::vector<QPointF> trace1;        // the MaxPeak trace
    std::array<QPointF, 3> markers{};   // where P1..P3 sit
    int peakCount = 0;
};

DemoFacts BuildDemoScene(ChartControl& chart, int widthPx, int heightPx);

} // namespace corvana::chart::demo
