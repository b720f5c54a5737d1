// System error codes raised inside the library, as the C interface reports
// them in iberr.
#pragma once

#include <cstdint>

namespace qvib {

// Maps an errno value to iberr (2 connection, 6 busy, -1 anything else).
std::int16_t MapSystemError(int code);

}  // namespace qvib
