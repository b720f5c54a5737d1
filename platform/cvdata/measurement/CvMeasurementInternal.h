#pragma once
// What the files of the measurement share beside its class: how a trace's
// detector bits map to the simulated receiver's detectors and the LISN phases.
#include <cstdint>
#include <vector>

#include "SimReceiver.h"

namespace cvmeas::detail {

// Detector bits in the order a trace holding several reads them: its level
// is the highest of them, so the peak family first.
inline constexpr corvana::sim::Detector kBitDetector[] = {
    corvana::sim::Detector::Peak,         corvana::sim::Detector::QuasiPeak, corvana::sim::Detector::Average,
    corvana::sim::Detector::Rms,          corvana::sim::Detector::CisprAverage, corvana::sim::Detector::CisprRms,
    corvana::sim::Detector::MinPeak,      corvana::sim::Detector::Sample,    corvana::sim::Detector::AutoPeak,
    corvana::sim::Detector::RmsAverage};

// Level difference of the LISN phases (the emission couples differently to
// each line): a fixed small spread per phase.
inline double phaseOffset(int bit)
{
    static const double offsets[] = {0.0, -1.5, -3.0, -2.0, -6.0, -0.8, -2.5};
    return bit >= 0 && bit < 7 ? offsets[bit] : -4.0;
}

// The bit indices of a phase set; {-1} for none (one measurement, no phase).
inline std::vector<int> phaseBits(int32_t phases)
{
    std::vector<int> bits;
    for (int b = 0; b < 31; ++b)
        if (phases & (1 << b))
            bits.push_back(b);
    if (bits.empty())
        bits.push_back(-1);
    return bits;
}

} // namespace cvmeas::detail
