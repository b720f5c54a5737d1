// Physics of the simulated test receiver: detectors, bandwidth, front end,
// reproducibility and the faults tests can inject.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SimReceiver.h"

using namespace corvana::sim;

namespace {

// The 1e12 figures lie far above every frequency read in these tests, so a pulse train has the
// same density at 1 MHz and at 100 MHz. The fixed seed keeps runs repeatable.
Eut pulseOnly(double prf, double density = 90.0)
{
    Eut e;
    e.seed = 11;
    e.pulses.push_back({prf, density, 1e12, 1e12}); // flat spectrum
    return e;
}

Eut lineOnly(double f, double level)
{
    Eut e;
    e.seed = 12;
    e.lines.push_back({f, level});
    return e;
}

// Tests name only what they vary: by default a reading takes 1 ms with 10 dB attenuation and the
// preamplifier off.
Setting setting(double bw, double t = 1e-3, double att = 10.0, bool preamp = false)
{
    Setting s;
    s.bandwidth6dB = bw;
    s.measurementTime = t;
    s.attenuation = att;
    s.preamp = preamp;
    return s;
}

// Mean of a detector over many frequencies (noise readings fluctuate).
double meanLevel(SimReceiver& rx, double f0, const Setting& s, Detector d, int n = 400)
{
    double sum = 0.0;
    // Moving the frequency gives a fresh noise reading each time. 400 readings span only 399 * 17
    // = 6783 Hz, negligible at 20 or 50 MHz, so the mean smooths the fluctuation and not a
    // frequency response. It is a mean of dB values, not of power.
    for (int i = 0; i < n; ++i)
        sum += rx.measureOne(f0 + i * 17.0, s, d);
    return sum / n;
}

} // namespace

TEST(SimReceiver, ImpulsiveNoiseReadsPeakAboveQuasiPeakAboveAverage)
{
    // Band B, a 100 Hz pulse train well above the noise floor, read settled.
    SimReceiver rx(pulseOnly(100.0));
    // Three seconds lets the weighting detectors settle; the 1 ms default would leave quasi-peak
    // and CISPR average low and upset the differences below.
    const Setting s = setting(9e3, 3.0);
    const double pk = rx.measureOne(1e6, s, Detector::Peak);
    const double qp = rx.measureOne(1e6, s, Detector::QuasiPeak);
    const double av = rx.measureOne(1e6, s, Detector::CisprAverage);
    EXPECT_NEAR(pk - qp, 6.5, 1.0);
    EXPECT_GT(qp - av, 20.0);
    EXPECT_GE(av, rx.measureOne(1e6, s, Detector::Average) - 1e-9);
}

TEST(SimReceiver, SteadyLineReadsAlikeOnEveryDetector)
{
    SimReceiver rx(lineOnly(10e6, 60.0));
    // A steady sine has a constant envelope, so once settled each detector must give the line
    // level itself, 60 dB, and the choice of detector must not matter.
    const Setting s = setting(9e3, 3.0);   // settled
    for (Detector d : {Detector::Peak, Detector::QuasiPeak, Detector::CisprAverage, Detector::Average,
                       Detector::Rms, Detector::CisprRms})
        EXPECT_NEAR(rx.measureOne(10e6, s, d), 60.0, 0.05) << int(d);
    // Off the line by half the bandwidth the filter takes 6 dB.
    EXPECT_NEAR(rx.measureOne(10e6 + 4.5e3, s, Detector::Average), 54.0, 0.1);
}

TEST(SimReceiver, NoiseScalesWithTenLogAndImpulsesWithTwentyLogOfBandwidth)
{
    {
        // Noise power adds over the bandwidth: 10 * log10(120 / 9) is 11.2 dB. The readings
        // fluctuate, so the means of 400 are compared and 0.3 dB is allowed.
        SimReceiver rx(Eut{}); // front-end noise only
        const double narrow = meanLevel(rx, 50e6, setting(9e3, 0.1), Detector::Rms);
        const double wide = meanLevel(rx, 50e6, setting(120e3, 0.1), Detector::Rms);
        EXPECT_NEAR(wide - narrow, 10.0 * std::log10(120.0 / 9.0), 0.3);
    }
    {
        SimReceiver rx(pulseOnly(10.0));
        // Without noise the peak depends on the pulses alone, so one reading per bandwidth is
        // enough and the tolerance can be tight. Pulse voltages add in phase, which doubles the dB
        // step to 20 * log10(120 / 9) = 22.5 dB.
        rx.setNoiseEnabled(false);
        const double narrow = rx.measureOne(50e6, setting(9e3), Detector::Peak);
        const double wide = rx.measureOne(50e6, setting(120e3), Detector::Peak);
        EXPECT_NEAR(wide - narrow, 20.0 * std::log10(120.0 / 9.0), 0.05);
    }
}

