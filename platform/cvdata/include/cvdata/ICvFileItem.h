/*
 * Read-only access to one file reference: its path and its key.
 */
#pragma once
#include "CvTypes.h"

namespace cvdata {

class ICvFileItem {
public:
    virtual ~ICvFileItem() = default;
    virtual QString FileName() const = 0;   // full path
    virtual QString Key() const = 0;
};

} // namespace cvdata
