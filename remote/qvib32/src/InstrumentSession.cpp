#include "InstrumentSession.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace qvib {

// ------------------------------------------------------------------ GatherList

GatherList::GatherList(std::uint32_t capacity) : mEntries(capacity), mStore(capacity) {}

bool GatherList::Add(const void* data, std::uint32_t count)
{
    if (mUsed >= mEntries.size())
        return false;
    iovec& entry = mEntries[mUsed];
    if (count == kHeaderSize) {
        std::memcpy(mStore[mUsed].data(), data, kHeaderSize);
        entry.iov_base = mStore[mUsed].data();
    } else {
        entry.iov_base = const_cast<void*>(data);
    }
    entry.iov_len = count;
    ++mUsed;
    return true;
}

// -------------------------------------------------------- InstrumentConnection

InstrumentConnection::InstrumentConnection(std::int16_t ud, std::string name,
                                           CClientInetCommunicationChannelFactory& factory)
    : InstrumentDevice(ud, std::move(name))
{
    auto channel = factory.Connect(mName, "tcp", "qvib");
    if (!channel)
        throw SystemError(0);
    channel->SetNoDelay(true);
    mChannel = std::move(channel);
    mChannelForInterrupt = mChannel.get();
}

InstrumentConnection::InstrumentConnection(std::int16_t ud, std::string name,
                                           std::unique_ptr<CommunicationChannel> channel)
    : InstrumentDevice(ud, std::move(name)), mChannel(std::move(channel))
{
    mChannelForInterrupt = mChannel.get();
}

InstrumentConnection::~InstrumentConnection()
{
    Close();
}

std::uint32_t InstrumentConnection::ControlWaitMs() const
{
    // Timeout 0 lets data transfers wait without limit; interface operations
    // are answered at once by an instrument, so they keep the opening wait.
    const std::int32_t t = mTimeoutMs;
    return t > 0 ? static_cast<std::uint32_t>(t) : static_cast<std::uint32_t>(kDefaultTimeoutMs);
}

void InstrumentConnection::Close()
{
    std::lock_guard<std::mutex> closing(mCloseLock);
    CommunicationChannel* channel = mChannelForInterrupt.load();
    if (!channel)
        return;
    {
        std::lock_guard<std::mutex> control(mControlLock);
        mControlClosing = true;  // no exchange starts from now on
    }
    // Calls blocked on this session give up, so that the close never waits
    // for an instrument that stays silent (nor for a wait for SRQ it holds).
    // A data read is woken only at the cost of the data connection's drain,
    // so only when a data call holds the session; otherwise the close drains
    // it like the control connection and an instrument still sending sees an
    // orderly close.
    std::unique_lock<std::mutex> data(mDataLock, std::try_to_lock);
    channel->InterruptWaits(!data.owns_lock());
    if (!data.owns_lock())
        data.lock();
    std::unique_lock<std::mutex> control(mControlLock);
    mControlTurn.wait(control, [&] { return mAwaitingReply.empty(); });
    channel->ResumeWaits();
    if (mNoticePending) {
        try {
            // The connection is this close's alone now.
            const Header message = MakeControlMessage(ControlOperation::SessionNotice, mRemote, true);
            mNoticePending = false;
            const HeaderBytes bytes = EncodeHeader(message);
            const std::uint32_t wait = ControlWaitMs();
            std::uint8_t answer[kControlReplySize];
            mChannel->DropLateControlReplies();
            if (mChannel->WriteControlTimed(bytes.data(), kHeaderSize, wait))
                mChannel->ReadControlTimed(answer, kControlReplySize, wait);
        } catch (...) {
            // the close goes on whatever the notice met
        }
    }
    mChannelForInterrupt = nullptr;
    mChannel.reset();
}

