// VISA clients that return from main without closing their resource manager,
// their session or their enabled service requests: the passport's detach,
// which the loader runs at exit, must find the services and Qvib32 still
// there, and the program must end with status 0 (under the sanitizers too).
#include "QvibSimulator.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Outcome {
    int status = -1;  // exit status, or 128 + signal
    std::string errors;
};

Outcome RunClient(const std::vector<std::string>& args)
{
    const std::string errorFile =
        ::testing::TempDir() + "exit-client-" + std::to_string(::getpid()) + ".err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Outcome outcome;
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(errorFile);
    std::stringstream text;
    text << in.rdbuf();
    outcome.errors = text.str();
    ::unlink(errorFile.c_str());
    return outcome;
}

}  // namespace

TEST(ClientExit, EndsCleanlyWithWhateverItLeftOpen)
{
    qvibsim::Simulator sim;
    ASSERT_TRUE(sim.startAnywhere());
    sim.setSrqWaitHoldMs(3000);  // the watcher is inside a wait when the program ends
    ::setenv("QVVIQVIB_PING", "skip", 1);
    ::unsetenv("CORVANA_VISA_PASSPORT_DIR");  // the passport folder beside the library
    const std::string client = std::getenv("VISA_EXIT_CLIENT");
    const std::string name = "QVIB::" + sim.address() + "::INSTR";

    for (const char* form : {"rm", "session", "events"}) {
        SCOPED_TRACE(form);
        const Outcome outcome = RunClient({client, form, name});
        EXPECT_EQ(outcome.status, 0) << outcome.errors;
    }
    // Each instrument session went to the simulator, and its connections
    // were closed before the program ended.
    EXPECT_TRUE(sim.waitForRecords(
        [](const auto& records) {
            int closed = 0;
            for (const auto& r : records)
                closed += r.kind == qvibsim::RecordKind::DataClosed;
            return closed == 2;
        },
        std::chrono::seconds(5)));
}
