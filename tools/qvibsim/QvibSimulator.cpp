/*
 * Runs a pretend measuring receiver on a loopback or other IPv4 address, so that clients can talk
 * to it over real TCP connections. One thread accepts connections and gives each its own worker. A
 * connection's first four bytes make it either a data connection, whose messages are run as text
 * commands and answered, or the control connection paired with an earlier data connection, which
 * handles remote state, serial polls and waits for a service request. All workers share one
 * instrument state, one log of records and one set of deliberate misbehaviours, under a single
 * mutex. A condition variable announces new records, service requests and the stop.
 */
#include "QvibSimulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace qvibsim {

using namespace std::chrono_literals;

namespace {

// Loops because send may take only part of the data. False means the peer is gone or the socket
// failed, possibly after some bytes went out. MSG_NOSIGNAL turns a write to a closed connection
// into an error return instead of a SIGPIPE that would end the process.
bool SendAll(int fd, const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Header and payload in one gathered send.
bool SendMessage(int fd, const qvib::Header& h, const std::uint8_t* payload, std::size_t size)
{
    const qvib::HeaderBytes head = qvib::EncodeHeader(h);
    // iovec has no const form, hence the casts; sendmsg only reads from these buffers.
    iovec v[2] = {{const_cast<std::uint8_t*>(head.data()), head.size()},
                  {const_cast<std::uint8_t*>(payload), size}};
    iovec* cur = v;
    int count = size ? 2 : 1;
    while (count > 0) {
        msghdr msg{};
        msg.msg_iov = cur;
        msg.msg_iovlen = static_cast<std::size_t>(count);
        ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        auto done = static_cast<std::size_t>(n);
        // Steps past the parts that went out whole, then trims the one that was cut. If a send
        // ends 5 bytes into the payload, the header entry is dropped and the payload entry starts
        // 5 bytes later and is 5 shorter.
        while (count > 0 && done >= cur->iov_len) {
            done -= cur->iov_len;
            ++cur;
            --count;
        }
        if (count > 0) {
            cur->iov_base = static_cast<std::uint8_t*>(cur->iov_base) + done;
            cur->iov_len -= done;
        }
    }
    return true;
}

// Blocking read of exactly size bytes; false on close or error.
bool RecvAll(int fd, void* data, std::size_t size)
{
    auto* p = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        // MSG_WAITALL can still return early, for instance on a signal, so the count is checked
        // and the rest asked for again.
        const ssize_t n = ::recv(fd, p, size, MSG_WAITALL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Reads a connection through a buffer, so that a header and a short payload
// take one system call.
class BufferedReader {
public:
    // The reader may take more from the socket than was asked for, so once it exists nothing else
    // may read from the same descriptor. The descriptor stays the caller's to close.
    explicit BufferedReader(int fd) : mFd(fd), mBuffer(64 * 1024) {}
    bool Read(void* data, std::size_t size)
    {
        auto* p = static_cast<std::uint8_t*>(data);
        while (size > 0) {
            if (mBegin == mEnd) {
                // Large reads skip the buffer once it is empty. With 1000 bytes buffered and
                // 100000 wanted, the first 1000 are copied and the other 99000, being more than 64
                // KiB, go straight into the caller's memory.
                if (size >= mBuffer.size())
                    return RecvAll(mFd, p, size);
                const ssize_t n = ::recv(mFd, mBuffer.data(), mBuffer.size(), 0);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return false;
                mBegin = 0;
                mEnd = static_cast<std::size_t>(n);
            }
            const std::size_t take = std::min(size, mEnd - mBegin);
            std::memcpy(p, mBuffer.data() + mBegin, take);
            mBegin += take;
            p += take;
            size -= take;
        }
        return true;
    }

private:
    int mFd;
    std::vector<std::uint8_t> mBuffer;
    std::size_t mBegin = 0;
    std::size_t mEnd = 0;
};

std::string Upper(std::string s)
{
    // toupper is undefined for negative values, which a plain char above 0x7F may be, so it goes
    // through unsigned char first.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string FormatNumber(double v)
{
    // Six significant digits, in whichever form %g picks: 120000 stays "120000", while 100e6
    // becomes "1e+08".
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

}  // namespace

// The receiver the simulator pretends to be.
struct Instrument {
    double frequencyHz = 100e6;
    double bandwidthHz = 120e3;
    double attenuationDb = 10;
    std::string detector = "PK";
    bool remote = false;
    std::uint8_t esr = 0;  // standard event status register
    std::uint8_t ese = 0;
    std::uint8_t sre = 0;
    std::uint8_t stbExtra = 0;  // status bits set by raiseSrq
    bool srq = false;           // RQS pending until a serial poll

    // Computed afresh on each call and clears nothing; the serial poll does the clearing itself.
    // With esr and ese both 0x20 and a request pending the result is 0x60, and after
    // raiseSrq(0x10) alone it is 0x50.
    std::uint8_t statusByte() const
    {
        std::uint8_t stb = stbExtra;
        if (esr & ese)
            stb |= 0x20;
        if (srq)
            stb |= 0x40;
        return stb;
    }

    // Restores the measurement settings only. The status registers, a pending service request and
    // the remote state stay as they are.
    void reset()
    {
        frequencyHz = 100e6;
        bandwidthHz = 120e3;
        attenuationDb = 10;
        detector = "PK";
    }

    // A reproducible emission level for the tuned frequency.
    double level() const
    {
        // Depends on nothing but frequency and detector, so a client can compare repeated readings
        // exactly. At 100 MHz the level is 24.91 with PK, 21.91 with QP and 16.91 with AV.
        const double mhz = frequencyHz / 1e6;
        double l = 20.0 + 10.0 * std::sin(mhz / 7.0) + 5.0 * std::cos(mhz / 31.0);
        if (detector == "QP")
            l -= 3.0;
        else if (detector == "AV")
            l -= 8.0;
        return std::round(l * 100.0) / 100.0;
    }
};

// Shared by the worker that serves it and the simulator's list. Whoever closes fd sets closed
// under the lock, because the system may hand the same descriptor number to another connection at
// once, and a second close would hit that one.
struct Connection {
    int fd = -1;
    int number = 0;
    bool closed = false;
};

// The lock guards the fields that several threads change. listenFd and wakePipe are read by the
// acceptor without it: they are set before that thread starts and closed only after it has been
// joined.
struct Simulator::Impl {
    mutable std::mutex lock;
    mutable std::condition_variable changed;  // records, SRQ, stop
    std::string address;
    int listenFd = -1;
    int wakePipe[2] = {-1, -1};
    bool running = false;
    bool stopping = false;
    std::thread acceptor;
    std::vector<std::thread> workers;
    // Finished connections stay listed, marked closed, until stop() clears the list.
    std::vector<std::shared_ptr<Connection>> connections;
    // Ids handed out on data connections and not yet claimed by a control connection.
    std::set<std::uint32_t> ids;
    // Neither this nor nextConnection goes back to its start value on stop(), so ids and
    // connection numbers are not reused after a restart.
    std::uint32_t nextId = 0x51560001;
    int nextConnection = 1;
    int srqHoldMs = 800;
    bool recording = true;
    Misbehaviour misbehaviour;
    Instrument instrument;
    std::vector<Record> records;
    std::vector<std::string> deviceMessages;
    // Bytes of "SIM:DATA?" replies, kept between queries; replaced (never
    // changed) when a longer one is asked for.
    std::shared_ptr<const std::vector<std::uint8_t>> pattern = std::make_shared<std::vector<std::uint8_t>>();

    void acceptLoop();
    void serve(std::shared_ptr<Connection> c);
    void serveData(Connection& c);
    void serveControl(Connection& c);
    void finish(Connection& c, RecordKind closedKind, bool sawEof);
    void record(Record r)
    {
        // The waiters check different conditions, so notify_all is needed; waking a single one
        // could pick a thread that has no use for this change.
        std::lock_guard<std::mutex> g(lock);
        if (recording)
            records.push_back(std::move(r));
        changed.notify_all();
    }
    Misbehaviour currentMisbehaviour() const
    {
        // Hands out a copy, so a reply in progress keeps the settings it began with even if they
        // are changed meanwhile.
        std::lock_guard<std::mutex> g(lock);
        return misbehaviour;
    }
    // Sleeps, ending early on stop; false when stopping.
    bool pause(int ms)
    {
        std::unique_lock<std::mutex> g(lock);
        // Other notifications, such as a new record, do not shorten the sleep: the predicate looks
        // only at stopping.
        return !changed.wait_for(g, std::chrono::milliseconds(ms), [&] { return stopping; });
    }
    std::string execute(const std::string& message, bool& binary);
    void sendReply(Connection& c, const std::uint8_t* data, std::size_t size, std::uint8_t sequence);
};

Simulator::Simulator() : d(std::make_unique<Impl>()) {}

// The threads use Impl through plain pointers, so they must be joined before it is destroyed.
Simulator::~Simulator()
{
    stop();
}

// Restarts a running simulator: the old one is stopped first. On failure the listening socket is
// closed, error (if given) gets the reason, and the simulator stays stopped.
bool Simulator::start(const std::string& address, std::uint16_t port, std::string* error)
{
    stop();
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        if (d->listenFd >= 0)
            ::close(d->listenFd);
        d->listenFd = -1;
        return false;
    };
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1)
        return fail("not an IPv4 address: " + address);
    d->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (d->listenFd < 0)
        return fail(std::strerror(errno));
    const int one = 1;
    ::setsockopt(d->listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(d->listenFd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        return fail("cannot bind " + address + ":" + std::to_string(port) + ": " + std::strerror(errno));
    if (::listen(d->listenFd, 16) != 0)
        return fail(std::strerror(errno));
    if (::pipe2(d->wakePipe, O_CLOEXEC) != 0)
        return fail(std::strerror(errno));
    {
        std::lock_guard<std::mutex> g(d->lock);
        d->address = address;
        d->running = true;
        d->stopping = false;
    }
    // Started last, since the loop uses the listening socket and the pipe at once and checks the
    // stopping flag that was just cleared.
    d->acceptor = std::thread([this] { d->acceptLoop(); });
    return true;
}

bool Simulator::startAnywhere(std::string* error)
{
    const int span = 253;
    // Process id and object address spread the starting points, so that simulators running side by
    // side seldom try the same addresses in the same order.
    const int first = static_cast<int>((::getpid() * 7919u + reinterpret_cast<std::uintptr_t>(this) / 64) % span);
    std::string last;
    for (int i = 0; i < span; ++i) {
        const int n = 2 + (first + i) % span;
        if (start("127.0.0." + std::to_string(n), qvib::kDefaultPort, &last))
            return true;
    }
    if (error)
        *error = last;
    return false;
}

// The order matters: wake everything, join the acceptor, join the workers, and only then close the
// descriptors. Does nothing when the simulator is not running.
void Simulator::stop()
{
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> g(d->lock);
        if (!d->running)
            return;
        // Set under the same lock that the acceptor takes to register a connection. A connection
        // is therefore either already in the list and shut down here, or the acceptor sees the
        // flag and closes it itself.
        d->stopping = true;
        // Shutdown wakes a worker blocked in recv or send but keeps the descriptor number taken.
        // Closing here would let the number be reused while the worker still holds it.
        for (auto& c : d->connections)
            if (!c->closed)
                ::shutdown(c->fd, SHUT_RDWR);
        d->changed.notify_all();
    }
    const char byte = 1;
    // The acceptor sleeps in poll without a timeout; the byte in the pipe is what wakes it.
    [[maybe_unused]] ssize_t w = ::write(d->wakePipe[1], &byte, 1);
    d->acceptor.join();
    {
        std::lock_guard<std::mutex> g(d->lock);
        // Taken only after the acceptor is joined, as that thread adds to the list. The joins then
        // run without the lock, which the workers need in order to finish.
        workers = std::move(d->workers);
        d->workers.clear();
    }
    for (auto& t : workers)
        t.join();
    std::lock_guard<std::mutex> g(d->lock);
    // What is still open here are connections that their workers left open on purpose under
    // neverClose.
    for (auto& c : d->connections)
        if (!c->closed) {
            ::close(c->fd);
            c->closed = true;
        }
    d->connections.clear();
    d->ids.clear();
    ::close(d->listenFd);
    ::close(d->wakePipe[0]);
    ::close(d->wakePipe[1]);
    d->listenFd = d->wakePipe[0] = d->wakePipe[1] = -1;
    d->running = false;
}

bool Simulator::running() const
{
    std::lock_guard<std::mutex> g(d->lock);
    return d->running;
}

std::string Simulator::address() const
{
    std::lock_guard<std::mutex> g(d->lock);
    return d->address;
}

void Simulator::setMisbehaviour(const Misbehaviour& m)
{
    // Takes effect the next time a worker fetches the settings; a reply already under way is not
    // altered.
    std::lock_guard<std::mutex> g(d->lock);
    d->misbehaviour = m;
}

Misbehaviour Simulator::misbehaviour() const
{
    return d->currentMisbehaviour();
}

void Simulator::setSrqWaitHoldMs(int ms)
{
    std::lock_guard<std::mutex> g(d->lock);
    d->srqHoldMs = ms;
}

// Requests service whatever the enable registers hold. The bits add up over several calls until a
// serial poll or *CLS clears them.
void Simulator::raiseSrq(std::uint8_t statusBits)
{
    std::lock_guard<std::mutex> g(d->lock);
    d->instrument.stbExtra |= statusBits;
    d->instrument.srq = true;
    d->changed.notify_all();
}

// Switching off also stops the list of device messages; what was recorded before stays until
// clearRecords().
void Simulator::setRecording(bool on)
{
    std::lock_guard<std::mutex> g(d->lock);
    d->recording = on;
}

std::vector<Record> Simulator::records() const
{
    std::lock_guard<std::mutex> g(d->lock);
    return d->records;
}

void Simulator::clearRecords()
{
    std::lock_guard<std::mutex> g(d->lock);
    d->records.clear();
    d->deviceMessages.clear();
}

bool Simulator::waitForRecords(const std::function<bool(const std::vector<Record>&)>& pred,
                               std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> g(d->lock);
    // The predicate runs with the lock held and may run many times, so it must not call back into
    // the simulator, which would deadlock. It is checked once more at the timeout, and that result
    // is returned.
    return d->changed.wait_for(g, timeout, [&] { return pred(d->records); });
}

std::vector<std::string> Simulator::deviceMessages() const
{
    std::lock_guard<std::mutex> g(d->lock);
    return d->deviceMessages;
}

// ------------------------------------------------------------------ serving

void Simulator::Impl::acceptLoop()
{
    for (;;) {
        pollfd p[2] = {{listenFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The pipe is looked at before the listener, so a stop wins over a connection arriving at
        // the same moment.
        if (p[1].revents)
            return;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Without this, the small pieces of a split reply could be held back until the client
        // acknowledges earlier ones, which would distort timing.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard<std::mutex> g(lock);
        if (stopping) {
            ::close(fd);
            return;
        }
        auto c = std::make_shared<Connection>();
        c->fd = fd;
        c->number = nextConnection++;
        connections.push_back(c);
        // The worker holds its own shared pointer, so the Connection outlives its place in the
        // list if need be.
        workers.emplace_back([this, c] { serve(c); });
    }
}

// An instrument still sending after the client's close: the late bytes, then
// a moment for the client to answer them.  True when it answered with a
// reset (it closed without reading what was still coming).
static bool SendLate(int fd, const Misbehaviour& m)
{
    // The send side is shut right after these bytes, so the client sees them followed by an end of
    // stream.
    const std::vector<std::uint8_t> late(static_cast<std::size_t>(m.lateBytesAfterClose), 'L');
    ::send(fd, late.data(), late.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    // The connection ends either with the client's acknowledgement of our
    // close or with its reset; the socket's pending error tells which.
    for (int i = 0; i < 400; ++i) {
        // Checks every 5 ms for at most 400 rounds, about two seconds, until the kernel reports
        // the connection as closed.
        tcp_info info{};
        socklen_t size = sizeof info;
        if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 || info.tcpi_state == TCP_CLOSE)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
    return error == ECONNRESET || error == EPIPE;  // EPIPE: the reset came before our own close
}

// Ends a worker's use of its connection. sawEof says that reading stopped after the connection had
// taken up its role; without it nothing is recorded and neverClose is ignored, so a failed opening
// is always closed.
void Simulator::Impl::finish(Connection& c, RecordKind closedKind, bool sawEof)
{
    if (sawEof) {
        Record r;
        r.kind = closedKind;
        r.connection = c.number;
        record(std::move(r));
    }
    const Misbehaviour m = currentMisbehaviour();
    if (sawEof && closedKind == RecordKind::DataClosed && m.lateBytesAfterClose > 0) {
        Record r;
        // The late bytes are sent before the descriptor is closed below, as both the sending and
        // the check for a reset need it open.
        r.kind = SendLate(c.fd, m) ? RecordKind::DataReset : RecordKind::LateBytesTaken;
        r.connection = c.number;
        record(std::move(r));
    }
    if (sawEof && m.neverClose)
        return;  // stop() closes it
    std::lock_guard<std::mutex> g(lock);
    if (!c.closed) {
        ::shutdown(c.fd, SHUT_RDWR);
        ::close(c.fd);
        c.closed = true;
    }
}

void Simulator::Impl::serve(std::shared_ptr<Connection> c)
{
    // Four bytes are enough to tell the two kinds apart: the handshake value opens a data
    // connection, anything else is taken as an id. RecvAll takes exactly these four, so later
    // readers miss nothing.
    std::uint8_t first[4];
    if (!RecvAll(c->fd, first, sizeof first)) {
        finish(*c, RecordKind::DataClosed, false);
        return;
    }
    const qvib::HandshakeBytes hello = qvib::EncodeHandshake(qvib::kHandshakeValue);
    if (std::equal(hello.begin(), hello.end(), first)) {
        const Misbehaviour m = currentMisbehaviour();
        // The wrong echo differs by 1.0 from the expected value; the id still follows and the
        // connection is served as usual, leaving it to the client to object.
        const qvib::HandshakeBytes echo = m.wrongHandshakeEcho ? qvib::EncodeHandshake(qvib::kHandshakeValue + 1.0f) : hello;
        std::uint32_t id = 0;
        {
            std::lock_guard<std::mutex> g(lock);
            // Registered before it is sent, because the client may open its control connection as
            // soon as it has read the id.
            id = nextId++;
            ids.insert(id);
        }
        std::uint8_t idBytes[4];
        std::memcpy(idBytes, &id, 4);
        if (!SendAll(c->fd, echo.data(), echo.size()) || !SendAll(c->fd, idBytes, 4)) {
            finish(*c, RecordKind::DataClosed, false);
            return;
        }
        serveData(*c);
        return;
    }
    std::uint32_t id = 0;
    std::memcpy(&id, first, 4);
    bool known = false;
    {
        std::lock_guard<std::mutex> g(lock);
        // Erasing is also the check: a second connection with the same id finds nothing and is
        // closed.
        known = ids.erase(id) > 0;  // each id pairs one control connection
    }
    if (!known) {
        finish(*c, RecordKind::ControlClosed, false);
        return;
    }
    serveControl(*c);
}

// Collects payloads until one carries the END flag, then runs the whole text. "FRE" without END
// followed by "Q?" with END is run as the single command "FREQ?".
void Simulator::Impl::serveData(Connection& c)
{
    std::string message;
    std::vector<std::uint8_t> payload;
    BufferedReader reader(c.fd);
    for (;;) {
        qvib::HeaderBytes bytes{};
        if (!reader.Read(bytes.data(), bytes.size())) {
            finish(c, RecordKind::DataClosed, true);
            return;
        }
        const qvib::Header h = qvib::DecodeHeader(bytes.data());
        payload.resize(h.length);
        if (h.length && !reader.Read(payload.data(), payload.size())) {
            finish(c, RecordKind::DataClosed, true);
            return;
        }
        {
            std::lock_guard<std::mutex> g(lock);
            if (recording) {
                Record r;
                r.kind = RecordKind::DataMessage;
                r.connection = c.number;
                r.header = h;
                r.bytes = bytes;
                r.payload = payload;
                records.push_back(std::move(r));
                changed.notify_all();
            }
            // The flag only switches remote on here; its absence changes nothing. Going back to
            // local is left to the control connection.
            if (h.flags & qvib::kFlagRen)
                instrument.remote = true;
        }
        message.append(payload.begin(), payload.end());
        if (!(h.flags & qvib::kFlagEnd))
            continue;
        bool binary = false;
        const std::string reply = execute(message, binary);
        message.clear();
        if (binary) {
            const std::size_t n = std::stoul(reply);
            std::shared_ptr<const std::vector<std::uint8_t>> data;
            {
                std::lock_guard<std::mutex> g(lock);
                // Grows only when a longer reply is asked for; shorter ones use its first n bytes.
                // Byte i is i * 31 + 7 modulo 256, so bytes 0, 1, 8 and 9 are 7, 38, 255 and 30,
                // and a client can check any position.
                if (pattern->size() < n) {
                    auto bigger = std::make_shared<std::vector<std::uint8_t>>(n);
                    for (std::size_t i = 0; i < n; ++i)
                        (*bigger)[i] = static_cast<std::uint8_t>(i * 31 + 7);
                    pattern = bigger;
                }
                // This copy of the pointer keeps the bytes alive while they are sent without the
                // lock, even if another connection replaces the pattern meanwhile.
                data = pattern;
            }
            sendReply(c, data->data(), n, h.sequence);
        } else if (!reply.empty()) {
            sendReply(c, reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size(), h.sequence);
        }
        // An aborted reply has closed the descriptor, and its number may already belong to another
        // connection, so it must not be read again.
        if (c.closed)
            return;
    }
}

// Sends one reply, bent by the misbehaviour settings in this order: delay, stale messages, abort,
// split, end marking. Without any of them it is a single message with the END flag and the
// sequence number of the query's last message.
void Simulator::Impl::sendReply(Connection& c, const std::uint8_t* data, std::size_t size, std::uint8_t sequence)
{
    const Misbehaviour m = currentMisbehaviour();
    if (m.replyDelayMs > 0 && !pause(m.replyDelayMs))
        return;
    // Complete replies with older sequence numbers, counting down: for sequence 5 and two stale
    // ones they carry 4 and 3. The cast wraps, so sequence 0 is preceded by 255.
    for (int i = 0; i < m.staleBefore; ++i) {
        static const char stale[] = "STALE";
        qvib::Header h{static_cast<std::uint32_t>(sizeof stale - 1), qvib::kFlagEnd, 0,
                       static_cast<std::uint8_t>(sequence - 1 - i)};
        if (!SendMessage(c.fd, h, reinterpret_cast<const std::uint8_t*>(stale), sizeof stale - 1))
            return;
    }
    if (m.abortMidReply != Abort::None) {
        qvib::Header h{static_cast<std::uint32_t>(size), qvib::kFlagEnd, 0, sequence};
        // The header announces the full size but only half the bytes follow: for 10 bytes the
        // client gets 5 and waits for the rest until the connection breaks.
        SendMessage(c.fd, h, data, size / 2);
        pause(100);
        std::lock_guard<std::mutex> g(lock);
        if (c.closed)
            return;
        if (m.abortMidReply == Abort::Reset) {
            // Lingering for zero seconds makes close send a reset instead of the normal end of
            // stream.
            linger l{1, 0};
            ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        } else {
            ::shutdown(c.fd, SHUT_RDWR);
        }
        ::close(c.fd);
        c.closed = true;
        return;
    }
    // At least one piece, and no more pieces than bytes, so no piece of a non-empty reply is
    // empty. The last one takes the remainder: 10 bytes in 3 parts go out as 3, 3 and 4.
    const int parts = std::max(1, std::min<int>(m.splitReply, size ? static_cast<int>(size) : 1));
    std::size_t offset = 0;
    for (int i = 0; i < parts; ++i) {
        const std::size_t piece = i + 1 == parts ? size - offset : size / parts;
        const bool last = i + 1 == parts;
        // With zeroLengthEnd no data piece carries the flag; an empty message sent after them
        // does.
        const bool end = last && !m.missingEnd && !m.zeroLengthEnd;
        qvib::Header h{static_cast<std::uint32_t>(piece), static_cast<std::uint8_t>(end ? qvib::kFlagEnd : 0), 0,
                       sequence};
        if (!SendMessage(c.fd, h, data + offset, piece))
            return;
        offset += piece;
    }
    if (m.zeroLengthEnd) {
        qvib::Header h{0, qvib::kFlagEnd, 0, sequence};
        SendMessage(c.fd, h, nullptr, 0);
    }
}

void Simulator::Impl::serveControl(Connection& c)
{
    for (;;) {
        qvib::HeaderBytes bytes{};
        // Read without a buffer on purpose: the wait below polls the socket for the next request,
        // and bytes already pulled into a buffer would not show there.
        if (!RecvAll(c.fd, bytes.data(), bytes.size())) {
            finish(c, RecordKind::ControlClosed, true);
            return;
        }
        const qvib::Header h = qvib::DecodeHeader(bytes.data());
        Record r;
        r.kind = RecordKind::ControlMessage;
        r.connection = c.number;
        r.header = h;
        r.bytes = bytes;
        // Recorded before it is acted on, so a watcher can see a wait request while it is still
        // being held.
        record(std::move(r));

        bool srq = false;
        std::uint8_t status = 0;
        const auto op = qvib::ClassifyControlMessage(h);
        {
            std::unique_lock<std::mutex> g(lock);
            Instrument& in = instrument;
            if (op == qvib::ControlOperation::SetRemote) {
                in.remote = (h.flags & qvib::kFlagRen) != 0;
            } else if (op == qvib::ControlOperation::GoToLocal) {
                in.remote = false;
            } else if (op == qvib::ControlOperation::SerialPoll) {
                // The byte is taken before the request is cleared, so the first poll after
                // raiseSrq(0x10) shows 0x50 and the next no longer has those bits.
                status = in.statusByte();
                in.srq = false;
                in.stbExtra = 0;
            } else if (op == qvib::ControlOperation::WaitForSrq) {
                // Held until a service request, the hold time, or the next
                // request on this connection (or its close): the controller
                // then wants the connection, and this wait is answered first,
                // with the SRQ state of that moment.
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(srqHoldMs);
                // Looks at the state again at least about every 2 ms, so it also notices requests
                // set without a notification. The wait leaves srq set; a serial poll is what takes
                // it back.
                while (!in.srq && !stopping) {
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        until - std::chrono::steady_clock::now());
                    if (left.count() <= 0)
                        break;
                    // Released during the poll, otherwise nobody could raise the service request
                    // being waited for. It is held again before the loop condition and the final
                    // srq are read.
                    g.unlock();
                    pollfd next{c.fd, POLLIN, 0};
                    const int ready = ::poll(&next, 1, static_cast<int>(std::min<long long>(left.count(), 2)));
                    g.lock();
                    if (ready != 0)
                        break;
                }
            }
            srq = in.srq;
        }
        const Misbehaviour m = currentMisbehaviour();
        // Only the answer is withheld. The request has already been recorded and carried out, so a
        // serial poll has cleared its status all the same.
        if (m.controlReplyMissing)
            continue;
        if (m.controlReplyDelayMs > 0 && !pause(m.controlReplyDelayMs))
            continue;
        const qvib::HeaderBytes reply = qvib::EncodeControlReply(srq, status);
        if (m.splitControlReply) {
            // The first 4 bytes go out alone and the next 3 follow after the pause, so a client
            // that expects one read to return the whole reply is caught out.
            if (!SendAll(c.fd, reply.data(), 4))
                continue;
            pause(m.controlSplitPauseMs);
            SendAll(c.fd, reply.data() + 4, 3);
        } else {
            SendAll(c.fd, reply.data(), reply.size());
        }
    }
}

// A small command set of a test receiver.  Queries answer one line; several
// commands may be joined with ';'.  binary = the reply is "SIM:DATA?" bytes
// (the returned text then holds their count).
std::string Simulator::Impl::execute(const std::string& message, bool& binary)
{
    binary = false;
    std::vector<std::string> answers;
    // Held for the whole message, so the control connection sees the effect of joined commands all
    // at once and never a state in between.
    std::lock_guard<std::mutex> g(lock);
    if (recording)
        deviceMessages.push_back(message);
    Instrument& in = instrument;
    // Runs up to and including message.size(), where substr still yields an empty text; the next
    // start lies beyond the end and stops the loop. Empty parts, as in "FREQ?;;ATT?", are skipped.
    for (std::size_t from = 0; from <= message.size();) {
        std::size_t to = message.find(';', from);
        if (to == std::string::npos)
            to = message.size();
        const std::string text = Trim(message.substr(from, to - from));
        from = to + 1;
        if (text.empty())
            continue;
        const auto space = text.find_first_of(" \t");
        // Command names match in any case. Without a space, the npos from the search makes substr
        // take the whole text.
        const std::string head = Upper(text.substr(0, space));
        const std::string arg = space == std::string::npos ? std::string() : Trim(text.substr(space + 1));
        auto number = [&](double& target) {
            try {
                // stod throws on text that is no number or is out of range, before the assignment,
                // so the old setting survives a bad argument.
                target = std::stod(arg);
            } catch (...) {
                in.esr |= 0x20;  // command error
            }
        };
        if (head == "*IDN?") {
            answers.push_back(Simulator::kIdentity);
        } else if (head == "*RST") {
            in.reset();
        } else if (head == "*CLS") {
            // Clears the events, the pending request and the bits from raiseSrq, but leaves the
            // enable registers ese and sre alone.
            in.esr = 0;
            in.srq = false;
            in.stbExtra = 0;
        } else if (head == "*OPC?") {
            answers.push_back("1");
        } else if (head == "*OPC") {
            in.esr |= 0x01;
        } else if (head == "*ESR?") {
            answers.push_back(std::to_string(in.esr));
            // Reading the event register empties it, so a second query in a row answers 0.
            in.esr = 0;
        } else if (head == "*ESE" || head == "*SRE") {
            double v = 0;
            number(v);
            (head == "*ESE" ? in.ese : in.sre) = static_cast<std::uint8_t>(v);
        } else if (head == "*ESE?") {
            answers.push_back(std::to_string(in.ese));
        } else if (head == "*SRE?") {
            answers.push_back(std::to_string(in.sre));
        } else if (head == "*STB?") {
            answers.push_back(std::to_string(in.statusByte()));
        } else if (head == "FREQ") {
            number(in.frequencyHz);
        } else if (head == "FREQ?") {
            answers.push_back(FormatNumber(in.frequencyHz));
        } else if (head == "BAND") {
            number(in.bandwidthHz);
        } else if (head == "BAND?") {
            answers.push_back(FormatNumber(in.bandwidthHz));
        } else if (head == "ATT") {
            number(in.attenuationDb);
        } else if (head == "ATT?") {
            answers.push_back(FormatNumber(in.attenuationDb));
        } else if (head == "DET") {
            const std::string det = Upper(arg);
            if (det == "PK" || det == "QP" || det == "AV")
                in.detector = det;
            else
                in.esr |= 0x20;
        } else if (head == "DET?") {
            answers.push_back(in.detector);
        } else if (head == "LEV?") {
            answers.push_back(FormatNumber(in.level()));
        } else if (head == "SIM:NUL?") {
            // An answer with a zero byte inside, for clients that show text.
            answers.push_back(std::string("AB\0CD", 5));
        } else if (head == "SIM:SRQ") {
            in.srq = true;
            changed.notify_all();
        } else if (head == "SIM:DATA?") {
            double n = 0;
            number(n);
            if (n >= 0 && n <= 256.0 * 1024 * 1024) {
                // The byte count travels back as text and the caller builds the data. Returning
                // here means that this query's bytes are the only answer to the message and that
                // commands after it are not run.
                binary = true;
                return std::to_string(static_cast<std::size_t>(n));
            }
        } else {
            in.esr |= 0x20;  // command error: unknown header
        }
        // Checked after each command: "*ESE 32;*SRE 32;BOGUS" enables the error bit and its
        // summary, then the unknown name sets 0x20 and so raises a service request.
        if ((in.esr & in.ese) && (in.sre & 0x20))
            in.srq = true;
    }
    // A message without queries gives an empty text, for which the caller sends nothing.
    if (answers.empty())
        return {};
    // One line for all answers: "FREQ?;ATT?" on a fresh instrument gives "1e+08;10" and a newline.
    std::string reply;
    for (std::size_t i = 0; i < answers.size(); ++i)
        reply += (i ? ";" : "") + answers[i];
    return reply + "\n";
}

std::string refusingAddress()
{
    for (int n = 250; n > 2; --n) {
        const std::string address = "127.0.0." + std::to_string(n);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(qvib::kDefaultPort);
        ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
        // Being able to bind shows that nobody holds the port there. The socket never listens and
        // is closed again, so a later connection is refused as long as no one takes the address in
        // between.
        const bool free = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        if (fd >= 0)
            ::close(fd);
        if (free)
            return address;
    }
    // Lies just outside the range tried and is returned without a check when none of 3 to 250
    // could be bound.
    return "127.0.0.251";
}

}  // namespace qvibsim
