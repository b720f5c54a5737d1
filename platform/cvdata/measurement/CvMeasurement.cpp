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
namespace sim = corvana::sim;

namespace {

double g_speed = -1.0;

// Points measured per block at full speed; each block is one FileChanged.
constexpr size_t kFullSpeedBlock = 32768;
// Auto speed aims at this many wall-clock seconds per prescan.
constexpr double kDemoSeconds = 4.0;

QElapsedTimer& clock()
{
    static QElapsedTimer t;
    if (!t.isValid())
        t.start();
    return t;
}

uint64_t seedFromEnvironment()
{
    bool ok = false;
    const qulonglong s = qEnvironmentVariable("CORVANA_SIM_SEED").toULongLong(&ok);
    return ok ? s : 1;
}

// Detector bits in the order a trace holding several reads them: its level
// is the highest of them, so the peak family first.
constexpr sim::Detector kBitDetector[] = {
    sim::Detector::Peak, sim::Detector::QuasiPeak, sim::Detector::Average, sim::Detector::Rms,
    sim::Detector::CisprAverage, sim::Detector::CisprRms, sim::Detector::MinPeak, sim::Detector::Sample,
    sim::Detector::AutoPeak, sim::Detector::RmsAverage};

// Level difference of the LISN phases (the emission couples differently to
// each line): a fixed small spread per phase.
double phaseOffset(int bit)
{
    static const double offsets[] = {0.0, -1.5, -3.0, -2.0, -6.0, -0.8, -2.5};
    return bit >= 0 && bit < 7 ? offsets[bit] : -4.0;
}

std::vector<int> phaseBits(int32_t phases)
{
    std::vector<int> bits;
    for (int b = 0; b < 31; ++b)
        if (phases & (1 << b))
            bits.push_back(b);
    if (bits.empty())
        bits.push_back(-1);
    return bits;
}

// The first transducer break a pass meets: breaks at or below the start of
// the grid have already switched when the pass begins.
size_t firstBreakOfPass(const std::vector<double>& breaks, double start)
{
    size_t i = 0;
    while (i < breaks.size() && breaks[i] <= start)
        ++i;
    return i;
}

} // namespace

void setSimulationSpeed(double speed) { g_speed = speed; }
double simulationSpeed()
{
    bool ok = false;
    const double env = qEnvironmentVariable("CORVANA_SIM_SPEED").toDouble(&ok);
    return ok ? env : g_speed;
}

