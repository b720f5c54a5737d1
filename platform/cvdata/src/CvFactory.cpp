/*
 * Creates the library's objects behind their interfaces, by function, by document kind or by class
 * name. Most come straight from functions linked in here, but measurement, subrange list and sort
 * table come from creators that must be registered first; until then asking for one raises
 * ObjectMissing. The routes by kind and by name end in the same New functions, so a registered
 * creator serves them all. The creators and the switch for receiver reachability are process-wide
 * state, held without locking.
 */
#include "CvFactory.h"

#include <optional>

#include "CvCollections.h"
#include "CvInternal.h"
#include "ICvMeasurement.h"
#include "ICvSortTable.h"
#include "ICvSubrangeList.h"

namespace cvdata {

namespace {
struct Creators {
    MeasurementCreator measurement;
    SubrangeListCreator subranges;
    SortTableCreator sortTable;
};
// A static inside a function is built on first use, so a creator can be registered during static
// initialisation of another source file, whatever the order.
Creators& creators() {
    static Creators c;
    return c;
}
[[noreturn]] void missing(const char* what) {
    Raise(err::ObjectMissing, QString::fromLatin1(what), QStringLiteral("Factory"));
}
} // namespace

CvPtr<ICvApplication> NewApplication() { return detail::makeApplication(); }
CvPtr<ICvReceiver> NewReceiver() { return detail::makeReceiver(); }
CvPtr<ICvErrors> NewErrors() { return std::make_shared<CvErrors>(); }
CvPtr<ICvList> NewList() { return std::make_shared<CvList>(); }
CvPtr<ICvUnits> NewUnits() { return detail::makeUnits(); }
CvPtr<ICvScanSetup> NewScanSetup() { return detail::makeScanSetup(); }
CvPtr<ICvFrequencyList> NewFrequencyList() { return detail::makeFrequencyList(); }
CvPtr<ICvLimitLine> NewLimitLine() { return detail::makeLimitLine(); }
CvPtr<ICvTransducerFactor> NewTransducerFactor() { return detail::makeTransducerFactor(); }
CvPtr<ICvTransducerSet> NewTransducerSet() { return detail::makeTransducerSet(); }

CvPtr<ICvMeasurement> NewMeasurement() {
    // Calling an empty std::function would throw std::bad_function_call; the test turns that into
    // an error that names the object.
    if (!creators().measurement) missing("Measurement");
    return creators().measurement();
}
CvPtr<ICvSubrangeList> NewSubrangeList() {
    if (!creators().subranges) missing("SubrangeList");
    return creators().subranges();
}
CvPtr<ICvSortTable> NewSortTable() {
    if (!creators().sortTable) missing("SortTable");
    return creators().sortTable();
}

namespace {
// Has three states: forced reachable, forced unreachable, and empty, which leaves the answer to
// the environment variable.
std::optional<bool>& reachableSwitch() {
    static std::optional<bool> on;
    return on;
}
} // namespace

void setReceiverReachable(bool reachable) { reachableSwitch() = reachable; }
void clearReceiverReachable() { reachableSwitch().reset(); }
bool ReceiverReachable() {
    if (reachableSwitch()) return *reachableSwitch();
    // Unset, blank and "0" all mean reachable. Any other text means unreachable, even "false".
    const QByteArray v = qgetenv("CORVANA_SIM_UNREACHABLE").trimmed();
    return v.isEmpty() || v == "0";
}

void setMeasurementCreator(MeasurementCreator c) { creators().measurement = std::move(c); }
void setSubrangeListCreator(SubrangeListCreator c) { creators().subranges = std::move(c); }
void setSortTableCreator(SortTableCreator c) { creators().sortTable = std::move(c); }

CvPtr<ICvDocument> NewDocument(CvDocumentKind kind) {
    switch (kind) {
    case CvDocumentKind::Measurement: return NewMeasurement();
    case CvDocumentKind::ScanSetup: return NewScanSetup();
    case CvDocumentKind::FrequencyList: return NewFrequencyList();
    case CvDocumentKind::LimitLine: return NewLimitLine();
    case CvDocumentKind::TransducerFactor: return NewTransducerFactor();
    case CvDocumentKind::TransducerSet: return NewTransducerSet();
    }
    // Reached only by a number cast to the enum that matches none of its kinds.
    Raise(err::InvalidArgument, QString::number(int(kind)), QStringLiteral("Factory.NewDocument"));
}

// The result has lost its type but still destroys the object correctly. Cast it back to exactly
// the interface that the matching New function returns; going straight to a base such as
// ICvDocument could give a wrong address.
std::shared_ptr<void> CreateObject(const QString& className) {
    QString n = className;
    // The prefix is optional and has 8 characters: "XCvData.ScanSetup" becomes "ScanSetup", then
    // "scansetup". Case is ignored throughout, but the error below shows the name as the caller
    // wrote it.
    if (n.startsWith(QLatin1String("XCvData."), Qt::CaseInsensitive)) n = n.mid(8);
    n = n.toLower();
    if (n == u"application") return NewApplication();
    if (n == u"receiver") return NewReceiver();
    if (n == u"errors") return NewErrors();
    if (n == u"list") return NewList();
    if (n == u"units") return NewUnits();
    if (n == u"scansetup") return NewScanSetup();
    if (n == u"frequencylist") return NewFrequencyList();
    if (n == u"limitline") return NewLimitLine();
    if (n == u"transducerfactor") return NewTransducerFactor();
    if (n == u"transducerset") return NewTransducerSet();
    if (n == u"measurement") return NewMeasurement();
    if (n == u"subrangelist") return NewSubrangeList();
    if (n == u"sorttable") return NewSortTable();
    Raise(err::ObjectMissing, className, QStringLiteral("Factory.CreateObject"));
}

} // namespace cvdata
