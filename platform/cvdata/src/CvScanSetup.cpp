// The scan setup document: ranges, traces, transducer, LISN phases, units,
// axes and the adjustments the receiver imposes.
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "CvInternal.h"
#include "CvReceiverModels.h"
#include "CvTables.h"
#include "ICvReceiver.h"

namespace cvdata::detail {
namespace {

// These limits hold for editing and reading alike: Insert and readBody test the same row counts,
// and the setters clamp to the time and level bounds that readBody accepts.
inline constexpr int32_t kMaxRanges = 10;
inline constexpr int32_t kMaxTraces = 3;
inline constexpr int32_t kMaxLimitLines = 3;
inline constexpr int32_t kLisnPhases = 8;
inline constexpr double kMinFinalTime = 1e-3, kMaxFinalTime = 100;
inline constexpr double kMinY = -200, kMaxY = 300;

// The plain values of one range, copied whole by loading and cloning. CvRangeList::Insert fills
// them by position, so the order of the members must stay the order of its arguments.
struct RangeValues {
    double start = kUndefinedValue, stop = kUndefinedValue, step = kUndefinedValue, stepPercent = 0.5;
    int32_t rbw = 9000;
    double time = 1e-3;
    int32_t att = -1, preamp = 0, points = 1001, copied = 0;
    double ref = 80;
    int32_t preselector = 1, input = 1;
    bool operator==(const RangeValues&) const = default;
};

// The value of a range a write gave: None for a switch of the whole setup
// (no range value written), All for a range handed over whole (a new row,
// a file read).
enum class RF { Start, Stop, Step, StepPercent, Rbw, Time, Att, Preamp, Points, Copied, Ref, Preselector, Input, None, All };

class CvScanSetup;
// The link from rows back to their setup. Callers may hold a range or trace longer than the setup,
// so rows share this small object instead of a bare setup pointer; the setup's destructor sets it
// to null, and a row tests it before each call.
struct Ctx {
    CvScanSetup* setup = nullptr;
};

// One row of the range table. A setter stores the value first and then hands the row to the setup,
// which corrects it at once, so a value read back may differ from the one written. The setup
// changes v directly, which does not run the setters again.
class CvRange final : public ICvRange {
public:
    CvRange(const RangeValues& v, std::shared_ptr<Ctx> ctx) : v(v), m_ctx(std::move(ctx)) {}
    double StartFrequency() const override { return v.start; }
    void setStartFrequency(double x) override { v.start = x; written(RF::Start); }
    double StopFrequency() const override { return v.stop; }
    void setStopFrequency(double x) override { v.stop = x; written(RF::Stop); }
    double StepFrequency() const override { return v.step; }
    void setStepFrequency(double x) override {
        // The test comes before the store, so a refused step leaves the old one in place. The
        // no-value mark is a large positive number and passes; adjustRange then replaces it by
        // half the bandwidth.
        if (refused(x, "step frequency", Quantity::Frequency)) return;
        v.step = x;
        written(RF::Step);
    }
    double StepPercent() const override { return v.stepPercent; }
    void setStepPercent(double x) override {
        if (refused(x, "step percent", Quantity::Percent)) return;
        v.stepPercent = x;
        written(RF::StepPercent);
    }
    int32_t ResolutionBandwidth() const override { return v.rbw; }
    void setResolutionBandwidth(int32_t x) override { v.rbw = x; written(RF::Rbw); }
    double MeasurementTime() const override { return v.time; }
    void setMeasurementTime(double x) override { v.time = x; written(RF::Time); }
    int32_t RfAttenuation() const override { return v.att; }
    void setRfAttenuation(int32_t x) override { v.att = x; written(RF::Att); }
    int32_t Preamp() const override { return v.preamp; }
    void setPreamp(int32_t x) override { v.preamp = x; written(RF::Preamp); }
    int32_t SweepPoints() const override { return v.points; }
    void setSweepPoints(int32_t x) override { v.points = x; written(RF::Points); }
    int32_t CopiedValue() const override { return v.copied; }
    void setCopiedValue(int32_t x) override { v.copied = x; written(RF::Copied); }
    double RefLevel() const override { return v.ref; }
    void setRefLevel(double x) override { v.ref = x; written(RF::Ref); }
    int32_t Preselector() const override { return v.preselector; }
    void setPreselector(int32_t x) override { v.preselector = x; written(RF::Preselector); }
    int32_t Input() const override { return v.input; }
    void setInput(int32_t x) override { v.input = x; written(RF::Input); }

    RangeValues v;

private:
    void written(RF field);
    // A step that is not positive has no meaning: it is refused and the
    // range keeps its step.
    bool refused(double step, const char* what, Quantity quantity);
    std::shared_ptr<Ctx> m_ctx;
};

// Rows are counted from 1 for callers and from 0 in the vector. The vector is open to the setup,
// which fills it while loading or copying without the checks and change reports of Insert.
class CvRangeList final : public ICvRangeList {
public:
    explicit CvRangeList(std::shared_ptr<Ctx> ctx) : m_ctx(std::move(ctx)) {}
    using ICvRangeList::Item;
    using ICvRangeList::Remove;
    int32_t Count() const override { return int32_t(items.size()); }
    int32_t EntryCount() const override { return kMaxRanges; }
    CvPtr<ICvRange> Item(int32_t index) const override {
        CheckIndex(index, Count(), "RangeList.Item");
        return items[size_t(index - 1)];
    }
    CvPtr<ICvRange> Add(double start, double stop, double step, double stepPercent, int32_t rbw, double time,
                        int32_t att, int32_t preamp, int32_t points, int32_t copied, double ref,
                        int32_t preselector, int32_t input) override {
        // Adding is inserting behind the last row, so the full-list check and the adjustment are
        // the same for both.
        return Insert(start, stop, step, stepPercent, rbw, time, att, preamp, points, copied, ref, preselector,
                      input, Count() + 1);
    }
    CvPtr<ICvRange> Insert(double start, double stop, double step, double stepPercent, int32_t rbw, double time,
                           int32_t att, int32_t preamp, int32_t points, int32_t copied, double ref,
                           int32_t preselector, int32_t input, int32_t position) override;
    void Remove(int32_t index) override;

    std::vector<CvPtr<CvRange>> items;

private:
    std::shared_ptr<Ctx> m_ctx;
};

// Detectors and limit line files of one trace. A changed detector is reported through
// traceWritten, a changed file list through the hook given to it in the constructor.
class CvTraceSetup final : public ICvTraceSetup {
public:
    CvTraceSetup(int32_t det, int32_t fin, std::shared_ptr<Ctx> ctx);
    int32_t Detector() const override { return detector; }
    void setDetector(int32_t bits) override;
    int32_t FinalDetector() const override { return finalDetector; }
    void setFinalDetector(int32_t bits) override;
    CvPtr<ICvFileList> LimitLineFiles() const override { return files; }

    int32_t detector, finalDetector;
    CvPtr<CvFileList> files;

private:
    std::shared_ptr<Ctx> m_ctx;
};

// Works like the range list, with one difference: a new trace has no values that depend on the
// receiver, so Insert only reports the change and adjusts nothing.
class CvTraceSetupList final : public ICvTraceSetupList {
public:
    explicit CvTraceSetupList(std::shared_ptr<Ctx> ctx) : m_ctx(std::move(ctx)) {}
    using ICvTraceSetupList::Item;
    using ICvTraceSetupList::Remove;
    int32_t Count() const override { return int32_t(items.size()); }
    int32_t EntryCount() const override { return kMaxTraces; }
    CvPtr<ICvTraceSetup> Item(int32_t index) const override {
        CheckIndex(index, Count(), "TraceSetupList.Item");
        return items[size_t(index - 1)];
    }
    CvPtr<ICvTraceSetup> Add(int32_t det, int32_t fin) override { return Insert(det, fin, Count() + 1); }
    CvPtr<ICvTraceSetup> Insert(int32_t det, int32_t fin, int32_t position) override;
    void Remove(int32_t index) override;

