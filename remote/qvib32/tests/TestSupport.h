// Small helpers shared by the Qvib32 tests.
#pragma once

#include "QvibSimulator.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

namespace qvibtest {

// A connected TCP pair over loopback: {client side, server side}.
inline std::pair<int, int> TcpPair()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a);
    const int server = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    return {client, server};
}

inline int OpenDescriptorCount()
{
    int n = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++n;
        ::closedir(dir);
    }
    return n;
}

// A loopback address where connections are refused.
inline std::string RefusingAddress()
{
    return qvibsim::refusingAddress();
}

// Starts the simulator on a free address; the test fails when none is free.
inline void StartAnywhere(qvibsim::Simulator& sim)
{
    std::string error;
    ASSERT_TRUE(sim.startAnywhere(&error)) << error;
}

// Starts on one given address, waiting a while if another test holds it.
inline void StartOn(qvibsim::Simulator& sim, const std::string& address)
{
    std::string error;
    for (int i = 0; i < 300; ++i) {
        if (sim.start(address, 2525, &error))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    FAIL() << error;
}

inline std::vector<qvibsim::Record> OfKind(const std::vector<qvibsim::Record>& all, qvibsim::RecordKind kind)
{
    std::vector<qvibsim::Record> out;
    for (const auto& r : all)
        if (r.kind == kind)
            out.push_back(r);
    return out;
}

// The data messages the simulator received, once there are at least n.
inline std::vector<qvibsim::Record> DataMessages(const qvibsim::Simulator& sim, std::size_t n)
{
    sim.waitForRecords([&](const auto& r) { return OfKind(r, qvibsim::RecordKind::DataMessage).size() >= n; },
                       std::chrono::seconds(5));
    return OfKind(sim.records(), qvibsim::RecordKind::DataMessage);
}

}  // namespace qvibtest