sim::SimReceiver& simulatorFor(const ICvDevice* device)
{
    static std::mutex mutex;
    static std::map<const ICvDevice*, std::unique_ptr<sim::SimReceiver>> receivers;
    const std::lock_guard lock(mutex);
    auto& r = receivers[device];
    if (!r)
        r = std::make_unique<sim::SimReceiver>(sim::Eut::generate(seedFromEnvironment()));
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
        const auto copy = list;
        for (ICvMeasurementEvents* s : copy) {
            if (std::find(list.begin(), list.end(), s) == list.end())
                continue;
            try {
                f(s);
            } catch (const corvana::CorvanaError& e) {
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
    m_peakState->onChange = [this] { setModified(); };
    m_peakState->limitOf = [this](int t, double f) { return limitOf(t, f); };
    m_peakState->referenceOffsetOf = [this](int t, double f, double v) { return referenceOffsetOf(t, f, v); };
    m_peaks = std::make_shared<CvPeakList>(m_peakState);
    m_analysis = std::make_shared<CvAnalysisSettings>([this] { setModified(); m_subrangesDirty = true; });
    applyReportDefaults(reportDefaults());
}

void CvMeasurement::applyReportDefaults(const ReportDefaults& d)
{
    m_reportTexts.assign(d.texts.begin(), d.texts.end());
    m_testInfoRows = std::clamp(d.testInfoRows, 0, kMaxTestInfoRows);
    m_testHeadings = d.testHeadings;
    m_testTexts = d.testTexts;
    for (auto* rows : {&m_testHeadings, &m_testTexts})
        if (rows->size() > size_t(m_testInfoRows))
            rows->resize(size_t(m_testInfoRows));
    for (size_t i = 0; i < m_include.size(); ++i)
        m_include[i] = d.include[i] != 0 ? 1 : 0;
    if (!std::isnan(d.graphHeight))
        m_graphHeight = std::clamp(d.graphHeight, kMinGraphHeight, kMaxGraphHeight);
    m_graphAutoSize = d.graphAutoSize;
}

CvMeasurement::~CvMeasurement()
{
    if (m_loop)
        m_loop->quit();
}

// ---------------------------------------------------------------- setup

void CvMeasurement::recordError(int32_t number, const QString& source, const QString& description)
{
    m_errors->Add(number, QStringLiteral("XCvData.Measurement.") + source, description);
}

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
    m_subrangesDirty = true;
    if (BuildGrid(m_plan, m_freq, m_rangeStarts))
        return true;
    recordError(err::ValueRefused, QStringLiteral("Points"),
                QStringLiteral("points,") + QString::number(qulonglong(kMaxGridPoints)));
    return false;
}

void CvMeasurement::resetData()
{
    const size_t n = m_freq.size();
    const size_t t = size_t(m_plan.traceCount());
    m_levels.assign(t, std::vector<double>(n, kUndefinedValue));
    m_phases.assign(t, m_plan.lisnPhases ? std::vector<uint8_t>(n, 0) : std::vector<uint8_t>());
    m_refs.assign(t, std::vector<double>());
    m_pointCount = 0;
    m_refCount = 0;
    m_next = 0;
    m_completed = false;
    m_subrangesDirty = true;
    refreshView();
}

void CvMeasurement::applySetup(CvPtr<ICvScanSetup> setup)
{
    Plan p = planFromSetup(*setup);
    m_setupGiven = setup;
    m_setupAdjusted = setup->Clone();
    // The adjusted setup shows the values the receiver takes where the given
    // one leaves the choice to it (automatic attenuation, measurement time).
    auto ranges = m_setupAdjusted->Ranges();
    for (int32_t i = 1; i <= ranges->Count() && size_t(i) <= p.ranges.size(); ++i) {
        auto r = ranges->Item(i);
        const PlanRange& used = p.ranges[size_t(i - 1)];
        if (r->RfAttenuation() < 0)
            r->setRfAttenuation(used.attenuation);
        if (!(r->MeasurementTime() > 0))
            r->setMeasurementTime(used.measurementTime);
    }
    setPlan(std::move(p));
}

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
        // A negative bandwidth is a 3 dB bandwidth; the Gaussian filter's
        // 6 dB bandwidth is sqrt(2) times it.
        pr.bandwidth = rbw < 0 ? -rbw * std::sqrt(2.0) : (rbw > 0 ? rbw : sim::bandParameters(sim::bandOf(pr.start)).bandwidth6dB);
        pr.measurementTime = r->MeasurementTime() > 0 ? r->MeasurementTime() : 1e-3;
        pr.attenuation = r->RfAttenuation() >= 0 ? r->RfAttenuation() : (setup->MinAttenuation10dB() ? 10 : 0);
        pr.preamp = r->Preamp() == 1 ? 1 : 0;
        pr.preselector = r->Preselector();
        pr.input = r->Input();
        if (p.measurementMode == 1 && r->SweepPoints() > 1) {
            pr.stepMode = 0;
            pr.step = (pr.stop - pr.start) / (r->SweepPoints() - 1);
        }
        p.ranges.push_back(pr);
    }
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
            pt.limitLines.push_back(it->second);
        }
        p.traces.push_back(pt);
    }
    try {
        p.unitText = NewUnits()->UnitName(setup->Unit());
    } catch (const corvana::CorvanaError&) {
    }
    if (setup->Unit() == unit::dBm)
        p.unitOffset = -107.0;
    p.logFrequencyAxis = setup->XAxisType() == 1;
    p.yAxisMode = setup->YAxisMode();
    p.yMinimum = setup->YMinimum();
    p.yMaximum = setup->YMaximum();
    p.finalMeasurementTime = setup->FinalMeasurementTime() > 0 ? setup->FinalMeasurementTime() : 1.0;
    p.testStandard = setup->TestStandard();
    p.transducerName = setup->TransducerName();
    if (setup->IsTransducerSet() == 2) {
        if (CvPtr<ICvTransducerSet> set = setup->TransducerSet()) {
            const double sign = set->Unit() == unit::dBOhm ? -1.0 : 1.0;
            p.transducer = [set, sign](double f) {
                const double v = set->FactorAt(f);
                return v < kUndefinedValue ? sign * v : v;
            };
            if (set->BreakMode() == 1) {
                auto rs = set->Ranges();
                for (int32_t i = 2; i <= rs->Count(); ++i) {
                    auto r = rs->Item(i);
                    p.transducerBreaks.push_back(r->StartFrequency());
                    QStringList names;
                    auto files = r->FactorFiles();
                    for (int32_t k = 1; files && k <= files->Count(); ++k)
                        names << files->Item(k)->FileName().section(QLatin1Char('/'), -1);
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
    // LISN phases: those selected for the first and for the second LISN;
    // any selection makes it a LISN measurement with per-phase results.
    for (auto phases : {setup->FirstLisnPhases(), setup->SecondLisnPhases()})
        for (int32_t k = 1; phases && k <= phases->Count() && k <= 31; ++k)
            if (phases->Item(k)->Value().toInt() != 0)
                p.lisnPhases |= 1 << (k - 1);
    return p;
}

bool CvMeasurement::LoadScanSetup(const QString& fileName)
{
    if (m_run != Run::Idle) {
        recordError(err::ReceiverBusy, QStringLiteral("LoadScanSetup"), fileName);
        return false;
    }
    auto setup = NewScanSetup();
    const bool ok = setup->Load(fileName, 0);
    m_errors->Append(*setup->Errors());
    if (!ok)
        return false;
    applySetup(setup);
    m_peaks->clearQuiet();
    m_peakState->mode = 1;
    return !m_freq.empty();
}

CvPtr<ICvScanSetup> CvMeasurement::ScanSetup(int32_t which) const
{
    return which == 1 ? m_setupAdjusted : m_setupGiven;
}

bool CvMeasurement::Validate(bool)
{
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
    m_overload = on;
    m_sinks->each(*m_errors, [&](auto* s) { s->IndicateOverload(QVariant(on)); });
}
bool CvMeasurement::fireTransducerBreak(int32_t index)
{
    bool cancel = false;
    m_sinks->each(*m_errors, [&](auto* s) { s->TransducerBreak(index, cancel); });
    return cancel;
}
void CvMeasurement::fireYAxis()
{
    const double lo = m_yMin, hi = m_yMax;
    m_sinks->each(*m_errors, [&](auto* s) { s->YAxisChanged(lo, hi); });
}

// ---------------------------------------------------------------- Y axis

void CvMeasurement::setYAxisMode(int32_t mode)
{
    mode = std::clamp(mode, 0, 2);
    if (mode == m_yMode)
        return;
    m_yMode = mode;
    setModified();
    if (m_yMode != 0)
        updateAutoYAxis(true);
    else
        fireYAxis();
}

void CvMeasurement::SetYAxisRange(double minimum, double maximum)
{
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

void CvMeasurement::updateAutoYAxis(bool force)
{
    if (m_yMode == 0)
        return;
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
    if (lo >= kUndefinedValue)
        return;
    // Ten dB of room, in steps of ten, so the axis does not jump with noise.
    const double nlo = std::floor((lo - 5.0) / 10.0) * 10.0;
    const double nhi = std::ceil((hi + 5.0) / 10.0) * 10.0;
    if (force || nlo < m_yMin || nhi > m_yMax || (m_yMode != 0 && (nlo != m_yMin || nhi != m_yMax) && force)) {
        m_yMin = std::min(nlo, force ? nlo : m_yMin);
        m_yMax = std::max(nhi, force ? nhi : m_yMax);
        fireYAxis();
    }
}

// ---------------------------------------------------------------- prescan

bool CvMeasurement::deviceConnected() const
{
    if (!simulator().connected())
        return false;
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

void CvMeasurement::TerminatePrescan()
{
    m_initialised = false;
    if (m_device)
        if (auto r = m_device->Receiver())
            r->setBusy(false);
}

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
    m_pointCount = 0;
    refreshView();
    m_next = 0;
    m_completed = false;
    m_stopRequested = false;
    m_passesDone = 0;
    ++m_pass;
    m_nextBreak = firstBreakOfPass(m_plan.transducerBreaks, m_freq.front());
    m_measDate = QDateTime::currentDateTime();
    m_subrangesDirty = true;
    setModified();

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
    timer.setInterval(m_speed == 0.0 ? 0 : 20);
    QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
    m_loop = &loop;
    m_timer = &timer;
    m_run = Run::Running;
    m_lastTickMs = clock().elapsed();
    firePrescanChanged();
    fireAvailableActions();
    fireProgress(1, 0.0);
    if (!m_stopRequested) {
        timer.start();
        loop.exec();
    }
    timer.stop();
    m_loop = nullptr;
    m_timer = nullptr;
    m_run = Run::Idle;
    m_subrangesDirty = true;

    fireProgress(0, 0.0);
    if (m_overload)
        fireOverload(false);
    if (m_pointCount > 0 && m_analysis->AutoPeakSearch())
        PeakSearch();
    updateAutoYAxis(false);
    firePrescanChanged();
    fireAvailableActions();
}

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
        for (size_t s : m_rangeStarts)
            if (s <= m_next)
                start = s;
        m_next = start;
    }
    m_run = Run::Running;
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
    m_stopRequested = true;
    endRun();
}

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
    s.attenuation = r.attenuation < 0 ? 10.0 : r.attenuation;
    s.preamp = r.preamp == 1;
    s.measurementTime = r.measurementTime;
    return s;
}

double CvMeasurement::transducerAt(double frequency) const
{
    if (!m_plan.transducer)
        return 0.0;
    const double f = m_plan.transducer(frequency);
    return f < kUndefinedValue ? f : 0.0;
}

void CvMeasurement::tick()
{
    if (m_run != Run::Running || m_stopRequested)
        return;
    size_t budgetPoints = kFullSpeedBlock;
    const qint64 now = clock().elapsed();
    if (m_speed > 0.0) {
        m_simBudget += double(now - m_lastTickMs) / 1000.0 * m_speed;
        const PlanRange* r = rangeAt(m_freq[std::min(m_next, m_freq.size() - 1)]);
        const double per = sim::SimReceiver::pointTime(settingFor(*r)) * double(phaseBits(m_plan.lisnPhases).size());
        budgetPoints = size_t(std::min(double(kFullSpeedBlock), std::floor(m_simBudget / per)));
        m_simBudget -= double(budgetPoints) * per;
        m_simBudget = std::min(m_simBudget, 1.0 * m_speed);
    }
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
            const size_t first = size_t(std::lower_bound(m_freq.begin() + long(m_next), m_freq.end(), fb) - m_freq.begin());
            count = std::min(count, first - m_next);
        }
    }
    if (breakHere) {
        const int32_t index = int32_t(m_nextBreak) + 1;
        ++m_nextBreak;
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
    if (done > 0) {
        m_next = from + done;
        m_pointCount = std::max(m_pointCount, m_next);
        refreshView();
        m_subrangesDirty = true;
        if (m_callBack) {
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
            try {
                m_callBack->FileChanged(filechanged::TraceData,
                                        QVariantList{int32_t(from), int32_t(from + done - 1), QVariant::fromValue(std::move(block))});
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
        ++m_pass;
        m_nextBreak = firstBreakOfPass(m_plan.transducerBreaks, m_freq.front());
    }
}

size_t CvMeasurement::measureBlock(size_t from, size_t count)
{
    sim::SimReceiver& rx = simulator();
    const int traces = m_plan.traceCount();
    // The detectors of every trace, measured together.
    std::vector<sim::Detector> dets;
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
    for (size_t k = 0; k < dets.size(); ++k)
        outPtr[k] = m_scratch.data() + k * count;
    auto& ovl = m_scratchOverload;
    const std::vector<int> phases = phaseBits(m_plan.lisnPhases);
    const bool maxHold = m_scanMode == 2 && m_passesDone > 0;

    size_t done = 0;
    bool anyOverload = false;
    while (done < count) {
        const size_t i0 = from + done;
        // The piece of the block inside one range.
        size_t r = 0;
        while (r + 1 < m_rangeStarts.size() && m_rangeStarts[r + 1] <= i0)
            ++r;
        const size_t rangeEnd = r + 1 < m_rangeStarts.size() ? m_rangeStarts[r + 1] : m_freq.size();
        const size_t n = std::min(count - done, rangeEnd - i0);
        const sim::Setting s = settingFor(m_plan.ranges[r]);
        // The transducer and unit correction depend on the frequency only:
        // worked out once per point, not once per trace and phase.
        std::vector<double> correction(n);
        for (size_t i = 0; i < n; ++i)
            correction[i] = transducerAt(m_freq[i0 + i]) + m_plan.unitOffset;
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
            const uint64_t pass = m_pass * 64 + uint64_t(ph + 1);
            measured = std::min(measured, rx.measure(&m_freq[i0], n, s, dets.data(), dets.size(), pass, o.data(), ov));
            const double off = ph >= 0 ? phaseOffset(ph) : 0.0;
            for (size_t k = 0; k < dets.size(); ++k)
                for (size_t i = 0; i < measured; ++i)
                    o[k][i] += off;
            // Per trace: the highest phase wins; remember which.
            for (int t = 0; t < traces; ++t) {
                auto& lv = m_levels[size_t(t)];
                for (size_t i = 0; i < measured; ++i) {
                    double v = -kUndefinedValue;
                    for (int k : traceDets[size_t(t)])
                        v = std::max(v, o[size_t(k)][i]);
                    v += correction[i];
                    double& cell = lv[i0 + i];
                    if ((pi == 0 && !maxHold) || v > cell || cell >= kUndefinedValue) {
                        cell = v;
                        if (!m_phases[size_t(t)].empty())
                            m_phases[size_t(t)][i0 + i] = uint8_t(std::max(ph, 0));
                    }
                }
            }
            for (size_t i = 0; i < measured; ++i)
                anyOverload = anyOverload || ovl[done + i];
            if (measured < n)
                break;
        }
        done += measured;
        if (measured < n)
            break;
    }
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
    return CvList::Of({0, 1});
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
    if (curve >= 1 && curve <= t)
        return int32_t(m_pointCount);
    if (curve > t && curve <= 2 * t)
        return m_refs[size_t(curve - t - 1)].empty() ? 0 : int32_t(m_refCount);
    return 0;
}

CvScanData CvMeasurement::ScanData() const
{
    const int32_t t = m_plan.traceCount();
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
// counts change, so reading one value costs two comparisons and a load.
void CvMeasurement::refreshView()
{
    const int32_t t = m_plan.traceCount();
    m_view.rows = int32_t(std::max(m_pointCount, m_refCount));
    m_view.columns.clear();
    m_view.columns.push_back({m_freq.data(), m_view.rows});
    for (int32_t k = 0; k < t; ++k)
        m_view.columns.push_back({m_levels[size_t(k)].data(), int32_t(m_pointCount)});
    for (int32_t k = 0; k < t; ++k)
        m_view.columns.push_back({m_refs[size_t(k)].data(), int32_t(m_refs[size_t(k)].size())});
}

double CvMeasurement::ScanValue(int32_t point, int32_t column) const
{
    return m_view.at(point, column);
}

CvScanColumns CvMeasurement::ScanColumns() const
{
    return m_view;
}

double CvMeasurement::limitOf(int trace, double frequency) const
{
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
    return level - ref[size_t(p)];
}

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
    if (m_subrangesDirty || !m_subranges)
        rebuildSubranges();
    return m_subranges;
}

void CvMeasurement::CopyTraceToReference()
{
    if (m_pointCount == 0)
        return;
    for (int t = 0; t < m_plan.traceCount(); ++t)
        m_refs[size_t(t)].assign(m_levels[size_t(t)].begin(), m_levels[size_t(t)].begin() + long(m_pointCount));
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
    if (index < 1 || index > m_plan.transducerBreakTexts.size())
        return QString();
    return m_plan.transducerBreakTexts[index - 1];
}

// ---------------------------------------------------------------- peaks

void CvMeasurement::setPeakListSortColumn(int16_t column)
{
    // 0 stands for "no sort key" until the saving window replaces it by 2;
    // anything else is held within the seven columns.
    column = std::clamp<int16_t>(column, 0, 7);
    if (column != m_sortColumn) {
        m_sortColumn = column;
        setModified();
    }
}

void CvMeasurement::setPeakListSortOrder(int16_t order)
{
    order = order < 0 ? -1 : 1;
    if (order != m_sortOrder) {
        m_sortOrder = order;
        setModified();
    }
}

CvPtr<ICvAnalysisSettings> CvMeasurement::AnalysisSettings() const
{
    return m_analysis;
}

void CvMeasurement::PeakSearch()
{
    PeakSearchInput in;
    in.freqs = m_freq.data();
    in.count = m_pointCount;
    for (const auto& lv : m_levels)
        in.traces.push_back(lv.data());
    in.limit = [this](int t, double f) { return limitOf(t, f); };
    PeakSearchSettings s;
    s.mode = m_analysis->PeakSearchMode();
    s.maxPeaks = m_analysis->MaxPeaks();
    s.excursion = m_analysis->PeakExcursion();
    s.margin = m_analysis->AcceptanceMargin();
    if (s.mode == 1)
        in.subranges = SplitRange(StartFrequency(), StopFrequency(), s.maxPeaks, m_plan.logFrequencyAxis);
    const auto found = FindPeaks(in, s);
    m_peaks->clearQuiet();
    m_peakState->mode = 1;
    for (const PeakCandidate& c : found) {
        if (m_peaks->Count() >= CvPeakList::kMaxEntries)
            break;
        auto e = m_peaks->append();
        e->setTraceQuiet(c.trace);
        e->prescanFrequency = c.frequency;
        e->prescanLevel = c.level;
        const auto& ph = m_phases[size_t(c.trace - 1)];
        e->prescanPhase = ph.empty() ? 0 : int32_t(1) << ph[c.point];
    }
    setModified();
    firePeakListChanged();
}

void CvMeasurement::AddPeak(int32_t pointIndex, int32_t trace)
{
    if (pointIndex < 0 || size_t(pointIndex) >= m_pointCount || trace < 1 || trace > m_plan.traceCount())
        Raise(err::InvalidArgument, QString::number(pointIndex) + QLatin1Char(',') + QString::number(trace),
              QStringLiteral("Measurement.AddPeak"));
    auto e = m_peaks->append();
    e->setTraceQuiet(trace);
    e->prescanFrequency = m_freq[size_t(pointIndex)];
    e->prescanLevel = m_levels[size_t(trace - 1)][size_t(pointIndex)];
    const auto& ph = m_phases[size_t(trace - 1)];
    e->prescanPhase = ph.empty() ? 0 : int32_t(1) << ph[size_t(pointIndex)];
    setModified();
    firePeakListChanged();
}

void CvMeasurement::DeletePeak(int32_t index)
{
    CheckIndex(index, m_peaks->Count(), "Measurement.DeletePeak");
    m_peaks->Remove(index);
    setModified();
    firePeakListChanged();
}

bool CvMeasurement::ExportPeakList(const QString& fileName)
{
    const bool ok = DatCodec::writePeakList(*this, fileName, *m_errors);
    return ok;
}

bool CvMeasurement::ImportPeakList(const QString& fileName)
{
    std::vector<DatCodec::ListPoint> pts;
    if (!DatCodec::readPeakList(fileName, pts, *m_errors))
        return false;
    m_peaks->clearQuiet();
    m_peakState->mode = 1;
    for (const auto& p : pts) {
        if (m_peaks->Count() >= CvPeakList::kMaxEntries) {
            recordError(err::ListFull, QStringLiteral("ImportPeakList"), QString::number(CvPeakList::kMaxEntries));
            break;
        }
        auto e = m_peaks->append();
        e->setTraceQuiet(std::clamp(p.trace, 1, std::max(1, m_plan.traceCount())));
        e->prescanFrequency = p.frequency;
        // The level at the imported frequency, when the scan covers it.
        const int32_t i = PointIndexAt(p.frequency);
        e->prescanLevel = i >= 0 && size_t(i) < m_pointCount && std::abs(m_freq[size_t(i)] - p.frequency) <= 0.5 * (m_plan.ranges.empty() ? 0 : rangeAt(p.frequency)->bandwidth)
                              ? m_levels[size_t(e->Trace() - 1)][size_t(i)]
                              : (p.value < kUndefinedValue ? p.value : kUndefinedValue);
        e->setCommentQuiet(p.comment);
    }
    setModified();
    firePeakListChanged();
    return true;
}

// ---------------------------------------------------------------- tuning and final measurement

void CvMeasurement::waitSimulated(double seconds)
{
    simulator();
    const double speed = m_speed > 0.0 ? m_speed : (simulationSpeed() > 0.0 ? simulationSpeed() : 0.0);
    if (speed <= 0.0 || seconds <= 0.0 || !QCoreApplication::instance())
        return;
    const int ms = int(std::min(2000.0, 1000.0 * seconds / speed));
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double CvMeasurement::measurePoint(double frequency, int32_t detectorBits, const sim::Setting& s, int32_t phases,
                                   uint64_t pass, int32_t* phaseOut, bool* overload)
{
    sim::SimReceiver& rx = simulator();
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
            if (!rx.connected())
                return kUndefinedValue;
            double v = rx.measureOne(frequency, s, kBitDetector[b], pass * 64 + uint64_t(ph + 1), &o);
            if (!rx.connected())
                return kUndefinedValue;
            ovl = ovl || o;
            v += (ph >= 0 ? phaseOffset(ph) : 0.0) + transducerAt(frequency) + m_plan.unitOffset;
            if (v > best) {
                best = v;
                bestPhase = ph;
            }
        }
    }
    if (phaseOut)
        *phaseOut = bestPhase >= 0 ? (int32_t(1) << bestPhase) : 0;
    if (overload)
        *overload = ovl;
    return best;
}

