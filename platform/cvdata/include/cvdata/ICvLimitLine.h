#pragma once
#include "ICvDocument.h"
#include "ICvList.h"
#include "ICvPointList.h"

namespace cvdata {

// A limit line: points of frequency (Hz) and limit level in Unit.
// Interpolation 0 = linear over a logarithmic frequency axis, 1 = linear over
// a linear frequency axis.
class ICvLimitLine : public virtual ICvDocument {
public:
    virtual CvPtr<ICvPointList> Points() const = 0;
    virtual QString Title() const = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual int32_t Unit() const = 0;
    virtual void setUnit(int32_t unitCode) = 0;   // a code not in AllowedUnits: err::ValueRefused item, kept
    virtual int32_t Interpolation() const = 0;
    virtual void setInterpolation(int32_t mode) = 0;
    // Values: unit codes; keys: unit names.
    virtual CvPtr<ICvList> AllowedUnits() const = 0;
    // Level at a frequency by the interpolation; UndefinedValue outside the points.
    virtual double LevelAt(double frequency) const = 0;
};

} // namespace cvdata
