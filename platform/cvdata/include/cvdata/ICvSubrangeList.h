#pragma once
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
};

} // namespace cvdata
