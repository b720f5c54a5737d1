// The qvibsim program: listens on the address it is given, answers, and ends
// cleanly on SIGTERM.
#include "QvibProtocol.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

// Runs the real program, whose path comes from the environment variable QVIBSIM_PROGRAM, as a
// child process and judges it from outside. One test picks a loopback address it can bind, spawns
// the program there, polls with Reachable until a handshake is echoed, then sends SIGTERM and
// expects status 0. The other passes text that is no address and expects status 1.
extern char** environ;

namespace {

bool Reachable(const std::string& address)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(qvib::kDefaultPort);
    ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (ok) {
        // a handshake: the program answers with the echo and an id
        const auto hello = qvib::EncodeHandshake(qvib::kHandshakeValue);
        ::send(fd, hello.data(), hello.size(), 0);
        std::uint8_t reply[8];
        timeval tv{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        // Of the 8 bytes, the first 4 must repeat what was sent; the id in the last 4 is the
        // server's choice and is not compared.
        const bool echoed = ::recv(fd, reply, 8, MSG_WAITALL) == 8 && std::memcmp(reply, hello.data(), 4) == 0;
        ::close(fd);
        return echoed;
    }
    ::close(fd);
    return false;
}

TEST(QvibsimProgram, ServesTheGivenAddressUntilTerminated)
{
    const char* program = std::getenv("QVIBSIM_PROGRAM");
    ASSERT_TRUE(program);
    // a loopback address nobody else uses at the moment
    std::string address;
    for (int n = 200; n > 100 && address.empty(); --n) {
        const std::string candidate = "127.0.0." + std::to_string(n);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(qvib::kDefaultPort);
        ::inet_pton(AF_INET, candidate.c_str(), &a.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
            address = candidate;
        ::close(fd);
    }
    ASSERT_FALSE(address.empty());
    char* argv[] = {const_cast<char*>(program), address.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program, nullptr, nullptr, argv, environ), 0);
    bool up = false;
    // Gives the child at least 5 seconds (100 pauses of 50 ms) to come up.
    for (int i = 0; i < 100 && !up; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        up = Reachable(address);
    }
    // Not an ASSERT: the child must still be killed and reaped when it never answered.
    EXPECT_TRUE(up);
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // False if SIGTERM itself killed the child, so this shows that the program took the signal
    // through sigwait.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(QvibsimProgram, RejectsABadAddress)
{
    const char* program = std::getenv("QVIBSIM_PROGRAM");
    ASSERT_TRUE(program);
    char* argv[] = {const_cast<char*>(program), const_cast<char*>("not-an-address"), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program, nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
