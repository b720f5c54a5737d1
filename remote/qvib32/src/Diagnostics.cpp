#include "Diagnostics.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace qvib {
namespace {

// Never destroyed: sessions still open when the library unloads write their
// close diagnostics after other statics are gone.
std::mutex& SinkLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

DiagnosticSink& Sink()
{
    static auto* sink = new DiagnosticSink;
    return *sink;
}

bool DebugEnabled()
{
    const char* a = std::getenv("QVIB_DEBUG");
    const char* b = std::getenv("QVIB32_DEBUG");
    return (a && *a) || (b && *b);
}

}  // namespace

void DiagnosticWrite(std::string_view text)
{
    std::lock_guard<std::mutex> guard(SinkLock());
    if (Sink()) {
        Sink()(text);
        return;
    }
    if (DebugEnabled()) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
}

int DiagnosticLine(std::string_view text)
{
    return DiagnosticLine(text, errno);
}

int DiagnosticLine(std::string_view text, int error)
{
    std::string line(text);
    line += ", WSALastError() = ";
    line += std::to_string(error);
    line += '\n';
    DiagnosticWrite(line);
    return error;
}

DiagnosticSink SetDiagnosticSink(DiagnosticSink sink)
{
    std::lock_guard<std::mutex> guard(SinkLock());
    DiagnosticSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

}  // namespace qvib
