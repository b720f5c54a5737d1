// What the passport does where it runs without root rights: the kernel
// refuses it both kinds of ICMP socket, so the reachability test connects to
// the QVIB port instead; and it may not raise a thread's priority, so the
// SRQ watcher runs at normal priority.  Taken through the seams that stand
// for those system calls, against a listener and the instrument simulator.
#include "PassportCore.h"
#include "SrqWatcher.h"

#include "QvibSimulator.h"
#include "qvib32.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

using namespace qvviqvib;

namespace {

std::atomic<int> g_refusedSockets{0};
std::atomic<int> g_refusedPriorities{0};

int RefuseSocket(int, int, int)
{
    ++g_refusedSockets;
    errno = EACCES;
    return -1;
}

int RefusePriority(int, id_t, int)
{
    ++g_refusedPriorities;
    errno = EACCES;
    return -1;
}

// A listener on port 2525 of a free 127.0.0.N.
struct Listener {
    int fd = -1;
    std::string address;
    Listener()
    {
        for (int n = 200; n > 2 && fd < 0; --n) {
            const std::string candidate = "127.0.0." + std::to_string(n);
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(2525);
            ::inet_pton(AF_INET, candidate.c_str(), &a.sin_addr);
            if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(s, 4) == 0) {
                fd = s;
                address = candidate;
            } else {
                ::close(s);
            }
        }
    }
    ~Listener()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool Accepted()
    {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) != 1)
            return false;
        const int c = ::accept(fd, nullptr, nullptr);
        if (c >= 0)
            ::close(c);
        return c >= 0;
    }
};

}  // namespace

TEST(Unprivileged, WithoutAnIcmpSocketTheProbeConnectsToTheQvibPort)
{
    const SocketCall previous = SetIcmpSocketCall(&RefuseSocket);
    Listener listener;
    ASSERT_GE(listener.fd, 0);
    EXPECT_TRUE(Ping(listener.address));
    EXPECT_EQ(g_refusedSockets, 2);  // a datagram socket, then a raw one
    EXPECT_TRUE(listener.Accepted());
    // A host that refuses the connection answered too: it is there.
    const std::string refusing = qvibsim::refusingAddress();
    EXPECT_TRUE(Ping(refusing));
    SetIcmpSocketCall(previous);
}

TEST(Unprivileged, WithoutAHigherPriorityTheWatcherRunsAtNormalPriority)
{
    const PriorityCall previous = SetPriorityCall(&RefusePriority);
    EXPECT_FALSE(RaiseThreadPriority());

    qvibsim::Simulator sim;
    ASSERT_TRUE(sim.startAnywhere());
    std::int16_t sta = 0, err = 0;
    std::int32_t cnt = 0;
    const std::int16_t ud = QVDLLibfind(sim.address().c_str(), &sta, &err, &cnt);
    ASSERT_GE(ud, 0);
    g_refusedPriorities = 0;
    {
        auto watcher = std::make_shared<SrqWatcher>();
        ASSERT_TRUE(watcher->start(nullptr, VI_EVENT_SERVICE_REQ, ud));
        watcher->run(VI_EVENT_SERVICE_REQ);
        // It watches all the same: it waits for the instrument's SRQ.
        EXPECT_TRUE(sim.waitForRecords(
            [](const auto& records) {
                for (const auto& r : records)
                    if (r.kind == qvibsim::RecordKind::ControlMessage &&
                        qvib::ClassifyControlMessage(r.header) == qvib::ControlOperation::WaitForSrq)
                        return true;
                return false;
            },
            std::chrono::seconds(2)));
        EXPECT_EQ(g_refusedPriorities, 1);
        watcher->stop();
        watcher->join();
        EXPECT_EQ(watcher->state(), SrqWatcher::NoThread);
    }
    QVDLLibonl(ud, 0, &sta, &err, &cnt);
    SetPriorityCall(previous);
}
