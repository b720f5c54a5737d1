// Feeds arbitrary bytes to the client as what the instrument sends: data
// headers and payloads (through the session's read rules) and control
// replies.  The first input byte picks the read room.
#include "InstrumentSession.h"
#include "QvibProtocol.h"

#include "../tests/MemoryChannel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    static const std::uint32_t kRooms[] = {0, 1, 7, 64, 1024, 4096};
    const std::uint32_t room = kRooms[data[0] % (sizeof kRooms / sizeof kRooms[0])];
    const bool untimed = data[1] & 1;
    data += 2;
    size -= 2;

    if (size >= qvib::kHeaderSize) {
        const qvib::Header h = qvib::DecodeHeader(data);
        const qvib::HeaderBytes again = qvib::EncodeHeader(h);
        if (!std::equal(again.begin(), again.end(), data))
            __builtin_trap();
        (void)qvib::ClassifyControlMessage(h);
        (void)qvib::DecodeControlReply(data);
    }

    auto channel = std::make_unique<qvibtest::MemoryChannel>();
    qvibtest::MemoryChannel* raw = channel.get();
    raw->incoming.assign(data, data + size);
    raw->controlReplies.assign(data, data + std::min<std::size_t>(size, 14));
    qvib::InstrumentConnection session(1, "fuzz", std::move(channel));
    session.SetTimeout(untimed ? 0 : 1000);
    std::vector<std::uint8_t> buffer(room);
    try {
        std::uint32_t written = 0;
        session.Write("Q?", 2, written, false);
        for (int i = 0; i < 8 && raw->position < raw->incoming.size(); ++i) {
            std::uint32_t read = 0;
            bool end = false;
            if (!session.Read(buffer.data(), room, read, &end))
                break;
            if (read > room)
                __builtin_trap();
        }
        std::uint8_t status = 0;
        session.SerialPoll(status);
        session.Write("Q?", 2, written, false);
    } catch (const qvib::ConnectionClosed&) {
        // the untimed read met the end of the stream mid-payload
    }
    return 0;
}
