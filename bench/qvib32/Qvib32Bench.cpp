// Qvib32 against raw loopback TCP, measured in one run:
//  - query rate: "*IDN?" round trips through QVDLLibwrt + QVDLLilrd against
//    the simulator, versus a raw TCP ping-pong of the same wire sizes;
//  - bulk read: a 64 MiB reply through QVDLLilrd versus a raw transfer of
//    the same bytes.
// Each figure is the best of several alternating rounds.
#include "qvib32.h"

#include "QvibSimulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Sets the library's rates beside those of a bare socket pair that moves as many bytes. main()
// starts the simulator, opens it through QVDLLibfind and passes the descriptor to the Qvib
// functions, while a RawPeer thread answers the Raw functions. The query part runs first, and its
// warm-up must come before the peer is built, because it learns the reply length that sizes the
// peer's answers. In both parts the client socket has to be closed before the RawPeer goes out of
// scope, or its destructor would wait forever.
double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

bool SendAll(int fd, const void* p, std::size_t n)
{
    const auto* b = static_cast<const char*>(p);
    while (n) {
        // send() may take only part of the data, so the loop goes on from where it stopped.
        // MSG_NOSIGNAL turns a closed connection into an error return; without it SIGPIPE would
        // end the process.
        const ssize_t r = ::send(fd, b, n, MSG_NOSIGNAL);
        if (r <= 0)
            return false;
        b += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

bool RecvAll(int fd, void* p, std::size_t n)
{
    auto* b = static_cast<char*>(p);
    while (n) {
        // TCP keeps no message borders, so one reply can arrive in several pieces. A return of 0
        // means that the other side has closed, and it counts as failure, which is what ends the
        // RawPeer loop.
        const ssize_t r = ::recv(fd, b, n, 0);
        if (r <= 0)
            return false;
        b += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

// Turns off Nagle's algorithm, which could hold back a small packet until earlier data is
// acknowledged and so distort the ping-pong.
void NoDelay(int fd)
{
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// A raw TCP peer: answers each request of requestSize bytes with replySize
// bytes, one connection, until the client closes.
struct RawPeer {
    int listener = -1;
    sockaddr_in address{};
    std::thread thread;
    std::vector<char> request, reply;  // made (and touched) before the clock starts

    RawPeer(std::size_t requestSize, std::size_t replySize) : request(requestSize), reply(replySize, 'r')
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is left at 0, so the system picks a free one on bind(); getsockname() then
        // writes it back into address, where Connect() finds it.
        socklen_t len = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &len);
        // The socket already listens at this point, so a client that connects before accept() runs
        // just waits in the queue. The thread works on the members through this, so the object has
        // to stay alive until the join.
        thread = std::thread([this] {
            const int fd = ::accept(listener, nullptr, nullptr);
            NoDelay(fd);
            while (RecvAll(fd, request.data(), request.size()) && SendAll(fd, reply.data(), reply.size())) {
            }
            ::close(fd);
        });
    }
    // The caller owns the returned descriptor and has to close it.
    int Connect()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        NoDelay(fd);
        return fd;
    }
    ~RawPeer()
    {
        // Returns only once the thread has seen the client close; the listener is released after
        // that, when accept() no longer needs it.
        thread.join();
        ::close(listener);
    }
};

// Gives round trips per second. Both sizes must equal those the RawPeer was built with, as each
// side waits for an exact number of bytes.
double RawQueryRate(int fd, std::size_t request, std::size_t reply, int count)
{
    std::vector<char> out(request, 'q'), in(reply);
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        SendAll(fd, out.data(), out.size());
        RecvAll(fd, in.data(), in.size());
    }
    return count / Seconds(Clock::now() - start);
}

double RawBulkRate(int fd, std::size_t bytes, int count, std::vector<char>& buffer)
{
    // Fifteen characters and the closing null make the 16 bytes that the peer expects; it counts
    // them and does not look at the text.
    const char request[16] = "SIM:DATA? 67108";
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        SendAll(fd, request, sizeof request);
        // The reply is read in two parts, 7 bytes and then the body, which together are the 7 +
        // kBulk bytes the peer sends.
        char header[7];
        RecvAll(fd, header, sizeof header);
        RecvAll(fd, buffer.data(), bytes);
    }
    return double(bytes) * count / Seconds(Clock::now() - start);
}