    std::vector<CvPtr<CvTraceSetup>> items;

private:
    std::shared_ptr<Ctx> m_ctx;
};

// Detector bit sets offered (single detectors and the usual pairs).
const std::vector<int32_t>& detectorSets() {
    static const std::vector<int32_t> sets = {
        detector::Peak, detector::QuasiPeak, detector::Average, detector::RMS, detector::CISPRAverage,
        detector::CISPRRMS, detector::MinPeak, detector::Peak | detector::Average,
        detector::QuasiPeak | detector::Average, detector::QuasiPeak | detector::CISPRAverage};
    return sets;
}

// The list must not be empty. A tie goes to the earlier entry: 151 between 101 and 201 gives 101.
// The differences are taken in 64 bits, since two 32-bit values can lie further apart than 32 bits
// hold.
int32_t nearest(const std::vector<int32_t>& list, int32_t v) {
    int32_t best = list.front();
    for (int32_t x : list)
        if (std::llabs(int64_t(x) - v) < std::llabs(int64_t(best) - v)) best = x;
    return best;
}

bool contains(const std::vector<int32_t>& list, int32_t v) { return std::find(list.begin(), list.end(), v) != list.end(); }

QString numText(double v) { return IsUndefined(v) ? QString() : QString::number(v, 'g', 12); }

// The setup owns its rows and keeps them within the limits of the current receiver. A write goes
// through the same steps: begin() clears the old reload request, the value is refused or brought
// into bounds, the ranges that depend on it are adjusted, and touch() reports the change. Refused
// and corrected values are left in the error list. ReloadRequired() then tells an editor that
// values other than the one it wrote may have changed. m_loading suspends the adjustment and the
// reload request while the content is being filled.
class CvScanSetup final : public CvDocumentBase, public ICvScanSetup {
public:
    CvScanSetup()
        : CvDocumentBase(CvDocumentKind::ScanSetup, QStringLiteral("set"), QStringLiteral("ScanSetup")),
          m_ctx(std::make_shared<Ctx>()), m_ranges(std::make_shared<CvRangeList>(m_ctx)),
          m_traces(std::make_shared<CvTraceSetupList>(m_ctx)),
          m_lisn1(makeLisnList()), m_lisn2(makeLisnList()) {
        // The lists received this context in the initialiser list, before it pointed anywhere;
        // from here on their rows reach the setup.
        m_ctx->setup = this;
    }
    ~CvScanSetup() override { m_ctx->setup = nullptr; }

    // A new setup as "New" gives it: one conducted range and one trace.
    void fillDefaults() {
        // Filling the defaults is not an edit: quiet and loading are both set, and both are taken
        // back at the end. Setups made for loading or cloning skip this function, because readBody
        // appends its rows and would otherwise put them behind the default ones.
        setQuiet(true);
        m_loading = true;
        RangeValues r;
        r.start = 150e3;
        r.stop = 30e6;
        r.step = 4000;
        r.rbw = 9000;
        m_ranges->items.push_back(std::make_shared<CvRange>(r, m_ctx));
        m_traces->items.push_back(std::make_shared<CvTraceSetup>(detector::Peak, detector::QuasiPeak, m_ctx));
        m_loading = false;
        setQuiet(false);
    }

    using ICvDocument::Load;
    using ICvDocument::Save;
    bool Load(const QString& fileName, int32_t) override { return CvDocumentBase::Load(fileName); }

    CvPtr<ICvRangeList> Ranges() const override { return m_ranges; }
    CvPtr<ICvTraceSetupList> Traces() const override { return m_traces; }

    int32_t MeasurementMode() const override { return m_mode; }
    // Mode 1 is offered only by models with an analyzer sweep, so the compact receiver refuses it.
    // The mode selects the bandwidth list, so every range has to be adjusted again: with automatic
    // bandwidth, 9000 at 150 kHz becomes -10000, the nearest analyzer value.
    void setMeasurementMode(int32_t mode) override {
        begin();
        if (!listed(MeasurementModeList(), mode)) return refuse("measurement mode", mode);
        if (mode == m_mode) return;
        m_mode = mode;
        m_reload = true;
        adjustAllRanges();
        touch();
    }
    int32_t StepMode() const override { return m_stepMode; }
    // The mode decides which step value adjustRange looks at: 0 the step frequency, 1 the step in
    // per cent, and -1 a step set to half the bandwidth.
    void setStepMode(int32_t mode) override {
        begin();
        if (!listed(StepModeList(), mode)) return refuse("step mode", mode);
        if (mode == m_stepMode) return;
        m_stepMode = mode;
        m_reload = true;
        adjustAllRanges();
        touch();
    }
    bool AutoResolutionBandwidth() const override { return m_autoRbw; }
    // Switching on replaces the bandwidth of each range that has a start frequency; switching off
    // keeps the values as they then stand.
    void setAutoResolutionBandwidth(bool on) override {
        begin();
        if (on == m_autoRbw) return;
        m_autoRbw = on;
        m_reload = true;
        adjustAllRanges();
        touch();
    }
    bool MinAttenuation10dB() const override { return m_minAtt10; }
    // No reload is requested here directly. adjusted() requests it when a range really changes, as
    // when 0 or 5 dB is raised to 10.
    void setMinAttenuation10dB(bool on) override {
        begin();
        if (on == m_minAtt10) return;
        m_minAtt10 = on;
        adjustAllRanges();
        touch();
    }
    int32_t ProtectiveAttenuation() const override { return m_protAtt; }
    void setProtectiveAttenuation(int32_t db) override {
        begin();
        // Any value the attenuation list offers (the editor fills its
        // protective attenuation box from it).
        const int32_t v = nearest(attenuations(), db);
        // A value between two entries goes to the nearer one and is recorded: 12 becomes 10, 13
        // becomes 15.
        if (v != db) adjusted(QStringLiteral("protective attenuation"), db, v, Quantity::Attenuation, true);
        if (v != m_protAtt) { m_protAtt = v; touch(); }
    }
    int32_t TriggerMode() const override { return m_trigger; }
    void setTriggerMode(int32_t mode) override { setListed(m_trigger, mode, TriggerModeList(), "trigger mode"); }
    int32_t XAxisType() const override { return m_xAxis; }
    void setXAxisType(int32_t type) override { setListed(m_xAxis, type, XAxisTypeList(), "x axis type"); }
    int32_t YAxisMode() const override { return m_yAxisMode; }
    void setYAxisMode(int32_t mode) override { setListed(m_yAxisMode, mode, YAxisModeList(), "y axis mode"); }
    double YMinimum() const override { return m_yMin; }
    void setYMinimum(double level) override { setY(level, true); }
    double YMaximum() const override { return m_yMax; }
    void setYMaximum(double level) override { setY(level, false); }
    double FinalMeasurementTime() const override { return m_finalTime; }
    void setFinalMeasurementTime(double s) override {
        begin();
        // This has to come before the clamp: not-a-number compares false with both bounds, so
        // std::clamp would hand it through and it would be stored. A real number is moved instead:
        // 0 becomes 0.001 and 250 becomes 100.
        if (IsUndefined(s) || std::isnan(s)) return refuse("final measurement time", s);
        const double v = std::clamp(s, kMinFinalTime, kMaxFinalTime);
        if (v != s) adjusted(QStringLiteral("final measurement time"), s, v, Quantity::Time, true);
        if (v != m_finalTime) { m_finalTime = v; touch(); }
    }
    QString TestStandard() const override { return m_testStandard; }
    void setTestStandard(const QString& t) override {
        begin();
        if (t != m_testStandard) { m_testStandard = t; touch(); }
    }

