// One open connection to one instrument and the library's list of them.
#pragma once

#include "CommunicationChannel.h"
#include "QvibProtocol.h"

#include <sys/uio.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qvib {

// The session was closed while a call still held it.
class SessionClosed : public std::exception {
public:
    const char* what() const noexcept override { return "session closed"; }
};

// Buffers of one gathered send.  A 7-byte entry (a header) is copied into
// the list's own store; any other entry points at the caller's bytes.
class GatherList {
public:
    explicit GatherList(std::uint32_t capacity);
    bool Add(const void* data, std::uint32_t count);
    void Clear() { mUsed = 0; }
    const iovec* Entries() const { return mEntries.data(); }
    std::uint32_t Count() const { return mUsed; }

private:
    std::vector<iovec> mEntries;
    std::vector<std::array<std::uint8_t, kHeaderSize>> mStore;
    std::uint32_t mUsed = 0;
};

enum class WriteResult {
    Done,      // header and every payload byte went out
    TimedOut,  // the send's wait ran out
    Short,     // the send failed before all bytes went out
};

class InstrumentDevice {
public:
    static constexpr std::int32_t kDefaultTimeoutMs = 5000;

    InstrumentDevice(std::int16_t ud, std::string name) : mUd(ud), mName(std::move(name)) {}
    virtual ~InstrumentDevice() = default;
    InstrumentDevice(const InstrumentDevice&) = delete;
    InstrumentDevice& operator=(const InstrumentDevice&) = delete;

    // Sends count bytes as one data message; more keeps END off.  written is
    // the payload bytes that went out.
    virtual WriteResult Write(const void* buffer, std::uint32_t count, std::uint32_t& written, bool more) = 0;
    // Reads one device message, at most room bytes.  False when a header or
    // payload did not come within the timeout (read is then 0).  endReached
    // tells whether the device message ended (END seen, nothing left).
    virtual bool Read(void* buffer, std::uint32_t room, std::uint32_t& read, bool* endReached = nullptr) = 0;
    // Control exchanges: false when the exchange got no (whole) answer.
    virtual bool QuerySrq(std::int16_t& srq) = 0;
    virtual bool WaitForSrq(std::int16_t& srq) = 0;
    virtual bool SerialPoll(std::uint8_t& status) = 0;
    virtual bool SetRemote(bool on) = 0;
    virtual bool GoToLocal() = 0;
    virtual bool Clear() = 0;
    // Ends the session: sends a pending read-finished notice, closes both
    // connections.  Calls still waiting on the session end at once.
    virtual void Close() = 0;

    std::int16_t ud() const { return mUd; }
    const std::string& name() const { return mName; }
    // Both return the previous value; a negative timeout is not taken.
    bool SetEndOnWrite(bool on) { return mEndOnWrite.exchange(on); }
    std::int32_t SetTimeout(std::int32_t ms)
    {
        return ms >= 0 ? mTimeoutMs.exchange(ms) : mTimeoutMs.load();
    }
    bool endOnWrite() const { return mEndOnWrite; }
    std::int32_t timeout() const { return mTimeoutMs; }

protected:
    const std::int16_t mUd;
    const std::string mName;
    std::atomic<bool> mEndOnWrite{true};
    std::atomic<std::int32_t> mTimeoutMs{kDefaultTimeoutMs};
};

class InstrumentConnection : public InstrumentDevice {
public:
    // Connects to the host and runs the set-up; throws SystemError(0) when no
    // channel can be made.
    InstrumentConnection(std::int16_t ud, std::string name, CClientInetCommunicationChannelFactory& factory);
    // Over a channel made elsewhere (tests, fuzzing).
    InstrumentConnection(std::int16_t ud, std::string name, std::unique_ptr<CommunicationChannel> channel);
    ~InstrumentConnection() override;

    WriteResult Write(const void* buffer, std::uint32_t count, std::uint32_t& written, bool more) override;
    bool Read(void* buffer, std::uint32_t room, std::uint32_t& read, bool* endReached = nullptr) override;
    bool QuerySrq(std::int16_t& srq) override;
    bool WaitForSrq(std::int16_t& srq) override;
    bool SerialPoll(std::uint8_t& status) override;
    bool SetRemote(bool on) override;
    bool GoToLocal() override;
    bool Clear() override;
    void Close() override;

    // State readers for tests.
    std::uint8_t sequence() const { return mSequence; }
    std::uint32_t unreadRest() const { return mUnreadRest; }
    bool noticePending() const { return mNoticePending; }
    bool remote() const { return mRemote; }

private:
    bool Exchange(ControlOperation op, ControlReply& reply);
    bool ReadHeader(Header& header, std::uint32_t timeoutMs);
    std::uint32_t ControlWaitMs() const;

    std::mutex mDataLock;     // data connection and the incoming-message state
    // Control connection.  A request goes out at once, even while earlier
    // ones still await their replies (a wait for SRQ the instrument holds);
    // the replies come in the order of the requests, and each exchange reads
    // its own when those before it have read theirs.
    std::mutex mControlLock;  // guards the queue and the sending of requests
    std::condition_variable mControlTurn;
    std::deque<std::uint64_t> mAwaitingReply;  // exchanges, oldest request first
    std::uint64_t mNextExchange = 0;
    bool mControlClosing = false;
    std::mutex mCloseLock;
    std::unique_ptr<CommunicationChannel> mChannel;
    std::atomic<CommunicationChannel*> mChannelForInterrupt{nullptr};

    std::uint8_t mSequence = 0;
    std::atomic<bool> mRemote{true};
    bool mNoticeSent = false;
    std::uint32_t mUnreadRest = 0;
    bool mCurrentEnd = false;
    std::atomic<bool> mNoticePending{false};
    GatherList mSendList{3};
};

// The open sessions, newest first, and the handle counter.  Guarded by its
// own lock, so lookups never wait for a session being opened.
class SessionList {
public:
    // Next free handle: counts up from 1, wraps back to 1 and skips handles
    // still in use (a negative handle reads as "no session" to callers).
    // -1 when every handle is taken.
    std::int16_t TakeHandle();
    void Add(std::shared_ptr<InstrumentDevice> device);
    std::shared_ptr<InstrumentDevice> Find(std::int16_t ud) const;
    std::shared_ptr<InstrumentDevice> FindByName(const std::string& name) const;
    std::shared_ptr<InstrumentDevice> Remove(std::int16_t ud);
    std::vector<std::shared_ptr<InstrumentDevice>> TakeAll();
    void SetNextHandle(std::int16_t next);

private:
    mutable std::mutex mLock;
    std::vector<std::shared_ptr<InstrumentDevice>> mDevices;  // newest first
    std::int16_t mNext = 1;
};

}  // namespace qvib
