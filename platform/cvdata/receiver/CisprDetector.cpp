#include "CisprDetector.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>

namespace corvana::sim {

namespace {

constexpr double kPi = std::numbers::pi;

// Half-width of the simulated window around a pulse, in units of 1/B_imp:
// the Gaussian envelope is below 1e-16 beyond it.
constexpr double kPulseHalfWidth = 3.5;
constexpr int kPulseSteps = 240;

} // namespace

BandParameters bandParameters(CisprBand band)
{
    switch (band) {
    case CisprBand::A:
        return {CisprBand::A, 200.0, 45e-3, 500e-3, 160e-3, 160e-3};
    case CisprBand::B:
        return {CisprBand::B, 9e3, 1e-3, 160e-3, 160e-3, 160e-3};
    case CisprBand::CD:
        return {CisprBand::CD, 120e3, 1e-3, 550e-3, 100e-3, 100e-3};
    case CisprBand::E:
        // No quasi-peak is defined above 1 GHz; the detector keeps the
        // time constants of the band below it.
        return {CisprBand::E, 1e6, 1e-3, 550e-3, 100e-3, 100e-3};
    }
    return bandParameters(CisprBand::B);
}

CisprBand bandOf(double frequency)
{
    if (frequency < 150e3)
        return CisprBand::A;
    if (frequency < 30e6)
        return CisprBand::B;
    if (frequency <= 1e9)
        return CisprBand::CD;
    return CisprBand::E;
}

// Gaussian filter |H(f)| = exp(-a f^2) with |H(B6/2)| = 1/2.
double impulseBandwidth(double bw6)
{
    return bw6 * std::sqrt(kPi / (4.0 * std::log(2.0)));
}

double noiseBandwidth(double bw6)
{
    // Integral of |H|^2 = sqrt(pi / (2a)).
    return bw6 * std::sqrt(kPi / (8.0 * std::log(2.0)));
}

double diodeCharge(double ratio)
{
    if (ratio >= 1.0)
        return 0.0;
    if (ratio <= -1.0)
        return -ratio; // not reached: the output is never negative
    const double phi = std::acos(ratio);
    return (std::sin(phi) - phi * ratio) / kPi;
}

double QuasiPeakModel::sineRiseTime(double rc, double dischargeTime)
{
    // Final value x: diode charge equals discharge, diodeCharge(x)/rc = x/td.
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 80; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (diodeCharge(mid) / rc > mid / dischargeTime)
            lo = mid;
        else
            hi = mid;
    }
    const double target = (1.0 - std::exp(-1.0)) * lo;
    auto rate = [&](double v) { return diodeCharge(v) / rc - v / dischargeTime; };
    double v = 0.0, t = 0.0;
    const double dt = rc / 200.0;
    for (long i = 0; i < 100000000L; ++i) {
        const double k1 = rate(v);
        const double k2 = rate(v + 0.5 * dt * k1);
        const double k3 = rate(v + 0.5 * dt * k2);
        const double k4 = rate(v + dt * k3);
        const double nv = v + dt / 6.0 * (k1 + 2 * k2 + 2 * k3 + k4);
        if (nv >= target) {
            return t + dt * (target - v) / (nv - v);
        }
        v = nv;
        t += dt;
    }
    return t;
}

QuasiPeakModel::QuasiPeakModel(const BandParameters& band, double bw6)
    : m_band(band), m_bw6(bw6), m_bimp(corvana::sim::impulseBandwidth(bw6))
{
    // Calibrate the RC product against the sine definition of the charge
    // time (bisection in log(rc); the rise time grows with rc).
    double lo = std::log(m_band.chargeTime * 1e-4), hi = std::log(m_band.chargeTime);
    for (int i = 0; i < 40; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (sineRiseTime(std::exp(mid), m_band.dischargeTime) < m_band.chargeTime)
            lo = mid;
        else
            hi = mid;
    }
    m_rc = std::exp(0.5 * (lo + hi));
    {
        double a = 0.0, b = 1.0;
        for (int i = 0; i < 80; ++i) {
            const double mid = 0.5 * (a + b);
            if (diodeCharge(mid) / m_rc > mid / m_band.dischargeTime)
                a = mid;
            else
                b = mid;
        }
        m_sineSteady = a;
    }

    m_qpIsolated = isolatedPulseReading() / m_sineSteady;
    {
        const double w = 1.0 / m_bimp; // area of one pulse of crest 1
        m_avIsolated = w / (m_band.averageMeterTime * std::exp(1.0));
    }

    m_logMin = -1.0;
    const double logMax = std::log10(maxPulseRate());
    const int n = std::max(2, int(std::ceil((logMax - m_logMin) / m_logStep)) + 1);
    m_qpTable.resize(n);
    m_avTable.resize(n);
    for (int i = 0; i < n; ++i) {
        const double prf = std::pow(10.0, std::min(logMax, m_logMin + i * m_logStep));
        m_qpTable[i] = simulateQuasiPeak(prf);
        m_avTable[i] = simulateAverage(prf);
    }
    m_noiseQp = computeNoiseQuasiPeak();
}