    int32_t Unit() const override { return m_unit; }
    void setUnit(int32_t code) override {
        begin();
        // None is accepted although UnitList does not offer it.
        if (code != unit::None && !listed(UnitList(), code)) return refuse("unit", code);
        if (code != m_unit) { m_unit = code; touch(); }
    }
    int32_t FixedUnit() const override { return m_fixedUnit; }

    int32_t TransducerType() const override { return m_transducerType; }
    // The type sets how many LISN phases can be chosen. Going from type 4 to type 2 reduces them
    // from eight to four and clears phases 5 to 8 in both lists.
    void setTransducerType(int32_t type) override {
        begin();
        if (!listed(TransducerTypeList(), type)) return refuse("transducer type", type);
        if (type == m_transducerType) return;
        m_transducerType = type;
        // Phases the new type does not offer are no longer selected.
        const int32_t offered = offeredPhases();
        for (auto* l : {m_lisn1.get(), m_lisn2.get()})
            for (int32_t k = offered + 1; k <= kLisnPhases; ++k)
                if (l->Item(k)->Value().toInt() != 0) l->Item(k)->setValue(0);
        // Must follow the loop above: clearing a phase item runs the list's hook, whose begin()
        // would take this request back.
        m_reload = true;
        touch();
        notify();
    }
    QString TransducerFile() const override { return m_transducerFile; }
    // The new file is loaded before anything is given up. If that fails, the path, name, unit and
    // set of the previous transducer all stay, with the reasons in the error list. Setting the
    // same path again returns early and does not read the file anew.
    void setTransducerFile(const QString& path) override {
        begin();
        if (path == m_transducerFile) return;
        if (!path.isEmpty() && !loadTransducer(path, QStringLiteral("TransducerFile"))) return;
        if (path.isEmpty()) clearTransducer();
        m_transducerFile = path;
        m_reload = true;
        touch();
        notify();
    }
    QString TransducerName() const override { return m_transducerName; }
    // Decided by the file extension alone, without opening the file: 0 for no file, 2 for ".tds",
    // 1 for anything else. loadTransducer chooses its document class by the same extension, so
    // both must change together.
    int32_t IsTransducerSet() const override {
        if (m_transducerFile.isEmpty()) return 0;
        return m_transducerFile.endsWith(QLatin1String(".tds"), Qt::CaseInsensitive) ? 2 : 1;
    }
    CvPtr<ICvTransducerSet> TransducerSet() const override { return m_transducerSet; }

    CvPtr<ICvList> FirstLisnPhases() const override { return m_lisn1; }
    CvPtr<ICvList> SecondLisnPhases() const override { return m_lisn2; }
    CvPtr<ICvList> LisnPhaseColumns() const override {
        auto l = std::make_shared<CvList>();
        for (int32_t k = 1; k <= offeredPhases(); ++k) l->Add(k, QString::number(k));
        return l;
    }

    CvPtr<ICvList> MeasurementModeList() const override {
        return CvList::Of(model().analyzerSweep ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{0});
    }
    CvPtr<ICvList> DetectorList() const override { return CvList::Of(detectorSets()); }
    CvPtr<ICvList> ResolutionBandwidthList(const QVariant&) const override { return CvList::Of(bandwidths()); }
    CvPtr<ICvList> PreampList(const QVariant& row, double start) const override {
        // A given start frequency wins; without one the start of the row, counted from 1, is used.
        // If neither is known both settings are offered. The limit is the one adjustRange applies,
        // so the list does not offer a setting that would be taken back.
        double f = start;
        if (IsUndefined(f) && row.isValid()) {
            const int32_t r = row.toInt();
            if (r >= 1 && r <= m_ranges->Count()) f = m_ranges->items[size_t(r - 1)]->v.start;
        }
        if (!IsUndefined(f) && f >= model().preampMaxFrequency) return CvList::Of(std::vector<int32_t>{0});
        return CvList::Of(std::vector<int32_t>{0, 1});
    }
    CvPtr<ICvList> AttenuationList() const override { return CvList::Of(attenuations()); }
    CvPtr<ICvList> PreselectorList() const override {
        return CvList::Of(model().preselector ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{0});
    }
    CvPtr<ICvList> InputList() const override {
        // Inputs are numbered from 1, so a model with one input gives just 1.
        std::vector<int32_t> l;
        for (int32_t i = 1; i <= model().inputs; ++i) l.push_back(i);
        return CvList::Of(l);
    }
    CvPtr<ICvList> StepModeList() const override { return CvList::Of(std::vector<int32_t>{0, 1, -1}); }
    CvPtr<ICvList> TriggerModeList() const override { return CvList::Of(std::vector<int32_t>{0, 1, 2}); }
    CvPtr<ICvList> XAxisTypeList() const override { return CvList::Of(std::vector<int32_t>{0, 1}); }
    CvPtr<ICvList> YAxisModeList() const override { return CvList::Of(std::vector<int32_t>{0, 1, 2}); }
    CvPtr<ICvList> UnitList() const override {
        auto units = NewUnits();
        auto l = std::make_shared<CvList>();
        for (int32_t c : {unit::dBuV, unit::dBuV_m, unit::dBuA, unit::dBuA_m, unit::dBpT, unit::dBm})
            l->Add(c, units->UnitName(c));
        return l;
    }
    CvPtr<ICvList> TransducerTypeList() const override { return CvList::Of(std::vector<int32_t>{0, 1, 2, 3, 4}); }
    CvPtr<ICvList> SweepPointsList() const override { return CvList::Of(model().sweepPoints); }

    CvPtr<ICvScanSetup> Clone() const override {
        // Built without the default rows, then given the device so that it works with the same
        // receiver. File name and modified flag are set after the content, so that the copy ends
        // with the state of its source. The event sinks and the reload request are not taken over.
        auto copy = std::make_shared<CvScanSetup>();
        copy->setDevice(Device());
        copy->setQuiet(true);
        copy->copyContentFrom(*this);
        copy->setQuiet(false);
        copy->m_fileName = m_fileName;
        copy->setModified(Modified());
        return copy;
    }
    // The snapshot keeps its content (a caller may still compare with it);
    // it only stops notifying.
    void EndEdit() override { m_sinks.clear(); }
    CvPtr<ICvScanSetup> StoredSetup() const override {
        // Hands out a clone, so a caller cannot alter the stored state that later comparisons rely
        // on. Null when nothing is stored.
        auto s = stored();
        if (!s) return nullptr;
        return static_cast<const CvScanSetup&>(*s).Clone();
    }
    bool ReloadRequired() const override { return m_reload; }

