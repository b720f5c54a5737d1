// The final measurement as the wizard drives it, and tuning.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "MeasurementFixture.h"

using namespace cvmeas;
using namespace cvmeas::test;

// Walks one peak through the whole sequence: initialise, step to the entry, measure, commit,
// terminate, clear. The event counts build on each other, so a call inserted or moved between them
// changes the later expectations.
TEST_F(MeasurementTest, FinalMeasurementSequence)
{
    scan();
    auto peaks = m->PeakList();
    ASSERT_GE(peaks->Count(), 2);
    // Saved now because initialising replaces the values in the peak list with the no-value mark.
    const double prescanFrequency = peaks->Item(1)->Frequency();
    const double prescanLevel = peaks->Item(1)->Value();

    // Dropping the scan's events makes the counts below start at zero.
    rec.events.clear();
    ASSERT_EQ(m->InitialiseFinalMeasurement(), 1);
    EXPECT_EQ(m->PeakListMode(), 2);
    EXPECT_EQ(rec.count("PeakListChanged"), 1);
    EXPECT_EQ(m->AvailableActions(), 0) << "no prescan while the final measurement holds the receiver";
    // Every entry counts as not measured: no final level yet.
    for (int32_t i = 1; i <= peaks->Count(); ++i)
        EXPECT_GE(peaks->Item(i)->Value(), kUndefinedValue);
    EXPECT_TRUE(m->SetupFinalMeasurement(0));

    // The step builds the final rows for peak entry 1. This plan has no LISN phases, so there is
    // one row, and it holds no value until it is measured.
    m->FinalStepState(1, prescanFrequency);
    EXPECT_EQ(rec.count("FinalListChanged"), 1);
    auto rows = m->FinalList();
    ASSERT_EQ(rows->Count(), 1);
    EXPECT_GE(rows->Item(1)->Value(), kUndefinedValue);

    EXPECT_TRUE(m->MeasureFinalEntry(1, 0));
    EXPECT_EQ(rec.count("FinalListChanged"), 2);
    EXPECT_EQ(rec.count("Progress2"), 1);
    const double finalLevel = m->FinalList()->Item(1)->Value();
    ASSERT_LT(finalLevel, kUndefinedValue);
    // Trace 1 scans with the peak detector and re-measures with quasi-peak.
    EXPECT_LE(finalLevel, prescanLevel + 1.0);

    // The comment is set through a newly fetched list and must still reach the peak list on
    // commit, so the list has to hand out the live row and not a copy.
    m->FinalList()->Item(1)->setComment(QStringLiteral("antenna vertical"));
    m->CommitFinalEntry(1);
    // The first of the two came from initialising, the second from this commit. Measuring a row
    // alone therefore leaves the peak list unannounced.
    EXPECT_EQ(rec.count("PeakListChanged"), 2);
    EXPECT_DOUBLE_EQ(peaks->Item(1)->Value(), finalLevel);
    EXPECT_EQ(peaks->Item(1)->Comment(), "antenna vertical");
    EXPECT_GE(peaks->Item(2)->Value(), kUndefinedValue) << "entry 2 not measured yet";

    m->TerminateFinalMeasurement();
    // Mode 2 stays because a result was committed. Without one, terminating goes back to mode 1,
    // as the next test checks.
    EXPECT_EQ(m->PeakListMode(), 2) << "results stay shown";
    EXPECT_EQ(m->AvailableActions(), action::Start);

    m->ClearFinalResults();
    EXPECT_GE(peaks->Item(1)->Value(), kUndefinedValue);
}

TEST_F(MeasurementTest, CancelledFinalMeasurementReturnsToThePrescanList)
{
    scan();
    ASSERT_GT(m->PeakList()->Count(), 0);
    // Kept to prove that terminating brings back the prescan values hidden by initialising, since
    // no entry is measured or committed here.
    const double level = m->PeakList()->Item(1)->Value();
    ASSERT_EQ(m->InitialiseFinalMeasurement(), 1);
    m->TerminateFinalMeasurement();
    EXPECT_EQ(m->PeakListMode(), 1);
    EXPECT_DOUBLE_EQ(m->PeakList()->Item(1)->Value(), level);
}

