#pragma once
// The measurement the benchmarks run: 30 MHz to 1 GHz in one range, three
// traces (peak, quasi-peak, CISPR average) at 120 kHz.
#include "MeasurementPlan.h"
#include "ICvTraceSetup.h"

inline cvmeas::Plan benchPlan(size_t points)
{
    using namespace cvdata;
    cvmeas::Plan p;
    cvmeas::PlanRange r;
    r.start = 30e6;
    r.stop = 1e9;
    r.step = (r.stop - r.start) / double(points - 1);
    r.bandwidth = 120e3;
    r.measurementTime = 1e-3;
    p.ranges = {r};
    cvmeas::PlanLimitLine l;
    l.title = QStringLiteral("Class B");
    l.points = {{30e6, 30.0}, {230e6, 30.0}, {230e6, 37.0}, {1e9, 37.0}};
    p.limitLines = {l};
    p.traces = {{detector::Peak, detector::QuasiPeak, {0}},
                {detector::QuasiPeak, detector::QuasiPeak, {0}},
                {detector::CISPRAverage, detector::CISPRAverage, {0}}};
    return p;
}