    // Collects every problem instead of stopping at the first, so the error list is complete after
    // one call. It changes no value of the setup.
    bool Validate(bool) override {
        bool ok = true;
        auto fail = [&](int32_t n, const QStringList& p) { addError(n, QStringLiteral("Validate"), p); ok = false; };
        if (m_ranges->Count() == 0) fail(err::ListEmpty, {QStringLiteral("measurement bands")});
        // Below any valid start frequency, so the first range cannot count as overlapping.
        double prevStop = -1;
        for (int32_t i = 1; i <= m_ranges->Count(); ++i) {
            const auto& v = m_ranges->items[size_t(i - 1)]->v;
            if (IsUndefined(v.start) || IsUndefined(v.stop) || v.start >= v.stop) {
                fail(err::RangeOrder, {QString::number(i)});
                // Skips the update of prevStop too: a range with unusable limits must not decide
                // whether the next one overlaps.
                continue;
            }
            // Ranges may touch: one ending at 30 MHz and the next starting there is accepted. The
            // comparison is with the preceding usable row only, which also means that rows have to
            // stand in rising order.
            if (v.start < prevStop) fail(err::RangeOverlap, {QString::number(i)});
            if (m_mode == 0 && m_stepMode == 0 && IsUndefined(v.step)) fail(err::RowValueRefused, {QString::number(i), QStringLiteral("step")});
            prevStop = v.stop;
        }
        if (m_traces->Count() == 0) fail(err::ListEmpty, {QStringLiteral("traces")});
        for (int32_t i = 1; i <= m_traces->Count(); ++i) {
            const auto& t = *m_traces->items[size_t(i - 1)];
            if (t.detector == 0) fail(err::RowValueRefused, {QString::number(i), QStringLiteral("detector")});
            for (const QString& f : t.files->FileNames())
                if (!QFileInfo::exists(f)) fail(err::FileNotFound, {f});
        }
        if (!m_transducerFile.isEmpty() && !QFileInfo::exists(m_transducerFile))
            fail(err::TransducerFile, {m_transducerFile});
        if (m_yMin >= m_yMax) fail(err::ValueRefused, {QStringLiteral("y axis"), numText(m_yMin)});
        return ok;
    }

    void Advise(ICvScanSetupEvents* sink) override {
        // Null and a sink already in the list are ignored, so no sink is notified twice. The setup
        // does not own its sinks; each has to be taken out with Unadvise before it is destroyed.
        if (sink && std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end()) m_sinks.push_back(sink);
    }
    void Unadvise(ICvScanSetupEvents* sink) override {
        m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
    }

    // ---- called by ranges and traces --------------------------------------
    void rangeWritten(CvRange& r, RF field) {
        // The row already holds the new value when this is called. Adjusting it before touch()
        // means that a listener reading the setup sees corrected values.
        begin();
        if (m_loading) return;
        adjustRange(r, field);
        touch();
    }
    void rangeRefused(const CvRange& r, const char* what, double value, Quantity quantity) {
        begin();
        if (m_loading) return;
        // Built as, for example, "Step frequency of range 2". The row is found by its address in
        // the list, so the sentence names its present position.
        QString sentence = QString::fromLatin1(what) + rangeSuffix(r);
        sentence[0] = sentence[0].toUpper();
        addError(err::ValueRefused, QStringLiteral("Write"), {sentence, QuantityText(value, quantity)});
        // The editor shows the step the range kept.
        m_reload = true;
    }
    void rangesChanged() {
        // Shared by the range and trace lists for inserted and removed rows. There is no begin()
        // here, as the request is set in any case.
        m_reload = true;
        touch();
    }
    void traceWritten() {
        begin();
        touch();
    }
    bool acceptLimitFile(const QString& path) {
        // An edited list takes only a file that loads as a limit line, tried on a document that is
        // then thrown away. While a setup is loading, paths are taken unread; a missing file then
        // becomes an entry in the error list instead of stopping the load.
        return m_loading || FileLoadsAs(*NewLimitLine(), path, *Errors());
    }
    std::function<void()> hook() const { return changeHook(); }
    bool loading() const { return m_loading; }
    int32_t offeredPhases() const {
        // One entry per transducer type from 0 to 4; the clamp keeps the index inside the table.
        static const int32_t byType[] = {2, 2, 4, 6, 8};
        return byType[std::clamp(m_transducerType, 0, 4)];
    }

protected:
    // Writes the records that readBody understands. The values of a range or trace have no names
    // in the file, only positions, so a change of their order or number has to be made in both
    // functions.
    void writeBody(CvTextWriter& w, const QString& baseDir) const override {
        w.record(QStringLiteral("measurementmode")).integer(m_mode);
        w.record(QStringLiteral("stepmode")).integer(m_stepMode);
        w.record(QStringLiteral("autorbw")).integer(m_autoRbw ? 1 : 0);
        w.record(QStringLiteral("minatt10db")).integer(m_minAtt10 ? 1 : 0);
        w.record(QStringLiteral("protectiveatt")).integer(m_protAtt);
        w.record(QStringLiteral("triggermode")).integer(m_trigger);
        w.record(QStringLiteral("xaxistype")).integer(m_xAxis);
        w.record(QStringLiteral("yaxismode")).integer(m_yAxisMode);
        w.record(QStringLiteral("ymin")).num(m_yMin);
        w.record(QStringLiteral("ymax")).num(m_yMax);
        w.record(QStringLiteral("finaltime")).num(m_finalTime);
        w.record(QStringLiteral("teststandard")).text(m_testStandard);
        w.record(QStringLiteral("unit")).text(UnitFileName(m_unit));
        w.record(QStringLiteral("transducertype")).integer(m_transducerType);
        w.record(QStringLiteral("transducer")).text(StorePath(m_transducerFile, baseDir));
        for (int which = 1; which <= 2; ++which) {
            w.record(which == 1 ? QStringLiteral("lisn1") : QStringLiteral("lisn2"));
            const auto& l = which == 1 ? m_lisn1 : m_lisn2;
            // Eight values are written whatever the transducer type, because readBody expects
            // exactly that count. A value other than 0 is stored as 1.
            for (int32_t k = 1; k <= kLisnPhases; ++k) w.integer(l->Item(k)->Value().toInt() != 0 ? 1 : 0);
        }
        for (const auto& r : m_ranges->items) {
            const auto& v = r->v;
            w.record(QStringLiteral("range")).num(v.start).num(v.stop).num(v.step).num(v.stepPercent).integer(v.rbw)
                .num(v.time).integer(v.att).integer(v.preamp).integer(v.points).integer(v.copied).num(v.ref)
                .integer(v.preselector).integer(v.input);
        }
        for (const auto& t : m_traces->items) {
            w.record(QStringLiteral("trace")).integer(t->detector).integer(t->finalDetector);
            for (const QString& f : t->files->FileNames()) w.text(StorePath(f, baseDir));
        }
    }

