#pragma once
#include "CvTypes.h"

namespace cvdata {

// One frequency range of a scan setup.  Frequencies in Hz, bandwidth in Hz
// (negative: a 3 dB bandwidth of that size), time in s (-1 = automatic),
// attenuation in dB (-1 = automatic), reference level in the setup's unit.
// Writing a value the receiver cannot take records an adjustment in the
// setup's Errors and stores the nearest value it can take.
class ICvRange {
public:
    virtual ~ICvRange() = default;
    virtual double StartFrequency() const = 0;
    virtual void setStartFrequency(double hz) = 0;
    virtual double StopFrequency() const = 0;
    virtual void setStopFrequency(double hz) = 0;
    virtual double StepFrequency() const = 0;
    virtual void setStepFrequency(double hz) = 0;
    virtual double StepPercent() const = 0;
    virtual void setStepPercent(double percent) = 0;
    virtual int32_t ResolutionBandwidth() const = 0;
    virtual void setResolutionBandwidth(int32_t hz) = 0;
    virtual double MeasurementTime() const = 0;
    virtual void setMeasurementTime(double seconds) = 0;
    virtual int32_t RfAttenuation() const = 0;
    virtual void setRfAttenuation(int32_t db) = 0;
    virtual int32_t Preamp() const = 0;
    virtual void setPreamp(int32_t mode) = 0;
    virtual int32_t SweepPoints() const = 0;
    virtual void setSweepPoints(int32_t points) = 0;
    virtual int32_t CopiedValue() const = 0;
    virtual void setCopiedValue(int32_t value) = 0;
    virtual double RefLevel() const = 0;
    virtual void setRefLevel(double level) = 0;
    virtual int32_t Preselector() const = 0;
    virtual void setPreselector(int32_t mode) = 0;
    virtual int32_t Input() const = 0;
    virtual void setInput(int32_t input) = 0;
};

} // namespace cvdata
