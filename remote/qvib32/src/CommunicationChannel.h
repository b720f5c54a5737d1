// Transport of one instrument session: the data and the control connection
// (POSIX sockets, waits with poll()).
#pragma once

#include <sys/uio.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

namespace qvib {

// A system error the channel does not handle itself; code is an errno value.
class SystemError : public std::exception {
public:
    explicit SystemError(int code) : mCode(code) {}
    int code() const noexcept { return mCode; }
    const char* what() const noexcept override { return "system error"; }

private:
    int mCode;
};

// The peer closed the data connection in the middle of a payload.
class ConnectionClosed : public std::runtime_error {
public:
    ConnectionClosed() : std::runtime_error("Connection closed") {}
};

// A socket descriptor that closes itself (without the orderly shutdown).
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : mFd(fd) {}
    UniqueFd(UniqueFd&& o) noexcept : mFd(o.release()) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();
    int get() const { return mFd; }
    int release()
    {
        int fd = mFd;
        mFd = -1;
        return fd;
    }
    void reset(int fd = -1);
    explicit operator bool() const { return mFd >= 0; }

private:
    int mFd = -1;
};

inline constexpr int kInvalidSocket = -1;

// Timeouts are milliseconds.  A false result means that a wait ran out,
// unless an operation says otherwise.
class CommunicationChannel {
public:
    virtual ~CommunicationChannel() = default;
    // Reads exactly count bytes; each wait for further bytes lasts up to the
    // timeout.  False when a wait ran out or the peer closed the connection;
    // a reset connection raises SystemError(ECONNRESET).
    virtual bool ReadDataTimed(void* buffer, std::uint32_t count, std::uint32_t& read,
                               std::uint32_t timeoutMs) = 0;
    // The same without a time limit; false when the peer closed or reset.
    virtual bool ReadData(void* buffer, std::uint32_t count, std::uint32_t& read) = 0;
    // One gathered send.  False when the timeout ran out; true otherwise, with
    // the bytes that went out in sent (the caller compares).
    virtual bool WriteDataTimed(const iovec* buffers, std::uint32_t bufferCount, std::uint32_t& sent,
                                std::uint32_t timeoutMs) = 0;
    virtual bool WriteData(const iovec* buffers, std::uint32_t bufferCount, std::uint32_t& sent) = 0;
    // True only when count bytes came within the timeout (one deadline for
    // the whole reply, however many reads it takes).
    virtual bool ReadControlTimed(void* buffer, std::uint32_t count, std::uint32_t timeoutMs) = 0;
    // True only when all count bytes went within the timeout.
    virtual bool WriteControlTimed(const void* buffer, std::uint32_t count, std::uint32_t timeoutMs) = 0;
    // Drops what the control connection holds unread: replies that came
    // after their exchange had given up.  Only while no exchange awaits its
    // reply, or that reply would go too.
    virtual void DropLateControlReplies() = 0;
    // Reads and discards count bytes of the data connection in pieces of at
    // most 1024 bytes; timeout 0 means without limit.
    virtual bool Skip(std::uint32_t count, std::uint32_t timeoutMs) = 0;
    // Ends every wait in progress (and every later one) as if it had run out,
    // until ResumeWaits: lets a close take over a session another thread is
    // blocked in.  A data read blocked in the system is woken only by shutting
    // the data connection's receiving side, after which that connection
    // cannot be drained at its close (late bytes from the peer then meet a
    // reset): dataReadsToo asks for that, and only a close that finds a data
    // call in progress needs it.
    virtual void InterruptWaits(bool dataReadsToo) = 0;
    virtual void ResumeWaits() = 0;
};

class CSocketCommunicationChannelBase : public CommunicationChannel {
public:
    CSocketCommunicationChannelBase();
    ~CSocketCommunicationChannelBase() override;

    bool ReadData(void* buffer, std::uint32_t count, std::uint32_t& read) override;
    bool Skip(std::uint32_t count, std::uint32_t timeoutMs) override;
    void InterruptWaits(bool dataReadsToo) override;
    void ResumeWaits() override;

    virtual int GetDataSocket() const = 0;
    virtual int GetControlSocket() const = 0;

