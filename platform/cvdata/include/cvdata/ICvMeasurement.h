#pragma once
#include "ICvAnalysisSettings.h"
#include "ICvCallBack.h"
#include "ICvDocument.h"
#include "ICvLimitLineList.h"
#include "ICvList.h"
#include "ICvMeasurementEvents.h"
#include "ICvPointList.h"
#include "ICvReport.h"
#include "ICvScanSetup.h"
#include "ICvSubrangeList.h"
#include "ICvTraceSetupList.h"

namespace cvdata {

// AvailableActions bits.
namespace action {
inline constexpr int32_t Start = 1;
inline constexpr int32_t Pause = 2;
inline constexpr int32_t Continue = 4;
inline constexpr int32_t Stop = 8;
} // namespace action

// Continue modes.
namespace continuemode {
inline constexpr int32_t FromFrequency = 2;
inline constexpr int32_t FromPause = 3;
} // namespace continuemode

// The measurement document.  Created through the factory (NewMeasurement),
// which calls the creator the measurement library installs.
// Y-axis aliases served: YAxisBottom = YAxisMinimum, YAxisTop = YAxisMaximum.
// It also answers report fields (ICvReport) from its stored data.
class ICvMeasurement : public virtual ICvDocument, public virtual ICvReport {
public:
    using ICvDocument::Save;
    // Save(file, flag, result): flag True for File > Save, False for the
    // rescue file of an interrupted prescan; result is the success flag.
    virtual void Save(const QString& fileName, bool flag, bool& result) = 0;
    virtual bool LoadScanSetup(const QString& fileName) = 0;
    // 1: the setup as the measurement's receiver takes it (adjusted to its
    // model, the adjustments in its Errors); 0: the setup as given.
    virtual CvPtr<ICvScanSetup> ScanSetup(int32_t which) const = 0;

    virtual void Advise(ICvMeasurementEvents* sink) = 0;
    virtual void Unadvise(ICvMeasurementEvents* sink) = 0;
    // Not owned; the window sets itself and clears it (nullptr) before it dies.
    virtual ICvCallBack* CallBack() const = 0;
    virtual void setCallBack(ICvCallBack* callBack) = 0;

    // Prescan control.
    virtual int32_t AvailableActions() const = 0;
    virtual int32_t ScanState() const = 0;          // 3: receiver held by a run
    virtual int32_t ScanMode() const = 0;           // 0 CW, 1 RCW, 2 RMH
    virtual void setScanMode(int32_t mode) = 0;
    virtual int32_t InitialisePrescan() = 0;        // 1 ready
    virtual void StartPrescan() = 0;                // returns when the run is over
    virtual void Pause() = 0;
    virtual void Continue(int32_t mode) = 0;
    virtual void Stop() = 0;
    virtual void TerminatePrescan() = 0;
    virtual bool PrescanCompleted() const = 0;
    virtual bool HasPrescan() const = 0;

