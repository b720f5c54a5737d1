#pragma once
// What a measurement takes from its scan setup, in plain values: the
// frequency grid, the receiver settings per range, the traces with their
// detectors and limit lines, the unit and the transducer.  The measuring
// engine, the peak search and the file work on this; the scan setup object
// is read once into it.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace cvmeas {

// The 6 dB bandwidth of a resolution bandwidth as the component gives it:
// negative values are 3 dB bandwidths, of the Gaussian filter whose 6 dB
// bandwidth is sqrt(2) times larger; 0 or no value gives the fallback.
inline double SixDbBandwidth(int32_t rbw, double fallback)
{
    if (rbw == 0 || rbw == INT32_MAX)
        return fallback;
    return rbw < 0 ? -double(rbw) * 1.4142135623730951 : double(rbw);
}

struct PlanRange {
    double start = 150e3;
    double stop = 30e6;
    double step = 4.5e3;        // Hz (linear steps)
    double stepPercent = 0.0;   // % (logarithmic steps); used when stepMode is 1
    int stepMode = 0;           // 0 linear, 1 logarithmic, 2 by bandwidth
    double bandwidth = 9e3;     // Hz, 6 dB
    double measurementTime = 1e-3; // s
    int attenuation = 10;       // dB (-1 automatic)
    int preamp = 0;             // 0 off, 1 on
    int preselector = 1;
    int input = 1;
};

struct PlanLimitLine {
    QString title;
    QString fileName;
    int interpolation = 0;      // 0 over log frequency, 1 over linear frequency
    std::vector<std::pair<double, double>> points; // frequency, level
    double levelAt(double frequency) const;        // 9E+99 outside
};

struct PlanTrace {
    int32_t detector = 1;       // detector bit set of the prescan
    int32_t finalDetector = 2;  // of the final measurement
    std::vector<int> limitLines; // indexes into Plan::limitLines, in column order
};

struct Plan {
    int measurementMode = 0;    // 0 receiver scan, 1 analyzer sweep
    std::vector<PlanRange> ranges;
    std::vector<PlanTrace> traces;
    std::vector<PlanLimitLine> limitLines;
    QString unitText = QStringLiteral("dBµV");
    double unitOffset = 0.0;    // added to the receiver's dBµV (e.g. -107 for dBm)
    bool logFrequencyAxis = true;
    int yAxisMode = 0;
    double yMinimum = 0.0;
    double yMaximum = 100.0;
    double finalMeasurementTime = 1.0;
    QString testStandard;
    QString setupFileName;
    // Transducer: name and factor (dB) as a function of frequency; breaks
    // are the frequencies where a transducer set switches to its next range.
    QString transducerName;
    std::function<double(double)> transducer;  // empty: none
    std::vector<double> transducerBreaks;
    QStringList transducerBreakTexts;          // one per break
    int32_t lisnPhases = 0;                    // bit set of the phases measured; 0 no LISN

    int traceCount() const { return int(traces.size()); }
    double start() const { return ranges.empty() ? 0.0 : ranges.front().start; }
    double stop() const { return ranges.empty() ? 0.0 : ranges.back().stop; }
};

// Most points a measurement takes (each costs 8 bytes per trace and the
// frequency): ten million, 320 MB with three traces.
inline constexpr size_t kMaxGridPoints = 10'000'000;

// The frequency grid of the plan, ascending, without duplicates at the
// range joints; rangeStarts[i] is the first point of range i.  False (and
// an empty grid) when the plan asks for more than kMaxGridPoints.
bool BuildGrid(const Plan& plan, std::vector<double>& freqs, std::vector<size_t>& rangeStarts);

} // namespace cvmeas
