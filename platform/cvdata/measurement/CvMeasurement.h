/*
 * Ties a measurement plan to a receiver and keeps what comes out: the plan's ranges set how a
 * frequency is measured, the prescan fills a level column per trace over one shared frequency
 * grid, and the final measurement writes its readings back into the peak entries. A final
 * measurement calls InitialiseFinalMeasurement, then per peak FinalStepState, optionally
 * SetupTuning, MeasureFinalEntry for the rows and CommitFinalEntry, and closes with
 * TerminateFinalMeasurement. Tuning and final readings share the pass counter, the overload flag
 * and the transducer gap. Trace, final row and peak entry numbers count from 1, the vectors behind
 * them from 0.
 */
#pragma once
// The measurement document: runs the prescan on the simulated test
// receiver, holds the traces, the peak list and the final results, answers
// the report fields and reads and writes the "dat" file.
#include <QDateTime>
#include <memory>
#include <vector>

#include "CvCollections.h"
#include "CvPeakList.h"
#include "CvReceiverModels.h"
#include "BlockMaxima.h"
#include "CvSegments.h"
#include "ICvMeasurement.h"
#include "MeasurementPlan.h"
#include "SimReceiver.h"

// The class holds just pointers to these two, so their Qt headers need not reach every user of
// this header.
class QEventLoop;
class QTimer;

namespace cvdata {
// Passed by reference alone, so the declaration is enough here.
struct ReportDefaults;
}

namespace cvmeas {

class CvAnalysisSettings;
class PlanLimitLineList;

// Simulation speed: simulated seconds per wall-clock second.  0 runs at full
// speed (tests, benchmarks); a negative value chooses, per run, the speed that
// lets the prescan end in about four seconds (the default).
void setSimulationSpeed(double speed);
// Gives the setting as it stands, so a caller has to handle 0 and negative values itself before
// dividing by it: waitSimulated returns at once on 0 and takes a negative speed as 1.
double simulationSpeed();
// The simulated instrument behind a device (shared by every measurement that
// uses the device); tests inject faults through it.
corvana::sim::SimReceiver& simulatorFor(const cvdata::ICvDevice* device);

// The receiver and analyser variants of the tuning and final measurement members end in the same
// private bodies, told apart by a flag. In final mode 1 the receiver variants pass the analyser
// flag too, so a change in a private body reaches both.
class CvMeasurement final : public cvdata::ICvMeasurement {
public:
    CvMeasurement();
    // Defined in a source file because Sinks is incomplete here, and unique_ptr needs the whole
    // type to delete it.
    ~CvMeasurement() override;

    // Document.
    cvdata::CvDocumentKind DocumentKind() const override { return cvdata::CvDocumentKind::Measurement; }
    // Attach and Detach keep a plain count; reaching zero releases nothing here. A Detach too many
    // is ignored, so the count cannot go negative.
    void Attach() override { ++m_attach; }
    void Detach() override { if (m_attach > 0) --m_attach; }
    int32_t AttachCount() const override { return m_attach; }
    CvPtr<cvdata::ICvDevice> Device() const override { return m_device; }
    // The plan and the measured data stay as they are when the device changes. A null device is
    // accepted: receiverModel then falls back to the first known model.
    void setDevice(CvPtr<cvdata::ICvDevice> device) override { m_device = std::move(device); }
    QString FileName() const override { return m_fileName; }
    bool Modified() const override { return m_modified; }
    void DiscardChanges() override;
    CvPtr<cvdata::ICvErrors> Errors() const override { return m_errors; }
    bool Load(const QString& fileName) override;
    using cvdata::ICvMeasurement::Save;
    // These two overrides would hide the other Save overloads of the interface; the using
    // declaration above keeps them callable on this class.
    bool Save(const QString& fileName) override;
    void Save(const QString& fileName, bool flag, bool& result) override;
    bool Validate(bool flag = false) override;
    bool LoadScanSetup(const QString& fileName) override;
    CvPtr<cvdata::ICvScanSetup> ScanSetup(int32_t which) const override;