bool InstrumentConnection::Exchange(ControlOperation op, ControlReply& reply)
{
    std::unique_lock<std::mutex> guard(mControlLock);
    if (!mChannel || mControlClosing)
        throw SessionClosed();
    const std::uint32_t wait = ControlWaitMs();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait);
    // A reply that came after its exchange had given up would be taken for
    // this one's: dropped, unless replies are still owed to exchanges in
    // progress.
    if (mAwaitingReply.empty())
        mChannel->DropLateControlReplies();
    const Header message = MakeControlMessage(op, mRemote, mNoticePending.exchange(false));
    const HeaderBytes bytes = EncodeHeader(message);
    if (!mChannel->WriteControlTimed(bytes.data(), kHeaderSize, wait))
        return false;
    const std::uint64_t self = ++mNextExchange;
    mAwaitingReply.push_back(self);
    auto leave = [&] {
        mAwaitingReply.erase(std::find(mAwaitingReply.begin(), mAwaitingReply.end(), self));
        mControlTurn.notify_all();
    };
    // The replies to earlier requests come first.
    if (!mControlTurn.wait_until(guard, deadline, [&] { return mAwaitingReply.front() == self; })) {
        leave();
        return false;
    }
    // Read without the lock, so that further requests can go out meanwhile
    // (the close waits for this exchange to leave the queue).
    CommunicationChannel* channel = mChannel.get();
    guard.unlock();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    std::uint8_t answer[kControlReplySize];
    bool answered = false;
    try {
        answered = channel->ReadControlTimed(answer, kControlReplySize,
                                             static_cast<std::uint32_t>(std::max<std::int64_t>(left.count(), 0)));
    } catch (...) {
        guard.lock();
        leave();
        throw;
    }
    guard.lock();
    leave();
    if (answered)
        reply = DecodeControlReply(answer);
    return answered;
}

WriteResult InstrumentConnection::Write(const void* buffer, std::uint32_t count, std::uint32_t& written,
                                        bool more)
{
    std::lock_guard<std::mutex> guard(mDataLock);
    if (!mChannel)
        throw SessionClosed();
    written = 0;
    mRemote = true;
    if (!mNoticeSent) {
        ControlReply ignored;
        Exchange(ControlOperation::SessionNotice, ignored);  // a raised failure ends the write here
        mNoticeSent = true;
    }
    ++mSequence;
    const Header header =
        MakeDataHeader(count, !more && mEndOnWrite, mRemote, mNoticePending.exchange(false), mSequence);
    const HeaderBytes headerBytes = EncodeHeader(header);
    mSendList.Clear();
    mSendList.Add(headerBytes.data(), kHeaderSize);
    if (!mSendList.Add(buffer, count))
        return WriteResult::TimedOut;
    const std::uint32_t timeout = static_cast<std::uint32_t>(std::max<std::int32_t>(mTimeoutMs, 0));
    if (mUnreadRest != 0) {
        mChannel->Skip(mUnreadRest, timeout);
        mUnreadRest = 0;
    }
    std::uint32_t sent = 0;
    const bool inTime = timeout != 0 ? mChannel->WriteDataTimed(mSendList.Entries(), mSendList.Count(), sent, timeout)
                                     : mChannel->WriteData(mSendList.Entries(), mSendList.Count(), sent);
    mSendList.Clear();
    if (sent > kHeaderSize)
        written = sent - static_cast<std::uint32_t>(kHeaderSize);
    if (!inTime)
        return WriteResult::TimedOut;
    // A failed send (header-only messages included) must not read as done.
    if (static_cast<std::uint64_t>(sent) < kHeaderSize + static_cast<std::uint64_t>(count))
        return WriteResult::Short;
    return WriteResult::Done;
}

bool InstrumentConnection::ReadHeader(Header& header, std::uint32_t timeoutMs)
{
    for (;;) {
        std::uint8_t bytes[kHeaderSize];
        std::uint32_t got = 0;
        const bool ok = timeoutMs != 0 ? mChannel->ReadDataTimed(bytes, kHeaderSize, got, timeoutMs)
                                       : mChannel->ReadData(bytes, kHeaderSize, got);
        if (!ok)
            return false;
        header = DecodeHeader(bytes);
        if (header.sequence == mSequence)
            return true;
        // A reply to an earlier request: skip it whole.
        if (!mChannel->Skip(header.length, timeoutMs))
            return false;
        mNoticePending = true;
    }
}

