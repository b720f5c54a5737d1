/*
 * Declares an editable list of trace setups, whose QVariant overloads only convert the index and
 * forward to the integer ones.
 */
#pragma once
#include "ICvTraceSetup.h"

namespace cvdata {

class ICvTraceSetupList {
public:
    virtual ~ICvTraceSetupList() = default;
    virtual int32_t Count() const = 0;
    virtual int32_t EntryCount() const = 0;
    virtual CvPtr<ICvTraceSetup> Item(int32_t index) const = 0;
    // toInt gives 0 for a value that is no number, so 0 is then the index asked for.
    CvPtr<ICvTraceSetup> Item(const QVariant& index) const { return Item(index.toInt()); }
    virtual CvPtr<ICvTraceSetup> Add(int32_t detector, int32_t finalDetector) = 0;
    virtual CvPtr<ICvTraceSetup> Insert(int32_t detector, int32_t finalDetector, int32_t position) = 0;
    virtual void Remove(int32_t index) = 0;
    void Remove(const QVariant& index) { Remove(index.toInt()); }
};

} // namespace cvdata
