// The library's diagnostics sink: where Windows wrote to the debugger output,
// we write to stderr when QVIB_DEBUG or QVIB32_DEBUG is set.  Tests install
// their own sink to read what was written.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qvib {

using DiagnosticSink = std::function<void(std::string_view)>;

// Writes one piece of diagnostic text as it is (no line feed added).
void DiagnosticWrite(std::string_view text);

// Writes the diagnostic line "<text>, WSALastError() = <error>\n" and returns
// the error number (errno at the time of the call).
int DiagnosticLine(std::string_view text);
int DiagnosticLine(std::string_view text, int error);

// Replaces the sink; an empty function restores the default.  Returns the
// previous sink.
DiagnosticSink SetDiagnosticSink(DiagnosticSink sink);

}  // namespace qvib
