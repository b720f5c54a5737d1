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

// The grid of measurement times of the time response: log10(T) from -5
// (10 µs) to 2 (100 s).
constexpr double kTimeLogMin = -5.0;
constexpr double kTimeLogStep = 0.05;
constexpr int kTimePoints = 141;
// Pulse trains tabulated up to this rate; faster ones settle like it (the
// meter sees their mean).
constexpr double kTimePrfMax = 1e4;
// Points of the tabulated charge of one pulse over the detector output.
constexpr int kWindowPoints = 129;
// Within 0.1 dB of the settled reading.
const double kSettled = std::pow(10.0, -0.1 / 20.0);

double gridTime(int g) { return std::pow(10.0, kTimeLogMin + kTimeLogStep * g); }

// The critically damped meter y'' = om^2 (u - y) - 2 om y', advanced by h
// with a constant input u (exact).
struct Meter {
    double y = 0.0, yd = 0.0;
    void step(double u, double h, double om)
    {
        const double e0 = y - u;
        const double b = yd + om * e0;
        const double ex = std::exp(-om * h);
        y = u + (e0 + b * h) * ex;
        yd = (b - om * (e0 + b * h)) * ex;
    }
};

// The running highest indication, written into a row of the time grid as
// the simulated time passes its points.
struct RunningMax {
    std::vector<double> row = std::vector<double>(kTimePoints, 0.0);
    int g = 0;
    double best = 0.0;
    // Grid times up to t read the highest indication so far.
    void upTo(double t)
    {
        while (g < kTimePoints && gridTime(g) <= t)
            row[size_t(g++)] = best;
    }
    void take(double y) { best = std::max(best, y); }
    bool full() const { return g >= kTimePoints; }
    // The rest of the grid reads the settled value; the row becomes the
    // fraction of it.
    std::vector<double> normalised()
    {
        while (g < kTimePoints)
            row[size_t(g++)] = best;
        for (double& x : row)
            x = best > 0.0 ? std::min(1.0, x / best) : 1.0;
        return row;
    }
};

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
    buildTimeResponse();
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

// ---------------------------------------------------------------- time response

void QuasiPeakModel::buildTimeResponse()
{
    // The detector output after one isolated pulse, over the output before
    // it: separate pulses all charge alike, so this is tabulated once.
    std::vector<double> window(kWindowPoints);
    const double w = kPulseHalfWidth / m_bimp;
    const double dt = 2.0 * w / kPulseSteps;
    auto env = [&](double t) { const double x = m_bimp * t; return std::exp(-kPi * x * x); };
    for (int i = 0; i < kWindowPoints; ++i) {
        double v = double(i) / (kWindowPoints - 1), t = -w;
        for (int k = 0; k < kPulseSteps; ++k) {
            const double k1 = detectorRate(v, env(t));
            const double k2 = detectorRate(v + 0.5 * dt * k1, env(t + 0.5 * dt));
            const double k3 = detectorRate(v + 0.5 * dt * k2, env(t + 0.5 * dt));
            const double k4 = detectorRate(v + dt * k3, env(t + dt));
            v += dt / 6.0 * (k1 + 2 * k2 + 2 * k3 + k4);
            t += dt;
        }
        window[size_t(i)] = v;
    }
    const double logMax = std::log10(std::min(kTimePrfMax, maxPulseRate()));
    for (double l = 0.0; l < logMax + 1e-9; l += m_logStep)
        m_timePrfLog.push_back(std::min(l, logMax));
    if (m_timePrfLog.empty() || m_timePrfLog.back() < logMax - 1e-9)
        m_timePrfLog.push_back(logMax);
    for (double l : m_timePrfLog) {
        m_qpTime.push_back(quasiPeakFromRest(std::pow(10.0, l), window));
        m_avTime.push_back(averageFromRest(std::pow(10.0, l)));
    }
    m_qpSineTime = sineQuasiPeakFromRest();
    m_avSineTime = sineAverageFromRest();
    m_qpSettle = settleTime(m_qpSineTime);
    m_avSettle = settleTime(m_avSineTime);
    for (size_t i = 0; i < m_timePrfLog.size(); ++i)
        if (m_timePrfLog[i] <= 3.0 + 1e-9) {
            m_qpSettle = std::max(m_qpSettle, settleTime(m_qpTime[i]));
            m_avSettle = std::max(m_avSettle, settleTime(m_avTime[i]));
        }
}

