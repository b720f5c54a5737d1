// qvibsim [address]: runs the QVIB instrument simulator on address:2525
// (default 127.0.0.1) until interrupted.
#include "QvibSimulator.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

// Runs one simulator in the foreground: SIGINT and SIGTERM are blocked first, then the simulator
// starts, and main sleeps in sigwait until one of them arrives. The exit status is 0 after a
// signal or for help, 1 when start fails and 2 for too many arguments.
int main(int argc, char** argv)
{
    std::string address = "127.0.0.1";
    if (argc > 2 || (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0))) {
        std::fprintf(stderr, "usage: %s [address]   (an IPv4 address such as 127.0.0.5; port 2525)\n", argv[0]);
        return argc == 2 ? 0 : 2;
    }
    if (argc == 2)
        address = argv[1];

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before any thread starts

    qvibsim::Simulator simulator;
    simulator.setRecording(false);
    std::string error;
    if (!simulator.start(address, qvib::kDefaultPort, &error)) {
        std::fprintf(stderr, "qvibsim: %s\n", error.c_str());
        return 1;
    }
    std::printf("qvibsim: listening on %s:%u\n", address.c_str(), unsigned(qvib::kDefaultPort));
    // Into a pipe stdout is fully buffered, so without the flush a parent would not see the line
    // while main waits.
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
    simulator.stop();
    return 0;
}