void CvMeasurement::TuneTo(double frequency, int32_t mode, bool& ok)
{
    ok = false;
    if (!deviceConnected() || m_run == Run::Running || m_freq.empty())
        return;
    const PlanRange* r = rangeAt(frequency);
    sim::Setting s = settingFor(*r);
    s.measurementTime = m_analysis->TuneMeasurementTime();
    if (mode == 1 && m_tuning.valid)
        s = m_tuning.setting;
    QVariantList status{frequency};
    bool anyOverload = false;
    for (int t = 0; t < m_plan.traceCount(); ++t) {
        bool o = false;
        const double v = measurePoint(frequency, m_plan.traces[size_t(t)].detector, s, m_plan.lisnPhases, ++m_pass, nullptr, &o);
        if (v >= kUndefinedValue)
            return;
        anyOverload = anyOverload || o;
        status << v;
    }
    m_status = status;
    if (m_tuning.valid && m_tuning.trace >= 1 && m_tuning.trace <= m_plan.traceCount()) {
        const PlanTrace& pt = m_plan.traces[size_t(m_tuning.trace - 1)];
        QVariantList readings{frequency};
        readings << measurePoint(frequency, pt.detector, s, m_plan.lisnPhases, ++m_pass, nullptr, nullptr);
        if (m_tuning.finalDetector != 0)
            readings << measurePoint(frequency, pt.finalDetector, s, m_plan.lisnPhases, ++m_pass, nullptr, nullptr);
        m_tuningReadings = readings;
    }
    if (anyOverload != m_overload)
        fireOverload(anyOverload);
    waitSimulated(s.measurementTime);
    ok = deviceConnected();
}

