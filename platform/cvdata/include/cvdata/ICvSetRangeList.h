/*
 * Gives indexed access to a transducer set's frequency ranges; Add and Insert take only the
 * limits, as factor files are reached through each range's FactorFiles.
 */
#pragma once
#include "ICvSetRange.h"

namespace cvdata {

class ICvSetRangeList {
public:
    virtual ~ICvSetRangeList() = default;
    virtual int32_t Count() const = 0;
    virtual int32_t MaxCount() const = 0;
    virtual CvPtr<ICvSetRange> Item(int32_t index) const = 0;
    virtual CvPtr<ICvSetRange> Add(double start, double stop) = 0;
    virtual CvPtr<ICvSetRange> Insert(double start, double stop, int32_t index) = 0;
    virtual void Remove(int32_t index) = 0;
    virtual void Clear() = 0;
};

} // namespace cvdata
