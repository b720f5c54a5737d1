#pragma once
#include "CvTypes.h"

namespace cvdata {

// Events of a measurement, raised synchronously on the GUI thread (while a
// prescan runs, nested inside StartPrescan).
//   Progress kind: 0 clear, 1 percent of the prescan, 2 percent of the final measurement.
class ICvMeasurementEvents {
public:
    virtual ~ICvMeasurementEvents() = default;
    virtual void Progress(int32_t /*kind*/, double /*value*/) {}
    virtual void AvailableActionsChanged() {}
    virtual void PeakListChanged() {}
    virtual void FinalListChanged() {}
    virtual void IndicateOverload(const QVariant& /*overload*/) {}
    virtual void PrescanChanged() {}
    // The sink sets cancel to true to stop the scan.
    virtual void TransducerBreak(int32_t /*index*/, bool& /*cancel*/) {}
    virtual void YAxisChanged(double /*min*/, double /*max*/) {}
};

} // namespace cvdata
