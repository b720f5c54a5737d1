/*
 * Answers from a fixed table with the system's English text for a result code. The scan is linear,
 * and the CR LF that system texts end with is added to the match, so table entries are written
 * without it. A code outside the table yields nullopt, which leaves the wording to the caller.
 */
#include "ComMessages.h"

namespace corvana::com {

namespace {

// The code is held unsigned so that the table can list failure codes as plain hex literals;
// 0x80004005 would not fit a signed 32-bit field.
struct Message {
    std::uint32_t code;
    const char* text;
};

// Texts of the codes our servers and clients produce.  The codes of the
// connection range 0x80040200 and above have no system text on purpose.
constexpr Message kMessages[] = {
    {0x00000000, "The operation completed successfully."},
    {0x00000001, "Incorrect function."},
    {0x80004001, "Not implemented"},
    {0x80004002, "No such interface supported"},
    {0x80004003, "Invalid pointer"},
    {0x80004004, "Operation aborted"},
    {0x80004005, "Unspecified error"},
    {0x8000FFFF, "Catastrophic failure"},
    {0x80070002, "The system cannot find the file specified."},
    {0x80070005, "Access is denied."},
    {0x80070006, "The handle is invalid."},
    {0x8007000E, "Not enough memory resources are available to complete this operation."},
    {0x80070057, "The parameter is incorrect."},
    {0x800700AA, "The requested resource is in use."},
    {0x800705B4, "This operation returned because the timeout period expired."},
    {0x800703F1, "The configuration registry database is corrupt."},
    {0x80070779, "Some data remains to be sent in the request buffer."},
    {0x800708CA, "This network connection does not exist."},
    {0x80020001, "Unknown interface."},
    {0x80020003, "Member not found."},
    {0x80020004, "Parameter not found."},
    {0x80020005, "Type mismatch."},
    {0x80020006, "Unknown name."},
    {0x80020007, "No named arguments."},
    {0x80020008, "Bad variable type."},
    {0x80020009, "Exception occurred."},
    {0x8002000A, "Out of present range."},
    {0x8002000B, "Invalid index."},
    {0x8002000D, "Memory is locked."},
    {0x8002000E, "Invalid number of parameters."},
    {0x8002000F, "Parameter not optional."},
    {0x80030008, "There is insufficient memory available to complete operation."},
    {0x80040004, "There is no connection for this connection ID"},
    {0x80040110, "Class does not support aggregation (or class object is remote)"},
    {0x80040111, "ClassFactory cannot supply requested class"},
    {0x80040154, "Class not registered"},
    {0x800401F3, "Invalid class string"},
    {0x800401F8, "DLL for class not found"},
    {0x800401F9, "Error in the DLL"},
};

} // namespace

// The match is on the whole code, not on its low part: 0x80070005 is found, while the bare error
// number 5 inside it gives nullopt.
std::optional<std::string> systemMessageText(HRESULT hr) {
    // A failure HRESULT is negative as a signed number; the cast turns -2147467259 back into
    // 0x80004005, the form the table uses.
    const auto code = static_cast<std::uint32_t>(hr);
    for (const Message& m : kMessages)
        if (m.code == code)
            return std::string(m.text) + "\r\n";
    return std::nullopt;
}

} // namespace corvana::com
