#pragma once
#include "ICvSubrangeTraces.h"

namespace cvdata {

// A frequency segment: a subrange of the measurement or one pixel column of
// the scan graph with the representative point of each curve.
class ICvSubrange {
public:
    virtual ~ICvSubrange() = default;
    virtual double StartFrequency() const = 0;
    virtual double StopFrequency() const = 0;
    virtual bool IncludesStop() const = 0;
    virtual void setIncludesStop(bool on) = 0;
    virtual bool HasData() const = 0;
    virtual CvPtr<ICvSubrangeTraces> Traces() const = 0;
    virtual void Reset() = 0;
    // Offers point `index` (row: frequency then one level per curve).
    // Result: 0 the point lies before the segment, 1 it belongs to it, 2 beyond.
    virtual int32_t ReadTraceData(int32_t index, const std::vector<double>& row, bool restart) = 0;
    void ReadTraceData(int32_t index, const std::vector<double>& row, bool restart, int32_t& result) {
        result = ReadTraceData(index, row, restart);
    }
};

} // namespace cvdata
