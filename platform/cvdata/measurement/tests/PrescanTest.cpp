// A whole prescan through the measurement's interface: events, blocks,
// available actions, pause and continue, stop, faults.
#include <QTimer>

#include "MeasurementFixture.h"

using namespace cvmeas;
using namespace cvmeas::test;

// Runs whole prescans on a simulated receiver and checks what a client sees. The recorder keeps
// the events and blocks in order of arrival, and its hooks run inside the callbacks, which lets a
// test pause, stop, save or throw in the middle of a run. Faults are injected before scan(), and
// results are read after it has returned, when the run is over. A run that ends early keeps its
// measured points but does not count as completed.
TEST_F(MeasurementTest, PrescanDeliversOrderedBlocksAndCompletes)
{
    EXPECT_EQ(m->AvailableActions(), action::Start);
    EXPECT_EQ(m->TracePointCount(1), 0);
    // From 30 to 230 MHz in steps of 100 kHz there are 2000 steps and so 2001 points; the border
    // between the two ranges is counted once.
    const int32_t n = int32_t(m->frequencies().size());
    ASSERT_EQ(n, 2001);
    scan();

    ASSERT_FALSE(rec.blocks.empty());
    int32_t expectFirst = 0, previousCount = 0;
    for (const auto& b : rec.blocks) {
        // Blocks must join without gap or overlap, each one starting right after the last point of
        // the one before.
        EXPECT_EQ(b.first, expectFirst);
        EXPECT_EQ(b.data.rows, b.last - b.first + 1);
        // Column 0 is the frequency, followed by two columns for each of the three traces.
        EXPECT_EQ(b.data.columns, 1 + 2 * 3);
        EXPECT_EQ(b.actions, action::Pause | action::Stop);
        EXPECT_GT(b.pointCount, previousCount) << "TracePointCount grows with every block";
        for (int32_t r = 1; r < b.data.rows; ++r)
            EXPECT_LT(b.data.at(r - 1, 0), b.data.at(r, 0));
        previousCount = b.pointCount;
        expectFirst = b.last + 1;
    }
    EXPECT_EQ(expectFirst, n);
    EXPECT_TRUE(m->PrescanCompleted());
    EXPECT_TRUE(m->HasPrescan());
    EXPECT_EQ(m->TracePointCount(1), n);
    EXPECT_EQ(m->TracePointCount(4), 0) << "no reference yet";
    EXPECT_EQ(m->AvailableActions(), action::Start);

    // Event order: the run starts, data flow, the run ends, then the
    // automatic peak search and the final refresh.
    ASSERT_GE(rec.events.size(), 6u);
    EXPECT_EQ(rec.events[0], "PrescanChanged");
    EXPECT_EQ(rec.events[1], QStringLiteral("Actions%1").arg(action::Pause | action::Stop));
    // The search runs backwards to find the last data event. base() of a reverse iterator refers
    // to the element after the one found, so the tail starts just behind that event.
    const auto lastBlock = std::find(rec.events.rbegin(), rec.events.rend(), "FileChanged");
    const std::vector<QString> tail(lastBlock.base(), rec.events.end());
    ASSERT_GE(tail.size(), 4u);
    EXPECT_EQ(tail[0], "Progress0");
    EXPECT_EQ(tail[tail.size() - 2], "PrescanChanged");
    EXPECT_EQ(tail.back(), QStringLiteral("Actions%1").arg(action::Start));
    EXPECT_EQ(rec.count("PeakListChanged"), 1);
    EXPECT_GT(m->PeakList()->Count(), 0);

    // Detector ordering on every point: peak >= quasi-peak >= CISPR-average.
    const auto& pk = m->traceLevels(1);
    const auto& qp = m->traceLevels(2);
    const auto& av = m->traceLevels(3);
    for (int32_t i = 0; i < n; ++i) {
        // The tiny allowance keeps rounding from failing points where two detectors agree.
        EXPECT_GE(pk[size_t(i)] + 1e-9, qp[size_t(i)]);
        EXPECT_GE(qp[size_t(i)] + 1e-9, av[size_t(i)]);
    }
}

TEST_F(MeasurementTest, SameSeedGivesSameScan)
{
    scan();
    const std::vector<double> first = m->traceLevels(2);
    auto m2 = std::make_shared<CvMeasurement>();
    // Both measurements use the same device, so they see the same simulated emissions.
    m2->setDevice(device);
    m2->setPlan(radiatedPlan());
    ASSERT_EQ(m2->InitialisePrescan(), 1);
    m2->StartPrescan();
    m2->TerminatePrescan();
    // Each run draws its noise afresh, the emissions stay: quasi-peak levels
    // well above the noise agree.
    int compared = 0;
    for (size_t i = 0; i < first.size(); ++i)
        if (first[i] > 25.0) {
            EXPECT_NEAR(m2->traceLevels(2)[i], first[i], 0.5);
            ++compared;
        }
    // Guards against a comparison loop that passes only because no level was above 25.
    EXPECT_GT(compared, 5);
}