void CvMeasurement::TuneToAnalyzer(double frequency, int32_t mode, int32_t, bool& ok)
{
    TuneTo(frequency, mode, ok);
}

CvPtr<ICvList> CvMeasurement::DemodulationList() const
{
    std::vector<int32_t> modes;
    for (int32_t m = 0; m <= CvAnalysisSettings::kDemodulationMax; ++m)
        modes.push_back(m);
    return CvList::Of(modes);
}
CvPtr<ICvList> CvMeasurement::TuneToMarkerModeList() const { return CvList::Of({0, 1}); }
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
    const double points = r->step > 0 ? (r->stop - r->start) / r->step + 1.0 : 1000.0;
    return std::max(1e-3, points * sim::SimReceiver::pointTime(settingFor(*r)));
}

double CvMeasurement::MinMeasurementTime(int32_t trace, double frequency, int32_t finalDetector) const
{
    int32_t bits = detector::Peak;
    if (trace >= 1 && trace <= m_plan.traceCount())
        bits = finalDetector != 0 ? m_plan.traces[size_t(trace - 1)].finalDetector : m_plan.traces[size_t(trace - 1)].detector;
    // Weighting detectors need several charge and meter time constants to
    // settle on a low repetition rate; the others one filter response.
    if (bits & (detector::QuasiPeak | detector::CISPRAverage | detector::CISPRRMS | detector::RMSAverage)) {
        const sim::BandParameters p = sim::bandParameters(sim::bandOf(frequency));
        return std::max(0.1, 3.0 * p.meterTime) * (p.band == sim::CisprBand::A ? 2.0 : 1.0);
    }
    if (bits & (detector::Average | detector::RMS))
        return 1e-3;
    return 50e-6;
}

