#pragma once
#include "CvTypes.h"

namespace cvdata {

// The representative point of one curve in a trace segment.
class ICvSubrangeTrace {
public:
    virtual ~ICvSubrangeTrace() = default;
    virtual double Frequency() const = 0;
    virtual double Level() const = 0;        // 9E+99 = none
    virtual int32_t PointIndex() const = 0;  // -1 = none
    virtual bool Levels() const = 0;         // the segment saw levels of this curve
};

} // namespace cvdata
