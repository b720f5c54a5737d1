#pragma once
#include "ICvDocument.h"
#include "ICvList.h"
#include "ICvPointList.h"

namespace cvdata {

// A transducer factor: points of frequency (Hz) and factor in dB of Unit
// (e.g. dB/m for an antenna, dB for a LISN or a cable).
class ICvTransducerFactor : public virtual ICvDocument {
public:
    virtual CvPtr<ICvPointList> Points() const = 0;
    virtual QString Title() const = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual int32_t Unit() const = 0;
    virtual void setUnit(int32_t unitCode) = 0;
    virtual int32_t Interpolation() const = 0;
    virtual void setInterpolation(int32_t mode) = 0;
    virtual CvPtr<ICvList> AllowedUnits() const = 0;
    virtual double FactorAt(double frequency) const = 0;   // UndefinedValue outside
};

} // namespace cvdata
