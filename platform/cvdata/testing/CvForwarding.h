/*
 * Stands between code under test and a real document object, deciding for each call whether a
 * prepared answer or the real object supplies the result. The shared control class keeps the call
 * record and a map of answers keyed by member name. Its forward() template records the call, looks
 * for an answer, raises or converts it, and otherwise runs a lambda on the real object. A middle
 * template applies this to the members both document interfaces share, and the two concrete
 * doubles add the overrides of their own interface. Answers must be set before the call they are
 * meant for, since they are looked up while the call runs.
 */
#pragma once
// Test doubles of the measurement and the scan setup for the windows' own
// tests: each passes every member to a real object, records the calls, and
// lets a test replace single answers (a False, an error thrown with error
// items, a short MeasurementStatus, a one-mode list) while the rest of the
// object behaves as the real one.
//
//   auto m = std::make_shared<ForwardingMeasurement>(cvdata::NewMeasurement());
//   m->setAnswer("InitialisePrescan", int32_t(0));
//   m->setAnswer("MeasurementModeList", cvdata::CvPtr<cvdata::ICvList>(oneMode));
//   m->setThrow("Save", cvdata::err::FileWrite, "/tmp/x.dat");
//   m->setAnswer("TuneTo", false);           // an out-flag member: the flag written
//   ... window code ...
//   EXPECT_EQ(m->callCount("StartPrescan"), 1);
//
// A call is recorded as "Member" or "Member(arg,arg)" (numbers as text,
// Booleans true/false, objects "object"/"null").  An answer stands until it
// is cleared, or for `times` calls.  A member with an out flag (TuneTo,
// Save(file, flag, result), Validate(flag, ok)) is answered with a bool.  A
// void member given any answer (setSkip) does nothing.  An answer of another
// type than the member returns throws std::logic_error naming the member.
#include <QStringList>
#include <any>
#include <map>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include "CorvanaError.h"
#include "CvCollections.h"
#include "ICvMeasurement.h"
#include "ICvScanSetup.h"

namespace cvdata::testing {

// An error item added to the real object's Errors when an answer is given.
struct ErrorItem {
    int32_t number = 0;
    QString description;
};

// The record, the answers and the forwarding shared by both doubles.
class ForwardingControl {
public:
    // Every call in order.
    mutable QStringList calls;
    // Calls of one member (the name before any "(").
    int callCount(const QString& member) const;

    // T is deduced by value and kept in a std::any, so the exact type passed here decides whether
    // the later call accepts it. A string literal becomes a const char*, and only that pointer is
    // stored, so the text must outlive the answer. The default of -1 for times sets no limit on
    // the number of calls.
    template <class T>
    void setAnswer(const QString& member, T value, std::vector<ErrorItem> errors = {}, int times = -1)
    {
        Answer a;
        a.value = std::any(std::move(value));
        a.errors = std::move(errors);
        a.times = times;
        // Replaces the member's whole earlier answer, including its error items and remaining
        // count. Answers don't queue, so a sequence of different results has to be set one by one
        // between the calls.
        m_answers[member] = std::move(a);
    }
    // The member adds its error items (and one for the thrown error) to the
    // real object's Errors and throws corvana::CorvanaError.
    void setThrow(const QString& member, int32_t number, const QString& description,
                  std::vector<ErrorItem> errors = {}, int times = -1);
    // A void member does nothing (the real object is not called).
    void setSkip(const QString& member, int times = -1) { setAnswer(member, std::monostate{}, {}, times); }
    // Erasing a name without an answer is harmless. The call record stays as it is, so counts run
    // on across a clear.
    void clearAnswer(const QString& member) { m_answers.erase(member); }
    void clearAnswers() { m_answers.clear(); }

protected:
    explicit ForwardingControl(QString objectName) : m_objectName(std::move(objectName)) {}
    virtual ~ForwardingControl() = default;
    // Supplies the list that receives an answer's error items. It is pure virtual because this
    // class knows nothing of the document interface or the real object behind it.
    virtual CvPtr<ICvErrors> answerErrors() const = 0;