int32_t CvMeasurement::InitialiseFinalMeasurement()
{
    if (m_run != Run::Idle)
        return 0;
    if (m_device && !m_device->Connected())
        m_device->setConnected(true);
    if (!deviceConnected())
        return 0;
    m_finalHeld = true;
    if (m_device)
        if (auto r = m_device->Receiver())
            r->setBusy(true);
    if (m_peakState->mode != 2) {
        m_peakState->mode = 2;
        firePeakListChanged();
    }
    fireAvailableActions();
    return 1;
}

void CvMeasurement::TerminateFinalMeasurement()
{
    m_finalHeld = false;
    m_tuning.valid = false;
    if (m_device)
        if (auto r = m_device->Receiver())
            r->setBusy(false);
    bool any = false;
    for (const auto& e : m_peaks->items())
        any = any || e->hasFinal();
    if (!any && m_peakState->mode == 2) {
        m_peakState->mode = 1;
        firePeakListChanged();
    }
    fireAvailableActions();
}

bool CvMeasurement::SetupFinalMeasurement(int32_t mode)
{
    m_finalMode = mode;
    return deviceConnected() && !m_plan.traces.empty();
}

void CvMeasurement::ClearFinalResults()
{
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
    m_finalList = std::make_shared<CvPointList>(64);
    if (m_plan.lisnPhases) {
        for (int b : phaseBits(m_plan.lisnPhases)) {
            auto p = m_finalList->Add(frequency, kUndefinedValue);
            p->setTrace(e->Trace());
            p->setLisnPhase(int32_t(1) << b);
        }
    } else {
        auto p = m_finalList->Add(frequency, kUndefinedValue);
        p->setTrace(e->Trace());
        p->setComment(e->Comment());
    }
    fireFinalListChanged();
}

