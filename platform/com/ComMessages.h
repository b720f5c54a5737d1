#pragma once
// The system's own message texts for result codes, as an error dialog shows
// them ("Class not registered" ...).
#include "ComBase.h"

#include <optional>
#include <string>

namespace corvana::com {

// The text the system holds for hr, exactly as the system keeps it: English,
// ending with CR LF.  nullopt when the system has no text for the code (the
// caller then words its own, e.g. "Unknown error 0x...").
std::optional<std::string> systemMessageText(HRESULT hr);

} // namespace corvana::com
