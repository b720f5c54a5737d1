#pragma once
#include "ICvPoint.h"

namespace cvdata {

// Points in order, positions from 1.  Adding beyond MaxCount throws
// err::ListFull; a position outside 1..Count (Insert: 1..Count+1) throws
// err::IndexOutOfRange.
class ICvPointList {
public:
    virtual ~ICvPointList() = default;
    virtual int32_t Count() const = 0;
    virtual int32_t MaxCount() const = 0;
    virtual CvPtr<ICvPoint> Item(int32_t index) const = 0;
    virtual CvPtr<ICvPoint> Add(double frequency, double value) = 0;
    virtual CvPtr<ICvPoint> Insert(double frequency, double value, int32_t index) = 0;
    virtual void Remove(int32_t index) = 0;
    virtual void Clear() = 0;
};

} // namespace cvdata