    // R is the member's return type and must be given explicitly, because the stored answer is
    // checked against it. The member name alone selects the answer; args serves the record, so one
    // answer covers the member whatever its arguments are.
    template <class R, class F>
    R forward(const char* member, const QString& args, F&& real) const
    {
        // Recording comes first so that answered, skipped and throwing calls are counted too.
        record(member, args);
        // take() hands back a copy, so the answer in use stays valid even if the map entry is used
        // up or replaced meanwhile.
        if (std::optional<Answer> a = take(member)) {
            // Runs before the value is looked at, so an answer that throws needs no value of type
            // R, and error items are in place by the time the caller sees the result.
            give(member, *a);
            if constexpr (std::is_void_v<R>)
                return;
            else
                return answerAs<R>(member, a->value);
        }
        // Reached only without an answer; an answered call leaves the state of the real object
        // alone, apart from added error items.
        return real();
    }

    // Joins the arguments in call order: args(int32_t(3), true) gives "3,true". Strings go in
    // unquoted, and an empty string still takes its place between the commas.
    template <class... A>
    static QString args(const A&... a)
    {
        QStringList l;
        (l << ... << argText(a));
        return l.join(QLatin1Char(','));
    }

private:
    // One prepared answer. The raise flag separates a thrown error, described by number and
    // description, from an ordinary value.
    struct Answer {
        std::any value;
        std::vector<ErrorItem> errors;
        bool raise = false;
        int32_t number = 0;
        QString description;
        int times = -1;
    };
    void record(const char* member, const QString& args) const;
    std::optional<Answer> take(const char* member) const;
    // Adds the error items and throws when the answer is an error.
    void give(const char* member, const Answer& a) const;
    // Declared noreturn so that answerAs() may end with this call and need no return value after
    // it.
    [[noreturn]] static void wrongType(const char* member);

    // Tries the exact type first, because std::any_cast makes no conversions, not even from
    // derived to base pointer. The branches below admit a few convenient types; anything else ends
    // in wrongType(). A bare nullptr is refused as well, so a null object must be passed as an
    // empty CvPtr of the member's type.
    template <class R>
    static R answerAs(const char* member, const std::any& v)
    {
        if (const R* p = std::any_cast<R>(&v))
            return *p;
        // Lets a test write plain literals. An int 9000 for a double member gives 9000.0, and an
        // int 1 fits an int16_t member. The conversion is a plain cast, so a double 2.7 for an
        // int32_t member gives 2. Other arithmetic types, such as float or a 64-bit integer, are
        // accepted only if R is that same type.
        if constexpr (std::is_arithmetic_v<R>) {
            if (const int* p = std::any_cast<int>(&v)) return R(*p);
            if (const double* p = std::any_cast<double>(&v)) return R(*p);
            if (const bool* p = std::any_cast<bool>(&v)) return R(*p);
            if (const int16_t* p = std::any_cast<int16_t>(&v)) return R(*p);
        }
        // Only a list is wrapped here. A number or a text for a QVariant member must be passed as
        // a QVariant already.
        if constexpr (std::is_same_v<R, QVariant>) {
            if (const QVariantList* p = std::any_cast<QVariantList>(&v)) return QVariant(*p);
        }
        // Accepts string literals, which setAnswer() stored as const char*, and reads them as
        // UTF-8.
        if constexpr (std::is_same_v<R, QString>) {
            if (const char* const* p = std::any_cast<const char*>(&v)) return QString::fromUtf8(*p);
        }
        // The concrete list is the one derived pointer type accepted for its interface; other
        // object answers must be typed as the interface pointer the member returns.
        if constexpr (std::is_same_v<R, CvPtr<ICvList>>) {
            if (const auto* p = std::any_cast<CvPtr<CvList>>(&v)) return *p;
        }
        wrongType(member);
    }

    static QString argText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    static QString argText(int16_t v) { return QString::number(v); }
    static QString argText(int32_t v) { return QString::number(v); }
    // Twelve significant digits keep whole frequencies readable: 30e6 is recorded as "30000000",
    // while 1e12 turns into "1e+12". Expected texts in a test must follow this form.
    static QString argText(double v) { return QString::number(v, 'g', 12); }
    static QString argText(const QString& v) { return v; }
    // An invalid QVariant, or one holding a list, has no text form and is recorded as an empty
    // string.
    static QString argText(const QVariant& v) { return v.toString(); }
    // Only presence is recorded, so two different objects look alike in the record.
    template <class T>
    static QString argText(const std::shared_ptr<T>& p) { return p ? QStringLiteral("object") : QStringLiteral("null"); }
    // Needed for raw pointers such as event sinks; without it they would convert to bool and be
    // recorded as "true" or "false".
    template <class T>
    static QString argText(T* p) { return p ? QStringLiteral("object") : QStringLiteral("null"); }

