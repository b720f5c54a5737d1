#pragma once
#include "CvTypes.h"

namespace cvdata {

class ICvListItem {
public:
    virtual ~ICvListItem() = default;
    virtual QVariant Value() const = 0;
    virtual void setValue(const QVariant& value) = 0;
    virtual QString Key() const = 0;   // empty when added without a key
};

} // namespace cvdata
