#pragma once
#include "CvTypes.h"

namespace cvdata {

// The component's application object: the program tells it who it serves.
class ICvApplication {
public:
    virtual ~ICvApplication() = default;
    virtual QString AppTitle() const = 0;
    virtual void setAppTitle(const QString& title) = 0;
    virtual QString AppVersion() const = 0;            // "major.minor.revision"
    virtual void setAppVersion(const QString& version) = 0;
};

} // namespace cvdata