TEST_F(MeasurementTest, LisnMeasurementGivesOneFinalRowPerPhase)
{
    Plan p = radiatedPlan();
    p.ranges = {p.ranges[0]};
    p.ranges[0].start = 150e3;
    p.ranges[0].stop = 30e6;
    p.ranges[0].step = 20e3;
    p.ranges[0].bandwidth = 9e3;
    // One bit per phase: bit 0 gives the row with phase 1, bit 1 the row with phase 2, so 0b11
    // makes two final rows for each peak.
    p.lisnPhases = 0b11; // N and L1
    m->setPlan(p);
    EXPECT_TRUE(m->IsLisnMeasurement());
    scan();
    auto peaks = m->PeakList();
    ASSERT_GT(peaks->Count(), 0);
    const int32_t phase = peaks->Item(1)->LisnPhase();
    EXPECT_TRUE(phase == 1 || phase == 2) << phase;

    ASSERT_EQ(m->InitialiseFinalMeasurement(), 1);
    m->FinalStepState(1, peaks->Item(1)->Frequency());
    auto rows = m->FinalList();
    ASSERT_EQ(rows->Count(), 2);
    EXPECT_EQ(rows->Item(1)->LisnPhase(), 1);
    EXPECT_EQ(rows->Item(2)->LisnPhase(), 2);
    EXPECT_TRUE(m->MeasureFinalEntry(1, 0));
    EXPECT_TRUE(m->MeasureFinalEntry(2, 0));
    const double a = rows->Item(1)->Value(), b = rows->Item(2)->Value();
    // Needed for the check of the committed phase too: with equal levels, the expression a > b
    // could not tell which row was taken.
    EXPECT_NE(a, b) << "the phases read differently";
    m->CommitFinalEntry(1);
    // Commit takes the higher of the two rows together with its phase. With a = 40 and b = 42, the
    // peak entry gets 42 and phase 2.
    EXPECT_DOUBLE_EQ(peaks->Item(1)->Value(), std::max(a, b));
    EXPECT_EQ(peaks->Item(1)->LisnPhase(), a > b ? 1 : 2);
}

TEST_F(MeasurementTest, LostConnectionFailsTheFinalMeasurement)
{
    scan();
    ASSERT_EQ(m->InitialiseFinalMeasurement(), 1);
    m->FinalStepState(1, m->PeakList()->Item(1)->Frequency());
    sim().injectLostConnection(0);
    // A lost connection is reported by the return value and passed on to the device, which nothing
    // in this test disconnects directly. The step with entry number 99 throws instead.
    EXPECT_FALSE(m->MeasureFinalEntry(1, 0));
    EXPECT_FALSE(device->Connected());
    EXPECT_THROW(m->FinalStepState(99, 1e6), corvana::CorvanaError);
}

TEST_F(MeasurementTest, TuningReadsTheTracesAtAFrequency)
{
    scan();
    const double f = m->PeakList()->Item(1)->Frequency();
    bool ok = false;
    m->TuneTo(f, 0, ok);
    ASSERT_TRUE(ok);
    const QVariantList status = m->MeasurementStatus().toList();
    // The tuned frequency comes first, followed by one level for each of the plan's three traces.
    ASSERT_EQ(status.size(), 4);
    EXPECT_DOUBLE_EQ(status[0].toDouble(), f);
    EXPECT_GE(status[1].toDouble() + 1e-9, status[2].toDouble()) << "peak reads at least the quasi-peak";

    // The last argument but one decides whether the final detector is read as well: 1 gives three
    // readings here, while 0 in the second call below gives two. Tuning with 1 as its second
    // argument fills these readings.
    EXPECT_TRUE(m->SetupTuning(1, f, 120000, 10, 0, 1, QVariant(0), 0.05, 1, 1));
    m->TuneTo(f, 1, ok);
    ASSERT_TRUE(ok);
    const QVariantList readings = m->TuningReadings().toList();
    ASSERT_EQ(readings.size(), 3) << "prescan and final detector";
    EXPECT_GE(readings[1].toDouble() + 1e-9, readings[2].toDouble());
    EXPECT_TRUE(m->SetupTuning(1, f, 120000, 10, 0, 1, QVariant(0), 0.05, 0, 1));
    m->TuneTo(f, 1, ok);
    EXPECT_EQ(m->TuningReadings().toList().size(), 2) << "prescan detector only";

    EXPECT_GE(m->MinMeasurementTime(2, 100e6, 1), 0.1) << "quasi-peak needs time to settle";
    // The third argument chooses the detector: 0 the prescan one, 1 the final one. Trace 1 scans
    // with peak, hence the short time.
    EXPECT_LT(m->MinMeasurementTime(1, 100e6, 0), 1e-3);
    EXPECT_EQ(m->InputAttenuationAt(f), 10);
    EXPECT_EQ(m->ResolutionBandwidthAt(f), 120000);
    EXPECT_EQ(m->DemodulationList()->Count(), 3);
    EXPECT_EQ(m->PreampModeListAt(10, 0, f)->Count(), 1) << "no preamplifier without the preselector";
}