bool CvMeasurement::SetupTuning(int32_t trace, double frequency, int32_t resolutionBandwidth, int32_t inputAttenuation,
                                int32_t preampMode, int32_t, const QVariant&, double measurementTime,
                                int32_t finalDetector, int32_t)
{
    if (!deviceConnected() || m_freq.empty())
        return false;
    const PlanRange* r = rangeAt(frequency);
    sim::Setting s = settingFor(*r);
    if (resolutionBandwidth > 0)
        s.bandwidth6dB = resolutionBandwidth;
    if (inputAttenuation >= 0)
        s.attenuation = inputAttenuation;
    s.preamp = preampMode == 1;
    if (measurementTime > 0)
        s.measurementTime = measurementTime;
    m_tuning.valid = true;
    m_tuning.trace = std::clamp(trace, 1, std::max(1, m_plan.traceCount()));
    m_tuning.setting = s;
    m_tuning.finalDetector = finalDetector;
    return true;
}

bool CvMeasurement::SetupTuningAnalyzer(int32_t trace, double frequency, int32_t resolutionBandwidth,
                                        int32_t inputAttenuation, int32_t preampMode, int32_t preselectorMode,
                                        const QVariant& demodulation, double measurementTime, int32_t finalDetector,
                                        int32_t rfInput)
{
    return SetupTuning(trace, frequency, resolutionBandwidth, inputAttenuation, preampMode, preselectorMode,
                       demodulation, measurementTime, finalDetector, rfInput);
}

