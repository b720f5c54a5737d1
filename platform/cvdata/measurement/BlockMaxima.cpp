#include "BlockMaxima.h"

#include <algorithm>

namespace cvmeas {

using cvdata::CvBlockMax;
using cvdata::kScanBlockPoints;
using cvdata::kUndefinedValue;

CvBlockMax blockMaximum(const double* values, size_t from, size_t to)
{
    CvBlockMax m;
    for (size_t i = from; i < to; ++i) {
        const double v = values[i];
        if (!(v < kUndefinedValue)) {
            if (v >= kUndefinedValue)
                continue;
            // The first-wins order of a run of offers does not carry over
            // from one block to the next when a value does not compare.
            m.point = CvBlockMax::kUnordered;
            return m;
        }
        if (m.point < 0 || v > m.level) {
            m.level = v;
            m.point = int32_t(i);
        }
    }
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