TEST_F(MeasurementTest, AnalyzerModeMeasuresWithTheAnalyzersSettings)
{
    scan();
    sim().setNoiseEnabled(false);   // equal settings then read equal levels
    const double f = 1e6;           // band B: the analyser's bandwidth is not the receiver's
    // Tunes by either route and returns the level of trace 1, which follows the frequency in the
    // status.
    auto status = [&](bool analyzer) {
        bool ok = false;
        if (analyzer)
            m->TuneToAnalyzer(f, 0, -1, ok);
        else
            m->TuneTo(f, 0, ok);
        EXPECT_TRUE(ok);
        return m->MeasurementStatus().toList().at(1).toDouble();
    };
    EXPECT_TRUE(m->SetupFinalMeasurement(0));
    const double receiver = status(false);
    // A repeated reading must be identical, otherwise the difference of more than 1 dB below could
    // not be put down to the analyser's settings.
    EXPECT_DOUBLE_EQ(status(false), receiver);
    const double analyzer = status(true);
    EXPECT_GT(std::abs(analyzer - receiver), 1.0);
    // Mode 1 gives the receiver members the analyser's settings.
    EXPECT_TRUE(m->SetupFinalMeasurement(1));
    EXPECT_DOUBLE_EQ(status(false), analyzer);
    EXPECT_FALSE(m->SetupFinalMeasurement(2));

    // Final measurement of one entry in both modes.
    EXPECT_TRUE(m->SetupFinalMeasurement(0));
    ASSERT_EQ(m->InitialiseFinalMeasurement(), 1);
    // Steps to f and not to the peak's own frequency, because the two bandwidths are known to
    // differ there. Both measurements below write to the same row, so the first level is saved in
    // between.
    m->FinalStepState(1, f);
    ASSERT_TRUE(m->MeasureFinalEntry(1, 0));
    const double finalReceiver = m->FinalList()->Item(1)->Value();
    ASSERT_TRUE(m->MeasureFinalEntryAnalyzer(1, 0));
    EXPECT_GT(std::abs(m->FinalList()->Item(1)->Value() - finalReceiver), 1.0);
    m->TerminateFinalMeasurement();
    // The fixture's set-up does not touch the noise switch, so it is turned back on here.
    sim().setNoiseEnabled(true);
}

TEST_F(MeasurementTest, TuningSettingsTakePreselectorAndInput)
{
    const double f = 100e6;
    // An input the receiver does not have is refused.
    EXPECT_FALSE(m->SetupTuning(1, f, 120000, 0, 0, 1, QVariant(1), 0.01, 1, 3));
    // Errors count from 1 and new ones go to the end, so the item at Count() is the latest.
    EXPECT_EQ(m->Errors()->Item(m->Errors()->Count())->Number(), err::ValueRefused);
    // Without the preselector the mixer overloads 10 dB earlier.
    corvana::sim::Setting with;
    corvana::sim::Setting without;
    without.preselector = false;
    EXPECT_DOUBLE_EQ(corvana::sim::SimReceiver::overloadLevel(without), corvana::sim::SimReceiver::overloadLevel(with) - 10.0);
    // The last argument is the input: 2 is accepted here, 3 was refused above.
    EXPECT_TRUE(m->SetupTuning(1, f, 120000, 0, 0, 0, QVariant(2), 0.01, 1, 2));
    bool ok = false;
    m->TuneTo(f, 1, ok);   // no prescan yet: the grid is enough
    EXPECT_TRUE(ok);
}

TEST_F(MeasurementTest, TuningAndFinalMeasurementTakeWallTimeAndProcessEvents)
{
    // A measurement just made: no prescan ran.
    setSimulationSpeed(1.0);
    const double f = 100e6;
    bool fired = false;
    // A zero timer fires only when events are processed, so the flag shows whether the call did so
    // while it waited.
    QTimer::singleShot(0, [&] { fired = true; });
    QElapsedTimer wall;
    wall.start();
    bool ok = false;
    m->TuneTo(f, 0, ok);   // tune time 0.1 s at real time
    EXPECT_TRUE(ok);
    // Leaves 10 ms of tolerance below the nominal 100 ms.
    EXPECT_GE(wall.elapsed(), 90);
    EXPECT_TRUE(fired) << "events are processed while tuning";

    // A very short time still yields for about 20 ms.
    m->AnalysisSettings()->setTuneMeasurementTime(1e-4);
    wall.restart();
    m->TuneTo(f, 0, ok);
    EXPECT_GE(wall.elapsed(), 15);

    // The scan runs at full speed because 2001 points at 3 s each would take about 100 minutes in
    // real time.
    setSimulationSpeed(0.0);
    scan();
    setSimulationSpeed(1.0);
    ASSERT_EQ(m->InitialiseFinalMeasurement(), 1);
    m->FinalStepState(1, m->PeakList()->Item(1)->Frequency());
    fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    wall.restart();
    EXPECT_TRUE(m->MeasureFinalEntry(1, 0));   // final time 0.1 s
    EXPECT_GE(wall.elapsed(), 90);
    EXPECT_TRUE(fired);
    m->TerminateFinalMeasurement();

    // Full speed: no wait, no events.
    setSimulationSpeed(0.0);
    fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    m->TuneTo(f, 0, ok);
    EXPECT_FALSE(fired);
    // Runs the pending timer while the flag it refers to still exists.
    QCoreApplication::processEvents();
}