double QuasiPeakModel::detectorRate(double v, double e) const
{
    double charge = 0.0;
    if (e > v && e > 0.0)
        charge = e * diodeCharge(v / e) / m_rc;
    return charge - v / m_band.dischargeTime;
}

// One period of a pulse train starting at the front of the pulse window:
// returns the detector output at the start of the next period.
double QuasiPeakModel::trainEnvelope(double t, double period) const
{
    // Close pulses overlap a little at the filter output; their envelopes
    // add (the worst case of the carrier phases).
    double e = 0.0;
    const int reach = period * m_bimp < 2.0 * kPulseHalfWidth ? 3 : 0;
    for (int j = -reach; j <= reach; ++j) {
        const double x = m_bimp * (t - j * period);
        e += std::exp(-kPi * x * x);
    }
    return e;
}

double QuasiPeakModel::pulseMapStep(double v0, double period, double* meanOut) const
{
    const double w = std::min(kPulseHalfWidth / m_bimp, 0.5 * period);
    const double dt = 2.0 * w / kPulseSteps;
    auto env = [&](double t) { return trainEnvelope(t, period); };
    double v = v0, t = -w, integral = 0.0;
    for (int i = 0; i < kPulseSteps; ++i) {
        const double k1 = detectorRate(v, env(t));
        const double k2 = detectorRate(v + 0.5 * dt * k1, env(t + 0.5 * dt));
        const double k3 = detectorRate(v + 0.5 * dt * k2, env(t + 0.5 * dt));
        const double k4 = detectorRate(v + dt * k3, env(t + dt));
        const double nv = v + dt / 6.0 * (k1 + 2 * k2 + 2 * k3 + k4);
        integral += 0.5 * (v + nv) * dt;
        v = nv;
        t += dt;
    }
    const double rest = period - 2.0 * w;
    const double td = m_band.dischargeTime;
    if (rest > 0.0) {
        integral += v * td * (1.0 - std::exp(-rest / td));
        v *= std::exp(-rest / td);
    }
    if (meanOut)
        *meanOut = integral / period;
    return v;
}

// Detector output at the start of a period once the train is periodic: the
// fixed point of the period map (a contraction, increasing in v0).
double QuasiPeakModel::steadyPulseStart(double period) const
{
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 44; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (pulseMapStep(mid, period, nullptr) > mid)
            lo = mid;
        else
            hi = mid;
    }
    return 0.5 * (lo + hi);
}

