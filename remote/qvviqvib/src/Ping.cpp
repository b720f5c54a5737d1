// One echo request, time to live 255, no payload, at most 1000 ms.
#include "PassportCore.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace qvviqvib {
namespace {

constexpr int kWaitMs = 1000;
constexpr int kTtl = 255;
constexpr std::uint16_t kQvibPort = 2525;

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative time-out as "wait for ever".
int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Until the socket is ready for the events or the deadline passes; false
// on time-out or a failed poll.
bool WaitReady(int fd, short events, Clock::time_point deadline)
{
    // The deadline is absolute, so a wait restarted after a signal gets only the time that is
    // left.
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, RemainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        // An error condition on the socket also counts as ready; the caller learns of it from its
        // next call on the socket.
        return ready > 0;
    }
}

// The Internet checksum: the one's complement of the sum of big-endian 16-bit words, returned in
// network byte order. The bytes 08 00 00 00 12 34 00 01 sum to 0x1A35 and give 0xE5CA.
std::uint16_t Checksum(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += static_cast<std::uint32_t>(bytes[i] << 8 | bytes[i + 1]);
    if (size & 1)
        sum += static_cast<std::uint32_t>(bytes[size - 1] << 8);
    // Folding can carry again (0x1FFFF becomes 0x10000, then 1), hence a loop.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return htons(static_cast<std::uint16_t>(~sum));
}

// Owns one descriptor and closes it on every way out of the scope. 0 is a valid descriptor, so -1
// marks "none".
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

std::atomic<SocketCall> g_icmpSocket{&::socket};

// -1: no ICMP socket may be had here; 0: no reply; 1: reply.
int IcmpEcho(const sockaddr_in& to)
{
    Fd s;
    bool raw = false;
    const SocketCall open = g_icmpSocket.load();
    // The datagram kind is tried first because it can be open to ordinary users. The raw kind is
    // the fallback, and its packets arrive with the IP header in front.
    s.fd = open(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (s.fd < 0) {
        s.fd = open(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        raw = true;
    }
    if (s.fd < 0)
        return -1;
    const int ttl = kTtl;
    ::setsockopt(s.fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);

    // Shared by all threads, so that echoes running side by side carry different numbers; it wraps
    // after 65,535.
    static std::atomic<std::uint16_t> sequence{1};
    const std::uint16_t seq = sequence++;
    const auto id = static_cast<std::uint16_t>(::getpid() ^ reinterpret_cast<std::uintptr_t>(&s));
    icmphdr request{};
    request.type = ICMP_ECHO;
    request.code = 0;
    request.un.echo.id = htons(id);
    request.un.echo.sequence = htons(seq);
    // Computed last, over the finished header while its checksum field is still 0.
    request.checksum = Checksum(&request, sizeof request);
    // A failed send counts as "no reply" and not as "no socket", so Ping does not go on to the
    // connect probe.
    if (::sendto(s.fd, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0)
        return 0;

    // Set once for the whole exchange: unrelated packets do not extend the wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
    for (;;) {
        if (!WaitReady(s.fd, POLLIN, deadline))
            return 0;
        std::uint8_t packet[1500];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got =
            ::recvfrom(s.fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0)
            continue;
        std::size_t offset = 0;
        if (raw) {
            if (got < static_cast<ssize_t>(sizeof(iphdr)))
                continue;
            // The low four bits hold the IP header length in 32-bit words: 0x45 gives 5 * 4 = 20,
            // so the ICMP header starts at byte 20.
            offset = static_cast<std::size_t>((packet[0] & 0x0F) * 4);
        }
        if (static_cast<std::size_t>(got) < offset + sizeof(icmphdr))
            continue;
        icmphdr reply{};
        std::memcpy(&reply, packet + offset, sizeof reply);
        // A raw socket also receives ICMP traffic meant for other programs, so the sender, the
        // type and the sequence number must all match before the reply counts.
        if (from.sin_addr.s_addr != to.sin_addr.s_addr || reply.type != ICMP_ECHOREPLY ||
            ntohs(reply.un.echo.sequence) != seq)
            continue;
        // A datagram socket's kernel sets the identifier itself.
        if (raw && ntohs(reply.un.echo.id) != id)
            continue;
        return 1;
    }
}

// Reachable when the host accepts or refuses a connection in time.
bool ConnectProbe(sockaddr_in to)
{
    Fd s;
    s.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s.fd < 0)
        return false;
    // The address was passed by value, so the caller's copy keeps its port.
    to.sin_port = htons(kQvibPort);
    if (::connect(s.fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
        return true;
    // A refusal is an answer too: the host is up even though nothing listens on the port.
    if (errno == ECONNREFUSED)
        return true;
    if (errno != EINPROGRESS)
        return false;
    if (!WaitReady(s.fd, POLLOUT, Clock::now() + std::chrono::milliseconds(kWaitMs)))
        return false;
    // Writable only means that the connect has ended; SO_ERROR tells how.
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &length);
    return error == 0 || error == ECONNREFUSED;
}

}  // namespace

// The exchange is atomic and hands back the old call, so that a test can put it back afterwards.
SocketCall SetIcmpSocketCall(SocketCall call)
{
    return g_icmpSocket.exchange(call);
}

bool Ping(const std::string& dottedAddress)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Only a dotted IPv4 address gets through, even in "skip" mode, because the mode is looked at
    // afterwards.
    if (::inet_pton(AF_INET, dottedAddress.c_str(), &to.sin_addr) != 1)
        return false;
    const char* mode = std::getenv("QVVIQVIB_PING");
    const std::string how = mode ? mode : "";
    if (how == "skip")
        return true;
    if (how != "tcp") {
        const int echo = IcmpEcho(to);
        // Only -1 falls through to the connect probe; a host that stayed silent is reported as
        // unreachable.
        if (echo >= 0)
            return echo == 1;
        Debug("no ICMP socket allowed; probing the QVIB port instead");
    }
    return ConnectProbe(to);
}

}  // namespace qvviqvib
