/*
 * Moves bytes for a session over two IPv4 sockets, one for data and one for control, and opens
 * both ends of such connections. The client factory maps protocol, service and host, connects the
 * data socket, swaps a handshake on it, reads a connection id and sends that id first over a
 * second connection, which becomes the control socket. Data reads block in recv() under the
 * socket's receive timeout and share one read-ahead buffer, while writes and control reads try the
 * call first and poll when it would block. Those polls also watch an eventfd, so InterruptWaits()
 * can end them until ResumeWaits() clears it. Time-outs mostly come back as false and connection
 * errors as SystemError, with exceptions noted at the methods.
 */
#include "CommunicationChannel.h"

#include "Diagnostics.h"
#include "QvibProtocol.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace qvib {
namespace {

using Clock = std::chrono::steady_clock;

// A deadline that has passed gives 0 and not a negative number, because poll() takes a negative
// timeout as waiting forever. The cast drops fractions, so 0.9 ms left counts as 0 too. The cap of
// 1 << 30 ms, about twelve days, keeps the result within int.
int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// POSIX lets the two codes differ, so both are tested. On a blocking socket with SO_RCVTIMEO they
// also mean that the receive timeout ran out, which is what ReadDataTimed() relies on.
bool IsWouldBlock(int e)
{
    return e == EAGAIN || e == EWOULDBLOCK;
}

// poll() on one descriptor, retried on EINTR; true when ready.
bool PollOne(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        // The time left is worked out afresh in each round, so a run of signals cannot stretch the
        // wait past the deadline.
        const int r = ::poll(&p, 1, RemainingMs(deadline));
        // A positive result also covers POLLERR and POLLHUP, which poll() reports unasked. The
        // callers get the real outcome from their next recv() or from SO_ERROR.
        if (r > 0)
            return true;
        if (r == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

}  // namespace

// ---------------------------------------------------------------- UniqueFd

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept
{
    if (this != &o)
        reset(o.release());
    return *this;
}

UniqueFd::~UniqueFd()
{
    reset();
}

// A negative descriptor means that nothing is held. Do not pass the descriptor already held: it
// would be closed and its stale number kept.
void UniqueFd::reset(int fd)
{
    if (mFd >= 0)
        ::close(mFd);
    mFd = fd;
}

// ----------------------------------------------- CSocketCommunicationChannelBase

CSocketCommunicationChannelBase::CSocketCommunicationChannelBase()
    : mWakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    // poll() skips negative descriptors without complaint, so a channel without its eventfd would
    // work but could not be interrupted. Construction fails instead.
    if (mWakeFd < 0)
        throw SystemError(errno);
}

CSocketCommunicationChannelBase::~CSocketCommunicationChannelBase()
{
    // A derived destructor runs before this one, so the sockets that CSocketCommunicationChannel
    // owns are closed by now.
    if (mWakeFd >= 0)
        ::close(mWakeFd);
}

// Makes the eventfd readable and leaves it so: a running WaitFor() ends, and later ones end at
// once, until ResumeWaits() is called. Shutting the receiving side of the data socket is
// different, as ResumeWaits() does not undo it.
void CSocketCommunicationChannelBase::InterruptWaits(bool dataReadsToo)
{
    // Data reads block in recv(): shutting the receiving side wakes them.
    if (dataReadsToo)
        ::shutdown(GetDataSocket(), SHUT_RD);
    // An eventfd takes eight bytes and adds them to its counter. The result can be ignored: the
    // non-blocking write gives EAGAIN when the counter has no room, and then the descriptor is
    // readable already.
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t r = ::write(mWakeFd, &one, sizeof one);
}

// One read takes the whole counter and sets it to zero, so three interrupts need one call here,
// not three. With no interrupt pending, EFD_NONBLOCK makes the read fail at once instead of
// blocking.
void CSocketCommunicationChannelBase::ResumeWaits()
{
    std::uint64_t value = 0;
    [[maybe_unused]] ssize_t r = ::read(mWakeFd, &value, sizeof value);
}

// Answers like recv(): a positive count, 0 when the peer has closed, or -1 with errno set. Bytes
// left in mAhead go out first, so a short read and the one after it can share a system call. It
// may return less than count, so callers loop. Data reads have to come through here, since polling
// the socket says nothing about bytes already buffered.
ssize_t CSocketCommunicationChannelBase::ReceiveData(std::uint8_t* destination, std::uint32_t count, int flags)
{
    if (mAheadBegin == mAheadEnd) {
        // This point is reached with the buffer empty, so going round it cannot put bytes out of
        // order.
        if (count >= kReadAhead)
            return ::recv(GetDataSocket(), destination, count, flags);  // large reads go straight in
        const ssize_t n = ::recv(GetDataSocket(), mAhead, kReadAhead, flags);
        if (n <= 0)
            return n;
        mAheadBegin = 0;
        mAheadEnd = static_cast<std::uint32_t>(n);
    }
    // With 20 bytes buffered, a call for 4 copies 4 and leaves 16 for the next call, while a call
    // for 100 returns 20 and the caller asks again for the other 80.
    const std::uint32_t take = std::min(count, mAheadEnd - mAheadBegin);
    std::memcpy(destination, mAhead + mAheadBegin, take);
    mAheadBegin += take;
    return static_cast<ssize_t>(take);
}

// Sets the longest wait of one blocking recv() on the data socket and remembers it, so that
// repeated reads with the same timeout cost no extra system call. SO_RCVTIMEO takes a zero time as
// no limit, so 0 behaves like a negative value here. ReadDataTimed() therefore does not call this
// for a zero timeout.
void CSocketCommunicationChannelBase::SetDataWait(int timeoutMs)
{
    // The negative values are folded into one, so that they match each other in the comparison
    // below.
    if (timeoutMs < 0)
        timeoutMs = -1;
    if (timeoutMs == mDataWaitMs)
        return;
    timeval tv{};  // zero: without limit
    if (timeoutMs > 0) {
        // 1500 ms becomes 1 s and 500000 microseconds; tv_usec has to stay below one million.
        tv.tv_sec = timeoutMs / 1000;
        tv.tv_usec = (timeoutMs % 1000) * 1000;
    }
    if (::setsockopt(GetDataSocket(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
        throw SystemError(errno);
    // Stored after the option has been set, so that a failed call is tried again next time and not
    // taken as done.
    mDataWaitMs = timeoutMs;
}

// Waits for fd or for an interrupt; a negative timeout means no limit. An interrupt is tested
// first and wins even when fd is ready as well. The eventfd is not read here, so the interrupt
// stays in force for the waits that follow.
CSocketCommunicationChannelBase::Wait CSocketCommunicationChannelBase::WaitFor(int fd, short events,
                                                                                int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        pollfd p[2] = {{fd, events, 0}, {mWakeFd, POLLIN, 0}};
        const int r = ::poll(p, 2, timeoutMs < 0 ? -1 : RemainingMs(deadline));
        if (r > 0) {
            if (p[1].revents & POLLIN)
                return Wait::TimedOut;  // a close takes over the session
            return Wait::Ready;  // readiness, hang-up or error: the next call tells
        }
        if (r == 0)
            return Wait::TimedOut;
        if (errno != EINTR)
            throw SystemError(errno);
    }
}

// Reads exactly count bytes with no time limit. When it returns false or throws, read tells how
// many bytes had arrived, and those are gone from the stream. It does not pass through WaitFor(),
// so an interrupt without dataReadsToo leaves it blocked.
bool CSocketCommunicationChannelBase::ReadData(void* buffer, std::uint32_t count, std::uint32_t& read)
{
    auto* p = static_cast<std::uint8_t*>(buffer);
    read = 0;
    // Lifts the limit that an earlier ReadDataTimed() may have left on the socket. With it still
    // set, recv() could fail with EAGAIN, which would be thrown below as an error.
    SetDataWait(-1);
    while (read < count) {
        const ssize_t n = ReceiveData(p + read, count - read, 0);
        if (n > 0) {
            read += static_cast<std::uint32_t>(n);
            continue;
        }
        if (n == 0)
            return false;  // the peer closed its side
        const int e = errno;
        if (e == EINTR)
            continue;
        DiagnosticLine("Cm_DataSocketetCommunicationChannel: Error reading from m_DataSocketet", e);
        // A reset counts as the end of the connection here, whereas ReadDataTimed() throws it.
        if (e == ECONNRESET)
            return false;
        throw SystemError(e);
    }
    return true;
}

// Reads and discards count bytes so that the next read starts behind them. A zero timeout means no
// limit here, unlike in ReadDataTimed(), where it means no waiting. The timeout applies to each
// wait and not to the whole: 3000 bytes are read as 1024, 1024 and 952, and may take longer than
// timeoutMs together.
bool CSocketCommunicationChannelBase::Skip(std::uint32_t count, std::uint32_t timeoutMs)
{
    std::uint8_t scratch[1024];
    while (count > 0) {
        const std::uint32_t piece = std::min<std::uint32_t>(count, sizeof scratch);
        std::uint32_t got = 0;
        const bool ok = timeoutMs != 0 ? ReadDataTimed(scratch, piece, got, timeoutMs)
                                       : ReadData(scratch, piece, got);
        if (!ok)
            return false;
        // Subtracting piece is right because a true result means that the whole piece came in.
        count -= piece;
    }
    return true;
}

// If the data socket refuses the option, the control socket is not tried. If the control socket
// refuses, the data socket keeps the new setting. Either way the result is false, not an
// exception.
bool CSocketCommunicationChannelBase::SetNoDelay(bool on)
{
    const int value = on ? 1 : 0;
    const bool dataOk = ::setsockopt(GetDataSocket(), IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) == 0;
    const bool controlOk =
        dataOk && ::setsockopt(GetControlSocket(), IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) == 0;
    if (!dataOk || !controlOk) {
        DiagnosticLine("CSocketCommunicationChannelBase::SetNoDelay(): error changing socket option");
        return false;
    }
    return true;
}

// Ends the sending side first, so that the peer sees the end of the stream, and then reads what is
// still coming in. Closing a TCP socket with unread bytes can send a reset, which may cost the
// peer data it has not read yet. The caller's variable is marked invalid at the end, so a second
// call returns at once.
void CSocketCommunicationChannelBase::CloseSocket(int& fd, int drainLimitMs)
{
    if (fd < 0)
        return;
    if (::shutdown(fd, SHUT_WR) != 0)
        DiagnosticLine("CSocketCommunicationChannel: Error shutting down  send side of socket");
    // Drain until the peer closes its side; a peer that never does must not
    // hold us longer than the drain limit.
    const auto deadline = Clock::now() + std::chrono::milliseconds(drainLimitMs);
    std::uint8_t scratch[1024];
    for (;;) {
        const ssize_t n = ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
        if (n > 0)
            continue;
        if (n == 0)
            break;
        const int e = errno;
        if (e == EINTR)
            continue;
        if (IsWouldBlock(e)) {
            // PollOne() does not watch the eventfd, so an interrupt still in force does not cut
            // the drain short.
            if (!PollOne(fd, POLLIN, deadline))
                break;
            continue;
        }
        // A socket without a connection has nothing to drain, so that case is not reported.
        if (e != ENOTCONN)
            DiagnosticLine(
                "CSocketCommunicationChannelBase: Error reading data from other side while shutting down connection\n",
                e);
        break;
    }
    if (::close(fd) != 0)
        DiagnosticLine("CSocketCommunicationChannelBase: Error closing socket\n");
    fd = kInvalidSocket;
}

// ------------------------------------------------- CSocketCommunicationChannel

CSocketCommunicationChannel::CSocketCommunicationChannel(int dataSocket, int controlSocket)
    : mDataSocket(dataSocket), mControlSocket(controlSocket)
{
}

// The sockets are drained one after the other, so a silent peer that keeps both open can hold the
// destructor for about twice the drain limit. A negative descriptor is skipped.
CSocketCommunicationChannel::~CSocketCommunicationChannel()
{
    CloseSocket(mDataSocket, kCloseDrainLimitMs);
    CloseSocket(mControlSocket, kCloseDrainLimitMs);
}

// Reads exactly count bytes. False stands for both a time-out and an orderly close, and read then
// holds the number of bytes already taken from the stream. As the limit starts again with each
// arrival, a reply that trickles in every 900 ms does not time out at 1000 ms. A zero timeout
// takes what is there without waiting.
bool CSocketCommunicationChannel::ReadDataTimed(void* buffer, std::uint32_t count, std::uint32_t& read,
                                                std::uint32_t timeoutMs)
{
    auto* p = static_cast<std::uint8_t*>(buffer);
    read = 0;
    // Each wait for further bytes lasts up to the timeout: the socket's
    // receive timeout does the waiting, so a reply costs one recv().
    const bool wait = timeoutMs > 0;
    // Zero would mean no limit to SetDataWait(), so MSG_DONTWAIT handles that case below and the
    // socket's setting is left alone. The cap keeps large timeouts from turning negative in the
    // cast.
    if (wait)
        SetDataWait(static_cast<int>(std::min<std::uint32_t>(timeoutMs, 1u << 30)));
    while (read < count) {
        const ssize_t n = ReceiveData(p + read, count - read, wait ? 0 : MSG_DONTWAIT);
        if (n > 0) {
            read += static_cast<std::uint32_t>(n);
            continue;
        }
        if (n == 0)
            return false;  // orderly close: reads as a time-out
        const int e = errno;
        if (e == EINTR)
            continue;
        if (IsWouldBlock(e))
            return false;  // the wait ran out
        throw SystemError(e);  // a reset is a connection error, not a time-out
    }
    return true;
}

// Returns false when the wait for room times out or is interrupted, and true otherwise, even after
// a socket error. Callers must therefore compare sent with the total they passed. The list is
// copied because a partial send changes its entries. Buffers beyond the eighth are not sent and do
// not count in sent.
bool CSocketCommunicationChannel::Send(const iovec* buffers, std::uint32_t bufferCount, std::uint32_t& sent,
                                       int timeoutMs)
{
    constexpr std::uint32_t kMaxBuffers = 8;
    iovec vec[kMaxBuffers];
    std::uint32_t n = std::min(bufferCount, kMaxBuffers);
    std::copy(buffers, buffers + n, vec);
    iovec* cur = vec;
    sent = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    // Skip empty leading buffers so that an all-empty list ends at once.
    while (n > 0 && cur->iov_len == 0) {
        ++cur;
        --n;
    }
    while (n > 0) {
        msghdr msg{};
        msg.msg_iov = cur;
        msg.msg_iovlen = n;
        // MSG_NOSIGNAL turns a write on a broken connection into EPIPE instead of a SIGPIPE that
        // would end the process. MSG_DONTWAIT moves the waiting into WaitFor(), where it can be
        // interrupted.
        const ssize_t r = ::sendmsg(mDataSocket, &msg, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (r < 0) {
            const int e = errno;
            if (e == EINTR)
                continue;
            if (IsWouldBlock(e)) {
                const int left = timeoutMs < 0 ? -1 : RemainingMs(deadline);
                if (left == 0 || WaitFor(mDataSocket, POLLOUT, left) == Wait::TimedOut)
                    return false;
                continue;
            }
            return true;  // the caller sees the short count
        }
        sent += static_cast<std::uint32_t>(r);
        std::size_t done = static_cast<std::size_t>(r);
        // Steps over what has gone out. With buffers of 12 and 100 bytes and 50 sent, the first is
        // passed and leaves 38, so the second starts 38 bytes in with 62 to go. The test with >=
        // also passes empty buffers further on, which would otherwise keep the outer loop running.
        while (n > 0 && done >= cur->iov_len) {
            done -= cur->iov_len;
            ++cur;
            --n;
        }
        if (n > 0) {
            cur->iov_base = static_cast<std::uint8_t*>(cur->iov_base) + done;
            cur->iov_len -= done;
        }
    }
    return true;
}

bool CSocketCommunicationChannel::WriteDataTimed(const iovec* buffers, std::uint32_t bufferCount,
                                                 std::uint32_t& sent, std::uint32_t timeoutMs)
{
    // Cast straight to int, 0xFFFFFFFF would become -1 and mean no limit; the cap keeps it a long
    // but finite wait.
    return Send(buffers, bufferCount, sent, static_cast<int>(std::min<std::uint32_t>(timeoutMs, 1u << 30)));
}

bool CSocketCommunicationChannel::WriteData(const iovec* buffers, std::uint32_t bufferCount, std::uint32_t& sent)
{
    return Send(buffers, bufferCount, sent, -1);
}

// One deadline covers the whole reply, unlike in ReadDataTimed(). False means a time-out, an
// interrupt or a closed peer. Pieces already read are lost, and the rest of a late reply stays in
// the socket until a later read or DropLateControlReplies() takes it.
bool CSocketCommunicationChannel::ReadControlTimed(void* buffer, std::uint32_t count, std::uint32_t timeoutMs)
{
    // The reply may come in several pieces; it counts when it is whole
    // within the timeout.
    auto* p = static_cast<std::uint8_t*>(buffer);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::uint32_t got = 0;
    while (got < count) {
        const ssize_t n = ::recv(mControlSocket, p + got, count - got, MSG_DONTWAIT);
        if (n > 0) {
            got += static_cast<std::uint32_t>(n);
            continue;
        }
        if (n == 0)
            return false;
        const int e = errno;
        if (e == EINTR)
            continue;
        if (IsWouldBlock(e)) {
            const int left = RemainingMs(deadline);
            if (left == 0 || WaitFor(mControlSocket, POLLIN, left) == Wait::TimedOut)
                return false;
            continue;
        }
        throw SystemError(e);
    }
    return true;
}

// Empties the control socket without waiting, so that a reply that missed its time-out is not
// taken as the answer to the next request. Replies still on their way are not caught. A closed
// connection or an error ends the loop without a report.
void CSocketCommunicationChannel::DropLateControlReplies()
{
    std::uint8_t scratch[64];
    for (;;) {
        const ssize_t n = ::recv(mControlSocket, scratch, sizeof scratch, MSG_DONTWAIT);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
}

// Unlike Send(), this throws on a socket error. After false, part of the message may already be
// out, and the caller is not told how much.
bool CSocketCommunicationChannel::WriteControlTimed(const void* buffer, std::uint32_t count,
                                                    std::uint32_t timeoutMs)
{
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::uint32_t sent = 0;
    while (sent < count) {
        const ssize_t n = ::send(mControlSocket, p + sent, count - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::uint32_t>(n);
            continue;
        }
        // errno has no meaning when send() returns 0, so EIO is used; a stale EINTR could
        // otherwise keep the loop going.
        const int e = n < 0 ? errno : EIO;
        if (e == EINTR)
            continue;
        if (IsWouldBlock(e)) {
            const int left = RemainingMs(deadline);
            if (left == 0 || WaitFor(mControlSocket, POLLOUT, left) == Wait::TimedOut)
                return false;
            continue;
        }
        throw SystemError(e);
    }
    return true;
}

// ------------------------------------------------------------------ lookups

int LookupProtocolNumber(const std::string& protocol)
{
    protoent entry{};
    protoent* result = nullptr;
    // The reentrant lookup puts its strings here and not in static storage, so lookups in several
    // threads do not disturb each other.
    char buffer[1024];
    if (::getprotobyname_r(protocol.c_str(), &entry, buffer, sizeof buffer, &result) == 0 && result)
        return result->p_proto;
    // Minimal systems ship without a protocol database.
    if (protocol == "tcp")
        return IPPROTO_TCP;
    if (protocol == "udp")
        return IPPROTO_UDP;
    return -1;
}

// Tries the service database, then the built-in name in upper or lower case, then a decimal
// number, so a database entry wins over kDefaultPort. The result is in host byte order, or -1.
int LookupPort(const std::string& service, const std::string& protocol)
{
    servent entry{};
    servent* result = nullptr;
    char buffer[1024];
    if (::getservbyname_r(service.c_str(), protocol.c_str(), &entry, buffer, sizeof buffer, &result) == 0 &&
        result)
        return ntohs(static_cast<std::uint16_t>(result->s_port));
    if (::strcasecmp(service.c_str(), "qvib") == 0)
        return kDefaultPort;
    // The empty test is needed because all_of() accepts an empty string and stoi() would throw on
    // it. Five digits at most keep stoi() within int: 99999 converts and is then refused by the
    // range check, while "+80" and "80a" stop here.
    if (service.empty() || service.size() > 5 ||
        !std::all_of(service.begin(), service.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    const int port = std::stoi(service);
    return port > 0 && port <= 65535 ? port : -1;
}

namespace {

// A dotted address is used as it is, without the resolver. For a name the first IPv4 result is
// taken and further ones are not tried.
bool ResolveHost(const std::string& host, in_addr& address)
{
    if (::inet_pton(AF_INET, host.c_str(), &address) == 1)
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || !list)
        return false;
    // The AF_INET hint makes this cast valid. The address has to be copied before the list is
    // freed.
    address = reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr;
    ::freeaddrinfo(list);
    return true;
}

// Makes and connects one socket within the set-up wait; -1 on failure.
int MakeConnectedSocket(const sockaddr_in& target, int type, int protocolNumber)
{
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, protocolNumber);
    if (fd < 0) {
        DiagnosticLine("CClientInetCommunicationChannelFactory::Connect(): error creating socket");
        return -1;
    }
    // The socket is non-blocking just for the connect, to limit that wait. The old flags are put
    // back on success because data reads count on a blocking recv().
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    int error = result == 0 ? 0 : errno;
    // EINPROGRESS is the usual answer of a non-blocking TCP connect. Writable means that the
    // attempt has ended, well or badly; SO_ERROR tells which, with 0 for success.
    if (result != 0 && error == EINPROGRESS) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(kSetupTimeoutMs);
        if (PollOne(fd, POLLOUT, deadline)) {
            socklen_t len = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
        } else {
            error = ETIMEDOUT;
        }
    }
    if (error != 0) {
        DiagnosticLine("CClientInetCommunicationChannelFactory::Connect(): error connecting socket", error);
        if (::close(fd) != 0)
            DiagnosticLine("CClientInetCommunicationChannelFactory::Connect(): error closing socket");
        return -1;
    }
    ::fcntl(fd, F_SETFL, flags);
    return fd;
}

}  // namespace

// ------------------------------------------------------------------ factories

std::unique_ptr<CSocketCommunicationChannel> CClientInetCommunicationChannelFactory::Connect(
    const std::string& host, const std::string& protocol, const std::string& service)
{
    const int protocolNumber = LookupProtocolNumber(protocol);
    if (protocolNumber < 0) {
        DiagnosticWrite("CServerInetCommunicationChannelFactory::Connect(): Failed to map ");
        DiagnosticWrite(protocol);
        DiagnosticWrite(" to protocol number\n");
        return nullptr;
    }
    const int port = LookupPort(service, protocol);
    if (port < 0) {
        DiagnosticWrite("CClientInetCommunicationChannelFactory::Connect(): Failed to map service ");
        DiagnosticWrite(service);
        DiagnosticWrite(" to port address using protocol ");
        DiagnosticWrite(protocol);
        DiagnosticWrite("\n");
        return nullptr;
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<std::uint16_t>(port));
    if (!ResolveHost(host, target.sin_addr)) {
        DiagnosticWrite("CClientInetCommunicationChannelFactory::Connect(): Failed to map ");
        DiagnosticWrite(host);
        DiagnosticWrite(" to IP address\n");
        return nullptr;
    }
    // A protocol can have a number and still be refused here: "icmp" with service "5000" may pass
    // both lookups but has no socket type in this list.
    int type = 0;
    if (protocol == "udp") {
        type = SOCK_DGRAM;
    } else if (protocol == "tcp") {
        type = SOCK_STREAM;
    } else {
        DiagnosticWrite("CClientInetCommunicationChannelFactory::Connect(): Unknown protocol ");
        DiagnosticWrite(protocol);
        return nullptr;
    }

    const int dataSocket = MakeConnectedSocket(target, type, protocolNumber);
    if (dataSocket < 0)
        return nullptr;
    // Until the channel exists, the raw descriptor has to be closed by hand. Afterwards the
    // channel owns it, and the early returns below close it through the destructor.
    std::unique_ptr<CSocketCommunicationChannel> channel;
    try {
        channel = std::make_unique<CSocketCommunicationChannel>(dataSocket);
    } catch (...) {
        ::close(dataSocket);
        return nullptr;
    }
    try {
        const HandshakeBytes hello = EncodeHandshake(kHandshakeValue);
        iovec v{const_cast<std::uint8_t*>(hello.data()), hello.size()};
        std::uint32_t sent = 0;
        // Both tests are needed, since a socket error also returns true and shows in the short
        // count alone.
        if (!channel->WriteDataTimed(&v, 1, sent, kSetupTimeoutMs) || sent != hello.size())
            return nullptr;
        HandshakeBytes echo{};
        std::uint32_t got = 0;
        if (!channel->ReadDataTimed(echo.data(), echo.size(), got, kSetupTimeoutMs))
            return nullptr;
        if (!(DecodeHandshake(echo.data()) == kHandshakeValue))
            return nullptr;
        std::uint8_t id[kConnectionIdSize];
        if (!channel->ReadDataTimed(id, sizeof id, got, kSetupTimeoutMs))
            return nullptr;
        const int controlSocket = MakeConnectedSocket(target, type, protocolNumber);
        if (controlSocket < 0)
            return nullptr;
        // Has to come before WriteControlTimed(), which sends on the channel's own control socket.
        // From here the channel closes it too.
        channel->SetControlSocket(controlSocket);
        if (!channel->WriteControlTimed(id, sizeof id, kSetupTimeoutMs))
            return nullptr;
    } catch (...) {
        return nullptr;  // the channel closes what it holds
    }
    return channel;
}

// Leaves a bound socket, also listening for tcp, or throws. The destructor does not run for an
// object whose constructor threw, so failures after socket() close the descriptor themselves.
CServerInetCommunicationChannelFactory::CServerInetCommunicationChannelFactory(const std::string& protocol,
                                                                               const std::string& service,
                                                                               int backlog)
{
    const int protocolNumber = LookupProtocolNumber(protocol);
    if (protocolNumber < 0)
        throw std::runtime_error("Unknown protocol name");
    const int port = LookupPort(service, protocol);
    if (port < 0)
        throw std::runtime_error("Unknown service for specified protocol");
    int type = 0;
    if (protocol == "udp")
        type = SOCK_DGRAM;
    else if (protocol == "tcp")
        type = SOCK_STREAM;
    else
        throw std::runtime_error("Unexpected protocol type");
    mSocket = ::socket(AF_INET, type | SOCK_CLOEXEC, protocolNumber);
    if (mSocket < 0)
        throw SystemError(DiagnosticLine(
            "CServerInetCommunicationChannelFactory::CServerInetCommunicationChannelFactory(): error creating socket"));
    // Lets a restarted server bind while connections of its previous run are still in TIME_WAIT.
    const int one = 1;
    ::setsockopt(mSocket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(mSocket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        // The error code is kept before close(), which can change errno.
        const int e = DiagnosticLine(
            "CServerInetCommunicationChannelFactory::CServerInetCommunicationChannelFactory(): error binding socket");
        ::close(mSocket);
        throw SystemError(e);
    }
    // Datagram sockets do not support listen(), so it is left out for udp.
    if (type == SOCK_STREAM && ::listen(mSocket, backlog) != 0) {
        const int e = DiagnosticLine(
            "CServerInetCommunicationChannelFactory::CServerInetCommunicationChannelFactory(): error listening on socket");
        ::close(mSocket);
        throw SystemError(e);
    }
    mPort = port;
}

CServerInetCommunicationChannelFactory::~CServerInetCommunicationChannelFactory()
{
    if (mSocket >= 0 && ::close(mSocket) != 0)
        DiagnosticLine("CServerInetCommunicationChannelFactory: Error closing socket");
}

// Blocks without limit until a client connects. The caller owns the returned descriptor, and no
// handshake has taken place on it yet. A failed accept throws, also when a signal interrupted it.
UniqueFd CServerInetCommunicationChannelFactory::WaitForConnection()
{
    const int fd = ::accept4(mSocket, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        throw SystemError(
            DiagnosticLine("CServerInetCommunicationChannelFactory::WaitForConnection(): error waiting for connection"));
    return UniqueFd(fd);
}

}  // namespace qvib