    QString m_objectName;
    // Holds at most one answer per member name. It is mutable because const members also go
    // through forward() and may use up a limited answer.
    mutable std::map<QString, Answer> m_answers;
};

// The document members both doubles share.
template <class Iface>
class ForwardingDocument : public Iface, public ForwardingControl {
public:
    // Calls made through this pointer bypass the record and the answers, which suits preparing or
    // inspecting the real object from a test.
    const CvPtr<Iface>& real() const { return m_real; }

    CvDocumentKind DocumentKind() const override
    {
        // Capturing by reference is fine here, since forward() runs the lambda before it returns
        // and never stores it.
        return forward<CvDocumentKind>("DocumentKind", QString(), [&] { return m_real->DocumentKind(); });
    }
    // The count lives in the real object, so skipping Attach or Detach also leaves AttachCount
    // unchanged.
    void Attach() override { forward<void>("Attach", QString(), [&] { m_real->Attach(); }); }
    void Detach() override { forward<void>("Detach", QString(), [&] { m_real->Detach(); }); }
    int32_t AttachCount() const override
    {
        return forward<int32_t>("AttachCount", QString(), [&] { return m_real->AttachCount(); });
    }
    CvPtr<ICvDevice> Device() const override
    {
        return forward<CvPtr<ICvDevice>>("Device", QString(), [&] { return m_real->Device(); });
    }
    void setDevice(CvPtr<ICvDevice> device) override
    {
        // Recorded as "setDevice(object)" or "setDevice(null)".
        forward<void>("setDevice", args(device), [&] { m_real->setDevice(device); });
    }
    QString FileName() const override { return forward<QString>("FileName", QString(), [&] { return m_real->FileName(); }); }
    bool Modified() const override { return forward<bool>("Modified", QString(), [&] { return m_real->Modified(); }); }
    void DiscardChanges() override { forward<void>("DiscardChanges", QString(), [&] { m_real->DiscardChanges(); }); }
    // Answering this member changes only what the caller sees; error items of other answers still
    // go to the real object's list.
    CvPtr<ICvErrors> Errors() const override
    {
        return forward<CvPtr<ICvErrors>>("Errors", QString(), [&] { return m_real->Errors(); });
    }

protected:
    // The real object must not be null, because unanswered calls and answerErrors() dereference it
    // without a check.
    ForwardingDocument(CvPtr<Iface> real, const char* objectName)
        : ForwardingControl(QString::fromLatin1(objectName)), m_real(std::move(real)) {}
    // Asks the real object directly and not through Errors(), which would add a call to the record
    // and could use up or return an answer set for that member.
    CvPtr<ICvErrors> answerErrors() const override { return m_real->Errors(); }
    CvPtr<Iface> m_real;
};

// Double of the measurement. Answers are independent of each other and simulate no state: a fixed
// ScanState, for instance, does not alter AvailableActions, so related members have to be answered
// together.
class ForwardingMeasurement : public ForwardingDocument<ICvMeasurement> {
public:
    explicit ForwardingMeasurement(CvPtr<ICvMeasurement> real);

    bool Load(const QString& fileName) override;
    using ICvMeasurement::Save;
    // Declaring Save here would hide the base class overloads of that name; the using declaration
    // above keeps them callable on the double.
    bool Save(const QString& fileName) override;
    // Returns nothing and reports through result, which is why a bool answer is written to that
    // flag.
    void Save(const QString& fileName, bool flag, bool& result) override;
    using ICvDocument::Validate;
    bool Validate(bool flag = false) override;
    bool LoadScanSetup(const QString& fileName) override;
    // To hand out a ForwardingScanSetup, convert it to CvPtr<ICvScanSetup> before passing it to
    // setAnswer(); a pointer typed as the double itself is refused with std::logic_error.
    CvPtr<ICvScanSetup> ScanSetup(int32_t which) const override;

    // If this call is skipped, the sink never reaches the real object and gets no events from it.
    void Advise(ICvMeasurementEvents* sink) override;
    void Unadvise(ICvMeasurementEvents* sink) override;
    ICvCallBack* CallBack() const override;
    void setCallBack(ICvCallBack* callBack) override;

    int32_t AvailableActions() const override;
    int32_t ScanState() const override;
    int32_t ScanMode() const override;
    void setScanMode(int32_t mode) override;
    int32_t InitialisePrescan() override;
    void StartPrescan() override;
    void Pause() override;
    void Continue(int32_t mode) override;
    void Stop() override;
    void TerminatePrescan() override;
    bool PrescanCompleted() const override;
    bool HasPrescan() const override;

