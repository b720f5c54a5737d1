// The instrument's "*IDN?" reply and resource names from client programs:
// parse anything without crashing.
#include "PassportCore.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The reply buffer holds at most 255 bytes.
    const auto id = qvviqvib::ParseIdentity(text.substr(0, 255));
    qvviqvib::FirmwareVersion(id.firmware);
    std::string host;
    qvviqvib::CheckResourceName(text.c_str(), &host);
    return 0;
}
