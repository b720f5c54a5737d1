#pragma once
#include "ICvErrors.h"

namespace cvdata {

class ICvReceiver;

// The instrument behind the receiver settings.
class ICvDevice {
public:
    virtual ~ICvDevice() = default;
    // Let True opens the connection, Let False closes it; problems go to Errors.
    virtual bool Connected() const = 0;
    virtual void setConnected(bool on) = 0;
    // "model#serial#firmware": the part before the first "#" names the device.
    virtual QString Identity() const = 0;
    virtual CvPtr<ICvErrors> Errors() const = 0;
    virtual CvPtr<ICvReceiver> Receiver() const = 0;
    // The class name the object reports, e.g. "CvSimulatedReceiverDevice";
    // callers look for a family name in it.
    virtual QString TypeName() const = 0;
};

} // namespace cvdata