std::vector<double> QuasiPeakModel::quasiPeakFromRest(double prf, const std::vector<double>& window) const
{
    const double period = 1.0 / prf;
    const double td = m_band.dischargeTime;
    const double om = 1.0 / m_band.meterTime;
    RunningMax rec;
    Meter meter;
    double v = 0.0, t = 0.0;
    const bool separate = period * m_bimp >= 2.0 * kPulseHalfWidth;
    // Close pulses overlap: their period map (and mean) per start value.
    std::vector<double> map, mean;
    if (!separate) {
        for (int i = 0; i < kWindowPoints; ++i) {
            double m = 0.0;
            map.push_back(pulseMapStep(double(i) / (kWindowPoints - 1), period, &m));
            mean.push_back(m);
        }
    }
    auto at = [](const std::vector<double>& table, double x) {
        const double p = std::clamp(x, 0.0, 1.0) * (kWindowPoints - 1);
        const int i = std::min(kWindowPoints - 2, int(p));
        return table[size_t(i)] + (p - i) * (table[size_t(i + 1)] - table[size_t(i)]);
    };
    const double w = kPulseHalfWidth / m_bimp;
    const double rest = period - 2.0 * w;
    const int restSteps = separate ? std::clamp(int(std::ceil(rest / (m_band.meterTime / 40.0))), 1, 400) : 0;
    const double h = separate ? rest / restSteps : 0.0;
    const double decay = std::exp(-h / td);
    const double settleAfter = 5.0 * td + 12.0 * m_band.meterTime;
    for (long k = 0; k < 400000 && t < 100.0; ++k) {
        const double v0 = v, y0 = meter.y, yd0 = meter.yd;
        if (separate) {
            // The pulse: a short charge; the meter sees its mean.
            const double vw = at(window, v);
            meter.step(0.5 * (v + vw), 2.0 * w, om);
            t += 2.0 * w;
            rec.upTo(t);
            rec.take(meter.y);
            // Between pulses the output discharges; the meter follows.
            double u = vw * std::exp(-0.5 * h / td);
            for (int j = 0; j < restSteps; ++j) {
                meter.step(u, h, om);
                u *= decay;
                t += h;
                rec.upTo(t);
                rec.take(meter.y);
            }
            v = vw * std::exp(-rest / td);
        } else {
            meter.step(at(mean, v), period, om);
            v = at(map, v);
            t += period;
            rec.upTo(t);
            rec.take(meter.y);
        }
        const bool still = std::abs(v - v0) <= 1e-10 * std::max(v, 1e-12) && std::abs(meter.y - y0) <= 1e-10 * std::max(meter.y, 1e-12)
                           && std::abs(meter.yd - yd0) <= 1e-8 * om * std::max(meter.y, 1e-12);
        if ((still && t > settleAfter) || rec.full())
            break;
    }
    return rec.normalised();
}

std::vector<double> QuasiPeakModel::averageFromRest(double prf) const
{
    // The envelope's average drives the meter: each pulse is an impulse of
    // its area (the scale cancels in the fraction), then the meter swings
    // freely, y(s) = (a + b s) e^{-om s}, until the next one.
    const double period = 1.0 / prf;
    const double om = 1.0 / m_band.averageMeterTime;
    RunningMax rec;
    double y = 0.0, yd = 0.0, t = 0.0;
    for (long k = 0; k < 400000 && t < 100.0 && !rec.full(); ++k) {
        yd += om * om;
        const double a = y, b = yd + om * y;
        // The highest point of this swing, where y' = 0.
        const double sPeak = b > 0.0 ? yd / (om * b) : 0.0;
        auto yAt = [&](double s) { return (a + b * s) * std::exp(-om * s); };
        while (!rec.full() && gridTime(rec.g) <= t + period) {
            const double s = gridTime(rec.g) - t;
            rec.take(yAt(std::min(s, std::max(sPeak, 0.0))));
            rec.row[size_t(rec.g++)] = rec.best;
        }
        if (sPeak > 0.0 && sPeak < period)
            rec.take(yAt(sPeak));
        const double y0 = y;
        y = yAt(period);
        yd = (b - om * (a + b * period)) * std::exp(-om * period);
        t += period;
        if (k > 10 && t > 12.0 * m_band.averageMeterTime && std::abs(y - y0) <= 1e-12 * std::max(y, 1e-300))
            break;
    }
    return rec.normalised();
}

