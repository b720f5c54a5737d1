// Kinds whose implementation lands in the following commits.
#include "CvInternal.h"

namespace cvdata::detail {
[[noreturn]] static void pending(const char* what) {
    Raise(err::ObjectMissing, QString::fromLatin1(what), QStringLiteral("Factory"));
}
CvPtr<ICvReceiver> makeReceiver() { pending("Receiver"); }
CvPtr<ICvScanSetup> makeScanSetup() { pending("ScanSetup"); }
CvPtr<ICvFrequencyList> makeFrequencyList() { pending("FrequencyList"); }
CvPtr<ICvLimitLine> makeLimitLine() { pending("LimitLine"); }
CvPtr<ICvTransducerFactor> makeTransducerFactor() { pending("TransducerFactor"); }
CvPtr<ICvTransducerSet> makeTransducerSet() { pending("TransducerSet"); }
} // namespace cvdata::detail
