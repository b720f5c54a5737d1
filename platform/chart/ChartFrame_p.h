#pragma once
// The chart's curves and symbols mapped to pixels, kept until something
// changes.  A pan only moves the axis range: the axis units of every curve
// (log10 on a log axis) stay cached, and re-mapping is one multiply-add per
// point.
#include "Chart.h"
#include "ChartAxisMath.h"

#include <QFont>
#include <QHash>
#include <QPolygonF>
#include <QRect>
#include <vector>

namespace corvana::chart {

struct MappedSeries {
    const ChartSeries* series = nullptr;
    std::vector<QPolygonF> runs; // unbroken pieces inside the clip rectangle, on whole pixels
};

struct MappedSymbol {
    const ChartMarker* marker = nullptr;
    QPointF pos;
};

struct SeriesUnits {
    quint64 version = 0;
    bool xlog = false, ylog = false;
    std::vector<QPointF> units; // NaN where the point has no value
    bool seen = false;
};

// A text table cell's font and padding, for measuring and drawing alike:
// bold for format bit 16 or font 1.
inline QFont CellFontFor(const QFont& base, int format, int font)
{
    QFont f = base;
    if ((format & 16) || font == 1)
        f.setBold(true);
    return f;
}
constexpr int kCellPadX = 3;
constexpr int kCellPadY = 1;

class ChartFrameCache {
public:
    bool valid = false;
    QRect plot;
    axis::AxisMap xmap, ymap;
    std::vector<MappedSeries> limits;
    std::vector<MappedSeries> traces;
    std::vector<MappedSymbol> symbols; // in drawing order
    QHash<const ChartSeries*, SeriesUnits> units;
};

} // namespace corvana::chart
