#include "BlockMaxima.h"

#include <algorithm>
#include <limits>

namespace cvmeas {

using cvdata::CvBlockMax;
using cvdata::kScanBlockPoints;
using cvdata::kUndefinedValue;

CvBlockMax blockMaximum(const double* values, size_t from, size_t to)
{
    // The highest level first, without a branch per point (four running
    // maxima), then the first point that holds it: a run of offers keeps
    // the first point reaching the maximum.
    constexpr double none = -std::numeric_limits<double>::infinity();
    double best[4] = {none, none, none, none};
    bool any = false, unordered = false;
    size_t i = from;
    auto take = [&](double& b, double v) {
        const bool level = v < kUndefinedValue;
        any |= level;
        unordered |= v != v;
        const double w = level ? v : none;
        b = w > b ? w : b;
    };
    for (; i + 4 <= to; i += 4)
        for (size_t k = 0; k < 4; ++k)
            take(best[k], values[i + k]);
    for (; i < to; ++i)
        take(best[0], values[i]);
    CvBlockMax m;
    if (unordered) {
        // The first-wins order of a run of offers does not carry over from
        // one block to the next when a value does not compare.
        m.point = CvBlockMax::kUnordered;
        return m;
    }
    if (!any)
        return m;
    const double top = std::max(std::max(best[0], best[1]), std::max(best[2], best[3]));
    for (i = from; values[i] != top; ++i) {
    }
    m.level = values[i];   // of that point: a zero keeps its sign
    m.point = int32_t(i);
    return m;
}

void BlockMaxima::clear(size_t points)
{
    m_blocks.assign((points + kScanBlockPoints - 1) / kScanBlockPoints, CvBlockMax{});
}

void BlockMaxima::assign(const double* values, size_t points)
{
    m_blocks.resize((points + kScanBlockPoints - 1) / kScanBlockPoints);
    update(values, points, 0, points);
}

void BlockMaxima::update(const double* values, size_t points, size_t from, size_t to)
{
    to = std::min(to, points);
    for (size_t b = from / kScanBlockPoints; b * kScanBlockPoints < to && b < m_blocks.size(); ++b)
        m_blocks[b] = blockMaximum(values, b * kScanBlockPoints, std::min(points, (b + 1) * kScanBlockPoints));
}

} // namespace cvmeas