    void readBody(const CvParsed& parsed, const QString& baseDir) override {
        // Held until the end of the reading, so that values arrive as they stand in the file: no
        // adjustment and no loading of limit lines. afterLoad does that work once all records are
        // known, since their order in the file is free.
        m_loading = true;
        auto bad = [](const CvRecord& r, const char* what) {
            throw CvFileProblem{err::FileValueRange, r.line, QString::fromLatin1(what)};
        };
        // A value that has no no-value mark: the mark is refused like any
        // other value outside the range.
        auto within = [](const CvRecord& r, double min, double max) {
            const double v = r.number(0, min, max);
            if (IsUndefined(v)) r.refuse(0);
            return v;
        };
        // Needed because either limit may come last, or alone. A file that gives only a minimum of
        // 120 is checked against the maximum still standing at 100 and is refused at that record.
        const CvRecord* yLine = nullptr;   // the later of ymin and ymax
        for (const auto& r : parsed.records) {
            const QString& k = r.keyword;
            if (k == u"measurementmode") { r.expectCount(1); m_mode = r.integer(0, 0, 1); }
            else if (k == u"stepmode") { r.expectCount(1); m_stepMode = r.integer(0, -1, 1); }
            else if (k == u"autorbw") { r.expectCount(1); m_autoRbw = r.integer(0, 0, 1) != 0; }
            else if (k == u"minatt10db") { r.expectCount(1); m_minAtt10 = r.integer(0, 0, 1) != 0; }
            else if (k == u"protectiveatt") { r.expectCount(1); m_protAtt = r.integer(0, -1, 100); }
            else if (k == u"triggermode") { r.expectCount(1); m_trigger = r.integer(0, 0, 2); }
            else if (k == u"xaxistype") { r.expectCount(1); m_xAxis = r.integer(0, 0, 1); }
            else if (k == u"yaxismode") { r.expectCount(1); m_yAxisMode = r.integer(0, 0, 2); }
            else if (k == u"ymin") { r.expectCount(1); m_yMin = within(r, kMinY, kMaxY); yLine = &r; }
            else if (k == u"ymax") { r.expectCount(1); m_yMax = within(r, kMinY, kMaxY); yLine = &r; }
            else if (k == u"finaltime") { r.expectCount(1); m_finalTime = within(r, kMinFinalTime, kMaxFinalTime); }
            else if (k == u"teststandard") { r.expectCount(1); m_testStandard = r.text(0); }
            else if (k == u"unit") {
                r.expectCount(1);
                const int32_t c = UnitFromFileName(r.text(0));
                if (c < 0) bad(r, "unknown unit");
                m_unit = c;
            } else if (k == u"transducertype") { r.expectCount(1); m_transducerType = r.integer(0, 0, 4); }
            else if (k == u"transducer") { r.expectCount(1); m_transducerFile = ResolvePath(r.text(0), baseDir); }
            else if (k == u"lisn1" || k == u"lisn2") {
                r.expectCount(size_t(kLisnPhases));
                auto& l = k == u"lisn1" ? m_lisn1 : m_lisn2;
                for (int32_t i = 0; i < kLisnPhases; ++i) l->Item(i + 1)->setValue(r.integer(size_t(i), -1, 1));
            } else if (k == u"range") {
                r.expectCount(13);
                if (m_ranges->Count() >= kMaxRanges) bad(r, "too many ranges");
                RangeValues v;
                // The bounds used here catch damaged values and are not those of an instrument;
                // afterLoad brings the range within what the chosen receiver can do. Bandwidths
                // may be negative and a time may be -1, as both occur in analyzer mode.
                v.start = r.number(0, 0, kMaxFrequency);
                v.stop = r.number(1, 0, kMaxFrequency);
                v.step = r.number(2, 0, kMaxFrequency);
                v.stepPercent = r.number(3, 0, 100);
                v.rbw = r.integer(4, -100000000, 100000000);
                v.time = r.number(5, -1, 1e6);
                v.att = r.integer(6, -1, 200);
                v.preamp = r.integer(7, 0, 2);
                v.points = r.integer(8, 0, 1000000);
                v.copied = r.integer(9, INT32_MIN, INT32_MAX);
                v.ref = r.number(10, -300, 300);
                v.preselector = r.integer(11, 0, 1);
                v.input = r.integer(12, 1, 8);
                m_ranges->items.push_back(std::make_shared<CvRange>(v, m_ctx));
            } else if (k == u"trace") {
                r.expectAtLeast(2);
                if (m_traces->Count() >= kMaxTraces) bad(r, "too many traces");
                // The subtraction is unsigned and relies on expectAtLeast(2) above; with fewer
                // values it would wrap to a huge number. A trace record is two detectors followed
                // by at most three limit lines.
                if (r.args.size() - 2 > size_t(kMaxLimitLines)) bad(r, "too many limit lines");
                // A detector is none (0) or one of the sets the list offers;
                // any other code is a damaged value, not a detector to show.
                auto detectorAt = [&r](size_t i) {
                    const int32_t d = r.integer(i, 0, detector::AllBits);
                    if (d != 0 && !contains(detectorSets(), d)) r.refuse(i);
                    return d;
                };
                auto t = std::make_shared<CvTraceSetup>(detectorAt(0), detectorAt(1), m_ctx);
                for (size_t i = 2; i < r.args.size(); ++i) {
                    const QString path = ResolvePath(r.text(i), baseDir);
                    // Compared after the paths are resolved, so two spellings that resolve to the
                    // same text count as one file.
                    if (t->files->FileNames().contains(path)) bad(r, "a limit line stands twice");
                    t->files->Add(path, path);
                }
                m_traces->items.push_back(t);
            } else throw CvFileProblem{err::FileFormat, r.line, QStringLiteral("unknown record ") + Piece(k)};
        }
        // A level axis without a range, as Validate refuses it: a measurement
        // of this setup would keep it and could not be read back.
        if (yLine && m_yMin >= m_yMax) yLine->refuse(0);
        // From here on writes are adjusted and reported again.
        m_loading = false;
    }

    std::shared_ptr<CvDocumentBase> makeEmpty() const override { return std::make_shared<CvScanSetup>(); }

    void copyContentFrom(const CvDocumentBase& o) override {
        const auto& s = static_cast<const CvScanSetup&>(o);
        // The phase items below are set through the same calls an editor uses; with loading set,
        // their hook leaves the reload request alone.
        m_loading = true;
        m_mode = s.m_mode; m_stepMode = s.m_stepMode; m_autoRbw = s.m_autoRbw; m_minAtt10 = s.m_minAtt10;
        m_protAtt = s.m_protAtt; m_trigger = s.m_trigger; m_xAxis = s.m_xAxis; m_yAxisMode = s.m_yAxisMode;
        m_yMin = s.m_yMin; m_yMax = s.m_yMax; m_finalTime = s.m_finalTime; m_testStandard = s.m_testStandard;
        m_unit = s.m_unit; m_transducerType = s.m_transducerType; m_transducerFile = s.m_transducerFile;
        m_fixedUnit = s.m_fixedUnit; m_transducerName = s.m_transducerName;
        m_transducerSet = s.m_transducerSet;   // read-only use; reloaded when the file changes
        for (int32_t k = 1; k <= kLisnPhases; ++k) {
            m_lisn1->Item(k)->setValue(s.m_lisn1->Item(k)->Value());
            m_lisn2->Item(k)->setValue(s.m_lisn2->Item(k)->Value());
        }
        m_ranges->items.clear();
        // Each row is a new object tied to this setup's context. Sharing the source's rows would
        // let an edit of the copy change the source and report to it.
        for (const auto& r : s.m_ranges->items) m_ranges->items.push_back(std::make_shared<CvRange>(r->v, m_ctx));
        m_traces->items.clear();
        for (const auto& t : s.m_traces->items) {
            auto c = std::make_shared<CvTraceSetup>(t->detector, t->finalDetector, m_ctx);
            c->files->CopyFrom(*t->files);
            m_traces->items.push_back(c);
        }
        m_loading = false;
    }

