#pragma once
#include <algorithm>

#include "ICvSubrange.h"

namespace cvdata {

class ICvSubrangeList {
public:
    virtual ~ICvSubrangeList() = default;
    virtual int32_t Count() const = 0;
    virtual CvPtr<ICvSubrange> Item(int32_t index) const = 0;   // from 1
    virtual CvPtr<ICvSubrange> Add(int32_t index, double start, double stop, bool includesStop,
                                   int16_t curves, const QString& name) = 0;
    virtual void Clear() = 0;
    // Number of segments holding data.
    virtual int32_t Refresh() = 0;

    // Feeds points first..last of the scan data (last -1: every row) into
    // the segments in one call, with the result of offering each point in
    // turn to the segment it lies in through ICvSubrange::ReadTraceData: per
    // curve the highest level with its point index, Levels, HasData.  Points
    // that lie in no segment are skipped.  The segments must be in ascending
    // order without overlap (as a scan graph builds them).  restart applies
    // to the first point each segment is offered, as ReadTraceData's does (a
    // segment fed again from an earlier point starts afresh).  Returns
    // Refresh().  Full replots use it; a running scan's blocks may keep the
    // per-point feed.
    virtual int32_t FeedTraceData(const CvScanColumns& data, int32_t first, int32_t last, bool restart = false) {
        // Works through the members above; the component's own list reads
        // its segments directly.
        if (last < 0 || last >= data.rows) last = data.rows - 1;
        first = std::max(first, 0);
        if (first > last || data.columns.empty()) return Refresh();
        const CvScanColumn& freq = data.columns.front();
        std::vector<double> row(data.columns.size());
        int32_t i = first;
        for (int32_t k = 1; k <= Count() && i <= last; ++k) {
            auto s = Item(k);
            // The first point not below the segment's start.
            const double* lo = std::lower_bound(freq.values + i, freq.values + last + 1, s->StartFrequency());
            i = int32_t(lo - freq.values);
            bool again = restart;
            for (; i <= last; ++i) {
                for (size_t c = 0; c < row.size(); ++c) row[c] = data.columns[c].at(i);
                if (s->ReadTraceData(i, row, again) != 1) break;
                again = false;
            }
        }
        return Refresh();
    }
};

} // namespace cvdata
