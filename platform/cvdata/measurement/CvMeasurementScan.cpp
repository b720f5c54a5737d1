// The measurement's prescan run on the simulated receiver and its scan
// data: the grid of points, traces, references, segments.
#include "CvMeasurement.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "CvMeasurementInternal.h"
#include "CvMeasurementParts.h"

#include "ICvReceiver.h"
#include "ICvSubrangeList.h"
#include "PeakSearch.h"

namespace cvmeas {

using namespace cvdata;
using namespace cvmeas::detail;
namespace sim = corvana::sim;

namespace {

// Points measured per block at full speed; each block is one FileChanged.
constexpr size_t kFullSpeedBlock = 32768;
// Auto speed aims at this many wall-clock seconds per prescan.
constexpr double kDemoSeconds = 4.0;

// One stopwatch for the whole process, started on first use. Callers only subtract two readings of
// it, so the moment it started does not matter.
QElapsedTimer& clock()
{
    static QElapsedTimer t;
    if (!t.isValid())
        t.start();
    return t;
}

// The first transducer break a pass meets: breaks at or below the start of
// the grid have already switched when the pass begins.
size_t firstBreakOfPass(const std::vector<double>& breaks, double start)
{
    // Relies on ascending breaks. With breaks at 1 MHz and 30 MHz and a grid starting at 1 MHz the
    // result is 1, so the break at 1 MHz is not announced. A result equal to the size means no
    // break lies ahead.
    size_t i = 0;
    while (i < breaks.size() && breaks[i] <= start)
        ++i;
    return i;
}

} // namespace

// ---------------------------------------------------------------- prescan

bool CvMeasurement::deviceConnected() const
{
    if (!simulator().connected())
        return false;
    // Without a device object the simulator's own connection decides alone.
    return !m_device || m_device->Connected();
}

int32_t CvMeasurement::AvailableActions() const
{
    switch (m_run) {
    case Run::Running:
        return action::Pause | action::Stop;
    case Run::Paused:
        return action::Continue | action::Stop;
    case Run::Idle:
        break;
    }
    // Idle offers Start only when there is a grid, at least one trace and m_finalHeld is clear;
    // otherwise no action at all.
    return (m_freq.empty() || m_plan.traces.empty() || m_finalHeld) ? 0 : action::Start;
}

int32_t CvMeasurement::ScanState() const
{
    switch (m_run) {
    case Run::Running: return 1;
    case Run::Paused: return 3;
    case Run::Idle: break;
    }
    return 0;
}

void CvMeasurement::setScanMode(int32_t mode)
{
    // Out-of-range modes are pulled in, so 5 becomes 2. Mode 0 ends after one pass, 1 and 2 repeat
    // until stopped, and 2 also keeps the highest level per point. The running prescan reads the
    // mode afresh for each block and at the end of each pass, so a change takes effect during a
    // run.
    mode = std::clamp(mode, 0, 2);
    if (mode != m_scanMode) {
        m_scanMode = mode;
        setModified();
    }
}

int32_t CvMeasurement::InitialisePrescan()
{
    if (m_run != Run::Idle || m_finalHeld)
        return 0;
    // A device that has dropped out gets one attempt to reconnect before the call gives up and
    // returns 0.
    if (m_device && !m_device->Connected())
        m_device->setConnected(true);
    if (!deviceConnected())
        return 0;
    m_initialised = true;
    if (m_device)
        if (auto r = m_device->Receiver())
            r->setBusy(true);
    return 1;
}

// Undoes the busy mark set by InitialisePrescan. It does not end a run in progress; that is the
// job of Stop.
void CvMeasurement::TerminatePrescan()
{
    m_initialised = false;
    if (m_device)
        if (auto r = m_device->Receiver())
            r->setBusy(false);
}

// Blocks its caller until the run is over: a local event loop runs here while the timer calls
// tick, which does the measuring. Other events are still handled meanwhile, which is how Pause,
// Continue and Stop can arrive during the run. Does nothing unless idle with a grid and traces.
void CvMeasurement::StartPrescan()
{
    if (m_run != Run::Idle || m_freq.empty() || m_plan.traces.empty())
        return;
    if (!deviceConnected()) {
        m_completed = false;
        return;
    }
    for (auto& lv : m_levels)
        std::fill(lv.begin(), lv.end(), kUndefinedValue);
    for (auto& b : m_levelMax)
        b.clear(m_freq.size());
    m_pointCount = 0;
    // The view carries its own copy of the row counts, so it has to follow the reset of
    // m_pointCount before anyone reads it.
    refreshView();
    m_next = 0;
    m_completed = false;
    m_stopRequested = false;
    m_passesDone = 0;
    ++m_pass;
    m_nextBreak = firstBreakOfPass(m_plan.transducerBreaks, m_freq.front());
    m_measDate = QDateTime::currentDateTime();
    // Start above stop marks an interval that contains nothing yet.
    m_gapStart = kUndefinedValue;
    m_gapStop = -kUndefinedValue;
    m_subrangesDirty = true;
    setModified();

    // Speed is simulated seconds per wall-clock second: 0 means as fast as possible, a negative
    // value means automatic. Automatic adds up point time times points times phases over all
    // ranges. A total of 40 s gives speed 10; a total of 2 s would give 0.5 and is raised to 1, so
    // automatic never runs slower than real time.
    double speed = simulationSpeed();
    if (speed < 0.0) {
        double total = 0.0;
        for (size_t r = 0; r < m_plan.ranges.size(); ++r) {
            const size_t end = r + 1 < m_rangeStarts.size() ? m_rangeStarts[r + 1] : m_freq.size();
            total += double(end - m_rangeStarts[r]) * sim::SimReceiver::pointTime(settingFor(m_plan.ranges[r]))
                     * double(phaseBits(m_plan.lisnPhases).size());
        }
        speed = std::max(1.0, total / kDemoSeconds);
    }
    m_speed = speed;
    m_simBudget = 0.0;

    QEventLoop loop;
    QTimer timer;
    // With interval 0 Qt fires the timer whenever the event queue has been worked off, so full
    // speed still lets other events through between blocks.
    timer.setInterval(m_speed == 0.0 ? 0 : 20);
    QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
    // Loop and timer are published before the first notices go out, because a handler may already
    // call Pause or Stop.
    m_loop = &loop;
    m_timer = &timer;
    m_run = Run::Running;
    m_lastTickMs = clock().elapsed();
    firePrescanChanged();
    fireAvailableActions();
    fireProgress(1, 0.0);
    // Quitting a loop that has not started has no effect, so a Stop made by one of the handlers
    // above must be caught here, or exec would wait for an end that was already requested.
    if (!m_stopRequested) {
        timer.start();
        loop.exec();
    }
    timer.stop();
    // Both point at locals of this function and must be cleared before it returns.
    m_loop = nullptr;
    m_timer = nullptr;
    // Idle is set before the closing notices, so handlers that ask for the state or the available
    // actions see the finished run.
    m_run = Run::Idle;
    m_subrangesDirty = true;

    reportUncovered(QStringLiteral("StartPrescan"));
    fireProgress(0, 0.0);
    if (m_overload)
        fireOverload(false);
    // Also applies to a stopped run, as long as it delivered at least one point.
    if (m_pointCount > 0 && m_analysis->AutoPeakSearch())
        PeakSearch();
    updateAutoYAxis(false);
    firePrescanChanged();
    fireAvailableActions();
}

// Only asks the loop to quit. m_run stays as it is until exec returns in StartPrescan, so code in
// tick that calls this has to return at once.
void CvMeasurement::endRun()
{
    if (m_timer)
        m_timer->stop();
    if (m_loop)
        m_loop->quit();
}

void CvMeasurement::Pause()
{
    if (m_run != Run::Running)
        return;
    // The event loop keeps running, so StartPrescan does not return during a pause; only the ticks
    // cease.
    m_run = Run::Paused;
    if (m_timer)
        m_timer->stop();
    fireAvailableActions();
}

void CvMeasurement::Continue(int32_t mode)
{
    if (m_run != Run::Paused)
        return;
    if (mode == continuemode::FromFrequency) {
        // From the frequency: the range that was interrupted is measured again
        // from its start.
        size_t start = 0;
        // Finds the last range start not above m_next. With starts 0, 500 and 1200 and m_next at
        // 900 the run resumes at 500; with m_next exactly at 1200 it stays there.
        for (size_t s : m_rangeStarts)
            if (s <= m_next)
                start = s;
        m_next = start;
    }
    m_run = Run::Running;
    // Without a new time stamp the length of the pause would be credited as measuring time, and
    // the next tick would measure a burst of points.
    m_lastTickMs = clock().elapsed();
    m_simBudget = 0.0;
    if (m_timer)
        m_timer->start();
    fireAvailableActions();
}

void CvMeasurement::Stop()
{
    if (m_run == Run::Idle)
        return;
    // The flag is needed besides endRun: a handler may call Stop from inside tick, which must then
    // see that it has to leave.
    m_stopRequested = true;
    endRun();
}

// Picks the first range that ends at or above the frequency, so a frequency shared by two ranges
// belongs to the lower one. Anything above the last stop gets the last range, and null comes back
// only for a plan without ranges.
const PlanRange* CvMeasurement::rangeAt(double frequency) const
{
    if (m_plan.ranges.empty())
        return nullptr;
    for (const PlanRange& r : m_plan.ranges)
        if (frequency <= r.stop)
            return &r;
    return &m_plan.ranges.back();
}

sim::Setting CvMeasurement::settingFor(const PlanRange& r) const
{
    sim::Setting s;
    s.bandwidth6dB = r.bandwidth;
    // A negative attenuation is replaced by 10. The preselector counts only where the receiver
    // model has one.
    s.attenuation = r.attenuation < 0 ? 10.0 : r.attenuation;
    s.preamp = r.preamp == 1;
    s.preselector = r.preselector != 0 && receiverModel().preselector;
    s.measurementTime = r.measurementTime;
    return s;
}

double CvMeasurement::transducerAt(double frequency) const
{
    if (!m_plan.transducer)
        return 0.0;
    const double f = m_plan.transducer(frequency);
    // A frequency the transducer does not cover gets no correction here, unlike in measureBlock,
    // where the transducer check can make such a point undefined.
    return f < kUndefinedValue ? f : 0.0;
}

// One timer step: work out how many points the elapsed time pays for, announce a transducer break
// if one is due, measure a block, hand it to the callback, then see whether the pass is finished.
// Handlers called on the way may pause or stop the run, so the state is tested again after them.
void CvMeasurement::tick()
{
    // Also covers a pause made by a handler before the timer was started: the ticks then come but
    // do nothing until Continue.
    if (m_run != Run::Running || m_stopRequested)
        return;
    size_t budgetPoints = kFullSpeedBlock;
    const qint64 now = clock().elapsed();
    if (m_speed > 0.0) {
        // Elapsed time becomes simulated time, which is spent on whole points. At speed 10 a tick
        // of 20 ms adds 0.2 s; at 0.03 s per point that pays for 6 points, and 0.02 s is carried
        // over to the next tick.
        m_simBudget += double(now - m_lastTickMs) / 1000.0 * m_speed;
        // The index is clamped because m_next equals the grid size when a run was paused after its
        // last point.
        const PlanRange* r = rangeAt(m_freq[std::min(m_next, m_freq.size() - 1)]);
        const double per = sim::SimReceiver::pointTime(settingFor(*r)) * double(phaseBits(m_plan.lisnPhases).size());
        budgetPoints = size_t(std::min(double(kFullSpeedBlock), std::floor(m_simBudget / per)));
        m_simBudget -= double(budgetPoints) * per;
        m_simBudget = std::min(m_simBudget, 1.0 * m_speed);
    }
    // Stored before the early return below, since the time has already been added to the budget
    // and would otherwise be counted twice.
    m_lastTickMs = now;
    if (budgetPoints == 0)
        return;

    size_t count = std::min(budgetPoints, m_freq.size() - m_next);
    // A transducer break stops the block at the range that switches.
    bool breakHere = false;
    if (m_nextBreak < m_plan.transducerBreaks.size()) {
        const double fb = m_plan.transducerBreaks[m_nextBreak];
        if (m_freq[m_next] >= fb) {
            breakHere = true;
        } else {
            // Cuts the block just before the first point at or above the break. If m_next is 100
            // and that point is 130, at most 30 points are measured now, and a later tick starts
            // at 130 and announces the break.
            const size_t first = size_t(std::lower_bound(m_freq.begin() + long(m_next), m_freq.end(), fb) - m_freq.begin());
            count = std::min(count, first - m_next);
        }
    }
    if (breakHere) {
        const int32_t index = int32_t(m_nextBreak) + 1;
        // Advanced before the handler runs, so that after a pause made there the same break is not
        // announced again.
        ++m_nextBreak;
        // A true result from the handler ends the run, just as a call to Stop does.
        if (fireTransducerBreak(index) || m_stopRequested) {
            m_stopRequested = true;
            endRun();
            return;
        }
        if (m_run != Run::Running)
            return;
    }

    const size_t from = m_next;
    const size_t done = measureBlock(from, count);
    // The block maxima of what was written (a receiver that stopped answering
    // may have left a phase's levels beyond the points done).
    for (size_t t = 0; t < m_levels.size(); ++t)
        m_levelMax[t].update(m_levels[t].data(), m_levels[t].size(), from, from + count);
    if (done > 0) {
        m_next = from + done;
        // In a repeated pass m_next starts again at 0 while the count stays, so the levels of the
        // previous pass remain visible until they are overwritten.
        m_pointCount = std::max(m_pointCount, m_next);
        refreshView();
        m_subrangesDirty = true;
        if (m_callBack) {
            // Columns are frequency, then the levels, then the references. Two traces give five
            // columns: 0 frequency, 1 and 2 levels, 3 and 4 references.
            const int32_t cols = 1 + 2 * m_plan.traceCount();
            CvScanData block;
            block.firstPoint = int32_t(from);
            block.rows = int32_t(done);
            block.columns = cols;
            block.values.resize(done * size_t(cols));
            for (size_t i = 0; i < done; ++i) {
                double* row = &block.values[i * size_t(cols)];
                row[0] = m_freq[from + i];
                for (int t = 0; t < m_plan.traceCount(); ++t) {
                    row[1 + t] = m_levels[size_t(t)][from + i];
                    const auto& ref = m_refs[size_t(t)];
                    row[1 + m_plan.traceCount() + t] = from + i < ref.size() ? ref[from + i] : kUndefinedValue;
                }
            }
            // Moved into the variant: fromValue would copy the whole block.
            QVariant blockValue(QMetaType::fromType<CvScanData>());
            blockValue.setValue(std::move(block));
            // Errors of the callback are recorded and the run goes on. An exception must not
            // escape from here, because Qt does not support exceptions passing through its event
            // loop.
            try {
                m_callBack->FileChanged(filechanged::TraceData,
                                        QVariantList{int32_t(from), int32_t(from + done - 1), std::move(blockValue)});
            } catch (const corvana::CorvanaError& e) {
                m_errors->Add(int32_t(e.number()), e.source(), e.description());
            } catch (const std::exception& e) {
                m_errors->Add(err::InvalidArgument, QStringLiteral("XCvData.Measurement.CallBack"), QString::fromLocal8Bit(e.what()));
            }
        }
    }
    if (done < count) {
        // The receiver stopped answering.
        if (m_device)
            m_device->setConnected(false);
        m_stopRequested = true;
        endRun();
        return;
    }
    // A handler may have stopped or paused the run; a pause at the end of
    // the grid completes the pass once the run continues.
    if (m_stopRequested || m_run != Run::Running)
        return;
    if (done > 0) {
        fireProgress(1, 100.0 * double(m_next) / double(m_freq.size()));
        updateAutoYAxis(false);
    }
    if (m_next >= m_freq.size()) {
        ++m_passesDone;
        if (m_scanMode == 0) {
            m_completed = true;
            endRun();
            return;
        }
        // Repeat modes run until stopped; each full pass counts as complete.
        m_completed = true;
        m_next = 0;
        // A new pass number gives the receiver a different pass value, and the breaks are armed
        // again for the return to the start of the grid.
        ++m_pass;
        m_nextBreak = firstBreakOfPass(m_plan.transducerBreaks, m_freq.front());
    }
}

// Measures count points from index from into m_levels and returns how many were completed for all
// phases. A smaller result than count tells tick that the receiver stopped answering. The block is
// worked through in pieces that each lie in one range, because the receiver setting changes
// between ranges.
size_t CvMeasurement::measureBlock(size_t from, size_t count)
{
    sim::SimReceiver& rx = simulator();
    const int traces = m_plan.traceCount();
    // The detectors of every trace, measured together.
    std::vector<sim::Detector> dets;
    // Holds indices into dets, so a detector used by several traces is measured once. If trace 1
    // has bits 0 and 1 and trace 2 has bit 1, dets gets two entries and the traces hold {0, 1} and
    // {1}.
    std::vector<std::vector<int>> traceDets(static_cast<size_t>(traces));
    for (int t = 0; t < traces; ++t) {
        int32_t bits = m_plan.traces[size_t(t)].detector & detector::AllBits;
        if (bits == 0)
            bits = detector::Peak;
        for (int b = 0; b < 10; ++b)
            if (bits & (1 << b)) {
                auto it = std::find(dets.begin(), dets.end(), kBitDetector[b]);
                if (it == dets.end()) {
                    dets.push_back(kBitDetector[b]);
                    it = dets.end() - 1;
                }
                traceDets[size_t(t)].push_back(int(it - dets.begin()));
            }
    }
    // Scratch kept between blocks: fresh large buffers per block would cost
    // page faults and clearing on every tick.
    m_scratch.resize(dets.size() * count);
    m_scratchOverload.resize(count);
    std::vector<double*> outPtr(dets.size());
    // The scratch buffer is laid out detector by detector, count values for each.
    for (size_t k = 0; k < dets.size(); ++k)
        outPtr[k] = m_scratch.data() + k * count;
    auto& ovl = m_scratchOverload;
    const std::vector<int> phases = phaseBits(m_plan.lisnPhases);
    // The first pass of a run must overwrite, so holding the maximum starts with the second one.
    const bool maxHold = m_scanMode == 2 && m_passesDone > 0;

    size_t done = 0;
    bool anyOverload = false;
    while (done < count) {
        const size_t i0 = from + done;
        // The piece of the block inside one range.
        size_t r = 0;
        // Looks up the range by point index, not by frequency, which stays unambiguous where two
        // ranges share a frequency. With starts 0 and 500, a block of 200 from 400 is split into
        // two pieces of 100.
        while (r + 1 < m_rangeStarts.size() && m_rangeStarts[r + 1] <= i0)
            ++r;
        const size_t rangeEnd = r + 1 < m_rangeStarts.size() ? m_rangeStarts[r + 1] : m_freq.size();
        const size_t n = std::min(count - done, rangeEnd - i0);
        const sim::Setting s = settingFor(m_plan.ranges[r]);
        // The transducer and unit correction depend on the frequency only:
        // worked out once per point, not once per trace and phase.
        // With the transducer check on, a point the transducer does not
        // cover has no value.
        const bool check = m_plan.transducer && m_analysis->CheckTransducer();
        std::vector<double> correction(n);
        for (size_t i = 0; i < n; ++i) {
            const double f = m_freq[i0 + i];
            const double t = m_plan.transducer ? m_plan.transducer(f) : 0.0;
            if (t < kUndefinedValue) {
                correction[i] = t + m_plan.unitOffset;
            } else if (check) {
                correction[i] = kUndefinedValue;
                noteUncovered(f);
            } else {
                correction[i] = m_plan.unitOffset;
            }
        }
        size_t measured = n;
        for (size_t pi = 0; pi < phases.size(); ++pi) {
            const int ph = phases[pi];
            std::vector<double*> o(dets.size());
            std::vector<std::vector<double>> tmp;
            if (pi == 0) {
                for (size_t k = 0; k < dets.size(); ++k)
                    o[k] = outPtr[k] + done;
            } else {
                tmp.assign(dets.size(), std::vector<double>(n));
                for (size_t k = 0; k < dets.size(); ++k)
                    o[k] = tmp[k].data();
            }
            bool* ov = reinterpret_cast<bool*>(ovl.data() + done);
            // Gives every phase of a pass its own number as long as ph + 1 stays below 64: pass 3
            // with ph 1 gives 194.
            const uint64_t pass = m_pass * 64 + uint64_t(ph + 1);
            // The smallest count over the phases holds, since a point is complete only when no
            // phase is lacking.
            measured = std::min(measured, rx.measure(&m_freq[i0], n, s, dets.data(), dets.size(), pass, o.data(), ov));
            const double off = ph >= 0 ? phaseOffset(ph) : 0.0;
            for (size_t k = 0; k < dets.size(); ++k)
                for (size_t i = 0; i < measured; ++i)
                    o[k][i] += off;
            // Per trace: the highest phase wins; remember which.
            for (int t = 0; t < traces; ++t) {
                auto& lv = m_levels[size_t(t)];
                if (pi == 0 && !maxHold && traceDets[size_t(t)].size() == 1 && m_phases[size_t(t)].empty()) {
                    // The common case (one detector, one pass writing, no
                    // phases) as one plain loop: the loop below gives the same.
                    const double* in = o[size_t(traceDets[size_t(t)].front())];
                    double* cell = lv.data() + i0;
                    // The argument order of max matters: with the limit first, a NaN reading
                    // yields the limit, as it does in the general loop.
                    for (size_t i = 0; i < measured; ++i)
                        cell[i] = correction[i] >= kUndefinedValue ? kUndefinedValue
                                                                   : std::max(-kUndefinedValue, in[i]) + correction[i];
                    continue;
                }
                for (size_t i = 0; i < measured; ++i) {
                    double v = -kUndefinedValue;
                    for (int k : traceDets[size_t(t)])
                        v = std::max(v, o[size_t(k)][i]);
                    double& cell = lv[i0 + i];
                    if (correction[i] >= kUndefinedValue) {
                        // Only the first phase of an overwriting pass blanks the point; while the
                        // maximum is held, the stored value stays.
                        if (pi == 0 && !maxHold)
                            cell = kUndefinedValue;
                        continue;
                    }
                    v += correction[i];
                    // Phases reading 40, 43 and 41 leave 43 in the cell together with the second
                    // phase. When holding the maximum, the value of earlier passes takes part in
                    // the same comparison, and an undefined cell accepts any value.
                    if ((pi == 0 && !maxHold) || v > cell || cell >= kUndefinedValue) {
                        cell = v;
                        if (!m_phases[size_t(t)].empty())
                            m_phases[size_t(t)][i0 + i] = uint8_t(std::max(ph, 0));
                    }
                }
            }
            // The flags are overwritten by the next phase, so they have to be gathered before it
            // is measured.
            for (size_t i = 0; i < measured; ++i)
                anyOverload = anyOverload || ovl[done + i];
            if (measured < n)
                break;
        }
        done += measured;
        if (measured < n)
            break;
    }
    // Reported only on a change, judged over the whole block.
    if (anyOverload != m_overload)
        fireOverload(anyOverload);
    return done;
}

// ---------------------------------------------------------------- data

double CvMeasurement::StartFrequency() const
{
    return m_freq.empty() ? m_plan.start() : m_freq.front();
}

double CvMeasurement::StopFrequency() const
{
    return m_freq.empty() ? m_plan.stop() : m_freq.back();
}

CvPtr<ICvList> CvMeasurement::MeasurementModeList() const
{
    // As the scan setup offers them for the measurement's receiver.
    return CvList::Of(receiverModel().analyzerSweep ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{0});
}

CvPtr<ICvTraceSetupList> CvMeasurement::Traces() const
{
    if (m_setupAdjusted)
        return m_setupAdjusted->Traces();
    return std::make_shared<PlanTraceSetupList>(m_plan);
}

int32_t CvMeasurement::TracePointCount(int32_t curve) const
{
    const int32_t t = m_plan.traceCount();
    // Curves 1 to t are the measured traces and t + 1 to 2t their references: with two traces,
    // curve 3 is the reference of trace 1.
    if (curve >= 1 && curve <= t)
        return int32_t(m_pointCount);
    if (curve > t && curve <= 2 * t)
        return m_refs[size_t(curve - t - 1)].empty() ? 0 : int32_t(m_refCount);
    return 0;
}

CvScanData CvMeasurement::ScanData() const
{
    const int32_t t = m_plan.traceCount();
    // A reference can be longer than the measured part. With 1000 reference points and 300
    // measured ones there are 1000 rows, and the levels are undefined from row 300 on.
    const size_t rows = std::max(m_pointCount, m_refCount);
    const int32_t cols = 1 + 2 * t;
    CvScanData d(int32_t(rows), cols, 0);
    for (size_t i = 0; i < rows; ++i) {
        double* row = &d.values[i * size_t(cols)];
        row[0] = m_freq[i];
        for (int32_t k = 0; k < t; ++k) {
            row[1 + k] = i < m_pointCount ? m_levels[size_t(k)][i] : kUndefinedValue;
            const auto& ref = m_refs[size_t(k)];
            row[1 + t + k] = i < ref.size() ? ref[i] : kUndefinedValue;
        }
    }
    return d;
}

// The view of the columns is kept up to date wherever the data or their
// counts change; ScanValue reads it inline (lent in the constructor).
void CvMeasurement::refreshView()
{
    const int32_t t = m_plan.traceCount();
    m_view.rows = int32_t(std::max(m_pointCount, m_refCount));
    // The columns hold raw pointers into the vectors, so any change that can reallocate them must
    // be followed by a call to this method.
    m_view.columns.clear();
    m_view.columns.push_back({m_freq.data(), m_view.rows});
    for (int32_t k = 0; k < t; ++k)
        m_view.columns.push_back({m_levels[size_t(k)].data(), int32_t(m_pointCount), m_levelMax[size_t(k)].data()});
    for (int32_t k = 0; k < t; ++k)
        m_view.columns.push_back({m_refs[size_t(k)].data(), int32_t(m_refs[size_t(k)].size()), m_refMax[size_t(k)].data()});
}

// Rebuilds the maxima from the complete level and reference vectors. The view points at these
// maxima too, so refreshView has to run afterwards.
void CvMeasurement::assignBlockMaxima()
{
    m_levelMax.resize(m_levels.size());
    m_refMax.resize(m_refs.size());
    for (size_t t = 0; t < m_levels.size(); ++t)
        m_levelMax[t].assign(m_levels[t].data(), m_levels[t].size());
    for (size_t t = 0; t < m_refs.size(); ++t)
        m_refMax[t].assign(m_refs[t].data(), m_refs[t].size());
}

CvScanColumns CvMeasurement::ScanColumns() const
{
    return m_view;
}

double CvMeasurement::limitOf(int trace, double frequency) const
{
    // Traces count from 1. Line indices outside the plan are skipped, and a trace left without a
    // usable line gets kUndefinedValue.
    if (trace < 1 || trace > m_plan.traceCount())
        return kUndefinedValue;
    // The lowest limit of the trace's limit lines is the one that counts.
    double best = kUndefinedValue;
    for (int i : m_plan.traces[size_t(trace - 1)].limitLines)
        if (i >= 0 && size_t(i) < m_plan.limitLines.size())
            best = std::min(best, m_plan.limitLines[size_t(i)].levelAt(frequency));
    return best;
}

double CvMeasurement::referenceOffsetOf(int trace, double frequency, double level) const
{
    if (trace < 1 || trace > m_plan.traceCount() || m_refCount == 0)
        return kUndefinedValue;
    const int32_t p = PointIndexAt(frequency);
    const auto& ref = m_refs[size_t(trace - 1)];
    if (p < 0 || size_t(p) >= ref.size() || ref[size_t(p)] >= kUndefinedValue)
        return kUndefinedValue;
    // Positive when the level lies above the reference: 47 against 44 gives 3. The reference is
    // taken at the nearest grid point, without interpolation.
    return level - ref[size_t(p)];
}

// Returns the distance to the limit, not the level itself: 50 against a limit of 56 gives -6.
// Traces count from 1, points from 0.
double CvMeasurement::TraceLevel(int32_t trace, int32_t point) const
{
    if (trace < 1 || trace > m_plan.traceCount() || point < 0 || size_t(point) >= m_pointCount)
        return kUndefinedValue;
    const double v = m_levels[size_t(trace - 1)][size_t(point)];
    const double l = limitOf(trace, m_freq[size_t(point)]);
    if (v >= kUndefinedValue || l >= kUndefinedValue)
        return kUndefinedValue;
    return v - l;
}

int32_t CvMeasurement::PointIndexAt(double frequency) const
{
    const size_t n = std::max(m_pointCount, m_refCount);
    if (n == 0)
        return -1;
    // The nearest point.
    auto it = std::lower_bound(m_freq.begin(), m_freq.begin() + long(n), frequency);
    size_t i = size_t(it - m_freq.begin());
    if (i >= n)
        return int32_t(n - 1);
    if (i > 0 && frequency - m_freq[i - 1] <= m_freq[i] - frequency)
        --i;
    return int32_t(i);
}

bool CvMeasurement::SegmentTraceData(double, double) const
{
    // New segments start empty; the data reach them through the feed.
    return true;
}

// Splits the frequency span into parts, makes a subrange of each and feeds them the points
// measured so far. It always builds a new list, so one handed out earlier keeps its old contents.
void CvMeasurement::rebuildSubranges() const
{
    auto list = std::make_shared<CvSubrangeList>();
    const int curves = 2 * m_plan.traceCount();
    const auto parts = SplitRange(StartFrequency(), StopFrequency(), m_analysis->MaxPeaks(), m_plan.logFrequencyAxis);
    for (size_t k = 0; k < parts.size(); ++k)
        list->Add(int32_t(k + 1), parts[k].first, parts[k].second, k + 1 == parts.size(), int16_t(curves), QString());
    if (m_pointCount > 0)
        list->FeedTraceData(ScanColumns(), 0, int32_t(m_pointCount) - 1);
    m_subranges = list;
    m_subrangesDirty = false;
}

CvPtr<ICvSubrangeList> CvMeasurement::Subranges() const
{
    // Rebuilt on demand only: a run marks the list dirty after every block, and the work is done
    // when someone asks.
    if (m_subrangesDirty || !m_subranges)
        rebuildSubranges();
    return m_subranges;
}

void CvMeasurement::CopyTraceToReference()
{
    if (m_pointCount == 0)
        return;
    for (int t = 0; t < m_plan.traceCount(); ++t) {
        // Copies just the measured points, so after a stopped run the reference is shorter than
        // the grid. The assignment may move the data, which is why refreshView follows.
        m_refs[size_t(t)].assign(m_levels[size_t(t)].begin(), m_levels[size_t(t)].begin() + long(m_pointCount));
        m_refMax[size_t(t)].assign(m_refs[size_t(t)].data(), m_pointCount);
    }
    m_refCount = m_pointCount;
    refreshView();
    m_subrangesDirty = true;
    setModified();
}

void CvMeasurement::ClearReference()
{
    if (m_refCount == 0)
        return;
    for (auto& r : m_refs)
        r.clear();
    for (auto& b : m_refMax)
        b.clear(0);
    m_refCount = 0;
    refreshView();
    m_subrangesDirty = true;
    setModified();
}

CvPtr<ICvLimitLineList> CvMeasurement::LimitLines() const
{
    return std::make_shared<PlanLimitLineList>(m_plan);
}

QString CvMeasurement::TransducerBreakText(int32_t index) const
{
    // Takes the same index, counted from 1, that tick passes to the break handler.
    if (index < 1 || index > m_plan.transducerBreakTexts.size())
        return QString();
    return m_plan.transducerBreakTexts[index - 1];
}


} // namespace cvmeas
