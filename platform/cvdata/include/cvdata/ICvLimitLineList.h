/*
 * Counts limit lines and hands them out by index; nothing here changes the list.
 */
#pragma once
#include "ICvLimitLine.h"

namespace cvdata {

class ICvLimitLineList {
public:
    virtual ~ICvLimitLineList() = default;
    virtual int32_t Count() const = 0;
    virtual CvPtr<ICvLimitLine> Item(int32_t index) const = 0;
};

} // namespace cvdata
