#pragma once
#include "ICvFileList.h"

namespace cvdata {

// One frequency range of a transducer set with the factor files that add up in it.
class ICvSetRange {
public:
    virtual ~ICvSetRange() = default;
    virtual double StartFrequency() const = 0;
    virtual void setStartFrequency(double hz) = 0;
    virtual double StopFrequency() const = 0;
    virtual void setStopFrequency(double hz) = 0;
    virtual CvPtr<ICvFileList> FactorFiles() const = 0;
};

} // namespace cvdata