TEST_F(MeasurementTest, TransducerCheckLeavesUncoveredPointsWithoutValue)
{
    Plan p = radiatedPlan();
    // Covers frequencies below 100 MHz only. The value at 100 MHz itself is already missing, which
    // is why the reported gap starts there.
    p.transducer = [](double f) { return f < 100e6 ? 12.0 : kUndefinedValue; };
    m->setPlan(p);
    m->AnalysisSettings()->setCheckTransducer(true);
    m->Errors()->Clear();
    scan();
    const int32_t at50 = m->PointIndexAt(50e6), at150 = m->PointIndexAt(150e6);
    EXPECT_LT(m->ScanValue(at50, 1), kUndefinedValue);
    EXPECT_EQ(m->ScanValue(at150, 1), kUndefinedValue);
    ASSERT_GE(m->Errors()->Count(), 1);
    EXPECT_EQ(m->Errors()->Item(1)->Number(), err::TransducerCoverage);
    // The gap reads as the program shows frequencies.
    EXPECT_TRUE(m->Errors()->Item(1)->Description().startsWith("100 MHz,")) << m->Errors()->Item(1)->Description().toStdString();
    EXPECT_TRUE(m->Errors()->Item(1)->Description().endsWith("Hz")) << m->Errors()->Item(1)->Description().toStdString();

    // Tuning and the final measurement check too.
    bool ok = false;
    m->TuneTo(150e6, 0, ok);
    // Tuning succeeds even though the level has no value, so callers must look at the level and
    // not only at ok.
    EXPECT_TRUE(ok);
    EXPECT_EQ(m->MeasurementStatus().toList().at(1).toDouble(), kUndefinedValue);

    // Without the check the uncovered points are measured uncorrected.
    m->AnalysisSettings()->setCheckTransducer(false);
    scan();
    // The transducer still returns the no-value mark here, so it must not be added to the level.
    EXPECT_LT(m->ScanValue(at150, 1), kUndefinedValue);
}

TEST_F(MeasurementTest, FinalReadingSettlesAtTheMinimumMeasurementTime)
{
    // A 10 Hz pulse train alone at 100 MHz, read by trace 2 (quasi-peak) and
    // trace 3 (CISPR average).
    corvana::sim::Eut eut;
    eut.seed = 4;
    // At 10 Hz a pulse comes every 0.1 s, so the weighting detectors need several periods to
    // settle.
    eut.pulses.push_back({10.0, 100.0, 1e12, 1e12});
    sim().setEut(eut);
    sim().setNoiseEnabled(false);
    const double f = 100e6;
    // Sets the plan and scans again for each call, as the measuring time is part of the plan. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    auto finalReading = [&](int32_t trace, double seconds) {
        Plan p = radiatedPlan();
        p.finalMeasurementTime = seconds;
        m->setPlan(p);
        scan();
        EXPECT_EQ(m->InitialiseFinalMeasurement(), 1);
        // The peak is added for the wanted trace so that its final detector takes the reading. The
        // step then addresses it as the last entry in the list.
        m->AddPeak(m->PointIndexAt(f), trace);
        m->FinalStepState(m->PeakList()->Count(), f);
        EXPECT_TRUE(m->MeasureFinalEntry(1, 0));
        const double v = m->FinalList()->Item(1)->Value();
        m->TerminateFinalMeasurement();
        return v;
    };
    for (int32_t trace : {2, 3}) {
        SCOPED_TRACE(trace);
        // 30 s serves as the settled reference. The minimum time must come within 0.1 dB of it,
        // and a tenth of that time must fall short by more.
        const double settled = finalReading(trace, 30.0);
        const double minimum = m->MinMeasurementTime(trace, f, 1);
        EXPECT_GT(minimum, 0.1);
        EXPECT_GE(finalReading(trace, minimum), settled - 0.1 - 1e-6);
        // A shorter time is used as given: the reading shows it.
        EXPECT_LT(finalReading(trace, 0.1 * minimum), settled - 0.1);
    }
    EXPECT_LT(m->MinMeasurementTime(1, f, 0), 1e-3) << "the peak detector reads at once";
    sim().setNoiseEnabled(true);
}
