/*
 * Declares an abstract set of getter and setter pairs, so that code can read and change these
 * settings without knowing the class that stores them.
 */
#pragma once
#include "CvTypes.h"

namespace cvdata {

// Peak search and tune-to-marker settings of a measurement.
class ICvAnalysisSettings {
public:
    // Lets an implementation be destroyed correctly through a pointer to this interface.
    virtual ~ICvAnalysisSettings() = default;
    virtual int32_t PeakSearchMode() const = 0;      // 0 by excursion, 1 per subrange
    virtual void setPeakSearchMode(int32_t mode) = 0;
    virtual int32_t MaxPeaks() const = 0;
    virtual void setMaxPeaks(int32_t count) = 0;
    virtual double PeakExcursion() const = 0;        // dB
    virtual void setPeakExcursion(double db) = 0;
    virtual double AcceptanceMargin() const = 0;     // dB
    virtual void setAcceptanceMargin(double db) = 0;
    virtual bool AutoPeakSearch() const = 0;
    virtual void setAutoPeakSearch(bool on) = 0;
    virtual bool CheckTransducer() const = 0;
    virtual void setCheckTransducer(bool on) = 0;
    virtual int32_t TuneDemodulation() const = 0;
    virtual void setTuneDemodulation(int32_t mode) = 0;
    // In seconds, not milliseconds: 50 ms is passed as 0.05.
    virtual double TuneMeasurementTime() const = 0;  // s
    virtual void setTuneMeasurementTime(double seconds) = 0;
    virtual int32_t TuneToMarkerMode() const = 0;
    virtual void setTuneToMarkerMode(int32_t mode) = 0;
};

} // namespace cvdata