bool CvMeasurement::MeasureFinalEntry(int32_t row, int32_t userAssisted)
{
    if (m_finalEntry < 1 || m_finalEntry > m_peaks->Count() || row < 1 || row > m_finalList->Count())
        return false;
    if (!deviceConnected())
        return false;
    auto p = m_finalList->Item(row);
    const double f = p->Frequency();
    const int32_t trace = std::clamp(p->Trace(), 1, std::max(1, m_plan.traceCount()));
    if (m_plan.traces.empty())
        return false;
    const PlanTrace& pt = m_plan.traces[size_t(trace - 1)];
    const PlanRange* r = rangeAt(f);
    sim::Setting s = settingFor(*r);
    if (userAssisted && m_tuning.valid)
        s = m_tuning.setting;
    s.measurementTime = std::max(m_plan.finalMeasurementTime, MinMeasurementTime(trace, f, 1) * 0.0);
    const int32_t bits = pt.finalDetector ? pt.finalDetector : pt.detector;
    int32_t phase = 0;
    bool o = false;
    const double v = measurePoint(f, bits, s, m_plan.lisnPhases ? p->LisnPhase() : 0, ++m_pass, &phase, &o);
    if (v >= kUndefinedValue) {
        if (m_device)
            m_device->setConnected(false);
        return false;
    }
    p->setValue(v);
    if (o != m_overload)
        fireOverload(o);
    waitSimulated(s.measurementTime);
    fireProgress(2, 100.0 * row / m_finalList->Count());
    fireFinalListChanged();
    return true;
}