TEST_F(MeasurementTest, PauseAndContinueFromPauseAndFromFrequency)
{
    std::vector<int32_t> actionsWhilePaused;
    int pauses = 0;
    // Owns the timer callbacks below: once it is destroyed at the end of the test, a pending one
    // can no longer fire into dead local variables.
    QObject context;
    rec.onBlock = [&](const Recorder::Block& b) {
        if (pauses == 0 && b.first == 0) {
            ++pauses;
            m->Pause();
            actionsWhilePaused.push_back(m->AvailableActions());
            EXPECT_EQ(m->ScanState(), 3);
            // Continuing from a timer lets the block handler return first, so the run really is
            // paused in between.
            QTimer::singleShot(5, &context, [&] { m->Continue(continuemode::FromPause); });
        } else if (pauses == 1 && b.first > 0) {
            // The first pause was after the first block; this one interrupts a later block, and no
            // further pause follows because the counter is then 2.
            ++pauses;
            m->Pause();
            QTimer::singleShot(5, &context, [&] { m->Continue(continuemode::FromFrequency); });
        }
    };
    // Enough points for two blocks, the second in the second range.
    m->setPlan(radiatedPlan(5e3));
    scan();
    EXPECT_EQ(pauses, 2);
    ASSERT_EQ(actionsWhilePaused.size(), 1u);
    EXPECT_EQ(actionsWhilePaused[0], action::Continue | action::Stop);
    EXPECT_GE(rec.count(QStringLiteral("Actions%1").arg(action::Continue | action::Stop)), 2);
    EXPECT_TRUE(m->PrescanCompleted());
    EXPECT_EQ(m->TracePointCount(1), int32_t(m->frequencies().size()));
    // Continue from pause goes on after the last block; from frequency the
    // interrupted range is measured again from its start.
    bool restartedRange = false;
    for (size_t i = 1; i < rec.blocks.size(); ++i) {
        // A block that starts at or before the end of its predecessor shows that points were
        // measured again.
        if (rec.blocks[i].first <= rec.blocks[i - 1].last) {
            const double f = rec.blocks[i].data.at(0, 0);
            EXPECT_TRUE(f == 30e6 || f > 130e6 - 1) << f;
            restartedRange = true;
        }
    }
    EXPECT_TRUE(restartedRange);
}

TEST_F(MeasurementTest, StopFromAnEventHandlerEndsTheRunCleanly)
{
    m->setPlan(radiatedPlan(5e3)); // 40001 points: several blocks
    rec.onBlock = [&](const Recorder::Block&) { m->Stop(); };
    scan();
    // Stopping inside the handler must keep any further block from arriving, although most of the
    // points are still to come.
    EXPECT_EQ(rec.blocks.size(), 1u);
    EXPECT_FALSE(m->PrescanCompleted());
    // The points of the one block are kept, so there is a prescan even though it did not complete.
    EXPECT_TRUE(m->HasPrescan());
    EXPECT_LT(m->TracePointCount(1), int32_t(m->frequencies().size()));
    EXPECT_EQ(m->AvailableActions(), action::Start);
    EXPECT_EQ(m->ScanState(), 0);
}

TEST_F(MeasurementTest, LostConnectionEndsWithPrescanNotCompleted)
{
    sim().injectLostConnection(1200);
    scan();
    EXPECT_FALSE(m->PrescanCompleted());
    EXPECT_FALSE(device->Connected());
    // Points measured before the connection broke are kept, up to exactly the injected count.
    EXPECT_EQ(m->TracePointCount(1), 1200);
    EXPECT_EQ(m->AvailableActions(), action::Start);
    // Not ready for the next run until the connection comes back.
    device->allowConnect = false;
    EXPECT_NE(m->InitialisePrescan(), 1);
}

TEST_F(MeasurementTest, TransducerBreakAsksAndHonoursTheAnswer)
{
    Plan p = radiatedPlan();
    // The break lies inside the first range, 700 steps above 30 MHz, so the question comes in the
    // middle of the scan.
    p.transducerBreaks = {100e6};
    p.transducerBreakTexts = {QStringLiteral("bilog.tdf")};
    m->setPlan(p);
    EXPECT_EQ(m->TransducerBreakText(1), "bilog.tdf");
    EXPECT_EQ(m->TransducerBreakText(2), "");
    scan();
    EXPECT_EQ(rec.breaks, std::vector<int32_t>{1});
    EXPECT_TRUE(m->PrescanCompleted());

    rec.breaks.clear();
    rec.cancelBreak = true;
    scan();
    EXPECT_EQ(rec.breaks, std::vector<int32_t>{1});
    EXPECT_FALSE(m->PrescanCompleted());
    const int32_t measured = m->TracePointCount(1);
    ASSERT_GT(measured, 0);
    // Cancelling ends the run before the break: with 100 MHz at index 700, at most 700 points, 0
    // to 699, may be measured.
    EXPECT_LT(m->frequencies()[size_t(measured - 1)], 100e6);
}

