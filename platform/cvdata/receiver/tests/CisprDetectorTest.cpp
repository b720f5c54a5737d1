// The quasi-peak and CISPR-average weighting derived from the time-domain
// detector model, checked against the pulse response the CISPR bands
// require of a measuring receiver.
#include <gtest/gtest.h>

#include <cmath>

#include "CisprDetector.h"

using namespace corvana::sim;

namespace {

double db(double x) { return 20.0 * std::log10(x); }

struct PulseRow {
    double prf;      // 0: isolated pulse
    double relative; // dB of pulse amplitude needed for the same reading as at the reference rate
    double tolerance;
};

struct BandCase {
    CisprBand band;
    double reference;
    std::vector<PulseRow> rows;
};

// A pulse train's quasi-peak reading falls with its repetition frequency; the
// rows give how much stronger a pulse must be to read as high as at the
// reference rate (the published pulse-response curve of each band).
const BandCase kBands[] = {
    {CisprBand::A, 25.0, {{100, -4.0, 1.0}, {60, -3.0, 1.0}, {10, 4.0, 1.0}, {5, 7.5, 1.5}, {2, 13.0, 2.0}, {1, 17.0, 2.0}, {0, 19.0, 2.0}}},
    {CisprBand::B, 100.0, {{1000, -4.5, 1.0}, {20, 6.5, 1.0}, {10, 10.0, 1.5}, {2, 20.5, 2.0}, {1, 22.5, 2.0}, {0, 23.5, 2.0}}},
    {CisprBand::CD, 100.0, {{1000, -8.0, 1.0}, {20, 9.0, 1.0}, {10, 14.0, 1.5}, {2, 26.0, 2.0}, {1, 28.5, 2.0}, {0, 31.5, 2.0}}},
};

} // namespace

TEST(CisprDetector, ChargeRcMeetsTheSineDefinitionAndIsFarShorter)
{
    for (CisprBand band : {CisprBand::A, CisprBand::B, CisprBand::CD}) {
        const BandParameters p = bandParameters(band);
        const QuasiPeakModel& m = quasiPeakModel(band, p.bandwidth6dB);
        EXPECT_NEAR(QuasiPeakModel::sineRiseTime(m.chargeRc(), p.dischargeTime), p.chargeTime, 0.01 * p.chargeTime);
        // The diode conducts only near the crests: the RC behind the 63 %
        // figure is several times shorter than the figure itself.
        EXPECT_LT(m.chargeRc(), 0.5 * p.chargeTime);
        EXPECT_GT(m.sineSteadyState(), 0.5);
        EXPECT_LT(m.sineSteadyState(), 1.0);
    }
}

TEST(CisprDetector, QuasiPeakFollowsThePulseResponseOfEachBand)
{
    for (const BandCase& c : kBands) {
        const BandParameters p = bandParameters(c.band);
        const QuasiPeakModel& m = quasiPeakModel(c.band, p.bandwidth6dB);
        const double ref = m.quasiPeakWeight(c.reference);
        for (const PulseRow& r : c.rows) {
            const double w = r.prf > 0 ? m.quasiPeakWeight(r.prf) : m.quasiPeakWeight(0.0);
            EXPECT_NEAR(db(ref / w), r.relative, r.tolerance)
                << "band " << int(c.band) << " prf " << r.prf;
        }
    }
}

TEST(CisprDetector, TableAgreesWithDirectSimulation)
{
    const BandParameters p = bandParameters(CisprBand::B);
    const QuasiPeakModel& m = quasiPeakModel(CisprBand::B, p.bandwidth6dB);
    for (double prf : {3.7, 42.0, 650.0})
        EXPECT_NEAR(db(m.quasiPeakWeight(prf)), db(m.simulateQuasiPeak(prf)), 0.2) << prf;
}

TEST(CisprDetector, CalibrationPulsesReadLikeTheCalibrationSine)
{
    // Impulse areas that must read like a 66 dBµV sine on the quasi-peak
    // detector: band A 13.5 µVs at 25 Hz, band B 0.316 µVs at 100 Hz, bands
    // C/D 0.044 µVs at 100 Hz.  The peak reading of an impulse of area A
    // (display units) is sqrt(2) A B_imp.
    struct Cal { CisprBand band; double area; double prf; } cals[] = {
        {CisprBand::A, 13.5e-6, 25.0}, {CisprBand::B, 0.316e-6, 100.0}, {CisprBand::CD, 0.044e-6, 100.0}};
    for (const Cal& c : cals) {
        const BandParameters p = bandParameters(c.band);
        const QuasiPeakModel& m = quasiPeakModel(c.band, p.bandwidth6dB);
        const double peakMicrovolt = std::sqrt(2.0) * c.area * 1e6 * m.impulseBandwidth();
        EXPECT_NEAR(db(peakMicrovolt * m.quasiPeakWeight(c.prf)), 66.0, 1.0) << int(c.band);
    }
}

