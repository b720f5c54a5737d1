#pragma once
// The data component's units formatter as the language layer and the enum
// texts use it: one made for each call, and one module-wide instance that
// the language settings switch.
#include "ICvUnits.h"

#include <functional>
#include <memory>
#include <optional>

namespace modUtility {

using UnitsFactory = std::function<std::shared_ptr<cvdata::ICvUnits>()>;

// A new units formatter of the data component, set to the micro and Unicode
// modes the language settings chose (they hold for every formatter of the
// program, not only for the one they were first given to).
std::shared_ptr<cvdata::ICvUnits> CreateUnitsFormatter();
void SetUnitsMicroMode(bool on);
void SetUnitsUnicodeMode(bool on);
void ResetUnitsModesForTests();
// The module-wide formatter (made on first use).
std::shared_ptr<cvdata::ICvUnits> ModuleUnitsFormatter();
void ReleaseModuleUnitsFormatter();

// Tests: where new formatters come from (an empty factory restores the
// data component's own).
void SetUnitsFactoryForTests(UnitsFactory factory);

} // namespace modUtility
