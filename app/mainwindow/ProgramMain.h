#pragma once
// The program around the main window: one instance per user, the services
// registered, the link listening, start-up, then the event loop.  main()
// runs it; a test program runs the same with fixtures.
#include <QString>
#include <functional>
#include <memory>

class QApplication;
class clsInstanceLink;
class mdiScan;
class SingleInstance;

struct ProgramOptions {
    QString commandLine;
    // Called once the main window exists, before its start-up.
    std::function<void(mdiScan&)> prepare;
    // How long a second instance tries to reach the first.
    int handOverTimeoutMs = 10000;
};

// Everything the program builds before its event loop runs, in the order it
// builds it; destroyed in the reverse order.  RunProgram starts one and runs
// the event loop; the real-program tests start one and drive its main window
// with input events instead.
class ProgramInstance {
public:
    ProgramInstance();
    ~ProgramInstance();
    ProgramInstance(const ProgramInstance&) = delete;
    ProgramInstance& operator=(const ProgramInstance&) = delete;

    // The lock (a second instance hands its command line over and ends with
    // 0), the services, the main window with its link, and start-up.
    // Returns -1 when the program runs on, else its exit status.
    int Start(const ProgramOptions& options);
    // The main window (nullptr before Start and after a hand-over).
    mdiScan* MainWindow() const { return m_main.get(); }

private:
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<mdiScan> m_main;
    std::unique_ptr<clsInstanceLink> m_link;
};

// The application object as the program sets it up: its names, its version,
// its font and its dialogs' frames.  Before anything else uses the application.
void SetUpApplication(QApplication& app, const QString& version);

// Needs a QApplication.  Returns the process's exit status.
int RunProgram(const ProgramOptions& options);