TEST(SimReceiver, QuasiPeakOfPulseTrainFollowsRepetitionRateInBandsBAndCD)
{
    // Both figures are the 100 Hz reading minus the other one. In band B the 10 Hz train reads 10
    // dB lower, hence +10, and the 1 kHz train 4.5 dB higher, hence -4.5.
    struct Case { double f, bw; double relative10Hz; double relative1kHz; } cases[] = {
        {1e6, 9e3, 10.0, -4.5},     // band B
        {100e6, 120e3, 14.0, -8.0}, // bands C/D
    };
    for (const Case& c : cases) {
        // The repetition rate belongs to the Eut, so each rate needs its own receiver; bandwidth
        // and frequency come from the case.
        auto qp = [&](double prf) {
            SimReceiver rx(pulseOnly(prf, 110.0));
            rx.setNoiseEnabled(false);
            return rx.measureOne(c.f, setting(c.bw, 3.0), Detector::QuasiPeak);
        };
        const double at100 = qp(100.0);
        EXPECT_NEAR(at100 - qp(10.0), c.relative10Hz, 1.5) << c.f;
        EXPECT_NEAR(at100 - qp(1000.0), c.relative1kHz, 1.0) << c.f;
    }
}

TEST(SimReceiver, AttenuationRaisesAndPreampLowersTheNoiseFloor)
{
    SimReceiver rx(Eut{});
    // Levels are referred to the receiver input, so 10 dB of attenuation lifts the displayed floor
    // by the same 10 dB. This 0 dB reading is the reference for the other two and for the absolute
    // check, where a noise bandwidth of 6.8 kHz gives about -67 + 38.3 + 9 - 1.05 = -20.7.
    const double att0 = meanLevel(rx, 20e6, setting(9e3, 0.05, 0.0), Detector::Average);
    const double att10 = meanLevel(rx, 20e6, setting(9e3, 0.05, 10.0), Detector::Average);
    const double pre = meanLevel(rx, 20e6, setting(9e3, 0.05, 0.0, true), Detector::Average);
    EXPECT_NEAR(att10 - att0, 10.0, 0.3);
    EXPECT_LT(pre, att0 - 3.0);
    // Absolute: kTB in 9 kHz (noise bandwidth 6.8 kHz) with 9 dB noise
    // figure, read 1.05 dB low by the average detector.
    EXPECT_NEAR(att0, -67.0 + 10.0 * std::log10(noiseBandwidth(9e3)) + 9.0 - 1.05, 0.3);
}

TEST(SimReceiver, SameSeedGivesSameScanInAnyBlocking)
{
    // 3000 points in 40 kHz steps run from 30 MHz to 149.96 MHz.
    std::vector<double> f(3000);
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = 30e6 + i * 40e3;
    const Detector dets[] = {Detector::Peak, Detector::QuasiPeak, Detector::CisprAverage};
    // Returns the three traces end to end: peak in 0 to 2999, quasi-peak in 3000 to 5999, CISPR
    // average in 6000 to 8999. One comparison of two results therefore covers all detectors.
    auto scan = [&](uint64_t seed, size_t block) {
        SimReceiver rx(Eut::generate(seed));
        std::vector<double> a(f.size()), b(f.size()), c(f.size());
        for (size_t start = 0; start < f.size(); start += block) {
            // The last block may be short: with blocks of 137, 21 full ones cover 2877 points and
            // 123 remain. The output pointers move with the start, so every block lands in its own
            // place.
            const size_t n = std::min(block, f.size() - start);
            double* out[] = {a.data() + start, b.data() + start, c.data() + start};
            EXPECT_EQ(rx.measure(f.data() + start, n, setting(120e3, 3.0), dets, 3, 0, out), n);
        }
        a.insert(a.end(), b.begin(), b.end());
        a.insert(a.end(), c.begin(), c.end());
        return a;
    };
    const auto one = scan(7, f.size());
    // The doubles are compared exactly. This holds only if a point's noise does not depend on how
    // many points or calls came before it, so a generator that simply runs on from call to call
    // must start at the same place for any block size.
    EXPECT_EQ(one, scan(7, 137));
    EXPECT_NE(one, scan(8, f.size()));
    // The offsets pick the same frequency out of the three joined traces, to check peak,
    // quasi-peak and average in falling order.
    for (size_t i = 0; i < f.size(); ++i) {
        EXPECT_GE(one[i], one[f.size() + i]);
        EXPECT_GE(one[f.size() + i], one[2 * f.size() + i]);
    }
}