    double StartFrequency() const override;
    double StopFrequency() const override;
    int32_t MeasurementMode() const override;
    // Takes a CvPtr<CvList> as well as a CvPtr<ICvList> as its answer, as do the other members
    // returning an ICvList.
    CvPtr<ICvList> MeasurementModeList() const override;
    int32_t TraceCount() const override;
    CvPtr<ICvTraceSetupList> Traces() const override;
    int32_t ColumnCount() const override;
    int32_t TracePointCount(int32_t curve) const override;
    CvScanData ScanData() const override;
    // ScanValue, recorded under that name.
    double ReadScanValue(int32_t point, int32_t column) const override;
    CvScanColumns ScanColumns() const override;
    double TraceLevel(int32_t trace, int32_t point) const override;
    int32_t PointIndexAt(double frequency) const override;
    bool SegmentTraceData(double start, double stop) const override;
    CvPtr<ICvSubrangeList> Subranges() const override;
    bool HasReference() const override;
    void CopyTraceToReference() override;
    void ClearReference() override;
    bool IsLisnMeasurement() const override;
    QString LevelUnit() const override;
    CvPtr<ICvLimitLineList> LimitLines() const override;
    QString TransducerName() const override;
    QString TransducerBreakText(int32_t index) const override;
    bool LogFrequencyAxis() const override;
    bool LogLevelAxis() const override;

    int32_t YAxisMode() const override;
    void setYAxisMode(int32_t mode) override;
    double YAxisMinimum() const override;
    double YAxisMaximum() const override;
    void SetYAxisRange(double minimum, double maximum) override;

    CvPtr<ICvPointList> PeakList() const override;
    int32_t PeakListMode() const override;
    // An int literal is enough as an answer and is narrowed to 16 bits.
    int16_t PeakListSortColumn() const override;
    void setPeakListSortColumn(int16_t column) override;
    int16_t PeakListSortOrder() const override;
    void setPeakListSortOrder(int16_t order) override;
    CvPtr<ICvAnalysisSettings> AnalysisSettings() const override;
    void PeakSearch() override;
    void AddPeak(int32_t pointIndex, int32_t trace) override;
    void DeletePeak(int32_t index) override;
    bool ExportPeakList(const QString& fileName) override;
    bool ImportPeakList(const QString& fileName) override;

    void TuneTo(double frequency, int32_t mode, bool& ok) override;
    void TuneToAnalyzer(double frequency, int32_t mode, int32_t option, bool& ok) override;
    // A short status can be given directly as a QVariantList, which is wrapped into the QVariant.
    QVariant MeasurementStatus() const override;
    QVariant TuningReadings() const override;
    CvPtr<ICvList> DemodulationList() const override;
    CvPtr<ICvList> TuneToMarkerModeList() const override;
    CvPtr<ICvList> InputAttenuationList() const override;
    CvPtr<ICvList> PreselectorModeList() const override;
    // A single answer holds for all attenuations and frequencies. PreampModeListAt is a different
    // name and needs its own.
    CvPtr<ICvList> PreampModeList(int32_t attenuation, double frequency) const override;
    CvPtr<ICvList> PreampModeListAt(int32_t attenuation, int32_t preselector, double frequency) const override;
    int32_t InputAttenuationAt(double frequency) const override;
    int32_t PreampModeAt(double frequency) const override;
    int32_t PreselectorModeAt(double frequency) const override;
    int32_t ResolutionBandwidthAt(double frequency) const override;
    int32_t RfInputAt(double frequency) const override;
    double MeasurementTimeAt(double frequency) const override;
    double SweepTimeAt(double frequency) const override;
    double MinMeasurementTime(int32_t trace, double frequency, int32_t finalDetector) const override;
    double LevelBarMinimum() const override;
    double LevelBarMaximum() const override;
    int32_t InitialiseFinalMeasurement() override;
    void TerminateFinalMeasurement() override;
    CvPtr<ICvPointList> FinalList() const override;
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

    // One answer serves every kind and row; a test that needs different texts must change the
    // answer between calls.
    QString ReportText(int32_t kind, int32_t row) const override;
    void setReportText(int32_t kind, int32_t row, const QString& text) override;
    int32_t ReportTestInfo() const override;
    void setReportTestInfo(int32_t rows) override;
    int32_t ReportInclude(int32_t index) const override;
    void setReportInclude(int32_t index, int32_t include) override;
    double ReportGraphHeight() const override;
    void setReportGraphHeight(double cm) override;
    bool ReportGraphAutoSize() const override;
    void setReportGraphAutoSize(bool on) override;

