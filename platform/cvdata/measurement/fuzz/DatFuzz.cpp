// Feeds arbitrary bytes to the measurement file reader: it must load or
// refuse them, never crash.  What loads must write back and load again, and
// is drawn on the real chart as the scan graph draws it.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "ChartFeed.h"
#include "CvMeasurement.h"
#include "DatCodec.h"
#include "ICvLimitLine.h"
#include "ICvLimitLineList.h"
#include "ICvPoint.h"
#include "ICvPointList.h"

namespace {

std::vector<QPointF> pointsOf(const cvdata::ICvPointList& list)
{
    std::vector<QPointF> out;
    for (int32_t i = 1; i <= list.Count(); ++i) {
        auto p = list.Item(i);
        out.emplace_back(p->Frequency(), p->Value());
    }
    return out;
}

void draw(const cvmeas::CvMeasurement& m)
{
    cvdata::fuzz::ChartScene s;
    s.logFrequency = m.LogFrequencyAxis();
    s.yMin = m.YAxisMinimum();
    s.yMax = m.YAxisMaximum();
    const cvdata::CvScanData d = m.ScanData();
    for (int32_t c = 1; c < d.columns; ++c) {
        std::vector<QPointF> curve;
        for (int32_t r = 0; r < d.rows; ++r)
            curve.emplace_back(d.at(r, 0), d.at(r, c));
        s.traces.push_back(std::move(curve));
    }
    auto limits = m.LimitLines();
    for (int32_t i = 1; i <= limits->Count(); ++i)
        s.limits.emplace_back(pointsOf(*limits->Item(i)->Points()), limits->Item(i)->Interpolation());
    s.peaks = pointsOf(*m.PeakList());
    cvdata::fuzz::DrawOnChart(s);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    cvdata::fuzz::WarmUpChart();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cvmeas::CvMeasurement m;
    cvdata::CvErrors errors;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (cvmeas::DatCodec::decode(m, bytes, QStringLiteral("fuzz.dat"), errors)) {
        const QByteArray again = cvmeas::DatCodec::encode(m);
        cvmeas::CvMeasurement m2;
        if (!cvmeas::DatCodec::decode(m2, again, QStringLiteral("again.dat"), errors))
            __builtin_trap();
        draw(m);
    } else if (errors.Count() != 1) {
        __builtin_trap();   // exactly one item per refused file
    }
    return 0;
}
