/*
 * Conversions between what VISA callers pass and what the instrument connection answers. They
 * share no state apart from the debug switch, which is settled at its first use. An open runs the
 * name check first and cuts up the identity reply last; the firmware field of that reply is packed
 * into a version number later, when the attribute is asked for.
 */
#include "PassportCore.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qvviqvib {

bool HasQvibPrefix(const char* name)
{
    return name && ::strncasecmp(name, "QVIB", 4) == 0;
}

bool CheckResourceName(const char* name, std::string* host)
{
    // The bounded scan keeps a name without a terminator from being read past VI_SVC_BUFLEN
    // characters.
    if (!name || ::strnlen(name, VI_SVC_BUFLEN) >= VI_SVC_BUFLEN)
        return false;
    std::string foundHost;
    int index = 0;
    const char* p = name;
    while (*p) {
        int colons = 0;
        while (*p == ':') {
            ++colons;
            ++p;
        }
        if (!*p)
            break;  // trailing colons make no token
        const char* start = p;
        while (*p && *p != ':')
            ++p;
        const std::string token(start, p);
        // "QVIB::box::INSTR" passes as tokens 0, 1 and 2 and gives the host "box"; a fourth token
        // is refused. Colons before token 0 are not counted, and an empty name passes with an
        // empty host.
        switch (index) {
        case 0:
            if (!viSvcTokenIs(token.c_str(), "QVIB"))
                return false;
            break;
        case 1:
            if (colons != 2)
                return false;
            foundHost = token;
            break;
        case 2:
            if (colons != 2 || !viSvcTokenIs(token.c_str(), "INSTR"))
                return false;
            break;
        default:
            return false;
        }
        ++index;
    }
    if (host)
        *host = foundHost;
    return true;
}

Identity ParseIdentity(const std::string& reply)
{
    std::string text = reply.substr(0, reply.find('\0'));
    // LF is taken off before CR so that a CR LF pair goes as a whole.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    Identity id;
    std::string* fields[] = {&id.manufacturer, &id.model, &id.serial, &id.firmware};
    std::size_t from = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t comma = text.find(',', from);
        *fields[i] = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    return id;
}

ViVersion FirmwareVersion(const std::string& firmware)
{
    ViUInt32 parts[3] = {0, 0, 0};
    int n = 0;
    std::size_t from = 0;
    while (n < 3 && from <= firmware.size()) {
        std::size_t dot = firmware.find('.', from);
        if (dot == std::string::npos)
            dot = firmware.size();
        // "1.4.2" packs to 0x00100402. A part that has no leading digit still takes its place as
        // 0, so "x.2" gives 0, 2, 0.
        if (dot > from) {
            ViUInt32 value = 0;
            for (std::size_t i = from; i < dot && firmware[i] >= '0' && firmware[i] <= '9'; ++i)
                value = value * 10u + static_cast<ViUInt32>(firmware[i] - '0');
            parts[n++] = value;
        }
        from = dot + 1;
    }
    return (parts[0] << 20) | (parts[1] << 8) | parts[2];
}

std::int16_t TimeoutSeconds(ViUInt32 milliseconds)
{
    if (milliseconds == 0)
        return 0;
    // 1 ms becomes 1 s and 1500 ms becomes 2499 / 1000 = 2 s.
    const ViUInt32 seconds = (milliseconds + 999u) / 1000u;
    return static_cast<std::int16_t>(seconds > 32767u ? 32767u : seconds);
}

ViStatus MapStatus(std::int16_t ibsta, std::int16_t iberr)
{
    const auto sta = static_cast<std::uint16_t>(ibsta);
    // This bit is tested first, so 0xC000 with iberr 6 answers busy, not time-out; iberr counts
    // only when the bit is set.
    if (sta & 0x8000) {
        if (iberr == 5)
            return VI_ERROR_TMO;
        if (iberr == 6)
            return VI_ERROR_RSRC_BUSY;
        return VI_ERROR_RSRC_NFOUND;
    }
    if (sta & 0x4000)
        return VI_ERROR_TMO;
    return VI_SUCCESS;
}

void Debug(const char* text)
{
    // Read once, at the first call. The variable only has to exist: an empty value also turns the
    // output on.
    static const bool on = std::getenv("QVVIQVIB_DEBUG") || std::getenv("QVIB_DEBUG");
    if (on)
        std::fprintf(stderr, "QvViQvib: %s\n", text);
}

}  // namespace qvviqvib
