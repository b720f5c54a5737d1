#pragma once

namespace cvdata {

// Sink of a transducer set: Notify after the set changed itself (ranges
// adjusted, errors recorded).  Called synchronously on the GUI thread.
class ICvTransducerSetEvents {
public:
    virtual ~ICvTransducerSetEvents() = default;
    virtual void Notify() = 0;
};

} // namespace cvdata