TEST(CisprDetector, WeightsOrderAndLimits)
{
    for (CisprBand band : {CisprBand::A, CisprBand::B, CisprBand::CD}) {
        const BandParameters p = bandParameters(band);
        const QuasiPeakModel& m = quasiPeakModel(band, p.bandwidth6dB);
        double previous = 0.0;
        for (double prf : {0.0, 0.5, 1.0, 3.0, 10.0, 30.0, 100.0}) {
            if (prf > m.maxPulseRate())
                continue;
            const double qp = m.quasiPeakWeight(prf), av = m.averageWeight(prf);
            EXPECT_LE(qp, 1.0);
            EXPECT_LT(av, qp) << prf;
            EXPECT_GE(qp, previous) << "quasi-peak rises with the repetition rate";
            previous = qp;
        }
        // Noise: quasi-peak above rms, average 1.05 dB below it.
        EXPECT_GT(m.noiseQuasiPeak(), 1.0);
        EXPECT_NEAR(db(QuasiPeakModel::noiseAverage()), -1.05, 0.01);
    }
}

TEST(CisprDetector, FilterBandwidths)
{
    EXPECT_NEAR(impulseBandwidth(9e3) / 9e3, 1.0645, 1e-3);
    EXPECT_NEAR(noiseBandwidth(9e3) / 9e3, 1.0645 / std::sqrt(2.0), 1e-3);
    EXPECT_EQ(bandOf(100e3), CisprBand::A);
    EXPECT_EQ(bandOf(150e3), CisprBand::B);
    EXPECT_EQ(bandOf(30e6), CisprBand::CD);
    EXPECT_EQ(bandOf(2e9), CisprBand::E);
    EXPECT_DOUBLE_EQ(diodeCharge(0.0), 1.0 / M_PI);
    EXPECT_DOUBLE_EQ(diodeCharge(1.0), 0.0);
}

// From rest, a weighting detector needs time: a reading rises with the
// measurement time towards the settled one and reaches it within 0.1 dB at
// the settle time; a short time reads low.
TEST(CisprDetector, ReadingsRiseWithTheMeasurementTimeAndSettle)
{
    for (CisprBand band : {CisprBand::A, CisprBand::B, CisprBand::CD}) {
        SCOPED_TRACE(int(band));
        const BandParameters p = bandParameters(band);
        const QuasiPeakModel& m = quasiPeakModel(band, p.bandwidth6dB);
        const double settleQp = m.quasiPeakSettleTime(), settleAv = m.averageSettleTime();
        for (double prf : {1.0, 2.0, 10.0, 100.0, 1000.0}) {
            SCOPED_TRACE(prf);
            double last = 0.0;
            for (double t : {1e-3, 1e-2, 0.1, 0.3, 1.0, 3.0, 10.0}) {
                const double qp = m.quasiPeakTimeFactor(prf, t);
                EXPECT_GE(qp, last - 1e-9);
                last = qp;
            }
            EXPECT_GE(db(m.quasiPeakTimeFactor(prf, settleQp)), -0.1 - 1e-6);
            EXPECT_GE(db(m.averageTimeFactor(prf, settleAv)), -0.1 - 1e-6);
            EXPECT_NEAR(m.quasiPeakTimeFactor(prf, 100.0), 1.0, 1e-9);
            EXPECT_LT(db(m.quasiPeakTimeFactor(prf, 1e-3)), -1.0) << "a millisecond is far too short";
        }
        EXPECT_GE(db(m.sineQuasiPeakTimeFactor(settleQp)), -0.1 - 1e-6);
        EXPECT_GE(db(m.sineAverageTimeFactor(settleAv)), -0.1 - 1e-6);
        EXPECT_LT(db(m.sineQuasiPeakTimeFactor(0.01)), -3.0) << "the meter reads a sine low at 10 ms";
        EXPECT_LT(db(m.sineAverageTimeFactor(0.01)), -3.0);
    }
    // Band B: a 1 Hz train reads about 9 dB low with 0.1 s and is settled with 3 s.
    const QuasiPeakModel& b = quasiPeakModel(CisprBand::B, 9e3);
    EXPECT_NEAR(db(b.quasiPeakTimeFactor(1, 0.1)), -9.0, 2.0);
    EXPECT_GT(db(b.quasiPeakTimeFactor(1, 3.0)), -0.1);
    EXPECT_LE(b.quasiPeakSettleTime(), 3.0);
}
