/*
 * Gives indexed access to the frequency ranges of a scan setup and edits the list. The QVariant
 * overloads convert the index and forward to the int32_t virtuals, so an implementation supplies
 * only those.
 */
#pragma once
#include "ICvRange.h"

namespace cvdata {

// The ranges of a scan setup, positions from 1.  EntryCount is the most
// ranges the setup accepts; adding beyond it throws err::ListFull.
class ICvRangeList {
public:
    virtual ~ICvRangeList() = default;
    virtual int32_t Count() const = 0;
    virtual int32_t EntryCount() const = 0;
    virtual CvPtr<ICvRange> Item(int32_t index) const = 0;
    // A text such as "2" gives position 2; a value that does not convert gives 0, which is below
    // the first position.
    CvPtr<ICvRange> Item(const QVariant& index) const { return Item(index.toInt()); }
    // The values stand in the order of the ICvRange members; numbers convert implicitly, so a
    // swapped pair still compiles.
    virtual CvPtr<ICvRange> Add(double start, double stop, double step, double stepPercent,
                                int32_t resolutionBandwidth, double measurementTime,
                                int32_t rfAttenuation, int32_t preamp, int32_t sweepPoints,
                                int32_t copiedValue, double refLevel, int32_t preselector,
                                int32_t input) = 0;
    virtual CvPtr<ICvRange> Insert(double start, double stop, double step, double stepPercent,
                                   int32_t resolutionBandwidth, double measurementTime,
                                   int32_t rfAttenuation, int32_t preamp, int32_t sweepPoints,
                                   int32_t copiedValue, double refLevel, int32_t preselector,
                                   int32_t input, int32_t position) = 0;
    virtual void Remove(int32_t index) = 0;
    void Remove(const QVariant& index) { Remove(index.toInt()); }
};

} // namespace cvdata
