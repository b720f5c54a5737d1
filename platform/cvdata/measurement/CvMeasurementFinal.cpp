// The measurement's tuning and final measurement.
#include "CvMeasurement.h"
#include "CvFactory.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "CvMeasurementInternal.h"
#include "CvMeasurementParts.h"
#include "CvReceiverModels.h"
#include "ICvReceiver.h"

namespace cvmeas {

using namespace cvdata;
using namespace cvmeas::detail;
namespace sim = corvana::sim;

// ---------------------------------------------------------------- tuning and final measurement

void CvMeasurement::waitSimulated(double seconds)
{
    // Tuning and the final measurement take the simulated time they measure
    // in a nested event loop, so windows keep repainting and a tuning loop
    // does not spin a core: at least about 20 ms of wall time, at most 2 s;
    // none at full speed (0).  The automatic speed runs these in real time.
    double speed = simulationSpeed();
    // A speed of 0 would also divide by zero below, and without an application object there is no
    // event loop to run.
    if (speed == 0.0 || !QCoreApplication::instance())
        return;
    if (speed < 0.0)
        speed = 1.0;
    // At speed 1, a reading of 1 ms waits 20 ms and one of 15 s waits 2000 ms; at speed 10, one of
    // 1 s waits 100 ms.
    const int ms = int(std::clamp(1000.0 * std::max(0.0, seconds) / speed, 20.0, 2000.0));
    // Events are handled while this loop runs, so handlers may call into the measurement or drop
    // the link. Callers finish their state changes first or ask for the connection again
    // afterwards.
    QEventLoop loop;
    // The loop is the timer's context object, so the shot is dropped if the loop is gone before it
    // fires.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The model comes from the connected receiver's family and model; without a device, or with one
// that has no receiver, the first entry stands in. The model table must therefore hold at least
// one entry.
const CvReceiverModel& CvMeasurement::receiverModel() const
{
    if (m_device)
        if (auto r = m_device->Receiver())
            return FindReceiverModel(r->Family(), r->Model());
    return ReceiverModels().front();
}

// The setting is taken by value, so the caller's own copy stays unchanged unless it assigns the
// result.
sim::Setting CvMeasurement::analyzerSetting(double frequency, sim::Setting s) const
{
    // A spectrum analyser measures with its own 3 dB resolution bandwidth,
    // the one nearest to the band's CISPR bandwidth, and without preselector.
    const double cispr = sim::bandParameters(sim::bandOf(frequency)).bandwidth6dB;
    double best = 0.0;
    for (int32_t b : receiverModel().analyzerBandwidths) {
        const double six = SixDbBandwidth(b, cispr);
        // Nearness is judged by ratio, not difference: against 9 kHz, 4.5 kHz and 18 kHz are
        // equally far, a factor of two each. The strict comparison keeps the first of two equals,
        // and best at 0 lets the first candidate in.
        if (best == 0.0 || std::abs(std::log(six / cispr)) < std::abs(std::log(best / cispr)))
            best = six;
    }
    // A model that lists no analyser bandwidths keeps the bandwidth it came with.
    if (best > 0.0)
        s.bandwidth6dB = best;
    s.preselector = false;
    return s;
}

bool CvMeasurement::transducerCovers(double frequency) const
{
    // Without a transducer each frequency counts as covered; with one, a factor of kUndefinedValue
    // or more marks a frequency it has no data for.
    return !m_plan.transducer || m_plan.transducer(frequency) < kUndefinedValue;
}

// Keeps just the outer limits. Two uncovered frequencies at 20 and 40 MHz are reported as one
// stretch, whatever lies between them.
void CvMeasurement::noteUncovered(double frequency)
{
    m_gapStart = std::min(m_gapStart, frequency);
    m_gapStop = std::max(m_gapStop, frequency);
}

void CvMeasurement::reportUncovered(const QString& member)
{
    // Nothing has been noted since the last report, so no error is recorded.
    if (m_gapStart > m_gapStop)
        return;
    // The gap as the program shows frequencies ("30 MHz"); a decimal comma
    // must not split a piece of the description.
    const auto units = NewUnits();
    auto hz = [&](double f) {
        return units->FormatValue(f, 10, QStringLiteral("Hz"), false).replace(QLatin1Char(','), QChar(0x201A));
    };
    // The plain comma separates the two ends of the gap, as in "20 MHz,25 MHz", which is why
    // commas inside the numbers were replaced. The limits are then reset, so the next report
    // starts from an empty gap.
    recordError(err::TransducerCoverage, member, hz(m_gapStart) + QLatin1Char(',') + hz(m_gapStop));
    m_gapStart = kUndefinedValue;
    m_gapStop = -kUndefinedValue;
}

// Returns the highest corrected level over the given phases and detector bits, in the plan's unit.
// A lost link returns kUndefinedValue at once and leaves phaseOut and overload unwritten, so
// callers test the result before they use either. Both pointers may be null.
double CvMeasurement::measurePoint(double frequency, int32_t detectorBits, const sim::Setting& s, int32_t phases,
                                   uint64_t pass, int32_t* phaseOut, bool* overload)
{
    sim::SimReceiver& rx = simulator();
    // Unknown bits are dropped first; if none remain, Peak is measured, so that a reading is still
    // taken.
    int32_t bits = detectorBits & detector::AllBits;
    if (bits == 0)
        bits = detector::Peak;
    double best = -kUndefinedValue;
    int bestPhase = -1;
    bool ovl = false;
    for (int ph : phaseBits(phases)) {
        for (int b = 0; b < 10; ++b) {
            if (!(bits & (1 << b)))
                continue;
            bool o = false;
            // The link is tested on both sides of the reading, because it can drop during
            // measureOne and the value would then not count.
            if (!rx.connected())
                return kUndefinedValue;
            // The pass is spread by 64 to leave room for the phase: pass 3 gives 192 without a
            // phase (ph is -1), 193 for phase 0 and 194 for phase 1. Detectors measured at one
            // point and phase share the number.
            double v = rx.measureOne(frequency, s, kBitDetector[b], pass * 64 + uint64_t(ph + 1), &o);
            if (!rx.connected())
                return kUndefinedValue;
            // An overload in any of the readings counts, not just in the one that gives the
            // maximum.
            ovl = ovl || o;
            // The corrections go in before the comparison, since the phase offset can differ
            // between phases and change which one is highest.
            v += (ph >= 0 ? phaseOffset(ph) : 0.0) + transducerAt(frequency) + m_plan.unitOffset;
            if (v > best) {
                best = v;
                bestPhase = ph;
            }
        }
    }
    // The index becomes a mask bit: phase 2 is returned as 4, and 0 says that no phase applies.
    if (phaseOut)
        *phaseOut = bestPhase >= 0 ? (int32_t(1) << bestPhase) : 0;
    if (overload)
        *overload = ovl;
    return best;
}

void CvMeasurement::TuneTo(double frequency, int32_t mode, bool& ok)
{
    tuneTo(m_finalMode == 1, frequency, mode, ok);
}

void CvMeasurement::TuneToAnalyzer(double frequency, int32_t mode, int32_t option, bool& ok)
{
    // Kept even when the tuning is then refused.
    m_tuning.option = option;
    tuneTo(true, frequency, mode, ok);
}

void CvMeasurement::tuneTo(bool analyzer, double frequency, int32_t mode, bool& ok)
{
    // Set first, so that each early return reports a failure.
    ok = false;
    if (!deviceConnected() || m_run == Run::Running || m_freq.empty())
        return;
    const PlanRange* r = rangeAt(frequency);
    sim::Setting s = settingFor(*r);
    if (analyzer)
        s = analyzerSetting(frequency, s);
    s.measurementTime = m_analysis->TuneMeasurementTime();
    // The prepared setting replaces the whole one built above, including its measurement time and
    // the analyser's changes, so this must come last.
    if (mode == 1 && m_tuning.valid)
        s = m_tuning.setting;
    // With the check switched off, the frequency counts as covered and the levels are passed on.
    const bool covered = !m_analysis->CheckTransducer() || transducerCovers(frequency);
    if (!covered) {
        noteUncovered(frequency);
        reportUncovered(QStringLiteral("TuneTo"));
    }
    QVariantList status{frequency};
    bool anyOverload = false;
    for (int t = 0; t < m_plan.traceCount(); ++t) {
        bool o = false;
        const double v = measurePoint(frequency, m_plan.traces[size_t(t)].detector, s, m_plan.lisnPhases, ++m_pass, nullptr, &o);
        // The link was lost. m_status is assigned after the loop, so the previous status survives
        // instead of a half-filled one.
        if (v >= kUndefinedValue)
            return;
        anyOverload = anyOverload || o;
        // An uncovered frequency is still measured, for its overload state, but the level is
        // withheld because it cannot be corrected.
        status << (covered ? v : kUndefinedValue);
    }
    m_status = status;
    // The tuned trace is checked again, as the plan may have fewer traces now than when
    // setupTuning limited it.
    if (m_tuning.valid && m_tuning.trace >= 1 && m_tuning.trace <= m_plan.traceCount()) {
        const PlanTrace& pt = m_plan.traces[size_t(m_tuning.trace - 1)];
        QVariantList readings{frequency};
        auto reading = [&](int32_t bits) {
            const double v = measurePoint(frequency, bits, s, m_plan.lisnPhases, ++m_pass, nullptr, nullptr);
            return covered ? v : kUndefinedValue;
        };
        readings << reading(pt.detector);
        if (m_tuning.finalDetector != 0)
            readings << reading(pt.finalDetector);
        m_tuningReadings = readings;
    }
    if (anyOverload != m_overload)
        fireOverload(anyOverload);
    // One measurement time is waited for, however many traces and detectors were read.
    waitSimulated(s.measurementTime);
    // The wait handles events, so the device may have gone in the meantime; the answer has to be
    // fetched after it.
    ok = deviceConnected();
}

CvPtr<ICvList> CvMeasurement::DemodulationList() const
{
    std::vector<int32_t> modes;
    for (int32_t m = 0; m <= CvAnalysisSettings::kDemodulationMax; ++m)
        modes.push_back(m);
    return CvList::Of(modes);
}
CvPtr<ICvList> CvMeasurement::TuneToMarkerModeList() const { return CvList::Of({0, 1}); }
// The -1 stands for no choice: setupTuning ignores a negative attenuation and keeps the range's
// own.
CvPtr<ICvList> CvMeasurement::InputAttenuationList() const { return CvList::Of({-1, 0, 10, 20, 30, 40, 50}); }
CvPtr<ICvList> CvMeasurement::PreselectorModeList() const { return CvList::Of({0, 1}); }

CvPtr<ICvList> CvMeasurement::PreampModeList(int32_t attenuation, double) const
{
    // The preamplifier is offered only with little attenuation in front of it.
    return attenuation <= 20 ? CvList::Of({0, 1}) : CvList::Of({0});
}

CvPtr<ICvList> CvMeasurement::PreampModeListAt(int32_t attenuation, int32_t preselector, double frequency) const
{
    // Without the preselector the preamplifier would see the whole band.
    if (preselector == 0)
        return CvList::Of({0});
    return PreampModeList(attenuation, frequency);
}

// Like the getters after it, reads the range's own setting, not a prepared tuning, and gives a
// fixed default where there is no range.
int32_t CvMeasurement::InputAttenuationAt(double f) const
{
    const PlanRange* r = rangeAt(f);
    return r ? r->attenuation : 10;
}
int32_t CvMeasurement::PreampModeAt(double f) const
{
    const PlanRange* r = rangeAt(f);
    return r ? r->preamp : 0;
}
int32_t CvMeasurement::PreselectorModeAt(double f) const
{
    const PlanRange* r = rangeAt(f);
    return r ? r->preselector : 1;
}
int32_t CvMeasurement::ResolutionBandwidthAt(double f) const
{
    const PlanRange* r = rangeAt(f);
    // Rounded, not cut off, so a bandwidth stored as 8999.6 still reads 9000.
    return r ? int32_t(std::lround(r->bandwidth)) : 9000;
}
int32_t CvMeasurement::RfInputAt(double f) const
{
    const PlanRange* r = rangeAt(f);
    return r ? r->input : 1;
}
double CvMeasurement::MeasurementTimeAt(double f) const
{
    const PlanRange* r = rangeAt(f);
    return r ? r->measurementTime : 1e-3;
}
double CvMeasurement::SweepTimeAt(double f) const
{
    const PlanRange* r = rangeAt(f);
    if (!r)
        return 0.01;
    // Both ends are measured, hence the + 1: 30 to 31 MHz in steps of 50 kHz makes 21 points, at
    // 10 ms each 0.21 s. Without a positive step, 1000 points are assumed, which also avoids the
    // division.
    const double points = r->step > 0 ? (r->stop - r->start) / r->step + 1.0 : 1000.0;
    return std::max(1e-3, points * sim::SimReceiver::pointTime(settingFor(*r)));
}

double CvMeasurement::MinMeasurementTime(int32_t trace, double frequency, int32_t finalDetector) const
{
    // An unknown trace is treated as Peak. The finalDetector argument merely chooses between the
    // trace's two detector sets; its own bits are not used.
    int32_t bits = detector::Peak;
    if (trace >= 1 && trace <= m_plan.traceCount())
        bits = finalDetector != 0 ? m_plan.traces[size_t(trace - 1)].finalDetector : m_plan.traces[size_t(trace - 1)].detector;
    // The weighting detectors start from rest at each point: the time after
    // which every pulse train of 1 Hz to 1 kHz (and a sine) reads within
    // 0.1 dB of its settled reading, for the band and the bandwidth.
    const PlanRange* r = rangeAt(frequency);
    const sim::CisprBand band = sim::bandOf(frequency);
    const sim::QuasiPeakModel& model =
        sim::quasiPeakModel(band, r ? r->bandwidth : sim::bandParameters(band).bandwidth6dB);
    // The point time less the measurement time it contains leaves the overhead of a step, the
    // lower limit for any detector. The steps below can just raise it, so with several bits set
    // the slowest detector decides.
    double t = sim::SimReceiver::pointTime(sim::Setting{}) - sim::Setting{}.measurementTime;   // the settling of a step
    if (bits & (detector::Average | detector::RMS))
        t = std::max(t, 1e-3);
    if (bits & detector::QuasiPeak)
        t = std::max(t, model.quasiPeakSettleTime());
    if (bits & (detector::CISPRAverage | detector::CISPRRMS | detector::RMSAverage))
        t = std::max(t, model.averageSettleTime());
    return t;
}

int32_t CvMeasurement::InitialiseFinalMeasurement()
{
    if (m_run != Run::Idle)
        return 0;
    if (m_device && !m_device->Connected())
        m_device->setConnected(true);
    // Asked again after the attempt above, as setting the device connected need not succeed.
    if (!deviceConnected())
        return 0;
    m_finalHeld = true;
    if (m_device)
        if (auto r = m_device->Receiver())
            r->setBusy(true);
    // The list is announced just on a real change, so a repeated call does not make it redraw.
    if (m_peakState->mode != 2) {
        m_peakState->mode = 2;
        firePeakListChanged();
    }
    fireAvailableActions();
    return 1;
}

void CvMeasurement::TerminateFinalMeasurement()
{
    // Gives up the receiver and the prepared tuning first, before the handlers of the events below
    // run. It does not check that a final measurement was started.
    m_finalHeld = false;
    m_tuning.valid = false;
    if (m_device)
        if (auto r = m_device->Receiver())
            r->setBusy(false);
    bool any = false;
    for (const auto& e : m_peaks->items())
        any = any || e->hasFinal();
    // Without a final value in any entry the list goes back to mode 1; one entry with a value is
    // enough to keep mode 2.
    if (!any && m_peakState->mode == 2) {
        m_peakState->mode = 1;
        firePeakListChanged();
    }
    // As at the end of a prescan: the progress of the final measurement is over.
    fireProgress(0, 0.0);
    fireAvailableActions();
}

bool CvMeasurement::SetupFinalMeasurement(int32_t mode)
{
    // 1: the analyser's settings (its bandwidths, no preselector) for the
    // receiver members too; an analyser family offers no receiver mode.
    if (mode != 0 && mode != 1)
        return false;
    // The mode is stored even if the answer is then false. A tuning prepared earlier is dropped,
    // since it may belong to the other mode.
    m_finalMode = mode;
    m_tuning.valid = false;
    return deviceConnected() && !m_plan.traces.empty();
}

void CvMeasurement::ClearFinalResults()
{
    // Just the three final fields are cleared; the prescan peaks, their comments and the list mode
    // stay.
    for (const auto& e : m_peaks->items()) {
        e->finalFrequency = kUndefinedValue;
        e->finalLevel = kUndefinedValue;
        e->finalPhase = 0;
    }
    setModified();
    firePeakListChanged();
}

void CvMeasurement::FinalStepState(int32_t entry, double frequency)
{
    CheckIndex(entry, m_peaks->Count(), "Measurement.FinalStepState");
    m_finalEntry = entry;
    auto e = m_peaks->entry(entry);
    // A new list, not an emptied one, so that whoever still holds the previous peak's rows keeps
    // them.
    m_finalList = std::make_shared<CvPointList>(64);
    if (m_plan.lisnPhases) {
        // One row per phase, so each can be measured alone and the highest committed later: phase
        // mask 5 gives two rows, with phases 1 and 4.
        for (int b : phaseBits(m_plan.lisnPhases)) {
            auto p = m_finalList->Add(frequency, kUndefinedValue);
            p->setTrace(e->Trace());
            p->setLisnPhase(int32_t(1) << b);
        }
    } else {
        auto p = m_finalList->Add(frequency, kUndefinedValue);
        p->setTrace(e->Trace());
        // Just the single row carries the comment, to be edited there; CommitFinalEntry takes it
        // back under the same condition.
        p->setComment(e->Comment());
    }
    fireFinalListChanged();
}

bool CvMeasurement::SetupTuning(int32_t trace, double frequency, int32_t resolutionBandwidth, int32_t inputAttenuation,
                                int32_t preampMode, int32_t preselectorMode, const QVariant& demodulation,
                                double measurementTime, int32_t finalDetector, int32_t rfInput)
{
    return setupTuning(m_finalMode == 1, trace, frequency, resolutionBandwidth, inputAttenuation, preampMode,
                       preselectorMode, demodulation, measurementTime, finalDetector, rfInput);
}

bool CvMeasurement::SetupTuningAnalyzer(int32_t trace, double frequency, int32_t resolutionBandwidth,
                                        int32_t inputAttenuation, int32_t preampMode, int32_t preselectorMode,
                                        const QVariant& demodulation, double measurementTime, int32_t finalDetector,
                                        int32_t rfInput)
{
    return setupTuning(true, trace, frequency, resolutionBandwidth, inputAttenuation, preampMode, preselectorMode,
                       demodulation, measurementTime, finalDetector, rfInput);
}

bool CvMeasurement::setupTuning(bool analyzer, int32_t trace, double frequency, int32_t resolutionBandwidth,
                                int32_t inputAttenuation, int32_t preampMode, int32_t preselectorMode,
                                const QVariant& demodulation, double measurementTime, int32_t finalDetector,
                                int32_t rfInput)
{
    if (!deviceConnected() || m_freq.empty())
        return false;
    const CvReceiverModel& model = receiverModel();
    // An input the receiver lacks cannot be measured at.
    if (rfInput != kUndefinedLong && (rfInput < 1 || rfInput > model.inputs)) {
        recordError(err::ValueRefused, QStringLiteral("SetupTuning"), QStringLiteral("input,") + QString::number(rfInput));
        return false;
    }
    const PlanRange* r = rangeAt(frequency);
    // The range's setting is the base, and each argument below replaces one part of it if it holds
    // a usable value.
    sim::Setting s = settingFor(*r);
    if (analyzer)
        s = analyzerSetting(frequency, s);
    if (resolutionBandwidth != 0 && resolutionBandwidth != kUndefinedLong)
        s.bandwidth6dB = SixDbBandwidth(resolutionBandwidth, s.bandwidth6dB);
    if (inputAttenuation >= 0 && inputAttenuation != kUndefinedLong)
        s.attenuation = inputAttenuation;
    // Unlike the other arguments, this one has no "keep": anything but 1, kUndefinedLong included,
    // switches the preamplifier off.
    s.preamp = preampMode == 1;
    // The analyser has no preselector; the receiver's can be switched off.
    s.preselector = !analyzer && model.preselector && preselectorMode != 0;
    if (measurementTime > 0 && measurementTime < kUndefinedValue)
        s.measurementTime = measurementTime;
    // Reached after all refusals, so a refused call leaves the previous tuning in force.
    m_tuning.valid = true;
    m_tuning.analyzer = analyzer;
    // Trace 5 of three becomes 3. The inner maximum keeps the upper limit at 1 or more, as clamp
    // needs limits in order even when the plan has no traces.
    m_tuning.trace = std::clamp(trace, 1, std::max(1, m_plan.traceCount()));
    m_tuning.setting = s;
    m_tuning.finalDetector = finalDetector;
    // A variant that does not convert to a number gives 0.
    m_tuning.demodulation = std::clamp(demodulation.toInt(), 0, CvAnalysisSettings::kDemodulationMax);
    m_tuning.input = rfInput == kUndefinedLong ? 1 : rfInput;
    return true;
}

bool CvMeasurement::MeasureFinalEntry(int32_t row, int32_t userAssisted)
{
    return measureFinalEntry(m_finalMode == 1, row, userAssisted);
}

bool CvMeasurement::MeasureFinalEntryAnalyzer(int32_t row, int32_t userAssisted)
{
    return measureFinalEntry(true, row, userAssisted);
}

bool CvMeasurement::measureFinalEntry(bool analyzer, int32_t row, int32_t userAssisted)
{
    // The entry is tested first: before any FinalStepState it is 0, and the list is not touched.
    if (m_finalEntry < 1 || m_finalEntry > m_peaks->Count() || row < 1 || row > m_finalList->Count())
        return false;
    if (!deviceConnected() || m_plan.traces.empty())
        return false;
    auto p = m_finalList->Item(row);
    const double f = p->Frequency();
    const int32_t trace = std::clamp(p->Trace(), 1, std::max(1, m_plan.traceCount()));
    const PlanTrace& pt = m_plan.traces[size_t(trace - 1)];
    const PlanRange* r = rangeAt(f);
    sim::Setting s = settingFor(*r);
    if (analyzer)
        s = analyzerSetting(f, s);
    // The user's tuning takes the place of the range's setting, but its measurement time is still
    // replaced below by the plan's.
    if (userAssisted && m_tuning.valid && m_tuning.analyzer == analyzer)
        s = m_tuning.setting;
    // The final measurement time as set, also when it is shorter than the
    // detector needs to settle: the reading then shows it.
    s.measurementTime = m_plan.finalMeasurementTime;
    // A trace without a final detector is measured with its prescan detector.
    const int32_t bits = pt.finalDetector ? pt.finalDetector : pt.detector;
    int32_t phase = 0;
    bool o = false;
    // A LISN row is measured on its own phase alone, not on the phases of the whole plan.
    const double v = measurePoint(f, bits, s, m_plan.lisnPhases ? p->LisnPhase() : 0, ++m_pass, &phase, &o);
    // The link broke during the reading: the row keeps its old value and the device is marked as
    // disconnected, so the next call is refused early.
    if (v >= kUndefinedValue) {
        if (m_device)
            m_device->setConnected(false);
        return false;
    }
    if (m_analysis->CheckTransducer() && !transducerCovers(f)) {
        // Outside the transducer's range the level cannot be corrected: no value.
        noteUncovered(f);
        reportUncovered(QStringLiteral("MeasureFinalEntry"));
        p->setValue(kUndefinedValue);
    } else {
        p->setValue(v);
    }
    if (o != m_overload)
        fireOverload(o);
    waitSimulated(s.measurementTime);
    // The share of rows done for this peak: row 2 of 4 reports 50.
    fireProgress(2, 100.0 * row / m_finalList->Count());
    fireFinalListChanged();
    // Means that the row was measured, not that it has a value: an uncovered frequency gives true
    // as well.
    return true;
}

void CvMeasurement::CommitFinalEntry(int32_t index)
{
    CheckIndex(index, m_peaks->Count(), "Measurement.CommitFinalEntry");
    auto e = m_peaks->entry(index);
    int best = 0;
    for (int32_t r = 1; r <= m_finalList->Count(); ++r) {
        const double v = m_finalList->Item(r)->Value();
        // Rows without a value are skipped and the first of equal levels is kept: 41.2, undefined
        // and 43.0 choose row 3.
        if (v < kUndefinedValue && (best == 0 || v > m_finalList->Item(best)->Value()))
            best = r;
    }
    // If no row has a value, the entry keeps its former final result, while the comment and the
    // list mode below are still updated.
    if (best > 0) {
        auto p = m_finalList->Item(best);
        e->finalFrequency = p->Frequency();
        e->finalLevel = p->Value();
        e->finalPhase = m_plan.lisnPhases ? p->LisnPhase() : 0;
    }
    // FinalStepState filled this comment just without LISN phases. With phases the rows have none
    // from the entry, and copying would wipe the entry's own.
    if (!m_plan.lisnPhases && m_finalList->Count() > 0)
        e->setCommentQuiet(m_finalList->Item(1)->Comment());
    m_peakState->mode = 2;
    setModified();
    firePeakListChanged();
}


} // namespace cvmeas