bool CvMeasurement::MeasureFinalEntryAnalyzer(int32_t row, int32_t userAssisted)
{
    return MeasureFinalEntry(row, userAssisted);
}

void CvMeasurement::CommitFinalEntry(int32_t index)
{
    CheckIndex(index, m_peaks->Count(), "Measurement.CommitFinalEntry");
    auto e = m_peaks->entry(index);
    int best = 0;
    for (int32_t r = 1; r <= m_finalList->Count(); ++r) {
        const double v = m_finalList->Item(r)->Value();
        if (v < kUndefinedValue && (best == 0 || v > m_finalList->Item(best)->Value()))
            best = r;
    }
    if (best > 0) {
        auto p = m_finalList->Item(best);
        e->finalFrequency = p->Frequency();
        e->finalLevel = p->Value();
        e->finalPhase = m_plan.lisnPhases ? p->LisnPhase() : 0;
    }
    if (!m_plan.lisnPhases && m_finalList->Count() > 0)
        e->setCommentQuiet(m_finalList->Item(1)->Comment());
    m_peakState->mode = 2;
    setModified();
    firePeakListChanged();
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
            if (!setup->Load(m_plan.setupFileName, 0))
                setup.reset();
        }
        if (setup) {
            Plan fromSetup = planFromSetup(*setup);
            m_plan.transducer = fromSetup.transducer;
        } else {
            setup = NewScanSetup();
            auto ranges = setup->Ranges();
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
            if (const int32_t code = NewUnits()->UnitCode(m_plan.unitText))
                setup->setUnit(code);
        }
        m_setupGiven = setup;
        m_setupAdjusted = setup->Clone();
    } catch (const corvana::CorvanaError&) {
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
    if (m_fileName.isEmpty() || !DatCodec::load(*this, m_fileName, scratch)) {
        resetData();
        m_peaks->clearQuiet();
        m_peakState->mode = 1;
    }
    m_modified = false;
}

} // namespace cvmeas
