// Feeds arbitrary bytes to the document reader of every kind.  Whatever loads
// must save and load again to the same text (the writer and the reader agree).
#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>

#include "CvDocumentBase.h"
#include "CvFactory.h"

using namespace cvdata;

namespace {
std::shared_ptr<detail::CvDocumentBase> make(int kind) {
    CvPtr<ICvDocument> d;
    switch (kind) {
    case 0: d = NewScanSetup(); break;
    case 1: d = NewFrequencyList(); break;
    case 2: d = NewLimitLine(); break;
    case 3: d = NewTransducerFactor(); break;
    default: d = NewTransducerSet(); break;
    }
    return std::dynamic_pointer_cast<detail::CvDocumentBase>(d);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString base = QStringLiteral("/nonexistent-fuzz-dir");
    for (int kind = 0; kind < 5; ++kind) {
        auto doc = make(kind);
        if (!doc->LoadBytes(bytes, QStringLiteral("fuzz"), base)) {
            if (doc->Errors()->Count() != 1) abort();   // exactly one item per refused file
            continue;
        }
        const QByteArray once = doc->Serialise(base);
        auto again = make(kind);
        if (!again->LoadBytes(once, QStringLiteral("again"), base)) abort();
        if (again->Serialise(base) != once) abort();
    }
    return 0;
}
