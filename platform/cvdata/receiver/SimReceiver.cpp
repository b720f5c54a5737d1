#include "SimReceiver.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <thread>

namespace corvana::sim {

namespace {

constexpr double kLn2 = std::numbers::ln2;

// splitmix64: a good 64-bit mixer; the counter-based draws below hash the
// point's identity, so no generator state travels between points.
inline uint64_t mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

inline double uniform(uint64_t h)
{
    // (0, 1): never 0, so logarithms stay finite.
    return (double(h >> 11) + 0.5) * (1.0 / 9007199254740992.0);
}

class Draws {
public:
    Draws(uint64_t seed, double f, uint64_t pass)
        : m_state(mix(seed ^ mix(std::bit_cast<uint64_t>(f)) ^ mix(pass * 0x632BE59BD9B4E019ULL))) {}
    double next() { m_state = mix(m_state); return uniform(m_state); }
    // Approximately standard normal (sum of four uniforms), bounded.
    double normal() { return (next() + next() + next() + next() - 2.0) * 1.7320508075688772; }

private:
    uint64_t m_state;
};

// A small seeded generator for building the equipment under test.
class Rng {
public:
    explicit Rng(uint64_t seed) : m_state(mix(seed)) {}
    double uniform(double lo, double hi) { m_state = mix(m_state); return lo + (hi - lo) * corvana::sim::uniform(m_state); }
    int pick(int n) { return std::min(n - 1, int(uniform(0.0, double(n)))); }

private:
    uint64_t m_state;
};

inline double dbToLin(double db) { return std::pow(10.0, db / 20.0); }

double cisprRmsCorner(CisprBand band)
{
    switch (band) {
    case CisprBand::A: return 10.0;
    case CisprBand::B: return 100.0;
    default: return 1000.0;
    }
}

// What one pulse source contributes at one bandwidth in one band: either
// pulse weights per detector (relative to the peak reading) or lines.
struct SourceWeights {
    bool lines = false;
    std::array<double, kDetectorCount> w{};
};

// What one pulse source contributes, read for the measurement time T: the
// weighting detectors start from rest at each point, so a short time reads
// low (their time response); the others read at once.
SourceWeights sourceWeights(const PulseSource& p, CisprBand band, double bw6, double seconds)
{
    SourceWeights s;
    const QuasiPeakModel& m = quasiPeakModel(band, bw6);
    if (p.prf > m.maxPulseRate()) {
        s.lines = true;
        return s;
    }
    const double bimp = m.impulseBandwidth();
    const double rmsW = std::min(1.0, std::sqrt(p.prf / (std::sqrt(2.0) * bimp)));
    const double cav = m.averageWeight(p.prf);
    const double fc = cisprRmsCorner(band);
    double crms = p.prf >= fc ? rmsW : std::min(1.0, std::sqrt(fc / (std::sqrt(2.0) * bimp))) * (p.prf / fc);
    crms = std::max(crms, cav);
    s.w[int(Detector::Peak)] = 1.0;
    s.w[int(Detector::AutoPeak)] = 1.0;
    s.w[int(Detector::QuasiPeak)] = m.quasiPeakWeight(p.prf);
    s.w[int(Detector::Average)] = std::min(1.0, p.prf / bimp);
    s.w[int(Detector::Rms)] = rmsW;
    s.w[int(Detector::CisprAverage)] = cav;
    s.w[int(Detector::CisprRms)] = crms;
    s.w[int(Detector::RmsAverage)] = crms;
    s.w[int(Detector::MinPeak)] = 0.0;
    s.w[int(Detector::Sample)] = s.w[int(Detector::Average)];
    s.w[int(Detector::QuasiPeak)] *= m.quasiPeakTimeFactor(p.prf, seconds);
    const double av = m.averageTimeFactor(p.prf, seconds);
    for (Detector d : {Detector::CisprAverage, Detector::CisprRms, Detector::RmsAverage})
        s.w[int(d)] *= av;
    return s;
}

// The same for a signal whose envelope does not pulse (a steady line, noise).
std::array<double, kDetectorCount> steadyTimeFactors(CisprBand band, double bw6, double seconds)
{
    const QuasiPeakModel& m = quasiPeakModel(band, bw6);
    std::array<double, kDetectorCount> f;
    f.fill(1.0);
    f[int(Detector::QuasiPeak)] = m.sineQuasiPeakTimeFactor(seconds);
    const double av = m.sineAverageTimeFactor(seconds);
    for (Detector d : {Detector::CisprAverage, Detector::CisprRms, Detector::RmsAverage})
        f[int(d)] = av;
    return f;
}

// Spectral density (µV/Hz, display units) of a pulse source at f.
inline double density(double s0, const PulseSource& p, double f)
{
    return s0 / ((1.0 + f / p.corner1) * (1.0 + f / p.corner2));
}

} // namespace

Eut Eut::generate(uint64_t seed)
{
    Eut e;
    e.seed = seed;
    Rng rng(seed);

    // Switching regulator: a fast pulse train, resolved into harmonics in
    // every band; about 80 dBµV at its fundamental.
    const double fsw = rng.uniform(60e3, 140e3);
    e.pulses.push_back({fsw, 100.0 + 20.0 * std::log10(1e5 / fsw) + rng.uniform(-3, 3),
                        rng.uniform(250e3, 450e3), rng.uniform(3e6, 8e6)});
    // Commutator motor: sparks at twice the mains frequency.
    e.pulses.push_back({100.0, rng.uniform(66.0, 74.0), rng.uniform(2e6, 4e6), rng.uniform(60e6, 100e6)});
    // A digital bus: bursts at a few kHz.
    e.pulses.push_back({rng.uniform(1e3, 5e3), rng.uniform(46.0, 54.0), rng.uniform(20e6, 40e6),
                        rng.uniform(200e6, 400e6)});

    // Clock harmonics up to 1 GHz, odd ones stronger.
    static const double clocks[] = {8e6, 10e6, 12e6, 16e6, 20e6, 24e6, 25e6, 27e6, 33.333e6, 40e6, 48e6, 50e6};
    const double f0 = clocks[rng.pick(int(std::size(clocks)))];
    const double l0 = rng.uniform(40.0, 48.0);
    for (int n = 1; n * f0 <= 1.2e9; ++n) {
        if (rng.uniform(0, 1) < 0.15)
            continue; // cancelled by the board layout
        const double level = l0 - 10.0 * std::log10(double(n)) + (n % 2 ? 4.0 : -4.0) + rng.uniform(-4, 4);
        e.lines.push_back({n * f0, level});
    }
    // A second, weaker oscillator and a few spurs.
    const double f1 = rng.uniform(3e6, 7e6);
    for (int n = 1; n * f1 <= 300e6; ++n)
        if (n % 3 == 1)
            e.lines.push_back({n * f1, rng.uniform(18.0, 30.0) - 6.0 * std::log10(double(n))});
    for (int i = 0; i < 6; ++i)
        e.lines.push_back({rng.uniform(30e6, 1e9), rng.uniform(22.0, 38.0)});
    for (int i = 0; i < 3; ++i)
        e.lines.push_back({rng.uniform(200e3, 25e6), rng.uniform(35.0, 55.0)});
    std::sort(e.lines.begin(), e.lines.end(), [](const Line& a, const Line& b) { return a.frequency < b.frequency; });
    return e;
}

SimReceiver::SimReceiver(Eut eut) : m_eut(std::move(eut))
{
    std::sort(m_eut.lines.begin(), m_eut.lines.end(),
              [](const Line& a, const Line& b) { return a.frequency < b.frequency; });
}

void SimReceiver::setEut(Eut eut)
{
    m_eut = std::move(eut);
    std::sort(m_eut.lines.begin(), m_eut.lines.end(),
              [](const Line& a, const Line& b) { return a.frequency < b.frequency; });
}

double SimReceiver::noiseFigure(double frequency, const Setting& setting)
{
    // Receiver alone: 9 dB, worse at the lowest frequencies and above 1 GHz.
    double nfRx = 9.0;
    if (frequency < 150e3)
        nfRx += 6.0;
    else if (frequency > 1e9)
        nfRx += 3.0;
    double f = std::pow(10.0, nfRx / 10.0);
    if (setting.preamp) {
        const double g = std::pow(10.0, 20.0 / 10.0); // 20 dB gain
        const double fPre = std::pow(10.0, 4.0 / 10.0); // 4 dB noise figure
        f = fPre + (f - 1.0) / g;
    }
    // A passive attenuator's noise factor is its loss.
    f *= std::pow(10.0, std::max(0.0, setting.attenuation) / 10.0);
    return 10.0 * std::log10(f);
}

double SimReceiver::noiseLevel(double frequency, const Setting& setting) const
{
    // kT = -174 dBm/Hz; 0 dBm = 107 dBµV at 50 ohms.
    return -67.0 + 10.0 * std::log10(noiseBandwidth(setting.bandwidth6dB)) + noiseFigure(frequency, setting);
}

double SimReceiver::pointTime(const Setting& setting)
{
    // Measurement time plus the synthesiser's settling per step.
    return std::max(0.0, setting.measurementTime) + 50e-6;
}

double SimReceiver::overloadLevel(const Setting& setting)
{
    // Mixer: +3 dBm (110 dBµV); preamplifier input: 90 dBµV.
    const double att = std::max(0.0, setting.attenuation);
    double limit = 110.0 + att - (setting.preamp ? 20.0 : 0.0);
    if (setting.preamp)
        limit = std::min(limit, 90.0 + att);
    if (!setting.preselector)
        limit -= 10.0;
    return limit;
}

void SimReceiver::injectLostConnection(long afterPoints)
{
    m_lostAfter = afterPoints;
}

void SimReceiver::reconnect()
{
    m_connected = true;
    m_lostAfter = -1;
}

void SimReceiver::injectOverload(double start, double stop)
{
    m_overloadRanges.emplace_back(std::min(start, stop), std::max(start, stop));
}

size_t SimReceiver::measure(const double* freqs, size_t n, const Setting& setting, const Detector* dets,
                            size_t detectorCount, uint64_t pass, double* const* out, bool* overload)
{
    if (!m_connected)
        return 0;
    size_t count = n;
    if (m_lostAfter >= 0) {
        if (size_t(m_lostAfter) <= n) {
            // The connection drops after this many more points.
            count = size_t(m_lostAfter);
            m_connected = false;
            m_lostAfter = -1;
        } else {
            m_lostAfter -= long(n);
        }
    }

    // Every point is independent of the others (its noise is a hash of its
    // frequency), so large blocks are split over a few threads with results
    // identical to one thread.
    const size_t chunk = 8192;
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads = std::min<size_t>({size_t(std::min(hw, 4u)), (count + chunk - 1) / chunk});
    if (threads <= 1) {
        compute(freqs, count, setting, dets, detectorCount, pass, out, overload, 0);
    } else {
        // The calling thread measures the first share itself.
        std::vector<std::thread> pool;
        const size_t per = (count + threads - 1) / threads;
        for (size_t t = 1; t < threads; ++t) {
            const size_t from = t * per;
            if (from >= count)
                break;
            const size_t len = std::min(per, count - from);
            pool.emplace_back([=, this] { compute(freqs, len, setting, dets, detectorCount, pass, out, overload, from); });
        }
        compute(freqs, std::min(per, count), setting, dets, detectorCount, pass, out, overload, 0);
        for (auto& th : pool)
            th.join();
    }
    m_time += double(count) * pointTime(setting);
    return count;
}

void SimReceiver::compute(const double* freqsAll, size_t n, const Setting& setting, const Detector* dets,
                          size_t detectorCount, uint64_t pass, double* const* out, bool* overload, size_t offset) const
{
    const double* freqs = freqsAll + offset;
    const double bw = std::max(1.0, setting.bandwidth6dB);
    const double bimp = impulseBandwidth(bw);
    const double a = 4.0 * kLn2 / (bw * bw); // |H(df)| = exp(-a df^2)
    const double a2 = 2.0 * a;               // the same for power
    const double span = 3.0 * bw;
    const double nSamples = std::max(1.0, setting.measurementTime * bimp);
    const double invSqrtN = 1.0 / std::sqrt(nSamples);
    const double invN = 1.0 / nSamples;
    const double lnN = std::log(nSamples);
    const double limitDb = overloadLevel(setting);
    const double limitLin = dbToLin(limitDb);

    unsigned need = 1u << int(Detector::Peak) | 1u << int(Detector::QuasiPeak);
    for (size_t k = 0; k < detectorCount; ++k)
        need |= 1u << int(dets[k]);
    if (need & (1u << int(Detector::Average) | 1u << int(Detector::Sample)))
        need |= 1u << int(Detector::CisprAverage);

    // Per band: pulse weights of each source and the noise level.
    struct BandData {
        bool ready = false;
        std::vector<SourceWeights> weights;
        double noise = 0.0; // rms, µV
        double qpNoise = 1.0;
        std::array<double, kDetectorCount> steadyTime{}; // time response to steady signals, power
    };
    std::array<BandData, 4> bands;
    std::vector<double> s0(m_eut.pulses.size());
    for (size_t j = 0; j < s0.size(); ++j)
        s0[j] = dbToLin(m_eut.pulses[j].density) * 1e-6; // per MHz -> per Hz

    // exp(-a2 prf^2) per source: the filter weight's ratio step between harmonics.
    std::vector<double> harmonicStep(m_eut.pulses.size());
    for (size_t j = 0; j < harmonicStep.size(); ++j)
        harmonicStep[j] = std::exp(-a2 * m_eut.pulses[j].prf * m_eut.pulses[j].prf);

    const std::vector<Line>& lines = m_eut.lines;
    std::vector<double> linePower(lines.size());
    for (size_t j = 0; j < lines.size(); ++j)
        linePower[j] = std::pow(10.0, lines[j].level / 10.0);
    size_t lo = 0;
    if (n > 0)
        lo = size_t(std::lower_bound(lines.begin(), lines.end(), freqs[0] - span,
                                     [](const Line& l, double f) { return l.frequency < f; })
                    - lines.begin());

    for (size_t i = 0; i < n; ++i) {
        const double f = freqs[i];
        const CisprBand band = bandOf(f);
        BandData& bd = bands[int(band)];
        if (!bd.ready) {
            bd.ready = true;
            bd.weights.reserve(m_eut.pulses.size());
            for (const PulseSource& p : m_eut.pulses)
                bd.weights.push_back(sourceWeights(p, band, bw, setting.measurementTime));
            bd.noise = dbToLin(noiseLevel(f, setting));
            bd.qpNoise = quasiPeakModel(band, bw).noiseQuasiPeak();
            const auto tf = steadyTimeFactors(band, bw, setting.measurementTime);
            for (int d = 0; d < kDetectorCount; ++d)
                bd.steadyTime[size_t(d)] = tf[size_t(d)] * tf[size_t(d)];
        }

        // Steady power (lines) is read alike by every detector.
        double steady = 0.0, strongest = 0.0;
        while (lo < lines.size() && lines[lo].frequency < f - span)
            ++lo;
        for (size_t j = lo; j < lines.size() && lines[j].frequency <= f + span; ++j) {
            const double d = f - lines[j].frequency;
            strongest = std::max(strongest, linePower[j]);
            steady += linePower[j] * std::exp(-a2 * d * d);
        }

        std::array<double, kDetectorCount> pulse{};
        for (size_t j = 0; j < m_eut.pulses.size(); ++j) {
            const PulseSource& p = m_eut.pulses[j];
            const double s = density(s0[j], p, f);
            const SourceWeights& w = bd.weights[j];
            if (w.lines) {
                // Harmonics k * prf near f; each line's rms is S * prf.  The
                // filter weights of neighbouring harmonics follow from one
                // another: g(k+1) = g(k) r(k), r(k+1) = r(k) q.
                const double amp2 = (s * p.prf) * (s * p.prf);
                strongest = std::max(strongest, amp2);
                const double k0 = std::max(1.0, std::ceil((f - span) / p.prf));
                const double k1 = std::floor((f + span) / p.prf);
                if (k0 <= k1) {
                    const double d0 = f - k0 * p.prf; // distance to the first harmonic (>= -span)
                    double g = std::exp(-a2 * d0 * d0);
                    double r = std::exp(a2 * 2.0 * d0 * p.prf) * harmonicStep[j];
                    const double q = harmonicStep[j] * harmonicStep[j];
                    double sum = 0.0;
                    for (double k = k0; k <= k1; k += 1.0) {
                        sum += g;
                        g *= r;
                        r *= q;
                    }
                    steady += amp2 * sum;
                }
            } else {
                const double peak = s * bimp;
                strongest = std::max(strongest, peak * peak);
                for (int d = 0; d < kDetectorCount; ++d)
                    if (need & (1u << d)) {
                        const double v = peak * w.w[d];
                        pulse[d] += v * v;
                    }
            }
        }

        std::array<double, kDetectorCount> noise{};
        if (m_noise) {
            Draws draws(m_eut.seed, f, pass);
            const double rn = bd.noise;
            const double z = draws.normal();
            const double u = draws.next();
            auto rel = [&](double c) { return std::max(0.05, 1.0 + c * invSqrtN * z); };
            // The highest of N Rayleigh samples: its square is the highest of
            // N unit exponentials; for many samples the Gumbel form of it.
            const double x2 = nSamples < 16.0 ? -std::log1p(-std::pow(u, invN)) : lnN - std::log(-std::log(u));
            noise[int(Detector::Peak)] = rn * std::sqrt(std::max(0.0, x2));
            noise[int(Detector::AutoPeak)] = noise[int(Detector::Peak)];
            noise[int(Detector::QuasiPeak)] = rn * bd.qpNoise * rel(0.15);
            noise[int(Detector::Average)] = rn * QuasiPeakModel::noiseAverage() * rel(0.52);
            noise[int(Detector::CisprAverage)] = noise[int(Detector::Average)];
            noise[int(Detector::Rms)] = rn * rel(0.5);
            noise[int(Detector::CisprRms)] = noise[int(Detector::Rms)];
            noise[int(Detector::RmsAverage)] = noise[int(Detector::Rms)];
            if (need & (1u << int(Detector::MinPeak)))
                noise[int(Detector::MinPeak)] = rn * std::sqrt(-std::log(draws.next()) * invN);
            if (need & (1u << int(Detector::Sample)))
                noise[int(Detector::Sample)] = rn * std::sqrt(-std::log(draws.next()));
        }

        // Powers.  The order peak >= quasi-peak >= average of settled
        // readings comes from the weights themselves.  The rms detectors and
        // a sample read from the same envelope as the peak detector, whose
        // highest point bounds them (their noise draws are independent).
        std::array<double, kDetectorCount> total{};
        for (int d = 0; d < kDetectorCount; ++d)
            if (need & (1u << d))
                total[d] = (steady + noise[d] * noise[d]) * bd.steadyTime[size_t(d)] + pulse[d];
        const double pk = total[int(Detector::Peak)];
        for (Detector d : {Detector::Rms, Detector::CisprRms, Detector::RmsAverage, Detector::MinPeak, Detector::Sample})
            total[int(d)] = std::min(total[int(d)], pk);
        total[int(Detector::AutoPeak)] = pk;

        for (size_t k = 0; k < detectorCount; ++k)
            out[k][offset + i] = 10.0 * std::log10(std::max(total[int(dets[k])], 1e-24));
        if (overload) {
            bool ovl = strongest > limitLin * limitLin;
            for (const auto& r : m_overloadRanges)
                if (f >= r.first && f <= r.second)
                    ovl = true;
            overload[offset + i] = ovl;
        }
    }
}

double SimReceiver::measureOne(double frequency, const Setting& setting, Detector det, uint64_t pass, bool* overload)
{
    double value = 0.0;
    double* out[1] = {&value};
    bool ovl = false;
    if (measure(&frequency, 1, setting, &det, 1, pass, out, &ovl) == 0)
        return 0.0;
    if (overload)
        *overload = ovl;
    return value;
}

} // namespace corvana::sim
