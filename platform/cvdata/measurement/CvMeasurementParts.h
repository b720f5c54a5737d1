/*
 * Implements the analysis settings, trace setups and limit lines of a measurement as plain objects
 * in memory. The settings pass their setters through one helper that calls a change callback,
 * while trace setups and limit lines change without any notice. The two list classes are filled
 * from a Plan on construction and hand out shared pointers, so a caller works on the same object
 * the list holds.
 */
#pragma once
// Small objects the measurement hands out: analysis settings, its trace
// setups and limit lines when it was built from a plan or a file.
#include <functional>

#include "CvCollections.h"
#include "ICvAnalysisSettings.h"
#include "ICvLimitLine.h"
#include "ICvLimitLineList.h"
#include "ICvTraceSetup.h"
#include "ICvTraceSetupList.h"
#include "MeasurementPlan.h"

namespace cvmeas {

using cvdata::CvPtr;

// Analysis settings; every Let keeps the value within the component's range.
class CvAnalysisSettings final : public cvdata::ICvAnalysisSettings {
public:
    static constexpr int32_t kMaxPeaksLimit = 1000;
    static constexpr double kExcursionMin = 0.0, kExcursionMax = 60.0;
    static constexpr double kMarginMin = -20.0, kMarginMax = 60.0;
    // In seconds: 50 microseconds up to 100 s.
    static constexpr double kTimeMin = 50e-6, kTimeMax = 100.0;
    // Demodulation while tuning: 0 off, 1 AM, 2 FM (DemodulationList).
    static constexpr int32_t kDemodulationMax = 2;

    // onChange may be empty; set() tests it before calling.
    explicit CvAnalysisSettings(std::function<void()> onChange) : m_onChange(std::move(onChange)) {}