    bool SetNoDelay(bool on);

protected:
    enum class Wait { Ready, TimedOut };
    // Waits until fd is ready for events; timeoutMs < 0 waits without limit.
    Wait WaitFor(int fd, short events, int timeoutMs);
    // Orderly close: half-close, drain what the peer still sends (bounded by
    // drainLimitMs), close.  Nothing for an invalid socket.
    void CloseSocket(int& fd, int drainLimitMs);
    // recv() on the data socket through a small read-ahead buffer, so that a
    // header and a short payload cost one system call.  Blocking: each call
    // waits up to the data socket's receive timeout (SetDataWait).  Returns
    // what recv() returns (errno set on -1; EAGAIN when the wait ran out).
    ssize_t ReceiveData(std::uint8_t* destination, std::uint32_t count, int flags);
    // Sets the data socket's receive timeout (milliseconds, < 0 without
    // limit); only calls into the system when it changes.
    void SetDataWait(int timeoutMs);

private:
    static constexpr std::uint32_t kReadAhead = 4096;
    int mWakeFd = -1;  // eventfd that InterruptWaits signals
    int mDataWaitMs = -2;  // receive timeout last set on the data socket
    std::uint8_t mAhead[kReadAhead];
    std::uint32_t mAheadBegin = 0;
    std::uint32_t mAheadEnd = 0;
};

class CSocketCommunicationChannel : public CSocketCommunicationChannelBase {
public:
    // How long closing waits, per connection, for the peer to close its side.
    static constexpr int kCloseDrainLimitMs = 1000;

    explicit CSocketCommunicationChannel(int dataSocket, int controlSocket = kInvalidSocket);
    ~CSocketCommunicationChannel() override;
    CSocketCommunicationChannel(const CSocketCommunicationChannel&) = delete;
    CSocketCommunicationChannel& operator=(const CSocketCommunicationChannel&) = delete;

    bool ReadDataTimed(void* buffer, std::uint32_t count, std::uint32_t& read,
                       std::uint32_t timeoutMs) override;
    bool WriteDataTimed(const iovec* buffers, std::uint32_t bufferCount, std::uint32_t& sent,
                        std::uint32_t timeoutMs) override;
    bool WriteData(const iovec* buffers, std::uint32_t bufferCount, std::uint32_t& sent) override;
    bool ReadControlTimed(void* buffer, std::uint32_t count, std::uint32_t timeoutMs) override;
    bool WriteControlTimed(const void* buffer, std::uint32_t count, std::uint32_t timeoutMs) override;
    void DropLateControlReplies() override;

    int GetDataSocket() const override { return mDataSocket; }
    int GetControlSocket() const override { return mControlSocket; }
    void SetControlSocket(int fd) { mControlSocket = fd; }

private:
    bool Send(const iovec* buffers, std::uint32_t bufferCount, std::uint32_t& sent, int timeoutMs);

    int mDataSocket;
    int mControlSocket;
};

class CSocketCommunicationChannelFactory {
public:
    CSocketCommunicationChannelFactory() = default;
    virtual ~CSocketCommunicationChannelFactory() = default;
};

class CClientInetCommunicationChannelFactory : public CSocketCommunicationChannelFactory {
public:
    // Resolves protocol, service and host, opens both connections and runs
    // the set-up.  Nothing (and no socket left open) on failure.
    std::unique_ptr<CSocketCommunicationChannel> Connect(const std::string& host,
                                                         const std::string& protocol,
                                                         const std::string& service);
};

// A listening factory; the library itself never makes one.
class CServerInetCommunicationChannelFactory : public CSocketCommunicationChannelFactory {
public:
    CServerInetCommunicationChannelFactory(const std::string& protocol, const std::string& service,
                                           int backlog);
    ~CServerInetCommunicationChannelFactory() override;
    // Accepts one connection and hands over its socket.
    UniqueFd WaitForConnection();
    int port() const { return mPort; }

private:
    int mSocket = kInvalidSocket;
    int mPort = 0;
};

// Lookups shared by both factories; nullopt-like results as -1.
int LookupProtocolNumber(const std::string& protocol);
int LookupPort(const std::string& service, const std::string& protocol);

}  // namespace qvib
