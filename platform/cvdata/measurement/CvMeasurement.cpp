// The measurement document: construction, its scan setup and plan, events,
// the Y axis and its files.  The prescan, the peak list, the final
// measurement and the report live in the CvMeasurement*.cpp beside it.
#include "CvMeasurement.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "CvFactory.h"
#include "CvMeasurementInternal.h"
#include "CvMeasurementParts.h"
#include "DatCodec.h"
#include "MeasurementLibrary.h"
#include "ICvDevice.h"
#include "ICvReceiver.h"
#include "ICvScanSetup.h"
#include "ICvTraceSetup.h"
#include "ICvTransducerFactor.h"
#include "ICvTransducerSet.h"
#include "ICvSetRange.h"
#include "ICvSetRangeList.h"
#include "ICvFileItem.h"
#include "ICvFileList.h"
#include "ICvRange.h"
#include "ICvRangeList.h"
#include "ICvTraceSetupList.h"
#include "ICvUnits.h"
#include "PeakSearch.h"

namespace cvmeas {

using namespace cvdata;
using namespace cvmeas::detail;
namespace sim = corvana::sim;

namespace {

// What simulationSpeed returns as long as CORVANA_SIM_SPEED holds no number; setSimulationSpeed
// replaces it.
double g_speed = -1.0;

// An unset variable or one that is no unsigned number gives seed 1, so the seed is the same from
// start to start unless it is chosen.
uint64_t seedFromEnvironment()
{
    bool ok = false;
    const qulonglong s = qEnvironmentVariable("CORVANA_SIM_SEED").toULongLong(&ok);
    return ok ? s : 1;
}

} // namespace

void setSimulationSpeed(double speed) { g_speed = speed; }
// The environment is read at each call and wins over setSimulationSpeed: with CORVANA_SIM_SPEED at
// 0.5 the result is 0.5, whatever was set in code.
double simulationSpeed()
{
    bool ok = false;
    const double env = qEnvironmentVariable("CORVANA_SIM_SPEED").toDouble(&ok);
    return ok ? env : g_speed;
}

// One simulator per device pointer, made at the first request and kept until the program ends.
// Null is a key like any other, so measurements without a device share one simulator. The map owns
// it through a pointer, so a returned reference stays valid when other devices are added. The lock
// covers the lookup and the creation, not what the caller then does with the simulator.
sim::SimReceiver& simulatorFor(const ICvDevice* device)
{
    static std::mutex mutex;
    static std::map<const ICvDevice*, std::unique_ptr<sim::SimReceiver>> receivers;
    const std::lock_guard lock(mutex);
    auto& r = receivers[device];
    if (!r) {
        r = std::make_unique<sim::SimReceiver>(sim::Eut::generate(seedFromEnvironment()));
        // A receiver that stops answering after so many points, for trying
        // out what a lost connection does to the program.
        bool ok = false;
        const long lostAfter = qEnvironmentVariable("CORVANA_SIM_LOST_AFTER").toLong(&ok);
        if (ok && lostAfter >= 0)
            r->injectLostConnection(lostAfter);
    }
    return *r;
}

struct CvMeasurement::Sinks {
    std::vector<ICvMeasurementEvents*> list;
    // A sink that fails does not take the run down with it (the event came
    // from the measurement's own loop): the failure is recorded and the
    // next sink is told.  Sinks may unadvise themselves meanwhile.
    template <class F>
    void each(CvErrors& errors, F f)
    {
        // The loop runs over a copy because a handler may advise or unadvise sinks, which would
        // invalidate iterators into the list itself.
        const auto copy = list;
        for (ICvMeasurementEvents* s : copy) {
            // A sink taken off the list by an earlier handler may already be destroyed, so it is
            // looked up again before each call.
            if (std::find(list.begin(), list.end(), s) == list.end())
                continue;
            try {
                f(s);
            } catch (const corvana::CorvanaError& e) {
                // Caught ahead of std::exception so that the error keeps its own number and source
                // instead of the general InvalidArgument.
                errors.Add(int32_t(e.number()), e.source(), e.description());
            } catch (const std::exception& e) {
                errors.Add(err::InvalidArgument, QStringLiteral("XCvData.Measurement.Events"), QString::fromLocal8Bit(e.what()));
            }
        }
    }
};

CvMeasurement::CvMeasurement()
    : m_errors(std::make_shared<CvErrors>()), m_sinks(std::make_unique<Sinks>()),
      m_peakState(std::make_shared<PeakListState>()), m_finalList(std::make_shared<CvPointList>(64))
{
    // The callbacks hold a bare this, so the peak state may call them only while this measurement
    // exists.
    m_peakState->onChange = [this] { setModified(); };
    m_peakState->limitOf = [this](int t, double f) { return limitOf(t, f); };
    m_peakState->referenceOffsetOf = [this](int t, double f, double v) { return referenceOffsetOf(t, f, v); };
    m_peaks = std::make_shared<CvPeakList>(m_peakState);
    // A changed analysis setting makes the document unsaved and the subranges out of date.
    m_analysis = std::make_shared<CvAnalysisSettings>([this] { setModified(); m_subrangesDirty = true; });
    applyReportDefaults(reportDefaults());
    lendScanColumns(&m_view);
}

void CvMeasurement::applyReportDefaults(const ReportDefaults& d)
{
    m_reportTexts.assign(d.texts.begin(), d.texts.end());
    m_testInfoRows = std::clamp(d.testInfoRows, 0, kMaxTestInfoRows);
    m_testHeadings = d.testHeadings;
    m_testTexts = d.testTexts;
    // Lists longer than the row count are cut to it; shorter ones keep their length, so a reader
    // must not assume one entry per row.
    for (auto* rows : {&m_testHeadings, &m_testTexts})
        if (rows->size() > size_t(m_testInfoRows))
            rows->resize(size_t(m_testInfoRows));
    // Every non-zero value is stored as 1.
    for (size_t i = 0; i < m_include.size(); ++i)
        m_include[i] = d.include[i] != 0 ? 1 : 0;
    // NaN stands for no default given and leaves the height as it is; a number is brought into the
    // permitted range.
    if (!std::isnan(d.graphHeight))
        m_graphHeight = std::clamp(d.graphHeight, kMinGraphHeight, kMaxGraphHeight);
    m_graphAutoSize = d.graphAutoSize;
}

CvMeasurement::~CvMeasurement()
{
    // An event loop of this measurement that is still running is told to end, as the object it
    // serves is going away.
    if (m_loop)
        m_loop->quit();
}

// ---------------------------------------------------------------- setup

void CvMeasurement::recordError(int32_t number, const QString& source, const QString& description)
{
    m_errors->Add(number, QStringLiteral("XCvData.Measurement.") + source, description);
}

// Takes over a plan and drops the measured data. The grid comes first, because resetData sizes its
// columns by the number of frequencies. The Y axis is copied out of the plan, so later axis
// changes leave m_plan untouched.
void CvMeasurement::setPlan(Plan plan)
{
    m_plan = std::move(plan);
    m_yMode = m_plan.yAxisMode;
    m_yMin = m_plan.yMinimum;
    m_yMax = m_plan.yMaximum;
    buildGrid();
    resetData();
}

bool CvMeasurement::buildGrid()
{
    // Set before the grid is tried, so the subranges count as out of date even when the grid is
    // refused.
    m_subrangesDirty = true;
    if (BuildGrid(m_plan, m_freq, m_rangeStarts))
        return true;
    // The error text carries the highest permitted number of points, for the message shown to the
    // user.
    recordError(err::ValueRefused, QStringLiteral("Points"),
                QStringLiteral("points,") + QString::number(qulonglong(kMaxGridPoints)));
    return false;
}

// Gives each trace a level column as long as the grid, filled with the undefined value: 2 traces
// on 1000 frequencies give two columns of 1000. Phase columns are filled only for a LISN
// measurement and reference columns start empty. The block maxima and the view are derived from
// these columns, so they are renewed after them.
void CvMeasurement::resetData()
{
    const size_t n = m_freq.size();
    const size_t t = size_t(m_plan.traceCount());
    m_levels.assign(t, std::vector<double>(n, kUndefinedValue));
    m_phases.assign(t, m_plan.lisnPhases ? std::vector<uint8_t>(n, 0) : std::vector<uint8_t>());
    m_refs.assign(t, std::vector<double>());
    assignBlockMaxima();
    m_pointCount = 0;
    m_refCount = 0;
    m_next = 0;
    m_completed = false;
    m_subrangesDirty = true;
    refreshView();
}

CvPtr<ICvScanSetup> CvMeasurement::adjustedSetup(const CvPtr<ICvScanSetup>& given) const
{
    // The setup as the measurement's receiver takes it: read again with the
    // device, so the setup is adjusted to the receiver's model and its
    // Errors name every value changed (what the change report shows).
    if (!given->FileName().isEmpty()) {
        auto adjusted = NewScanSetup();
        adjusted->setDevice(m_device);
        if (adjusted->Load(given->FileName(), 0))
            return adjusted;
    }
    // Reached when the setup has no file name or its file no longer loads. The clone keeps the
    // given setup unchanged when the device is set.
    auto copy = given->Clone();
    copy->setDevice(m_device);
    return copy;
}

// Keeps the setup both as given and as adjusted to the receiver, and plans from the adjusted one.
void CvMeasurement::applySetup(CvPtr<ICvScanSetup> setup)
{
    m_setupGiven = setup;
    m_setupAdjusted = adjustedSetup(setup);
    Plan p = planFromSetup(*m_setupAdjusted);
    // The adjusted setup shows the measurement time the receiver takes where
    // the given one leaves it open.  Automatic attenuation is a setting the
    // receiver takes as it is (it chooses the attenuation itself, which
    // InputAttenuationAt tells), so it is no adjustment to report.
    auto ranges = m_setupAdjusted->Ranges();
    // Plan ranges are in the order of the setup's ranges, so item i from 1 matches element i - 1.
    for (int32_t i = 1; i <= ranges->Count() && size_t(i) <= p.ranges.size(); ++i) {
        auto r = ranges->Item(i);
        const PlanRange& used = p.ranges[size_t(i - 1)];
        if (!(r->MeasurementTime() > 0))
            r->setMeasurementTime(used.measurementTime);
    }
    setPlan(std::move(p));
}

// Translates a setup into a plan without touching m_plan, so restoreSetup can use it to obtain a
// transducer alone. Files that cannot be read are recorded in m_errors and left out; the plan is
// still returned.
Plan CvMeasurement::planFromSetup(ICvScanSetup& setupRef)
{
    ICvScanSetup* setup = &setupRef;
    Plan p;
    p.measurementMode = setup->MeasurementMode();
    p.setupFileName = setup->FileName();
    const int stepMode = setup->StepMode();
    auto ranges = setup->Ranges();
    for (int32_t i = 1; i <= ranges->Count(); ++i) {
        auto r = ranges->Item(i);
        PlanRange pr;
        pr.start = r->StartFrequency();
        pr.stop = r->StopFrequency();
        pr.step = r->StepFrequency();
        pr.stepPercent = r->StepPercent();
        pr.stepMode = stepMode;
        const int32_t rbw = r->ResolutionBandwidth();
        pr.bandwidth = SixDbBandwidth(rbw, sim::bandParameters(sim::bandOf(pr.start)).bandwidth6dB);
        // A time that is not positive counts as left open and becomes 1 ms.
        pr.measurementTime = r->MeasurementTime() > 0 ? r->MeasurementTime() : 1e-3;
        // A negative attenuation means automatic; the plan then starts from 10 dB if the setup
        // demands that minimum, else from 0.
        pr.attenuation = r->RfAttenuation() >= 0 ? r->RfAttenuation() : (setup->MinAttenuation10dB() ? 10 : 0);
        pr.preamp = r->Preamp() == 1 ? 1 : 0;
        pr.preselector = r->Preselector();
        pr.input = r->Input();
        // A sweep is given by its number of points, which becomes a fixed step: 30 to 1000 MHz
        // with 971 points has 970 gaps, so the step is 1 MHz. At least two points are needed, or
        // the division would be by zero.
        if (p.measurementMode == 1 && r->SweepPoints() > 1) {
            pr.stepMode = 0;
            pr.step = (pr.stop - pr.start) / (r->SweepPoints() - 1);
        }
        p.ranges.push_back(pr);
    }
    // Maps a file name to its place in p.limitLines, so a file named by several traces is loaded
    // once and shared by index.
    std::map<QString, int> limitIndex;
    auto traces = setup->Traces();
    for (int32_t i = 1; i <= traces->Count(); ++i) {
        auto t = traces->Item(i);
        PlanTrace pt;
        pt.detector = t->Detector();
        pt.finalDetector = t->FinalDetector();
        auto files = t->LimitLineFiles();
        for (int32_t k = 1; files && k <= files->Count(); ++k) {
            const QString file = files->Item(k)->FileName();
            auto it = limitIndex.find(file);
            if (it == limitIndex.end()) {
                try {
                    auto doc = NewLimitLine();
                    if (!doc->Load(file)) {
                        // A limit line that does not load is left out of the trace; its other
                        // files and the measurement itself go on.
                        m_errors->Append(*doc->Errors());
                        continue;
                    }
                    PlanLimitLine l;
                    l.title = doc->Title();
                    l.fileName = file;
                    l.interpolation = doc->Interpolation();
                    auto pts = doc->Points();
                    for (int32_t j = 1; j <= pts->Count(); ++j)
                        l.points.emplace_back(pts->Item(j)->Frequency(), pts->Item(j)->Value());
                    p.limitLines.push_back(std::move(l));
                    it = limitIndex.emplace(file, int(p.limitLines.size()) - 1).first;
                } catch (const corvana::CorvanaError& e) {
                    recordError(int32_t(e.number()), QStringLiteral("LoadScanSetup"), file);
                    continue;
                }
            }
            // The trace stores an index rather than the line, so the order of p.limitLines must
            // not change afterwards.
            pt.limitLines.push_back(it->second);
        }
        p.traces.push_back(pt);
    }
    try {
        p.unitText = NewUnits()->UnitName(setup->Unit());
    } catch (const corvana::CorvanaError&) {
    }
    // In a 50 ohm system 0 dBm equals 107 dBµV, so 60 dBµV corresponds to -47 dBm. Units other
    // than dBm keep the plan's default offset.
    if (setup->Unit() == unit::dBm)
        p.unitOffset = -107.0;
    p.logFrequencyAxis = setup->XAxisType() == 1;
    p.yAxisMode = setup->YAxisMode();
    p.yMinimum = setup->YMinimum();
    p.yMaximum = setup->YMaximum();
    p.finalMeasurementTime = setup->FinalMeasurementTime() > 0 ? setup->FinalMeasurementTime() : 1.0;
    p.testStandard = setup->TestStandard();
    p.transducerName = setup->TransducerName();
    // The highest frequency the transducer covers.
    double coverageStop = kUndefinedValue;
    // 2 selects a transducer set and 1 a single factor file; with other values the plan has no
    // transducer.
    if (setup->IsTransducerSet() == 2) {
        if (CvPtr<ICvTransducerSet> set = setup->TransducerSet()) {
            auto covered = set->Ranges();
            // The last range is taken as the highest, which relies on the ranges being in
            // ascending order.
            if (covered->Count() > 0)
                coverageStop = covered->Item(covered->Count())->StopFrequency();
            const double sign = set->Unit() == unit::dBOhm ? -1.0 : 1.0;
            // The function holds its own reference to the set, so it works for as long as a plan
            // keeps it. The undefined value passes through without the sign; negated, it would
            // fall below the no-value mark and look like a real factor.
            p.transducer = [set, sign](double f) {
                const double v = set->FactorAt(f);
                return v < kUndefinedValue ? sign * v : v;
            };
            // With break mode on, the scan is to pause wherever another range begins. The loop
            // starts at 2 because nothing has to be exchanged at the start of the first range.
            if (set->BreakMode() == 1) {
                auto rs = set->Ranges();
                for (int32_t i = 2; i <= rs->Count(); ++i) {
                    auto r = rs->Item(i);
                    p.transducerBreaks.push_back(r->StartFrequency());
                    QStringList names;
                    auto files = r->FactorFiles();
                    for (int32_t k = 1; files && k <= files->Count(); ++k)
                        names << files->Item(k)->FileName().section(QLatin1Char('/'), -1);
                    // Frequencies and texts are appended in pairs, so one index serves both lists;
                    // the text names the factor files without their folders.
                    p.transducerBreakTexts << names.join(QStringLiteral(", "));
                }
            }
        }
    } else if (setup->IsTransducerSet() == 1 && !setup->TransducerFile().isEmpty()) {
        try {
            auto factor = NewTransducerFactor();
            // A current probe's transfer impedance (dBΩ) turns volts into
            // amperes: it is subtracted; every other factor is added.
            if (factor->Load(setup->TransducerFile())) {
                // A factor without points leaves coverageStop undefined, and so adds no break for
                // the end of coverage.
                auto points = factor->Points();
                if (points->Count() > 0)
                    coverageStop = points->Item(points->Count())->Frequency();
                const double sign = factor->Unit() == unit::dBOhm ? -1.0 : 1.0;
                p.transducer = [factor, sign](double f) {
                    const double v = factor->FactorAt(f);
                    return v < kUndefinedValue ? sign * v : v;
                };
            } else {
                m_errors->Append(*factor->Errors());
            }
        } catch (const corvana::CorvanaError& e) {
            recordError(int32_t(e.number()), QStringLiteral("LoadScanSetup"), setup->TransducerFile());
        }
    }
    // Beyond the transducer's coverage a receiver measures uncorrected: it
    // stops there with a transducer break, so the user chooses to go on so
    // or to stop, whatever the set's break mode.
    if (p.transducer && coverageStop < kUndefinedValue && p.stop() > coverageStop) {
        // The break lies at the next representable number above the coverage, so a point exactly
        // on the last covered frequency is still before it. With coverage to 1 GHz and a plan to 6
        // GHz it falls just above 1 GHz.
        p.transducerBreaks.push_back(std::nextafter(coverageStop, kUndefinedValue));
        p.transducerBreakTexts << QStringLiteral("%1 covers up to %2")
                                      .arg(p.transducerName, NewUnits()->FormatValue(coverageStop, 10, QStringLiteral("Hz"), false));
    }
    // LISN phases: those selected for the first and for the second LISN;
    // any selection makes it a LISN measurement with per-phase results.
    for (auto phases : {setup->FirstLisnPhases(), setup->SecondLisnPhases()})
        for (int32_t k = 1; phases && k <= phases->Count() && k <= 31; ++k)
            if (phases->Item(k)->Value().toInt() != 0)
                p.lisnPhases |= 1 << (k - 1);
    // By now lisnPhases has one bit per selected position: items 1 and 3 give 1 + 4 = 5. The same
    // position in either LISN sets the same bit, and the limit of 31 items keeps the shift within
    // a positive int.
    return p;
}

bool CvMeasurement::LoadScanSetup(const QString& fileName)
{
    // A running scan works on the plan and the columns that a new setup would replace.
    if (m_run != Run::Idle) {
        recordError(err::ReceiverBusy, QStringLiteral("LoadScanSetup"), fileName);
        return false;
    }
    auto setup = NewScanSetup();
    const bool ok = setup->Load(fileName, 0);
    // Appended on success too, since a setup that loads may still have something to report.
    m_errors->Append(*setup->Errors());
    if (!ok)
        return false;
    applySetup(setup);
    // Peaks found in the former data have no meaning on the new grid.
    m_peaks->clearQuiet();
    m_peakState->mode = 1;
    // False as well when the setup was applied but yields no frequencies; the new setup is in
    // place even then.
    return !m_freq.empty();
}

CvPtr<ICvScanSetup> CvMeasurement::ScanSetup(int32_t which) const
{
    // 1 asks for the setup as adjusted to the receiver; other values give the one the user loaded.
    // Both are null until a setup has been applied.
    return which == 1 ? m_setupAdjusted : m_setupGiven;
}

bool CvMeasurement::Validate(bool)
{
    // Both checks run before returning, so one call records everything that is lacking.
    bool ok = true;
    if (m_plan.ranges.empty()) {
        recordError(err::PointCount, QStringLiteral("Validate"), QStringLiteral("0"));
        ok = false;
    }
    if (m_plan.traces.empty()) {
        recordError(err::InvalidArgument, QStringLiteral("Validate"), QStringLiteral("Traces"));
        ok = false;
    }
    return ok;
}

sim::SimReceiver& CvMeasurement::simulator() const
{
    return simulatorFor(m_device.get());
}

// ---------------------------------------------------------------- events

void CvMeasurement::Advise(ICvMeasurementEvents* sink)
{
    // Null is ignored, and a sink already listed is not added again, so it gets each event once
    // and a single Unadvise removes it.
    if (sink && std::find(m_sinks->list.begin(), m_sinks->list.end(), sink) == m_sinks->list.end())
        m_sinks->list.push_back(sink);
}

void CvMeasurement::Unadvise(ICvMeasurementEvents* sink)
{
    std::erase(m_sinks->list, sink);
}

void CvMeasurement::fireAvailableActions() { m_sinks->each(*m_errors, [](auto* s) { s->AvailableActionsChanged(); }); }
void CvMeasurement::firePrescanChanged() { m_sinks->each(*m_errors, [](auto* s) { s->PrescanChanged(); }); }
void CvMeasurement::firePeakListChanged() { m_sinks->each(*m_errors, [](auto* s) { s->PeakListChanged(); }); }
void CvMeasurement::fireFinalListChanged() { m_sinks->each(*m_errors, [](auto* s) { s->FinalListChanged(); }); }
void CvMeasurement::fireProgress(int32_t kind, double value)
{
    m_sinks->each(*m_errors, [&](auto* s) { s->Progress(kind, value); });
}
void CvMeasurement::fireOverload(bool on)
{
    // Stored before the sinks are told, so a handler that asks the measurement finds the new
    // state.
    m_overload = on;
    m_sinks->each(*m_errors, [&](auto* s) { s->IndicateOverload(QVariant(on)); });
}
bool CvMeasurement::fireTransducerBreak(int32_t index)
{
    // One variable goes through all sinks in turn, so the last one to set it decides. Without
    // sinks it stays false and the scan goes on.
    bool cancel = false;
    m_sinks->each(*m_errors, [&](auto* s) { s->TransducerBreak(index, cancel); });
    return cancel;
}
void CvMeasurement::fireYAxis()
{
    // Copies, so that all sinks get the same pair even if a handler changes the axis meanwhile.
    const double lo = m_yMin, hi = m_yMax;
    m_sinks->each(*m_errors, [&](auto* s) { s->YAxisChanged(lo, hi); });
}

// ---------------------------------------------------------------- Y axis

void CvMeasurement::setYAxisMode(int32_t mode)
{
    // 0 keeps a fixed range, 1 follows the measured levels and 2 also takes in the limit lines;
    // values outside are brought to the nearest of these.
    mode = std::clamp(mode, 0, 2);
    if (mode == m_yMode)
        return;
    m_yMode = mode;
    setModified();
    // Forced, so the range may also shrink to fit the data; updateAutoYAxis then raises the event
    // itself. A fixed axis keeps its present range and is only announced.
    if (m_yMode != 0)
        updateAutoYAxis(true);
    else
        fireYAxis();
}

void CvMeasurement::SetYAxisRange(double minimum, double maximum)
{
    // Written as a negated comparison, so equal bounds are refused along with reversed ones. A
    // refused range leaves the axis as it was and raises no event.
    if (!(maximum > minimum) || std::isnan(minimum) || std::isnan(maximum)) {
        recordError(err::InvalidArgument, QStringLiteral("SetYAxisRange"),
                    QString::number(minimum) + QLatin1Char(',') + QString::number(maximum));
        return;
    }
    m_yMin = minimum;
    m_yMax = maximum;
    setModified();
    fireYAxis();
}

// Fits the axis to the first m_pointCount levels of each trace. Without force the range only
// grows, which keeps the graph steady during a scan; with force it is set anew and may shrink.
// Mode 0 is left alone.
void CvMeasurement::updateAutoYAxis(bool force)
{
    if (m_yMode == 0)
        return;
    // The limits start the wrong way round, so the first defined level sets both.
    double lo = kUndefinedValue, hi = -kUndefinedValue;
    for (const auto& lv : m_levels)
        for (size_t i = 0; i < m_pointCount; ++i)
            if (lv[i] < kUndefinedValue) {
                lo = std::min(lo, lv[i]);
                hi = std::max(hi, lv[i]);
            }
    if (m_yMode == 2)
        for (const PlanLimitLine& l : m_plan.limitLines)
            for (const auto& p : l.points) {
                lo = std::min(lo, p.second);
                hi = std::max(hi, p.second);
            }
    // No level and no limit point was found, so the axis stays as it is.
    if (lo >= kUndefinedValue)
        return;
    // Ten dB of room, in steps of ten, so the axis does not jump with noise.
    const double nlo = std::floor((lo - 5.0) / 10.0) * 10.0;
    // Levels from 23.4 to 61 give floor(1.84) * 10 = 10 and ceil(6.6) * 10 = 70.
    const double nhi = std::ceil((hi + 5.0) / 10.0) * 10.0;
    if (force || nlo < m_yMin || nhi > m_yMax || (m_yMode != 0 && (nlo != m_yMin || nhi != m_yMax) && force)) {
        // On an axis from 10 to 70, a level of 78 gives an upper end of 90. Without force the
        // lower end keeps the smaller of old and new, so it stays at 10 or falls.
        m_yMin = std::min(nlo, force ? nlo : m_yMin);
        m_yMax = std::max(nhi, force ? nhi : m_yMax);
        fireYAxis();
    }
}

// ---------------------------------------------------------------- files

bool CvMeasurement::Save(const QString& fileName)
{
    bool ok = false;
    Save(fileName, true, ok);
    return ok;
}

void CvMeasurement::Save(const QString& fileName, bool flag, bool& result)
{
    // A failed save puts its reasons into m_errors and leaves the name and the unsaved state
    // alone.
    result = DatCodec::save(*this, fileName, *m_errors);
    if (result && flag) {
        // The rescue copy of an interrupted prescan (flag False) leaves the
        // document's name and its unsaved state as they were.
        m_fileName = fileName;
        m_modified = false;
    }
}

bool CvMeasurement::Load(const QString& fileName)
{
    if (m_run != Run::Idle) {
        recordError(err::ReceiverBusy, QStringLiteral("Load"), fileName);
        return false;
    }
    if (!DatCodec::load(*this, fileName, *m_errors))
        return false;
    // Must follow the codec, since it works from the plan just read. The name and the unsaved mark
    // are set last, so nothing done while loading leaves the document marked as changed.
    restoreSetup();
    m_fileName = fileName;
    m_modified = false;
    return true;
}

void CvMeasurement::restoreSetup()
{
    // The scan setup objects of a loaded measurement: its setup file when it
    // is still there (which also brings back the transducer for a new run),
    // else a setup rebuilt from the values the file holds.
    try {
        CvPtr<ICvScanSetup> setup;
        if (!m_plan.setupFileName.isEmpty() && QFileInfo::exists(m_plan.setupFileName)) {
            setup = NewScanSetup();
            // A setup file that exists but does not load is treated like a missing one, and the
            // setup is rebuilt.
            if (!setup->Load(m_plan.setupFileName, 0))
                setup.reset();
        }
        if (setup) {
            // Only the transducer is taken over. The rest of m_plan stays as stored with the data,
            // because the setup file may have been edited since the measurement.
            Plan fromSetup = planFromSetup(*setup);
            m_plan.transducer = fromSetup.transducer;
        } else {
            setup = NewScanSetup();
            auto ranges = setup->Ranges();
            // Whatever ranges a new setup starts with are removed from the end, so only the
            // measured ones remain.
            while (ranges->Count() > 0)
                ranges->Remove(ranges->Count());
            for (const PlanRange& r : m_plan.ranges)
                ranges->Add(r.start, r.stop, r.step, r.stepPercent, int32_t(std::lround(r.bandwidth)), r.measurementTime,
                            r.attenuation, r.preamp, 0, 0, 0.0, r.preselector, r.input);
            auto traces = setup->Traces();
            while (traces->Count() > 0)
                traces->Remove(traces->Count());
            for (const PlanTrace& t : m_plan.traces) {
                auto ts = traces->Add(t.detector, t.finalDetector);
                // The trace's indices point into m_plan.limitLines. Lines without a file name
                // cannot be added to a file list, and one that is refused does not stop the
                // others.
                for (int i : t.limitLines)
                    if (!m_plan.limitLines[size_t(i)].fileName.isEmpty())
                        try {
                            ts->LimitLineFiles()->Add(m_plan.limitLines[size_t(i)].fileName);
                        } catch (const corvana::CorvanaError&) {
                        }
            }
            setup->setMeasurementMode(m_plan.measurementMode);
            setup->setXAxisType(m_plan.logFrequencyAxis ? 1 : 0);
            setup->setYAxisMode(m_yMode);
            setup->setYMinimum(m_yMin);
            setup->setYMaximum(m_yMax);
            setup->setFinalMeasurementTime(m_plan.finalMeasurementTime);
            setup->setTestStandard(m_plan.testStandard);
            // UnitCode gives 0 for an unknown name; the new setup then keeps its own unit.
            if (const int32_t code = NewUnits()->UnitCode(m_plan.unitText))
                setup->setUnit(code);
        }
        m_setupGiven = setup;
        m_setupAdjusted = adjustedSetup(setup);
    } catch (const corvana::CorvanaError&) {
        // Failing here does not fail the load: the data stays usable, and ScanSetup returns null.
        m_setupGiven.reset();
        m_setupAdjusted.reset();
    }
}

void CvMeasurement::DiscardChanges()
{
    if (m_run != Run::Idle)
        return;
    // Back to the file as saved; a measurement never saved loses its data.
    CvErrors scratch;
    // Errors go to a scratch list, so discarding adds none to the document's own. When there is no
    // file, or it cannot be read again, the columns are emptied on the present grid and the peaks
    // go with them.
    if (m_fileName.isEmpty() || !DatCodec::load(*this, m_fileName, scratch)) {
        resetData();
        m_peaks->clearQuiet();
        m_peakState->mode = 1;
    }
    m_modified = false;
}

} // namespace cvmeas
