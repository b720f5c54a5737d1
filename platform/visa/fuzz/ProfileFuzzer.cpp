// Alias files are written by hand: read keys of any file content without
// crashing or writing past the 256-byte buffer.
#include "visa_passport.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const int fd = ::memfd_create("alias", 0);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    for (const char* key : {"Name0", "Name1", "name2"}) {
        char buffer[VI_SVC_BUFLEN + 1];
        buffer[VI_SVC_BUFLEN] = 0x5A;
        const ViStatus status = viSvcReadProfileString(path.c_str(), "QVIB-RSRC-ALIAS", key, ".", buffer);
        if (buffer[VI_SVC_BUFLEN] != 0x5A || (status == VI_SUCCESS && std::strlen(buffer) >= VI_SVC_BUFLEN))
            __builtin_trap();
    }
    return 0;
}
