#pragma once
// The report of scan setup values the data component adjusted: after the
// user changed one value (or a measurement prepared its receiver), the
// setups before and after are compared item by item and every value that now
// differs is told in one information box, the user's own change left out.
// Then the errors the new setup collected are shown.
#include "ICvScanSetup.h"

#include <QString>
#include <cstdint>

namespace modUtility {

// `title`: caption of the calling window (title of both boxes).
// `controlName`, `row`, `column`: the control the user changed; for the
// grids "gexTraces" and "gexMeasurement" the 1-based row and column of the
// edited cell, else 0.  A name that matches no item reports everything.
// A trace or range that only the new setup holds is reported with empty old
// values.  Never throws: a step that fails is skipped.
// `reported`, when given, holds what the caller was told last about these
// setups: a report of the same values is not shown again (a measurement
// compares its setups before and after every run).
void CompareScanSetups(const QString& title, const cvdata::CvPtr<cvdata::ICvScanSetup>& newSetup,
                       const cvdata::CvPtr<cvdata::ICvScanSetup>& oldSetup, const QString& controlName,
                       int32_t row, int32_t column, QString* reported = nullptr);

} // namespace modUtility
