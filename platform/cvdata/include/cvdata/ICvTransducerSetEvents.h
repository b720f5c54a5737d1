#pragma once

namespace cvdata {

// Sink of a transducer set: Notify when the set recorded errors outside an
// editor's call (a factor file that cannot be read while a scan asks the set
// for factors).  Changes made by UpdateRange and the setters raise nothing:
// their caller reads Errors itself.  Synchronous, on the GUI thread.
class ICvTransducerSetEvents {
public:
    virtual ~ICvTransducerSetEvents() = default;
    virtual void Notify() = 0;
};

} // namespace cvdata