    int32_t PeakSearchMode() const override { return m_mode; }
    // Mode 1 makes CvMeasurement::PeakSearch split the scan into subranges. Other numbers are
    // pulled to the nearer end, so 5 becomes 1.
    void setPeakSearchMode(int32_t mode) override { set(m_mode, std::clamp(mode, 0, 1)); }
    int32_t MaxPeaks() const override { return m_maxPeaks; }
    // At least 1, because PeakSearch passes this count on as the number to split the scan by.
    void setMaxPeaks(int32_t count) override { set(m_maxPeaks, std::clamp(count, 1, kMaxPeaksLimit)); }
    double PeakExcursion() const override { return m_excursion; }
    void setPeakExcursion(double db) override { set(m_excursion, clampD(db, kExcursionMin, kExcursionMax)); }
    double AcceptanceMargin() const override { return m_margin; }
    void setAcceptanceMargin(double db) override { set(m_margin, clampD(db, kMarginMin, kMarginMax)); }
    bool AutoPeakSearch() const override { return m_auto; }
    void setAutoPeakSearch(bool on) override { set(m_auto, on); }
    bool CheckTransducer() const override { return m_checkTransducer; }
    void setCheckTransducer(bool on) override { set(m_checkTransducer, on); }
    int32_t TuneDemodulation() const override { return m_demodulation; }
    void setTuneDemodulation(int32_t mode) override { set(m_demodulation, std::clamp(mode, 0, kDemodulationMax)); }
    double TuneMeasurementTime() const override { return m_tuneTime; }
    void setTuneMeasurementTime(double s) override { set(m_tuneTime, clampD(s, kTimeMin, kTimeMax)); }
    int32_t TuneToMarkerMode() const override { return m_tuneMode; }
    void setTuneToMarkerMode(int32_t mode) override { set(m_tuneMode, std::clamp(mode, 0, 1)); }

private:
    // std::clamp would let a NaN through, since comparisons with it are false. The lower bound
    // replaces it, which also keeps set() from seeing a change on each call, as NaN differs from
    // itself.
    static double clampD(double v, double lo, double hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }
    // Stores and notifies only when the value really differs. Setters clamp first, so asking for
    // 5000 peaks when 1000 is already set notifies nobody. The field is written before the
    // callback runs, so the callback reads the new value.
    template <class T>
    void set(T& field, T value)
    {
        if (field != value) {
            field = value;
            if (m_onChange)
                m_onChange();
        }
    }
    std::function<void()> m_onChange;
    // The initial values bypass the setters, so they must lie within the ranges above by
    // themselves.
    int32_t m_mode = 0;
    int32_t m_maxPeaks = 25;
    double m_excursion = 6.0;
    double m_margin = 6.0;
    bool m_auto = true;
    bool m_checkTransducer = false;
    int32_t m_demodulation = 0;
    double m_tuneTime = 0.1;
    int32_t m_tuneMode = 0;
};

// Trace setups of a measurement that has no scan setup object (built from a
// plan or read from a file).
class PlanTraceSetup final : public cvdata::ICvTraceSetup {
public:
    PlanTraceSetup(int32_t detector, int32_t finalDetector, const QStringList& files);
    int32_t Detector() const override { return m_detector; }
    // The detector bits are stored as given, with neither a check nor a notice.
    void setDetector(int32_t bits) override { m_detector = bits; }
    int32_t FinalDetector() const override { return m_final; }
    void setFinalDetector(int32_t bits) override { m_final = bits; }
    CvPtr<cvdata::ICvFileList> LimitLineFiles() const override { return m_files; }

private:
    int32_t m_detector, m_final;
    CvPtr<cvdata::CvFileList> m_files;
};

// Trace setups by 1-based position. Insert and Remove shift the items behind them, so an index
// kept across such a call may name another trace.
class PlanTraceSetupList final : public cvdata::ICvTraceSetupList {
public:
    explicit PlanTraceSetupList(const Plan& plan);
    int32_t Count() const override { return int32_t(m_items.size()); }
    // The limit that Add and Insert test before they grow the list.
    int32_t EntryCount() const override { return 3; }
    CvPtr<cvdata::ICvTraceSetup> Item(int32_t index) const override;
    CvPtr<cvdata::ICvTraceSetup> Add(int32_t detector, int32_t finalDetector) override;
    CvPtr<cvdata::ICvTraceSetup> Insert(int32_t detector, int32_t finalDetector, int32_t position) override;
    void Remove(int32_t index) override;

private:
    std::vector<CvPtr<cvdata::ICvTraceSetup>> m_items;
};

// A limit line held inside the measurement (as scanned), read-only.
class PlanLimitLineDoc final : public cvdata::ICvLimitLine {
public:
    explicit PlanLimitLineDoc(const PlanLimitLine& line);
    cvdata::CvDocumentKind DocumentKind() const override { return cvdata::CvDocumentKind::LimitLine; }
    void Attach() override { ++m_attach; }
    // The count stops at zero, so a Detach without its Attach cannot make it negative.
    void Detach() override { if (m_attach > 0) --m_attach; }
    int32_t AttachCount() const override { return m_attach; }
    CvPtr<cvdata::ICvDevice> Device() const override { return m_device; }
    void setDevice(CvPtr<cvdata::ICvDevice> d) override { m_device = std::move(d); }
    QString FileName() const override { return m_line.fileName; }
    // Edits are not tracked: a new title or interpolation takes effect at once and DiscardChanges
    // does not take it back.
    bool Modified() const override { return false; }
    void DiscardChanges() override {}
    CvPtr<cvdata::ICvErrors> Errors() const override { return m_errors; }
    bool Load(const QString& fileName) override;
    bool Save(const QString& fileName) override;
    bool Validate(bool) override { return true; }
    CvPtr<cvdata::ICvPointList> Points() const override { return m_points; }
    QString Title() const override { return m_line.title; }
    void setTitle(const QString& t) override { m_line.title = t; }
    // The unit is fixed at 0: setUnit ignores its argument and AllowedUnits answers with an empty
    // list.
    int32_t Unit() const override { return 0; }
    void setUnit(int32_t) override {}
    int32_t Interpolation() const override { return m_line.interpolation; }
    void setInterpolation(int32_t mode) override { m_line.interpolation = mode; }
    CvPtr<cvdata::ICvList> AllowedUnits() const override;
    // Evaluates m_line; the point list handed out by Points() is a copy made in the constructor
    // and is not consulted here.
    double LevelAt(double frequency) const override { return m_line.levelAt(frequency); }

private:
    // An own copy, so the object does not depend on the lifetime of the plan it came from.
    PlanLimitLine m_line;
    int32_t m_attach = 0;
    CvPtr<cvdata::ICvDevice> m_device;
    // Created with the object, because Load and Save add to it without a null check.
    CvPtr<cvdata::CvErrors> m_errors = std::make_shared<cvdata::CvErrors>();
    CvPtr<cvdata::CvPointList> m_points;
};

// Filled once from the plan; it offers no way to add or remove lines afterwards.
class PlanLimitLineList final : public cvdata::ICvLimitLineList {
public:
    explicit PlanLimitLineList(const Plan& plan);
    int32_t Count() const override { return int32_t(m_items.size()); }
    CvPtr<cvdata::ICvLimitLine> Item(int32_t index) const override;

private:
    std::vector<CvPtr<cvdata::ICvLimitLine>> m_items;
};

} // namespace cvmeas