TEST(SimReceiver, GeneratedEutShowsLinesAboveTheNoise)
{
    const Eut e = Eut::generate(3);
    ASSERT_FALSE(e.lines.empty());
    ASSERT_EQ(e.pulses.size(), 3u);
    SimReceiver rx(e);
    const Setting s = setting(120e3);
    // The floor is taken once, at 100 MHz, and serves for all lines between 30 MHz and 1 GHz. At
    // least six of them must read more than 10 dB above it.
    const double floor = rx.noiseLevel(100e6, s);
    int above = 0;
    for (const Line& l : e.lines)
        if (l.frequency > 30e6 && l.frequency < 1e9 && rx.measureOne(l.frequency, s, Detector::Peak) > floor + 10.0)
            ++above;
    EXPECT_GT(above, 5);
}

TEST(SimReceiver, OverloadBeyondTheMixerRange)
{
    // The outcome turns on the level after the attenuator: 115 dB with 0 dB attenuation overloads,
    // and 95 dB with 20 dB does not.
    SimReceiver rx(lineOnly(10e6, 115.0));
    bool ovl = false;
    rx.measureOne(10e6, setting(9e3, 1e-3, 0.0), Detector::Peak, 0, &ovl);
    EXPECT_TRUE(ovl);
    // The flag is still true from the reading before, so this also checks that a reading without
    // overload clears it.
    rx.measureOne(10e6, setting(9e3, 1e-3, 20.0), Detector::Peak, 0, &ovl);
    EXPECT_FALSE(ovl);
    rx.measureOne(10e6, setting(9e3, 1e-3, 20.0, true), Detector::Peak, 0, &ovl);
    EXPECT_TRUE(ovl) << "the preamplifier overloads first";
    // At 55 MHz the line at 10 MHz plays no part and 20 dB attenuation is set, so only the
    // injected range can raise the flag.
    rx.injectOverload(50e6, 60e6);
    rx.measureOne(55e6, setting(9e3, 1e-3, 20.0), Detector::Peak, 0, &ovl);
    EXPECT_TRUE(ovl);
}

TEST(SimReceiver, LostConnectionStopsMeasuringAndTimeRunsPerPoint)
{
    SimReceiver rx(Eut::generate(1));
    std::vector<double> f(100), out(100);
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = 1e6 + i * 1e3;
    const Detector d = Detector::Peak;
    double* o[] = {out.data()};
    const Setting s = setting(9e3, 2e-3);
    EXPECT_EQ(rx.measure(f.data(), 100, s, &d, 1, 0, o), 100u);
    // Each point costs its measurement time plus 50 µs: 100 * 2.05 ms = 0.205 s.
    EXPECT_NEAR(rx.simulatedTime(), 100 * (2e-3 + 50e-6), 1e-9);
    // The connection drops after 30 further points. The call under way returns the 30 it finished,
    // later calls return 0, and after reconnecting a full 100 points run, so the fault does not
    // fire again.
    rx.injectLostConnection(30);
    EXPECT_EQ(rx.measure(f.data(), 100, s, &d, 1, 0, o), 30u);
    EXPECT_FALSE(rx.connected());
    EXPECT_EQ(rx.measure(f.data(), 100, s, &d, 1, 0, o), 0u);
    rx.reconnect();
    EXPECT_EQ(rx.measure(f.data(), 100, s, &d, 1, 0, o), 100u);
}