std::vector<double> QuasiPeakModel::sineQuasiPeakFromRest() const
{
    // A sine of crest 1 from the start: the detector charges within a few
    // charge times, the meter follows it (both stepped together), then the
    // meter alone rises to the detector's settled output.
    const double om = 1.0 / m_band.meterTime;
    RunningMax rec;
    Meter meter;
    double v = 0.0, t = 0.0;
    const double dt = m_rc / 10.0;
    const double until = 30.0 * m_band.chargeTime;
    while (t < until) {
        const double k1 = detectorRate(v, 1.0);
        const double k2 = detectorRate(v + 0.5 * dt * k1, 1.0);
        const double k3 = detectorRate(v + 0.5 * dt * k2, 1.0);
        const double k4 = detectorRate(v + dt * k3, 1.0);
        const double nv = v + dt / 6.0 * (k1 + 2 * k2 + 2 * k3 + k4);
        meter.step(0.5 * (v + nv), dt, om);
        v = nv;
        t += dt;
        rec.upTo(t);
        rec.take(meter.y);
    }
    // The meter's rise is monotone: the reading at T is its value at T.
    while (!rec.full()) {
        const double next = gridTime(rec.g);
        meter.step(v, next - t, om);
        t = next;
        rec.take(meter.y);
        rec.row[size_t(rec.g++)] = rec.best;
    }
    rec.best = v;   // settled: the meter at the detector's output
    return rec.normalised();
}

std::vector<double> QuasiPeakModel::sineAverageFromRest() const
{
    // A constant envelope through the meter: its step response.
    const double om = 1.0 / m_band.averageMeterTime;
    std::vector<double> row(kTimePoints);
    for (int g = 0; g < kTimePoints; ++g) {
        const double x = om * gridTime(g);
        row[size_t(g)] = 1.0 - (1.0 + x) * std::exp(-x);
    }
    return row;
}

double QuasiPeakModel::rowLookup(const std::vector<double>& row, double seconds)
{
    if (!(seconds > 0.0))
        return 0.0;
    const double x = (std::log10(seconds) - kTimeLogMin) / kTimeLogStep;
    if (x <= 0.0)
        return row.front() * std::pow(seconds / gridTime(0), 2.0);   // the meter starts quadratically
    if (x >= kTimePoints - 1)
        return row.back();
    const int i = int(x);
    const double f = x - i;
    return row[size_t(i)] + f * (row[size_t(i + 1)] - row[size_t(i)]);
}

double QuasiPeakModel::timeLookup(const std::vector<std::vector<double>>& rows, double prf, double seconds) const
{
    const double l = prf > 1.0 ? std::log10(prf) : 0.0;
    if (l >= m_timePrfLog.back())
        return rowLookup(rows.back(), seconds);
    size_t i = 0;
    while (i + 2 < m_timePrfLog.size() && m_timePrfLog[i + 1] <= l)
        ++i;
    const double f = (l - m_timePrfLog[i]) / (m_timePrfLog[i + 1] - m_timePrfLog[i]);
    const double a = rowLookup(rows[i], seconds), b = rowLookup(rows[i + 1], seconds);
    return a + std::clamp(f, 0.0, 1.0) * (b - a);
}

double QuasiPeakModel::settleTime(const std::vector<double>& row)
{
    for (int g = 0; g < kTimePoints; ++g)
        if (row[size_t(g)] >= kSettled) {
            if (g == 0)
                return gridTime(0);
            // Between the two grid times, in log(T).
            const double a = row[size_t(g - 1)], b = row[size_t(g)];
            const double f = (kSettled - a) / (b - a);
            return std::pow(10.0, kTimeLogMin + kTimeLogStep * (g - 1 + f));
        }
    return gridTime(kTimePoints - 1);
}

double QuasiPeakModel::quasiPeakTimeFactor(double prf, double seconds) const { return timeLookup(m_qpTime, prf, seconds); }
double QuasiPeakModel::averageTimeFactor(double prf, double seconds) const { return timeLookup(m_avTime, prf, seconds); }
double QuasiPeakModel::sineQuasiPeakTimeFactor(double seconds) const { return rowLookup(m_qpSineTime, seconds); }
double QuasiPeakModel::sineAverageTimeFactor(double seconds) const { return rowLookup(m_avSineTime, seconds); }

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