// The meter driven by the periodic detector output; its highest reading.
double QuasiPeakModel::meterReadingPeriodic(double period, double vStart) const
{
    double mean = 0.0;
    pulseMapStep(vStart, period, &mean);
    const double tm = m_band.meterTime;
    if (period < tm / 25.0)
        return mean; // the meter's ripple is far below a hundredth of a dB
    const double om = 1.0 / tm;
    const double w = std::min(kPulseHalfWidth / m_bimp, 0.5 * period);
    const double td = m_band.dischargeTime;
    auto env = [&](double t) { return trainEnvelope(t, period); };

    double y = mean, yd = 0.0, best = 0.0;
    const int periods = std::max(3, int(std::ceil(10.0 * tm / period)));
    // Meter: y'' = om^2 (v - y) - 2 om y'.  The detector and the meter are
    // stepped together through the pulse, the meter alone (with the detector
    // decaying exactly) between pulses.
    for (int k = 0; k < periods; ++k) {
        double v = vStart, t = -w;
        const double dt = 2.0 * w / kPulseSteps;
        struct S { double v, y, yd; };
        auto deriv = [&](const S& s, double tt) {
            return S{detectorRate(s.v, env(tt)), s.yd, om * om * (s.v - s.y) - 2.0 * om * s.yd};
        };
        S s{v, y, yd};
        for (int i = 0; i < kPulseSteps; ++i) {
            const S a = deriv(s, t);
            const S b = deriv({s.v + 0.5 * dt * a.v, s.y + 0.5 * dt * a.y, s.yd + 0.5 * dt * a.yd}, t + 0.5 * dt);
            const S c = deriv({s.v + 0.5 * dt * b.v, s.y + 0.5 * dt * b.y, s.yd + 0.5 * dt * b.yd}, t + 0.5 * dt);
            const S d = deriv({s.v + dt * c.v, s.y + dt * c.y, s.yd + dt * c.yd}, t + dt);
            s.v += dt / 6.0 * (a.v + 2 * b.v + 2 * c.v + d.v);
            s.y += dt / 6.0 * (a.y + 2 * b.y + 2 * c.y + d.y);
            s.yd += dt / 6.0 * (a.yd + 2 * b.yd + 2 * c.yd + d.yd);
            t += dt;
            if (k == periods - 1)
                best = std::max(best, s.y);
        }
        const double rest = period - 2.0 * w;
        if (rest > 0.0) {
            const int steps = std::max(20, int(std::ceil(rest / (tm / 100.0))));
            const double h = rest / steps;
            const double v0 = s.v;
            double tau = 0.0;
            auto vd = [&](double x) { return v0 * std::exp(-x / td); };
            for (int i = 0; i < steps; ++i) {
                auto f = [&](double yy, double yyd, double x) {
                    return std::pair<double, double>{yyd, om * om * (vd(x) - yy) - 2.0 * om * yyd};
                };
                const auto a = f(s.y, s.yd, tau);
                const auto b = f(s.y + 0.5 * h * a.first, s.yd + 0.5 * h * a.second, tau + 0.5 * h);
                const auto c = f(s.y + 0.5 * h * b.first, s.yd + 0.5 * h * b.second, tau + 0.5 * h);
                const auto d = f(s.y + h * c.first, s.yd + h * c.second, tau + h);
                s.y += h / 6.0 * (a.first + 2 * b.first + 2 * c.first + d.first);
                s.yd += h / 6.0 * (a.second + 2 * b.second + 2 * c.second + d.second);
                tau += h;
                if (k == periods - 1)
                    best = std::max(best, s.y);
            }
            s.v = vd(rest);
        }
        y = s.y;
        yd = s.yd;
        (void)v;
    }
    return best;
}

double QuasiPeakModel::isolatedPulseReading() const
{
    // One pulse into a detector and a meter at rest; the meter's highest
    // reading.  Long enough for the meter to turn back.
    const double period = 12.0 * m_band.meterTime + 4.0 * m_band.dischargeTime;
    const double tm = m_band.meterTime;
    const double om = 1.0 / tm;
    const double w = kPulseHalfWidth / m_bimp;
    const double td = m_band.dischargeTime;
    auto env = [&](double t) { const double x = m_bimp * t; return std::exp(-kPi * x * x); };
    double v = 0.0, y = 0.0, yd = 0.0, best = 0.0;
    const double dt = 2.0 * w / kPulseSteps;
    double t = -w;
    for (int i = 0; i < kPulseSteps; ++i) {
        // The meter barely moves during the pulse; Euler on it is exact enough.
        const double k1 = detectorRate(v, env(t));
        const double k2 = detectorRate(v + 0.5 * dt * k1, env(t + 0.5 * dt));
        const double k3 = detectorRate(v + 0.5 * dt * k2, env(t + 0.5 * dt));
        const double k4 = detectorRate(v + dt * k3, env(t + dt));
        const double nv = v + dt / 6.0 * (k1 + 2 * k2 + 2 * k3 + k4);
        const double ydd = om * om * (0.5 * (v + nv) - y) - 2.0 * om * yd;
        yd += ydd * dt;
        y += yd * dt;
        v = nv;
        t += dt;
    }
    const double v0 = v;
    const int steps = 20000;
    const double h = (period - 2.0 * w) / steps;
    double tau = 0.0;
    auto vd = [&](double x) { return v0 * std::exp(-x / td); };
    for (int i = 0; i < steps; ++i) {
        auto f = [&](double yy, double yyd, double x) {
            return std::pair<double, double>{yyd, om * om * (vd(x) - yy) - 2.0 * om * yyd};
        };
        const auto a = f(y, yd, tau);
        const auto b = f(y + 0.5 * h * a.first, yd + 0.5 * h * a.second, tau + 0.5 * h);
        const auto c = f(y + 0.5 * h * b.first, yd + 0.5 * h * b.second, tau + 0.5 * h);
        const auto d = f(y + h * c.first, yd + h * c.second, tau + h);
        y += h / 6.0 * (a.first + 2 * b.first + 2 * c.first + d.first);
        yd += h / 6.0 * (a.second + 2 * b.second + 2 * c.second + d.second);
        tau += h;
        best = std::max(best, y);
    }
    return best;
}

