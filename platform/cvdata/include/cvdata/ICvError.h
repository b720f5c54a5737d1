#pragma once
#include "CvTypes.h"

namespace cvdata {

// One recorded problem: a number (see err::) and a description whose pieces,
// separated by ",", are the parameters of the number's text.
class ICvError {
public:
    virtual ~ICvError() = default;
    virtual int32_t Number() const = 0;
    virtual QString Description() const = 0;
    virtual QString Source() const = 0;
    virtual QString HelpFile() const = 0;
};

} // namespace cvdata
