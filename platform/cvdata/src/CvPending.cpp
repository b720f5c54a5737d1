// Kinds whose implementation lands in the following commits.
#include "CvInternal.h"

namespace cvdata::detail {
[[noreturn]] static void pending(const char* what) {
    Raise(err::ObjectMissing, QString::fromLatin1(what), QStringLiteral("Factory"));
}
CvPtr<ICvReceiver> makeReceiver() { pending("Receiver"); }
CvPtr<ICvScanSetup> makeScanSetup() { pending("ScanSetup"); }
} // namespace cvdata::detail
