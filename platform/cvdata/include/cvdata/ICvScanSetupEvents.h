#pragma once

namespace cvdata {

// Sink of a scan setup: Notify when the unit situation changed (a transducer
// that fixes the unit was referenced or dropped).  Synchronous, GUI thread.
class ICvScanSetupEvents {
public:
    virtual ~ICvScanSetupEvents() = default;
    virtual void Notify() = 0;
};

} // namespace cvdata
