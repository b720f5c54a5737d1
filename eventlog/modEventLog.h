#pragma once
// Module-wide state of the library, held per thread: the shared engine and
// the two write-once names.
#include "EventLogTypes.h"

#include <memory>

namespace quillet {

class clsRealEventLog;

namespace modEventLog {

// The thread's engine, created on first use.
QUILLET_EXPORT std::shared_ptr<clsRealEventLog> SharedEngine();
// The thread's engine when one exists.
QUILLET_EXPORT std::shared_ptr<clsRealEventLog> ExistingEngine();
// The log folder and the filter-choices file name (empty until set).
QUILLET_EXPORT QString& LogFolder();
QUILLET_EXPORT QString& FilterChoicesFileName();
// The library is unloaded from the thread: the engine and the settings go.
// (EventLog objects still alive keep their engine until they are released.)
QUILLET_EXPORT void Unload();

} // namespace modEventLog
} // namespace quillet
