#pragma once
// The program around the main window: one instance per user, the services
// registered, the link listening, start-up, then the event loop.  main()
// runs it; a test program runs the same with fixtures.
#include <QString>
#include <functional>

class mdiScan;

struct ProgramOptions {
    QString commandLine;
    // Called once the main window exists, before its start-up.
    std::function<void(mdiScan&)> prepare;
    // How long a second instance tries to reach the first.
    int handOverTimeoutMs = 10000;
};

// Needs a QApplication.  Returns the process's exit status.
int RunProgram(const ProgramOptions& options);