    void Advise(cvdata::ICvMeasurementEvents* sink) override;
    void Unadvise(cvdata::ICvMeasurementEvents* sink) override;
    cvdata::ICvCallBack* CallBack() const override { return m_callBack; }
    // Stored as a raw pointer without ownership, so the caller has to keep the object alive, or
    // set null before it goes.
    void setCallBack(cvdata::ICvCallBack* callBack) override { m_callBack = callBack; }

    // Prescan.
    int32_t AvailableActions() const override;
    int32_t ScanState() const override;
    int32_t ScanMode() const override { return m_scanMode; }
    void setScanMode(int32_t mode) override;
    int32_t InitialisePrescan() override;
    void StartPrescan() override;
    void Pause() override;
    void Continue(int32_t mode) override;
    void Stop() override;
    void TerminatePrescan() override;
    bool PrescanCompleted() const override { return m_completed; }
    // True from the first point that holds data, so a paused or stopped run counts too;
    // PrescanCompleted answers from its own flag.
    bool HasPrescan() const override { return m_pointCount > 0; }

    double StartFrequency() const override;
    double StopFrequency() const override;
    int32_t MeasurementMode() const override { return m_plan.measurementMode; }
    CvPtr<cvdata::ICvList> MeasurementModeList() const override;
    int32_t TraceCount() const override { return m_plan.traceCount(); }
    CvPtr<cvdata::ICvTraceSetupList> Traces() const override;
    // A level and a reference column per trace, counted even while there is no reference: three
    // traces give 6.
    int32_t ColumnCount() const override { return 2 * m_plan.traceCount(); }
    int32_t TracePointCount(int32_t curve) const override;
    cvdata::CvScanData ScanData() const override;
    cvdata::CvScanColumns ScanColumns() const override;
    double TraceLevel(int32_t trace, int32_t point) const override;
    int32_t PointIndexAt(double frequency) const override;
    bool SegmentTraceData(double start, double stop) const override;
    CvPtr<cvdata::ICvSubrangeList> Subranges() const override;
    bool HasReference() const override { return m_refCount > 0; }
    void CopyTraceToReference() override;
    void ClearReference() override;
    // lisnPhases is a bit mask with one bit per phase, so any set bit makes this a LISN
    // measurement.
    bool IsLisnMeasurement() const override { return m_plan.lisnPhases != 0; }
    QString LevelUnit() const override { return m_plan.unitText; }
    CvPtr<cvdata::ICvLimitLineList> LimitLines() const override;
    QString TransducerName() const override { return m_plan.transducerName; }
    QString TransducerBreakText(int32_t index) const override;
    bool LogFrequencyAxis() const override { return m_plan.logFrequencyAxis; }
    bool LogLevelAxis() const override { return false; }

    int32_t YAxisMode() const override { return m_yMode; }
    void setYAxisMode(int32_t mode) override;
    double YAxisMinimum() const override { return m_yMin; }
    double YAxisMaximum() const override { return m_yMax; }
    void SetYAxisRange(double minimum, double maximum) override;

    CvPtr<cvdata::ICvPointList> PeakList() const override { return m_peaks; }
    int32_t PeakListMode() const override { return m_peakState->mode; }
    int16_t PeakListSortColumn() const override { return m_sortColumn; }
    void setPeakListSortColumn(int16_t column) override;
    int16_t PeakListSortOrder() const override { return m_sortOrder; }
    void setPeakListSortOrder(int16_t order) override;
    CvPtr<cvdata::ICvAnalysisSettings> AnalysisSettings() const override;
    void PeakSearch() override;
    void AddPeak(int32_t pointIndex, int32_t trace) override;
    void DeletePeak(int32_t index) override;
    bool ExportPeakList(const QString& fileName) override;
    bool ImportPeakList(const QString& fileName) override;

