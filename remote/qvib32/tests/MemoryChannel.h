// A channel over byte buffers: the instrument's side is whatever the test (or
// the fuzzer) puts in.  A read that finds too few bytes behaves as a wait
// that ran out.
#pragma once

#include "CommunicationChannel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qvibtest {

// Stands in for the sockets with plain vectors: a test feeds bytes in, the session reads and
// writes through the channel interface, and the test then looks at what was sent. Read positions
// move forward and consumed bytes stay in the vectors, so a test can also check how far reading
// got. Timeouts are ignored, because a result depends only on the bytes already there. There is no
// locking, so feeding and reading belong on one thread.
class MemoryChannel : public qvib::CommunicationChannel {
public:
    std::vector<std::uint8_t> incoming;  // data connection, server to client
    // Index of the next unread byte. It does not pass incoming.size() as long as tests only
    // append.
    std::size_t position = 0;
    std::vector<std::uint8_t> sentData;  // data connection, client to server
    std::vector<std::uint8_t> sentControl;
    std::vector<std::uint8_t> controlReplies;  // consumed 7 bytes at a time
    std::size_t controlPosition = 0;
    // Sizes of the pieces Skip asked for, in order, including one that then failed.
    std::vector<std::uint32_t> skipPieces;
    std::vector<std::uint8_t>* controlMirror = nullptr;  // outlives the channel

    void Feed(const std::vector<std::uint8_t>& bytes) { incoming.insert(incoming.end(), bytes.begin(), bytes.end()); }

    // A short read still consumes what is there: with 4 bytes left and 7 wanted, read becomes 4,
    // position moves on by 4 and the result is false. A count of 0 succeeds.
    bool ReadDataTimed(void* buffer, std::uint32_t count, std::uint32_t& read, std::uint32_t) override
    {
        const std::size_t available = incoming.size() - position;
        read = static_cast<std::uint32_t>(std::min<std::size_t>(available, count));
        // An empty vector may have a null data pointer, which must not be given to memcpy.
        if (read)
            std::memcpy(buffer, incoming.data() + position, read);
        position += read;
        return read == count;
    }
    bool ReadData(void* buffer, std::uint32_t count, std::uint32_t& read) override
    {
        return ReadDataTimed(buffer, count, read, 0);
    }
    bool WriteDataTimed(const iovec* buffers, std::uint32_t n, std::uint32_t& sent, std::uint32_t) override
    {
        sent = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            const auto* p = static_cast<const std::uint8_t*>(buffers[i].iov_base);
            sentData.insert(sentData.end(), p, p + buffers[i].iov_len);
            sent += static_cast<std::uint32_t>(buffers[i].iov_len);
        }
        return true;
    }
    bool WriteData(const iovec* buffers, std::uint32_t n, std::uint32_t& sent) override
    {
        return WriteDataTimed(buffers, n, sent, 0);
    }
    // All or nothing, unlike the data read: a reply that is too short is left in place and
    // controlPosition does not move.
    bool ReadControlTimed(void* buffer, std::uint32_t count, std::uint32_t) override
    {
        if (controlReplies.size() - controlPosition < count)
            return false;
        std::memcpy(buffer, controlReplies.data() + controlPosition, count);
        controlPosition += count;
        return true;
    }
    bool WriteControlTimed(const void* buffer, std::uint32_t count, std::uint32_t) override
    {
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        sentControl.insert(sentControl.end(), p, p + count);
        // Lets a test see what was sent during Close, after the channel and its own vectors are
        // gone.
        if (controlMirror)
            controlMirror->insert(controlMirror->end(), p, p + count);
        return true;
    }
    // Discards in pieces of at most 1024 bytes, so 2900 becomes 1024, 1024 and 852. On failure the
    // bytes read so far stay consumed.
    bool Skip(std::uint32_t count, std::uint32_t timeout) override
    {
        std::uint8_t scratch[1024];
        while (count > 0) {
            const std::uint32_t piece = std::min<std::uint32_t>(count, sizeof scratch);
            skipPieces.push_back(piece);
            std::uint32_t got = 0;
            if (!ReadDataTimed(scratch, piece, got, timeout))
                return false;
            // The read succeeded, so got equals piece here.
            count -= piece;
        }
        return true;
    }
    // Reads here do not wait, so there is no blocked call to wake, and leftover control replies
    // are kept on purpose as supplies for later exchanges.
    void DropLateControlReplies() override {}
    void InterruptWaits(bool) override {}
    void ResumeWaits() override {}
};

// Builds a 7-byte header followed by length fill bytes. The length goes highest byte first: 3000
// is 0x0BB8, so the header starts 00 00 0B B8. A test may shorten the result to imitate a message
// that stops halfway.
inline std::vector<std::uint8_t> Message(std::uint32_t length, std::uint8_t flags, std::uint8_t sequence,
                                         std::uint8_t fill = 'x')
{
    std::vector<std::uint8_t> m(7 + length, fill);
    m[0] = static_cast<std::uint8_t>(length >> 24);
    m[1] = static_cast<std::uint8_t>(length >> 16);
    m[2] = static_cast<std::uint8_t>(length >> 8);
    m[3] = static_cast<std::uint8_t>(length);
    m[4] = flags;
    m[5] = 0;
    m[6] = sequence;
    return m;
}

}  // namespace qvibtest