TEST_F(MeasurementTest, OverloadIsIndicatedAndCleared)
{
    sim().injectOverload(80e6, 90e6);
    scan();
    // The overloaded band covers many points, yet the start of the overload is reported only once.
    EXPECT_EQ(rec.count("OverloadOn"), 1);
    EXPECT_GE(rec.count("OverloadOff"), 1);
    const auto on = std::find(rec.events.begin(), rec.events.end(), "OverloadOn");
    // Searching from the first event onwards proves the order; an earlier OverloadOff would not
    // count.
    const auto off = std::find(on, rec.events.end(), "OverloadOff");
    EXPECT_NE(off, rec.events.end());
}

TEST_F(MeasurementTest, CommandsDuringTheScanAreSafe)
{
    m->setPlan(radiatedPlan(5e3));
    const QString rescue = dir.filePath("mid.dat");
    int calls = 0;
    rec.onBlock = [&](const Recorder::Block&) {
        ++calls;
        bool ok = false;
        m->Save(rescue, false, ok);
        EXPECT_TRUE(ok);
        m->PeakSearch();
        m->CopyTraceToReference();
        // Deleting from an empty list would throw inside the handler.
        if (m->PeakList()->Count() > 0)
            m->DeletePeak(1);
        m->AddPeak(0, 1);
        m->AnalysisSettings()->setMaxPeaks(10);
        (void)m->ScanData();
        EXPECT_FALSE(m->LoadScanSetup(dir.filePath("none.set"))) << "no new setup mid-scan";
    };
    scan();
    EXPECT_GT(calls, 1);
    EXPECT_TRUE(m->PrescanCompleted());
    EXPECT_TRUE(m->HasReference());
    // The file was last written during the scan, so this checks that a part-measured state can be
    // read back.
    CvMeasurement copy;
    EXPECT_TRUE(copy.Load(rescue));
}

TEST_F(MeasurementTest, RepeatMaxHoldKeepsTheHighestLevels)
{
    // This mode repeats the pass until it is stopped, so the handler has to end the run.
    m->setScanMode(2);
    std::vector<double> firstPass;
    rec.onBlock = [&](const Recorder::Block& b) {
        // This test has to stand before the capture below. If a pass fits into one block, the same
        // call sees both its start and its end, and the other order would stop the run before a
        // second pass had begun.
        if (b.first == 0 && !firstPass.empty())
            m->Stop(); // second pass begun
        if (b.last + 1 == int32_t(m->frequencies().size()) && firstPass.empty())
            firstPass = m->traceLevels(1);
    };
    scan();
    ASSERT_FALSE(firstPass.empty());
    EXPECT_TRUE(m->PrescanCompleted()) << "one full pass completes a repeat run";
    for (size_t i = 0; i < firstPass.size(); ++i)
        EXPECT_GE(m->traceLevels(1)[i], firstPass[i]);
}

TEST_F(MeasurementTest, AutoYAxisFollowsTheTraces)
{
    m->setYAxisMode(1);
    scan();
    EXPECT_GE(rec.count("YAxisChanged"), 1);
    // The start values lie outside the expected levels, so the first level replaces both.
    double lo = 1e9, hi = -1e9;
    for (int t = 1; t <= 3; ++t)
        for (double v : m->traceLevels(t)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    EXPECT_LE(m->YAxisMinimum(), lo);
    EXPECT_GE(m->YAxisMaximum(), hi);
    // The automatic mode is left first, so that the range set by hand holds.
    m->setYAxisMode(0);
    m->SetYAxisRange(10, 70);
    EXPECT_EQ(m->YAxisMinimum(), 10);
    EXPECT_EQ(m->YAxisMaximum(), 70);
}

TEST_F(MeasurementTest, OversizedScanIsRefused)
{
    Plan p = radiatedPlan();
    p.ranges[0].step = 1.0; // a hundred million points
    m->setPlan(p);
    // The refusal leaves no frequency list at all, not a shortened one, and for that reason not
    // even Start is offered below.
    EXPECT_TRUE(m->frequencies().empty());
    ASSERT_GT(m->Errors()->Count(), 0);
    // Entries count from 1, so the index equal to the count is the newest error.
    EXPECT_EQ(m->Errors()->Item(m->Errors()->Count())->Number(), err::ValueRefused);
    EXPECT_EQ(m->AvailableActions(), 0);
    m->StartPrescan();
    EXPECT_FALSE(m->HasPrescan());
}

TEST_F(MeasurementTest, FailingHandlersAreRecordedAndTheRunGoesOn)
{
    rec.onBlock = [](const Recorder::Block&) { throw corvana::CorvanaError(1043, QStringLiteral("window gone")); };
    // This handler throws a different exception type than the block handler, so both kinds must be
    // caught. PrescanChanged is also the first event of a run, which means the run has to survive
    // a failure at its very start.
    rec.onEvent = [](const QString& e) {
        if (e == "PrescanChanged")
            throw std::runtime_error("sink failed");
    };
    scan();
    EXPECT_TRUE(m->PrescanCompleted());
    ASSERT_GE(m->Errors()->Count(), 2);
    bool sawCallback = false;
    // The whole list is searched because the failures of the two handlers can be recorded in mixed
    // order.
    for (int32_t i = 1; i <= m->Errors()->Count(); ++i)
        sawCallback = sawCallback || m->Errors()->Item(i)->Description() == "window gone";
    EXPECT_TRUE(sawCallback);
}
