#pragma once
// The peak search over the traces of a measurement.
#include <cstddef>
#include <functional>
#include <vector>

namespace cvmeas {

struct PeakSearchSettings {
    int mode = 0;              // 0 by peak excursion, 1 the highest point per subrange
    int maxPeaks = 25;
    double excursion = 6.0;    // dB
    double margin = 6.0;       // dB: peaks within this distance below the limit count too
};

struct PeakCandidate {
    int trace;                 // from 1
    size_t point;
    double frequency;
    double level;
    double limit;              // 9E+99: none
};

struct PeakSearchInput {
    const double* freqs = nullptr;
    size_t count = 0;
    std::vector<const double*> traces;                 // levels per trace (9E+99 = no value)
    std::function<double(int trace, double f)> limit;  // 9E+99 where none
    std::vector<std::pair<double, double>> subranges;  // mode 1: [start, stop] each
};

// Peaks ordered by frequency (then trace).  Mode 0 takes every maximum that
// rises the excursion above the valleys on both sides; mode 1 the highest
// point of each trace in each subrange.  Then the acceptance margin drops
// what lies more than the margin below its limit (points without a limit
// stay), and only the maxPeaks strongest remain: closest to (or furthest
// over) the limit first, by level where there is no limit.
std::vector<PeakCandidate> FindPeaks(const PeakSearchInput& in, const PeakSearchSettings& s);

// Subranges for mode 1: `count` pieces of [start, stop], equal on a
// logarithmic or a linear axis.
std::vector<std::pair<double, double>> SplitRange(double start, double stop, int count, bool logarithmic);

} // namespace cvmeas
