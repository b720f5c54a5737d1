// corvana-regsvr: registers (or with -u unregisters) in-process server
// libraries in the registration store, by running their own entry points.
#include "ComActivation.h"
#include "ComMessages.h"
#include "ComRegistry.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

// Runs each library named on the command line through registerServer, or unregisterServer when the
// first argument is -u, and carries on after a failure so that one bad library does not hold up
// the others. Failures are reported on stderr as they happen, the summary only when there were
// none. The exit code is 2 for wrong usage, 1 if a library failed and 0 otherwise.
int main(int argc, char** argv) {
    bool unregister = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "-u") == 0) {
        unregister = true;
        first = 2;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: corvana-regsvr [-u] library.so...\n");
        return 2;
    }
    int failures = 0;
    for (int i = first; i < argc; ++i) {
        std::error_code ec;
        const std::string path = std::filesystem::absolute(argv[i], ec).string();
        const HRESULT hr = unregister ? corvana::com::unregisterServer(path) : corvana::com::registerServer(path);
        if (FAILED(hr)) {
            // The system text brings its own line end, so a newline is added only when there is no
            // text.
            const std::string text = corvana::com::systemMessageText(hr).value_or("");
            std::fprintf(stderr, "%s: %s failed: 0x%08X %s", path.c_str(),
                         unregister ? "DllUnregisterServer" : "DllRegisterServer", static_cast<unsigned>(hr),
                         text.empty() ? "\n" : text.c_str());
            ++failures;
        }
    }
    if (!failures)
        std::printf("%s %d librar%s in %s\n", unregister ? "unregistered" : "registered", argc - first,
                    argc - first == 1 ? "y" : "ies", corvana::com::registry::storePath().c_str());
    return failures ? 1 : 0;
}
