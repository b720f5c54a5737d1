#include "ErrorMapping.h"

#include <cerrno>

namespace qvib {

std::int16_t MapSystemError(int code)
{
    switch (code) {
    // A connection that went away under a transfer (the overlapped-I/O
    // "network name deleted" of the original platform).
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
    // Socket set-up and resource errors.
    case EINVAL:
    case EMFILE:
    case EPROTOTYPE:
    case EPROTONOSUPPORT:
    case ESOCKTNOSUPPORT:
    case EAFNOSUPPORT:
    case ENOBUFS:
        return 2;
    case EINPROGRESS:
    case EALREADY:
        return 6;
    default:
        return -1;
    }
}

}  // namespace qvib
