#pragma once
// The per-block maxima of a level column (CvBlockMax), kept beside the
// column by whoever writes it: every writer of the column updates the blocks
// it touched while they are still in the cache.
#include <cstddef>
#include <vector>

#include "CvTypes.h"

namespace cvmeas {

class BlockMaxima {
public:
    // A column of `points` values, none of them a level.
    void clear(size_t points);
    // Every block of the column values[0, points) worked out afresh.
    void assign(const double* values, size_t points);
    // The blocks holding points from..to-1 of the column values[0, points)
    // worked out afresh (the column's other blocks are as before).
    void update(const double* values, size_t points, size_t from, size_t to);
    const cvdata::CvBlockMax* data() const { return m_blocks.data(); }
    size_t size() const { return m_blocks.size(); }

private:
    std::vector<cvdata::CvBlockMax> m_blocks;
};

// The maximum of values[from, to) as offering each in turn keeps it: the
// highest level below the no-value mark, the first point reaching it.
cvdata::CvBlockMax blockMaximum(const double* values, size_t from, size_t to);

} // namespace cvmeas
