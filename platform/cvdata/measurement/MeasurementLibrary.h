#pragma once
// Installs the measurement family's creators in the component's factory, so
// NewMeasurement, NewSubrangeList and NewSortTable work.  The program calls
// it once at start-up; calling it again does no harm.
namespace cvdata {
void installMeasurementLibrary();
}
