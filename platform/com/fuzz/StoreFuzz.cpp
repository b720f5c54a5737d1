// The registration store file is outside input: whatever it holds, reading
// it must not crash, and what was read must survive a rewrite unchanged.
#include "ComRegistry.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using corvana::com::registry::Store;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int bad = 0;
    const Store s = Store::parse(text, &bad);
    int badAgain = -1;
    const Store back = Store::parse(s.serialize(), &badAgain);
    if (badAgain != 0 || !(back == s))
        std::abort();
    return 0;
}
