// Automation arguments come from any client (scripts too): a string of any
// content must coerce to every scalar type, or fail cleanly, and text must
// survive the trip between UTF-8 and UTF-16 without harm.
#include "ComVariant.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvana::com;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // As UTF-8 text ...
    const std::u16string wide = utf8ToUtf16(bytes);
    const std::string narrow = utf16ToUtf8(wide);
    if (utf8ToUtf16(narrow) != wide) // a second trip changes nothing
        std::abort();
    // ... and as raw UTF-16 (unpaired surrogates included).
    Variant s;
    s.vt = VT_BSTR;
    s.bstrVal = SysAllocStringByteLen(bytes.data(), static_cast<UINT>(size & ~std::size_t(1)));
    for (VARTYPE vt : {VT_I2, VT_I4, VT_UI1, VT_R4, VT_R8, VT_DATE, VT_BOOL, VT_BSTR, VT_EMPTY}) {
        Variant out;
        if (SUCCEEDED(VariantChangeType(&out, &s, 0, vt))) {
            Variant text;
            VariantChangeType(&text, &out, VARIANT_ALPHABOOL, VT_BSTR);
        }
    }
    Variant fromText = Variant::string(bytes);
    Variant n;
    VariantChangeType(&n, &fromText, 0, VT_R8);
    return 0;
}
