#pragma once
#include "ICvDocument.h"
#include "ICvList.h"
#include "ICvSetRangeList.h"
#include "ICvTransducerSetEvents.h"

namespace cvdata {

// A transducer set: frequency ranges, each summing the factors of its files.
class ICvTransducerSet : public virtual ICvDocument {
public:
    virtual QString Name() const = 0;
    virtual void setName(const QString& name) = 0;
    virtual int32_t Unit() const = 0;
    virtual void setUnit(int32_t unitCode) = 0;
    virtual int32_t BreakMode() const = 0;          // 0 off, 1 on
    virtual void setBreakMode(int32_t mode) = 0;
    virtual CvPtr<ICvList> AllowedUnits() const = 0;
    virtual CvPtr<ICvSetRangeList> Ranges() const = 0;
    // After a range was added, stored or deleted: lets the set adjust its
    // neighbours; true when other rows changed.
    virtual bool UpdateRange(int32_t index, int32_t column) = 0;
    // Drops the set's ties to loaded factor files (the window lets it go).
    virtual void Reset() = 0;
    // Sum of the factors at a frequency; UndefinedValue where no range covers it.
    virtual double FactorAt(double frequency) = 0;

    virtual void Advise(ICvTransducerSetEvents* sink) = 0;
    virtual void Unadvise(ICvTransducerSetEvents* sink) = 0;
};

} // namespace cvdata
