#pragma once
// The server's string table and its error reporter: every failing method
// leaves an error object (message text, the registered ProgID as source, the
// interface that raised it, "QvibCom.hlp" and message + 0x30000) for the
// calling thread.
#include <ComBase.h>

#include <cstdint>
#include <string_view>

namespace qvibcom {

// Message numbers of the string table.
enum Message : int {
    msgServerName = 100,
    msgBusy = 101,
    msgConnect = 102,
    msgFile = 103,
    msgMemory = 104,
    msgNoDevice = 106,
    msgTimeout = 107,
    msgUnknown = 108,
    msgUnexpected = 109,
    msgDeviceNotFound = 120,
    msgNoReadBuffer = 121,
    msgUserBufferTooSmall = 122,
    msgInternalBufferTooSmall = 123,
    msgIncomplete = 124,
    msgSafeArray = 125,
    msgSafeArrayMemory = 126,
    msgNotByteArray = 127,
    msgArrayBounds = 128,
    msgOptionalType = 129,
    msgWrongDataType = 130,
    msgNullString = 131,
    msgNoInstrument = 140,
    msgPerformance = 141,
};

// The text of a message, UTF-16 as the string table holds it; empty for a
// number the table lacks.
std::u16string_view messageText(int message);

struct MappedError {
    int message;
    HRESULT result;
};
// The message and result for a failed C-interface call's iberr.
MappedError mapIberr(std::int16_t iberr);

// Builds the error object for message m raised through interface itf, sets it
// as the thread's error information and returns r (DISP_E_EXCEPTION when r
// is 0).  A pending, unfetched error object of the thread is chained in
// front of the new text.
HRESULT reportError(const IID& itf, int message, HRESULT r);

} // namespace qvibcom
