#pragma once
// Time-domain model of the weighting detectors of a measuring receiver.
//
// The quasi-peak detector is a diode detector with a charge and a discharge
// time constant followed by a critically damped meter.  The charge time
// constant of the CISPR bands is defined by what the detector does with a
// sine wave: the time its output needs to reach 63 % of its final value
// after a constant sine is applied.  A diode conducts only near the crests of
// the sine, so the RC product behind that figure is much shorter than the
// figure itself and the detector charges far faster from an isolated pulse
// than a linear RC on the envelope would suggest.  The model here charges
// with the mean diode current over one carrier cycle and calibrates its RC
// against the sine definition; everything else follows from the model.
//
// The detector readings of a pulse train relative to its peak reading are
// derived once per bandwidth and then applied by table look-up.
#include <array>
#include <cstddef>
#include <vector>

namespace corvana::sim {

// The CISPR frequency bands with their standard receiver parameters.
enum class CisprBand { A, B, CD, E };

struct BandParameters {
    CisprBand band;
    double bandwidth6dB;     // Hz, the standard resolution bandwidth
    double chargeTime;       // s, 63 % rise after a constant sine is applied
    double dischargeTime;    // s, fall to 37 % after the input is removed
    double meterTime;        // s, mechanical time constant of the meter
    double averageMeterTime; // s, meter of the CISPR-average detector
};

BandParameters bandParameters(CisprBand band);
CisprBand bandOf(double frequency);

// Impulse bandwidth of the Gaussian-shaped IF filter with the given 6 dB
// bandwidth: the peak reading of an impulse scales with it.
double impulseBandwidth(double bandwidth6dB);
// Equivalent noise bandwidth of the same filter (power): noise scales with it.
double noiseBandwidth(double bandwidth6dB);

// Mean current of a half-wave diode detector over one carrier cycle, per
// unit crest voltage, as a function of the ratio of the capacitor voltage to
// the crest voltage (0 when the diode no longer conducts).
double diodeCharge(double ratio);

// The quasi-peak detector of one band at one bandwidth: RC calibrated from
// the charge time, readings of pulse trains and of noise.
class QuasiPeakModel {
public:
    QuasiPeakModel(const BandParameters& band, double bandwidth6dB);

    const BandParameters& band() const { return m_band; }
    double bandwidth6dB() const { return m_bw6; }
    double impulseBandwidth() const { return m_bimp; }
    // RC product of the diode charge path that meets the 63 % definition.
    double chargeRc() const { return m_rc; }
    // Final detector output for a constant sine of crest 1.
    double sineSteadyState() const { return m_sineSteady; }

    // Highest repetition frequency treated as separate pulses (above it the
    // pulse train is resolved into spectral lines).
    double maxPulseRate() const { return m_bimp / 2.0; }

    // Quasi-peak reading / peak reading of a pulse train; prf <= 0 means an
    // isolated pulse.  Table look-up, interpolated in log(prf).
    double quasiPeakWeight(double prf) const;
    // CISPR-average reading / peak reading of the same pulse train.
    double averageWeight(double prf) const;

    // Readings of Gaussian noise relative to its rms reading.
    double noiseQuasiPeak() const { return m_noiseQp; }
    static double noiseAverage(); // mean of the Rayleigh envelope: 0.886

    // Direct time-domain simulation (the tables are built from it); the
    // weight relative to the peak reading, sine-normalised.
    double simulateQuasiPeak(double prf) const;
    double simulateAverage(double prf) const;

    // Time for the detector output to reach 63 % of its final value with a
    // constant sine at its input, for a given RC (used for calibration).
    static double sineRiseTime(double rc, double dischargeTime);

    // The reading after measuring for a time T, as a fraction of the settled
    // reading: the detector chain (charge, discharge, meter) starts from rest
    // at the start of T, the first pulse of a train arrives at that start, and
    // the reading is the highest indication within T.  Pulse trains by their
    // repetition frequency (prf <= 0: an isolated pulse, read as 1 Hz); a
    // steady sine or noise (a signal whose envelope does not pulse) by the
    // sine forms.  Table look-up, interpolated in log(prf) and log(T).
    double quasiPeakTimeFactor(double prf, double seconds) const;
    double averageTimeFactor(double prf, double seconds) const;
    double sineQuasiPeakTimeFactor(double seconds) const;
    double sineAverageTimeFactor(double seconds) const;
    // The shortest measurement time after which every pulse train of 1 Hz to
    // 1 kHz and a sine read within 0.1 dB of their settled readings.
    double quasiPeakSettleTime() const { return m_qpSettle; }
    double averageSettleTime() const { return m_avSettle; }

private:
    double detectorRate(double v, double e) const;
    double trainEnvelope(double t, double period) const;
    double pulseMapStep(double v0, double period, double* meanOut) const;
    double steadyPulseStart(double period) const;
    double meterReadingPeriodic(double period, double vStart) const;
    double isolatedPulseReading() const;
    double computeNoiseQuasiPeak() const;
    double lookup(const std::vector<double>& table, double prf) const;
    void buildTimeResponse();
    std::vector<double> quasiPeakFromRest(double prf, const std::vector<double>& window) const;
    std::vector<double> averageFromRest(double prf) const;
    std::vector<double> sineQuasiPeakFromRest() const;
    std::vector<double> sineAverageFromRest() const;
    double timeLookup(const std::vector<std::vector<double>>& rows, double prf, double seconds) const;
    static double rowLookup(const std::vector<double>& row, double seconds);
    static double settleTime(const std::vector<double>& row);

    BandParameters m_band;
    double m_bw6;
    double m_bimp;
    double m_rc = 0.0;
    double m_sineSteady = 1.0;
    double m_noiseQp = 1.0;
    double m_logMin = 0.0;    // log10 of the lowest tabulated prf
    double m_logStep = 0.125; // decades per table step
    std::vector<double> m_qpTable;
    std::vector<double> m_avTable;
    double m_qpIsolated = 0.0;
    double m_avIsolated = 0.0;

    // Time response: rows of readings(T) / settled reading on a grid of
    // log10(T) from kTimeLogMin in steps of kTimeLogStep, one row per prf of
    // m_timePrfLog (decades, from 0 = 1 Hz).
    std::vector<double> m_timePrfLog;
    std::vector<std::vector<double>> m_qpTime, m_avTime;
    std::vector<double> m_qpSineTime, m_avSineTime;
    double m_qpSettle = 0.0, m_avSettle = 0.0;
};

// One shared model per band and bandwidth, built on first use.
const QuasiPeakModel& quasiPeakModel(CisprBand band, double bandwidth6dB);

} // namespace corvana::sim
