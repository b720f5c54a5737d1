/*
 * Stands in front of a real measurement document and a real scan setup, so that calls on them can
 * be logged, made to fail or answered from prepared values. Each forwarding member hands forward
 * three things: the name it is logged and looked up under, the text of its arguments, and a lambda
 * holding the call on m_real. The shared state is calls, the log texts in call order, and
 * m_answers, one prepared answer per name. setThrow fills m_answers, take looks an answer up and
 * uses it up, give turns it into error entries and an exception, and callCount reads the log. An
 * answer has to be in place before the call it is meant for, and names are plain strings, so a
 * misspelt one compiles but finds no match.
 */
#include "CvForwarding.h"

namespace cvdata::testing {

// Matches the whole log text, or the name up to its opening bracket. With "Load(a)",
// "LoadScanSetup(b)" and "Load(c)" in calls, asking for "Load" gives 2, because "LoadScanSetup"
// has an S where the bracket must be. Overloads share one name and are added together. A text with
// its arguments, such as "Load(a)", counts just the calls logged in exactly that form.
int ForwardingControl::callCount(const QString& member) const
{
    int n = 0;
    for (const QString& c : calls)
        if (c == member || (c.startsWith(member) && c.size() > member.size() && c.at(member.size()) == QLatin1Char('(')))
            ++n;
    return n;
}

// Prepares a failure for a member. The answer stored here is what give later turns into error
// entries and a CorvanaError. With times at 2 it serves two lookups and is then gone; at zero or
// below it stays until it is replaced, because take counts down positive values only. The name has
// to be the logged one, which for ReadScanValue is "ScanValue".
void ForwardingControl::setThrow(const QString& member, int32_t number, const QString& description,
                                 std::vector<ErrorItem> errors, int times)
{
    Answer a;
    a.raise = true;
    a.number = number;
    a.description = description;
    // The list came in by value, so moving it on leaves the caller's own list alone. These entries
    // are reported ahead of the main error given by number and description.
    a.errors = std::move(errors);
    a.times = times;
    // Assignment replaces an answer already held for this name, along with whatever was left of
    // its times. Answers for one name do not queue up, so a sequence of different failures needs a
    // new setThrow between the calls.
    m_answers[member] = std::move(a);
}

// Appends one text per call. It is const because const getters are logged too, so the log has to
// stay writable through a const object.
void ForwardingControl::record(const char* member, const QString& args) const
{
    const QString name = QString::fromLatin1(member);
    // The test is for a null string, not an empty one. Members without parameters pass QString(),
    // which is null, and are logged as the bare name "Stop". An empty but non-null text would give
    // "Stop()", which callCount("Stop") still counts but a comparison with "Stop" would miss.
    calls << (args.isNull() ? name : name + QLatin1Char('(') + args + QLatin1Char(')'));
}

// Looks up the answer for a member and uses up one of its times; nullopt means none is set. Each
// lookup counts, so calling it twice for one forwarded call would consume two. Like record it
// changes state although it is const.
std::optional<ForwardingControl::Answer> ForwardingControl::take(const char* member) const
{
    const auto it = m_answers.find(QString::fromLatin1(member));
    if (it == m_answers.end())
        return std::nullopt;
    // Copied before the countdown, since the erase below destroys the stored answer and leaves the
    // iterator invalid. The copy therefore still carries the count from before this use.
    Answer a = it->second;
    // The first half of the test keeps lasting answers out of the countdown: with times at 0
    // nothing is decremented and nothing erased. With times at 2 the first call leaves 1, the
    // second reaches 0 and erases the entry, and the third finds none.
    if (it->second.times > 0 && --it->second.times == 0)
        m_answers.erase(it);
    return a;
}

// Plays out an answer's error side. The extra entries go to the error collection first, then the
// main error, then the exception, so a catcher finds the collection already filled. An answer that
// does not raise can still leave entries behind, in which case this returns normally.
void ForwardingControl::give(const char* member, const Answer& a) const
{
    // One source text serves the entries and the exception alike, so both name the same origin.
    // For an object named "ScanSetup" and the member "Load" it reads "XCvData.ScanSetup.Load".
    const QString source = QStringLiteral("XCvData.") + m_objectName + QLatin1Char('.') + QString::fromLatin1(member);
    // May be null. The entries are then skipped, but a raising answer still throws.
    CvPtr<ICvErrors> errors = answerErrors();
    if (errors)
        for (const ErrorItem& e : a.errors)
            errors->Add(e.number, source, e.description);
    if (!a.raise)
        return;
    // Added after the extra entries, so the error that is also thrown is the last one in the
    // collection.
    if (errors)
        errors->Add(a.number, source, a.description);
    throw corvana::CorvanaError(a.number, a.description, source);
}

// Reports a mistake in the test's own setup, an answer whose type does not fit the member's return
// type. It throws std::logic_error with the member's name in the text and touches neither the log
// nor the error collection, so it does not look like an error prepared with setThrow.
void ForwardingControl::wrongType(const char* member)
{
    throw std::logic_error(std::string("ForwardingControl: the answer set for ") + member
                           + " is not of the type the member returns");
}

// Takes over the caller's shared pointer by move; the members below reach the real document
// through m_real without a null check, so a real one is needed before a call is passed on.
ForwardingMeasurement::ForwardingMeasurement(CvPtr<ICvMeasurement> real)
    : ForwardingDocument(std::move(real), "Measurement")
{
}


// The pointer is a raw one and ownership does not change hands. The return type is spelled out in
// the template argument, here and in the other members, so the lambda's result and the member's
// result are the same type.
ICvCallBack* ForwardingMeasurement::CallBack() const
{
    return forward<ICvCallBack*>("CallBack", QString(), [&] { return m_real->CallBack(); });
}

// Same arrangement as for the measurement, under the object name "ScanSetup".
ForwardingScanSetup::ForwardingScanSetup(CvPtr<ICvScanSetup> real)
    : ForwardingDocument(std::move(real), "ScanSetup")
{
}










// The argument text is built from fileName before forward runs, so the log entry does not depend
// on what the real load does.
bool ForwardingMeasurement::Load(const QString& fileName)
{
    return forward<bool>("Load", args(fileName), [&] { return m_real->Load(fileName); });
}

bool ForwardingMeasurement::Save(const QString& fileName)
{
    return forward<bool>("Save", args(fileName), [&] { return m_real->Save(fileName); });
}

// Shares the name "Save" with the one-argument overload. An answer set for "Save" thus serves
// whichever overload is called first, and callCount("Save") adds both up; only the argument text
// tells them apart. If forward throws, result keeps the value the caller had in it.
void ForwardingMeasurement::Save(const QString& fileName, bool flag, bool& result)
{
    // The lambda turns the reference parameter into a return value. That lets this overload go
    // through the same forward<bool> path as the other one, with a bool as the answer type for
    // both.
    result = forward<bool>("Save", args(fileName, flag), [&] {
        // Starts as false so that the returned value is defined even if the real call does not
        // write to it.
        bool r = false;
        m_real->Save(fileName, flag, r);
        return r;
    });
}

bool ForwardingMeasurement::Validate(bool flag)
{
    return forward<bool>("Validate", args(flag), [&] { return m_real->Validate(flag); });
}

bool ForwardingMeasurement::LoadScanSetup(const QString& fileName)
{
    return forward<bool>("LoadScanSetup", args(fileName), [&] { return m_real->LoadScanSetup(fileName); });
}

// The lambda returns the real document's own setup, not one wrapped in a ForwardingScanSetup here.
// Calls made directly on that real setup do not pass through the members of this class.
CvPtr<ICvScanSetup> ForwardingMeasurement::ScanSetup(int32_t which) const
{
    return forward<CvPtr<ICvScanSetup>>("ScanSetup", args(which), [&] { return m_real->ScanSetup(which); });
}

// The sink is handed to the real document as it is, with no adapter in between. Events the real
// document raises on it therefore go straight to the sink and are not logged by this member.
void ForwardingMeasurement::Advise(ICvMeasurementEvents* sink)
{
    forward<void>("Advise", args(sink), [&] { m_real->Advise(sink); });
}

// Passes on the same pointer Advise was given, so the real document can match the two by address.
// An adapter put around the sink in one of them would have to be used in the other as well.
void ForwardingMeasurement::Unadvise(ICvMeasurementEvents* sink)
{
    forward<void>("Unadvise", args(sink), [&] { m_real->Unadvise(sink); });
}

// Logged as "setCallBack", apart from the getter's "CallBack". callCount compares from the start
// of the text, so asking for one does not count the other. The other getter and setter pairs work
// the same way.
void ForwardingMeasurement::setCallBack(ICvCallBack* callBack)
{
    forward<void>("setCallBack", args(callBack), [&] { m_real->setCallBack(callBack); });
}

int32_t ForwardingMeasurement::AvailableActions() const
{
    return forward<int32_t>("AvailableActions", QString(), [&] { return m_real->AvailableActions(); });
}

int32_t ForwardingMeasurement::ScanState() const
{
    return forward<int32_t>("ScanState", QString(), [&] { return m_real->ScanState(); });
}

int32_t ForwardingMeasurement::ScanMode() const
{
    return forward<int32_t>("ScanMode", QString(), [&] { return m_real->ScanMode(); });
}

// To make changing the mode fail, the answer has to be set for "setScanMode"; one set for
// "ScanMode" belongs to the getter.
void ForwardingMeasurement::setScanMode(int32_t mode)
{
    forward<void>("setScanMode", args(mode), [&] { m_real->setScanMode(mode); });
}

int32_t ForwardingMeasurement::InitialisePrescan()
{
    return forward<int32_t>("InitialisePrescan", QString(), [&] { return m_real->InitialisePrescan(); });
}

// With void as the type there is no value to hand back, so a prepared answer can matter here only
// through its error entries and its exception.
void ForwardingMeasurement::StartPrescan()
{
    forward<void>("StartPrescan", QString(), [&] { m_real->StartPrescan(); });
}

void ForwardingMeasurement::Pause()
{
    forward<void>("Pause", QString(), [&] { m_real->Pause(); });
}

void ForwardingMeasurement::Continue(int32_t mode)
{
    forward<void>("Continue", args(mode), [&] { m_real->Continue(mode); });
}

void ForwardingMeasurement::Stop()
{
    forward<void>("Stop", QString(), [&] { m_real->Stop(); });
}

void ForwardingMeasurement::TerminatePrescan()
{
    forward<void>("TerminatePrescan", QString(), [&] { m_real->TerminatePrescan(); });
}

bool ForwardingMeasurement::PrescanCompleted() const
{
    return forward<bool>("PrescanCompleted", QString(), [&] { return m_real->PrescanCompleted(); });
}

bool ForwardingMeasurement::HasPrescan() const
{
    return forward<bool>("HasPrescan", QString(), [&] { return m_real->HasPrescan(); });
}

double ForwardingMeasurement::StartFrequency() const
{
    return forward<double>("StartFrequency", QString(), [&] { return m_real->StartFrequency(); });
}

double ForwardingMeasurement::StopFrequency() const
{
    return forward<double>("StopFrequency", QString(), [&] { return m_real->StopFrequency(); });
}

int32_t ForwardingMeasurement::MeasurementMode() const
{
    return forward<int32_t>("MeasurementMode", QString(), [&] { return m_real->MeasurementMode(); });
}

CvPtr<ICvList> ForwardingMeasurement::MeasurementModeList() const
{
    return forward<CvPtr<ICvList>>("MeasurementModeList", QString(), [&] { return m_real->MeasurementModeList(); });
}

int32_t ForwardingMeasurement::TraceCount() const
{
    return forward<int32_t>("TraceCount", QString(), [&] { return m_real->TraceCount(); });
}

// The list comes from the real document. Changing an entry through it acts on that list directly
// and leaves no trace in this object's log.
CvPtr<ICvTraceSetupList> ForwardingMeasurement::Traces() const
{
    return forward<CvPtr<ICvTraceSetupList>>("Traces", QString(), [&] { return m_real->Traces(); });
}

int32_t ForwardingMeasurement::ColumnCount() const
{
    return forward<int32_t>("ColumnCount", QString(), [&] { return m_real->ColumnCount(); });
}

int32_t ForwardingMeasurement::TracePointCount(int32_t curve) const
{
    return forward<int32_t>("TracePointCount", args(curve), [&] { return m_real->TracePointCount(curve); });
}

CvScanData ForwardingMeasurement::ScanData() const
{
    return forward<CvScanData>("ScanData", QString(), [&] { return m_real->ScanData(); });
}

// Logged and looked up as "ScanValue", and it calls ScanValue on the real document, not
// ReadScanValue. A test therefore has to use "ScanValue" with setThrow and callCount; the name of
// this method would find nothing.
double ForwardingMeasurement::ReadScanValue(int32_t point, int32_t column) const
{
    return forward<double>("ScanValue", args(point, column), [&] { return m_real->ScanValue(point, column); });
}

CvScanColumns ForwardingMeasurement::ScanColumns() const
{
    return forward<CvScanColumns>("ScanColumns", QString(), [&] { return m_real->ScanColumns(); });
}

// The trace comes first and the point second, the reverse of ReadScanValue's point and column.
// Both are int32_t, so a swap compiles: trace 1 at point 12 is (1, 12) here, while column 1 at
// point 12 is (12, 1) there.
double ForwardingMeasurement::TraceLevel(int32_t trace, int32_t point) const
{
    return forward<double>("TraceLevel", args(trace, point), [&] { return m_real->TraceLevel(trace, point); });
}

int32_t ForwardingMeasurement::PointIndexAt(double frequency) const
{
    return forward<int32_t>("PointIndexAt", args(frequency), [&] { return m_real->PointIndexAt(frequency); });
}

bool ForwardingMeasurement::SegmentTraceData(double start, double stop) const
{
    return forward<bool>("SegmentTraceData", args(start, stop), [&] { return m_real->SegmentTraceData(start, stop); });
}

CvPtr<ICvSubrangeList> ForwardingMeasurement::Subranges() const
{
    return forward<CvPtr<ICvSubrangeList>>("Subranges", QString(), [&] { return m_real->Subranges(); });
}

bool ForwardingMeasurement::HasReference() const
{
    return forward<bool>("HasReference", QString(), [&] { return m_real->HasReference(); });
}

void ForwardingMeasurement::CopyTraceToReference()
{
    forward<void>("CopyTraceToReference", QString(), [&] { m_real->CopyTraceToReference(); });
}

void ForwardingMeasurement::ClearReference()
{
    forward<void>("ClearReference", QString(), [&] { m_real->ClearReference(); });
}

bool ForwardingMeasurement::IsLisnMeasurement() const
{
    return forward<bool>("IsLisnMeasurement", QString(), [&] { return m_real->IsLisnMeasurement(); });
}

QString ForwardingMeasurement::LevelUnit() const
{
    return forward<QString>("LevelUnit", QString(), [&] { return m_real->LevelUnit(); });
}

CvPtr<ICvLimitLineList> ForwardingMeasurement::LimitLines() const
{
    return forward<CvPtr<ICvLimitLineList>>("LimitLines", QString(), [&] { return m_real->LimitLines(); });
}

QString ForwardingMeasurement::TransducerName() const
{
    return forward<QString>("TransducerName", QString(), [&] { return m_real->TransducerName(); });
}

QString ForwardingMeasurement::TransducerBreakText(int32_t index) const
{
    return forward<QString>("TransducerBreakText", args(index), [&] { return m_real->TransducerBreakText(index); });
}

bool ForwardingMeasurement::LogFrequencyAxis() const
{
    return forward<bool>("LogFrequencyAxis", QString(), [&] { return m_real->LogFrequencyAxis(); });
}

bool ForwardingMeasurement::LogLevelAxis() const
{
    return forward<bool>("LogLevelAxis", QString(), [&] { return m_real->LogLevelAxis(); });
}

int32_t ForwardingMeasurement::YAxisMode() const
{
    return forward<int32_t>("YAxisMode", QString(), [&] { return m_real->YAxisMode(); });
}

void ForwardingMeasurement::setYAxisMode(int32_t mode)
{
    forward<void>("setYAxisMode", args(mode), [&] { m_real->setYAxisMode(mode); });
}

double ForwardingMeasurement::YAxisMinimum() const
{
    return forward<double>("YAxisMinimum", QString(), [&] { return m_real->YAxisMinimum(); });
}

double ForwardingMeasurement::YAxisMaximum() const
{
    return forward<double>("YAxisMaximum", QString(), [&] { return m_real->YAxisMaximum(); });
}

// Both ends travel in one call and give one log entry, so a test sees the pair together and not as
// two separate setters.
void ForwardingMeasurement::SetYAxisRange(double minimum, double maximum)
{
    forward<void>("SetYAxisRange", args(minimum, maximum), [&] { m_real->SetYAxisRange(minimum, maximum); });
}

CvPtr<ICvPointList> ForwardingMeasurement::PeakList() const
{
    return forward<CvPtr<ICvPointList>>("PeakList", QString(), [&] { return m_real->PeakList(); });
}

int32_t ForwardingMeasurement::PeakListMode() const
{
    return forward<int32_t>("PeakListMode", QString(), [&] { return m_real->PeakListMode(); });
}

// Forwarded as int16_t, not int32_t as the other codes and counts are. Keep the template argument
// in step with the return type, since wrongType exists for answers of another type.
int16_t ForwardingMeasurement::PeakListSortColumn() const
{
    return forward<int16_t>("PeakListSortColumn", QString(), [&] { return m_real->PeakListSortColumn(); });
}

void ForwardingMeasurement::setPeakListSortColumn(int16_t column)
{
    forward<void>("setPeakListSortColumn", args(column), [&] { m_real->setPeakListSortColumn(column); });
}

int16_t ForwardingMeasurement::PeakListSortOrder() const
{
    return forward<int16_t>("PeakListSortOrder", QString(), [&] { return m_real->PeakListSortOrder(); });
}

void ForwardingMeasurement::setPeakListSortOrder(int16_t order)
{
    forward<void>("setPeakListSortOrder", args(order), [&] { m_real->setPeakListSortOrder(order); });
}

CvPtr<ICvAnalysisSettings> ForwardingMeasurement::AnalysisSettings() const
{
    return forward<CvPtr<ICvAnalysisSettings>>("AnalysisSettings", QString(), [&] { return m_real->AnalysisSettings(); });
}

void ForwardingMeasurement::PeakSearch()
{
    forward<void>("PeakSearch", QString(), [&] { m_real->PeakSearch(); });
}

void ForwardingMeasurement::AddPeak(int32_t pointIndex, int32_t trace)
{
    forward<void>("AddPeak", args(pointIndex, trace), [&] { m_real->AddPeak(pointIndex, trace); });
}

void ForwardingMeasurement::DeletePeak(int32_t index)
{
    forward<void>("DeletePeak", args(index), [&] { m_real->DeletePeak(index); });
}

bool ForwardingMeasurement::ExportPeakList(const QString& fileName)
{
    return forward<bool>("ExportPeakList", args(fileName), [&] { return m_real->ExportPeakList(fileName); });
}

bool ForwardingMeasurement::ImportPeakList(const QString& fileName)
{
    return forward<bool>("ImportPeakList", args(fileName), [&] { return m_real->ImportPeakList(fileName); });
}

// Follows the pattern of the three-argument Save: the real call's reference parameter becomes the
// lambda's return value. ok is written only after forward has returned, so an exception leaves it
// as it was.
void ForwardingMeasurement::TuneTo(double frequency, int32_t mode, bool& ok)
{
    ok = forward<bool>("TuneTo", args(frequency, mode), [&] {
        bool r = false;
        m_real->TuneTo(frequency, mode, r);
        return r;
    });
}

// Has a name of its own and so its own answers and count. callCount("TuneTo") leaves these calls
// out, because the character after "TuneTo" is an A and not a bracket.
void ForwardingMeasurement::TuneToAnalyzer(double frequency, int32_t mode, int32_t option, bool& ok)
{
    ok = forward<bool>("TuneToAnalyzer", args(frequency, mode, option), [&] {
        bool r = false;
        m_real->TuneToAnalyzer(frequency, mode, option, r);
        return r;
    });
}

// The QVariant is passed through without a look at what it holds, so an invalid one reaches the
// caller unchanged.
QVariant ForwardingMeasurement::MeasurementStatus() const
{
    return forward<QVariant>("MeasurementStatus", QString(), [&] { return m_real->MeasurementStatus(); });
}

QVariant ForwardingMeasurement::TuningReadings() const
{
    return forward<QVariant>("TuningReadings", QString(), [&] { return m_real->TuningReadings(); });
}

CvPtr<ICvList> ForwardingMeasurement::DemodulationList() const
{
    return forward<CvPtr<ICvList>>("DemodulationList", QString(), [&] { return m_real->DemodulationList(); });
}

CvPtr<ICvList> ForwardingMeasurement::TuneToMarkerModeList() const
{
    return forward<CvPtr<ICvList>>("TuneToMarkerModeList", QString(), [&] { return m_real->TuneToMarkerModeList(); });
}

CvPtr<ICvList> ForwardingMeasurement::InputAttenuationList() const
{
    return forward<CvPtr<ICvList>>("InputAttenuationList", QString(), [&] { return m_real->InputAttenuationList(); });
}

CvPtr<ICvList> ForwardingMeasurement::PreselectorModeList() const
{
    return forward<CvPtr<ICvList>>("PreselectorModeList", QString(), [&] { return m_real->PreselectorModeList(); });
}

CvPtr<ICvList> ForwardingMeasurement::PreampModeList(int32_t attenuation, double frequency) const
{
    return forward<CvPtr<ICvList>>("PreampModeList", args(attenuation, frequency), [&] { return m_real->PreampModeList(attenuation, frequency); });
}

// Takes the preselector between the attenuation and the frequency, where PreampModeList has no
// such parameter. It has its own name in the log, so answers for the two are set separately.
CvPtr<ICvList> ForwardingMeasurement::PreampModeListAt(int32_t attenuation, int32_t preselector, double frequency) const
{
    return forward<CvPtr<ICvList>>("PreampModeListAt", args(attenuation, preselector, frequency), [&] { return m_real->PreampModeListAt(attenuation, preselector, frequency); });
}

int32_t ForwardingMeasurement::InputAttenuationAt(double frequency) const
{
    return forward<int32_t>("InputAttenuationAt", args(frequency), [&] { return m_real->InputAttenuationAt(frequency); });
}

int32_t ForwardingMeasurement::PreampModeAt(double frequency) const
{
    return forward<int32_t>("PreampModeAt", args(frequency), [&] { return m_real->PreampModeAt(frequency); });
}

int32_t ForwardingMeasurement::PreselectorModeAt(double frequency) const
{
    return forward<int32_t>("PreselectorModeAt", args(frequency), [&] { return m_real->PreselectorModeAt(frequency); });
}

int32_t ForwardingMeasurement::ResolutionBandwidthAt(double frequency) const
{
    return forward<int32_t>("ResolutionBandwidthAt", args(frequency), [&] { return m_real->ResolutionBandwidthAt(frequency); });
}

int32_t ForwardingMeasurement::RfInputAt(double frequency) const
{
    return forward<int32_t>("RfInputAt", args(frequency), [&] { return m_real->RfInputAt(frequency); });
}

double ForwardingMeasurement::MeasurementTimeAt(double frequency) const
{
    return forward<double>("MeasurementTimeAt", args(frequency), [&] { return m_real->MeasurementTimeAt(frequency); });
}

double ForwardingMeasurement::SweepTimeAt(double frequency) const
{
    return forward<double>("SweepTimeAt", args(frequency), [&] { return m_real->SweepTimeAt(frequency); });
}

// The frequency sits between two integers. The conversions between int and double are implicit, so
// a wrong order would compile and merely pass on wrong numbers.
double ForwardingMeasurement::MinMeasurementTime(int32_t trace, double frequency, int32_t finalDetector) const
{
    return forward<double>("MinMeasurementTime", args(trace, frequency, finalDetector), [&] { return m_real->MinMeasurementTime(trace, frequency, finalDetector); });
}

double ForwardingMeasurement::LevelBarMinimum() const
{
    return forward<double>("LevelBarMinimum", QString(), [&] { return m_real->LevelBarMinimum(); });
}

double ForwardingMeasurement::LevelBarMaximum() const
{
    return forward<double>("LevelBarMaximum", QString(), [&] { return m_real->LevelBarMaximum(); });
}

int32_t ForwardingMeasurement::InitialiseFinalMeasurement()
{
    return forward<int32_t>("InitialiseFinalMeasurement", QString(), [&] { return m_real->InitialiseFinalMeasurement(); });
}

void ForwardingMeasurement::TerminateFinalMeasurement()
{
    forward<void>("TerminateFinalMeasurement", QString(), [&] { m_real->TerminateFinalMeasurement(); });
}

CvPtr<ICvPointList> ForwardingMeasurement::FinalList() const
{
    return forward<CvPtr<ICvPointList>>("FinalList", QString(), [&] { return m_real->FinalList(); });
}

// Despite reading like a getter it returns nothing and is not const: it passes the entry and the
// frequency on to the real document.
void ForwardingMeasurement::FinalStepState(int32_t entry, double frequency)
{
    forward<void>("FinalStepState", args(entry, frequency), [&] { m_real->FinalStepState(entry, frequency); });
}

// The ten parameters appear three times in the same order: in the signature, in the logged text
// and in the real call. Several neighbours are int32_t, so swapping two in one place compiles
// silently and makes the log disagree with what the real document received. Change all three
// together.
bool ForwardingMeasurement::SetupTuning(int32_t trace, double frequency, int32_t resolutionBandwidth, int32_t inputAttenuation, int32_t preampMode, int32_t preselectorMode, const QVariant& demodulation, double measurementTime, int32_t finalDetector, int32_t rfInput)
{
    return forward<bool>("SetupTuning", args(trace, frequency, resolutionBandwidth, inputAttenuation, preampMode, preselectorMode, demodulation, measurementTime, finalDetector, rfInput), [&] { return m_real->SetupTuning(trace, frequency, resolutionBandwidth, inputAttenuation, preampMode, preselectorMode, demodulation, measurementTime, finalDetector, rfInput); });
}

// Same parameters in the same order as SetupTuning, but with its own log name and its own real
// call. Neither of the two stands in for the other, so a failure prepared for one leaves the other
// working.
bool ForwardingMeasurement::SetupTuningAnalyzer(int32_t trace, double frequency, int32_t resolutionBandwidth, int32_t inputAttenuation, int32_t preampMode, int32_t preselectorMode, const QVariant& demodulation, double measurementTime, int32_t finalDetector, int32_t rfInput)
{
    return forward<bool>("SetupTuningAnalyzer", args(trace, frequency, resolutionBandwidth, inputAttenuation, preampMode, preselectorMode, demodulation, measurementTime, finalDetector, rfInput), [&] { return m_real->SetupTuningAnalyzer(trace, frequency, resolutionBandwidth, inputAttenuation, preampMode, preselectorMode, demodulation, measurementTime, finalDetector, rfInput); });
}

// Returns the real document's bool. This reports failure by value, whereas one prepared with
// setThrow comes as an exception, so a caller can be tested for both.
bool ForwardingMeasurement::MeasureFinalEntry(int32_t row, int32_t userAssisted)
{
    return forward<bool>("MeasureFinalEntry", args(row, userAssisted), [&] { return m_real->MeasureFinalEntry(row, userAssisted); });
}

bool ForwardingMeasurement::MeasureFinalEntryAnalyzer(int32_t row, int32_t userAssisted)
{
    return forward<bool>("MeasureFinalEntryAnalyzer", args(row, userAssisted), [&] { return m_real->MeasureFinalEntryAnalyzer(row, userAssisted); });
}

void ForwardingMeasurement::CommitFinalEntry(int32_t index)
{
    forward<void>("CommitFinalEntry", args(index), [&] { m_real->CommitFinalEntry(index); });
}

bool ForwardingMeasurement::SetupFinalMeasurement(int32_t mode)
{
    return forward<bool>("SetupFinalMeasurement", args(mode), [&] { return m_real->SetupFinalMeasurement(mode); });
}

void ForwardingMeasurement::ClearFinalResults()
{
    forward<void>("ClearFinalResults", QString(), [&] { m_real->ClearFinalResults(); });
}

QString ForwardingMeasurement::ReportText(int32_t kind, int32_t row) const
{
    return forward<QString>("ReportText", args(kind, row), [&] { return m_real->ReportText(kind, row); });
}

// The text is part of the log entry. Brackets in it do not disturb callCount when that is asked
// for the bare name, since it looks no further than the first character after the name.
void ForwardingMeasurement::setReportText(int32_t kind, int32_t row, const QString& text)
{
    forward<void>("setReportText", args(kind, row, text), [&] { m_real->setReportText(kind, row, text); });
}

int32_t ForwardingMeasurement::ReportTestInfo() const
{
    return forward<int32_t>("ReportTestInfo", QString(), [&] { return m_real->ReportTestInfo(); });
}

void ForwardingMeasurement::setReportTestInfo(int32_t rows)
{
    forward<void>("setReportTestInfo", args(rows), [&] { m_real->setReportTestInfo(rows); });
}

int32_t ForwardingMeasurement::ReportInclude(int32_t index) const
{
    return forward<int32_t>("ReportInclude", args(index), [&] { return m_real->ReportInclude(index); });
}

void ForwardingMeasurement::setReportInclude(int32_t index, int32_t include)
{
    forward<void>("setReportInclude", args(index, include), [&] { m_real->setReportInclude(index, include); });
}

double ForwardingMeasurement::ReportGraphHeight() const
{
    return forward<double>("ReportGraphHeight", QString(), [&] { return m_real->ReportGraphHeight(); });
}

void ForwardingMeasurement::setReportGraphHeight(double cm)
{
    forward<void>("setReportGraphHeight", args(cm), [&] { m_real->setReportGraphHeight(cm); });
}

bool ForwardingMeasurement::ReportGraphAutoSize() const
{
    return forward<bool>("ReportGraphAutoSize", QString(), [&] { return m_real->ReportGraphAutoSize(); });
}

void ForwardingMeasurement::setReportGraphAutoSize(bool on)
{
    forward<void>("setReportGraphAutoSize", args(on), [&] { m_real->setReportGraphAutoSize(on); });
}

// The field is passed on by reference, so a change the real document makes to it reaches the
// caller.
QVariant ForwardingMeasurement::Value(ReportField& field)
{
    // Name and Index are turned into text before the lambda can run, so the log shows the field as
    // the caller asked for it, even if the real call alters it.
    return forward<QVariant>("Value", args(field.Name, field.Index), [&] { return m_real->Value(field); });
}

// Logs the value after the field's name and index, again as they were on entry. The field stays a
// reference all the way to the real document.
void ForwardingMeasurement::setValue(ReportField& field, const QVariant& value)
{
    forward<void>("setValue", args(field.Name, field.Index, value), [&] { m_real->setValue(field, value); });
}











// Shares the log name "Load" with the overload that takes flags. An answer set to last for one
// call is used up by whichever overload comes first.
bool ForwardingScanSetup::Load(const QString& fileName)
{
    return forward<bool>("Load", args(fileName), [&] { return m_real->Load(fileName); });
}

// Calls the real two-argument Load and does not go through the overload above, so one call gives
// one log entry and uses up one answer. The flags appear in the argument text, which is how a test
// can tell the overloads apart.
bool ForwardingScanSetup::Load(const QString& fileName, int32_t flags)
{
    return forward<bool>("Load", args(fileName, flags), [&] { return m_real->Load(fileName, flags); });
}

bool ForwardingScanSetup::Save(const QString& fileName)
{
    return forward<bool>("Save", args(fileName), [&] { return m_real->Save(fileName); });
}

bool ForwardingScanSetup::Validate(bool flag)
{
    return forward<bool>("Validate", args(flag), [&] { return m_real->Validate(flag); });
}

// Handed out as the real setup returns it, so edits made through the list bypass this object's
// log. Only the fetching of the list is seen here.
CvPtr<ICvRangeList> ForwardingScanSetup::Ranges() const
{
    return forward<CvPtr<ICvRangeList>>("Ranges", QString(), [&] { return m_real->Ranges(); });
}

CvPtr<ICvTraceSetupList> ForwardingScanSetup::Traces() const
{
    return forward<CvPtr<ICvTraceSetupList>>("Traces", QString(), [&] { return m_real->Traces(); });
}

int32_t ForwardingScanSetup::MeasurementMode() const
{
    return forward<int32_t>("MeasurementMode", QString(), [&] { return m_real->MeasurementMode(); });
}

// The code is passed on without a range check; accepting or refusing it is left to the real setup.
void ForwardingScanSetup::setMeasurementMode(int32_t mode)
{
    forward<void>("setMeasurementMode", args(mode), [&] { m_real->setMeasurementMode(mode); });
}

int32_t ForwardingScanSetup::StepMode() const
{
    return forward<int32_t>("StepMode", QString(), [&] { return m_real->StepMode(); });
}

void ForwardingScanSetup::setStepMode(int32_t mode)
{
    forward<void>("setStepMode", args(mode), [&] { m_real->setStepMode(mode); });
}

bool ForwardingScanSetup::AutoResolutionBandwidth() const
{
    return forward<bool>("AutoResolutionBandwidth", QString(), [&] { return m_real->AutoResolutionBandwidth(); });
}

void ForwardingScanSetup::setAutoResolutionBandwidth(bool on)
{
    forward<void>("setAutoResolutionBandwidth", args(on), [&] { m_real->setAutoResolutionBandwidth(on); });
}

bool ForwardingScanSetup::MinAttenuation10dB() const
{
    return forward<bool>("MinAttenuation10dB", QString(), [&] { return m_real->MinAttenuation10dB(); });
}

void ForwardingScanSetup::setMinAttenuation10dB(bool on)
{
    forward<void>("setMinAttenuation10dB", args(on), [&] { m_real->setMinAttenuation10dB(on); });
}

int32_t ForwardingScanSetup::ProtectiveAttenuation() const
{
    return forward<int32_t>("ProtectiveAttenuation", QString(), [&] { return m_real->ProtectiveAttenuation(); });
}

void ForwardingScanSetup::setProtectiveAttenuation(int32_t db)
{
    forward<void>("setProtectiveAttenuation", args(db), [&] { m_real->setProtectiveAttenuation(db); });
}

int32_t ForwardingScanSetup::TriggerMode() const
{
    return forward<int32_t>("TriggerMode", QString(), [&] { return m_real->TriggerMode(); });
}

void ForwardingScanSetup::setTriggerMode(int32_t mode)
{
    forward<void>("setTriggerMode", args(mode), [&] { m_real->setTriggerMode(mode); });
}

int32_t ForwardingScanSetup::XAxisType() const
{
    return forward<int32_t>("XAxisType", QString(), [&] { return m_real->XAxisType(); });
}

void ForwardingScanSetup::setXAxisType(int32_t type)
{
    forward<void>("setXAxisType", args(type), [&] { m_real->setXAxisType(type); });
}

int32_t ForwardingScanSetup::YAxisMode() const
{
    return forward<int32_t>("YAxisMode", QString(), [&] { return m_real->YAxisMode(); });
}

void ForwardingScanSetup::setYAxisMode(int32_t mode)
{
    forward<void>("setYAxisMode", args(mode), [&] { m_real->setYAxisMode(mode); });
}

double ForwardingScanSetup::YMinimum() const
{
    return forward<double>("YMinimum", QString(), [&] { return m_real->YMinimum(); });
}

// Set on its own, without a comparison with the maximum, unlike the measurement's SetYAxisRange,
// which carries both ends. Moving both ends therefore takes two calls, and a failure prepared for
// one of them can leave the other already applied.
void ForwardingScanSetup::setYMinimum(double level)
{
    forward<void>("setYMinimum", args(level), [&] { m_real->setYMinimum(level); });
}

double ForwardingScanSetup::YMaximum() const
{
    return forward<double>("YMaximum", QString(), [&] { return m_real->YMaximum(); });
}

void ForwardingScanSetup::setYMaximum(double level)
{
    forward<void>("setYMaximum", args(level), [&] { m_real->setYMaximum(level); });
}

double ForwardingScanSetup::FinalMeasurementTime() const
{
    return forward<double>("FinalMeasurementTime", QString(), [&] { return m_real->FinalMeasurementTime(); });
}

void ForwardingScanSetup::setFinalMeasurementTime(double seconds)
{
    forward<void>("setFinalMeasurementTime", args(seconds), [&] { m_real->setFinalMeasurementTime(seconds); });
}

QString ForwardingScanSetup::TestStandard() const
{
    return forward<QString>("TestStandard", QString(), [&] { return m_real->TestStandard(); });
}

void ForwardingScanSetup::setTestStandard(const QString& text)
{
    forward<void>("setTestStandard", args(text), [&] { m_real->setTestStandard(text); });
}

// Deals in the integer unit code, not in the unit's text, and forwards it without translating it.
int32_t ForwardingScanSetup::Unit() const
{
    return forward<int32_t>("Unit", QString(), [&] { return m_real->Unit(); });
}

void ForwardingScanSetup::setUnit(int32_t unitCode)
{
    forward<void>("setUnit", args(unitCode), [&] { m_real->setUnit(unitCode); });
}

int32_t ForwardingScanSetup::FixedUnit() const
{
    return forward<int32_t>("FixedUnit", QString(), [&] { return m_real->FixedUnit(); });
}

int32_t ForwardingScanSetup::TransducerType() const
{
    return forward<int32_t>("TransducerType", QString(), [&] { return m_real->TransducerType(); });
}

void ForwardingScanSetup::setTransducerType(int32_t type)
{
    forward<void>("setTransducerType", args(type), [&] { m_real->setTransducerType(type); });
}

QString ForwardingScanSetup::TransducerFile() const
{
    return forward<QString>("TransducerFile", QString(), [&] { return m_real->TransducerFile(); });
}

void ForwardingScanSetup::setTransducerFile(const QString& path)
{
    forward<void>("setTransducerFile", args(path), [&] { m_real->setTransducerFile(path); });
}

QString ForwardingScanSetup::TransducerName() const
{
    return forward<QString>("TransducerName", QString(), [&] { return m_real->TransducerName(); });
}

// Returns int32_t although it reads like a yes or no question, so an answer for it has to be an
// int32_t and not a bool.
int32_t ForwardingScanSetup::IsTransducerSet() const
{
    return forward<int32_t>("IsTransducerSet", QString(), [&] { return m_real->IsTransducerSet(); });
}

// Not mixed up with IsTransducerSet in the counts: callCount compares from the first character,
// and that name begins with "Is".
CvPtr<ICvTransducerSet> ForwardingScanSetup::TransducerSet() const
{
    return forward<CvPtr<ICvTransducerSet>>("TransducerSet", QString(), [&] { return m_real->TransducerSet(); });
}

CvPtr<ICvList> ForwardingScanSetup::FirstLisnPhases() const
{
    return forward<CvPtr<ICvList>>("FirstLisnPhases", QString(), [&] { return m_real->FirstLisnPhases(); });
}

CvPtr<ICvList> ForwardingScanSetup::SecondLisnPhases() const
{
    return forward<CvPtr<ICvList>>("SecondLisnPhases", QString(), [&] { return m_real->SecondLisnPhases(); });
}

CvPtr<ICvList> ForwardingScanSetup::LisnPhaseColumns() const
{
    return forward<CvPtr<ICvList>>("LisnPhaseColumns", QString(), [&] { return m_real->LisnPhaseColumns(); });
}

CvPtr<ICvList> ForwardingScanSetup::MeasurementModeList() const
{
    return forward<CvPtr<ICvList>>("MeasurementModeList", QString(), [&] { return m_real->MeasurementModeList(); });
}

CvPtr<ICvList> ForwardingScanSetup::DetectorList() const
{
    return forward<CvPtr<ICvList>>("DetectorList", QString(), [&] { return m_real->DetectorList(); });
}

// The row goes to the real setup as the QVariant the caller gave, with no conversion or check on
// the way.
CvPtr<ICvList> ForwardingScanSetup::ResolutionBandwidthList(const QVariant& row) const
{
    return forward<CvPtr<ICvList>>("ResolutionBandwidthList", args(row), [&] { return m_real->ResolutionBandwidthList(row); });
}

// Besides the row it needs a start frequency, and both are logged, so calls for the same row at
// different frequencies can be told apart.
CvPtr<ICvList> ForwardingScanSetup::PreampList(const QVariant& row, double startFrequency) const
{
    return forward<CvPtr<ICvList>>("PreampList", args(row, startFrequency), [&] { return m_real->PreampList(row, startFrequency); });
}

CvPtr<ICvList> ForwardingScanSetup::AttenuationList() const
{
    return forward<CvPtr<ICvList>>("AttenuationList", QString(), [&] { return m_real->AttenuationList(); });
}

CvPtr<ICvList> ForwardingScanSetup::PreselectorList() const
{
    return forward<CvPtr<ICvList>>("PreselectorList", QString(), [&] { return m_real->PreselectorList(); });
}

CvPtr<ICvList> ForwardingScanSetup::InputList() const
{
    return forward<CvPtr<ICvList>>("InputList", QString(), [&] { return m_real->InputList(); });
}

CvPtr<ICvList> ForwardingScanSetup::StepModeList() const
{
    return forward<CvPtr<ICvList>>("StepModeList", QString(), [&] { return m_real->StepModeList(); });
}

CvPtr<ICvList> ForwardingScanSetup::TriggerModeList() const
{
    return forward<CvPtr<ICvList>>("TriggerModeList", QString(), [&] { return m_real->TriggerModeList(); });
}

// Counted apart from XAxisType: after those nine letters comes an L, not a bracket. The same holds
// for the other pairs of a value and its list, such as StepMode and StepModeList.
CvPtr<ICvList> ForwardingScanSetup::XAxisTypeList() const
{
    return forward<CvPtr<ICvList>>("XAxisTypeList", QString(), [&] { return m_real->XAxisTypeList(); });
}

CvPtr<ICvList> ForwardingScanSetup::YAxisModeList() const
{
    return forward<CvPtr<ICvList>>("YAxisModeList", QString(), [&] { return m_real->YAxisModeList(); });
}

CvPtr<ICvList> ForwardingScanSetup::UnitList() const
{
    return forward<CvPtr<ICvList>>("UnitList", QString(), [&] { return m_real->UnitList(); });
}

CvPtr<ICvList> ForwardingScanSetup::TransducerTypeList() const
{
    return forward<CvPtr<ICvList>>("TransducerTypeList", QString(), [&] { return m_real->TransducerTypeList(); });
}

CvPtr<ICvList> ForwardingScanSetup::SweepPointsList() const
{
    return forward<CvPtr<ICvList>>("SweepPointsList", QString(), [&] { return m_real->SweepPointsList(); });
}

// The lambda returns the real setup's own clone and does not wrap it in a ForwardingScanSetup. The
// log and the prepared answers are not carried over here.
CvPtr<ICvScanSetup> ForwardingScanSetup::Clone() const
{
    return forward<CvPtr<ICvScanSetup>>("Clone", QString(), [&] { return m_real->Clone(); });
}

// Without parameters, so it is logged as the bare word "EndEdit". In the log its place among the
// setters shows whether an edit was closed after the changes it covers.
void ForwardingScanSetup::EndEdit()
{
    forward<void>("EndEdit", QString(), [&] { m_real->EndEdit(); });
}

// Like Clone it returns what the real setup gives, unwrapped; a test that wants to watch calls on
// the result has to wrap it itself.
CvPtr<ICvScanSetup> ForwardingScanSetup::StoredSetup() const
{
    return forward<CvPtr<ICvScanSetup>>("StoredSetup", QString(), [&] { return m_real->StoredSetup(); });
}

bool ForwardingScanSetup::ReloadRequired() const
{
    return forward<bool>("ReloadRequired", QString(), [&] { return m_real->ReloadRequired(); });
}

// The sink reaches the real setup directly, as in the measurement's Advise. This object keeps no
// list of sinks, so the sink's lifetime is a matter between the caller and the real setup.
void ForwardingScanSetup::Advise(ICvScanSetupEvents* sink)
{
    forward<void>("Advise", args(sink), [&] { m_real->Advise(sink); });
}

// If an answer prepared for "Unadvise" throws before the real call is made, the sink stays
// registered with the real setup, so a test doing this has to keep the sink alive or unregister it
// afterwards.
void ForwardingScanSetup::Unadvise(ICvScanSetupEvents* sink)
{
    forward<void>("Unadvise", args(sink), [&] { m_real->Unadvise(sink); });
}

} // namespace cvdata::testing
