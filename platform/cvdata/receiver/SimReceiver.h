#pragma once
// The simulated test receiver: a reproducible equipment under test and the
// measuring physics of a receiver's front end and detectors.
//
// Levels are in dBµV at the receiver input, as a receiver displays them (the
// rms value of a sine).  The equipment under test emits narrowband lines
// (clock harmonics, spurs) and impulsive broadband noise (pulse trains with a
// repetition frequency and a trapezoidal spectrum).  The front end adds the
// thermal noise of its noise figure (attenuation and preamplifier included)
// in the noise bandwidth of the resolution filter.  Each detector reads the
// sum of what falls into the filter:
//   - a steady line reads the same on every detector;
//   - noise scales with 10 log of the bandwidth, impulses with 20 log;
//   - a pulse train reads peak >= quasi-peak >= CISPR-average, the
//     quasi-peak weighting taken from the time-domain detector model.
// Everything random is drawn from a hash of (seed, frequency, pass,
// detector), so the same seed gives the same scan in any order of points.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CisprDetector.h"

namespace corvana::sim {

// The detectors, in the bit order of the data component's detector sets.
enum class Detector : int {
    Peak = 0,
    QuasiPeak = 1,
    Average = 2,
    Rms = 3,
    CisprAverage = 4,
    CisprRms = 5,
    MinPeak = 6,
    Sample = 7,
    AutoPeak = 8,
    RmsAverage = 9,
};
inline constexpr int kDetectorCount = 10;

struct Line {
    double frequency; // Hz
    double level;     // dBµV (rms)
};

// A periodic pulse train with a trapezoidal spectrum: its spectral density
// is flat up to corner1, falls 20 dB/decade to corner2 and 40 dB/decade
// above.  Resolved as pulses while the repetition frequency is below half the
// impulse bandwidth, as spectral lines at its harmonics above.
struct PulseSource {
    double prf;       // Hz
    double density;   // dBµV/MHz below corner1
    double corner1;   // Hz
    double corner2;   // Hz
};

struct Eut {
    uint64_t seed = 0;
    std::vector<Line> lines;         // sorted by frequency
    std::vector<PulseSource> pulses;

    // A typical product: switching regulator, commutator motor, clock
    // harmonics and a few spurs, all drawn from the seed.
    static Eut generate(uint64_t seed);
};

struct Setting {
    double bandwidth6dB = 9e3;    // Hz
    double attenuation = 10.0;    // dB
    bool preamp = false;
    // Without the preselector the mixer sees the whole band, not only the
    // signals near the tuned frequency: it overloads 10 dB earlier.
    bool preselector = true;
    double measurementTime = 1e-3; // s per point
};

class SimReceiver {
public:
    explicit SimReceiver(Eut eut = Eut::generate(1));

    const Eut& eut() const { return m_eut; }
    void setEut(Eut eut);
    // Tests switch the front-end noise off to look at a signal alone.
    void setNoiseEnabled(bool on) { m_noise = on; }

    // Measures n points of ascending frequency with one setting.  out[k][i]
    // receives the level of detector dets[k] at point i; overload[i] (when
    // given) whether the input was beyond the mixer's range there.  Returns
    // the number of points measured: fewer than n when the connection is
    // lost on the way (then nothing more is measured until reconnect()).
    size_t measure(const double* freqs, size_t n, const Setting& setting, const Detector* dets,
                   size_t detectorCount, uint64_t pass, double* const* out, bool* overload = nullptr);
    // One point, one detector (tuning, final measurement, tests).
    double measureOne(double frequency, const Setting& setting, Detector det, uint64_t pass = 0,
                      bool* overload = nullptr);

    // The rms level of the front end's own noise in the setting's bandwidth.
    double noiseLevel(double frequency, const Setting& setting) const;
    // Noise figure of the front end in dB (attenuator and preamplifier).
    static double noiseFigure(double frequency, const Setting& setting);

    // Simulated time: each point costs its measurement time plus settling.
    static double pointTime(const Setting& setting);
    double simulatedTime() const { return m_time; }
    void resetSimulatedTime() { m_time = 0.0; }

    // Fault injection for tests and demonstrations.
    void injectLostConnection(long afterPoints); // < 0: never
    bool connected() const { return m_connected; }
    void reconnect();
    void injectOverload(double start, double stop);
    void clearInjectedOverload() { m_overloadRanges.clear(); }

    // Input level (dBµV) at which the mixer is overdriven, attenuation and
    // preamplifier taken into account.
    static double overloadLevel(const Setting& setting);

private:
    void compute(const double* freqs, size_t n, const Setting& setting, const Detector* dets, size_t detectorCount,
                 uint64_t pass, double* const* out, bool* overload, size_t offset) const;
    Eut m_eut;
    bool m_noise = true;
    bool m_connected = true;
    long m_lostAfter = -1;
    double m_time = 0.0;
    std::vector<std::pair<double, double>> m_overloadRanges;
};

} // namespace corvana::sim
