#include "Diagnostics.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

namespace qvib {
namespace {

// Never destroyed: sessions still open when the library unloads write their
// close diagnostics after other statics are gone.  Built in the library's own
// storage rather than on the heap, so that unloading the library leaves no
// block behind.
struct SinkState {
    std::mutex lock;
    DiagnosticSink sink;
};

SinkState& State()
{
    alignas(SinkState) static unsigned char storage[sizeof(SinkState)];
    static SinkState* state = new (storage) SinkState;
    return *state;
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
    SinkState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.sink) {
        state.sink(text);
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
    SinkState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return std::exchange(state.sink, std::move(sink));
}

}  // namespace qvib
