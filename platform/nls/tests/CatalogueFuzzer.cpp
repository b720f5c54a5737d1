// Feeds arbitrary bytes to the catalogue reader: it must answer, never crash.
#include "CORVANA_NlsLoader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvana::nls::Catalogue cat;
    std::string error;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (corvana::nls::ParseCatalogue(bytes, "fuzz", &cat, &error)) {
        for (const auto& [id, text] : cat.texts)
            if (id <= 0)
                __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();
    }
    return 0;
}