// A weighting detector starts from rest at each point: its reading rises with
// the measurement time and settles; the peak detector reads at once.
TEST(SimReceiver, WeightingDetectorsNeedTheirMeasurementTime)
{
    struct Signal { const char* what; Eut eut; } signals[] = {
        {"1 Hz pulses", pulseOnly(1.0, 110.0)}, {"100 Hz pulses", pulseOnly(100.0, 110.0)}, {"sine", lineOnly(1e6, 60.0)}};
    // The model supplies the settling times checked below; band and bandwidth must match the 1
    // MHz, 9 kHz readings.
    const QuasiPeakModel& model = quasiPeakModel(CisprBand::B, 9e3);
    for (auto& sig : signals) {
        SCOPED_TRACE(sig.what);
        SimReceiver rx(sig.eut);
        // With noise off, a change between two readings can come only from the detector charging
        // up.
        rx.setNoiseEnabled(false);
        auto read = [&](Detector d, double t) { return rx.measureOne(1e6, setting(9e3, t), d); };
        const double settledQp = read(Detector::QuasiPeak, 30.0), settledAv = read(Detector::CisprAverage, 30.0);
        // Starts below any possible reading, so the first time in the loop passes and each later
        // one is held against the one before.
        double lastQp = -1e9, lastAv = -1e9;
        for (double t : {1e-3, 1e-2, 0.1, 0.3, 1.0}) {
            const double qp = read(Detector::QuasiPeak, t), av = read(Detector::CisprAverage, t);
            EXPECT_GE(qp, lastQp - 1e-9) << t;
            EXPECT_GE(av, lastAv - 1e-9) << t;
            EXPECT_LE(qp, settledQp + 1e-9) << t;
            lastQp = qp;
            lastAv = av;
            EXPECT_DOUBLE_EQ(read(Detector::Peak, t), read(Detector::Peak, 30.0)) << "the peak reads at once";
        }
        EXPECT_LT(read(Detector::QuasiPeak, 1e-2), settledQp - 3.0) << "10 ms is far too short";
        // The settling time promises a reading within 0.1 dB of the final one; the extra 1e-6 only
        // absorbs rounding.
        EXPECT_GE(read(Detector::QuasiPeak, model.quasiPeakSettleTime()), settledQp - 0.1 - 1e-6);
        EXPECT_GE(read(Detector::CisprAverage, model.averageSettleTime()), settledAv - 0.1 - 1e-6);
        // Settled, the order comes from the detectors themselves.
        EXPECT_GE(read(Detector::Peak, 30.0), settledQp - 1e-9);
        // On the sine both detectors settle to practically the same level, so a strict order could
        // fail on a tiny difference.
        EXPECT_GE(settledQp, settledAv - 0.01);
    }
    // Band B: a 1 Hz train reads about 9 dB low with 0.1 s, settled with 3 s.
    SimReceiver rx(pulseOnly(1.0, 110.0));
    rx.setNoiseEnabled(false);
    const double settled = rx.measureOne(1e6, setting(9e3, 30.0), Detector::QuasiPeak);
    EXPECT_NEAR(rx.measureOne(1e6, setting(9e3, 0.1), Detector::QuasiPeak) - settled, -9.0, 1.5);
    EXPECT_NEAR(rx.measureOne(1e6, setting(9e3, 3.0), Detector::QuasiPeak), settled, 0.1);
}

// With noise the settled order holds point by point over a real product.
TEST(SimReceiver, SettledOrderHoldsWithoutClamps)
{
    SimReceiver rx(Eut::generate(3));
    const Detector dets[] = {Detector::Peak, Detector::QuasiPeak, Detector::CisprAverage};
    std::vector<double> f(600), pk(f.size()), qp(f.size()), av(f.size());
    // The points run from 150 kHz to 27.105 MHz, so all lie in band B and its settling time suits
    // every one.
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = 150e3 + double(i) * 45e3;
    double* out[] = {pk.data(), qp.data(), av.data()};
    rx.measure(f.data(), f.size(), setting(9e3, quasiPeakModel(CisprBand::B, 9e3).quasiPeakSettleTime()), dets, 3, 1, out);
    for (size_t i = 0; i < f.size(); ++i) {
        EXPECT_GE(pk[i], qp[i]) << f[i];
        // The measurement time brings quasi-peak only to within 0.1 dB of its final reading, so it
        // may lie that much below the average where the two are equal.
        EXPECT_GE(qp[i], av[i] - 0.1) << f[i];
    }
}
