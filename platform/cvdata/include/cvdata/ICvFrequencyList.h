#pragma once
#include "ICvDocument.h"
#include "ICvPointList.h"

namespace cvdata {

// A frequency list: points of frequency (Hz) and detector code (0..DetectorCodes).
class ICvFrequencyList : public virtual ICvDocument {
public:
    virtual CvPtr<ICvPointList> Points() const = 0;
    virtual int16_t DetectorCodes() const = 0;   // highest detector code
};

} // namespace cvdata
