#pragma once
#include "ICvDevice.h"
#include "ICvList.h"

namespace cvdata {

// Communication methods (ICvReceiver.Method).
namespace method {
inline constexpr int32_t Simulated = 0;
inline constexpr int32_t ComputerName = 1;
inline constexpr int32_t Gpib = 2;
inline constexpr int32_t Network = 3;
} // namespace method

// The receiver settings and its device.  Setting Family offers that family's
// Models and CommunicationMethods; an unknown family or model is recorded in
// Errors and the old value is kept.
class ICvReceiver {
public:
    virtual ~ICvReceiver() = default;
    virtual CvPtr<ICvList> Families() const = 0;
    virtual CvPtr<ICvList> Models() const = 0;
    virtual CvPtr<ICvList> CommunicationMethods() const = 0;   // values: method codes

    virtual QString Family() const = 0;
    virtual void setFamily(const QString& family) = 0;
    virtual QString Model() const = 0;
    virtual void setModel(const QString& model) = 0;
    virtual int32_t Method() const = 0;
    virtual void setMethod(int32_t method) = 0;
    virtual int16_t GpibBoard() const = 0;
    virtual void setGpibBoard(int16_t board) = 0;
    virtual int16_t GpibAddress() const = 0;
    virtual void setGpibAddress(int16_t address) = 0;
    virtual QString IPAddress() const = 0;
    virtual void setIPAddress(const QString& address) = 0;
    virtual QString ComputerName() const = 0;
    virtual void setComputerName(const QString& name) = 0;

    virtual CvPtr<ICvDevice> Device() const = 0;
    // True while a measurement holds the receiver.
    virtual bool Busy() const = 0;
    virtual void setBusy(bool busy) = 0;
    virtual CvPtr<ICvErrors> Errors() const = 0;
};

} // namespace cvdata