    void TuneTo(double frequency, int32_t mode, bool& ok) override;
    void TuneToAnalyzer(double frequency, int32_t mode, int32_t option, bool& ok) override;
    // A list written by a successful pass over the traces in tuneTo: the frequency, then one level
    // per trace, so two traces give three values. An uncovered frequency gives kUndefinedValue for
    // the levels.
    QVariant MeasurementStatus() const override { return m_status; }
    // The frequency, then the reading with the tuned trace's detector and, if a final detector was
    // asked for, the one with its final detector. tuneTo writes it just while a prepared tuning is
    // valid; otherwise the previous list stays.
    QVariant TuningReadings() const override { return m_tuningReadings; }
    CvPtr<cvdata::ICvList> DemodulationList() const override;
    CvPtr<cvdata::ICvList> TuneToMarkerModeList() const override;
    CvPtr<cvdata::ICvList> InputAttenuationList() const override;
    CvPtr<cvdata::ICvList> PreselectorModeList() const override;
    CvPtr<cvdata::ICvList> PreampModeList(int32_t attenuation, double frequency) const override;
    CvPtr<cvdata::ICvList> PreampModeListAt(int32_t attenuation, int32_t preselector, double frequency) const override;
    int32_t InputAttenuationAt(double frequency) const override;
    int32_t PreampModeAt(double frequency) const override;
    int32_t PreselectorModeAt(double frequency) const override;
    int32_t ResolutionBandwidthAt(double frequency) const override;
    int32_t RfInputAt(double frequency) const override;
    double MeasurementTimeAt(double frequency) const override;
    double SweepTimeAt(double frequency) const override;
    double MinMeasurementTime(int32_t trace, double frequency, int32_t finalDetector) const override;
    // The level bar has no range of its own: it follows the Y axis, so a change of the axis moves
    // both.
    double LevelBarMinimum() const override { return m_yMin; }
    double LevelBarMaximum() const override { return m_yMax; }
    int32_t InitialiseFinalMeasurement() override;
    void TerminateFinalMeasurement() override;
    // FinalStepState puts a new list in place of this one, so a pointer taken for an earlier peak
    // keeps that peak's rows.
    CvPtr<cvdata::ICvPointList> FinalList() const override { return m_finalList; }
    void FinalStepState(int32_t entry, double frequency) override;
    bool SetupTuning(int32_t trace, double frequency, int32_t resolutionBandwidth, int32_t inputAttenuation,
                     int32_t preampMode, int32_t preselectorMode, const QVariant& demodulation,
                     double measurementTime, int32_t finalDetector, int32_t rfInput) override;
    bool SetupTuningAnalyzer(int32_t trace, double frequency, int32_t resolutionBandwidth, int32_t inputAttenuation,
                             int32_t preampMode, int32_t preselectorMode, const QVariant& demodulation,
                             double measurementTime, int32_t finalDetector, int32_t rfInput) override;
    bool MeasureFinalEntry(int32_t row, int32_t userAssisted) override;
    bool MeasureFinalEntryAnalyzer(int32_t row, int32_t userAssisted) override;
    void CommitFinalEntry(int32_t index) override;
    bool SetupFinalMeasurement(int32_t mode) override;
    void ClearFinalResults() override;

    QString ReportText(int32_t kind, int32_t row) const override;
    void setReportText(int32_t kind, int32_t row, const QString& text) override;
    int32_t ReportTestInfo() const override { return m_testInfoRows; }
    void setReportTestInfo(int32_t rows) override;
    int32_t ReportInclude(int32_t index) const override;
    void setReportInclude(int32_t index, int32_t include) override;
    double ReportGraphHeight() const override { return m_graphHeight; }
    void setReportGraphHeight(double cm) override;
    bool ReportGraphAutoSize() const override { return m_graphAutoSize; }
    void setReportGraphAutoSize(bool on) override;

    QVariant Value(cvdata::ReportField& field) override;
    void setValue(cvdata::ReportField& field, const QVariant& value) override;

    // Below: the library's own members (tests, benchmarks, the file code).
    // Takes a plan directly, in place of a scan setup (no setup object then).
    void setPlan(Plan plan);
    // A reference into the measurement, which changes with the next plan; copy it to keep a state.
    const Plan& plan() const { return m_plan; }
    corvana::sim::SimReceiver& simulator() const;
    const std::vector<double>& frequencies() const { return m_freq; }
    // The trace counts from 1 and must not exceed the trace count. It is not checked: 0 would wrap
    // to a huge index.
    const std::vector<double>& traceLevels(int trace) const { return m_levels[size_t(trace - 1)]; }
    QDateTime measurementDate() const { return m_measDate; }

private:
    // DatCodec works on the private members directly, so a field that changes its type or meaning
    // here has to be followed there.
    friend class DatCodec;
    struct Sinks;
    // The final measurement starts from Idle alone, while tuning is refused just during Running,
    // so a paused prescan can still be tuned.
    enum class Run { Idle, Running, Paused };

