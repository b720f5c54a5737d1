// Feeds arbitrary bytes to the document reader of every kind.  Whatever loads
// must save and load again to the same text (the writer and the reader agree);
// a limit line or transducer factor that loads is drawn on the real chart as
// the scan graph draws its curves.
#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>

#include "ChartFeed.h"
#include "CvDocumentBase.h"
#include "CvFactory.h"
#include "ICvLimitLine.h"
#include "ICvPoint.h"
#include "ICvPointList.h"
#include "ICvTransducerFactor.h"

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

template <class Table>
void draw(const Table& t) {
    std::vector<QPointF> points;
    for (int32_t i = 1; i <= t.Points()->Count(); ++i) {
        auto p = t.Points()->Item(i);
        points.emplace_back(p->Frequency(), p->Value());
    }
    fuzz::ChartScene s;
    s.limits.emplace_back(std::move(points), t.Interpolation());
    fuzz::DrawOnChart(s);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    cvdata::fuzz::WarmUpChart();
    return 0;
}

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
        if (auto lim = std::dynamic_pointer_cast<ICvLimitLine>(doc)) draw(*lim);
        if (auto tdf = std::dynamic_pointer_cast<ICvTransducerFactor>(doc)) draw(*tdf);
    }
    return 0;
}
