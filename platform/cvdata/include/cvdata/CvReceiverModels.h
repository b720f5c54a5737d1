#pragma once
// What each receiver model can do: the scan setup adjusts values to it and
// the measurement's simulated receiver measures within it.
#include <vector>

#include "CvTypes.h"

namespace cvdata {

struct CvReceiverModel {
    QString family;
    QString model;
    QString identity;              // "model#serial#firmware"
    bool simulated = false;        // the built-in test receiver (no driver needed)
    bool analyzerSweep = false;    // offers measurement mode 1
    double minFrequency = 9e3;     // Hz
    double maxFrequency = 3e9;
    double preampMaxFrequency = 1e9;   // the preamplifier works below this
    std::vector<int32_t> receiverBandwidths;   // Hz, 6 dB (CISPR)
    std::vector<int32_t> analyzerBandwidths;   // Hz, negative = 3 dB
    std::vector<int32_t> attenuations;         // dB; -1 = automatic
    std::vector<int32_t> methods;              // communication methods of the family (method::)
    std::vector<int32_t> sweepPoints;
    int32_t maxRangePoints = 1'000'000;   // the most points one range of a scan may have
    double minMeasurementTime = 50e-6, maxMeasurementTime = 100;   // receiver scan, s
    double minSweepTime = 1e-3, maxSweepTime = 1000;              // analyzer sweep, s
    double minRefLevel = -30, maxRefLevel = 137;                  // dBµV
    int32_t inputs = 2;
    bool preselector = true;
};

// Every family and model the component offers, the simulated test receiver first.
const std::vector<CvReceiverModel>& ReceiverModels();
// The model of a family/model pair; the simulated test receiver when unknown.
const CvReceiverModel& FindReceiverModel(const QString& family, const QString& model);
// The CISPR bandwidth for a frequency (200 Hz, 9 kHz, 120 kHz, 1 MHz).
int32_t CisprBandwidth(double frequency);

} // namespace cvdata