    void resetData();
    // The block maxima of every level and reference column worked out afresh.
    void assignBlockMaxima();
    void refreshView();
    void applyReportDefaults(const cvdata::ReportDefaults& defaults);
    bool buildGrid();
    void setModified() { m_modified = true; }
    void fireAvailableActions();
    void firePrescanChanged();
    void firePeakListChanged();
    void fireFinalListChanged();
    void fireProgress(int32_t kind, double value);
    void fireOverload(bool on);
    bool fireTransducerBreak(int32_t index);
    void fireYAxis();
    void updateAutoYAxis(bool force);
    void tick();
    size_t measureBlock(size_t from, size_t count);
    void endRun();
    void waitSimulated(double seconds);
    const cvdata::CvReceiverModel& receiverModel() const;
    corvana::sim::Setting analyzerSetting(double frequency, corvana::sim::Setting s) const;
    // The transducer check: a frequency the transducer does not cover.
    bool transducerCovers(double frequency) const;
    void noteUncovered(double frequency);
    void reportUncovered(const QString& member);
    void tuneTo(bool analyzer, double frequency, int32_t mode, bool& ok);
    bool setupTuning(bool analyzer, int32_t trace, double frequency, int32_t resolutionBandwidth,
                     int32_t inputAttenuation, int32_t preampMode, int32_t preselectorMode,
                     const QVariant& demodulation, double measurementTime, int32_t finalDetector, int32_t rfInput);
    bool measureFinalEntry(bool analyzer, int32_t row, int32_t userAssisted);
    bool deviceConnected() const;
    // Null means that no range applies. The public per-frequency getters then answer with fixed
    // defaults; tuneTo and setupTuning first make sure the grid is not empty and then use the
    // pointer directly.
    const PlanRange* rangeAt(double frequency) const;
    corvana::sim::Setting settingFor(const PlanRange& r) const;
    double transducerAt(double frequency) const;
    double limitOf(int trace, double frequency) const;
    double referenceOffsetOf(int trace, double frequency, double level) const;
    double measurePoint(double frequency, int32_t detectorBits, const corvana::sim::Setting& s,
                        int32_t phases, uint64_t pass, int32_t* phaseOut, bool* overload);
    void applySetup(CvPtr<cvdata::ICvScanSetup> setup);
    CvPtr<cvdata::ICvScanSetup> adjustedSetup(const CvPtr<cvdata::ICvScanSetup>& given) const;
    Plan planFromSetup(cvdata::ICvScanSetup& setup);
    void restoreSetup();
    void recordError(int32_t number, const QString& source, const QString& description);
    void rebuildSubranges() const;

    CvPtr<cvdata::ICvDevice> m_device;
    CvPtr<cvdata::CvErrors> m_errors;
    QString m_fileName;
    bool m_modified = false;
    int32_t m_attach = 0;
    cvdata::ICvCallBack* m_callBack = nullptr;
    std::unique_ptr<Sinks> m_sinks;

    CvPtr<cvdata::ICvScanSetup> m_setupGiven;
    CvPtr<cvdata::ICvScanSetup> m_setupAdjusted;
    Plan m_plan;
    // Empty until a grid has been built, which tuneTo and setupTuning take as a reason to refuse.
    std::vector<double> m_freq;
    std::vector<size_t> m_rangeStarts;
    std::vector<std::vector<double>> m_levels;   // per trace
    std::vector<std::vector<uint8_t>> m_phases;  // per trace, LISN phase bit index of the level
    std::vector<std::vector<double>> m_refs;     // per trace; empty without a reference
    // Levels past this count are not data, even if the columns are longer.
    size_t m_pointCount = 0;   // points that hold data
    // Zero means no reference; HasReference tests this count, not the columns.
    size_t m_refCount = 0;
    // The block maxima of m_levels and m_refs, per trace: every writer of a
    // level updates them (see BlockMaxima).
    std::vector<BlockMaxima> m_levelMax, m_refMax;
    cvdata::CvScanColumns m_view;   // the columns above with their counts and block maxima