    // Not const and takes the field by reference, so an answer replaces only the returned value;
    // whatever the real object would do with the field does not happen.
    QVariant Value(ReportField& field) override;
    void setValue(ReportField& field, const QVariant& value) override;

};

// Double of the scan setup, with its own record and answers. Nothing is shared with a
// ForwardingMeasurement, so calls on the setup are counted on this object alone.
class ForwardingScanSetup : public ForwardingDocument<ICvScanSetup> {
public:
    explicit ForwardingScanSetup(CvPtr<ICvScanSetup> real);

    using ICvScanSetup::Load;
    // Both overloads have the same name before the bracket, so callCount("Load") cannot tell them
    // apart; the full entries in calls show the arguments.
    bool Load(const QString& fileName) override;
    bool Load(const QString& fileName, int32_t flags) override;
    using ICvScanSetup::Save;
    bool Save(const QString& fileName) override;
    using ICvDocument::Validate;
    bool Validate(bool flag = false) override;

    CvPtr<ICvRangeList> Ranges() const override;
    CvPtr<ICvTraceSetupList> Traces() const override;
    int32_t MeasurementMode() const override;
    // Getter and setter are separate names: while MeasurementMode has an answer, setting the mode
    // does not change what the getter returns.
    void setMeasurementMode(int32_t mode) override;
    int32_t StepMode() const override;
    void setStepMode(int32_t mode) override;
    bool AutoResolutionBandwidth() const override;
    void setAutoResolutionBandwidth(bool on) override;
    bool MinAttenuation10dB() const override;
    void setMinAttenuation10dB(bool on) override;
    int32_t ProtectiveAttenuation() const override;
    void setProtectiveAttenuation(int32_t db) override;
    int32_t TriggerMode() const override;
    void setTriggerMode(int32_t mode) override;
    int32_t XAxisType() const override;
    void setXAxisType(int32_t type) override;
    int32_t YAxisMode() const override;
    void setYAxisMode(int32_t mode) override;
    double YMinimum() const override;
    void setYMinimum(double level) override;
    double YMaximum() const override;
    void setYMaximum(double level) override;
    double FinalMeasurementTime() const override;
    void setFinalMeasurementTime(double seconds) override;
    QString TestStandard() const override;
    void setTestStandard(const QString& text) override;
    int32_t Unit() const override;
    void setUnit(int32_t unitCode) override;
    int32_t FixedUnit() const override;
    int32_t TransducerType() const override;
    void setTransducerType(int32_t type) override;
    QString TransducerFile() const override;
    void setTransducerFile(const QString& path) override;
    QString TransducerName() const override;
    int32_t IsTransducerSet() const override;
    CvPtr<ICvTransducerSet> TransducerSet() const override;
    CvPtr<ICvList> FirstLisnPhases() const override;
    CvPtr<ICvList> SecondLisnPhases() const override;
    CvPtr<ICvList> LisnPhaseColumns() const override;
    CvPtr<ICvList> MeasurementModeList() const override;
    CvPtr<ICvList> DetectorList() const override;
    CvPtr<ICvList> ResolutionBandwidthList(const QVariant& row = {}) const override;
    // Default arguments follow the static type at the call: these apply to calls made on the
    // double, while calls through an interface pointer use the defaults declared in the interface.
    CvPtr<ICvList> PreampList(const QVariant& row = {}, double startFrequency = kUndefinedValue) const override;
    CvPtr<ICvList> AttenuationList() const override;
    CvPtr<ICvList> PreselectorList() const override;
    CvPtr<ICvList> InputList() const override;
    CvPtr<ICvList> StepModeList() const override;
    CvPtr<ICvList> TriggerModeList() const override;
    CvPtr<ICvList> XAxisTypeList() const override;
    CvPtr<ICvList> YAxisModeList() const override;
    CvPtr<ICvList> UnitList() const override;
    CvPtr<ICvList> TransducerTypeList() const override;
    CvPtr<ICvList> SweepPointsList() const override;
    // An answer stores one pointer, so repeated calls return the same object and not fresh copies.
    // Give a new answer before each call if the test edits the copies separately.
    CvPtr<ICvScanSetup> Clone() const override;
    void EndEdit() override;
    CvPtr<ICvScanSetup> StoredSetup() const override;
    bool ReloadRequired() const override;
    void Advise(ICvScanSetupEvents* sink) override;
    void Unadvise(ICvScanSetupEvents* sink) override;

};

} // namespace cvdata::testing