// Gives queries per second, or 0 after a failed read. replySize is set from the count of the last
// read and keeps its old value on failure.
double QvibQueryRate(std::int16_t ud, int count, std::size_t& replySize)
{
    std::int16_t sta, err;
    std::int32_t cnt;
    char reply[256];
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        QVDLLibwrt(ud, "*IDN?", &sta, &err, &cnt);
        if (QVDLLilrd(ud, reply, sizeof reply, &sta, &err, &cnt) & QVIB_ERR) {
            std::fprintf(stderr, "query failed: iberr %d\n", err);
            return 0;
        }
    }
    replySize = static_cast<std::size_t>(cnt);
    return count / Seconds(Clock::now() - start);
}

double QvibBulkRate(std::int16_t ud, std::size_t bytes, int count, std::vector<char>& buffer)
{
    std::int16_t sta, err;
    std::int32_t cnt;
    const std::string query = "SIM:DATA? " + std::to_string(bytes);
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        QVDLLibwrt(ud, query.c_str(), &sta, &err, &cnt);
        // A short reply counts as a failure too, since the rate below assumes that the full number
        // of bytes came in each time.
        if ((QVDLLilrd(ud, buffer.data(), static_cast<std::uint32_t>(bytes), &sta, &err, &cnt) & QVIB_ERR) ||
            static_cast<std::size_t>(cnt) != bytes) {
            std::fprintf(stderr, "bulk read failed: iberr %d, %d bytes\n", err, cnt);
            return 0;
        }
    }
    return double(bytes) * count / Seconds(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv)
{
    // "query" or "bulk" runs one part only
    const std::string only = argc > 1 ? argv[1] : "";
    qvibsim::Simulator sim;
    sim.setRecording(false);  // the simulator's test bookkeeping is not what we measure
    std::string error;
    if (!sim.startAnywhere(&error)) {
        std::fprintf(stderr, "simulator: %s\n", error.c_str());
        return 1;
    }
    std::int16_t sta, err;
    std::int32_t cnt;
    const std::int16_t ud = QVDLLibfind(sim.address().c_str(), &sta, &err, &cnt);
    if (ud < 0) {
        std::fprintf(stderr, "cannot open the simulator: iberr %d\n", err);
        return 1;
    }
    QVDLLibtmo(ud, 10, &sta, &err, &cnt);

    constexpr int kQueries = 20000;
    constexpr int kRounds = 5;
    double ours = 0, raw = 0;
    std::size_t replySize = 0;
    if (only != "bulk") {
    QvibQueryRate(ud, 1000, replySize);  // warm-up, learns the reply size
    {
        // both connections stay open across rounds and are warmed up alike
        RawPeer peer(7 + 5, 7 + replySize);
        const int fd = peer.Connect();
        RawQueryRate(fd, 7 + 5, 7 + replySize, 1000);
        for (int round = 0; round < kRounds; ++round) {
            // The two sides take turns, so a slow spell of the machine is likely to touch both.
            // The highest rate is kept, and the 0 of a failed run cannot replace a good one.
            ours = std::max(ours, QvibQueryRate(ud, kQueries, replySize));
            raw = std::max(raw, RawQueryRate(fd, 7 + 5, 7 + replySize, kQueries));
        }
        ::close(fd);
    }
    std::printf("query rate  : qvib32 %.0f/s, raw TCP %.0f/s, ratio %.2f (goal >= 0.70)\n", ours, raw, ours / raw);
    }
    // "query" stops here and "bulk" skips the part above; with another word or none, both parts
    // run.
    if (only == "query") {
        QVDLLibonl(ud, 0, &sta, &err, &cnt);
        return 0;
    }

    // 64 MiB, or 67,108,864 bytes.
    constexpr std::size_t kBulk = 64u << 20;
    constexpr int kTransfers = 4;
    // One buffer serves both sides, and filling it with zeros here touches its memory before a
    // clock starts.
    std::vector<char> buffer(kBulk);
    QvibBulkRate(ud, kBulk, 1, buffer);  // warm-up; the simulator builds its reply bytes once
    double oursBulk = 0, rawBulk = 0;
    {
        RawPeer peer(16, 7 + kBulk);
        const int fd = peer.Connect();
        RawBulkRate(fd, kBulk, 1, buffer);
        // Each round moves 4 x 64 = 256 MiB on either side.
        for (int round = 0; round < kRounds; ++round) {
            oursBulk = std::max(oursBulk, QvibBulkRate(ud, kBulk, kTransfers, buffer));
            rawBulk = std::max(rawBulk, RawBulkRate(fd, kBulk, kTransfers, buffer));
        }
        ::close(fd);
    }
    std::printf("bulk read   : qvib32 %.0f MiB/s, raw TCP %.0f MiB/s, ratio %.2f (goal >= 0.80)\n",
                oursBulk / (1 << 20), rawBulk / (1 << 20), oursBulk / rawBulk);
    QVDLLibonl(ud, 0, &sta, &err, &cnt);
    return 0;
}