    // Runs once the records are read. A transducer that fails to load loses its name, unit and
    // set, but its path stays, so the setup still names the file and Validate can report it if it
    // is missing.
    void afterLoad() override {
        // The referenced files as they are now, then the receiver's limits.
        if (!m_transducerFile.isEmpty() && !loadTransducer(m_transducerFile, QStringLiteral("Load"))) clearTransducer();
        // The stored setup is the setup as loaded: it names the same
        // transducer, or an editor comparing with it reports a change nobody made.
        if (auto s = std::static_pointer_cast<CvScanSetup>(stored())) {
            s->m_transducerSet = m_transducerSet;
            s->m_fixedUnit = m_fixedUnit;
            s->m_transducerName = m_transducerName;
        }
        for (const auto& t : m_traces->items)
            for (const QString& f : t->files->FileNames())
                if (!QFileInfo::exists(f)) addError(err::FileNotFound, QStringLiteral("Load"), {f});
        // A corrected value adds an entry to the error list, so a higher count means that the
        // setup no longer equals its file and counts as modified. The count is taken after the
        // file checks, whose entries change no value. Defaults filled in for missing values add no
        // entry.
        const int before = Errors()->Count();
        adjustAllRanges(RF::All);
        if (Errors()->Count() != before) setModified(true);
        // The adjustment may have asked for a reload, but that request answers a single write and
        // no write has happened yet.
        m_reload = false;
    }

private:
    // Looked up on each call and not kept, so a change of receiver takes effect at the next list
    // request or write. Without a device, or when its receiver is gone, the first row of the table
    // supplies the limits.
    const CvReceiverModel& model() const {
        auto dev = Device();
        if (dev) {
            if (auto rec = dev->Receiver()) return FindReceiverModel(rec->Family(), rec->Model());
        }
        return ReceiverModels().front();
    }
    std::vector<int32_t> bandwidths() const {
        return m_mode == 0 ? model().receiverBandwidths : model().analyzerBandwidths;
    }
    // Setters test against the list they offer to the editor, so what can be chosen and what is
    // accepted cannot drift apart.
    static bool listed(const CvPtr<ICvList>& l, int32_t v) {
        for (int32_t i = 1; i <= l->Count(); ++i)
            if (l->Item(i)->Value().toInt() == v) return true;
        return false;
    }
    void begin() {
        // Called first in a setter, even ahead of the checks, so that a refused or unchanged value
        // does not leave the reload request of an earlier write standing.
        if (!m_loading) m_reload = false;
    }
    void refuse(const char* what, double value) {
        addError(err::ValueRefused, QStringLiteral("Write"), {QString::fromLatin1(what), numText(value)});
    }
    // Only the value a write gave is recorded as adjusted: a value that
    // follows from it changed on its own, which the editor learns from the
    // reload and the change report lists against the snapshot.
    void adjusted(const QString& what, double from, double to, Quantity quantity, bool writtenField) {
        if (!writtenField) {
            // A value that only followed from the write gets no entry in the error list; the
            // reload request is its sole trace here.
            m_reload = true;
            return;
        }
        // Only levels need a unit passed in; the other quantities bring their own in QuantityText.
        const QString unit = quantity == Quantity::Level ? levelUnit() : QString();
        addAdjusted(QStringLiteral("Write"), what, QuantityText(from, quantity, unit), QuantityText(to, quantity, unit));
    }
    // The unit levels are shown in: the transducer's when it fixes one.
    QString levelUnit() const {
        // One units object serves all setups, created at the first call.
        static const CvPtr<ICvUnits> units = makeUnits();
        return units->UnitName(m_fixedUnit != unit::None ? m_fixedUnit : m_unit);
    }
    // Common path of the setters whose value must come from a list and has no effect on the
    // ranges. The field is passed by reference and is written only after the value was found.
    void setListed(int32_t& field, int32_t v, const CvPtr<ICvList>& list, const char* what) {
        begin();
        if (!listed(list, v)) return refuse(what, v);
        if (v != field) { field = v; touch(); }
    }
    void setY(double level, bool isMin) {
        // The written limit is clamped first, and the other one gives way only if the two meet or
        // cross. With -20 to 100, a minimum of 120 moves the maximum to 130, while a minimum of 95
        // leaves it at 100.
        begin();
        if (IsUndefined(level) || std::isnan(level)) return refuse(isMin ? "y axis minimum" : "y axis maximum", level);
        const QString name = isMin ? QStringLiteral("y axis minimum") : QStringLiteral("y axis maximum");
        const double v = std::clamp(level, kMinY, kMaxY);
        if (v != level) adjusted(name, level, v, Quantity::Level, true);
        (isMin ? m_yMin : m_yMax) = v;
        // The other limit keeps at least 10 dB of span.
        if (m_yMin >= m_yMax) {
            if (isMin) { adjusted(QStringLiteral("y axis maximum"), m_yMax, v + 10, Quantity::Level, false); m_yMax = v + 10; }
            else { adjusted(QStringLiteral("y axis minimum"), m_yMin, v - 10, Quantity::Level, false); m_yMin = v - 10; }
        }
        touch();
    }

    // With None, no range value counts as written, so changes only ask for a reload; this serves
    // the switches of the whole setup. Loading passes All, which records every correction.
    void adjustAllRanges(RF written = RF::None) {
        for (const auto& r : m_ranges->items) adjustRange(*r, written);
    }

    // Brings one range within what the receiver can do.  `written` is the
    // value just written: a change to any other value asks for a reload.
    QString rangeSuffix(const CvRange& r) const {
        // Stays 0 for a range that is not in the list. Insert therefore puts a row into the list
        // before it is adjusted.
        int32_t index = 0;
        for (size_t i = 0; i < m_ranges->items.size(); ++i)
            if (m_ranges->items[i].get() == &r) index = int32_t(i + 1);
        return QStringLiteral(" of range %1").arg(index);
    }

