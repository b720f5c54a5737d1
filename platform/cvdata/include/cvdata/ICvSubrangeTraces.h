/*
 * Gives access by number, from 1, to one representative point per curve of a segment.
 */
#pragma once
#include "ICvSubrangeTrace.h"

namespace cvdata {

class ICvSubrangeTraces {
public:
    virtual ~ICvSubrangeTraces() = default;
    virtual int32_t Count() const = 0;
    virtual CvPtr<ICvSubrangeTrace> Item(int32_t curve) const = 0;   // from 1
};

} // namespace cvdata