double QuasiPeakModel::simulateQuasiPeak(double prf) const
{
    if (prf <= 0.0)
        return isolatedPulseReading() / m_sineSteady;
    const double period = 1.0 / prf;
    const double vStart = steadyPulseStart(period);
    const double reading = meterReadingPeriodic(period, vStart) / m_sineSteady;
    return std::min(1.0, reading);
}

double QuasiPeakModel::simulateAverage(double prf) const
{
    const double area = 1.0 / m_bimp; // envelope area of one pulse of crest 1
    const double om = 1.0 / m_band.averageMeterTime;
    if (prf <= 0.0)
        return area * om / std::exp(1.0);
    const double period = 1.0 / prf;
    const double mean = area * prf;
    if (period < m_band.averageMeterTime / 25.0)
        return std::min(1.0, mean);
    // Periodic impulses of this area through the critically damped meter:
    // y(t) = area om^2 e^{-om t} (t/(1-r) + T r/(1-r)^2), r = e^{-om T}.
    const double r = std::exp(-om * period);
    double best = 0.0;
    for (int i = 0; i <= 4000; ++i) {
        const double t = period * i / 4000.0;
        const double y = area * om * om * std::exp(-om * t)
                         * (t / (1.0 - r) + period * r / ((1.0 - r) * (1.0 - r)));
        best = std::max(best, y);
    }
    return std::min(1.0, std::max(best, mean));
}

double QuasiPeakModel::computeNoiseQuasiPeak() const
{
    // Noise of rms reading 1: the envelope crest x is Rayleigh with
    // E[x^2] = 2 (pdf x e^{-x^2/2}).  With the envelope fluctuating much
    // faster than the detector, the output settles where the mean diode
    // current equals the discharge current.
    auto meanCharge = [&](double v) {
        double sum = 0.0;
        const int n = 4000;
        const double xmax = 9.0;
        const double h = xmax / n;
        for (int i = 0; i < n; ++i) {
            const double x = (i + 0.5) * h;
            if (x > v)
                sum += x * diodeCharge(v / x) * x * std::exp(-0.5 * x * x) * h;
        }
        return sum / m_rc;
    };
    double lo = 0.0, hi = 6.0;
    for (int i = 0; i < 50; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (meanCharge(mid) > mid / m_band.dischargeTime)
            lo = mid;
        else
            hi = mid;
    }
    return lo / (std::sqrt(2.0) * m_sineSteady);
}

double QuasiPeakModel::noiseAverage()
{
    return std::sqrt(kPi) / 2.0;
}

double QuasiPeakModel::lookup(const std::vector<double>& table, double prf) const
{
    const double x = (std::log10(prf) - m_logMin) / m_logStep;
    if (x <= 0.0)
        return table.front();
    const double last = double(table.size() - 1);
    if (x >= last)
        return table.back();
    const int i = int(x);
    const double f = x - i;
    // Interpolate in dB: the weights span several decades.
    const double a = std::log(table[i]), b = std::log(table[i + 1]);
    return std::exp(a + (b - a) * f);
}

double QuasiPeakModel::quasiPeakWeight(double prf) const
{
    if (prf <= 0.0)
        return m_qpIsolated;
    if (prf > maxPulseRate())
        return 1.0;
    return std::max(m_qpIsolated, lookup(m_qpTable, prf));
}

double QuasiPeakModel::averageWeight(double prf) const
{
    if (prf <= 0.0)
        return m_avIsolated;
    if (prf > maxPulseRate())
        return 1.0;
    return std::max(m_avIsolated, lookup(m_avTable, prf));
}

const QuasiPeakModel& quasiPeakModel(CisprBand band, double bw6)
{
    static std::mutex mutex;
    static std::map<std::pair<int, long long>, std::unique_ptr<QuasiPeakModel>> models;
    const std::lock_guard lock(mutex);
    const auto key = std::make_pair(int(band), (long long)std::llround(bw6));
    auto it = models.find(key);
    if (it == models.end())
        it = models.emplace(key, std::make_unique<QuasiPeakModel>(bandParameters(band), bw6)).first;
    return *it->second;
}

} // namespace corvana::sim
