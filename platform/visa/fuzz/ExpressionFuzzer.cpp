// Resource expressions come from client programs: compile, match and test
// the attribute part of anything without crashing.
#include "ResourceExpression.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 512)
        return 0;  // expressions live in 256-byte buffers
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto newline = text.find('\n');
    const std::string expression = text.substr(0, newline);
    const std::string name = newline == std::string::npos ? "QVIB::1.2.3.4::INSTR" : text.substr(newline + 1);
    if (const auto compiled = corvana::visa::CompileResourceExpression(expression)) {
        corvana::visa::MatchesPattern(*compiled, name);
        corvana::visa::TestAttributePart(compiled->attributePart, [](ViAttr attr, void* value) -> ViStatus {
            if (attr == VI_ATTR_TMO_VALUE) {
                const ViUInt32 v = 5000;
                std::memcpy(value, &v, sizeof v);
                return VI_SUCCESS;
            }
            return VI_ERROR_NSUP_ATTR;
        });
    }
    return 0;
}