bool InstrumentConnection::Read(void* buffer, std::uint32_t room, std::uint32_t& read, bool* endReached)
{
    std::lock_guard<std::mutex> guard(mDataLock);
    if (!mChannel)
        throw SessionClosed();
    read = 0;
    if (endReached)
        *endReached = false;
    auto* out = static_cast<std::uint8_t*>(buffer);
    const std::uint32_t timeout = static_cast<std::uint32_t>(std::max<std::int32_t>(mTimeoutMs, 0));
    std::uint32_t filled = 0;
    for (;;) {
        std::uint32_t piece = 0;
        if (mUnreadRest == 0) {
            Header header;
            if (!ReadHeader(header, timeout))
                return false;
            mNoticePending = false;
            mCurrentEnd = (header.flags & kFlagEnd) != 0;
            piece = header.length;
        } else {
            piece = mUnreadRest;
            mUnreadRest = 0;
        }
        const std::uint32_t roomLeft = room - filled;
        if (piece > roomLeft) {
            mUnreadRest = piece - roomLeft;
            piece = roomLeft;
        }
        std::uint32_t got = 0;
        if (timeout != 0) {
            if (!mChannel->ReadDataTimed(out + filled, piece, got, timeout)) {
                // What did not come yet still belongs to this message: the
                // next write skips it instead of reading it as a header.
                mUnreadRest += piece - got;
                return false;
            }
        } else {
            mChannel->ReadData(out + filled, piece, got);
            if (got < piece)
                throw ConnectionClosed();
        }
        filled += piece;
        if (mCurrentEnd || filled == room)
            break;
    }
    if (mUnreadRest == 0)
        mNoticePending = true;
    if (endReached)
        *endReached = mCurrentEnd && mUnreadRest == 0;
    read = filled;
    return true;
}

bool InstrumentConnection::QuerySrq(std::int16_t& srq)
{
    ControlReply reply;
    const bool answered = Exchange(ControlOperation::QuerySrq, reply);
    srq = answered && reply.srq ? 1 : 0;
    return answered;
}

bool InstrumentConnection::WaitForSrq(std::int16_t& srq)
{
    ControlReply reply;
    const bool answered = Exchange(ControlOperation::WaitForSrq, reply);
    srq = answered && reply.srq ? 1 : 0;
    return answered;
}

bool InstrumentConnection::SerialPoll(std::uint8_t& status)
{
    ControlReply reply;
    const bool answered = Exchange(ControlOperation::SerialPoll, reply);
    status = answered ? reply.statusByte : 0;
    return answered;
}

bool InstrumentConnection::SetRemote(bool on)
{
    mRemote = on;
    ControlReply reply;
    return Exchange(ControlOperation::SetRemote, reply);
}

bool InstrumentConnection::GoToLocal()
{
    ControlReply reply;
    return Exchange(ControlOperation::GoToLocal, reply);
}

bool InstrumentConnection::Clear()
{
    ControlReply reply;
    return Exchange(ControlOperation::DeviceClear, reply);
}

// ------------------------------------------------------------------ SessionList

std::int16_t SessionList::TakeHandle()
{
    std::lock_guard<std::mutex> guard(mLock);
    for (int tries = 0; tries < 32767; ++tries) {
        const std::int16_t candidate = mNext;
        mNext = candidate == 32767 ? 1 : static_cast<std::int16_t>(candidate + 1);
        const bool inUse = std::any_of(mDevices.begin(), mDevices.end(),
                                       [&](const auto& d) { return d->ud() == candidate; });
        if (!inUse)
            return candidate;
    }
    return -1;
}

void SessionList::Add(std::shared_ptr<InstrumentDevice> device)
{
    std::lock_guard<std::mutex> guard(mLock);
    mDevices.insert(mDevices.begin(), std::move(device));
}

std::shared_ptr<InstrumentDevice> SessionList::Find(std::int16_t ud) const
{
    if (ud == -1)
        return nullptr;
    std::lock_guard<std::mutex> guard(mLock);
    for (const auto& d : mDevices)
        if (d->ud() == ud)
            return d;
    return nullptr;
}

std::shared_ptr<InstrumentDevice> SessionList::FindByName(const std::string& name) const
{
    std::lock_guard<std::mutex> guard(mLock);
    for (const auto& d : mDevices)
        if (d->name() == name)
            return d;
    return nullptr;
}

std::shared_ptr<InstrumentDevice> SessionList::Remove(std::int16_t ud)
{
    std::lock_guard<std::mutex> guard(mLock);
    for (auto it = mDevices.begin(); it != mDevices.end(); ++it) {
        if ((*it)->ud() == ud) {
            auto device = std::move(*it);
            mDevices.erase(it);
            return device;
        }
    }
    return nullptr;
}

std::vector<std::shared_ptr<InstrumentDevice>> SessionList::TakeAll()
{
    std::lock_guard<std::mutex> guard(mLock);
    return std::exchange(mDevices, {});
}

void SessionList::SetNextHandle(std::int16_t next)
{
    std::lock_guard<std::mutex> guard(mLock);
    mNext = next <= 0 ? 1 : next;
}

}  // namespace qvib