    // The order of the steps matters. Missing values are filled first, so that later steps have
    // numbers to work with. Then the frequencies are clamped, because the start decides the
    // automatic bandwidth and the preamplifier; then the bandwidth, because it limits the step;
    // then the step, which also depends on the span. The remaining values follow. An undefined
    // start or stop is left as it is and is reported by Validate.
    void adjustRange(CvRange& r, RF written) {
        const auto& m = model();
        const QString ofRange = rangeSuffix(r);
        auto& v = r.v;
        // Values handed over as "no value" take the receiver's defaults silently.
        bool filled = false;
        auto fillInt = [&](int32_t& field, int32_t value) {
            if (field == kUndefinedLong) { field = value; filled = true; }
        };
        auto fillDouble = [&](double& field, double value) {
            if (IsUndefined(field) || std::isnan(field)) { field = value; filled = true; }
        };
        // Without a start frequency the lowest one of the model stands in, so a default bandwidth
        // can still be chosen.
        const int32_t cisprRbw = CisprBandwidth(IsUndefined(v.start) ? m.minFrequency : v.start);
        // Analyzer bandwidths are stored as negative numbers, so the search uses the negated
        // value: 9000 leads to -10000 and 120000 to -100000.
        fillInt(v.rbw, m_mode == 0 ? cisprRbw : nearest(bandwidths(), -cisprRbw));
        fillInt(v.att, -1);
        fillInt(v.preamp, 0);
        fillInt(v.points, 1001);
        fillInt(v.copied, 0);
        fillInt(v.preselector, m.preselector ? 1 : 0);
        fillInt(v.input, 1);
        // Uses the bandwidth filled above, so a range given with neither value still gets a
        // matching pair.
        fillDouble(v.step, std::abs(double(v.rbw)) / 2);
        fillDouble(v.stepPercent, 0.5);
        fillDouble(v.time, m_mode == 0 ? 1e-3 : -1);
        fillDouble(v.ref, 80);
        // The caller passed no value and the row now has one, so an editor has to read the row
        // again.
        if (filled) m_reload = true;
        using Q = Quantity;
        // Changes a field only if it differs. The change is recorded when this field is the one
        // written, or when the whole range was handed over; otherwise it leads to a reload
        // request.
        auto fix = [&](auto& field, auto value, RF which, const char* what, Quantity quantity) {
            if (field == value) return;
            adjusted(QString::fromLatin1(what) + ofRange, double(field), double(value), quantity,
                     which == written || written == RF::All);
            field = value;
        };
        if (!IsUndefined(v.start)) fix(v.start, std::clamp(v.start, m.minFrequency, m.maxFrequency), RF::Start, "start frequency", Q::Frequency);
        if (!IsUndefined(v.stop)) fix(v.stop, std::clamp(v.stop, m.minFrequency, m.maxFrequency), RF::Stop, "stop frequency", Q::Frequency);
        const auto bws = bandwidths();
        // Automatic mode overrides a bandwidth just written: 120000 on a range starting at 150 kHz
        // goes back to 9000 and is recorded as adjusted.
        if (m_autoRbw && !IsUndefined(v.start)) {
            const int32_t cispr = CisprBandwidth(v.start);
            fix(v.rbw, m_mode == 0 ? cispr : nearest(bws, -cispr), RF::Rbw, "resolution bandwidth", Q::Bandwidth);
        } else if (!contains(bws, v.rbw)) {
            // The sign is dropped and set again to suit the mode, so a value from the other mode
            // finds its nearest counterpart: -10000 becomes 9000 in receiver mode. The magnitude
            // of the smallest 32-bit number does not fit 32 bits, hence the wider type and the
            // cap.
            const int64_t mag = std::llabs(int64_t(v.rbw));
            const int32_t wanted = int32_t(std::min<int64_t>(mag, INT32_MAX));
            fix(v.rbw, nearest(bws, m_mode == 0 ? wanted : -wanted), RF::Rbw, "resolution bandwidth", Q::Bandwidth);
        }
        const double bw = std::abs(double(v.rbw));
        // No step gives the range more points than the receiver measures in
        // one range: that bound wins over the bandwidth's.
        const bool spanKnown = !IsUndefined(v.start) && !IsUndefined(v.stop) && v.stop > v.start && v.start > 0;
        // A range of n points has n - 1 steps between them.
        const double gaps = double(m.maxRangePoints - 1);
        // Rounded up, since rounding down would give a point too many. With a bound of 100001
        // points, a span of 29.85 MHz needs 298.5 Hz and so gets 299.
        const double minStep = spanKnown ? std::max(1.0, std::ceil((v.stop - v.start) / gaps)) : 1.0;
        // Percentage steps multiply the frequency, so the smallest one is the root of stop / start
        // over all gaps, less one. From 1 to 10 MHz in 1000 gaps this is 0.2305238 per cent,
        // rounded up to 0.230524. expm1 keeps the digits that subtracting 1 from a number close to
        // 1 would lose. The start has to be above zero for the division, which spanKnown ensures.
        const double minPercent =
            spanKnown ? std::max(0.001, std::ceil(100.0 * std::expm1(std::log(v.stop / v.start) / gaps) * 1e6) / 1e6) : 0.001;
        // Mode -1 discards the written step: 9000 gives 4500. In mode 0 a step may not exceed the
        // bandwidth, so 20000 becomes 9000. The outermost max lets the point limit win in both.
        if (m_stepMode == -1) fix(v.step, std::max(bw / 2, minStep), RF::Step, "step frequency", Q::Frequency);
        else if (m_stepMode == 0 && !IsUndefined(v.step)) fix(v.step, std::max(std::min(std::max(v.step, 1.0), bw), minStep), RF::Step, "step frequency", Q::Frequency);
        // The ceiling of 10 per cent is applied before the point limit, which may lift the step
        // above it.
        if (m_stepMode == 1 && !IsUndefined(v.stepPercent))
            fix(v.stepPercent, std::max(std::clamp(v.stepPercent, 0.001, 10.0), minPercent), RF::StepPercent, "step percent", Q::Percent);
        // -1 is the default time in analyzer mode and lies outside the limits, so it passes
        // unclamped.
        if (v.time != -1 && !IsUndefined(v.time)) {
            const double lo = m_mode == 0 ? m.minMeasurementTime : m.minSweepTime;
            const double hi = m_mode == 0 ? m.maxMeasurementTime : m.maxSweepTime;
            fix(v.time, std::clamp(v.time, lo, hi), RF::Time, "measurement time", Q::Time);
        }
        // 33 becomes 35, and 80 becomes the highest entry, 70. Other negative values end at -1,
        // which is shown as "auto".
        if (!contains(m.attenuations, v.att)) fix(v.att, nearest(m.attenuations, v.att), RF::Att, "attenuation", Q::Attenuation);
        // Comes after the list search, whose result may still be too low: 7 becomes 5 there and 10
        // here. -1 is left alone.
        if (m_minAtt10 && v.att >= 0 && v.att < 10) fix(v.att, 10, RF::Att, "attenuation", Q::Attenuation);
        // A file may hold 2 here, as readBody accepts it; it ends as 0.
        if (v.preamp != 0 && v.preamp != 1) fix(v.preamp, 0, RF::Preamp, "preamplifier", Q::Number);
        // Tests the clamped start. Moving the start up to the limit therefore switches the
        // preamplifier off as a consequence, with a reload request instead of an entry.
        if (v.preamp == 1 && !IsUndefined(v.start) && v.start >= m.preampMaxFrequency) fix(v.preamp, 0, RF::Preamp, "preamplifier", Q::Number);
        if (!contains(m.sweepPoints, v.points)) fix(v.points, nearest(m.sweepPoints, v.points), RF::Points, "sweep points", Q::Number);
        fix(v.ref, std::clamp(v.ref, m.minRefLevel, m.maxRefLevel), RF::Ref, "reference level", Q::Level);
        if (v.preselector != 0 && (v.preselector != 1 || !m.preselector)) fix(v.preselector, 0, RF::Preselector, "preselector", Q::Number);
        // The model must have at least one input, as std::clamp needs its lower bound not to
        // exceed the upper.
        fix(v.input, std::clamp(v.input, 1, m.inputs), RF::Input, "input", Q::Number);
    }

    // The model's list, less the values from 0 to below 10 dB when the 10 dB minimum is on. -1
    // stays in both cases, so the result has an entry for nearest() to start from.
    std::vector<int32_t> attenuations() const {
        std::vector<int32_t> l;
        for (int32_t a : model().attenuations)
            if (!m_minAtt10 || a < 0 || a >= 10) l.push_back(a);
        return l;
    }

    // A write to a phase item is a write of its own, as a setter's is: it
    // clears the reload request of an earlier write, so an editor writing
    // the items of a row in turn does not stop at a stale request.
    CvPtr<CvList> makeLisnList() {
        auto l = std::make_shared<CvList>([this] {
            begin();
            touch();
        });
        for (int32_t k = 1; k <= kLisnPhases; ++k) l->Add(0, QString::number(k));
        return l;
    }