    // Frequency range, traces, data.
    virtual double StartFrequency() const = 0;
    virtual double StopFrequency() const = 0;
    virtual int32_t MeasurementMode() const = 0;
    virtual CvPtr<ICvList> MeasurementModeList() const = 0;   // as the receiver model offers
    virtual int32_t TraceCount() const = 0;
    virtual CvPtr<ICvTraceSetupList> Traces() const = 0;
    virtual int32_t ColumnCount() const = 0;        // level columns of ScanData
    virtual int32_t TracePointCount(int32_t curve) const = 0;
    // A copy of the whole scan data (rows: points; columns: frequency, traces,
    // references).  Callers that read a value or a few use ScanValue or
    // ScanColumns, which copy nothing.
    virtual CvScanData ScanData() const = 0;
    // One value of the scan data: ScanData().at(point, column) without the
    // copy; no value (9E+99) outside the rows and columns.  Windows read
    // values one at a time (markers, peak steps, report fields), so an
    // object that lends its column view (lendScanColumns) is read here
    // without a call; others answer through ReadScanValue.
    double ScanValue(int32_t point, int32_t column) const {
        return m_lentColumns ? m_lentColumns->at(point, column) : ReadScanValue(point, column);
    }
protected:
    // ScanValue of an object that lends no view: from a copy of ScanData.
    virtual double ReadScanValue(int32_t point, int32_t column) const {
        const CvScanData d = ScanData();
        return point >= 0 && point < d.rows && column >= 0 && column < d.columns ? d.at(point, column)
                                                                                : kUndefinedValue;
    }
    // An object that keeps one view of its columns at a fixed address,
    // current wherever its data change, lends it to ScanValue.
    void lendScanColumns(const CvScanColumns* view) { m_lentColumns = view; }
public:
    // A read-only view of the scan data columns (see CvScanColumns for how
    // long it stays valid).
    virtual CvScanColumns ScanColumns() const {
        // An object that holds no columns itself gives a view of a copy,
        // turned into columns once; the view keeps the copy.
        const CvScanData copy = ScanData();
        CvScanColumns v;
        v.rows = copy.rows;
        auto cols = std::make_shared<std::vector<std::vector<double>>>(size_t(copy.columns));
        for (int32_t c = 0; c < copy.columns; ++c) {
            auto& col = (*cols)[size_t(c)];
            col.resize(size_t(copy.rows));
            for (int32_t r = 0; r < copy.rows; ++r)
                col[size_t(r)] = copy.at(r, c);
            v.columns.push_back({col.data(), copy.rows});
        }
        v.keep = cols;
        return v;
    }
    virtual double TraceLevel(int32_t trace, int32_t point) const = 0;  // level minus limit
    virtual int32_t PointIndexAt(double frequency) const = 0;
    virtual bool SegmentTraceData(double start, double stop) const = 0;
    virtual CvPtr<ICvSubrangeList> Subranges() const = 0;
    virtual bool HasReference() const = 0;
    virtual void CopyTraceToReference() = 0;
    virtual void ClearReference() = 0;
    virtual bool IsLisnMeasurement() const = 0;
    virtual QString LevelUnit() const = 0;
    virtual CvPtr<ICvLimitLineList> LimitLines() const = 0;
    virtual QString TransducerName() const = 0;
    virtual QString TransducerBreakText(int32_t index) const = 0;
    virtual bool LogFrequencyAxis() const = 0;
    virtual bool LogLevelAxis() const = 0;

    // Y axis.
    virtual int32_t YAxisMode() const = 0;
    virtual void setYAxisMode(int32_t mode) = 0;
    virtual double YAxisMinimum() const = 0;
    virtual double YAxisMaximum() const = 0;
    double YAxisBottom() const { return YAxisMinimum(); }
    double YAxisTop() const { return YAxisMaximum(); }
    virtual void SetYAxisRange(double minimum, double maximum) = 0;

    // Peak list and analysis.
    virtual CvPtr<ICvPointList> PeakList() const = 0;
    virtual int32_t PeakListMode() const = 0;       // 1 prescan peaks, 2 final results
    virtual int16_t PeakListSortColumn() const = 0;
    virtual void setPeakListSortColumn(int16_t column) = 0;
    virtual int16_t PeakListSortOrder() const = 0;
    virtual void setPeakListSortOrder(int16_t order) = 0;
    virtual CvPtr<ICvAnalysisSettings> AnalysisSettings() const = 0;
    virtual void PeakSearch() = 0;
    virtual void AddPeak(int32_t pointIndex, int32_t trace) = 0;
    virtual void DeletePeak(int32_t index) = 0;
    virtual bool ExportPeakList(const QString& fileName) = 0;
    virtual bool ImportPeakList(const QString& fileName) = 0;