    // Run state.
    Run m_run = Run::Idle;
    bool m_initialised = false;
    bool m_completed = false;
    bool m_stopRequested = false;
    // True from InitialiseFinalMeasurement to TerminateFinalMeasurement, the same stretch in which
    // the receiver is marked busy.
    bool m_finalHeld = false;
    size_t m_next = 0;         // next point to measure
    // Raised before each tuning and final reading, so that repeated readings at one frequency
    // reach the simulator with different numbers; see measurePoint.
    uint64_t m_pass = 0;
    int m_passesDone = 0;
    // The overload state that new readings are compared with. The event is fired on a difference,
    // not with each reading.
    bool m_overload = false;
    size_t m_nextBreak = 0;
    double m_speed = 0.0;
    double m_simBudget = 0.0;
    qint64 m_lastTickMs = 0;
    int32_t m_scanMode = 0;
    QEventLoop* m_loop = nullptr;
    QTimer* m_timer = nullptr;
    QDateTime m_measDate;
    std::vector<double> m_scratch;
    std::vector<uint8_t> m_scratchOverload;

    // Y axis.
    int32_t m_yMode = 0;
    double m_yMin = 0.0, m_yMax = 100.0;

    // Peak list and analysis.
    std::shared_ptr<PeakListState> m_peakState;
    CvPtr<CvPeakList> m_peaks;
    int16_t m_sortColumn = 2;
    int16_t m_sortOrder = 1;
    CvPtr<CvAnalysisSettings> m_analysis;
    // A cache, mutable so that the const rebuildSubranges can fill it. The flag below starts true,
    // as nothing has been built yet.
    mutable CvPtr<CvSubrangeList> m_subranges;
    mutable bool m_subrangesDirty = true;

    // Final measurement and tuning.
    CvPtr<cvdata::CvPointList> m_finalList;
    // The peak entry last given to FinalStepState, counted from 1. The initial 0 makes
    // measureFinalEntry refuse before it looks at the list.
    int32_t m_finalEntry = 0;
    // 0 measures as a receiver, 1 as an analyser; SetupFinalMeasurement refuses other values.
    int32_t m_finalMode = 0;
    // The settings prepared by setupTuning for later use by tuneTo in mode 1 and by a
    // user-assisted final measurement.
    struct Tuning {
        // Set once setupTuning has passed its checks, cleared by SetupFinalMeasurement and
        // TerminateFinalMeasurement. The other fields but option mean nothing while it is false.
        bool valid = false;
        // The kind of setting stored; a user-assisted final measurement takes it over just when
        // its own kind is the same.
        bool analyzer = false;
        int32_t trace = 1;
        corvana::sim::Setting setting;
        // tuneTo tests this for zero or not; the detector bits it measures with come from the
        // plan's trace.
        int32_t finalDetector = 0;
        int32_t demodulation = 0;
        int32_t input = 1;
        int32_t option = -1;     // TuneToAnalyzer's option, kept
    } m_tuning;
    // The stretch of frequencies the transducer check found uncovered.
    double m_gapStart = cvdata::kUndefinedValue, m_gapStop = -cvdata::kUndefinedValue;
    QVariant m_status;
    QVariant m_tuningReadings;

    // Report settings.
    static constexpr int32_t kMaxTestInfoRows = 100;
    static constexpr double kMinGraphHeight = 1.0, kMaxGraphHeight = 50.0;   // cm
    std::vector<QString> m_reportTexts;       // kinds 0..5
    std::vector<QString> m_testHeadings, m_testTexts;
    int32_t m_testInfoRows = 1;
    std::array<int32_t, 7> m_include{{1, 1, 1, 1, 0, 0, 0}};
    double m_graphHeight = 10.0;
    bool m_graphAutoSize = true;
    double m_graphHeightAuto = -1.0;
};

} // namespace cvmeas
