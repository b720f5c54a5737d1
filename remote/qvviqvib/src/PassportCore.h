// The pieces of the passport that stand on their own: the resource-name
// check, the identity reply, the timeout conversion, the status mapping and
// the diagnostics sink.
#pragma once

#include "visa_passport.h"

#include <cstdint>
#include <string>

namespace qvviqvib {

// "QVIB::host::INSTR", with the class and the host optional from the end.
// Runs of colons separate tokens; the host and the class must each follow
// exactly two colons.  Names of 256 characters or more are refused.  On
// success the host (possibly empty) is stored.
bool CheckResourceName(const char* name, std::string* host = nullptr);

// The name begins with "QVIB" in any letter case.
bool HasQvibPrefix(const char* name);

struct Identity {
    std::string manufacturer, model, serial, firmware;
};

// The "*IDN?" reply: one trailing line end (LF, CR LF or CR) is dropped,
// then the text is cut at commas into at most four fields; commas after the
// fourth are ignored.
Identity ParseIdentity(const std::string& reply);

// "a.b.c" as (a << 20) | (b << 8) | c; empty parts are skipped, each part
// read by its leading digits, missing parts are 0.
ViVersion FirmwareVersion(const std::string& firmware);

// VI_ATTR_TMO_VALUE in ms to the connection's whole seconds: 0 stays 0,
// otherwise rounded up in 32-bit arithmetic (VI_TMO_INFINITE gives 0), and
// at most 32,767 so that it fits the 16-bit timeout.
std::int16_t TimeoutSeconds(ViUInt32 milliseconds);

// Qvib32's status triple as a VISA result.
ViStatus MapStatus(std::int16_t ibsta, std::int16_t iberr);

// One diagnostic line on stderr when QVVIQVIB_DEBUG or QVIB_DEBUG is set.
void Debug(const char* text);

// The reachability test of an open: one ICMP echo (datagram or raw socket;
// where the kernel allows neither, a TCP connect to the QVIB port), at most
// 1000 ms.  QVVIQVIB_PING=skip counts every host as reachable and
// QVVIQVIB_PING=tcp uses the connect probe (both for tests).
bool Ping(const std::string& dottedAddress);

// How the echo opens its ICMP socket (socket(2)); tests replace it to take
// the path of a machine where the kernel refuses both kinds of ICMP socket
// to an ordinary user.  Returns the previous one.
using SocketCall = int (*)(int domain, int type, int protocol);
SocketCall SetIcmpSocketCall(SocketCall call);

}  // namespace qvviqvib