    // Reads the file into a new document and takes over name, unit and set only after it has
    // loaded, so a failure leaves the present transducer untouched. The document's own reasons are
    // entered first, followed by one entry naming the file. The caller keeps the path.
    bool loadTransducer(const QString& path, const QString& member) {
        if (path.endsWith(QLatin1String(".tds"), Qt::CaseInsensitive)) {
            auto set = NewTransducerSet();
            if (!set->Load(path)) {
                Errors()->Append(*set->Errors());
                addError(err::TransducerFile, member, {path});
                return false;
            }
            m_transducerSet = set;
            m_fixedUnit = set->Unit();
            // An unnamed set is shown by its file name without the extension.
            m_transducerName = set->Name().isEmpty() ? QFileInfo(path).completeBaseName() : set->Name();
            return true;
        }
        auto tdf = NewTransducerFactor();
        if (!tdf->Load(path)) {
            Errors()->Append(*tdf->Errors());
            addError(err::TransducerFile, member, {path});
            return false;
        }
        // A single factor takes the place of any set loaded before, which must not go on being
        // returned by TransducerSet().
        m_transducerSet.reset();
        m_fixedUnit = tdf->Unit();
        m_transducerName = tdf->Title().isEmpty() ? QFileInfo(path).completeBaseName() : tdf->Title();
        return true;
    }
    // The path is left to the caller: setTransducerFile empties it, while afterLoad keeps it.
    void clearTransducer() {
        m_transducerSet.reset();
        m_fixedUnit = unit::None;
        m_transducerName.clear();
    }
    void notify() {
        // A sink may add or remove sinks while it is notified, which would upset a loop over
        // m_sinks itself. The loop runs over a copy, and the search skips a sink removed in the
        // meantime.
        const auto sinks = m_sinks;
        for (auto* s : sinks)
            if (std::find(m_sinks.begin(), m_sinks.end(), s) != m_sinks.end()) s->Notify();
    }

    // Declared ahead of the lists because members are initialised in this order and the lists are
    // given the context.
    std::shared_ptr<Ctx> m_ctx;
    CvPtr<CvRangeList> m_ranges;
    CvPtr<CvTraceSetupList> m_traces;
    CvPtr<CvList> m_lisn1, m_lisn2;
    int32_t m_mode = 0, m_stepMode = 0;
    bool m_autoRbw = true, m_minAtt10 = false;
    int32_t m_protAtt = 10, m_trigger = 0, m_xAxis = 1, m_yAxisMode = 0;
    double m_yMin = -20, m_yMax = 100, m_finalTime = 1;
    QString m_testStandard;
    int32_t m_unit = unit::dBuV, m_transducerType = 0;
    QString m_transducerFile, m_transducerName;
    // Set by the transducer and None without one. levelUnit() prefers it to m_unit.
    int32_t m_fixedUnit = unit::None;
    CvPtr<ICvTransducerSet> m_transducerSet;
    bool m_reload = false, m_loading = false;
    std::vector<ICvScanSetupEvents*> m_sinks;
};

// Defined here because the setup's class has to be complete. A range whose setup is gone just
// keeps the value, unadjusted.
void CvRange::written(RF field) {
    if (m_ctx->setup) m_ctx->setup->rangeWritten(*this, field);
}

bool CvRange::refused(double step, const char* what, Quantity quantity) {
    // Written so that not-a-number is refused as well: it compares false, as zero and negative
    // steps do.
    if (step > 0) return false;
    if (m_ctx->setup) m_ctx->setup->rangeRefused(*this, what, step, quantity);
    return true;
}

CvPtr<ICvRange> CvRangeList::Insert(double start, double stop, double step, double stepPercent, int32_t rbw,
                                    double time, int32_t att, int32_t preamp, int32_t points, int32_t copied,
                                    double ref, int32_t preselector, int32_t input, int32_t position) {
    // Both checks come before the first change, so a failed call leaves the list as it was.
    // Count() + 1 is a valid position and means the end.
    if (Count() >= kMaxRanges) Raise(err::ListFull, QString::number(kMaxRanges), QStringLiteral("RangeList.Add"));
    CheckIndex(position, Count() + 1, "RangeList.Insert");
    RangeValues v{start, stop, step, stepPercent, rbw, time, att, preamp, points, copied, ref, preselector, input};
    auto r = std::make_shared<CvRange>(v, m_ctx);
    items.insert(items.begin() + (position - 1), r);
    if (m_ctx->setup) {
        // This order is needed: rangeWritten clears the reload request in its begin(), so the
        // request of rangesChanged has to come after it.
        m_ctx->setup->rangeWritten(*r, RF::All);
        m_ctx->setup->rangesChanged();   // a new row: the window re-reads every row
    }
    return r;
}

void CvRangeList::Remove(int32_t index) {
    CheckIndex(index, Count(), "RangeList.Remove");
    items.erase(items.begin() + (index - 1));
    // The remaining rows move up and change their numbers, so the editor has to read them all
    // again.
    if (m_ctx->setup) m_ctx->setup->rangesChanged();
}

CvTraceSetup::CvTraceSetup(int32_t det, int32_t fin, std::shared_ptr<Ctx> ctx)
    : detector(det), finalDetector(fin), m_ctx(std::move(ctx)) {
    // The list is given the setup's own change hook, so adding or removing a file counts as a
    // change of the setup.
    files = std::make_shared<CvFileList>(kMaxLimitLines, m_ctx->setup ? m_ctx->setup->hook() : std::function<void()>{});
    // The acceptor captures a copy of the context and not this trace, so it stays valid for a file
    // list that is held longer than the trace. With the setup gone, files are accepted unread.
    auto c = m_ctx;
    files->setAcceptor([c](const QString& path) { return !c->setup || c->setup->acceptLimitFile(path); });
}

void CvTraceSetup::setDetector(int32_t bits) {
    // Brings the number within the range of the detector bits: negative values become 0, which
    // stands for none.
    detector = std::clamp(bits, 0, detector::AllBits);
    if (m_ctx->setup) m_ctx->setup->traceWritten();
}

void CvTraceSetup::setFinalDetector(int32_t bits) {
    finalDetector = std::clamp(bits, 0, detector::AllBits);
    if (m_ctx->setup) m_ctx->setup->traceWritten();
}

CvPtr<ICvTraceSetup> CvTraceSetupList::Insert(int32_t det, int32_t fin, int32_t position) {
    if (Count() >= kMaxTraces) Raise(err::ListFull, QString::number(kMaxTraces), QStringLiteral("TraceSetupList.Add"));
    CheckIndex(position, Count() + 1, "TraceSetupList.Insert");
    // The editors pass the no-value mark converted to a whole number for "none".
    auto clampDet = [](int32_t d) { return d < 0 || d > detector::AllBits ? 0 : d; };
    // Unlike the setters, which clamp, a value above the detector bits becomes 0 here and not the
    // highest value.
    auto t = std::make_shared<CvTraceSetup>(clampDet(det), clampDet(fin), m_ctx);
    items.insert(items.begin() + (position - 1), t);
    if (m_ctx->setup) m_ctx->setup->rangesChanged();
    return t;
}

void CvTraceSetupList::Remove(int32_t index) {
    CheckIndex(index, Count(), "TraceSetupList.Remove");
    items.erase(items.begin() + (index - 1));
    if (m_ctx->setup) m_ctx->setup->rangesChanged();
}

} // namespace

CvPtr<ICvScanSetup> makeScanSetup() {
    auto s = std::make_shared<CvScanSetup>();
    // Gives a new setup its first range and trace; it has to be called just once, as it appends.
    s->fillDefaults();
    return s;
}

} // namespace cvdata::detail
