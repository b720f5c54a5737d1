#pragma once
#include "CvTypes.h"

namespace cvdata {

// One point of a table (frequency in Hz and a value: a detector code, a limit
// level or a factor) or one peak-list / final-list entry of a measurement.
class ICvPoint {
public:
    virtual ~ICvPoint() = default;
    virtual double Frequency() const = 0;
    virtual void setFrequency(double hz) = 0;
    virtual double Value() const = 0;
    virtual void setValue(double value) = 0;
    // Peak-list members (undefined / 0 / "" in the table documents).
    virtual int32_t Trace() const = 0;
    virtual void setTrace(int32_t trace) = 0;
    virtual double Limit() const = 0;             // limit level at the frequency
    virtual void setLimit(double level) = 0;
    virtual double Delta() const = 0;             // level minus limit, dB
    virtual void setDelta(double db) = 0;
    virtual double ReferenceOffset() const = 0;   // level minus reference trace, dB
    virtual void setReferenceOffset(double db) = 0;
    virtual QString Comment() const = 0;
    virtual void setComment(const QString& comment) = 0;
    virtual int32_t LisnPhase() const = 0;        // bit set of the LISN phase
    virtual void setLisnPhase(int32_t phase) = 0;
};

} // namespace cvdata