    // Tuning and final measurement.  TuneTo, TuneToAnalyzer and the
    // MeasureFinalEntry members take the simulated time they measure in a
    // nested event loop that processes events (at least about 20 ms of wall
    // time, none at simulation speed 0).  The ...Analyzer members measure
    // with the analyser's settings (its 3 dB bandwidth, no preselector); the
    // others with the receiver's, or the analyser's after SetupFinalMeasurement(1).
    virtual void TuneTo(double frequency, int32_t mode, bool& ok) = 0;
    virtual void TuneToAnalyzer(double frequency, int32_t mode, int32_t option, bool& ok) = 0;
    virtual QVariant MeasurementStatus() const = 0;  // list: [0] frequency, [k] level of trace k
    virtual QVariant TuningReadings() const = 0;     // empty or list: [1] prescan, [2] final level
    virtual CvPtr<ICvList> DemodulationList() const = 0;
    virtual CvPtr<ICvList> TuneToMarkerModeList() const = 0;
    virtual CvPtr<ICvList> InputAttenuationList() const = 0;
    virtual CvPtr<ICvList> PreselectorModeList() const = 0;
    virtual CvPtr<ICvList> PreampModeList(int32_t attenuation, double frequency) const = 0;
    virtual CvPtr<ICvList> PreampModeListAt(int32_t attenuation, int32_t preselector, double frequency) const = 0;
    virtual int32_t InputAttenuationAt(double frequency) const = 0;
    virtual int32_t PreampModeAt(double frequency) const = 0;
    virtual int32_t PreselectorModeAt(double frequency) const = 0;
    virtual int32_t ResolutionBandwidthAt(double frequency) const = 0;
    virtual int32_t RfInputAt(double frequency) const = 0;
    virtual double MeasurementTimeAt(double frequency) const = 0;
    virtual double SweepTimeAt(double frequency) const = 0;
    // The time the trace's detectors (final ones when finalDetector is not 0)
    // need at the frequency for every pulse train of 1 Hz to 1 kHz to read
    // within 0.1 dB of settled.  A shorter final measurement time is used as
    // given: the reading is then low.
    virtual double MinMeasurementTime(int32_t trace, double frequency, int32_t finalDetector) const = 0;
    virtual double LevelBarMinimum() const = 0;
    virtual double LevelBarMaximum() const = 0;
    virtual int32_t InitialiseFinalMeasurement() = 0;   // 1 ready
    virtual void TerminateFinalMeasurement() = 0;
    virtual CvPtr<ICvPointList> FinalList() const = 0;
    virtual void FinalStepState(int32_t entry, double frequency) = 0;
    virtual bool SetupTuning(int32_t trace, double frequency, int32_t resolutionBandwidth,
                             int32_t inputAttenuation, int32_t preampMode, int32_t preselectorMode,
                             const QVariant& demodulation, double measurementTime,
                             int32_t finalDetector, int32_t rfInput) = 0;
    virtual bool SetupTuningAnalyzer(int32_t trace, double frequency, int32_t resolutionBandwidth,
                                     int32_t inputAttenuation, int32_t preampMode, int32_t preselectorMode,
                                     const QVariant& demodulation, double measurementTime,
                                     int32_t finalDetector, int32_t rfInput) = 0;
    virtual bool MeasureFinalEntry(int32_t row, int32_t userAssisted) = 0;
    virtual bool MeasureFinalEntryAnalyzer(int32_t row, int32_t userAssisted) = 0;
    virtual void CommitFinalEntry(int32_t index) = 0;
    // Prepares the receiver settings of the final measurement for the mode
    // (0 receiver, 1 analyzer); false when that is not possible.
    virtual bool SetupFinalMeasurement(int32_t mode) = 0;
    // Erases every final result: each entry counts as not measured again.
    virtual void ClearFinalResults() = 0;

    // Report settings.
    virtual QString ReportText(int32_t kind, int32_t row) const = 0;
    virtual void setReportText(int32_t kind, int32_t row, const QString& text) = 0;
    virtual int32_t ReportTestInfo() const = 0;
    virtual void setReportTestInfo(int32_t rows) = 0;
    virtual int32_t ReportInclude(int32_t index) const = 0;
    virtual void setReportInclude(int32_t index, int32_t include) = 0;
    virtual double ReportGraphHeight() const = 0;       // cm
    virtual void setReportGraphHeight(double cm) = 0;
    virtual bool ReportGraphAutoSize() const = 0;
    virtual void setReportGraphAutoSize(bool on) = 0;

private:
    const CvScanColumns* m_lentColumns = nullptr;
};

} // namespace cvdata
