#pragma once
#include "ICvError.h"

namespace cvdata {

// An ordered error collection.  Documents, the receiver, the device and the
// windows keep one; members that meet a problem add an item instead of failing.
class ICvErrors {
public:
    virtual ~ICvErrors() = default;
    virtual int32_t Count() const = 0;
    // Position from 1; outside 1..Count throws err::IndexOutOfRange.
    virtual CvPtr<ICvError> Item(int32_t index) const = 0;
    virtual CvPtr<ICvError> Add(int32_t number, const QString& source, const QString& description,
                                const QString& helpFile = {}) = 0;
    virtual void Clear() = 0;
    // Copies every item of another collection to the end of this one.
    virtual void Append(const ICvErrors& other) = 0;
};

} // namespace cvdata
