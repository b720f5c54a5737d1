#pragma once
#include "ICvDocument.h"
#include "ICvList.h"
#include "ICvRangeList.h"
#include "ICvScanSetupEvents.h"
#include "ICvTraceSetupList.h"
#include "ICvTransducerSet.h"

namespace cvdata {

// The scan setup document.
//
// Editing protocol of the editor: `snap = setup->Clone()`, write one value,
// read `ReloadRequired`, compare with the snapshot, show `Errors`, then
// `snap->EndEdit()`.  Writes the receiver cannot take are adjusted to the
// nearest value it can and recorded in Errors (err::ValueAdjusted, pieces
// "what,old,new" ready to show: "Start frequency of range 2,30 MHz,31 MHz",
// values with their units); the setup never throws for such a value.  Only
// the value written is recorded, once per write: values that follow from it
// (a bandwidth after a start, the other axis limit, every range after a mode
// switch) change without a record and set ReloadRequired; the comparison
// with the snapshot shows them.  A new range and a file read record every
// value they gave that was adjusted.
//
// Option lists (ICvList, values as below, keys the value as text):
//   MeasurementModeList 0 receiver scan, 1 analyzer sweep;
//   DetectorList detector bit sets; ResolutionBandwidthList Hz (negative: 3 dB);
//   AttenuationList dB (-1 automatic); PreampList 0 off, 1 on (2 auto in sweep);
//   PreselectorList 0 off, 1 on; InputList 1, 2; StepModeList 0 step in Hz,
//   1 step in per cent of the frequency, -1 step set by the receiver from
//   the bandwidth (not editable); TriggerModeList 0 free run,
//   1 external, 2 video; XAxisTypeList 0 linear, 1 logarithmic;
//   YAxisModeList 0 fixed, 1 optimised for traces, 2 traces and limits;
//   UnitList unit codes keyed by unit name; TransducerTypeList 0 none,
//   1 antenna, 2 LISN, 3 current probe, 4 other; SweepPointsList points.
// Aliases served: RangePreampList(row, start) = PreampList(row, start).
class ICvScanSetup : public virtual ICvDocument {
public:
    // Load(file, flags): flags 0 = whole setup (the only value callers pass).
    using ICvDocument::Load;
    virtual bool Load(const QString& fileName, int32_t flags) = 0;
    using ICvDocument::Save;

    virtual CvPtr<ICvRangeList> Ranges() const = 0;
    virtual CvPtr<ICvTraceSetupList> Traces() const = 0;

    virtual int32_t MeasurementMode() const = 0;
    virtual void setMeasurementMode(int32_t mode) = 0;
    virtual int32_t StepMode() const = 0;
    virtual void setStepMode(int32_t mode) = 0;
    virtual bool AutoResolutionBandwidth() const = 0;
    virtual void setAutoResolutionBandwidth(bool on) = 0;
    virtual bool MinAttenuation10dB() const = 0;
    virtual void setMinAttenuation10dB(bool on) = 0;
    // Any value of AttenuationList; another is adjusted to the nearest one.
    virtual int32_t ProtectiveAttenuation() const = 0;
    virtual void setProtectiveAttenuation(int32_t db) = 0;
    virtual int32_t TriggerMode() const = 0;
    virtual void setTriggerMode(int32_t mode) = 0;
    virtual int32_t XAxisType() const = 0;
    virtual void setXAxisType(int32_t type) = 0;
    virtual int32_t YAxisMode() const = 0;
    virtual void setYAxisMode(int32_t mode) = 0;
    virtual double YMinimum() const = 0;
    virtual void setYMinimum(double level) = 0;
    virtual double YMaximum() const = 0;
    virtual void setYMaximum(double level) = 0;
    virtual double FinalMeasurementTime() const = 0;
    virtual void setFinalMeasurementTime(double seconds) = 0;
    virtual QString TestStandard() const = 0;
    virtual void setTestStandard(const QString& text) = 0;

    // Unit chosen for the Y axis; FixedUnit is the code a referenced transducer
    // fixes (0 none).  FixedUnitText is the name the change report uses for
    // the same Long code (an alias, not a text).
    virtual int32_t Unit() const = 0;
    virtual void setUnit(int32_t unitCode) = 0;
    virtual int32_t FixedUnit() const = 0;
    int32_t FixedUnitText() const { return FixedUnit(); }

    virtual int32_t TransducerType() const = 0;
    virtual void setTransducerType(int32_t type) = 0;
    // Full path of the referenced factor (".tdf") or set (".tds"); "" none.
    // A file that cannot be loaded is refused: an item in Errors, old value kept.
    virtual QString TransducerFile() const = 0;
    virtual void setTransducerFile(const QString& path) = 0;
    virtual QString TransducerName() const = 0;        // title or set name, "" none
    virtual int32_t IsTransducerSet() const = 0;       // 2 set, 1 factor, 0 none
    virtual CvPtr<ICvTransducerSet> TransducerSet() const = 0;  // null unless a set

    // LISN phases of the first and of the second measurement: item k (from 1)
    // of each list is the selection of the phase whose column key is the text
    // of k (1 N, 2 L1, 3 L2, 4 L3, 5 PE grounded, 6 PE floating, 7 150 kHz
    // high-pass on, 8 150 kHz high-pass off); 0 is not selected, any other
    // value selected.  Writing an item is a write of its own: it clears the
    // reload request of an earlier write, as a setter does.
    // LisnPhaseColumns: the keys of the phase columns the transducer type offers.
    virtual CvPtr<ICvList> FirstLisnPhases() const = 0;
    virtual CvPtr<ICvList> SecondLisnPhases() const = 0;
    virtual CvPtr<ICvList> LisnPhaseColumns() const = 0;

    virtual CvPtr<ICvList> MeasurementModeList() const = 0;
    virtual CvPtr<ICvList> DetectorList() const = 0;
    virtual CvPtr<ICvList> ResolutionBandwidthList(const QVariant& row = {}) const = 0;
    virtual CvPtr<ICvList> PreampList(const QVariant& row = {}, double startFrequency = kUndefinedValue) const = 0;
    CvPtr<ICvList> RangePreampList(const QVariant& row, double startFrequency) const {
        return PreampList(row, startFrequency);
    }
    virtual CvPtr<ICvList> AttenuationList() const = 0;
    virtual CvPtr<ICvList> PreselectorList() const = 0;
    virtual CvPtr<ICvList> InputList() const = 0;
    virtual CvPtr<ICvList> StepModeList() const = 0;
    virtual CvPtr<ICvList> TriggerModeList() const = 0;
    virtual CvPtr<ICvList> XAxisTypeList() const = 0;
    virtual CvPtr<ICvList> YAxisModeList() const = 0;
    virtual CvPtr<ICvList> UnitList() const = 0;
    virtual CvPtr<ICvList> TransducerTypeList() const = 0;
    virtual CvPtr<ICvList> SweepPointsList() const = 0;

    // An independent deep copy (its own ranges, traces, lists and errors).
    virtual CvPtr<ICvScanSetup> Clone() const = 0;
    // Ends an edit begun with Clone; called on the snapshot, which keeps its
    // content but raises no more events.
    virtual void EndEdit() = 0;
    // The setup as last loaded or saved (a copy); null for a setup never stored.
    virtual CvPtr<ICvScanSetup> StoredSetup() const = 0;
    // True after a write that changed more than the value written; reading it
    // does not reset it (the next write does).
    virtual bool ReloadRequired() const = 0;

    virtual void Advise(ICvScanSetupEvents* sink) = 0;
    virtual void Unadvise(ICvScanSetupEvents* sink) = 0;
};

} // namespace cvdata
