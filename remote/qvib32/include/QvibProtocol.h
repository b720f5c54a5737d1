// The QVIB wire format: handshake, the 7-byte message header, data flags and
// the control operations.  Shared by the client library and the instrument
// simulator so both sides pack the same bytes.  Packing is done byte by byte
// (big-endian length, little-endian handshake float), never by overlaying a
// struct on the wire.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace qvib {

inline constexpr std::uint16_t kDefaultPort = 2525;
inline constexpr std::size_t kHeaderSize = 7;
inline constexpr std::size_t kHandshakeSize = 4;
inline constexpr std::size_t kConnectionIdSize = 4;
inline constexpr std::size_t kControlReplySize = 7;
// Opening waits of the set-up (handshake, id), in milliseconds.
inline constexpr int kSetupTimeoutMs = 5000;

// The value both sides agree on for the handshake echo.
inline constexpr float kHandshakeValue = 1.25f;

// Flag bits of the header.
inline constexpr std::uint8_t kFlagEnd = 0x80;     // data: last byte of a device message; control: always set
inline constexpr std::uint8_t kFlagRen = 0x10;     // remote enable
inline constexpr std::uint8_t kFlagNotice = 0x04;  // read-finished notice
// Bit of control reply byte 4 that reports a pending service request.
inline constexpr std::uint8_t kReplySrqBit = 0x20;

using HeaderBytes = std::array<std::uint8_t, kHeaderSize>;

struct Header {
    std::uint32_t length = 0;
    std::uint8_t flags = 0;
    std::uint8_t command = 0;
    std::uint8_t sequence = 0;

    friend bool operator==(const Header&, const Header&) = default;
};

inline void EncodeHeader(const Header& h, std::uint8_t* out)
{
    out[0] = static_cast<std::uint8_t>(h.length >> 24);
    out[1] = static_cast<std::uint8_t>(h.length >> 16);
    out[2] = static_cast<std::uint8_t>(h.length >> 8);
    out[3] = static_cast<std::uint8_t>(h.length);
    out[4] = h.flags;
    out[5] = h.command;
    out[6] = h.sequence;
}

inline HeaderBytes EncodeHeader(const Header& h)
{
    HeaderBytes b{};
    EncodeHeader(h, b.data());
    return b;
}

inline Header DecodeHeader(const std::uint8_t* in)
{
    Header h;
    h.length = (std::uint32_t(in[0]) << 24) | (std::uint32_t(in[1]) << 16) |
               (std::uint32_t(in[2]) << 8) | std::uint32_t(in[3]);
    h.flags = in[4];
    h.command = in[5];
    h.sequence = in[6];
    return h;
}

// Header of a data message the client sends.
inline Header MakeDataHeader(std::uint32_t length, bool end, bool remote, bool notice,
                             std::uint8_t sequence)
{
    Header h;
    h.length = length;
    h.flags = static_cast<std::uint8_t>((end ? kFlagEnd : 0) | (remote ? kFlagRen : 0) |
                                        (notice ? kFlagNotice : 0));
    h.command = 0;
    h.sequence = sequence;
    return h;
}

// Interface operations carried on the control connection.
enum class ControlOperation : std::uint8_t {
    SetRemote,
    QuerySrq,
    WaitForSrq,
    GoToLocal,
    DeviceClear,
    SerialPoll,
    SessionNotice,
};

struct ControlCode {
    std::uint8_t flagBits;
    std::uint8_t command;
};

inline constexpr ControlCode ControlCodeOf(ControlOperation op)
{
    switch (op) {
    case ControlOperation::SetRemote: return {0x00, 0x00};
    case ControlOperation::QuerySrq: return {0x01, 0x00};
    case ControlOperation::WaitForSrq: return {0x21, 0x00};
    case ControlOperation::GoToLocal: return {0x40, 0x01};
    case ControlOperation::DeviceClear: return {0x40, 0x04};
    case ControlOperation::SerialPoll: return {0x41, 0x18};
    case ControlOperation::SessionNotice: return {0x40, 0x20};
    }
    return {0x00, 0x00};
}

// The 7-byte control message: length 0, sequence 0.
inline Header MakeControlMessage(ControlOperation op, bool remote, bool notice)
{
    const ControlCode c = ControlCodeOf(op);
    Header h;
    h.length = 0;
    h.flags = static_cast<std::uint8_t>(kFlagEnd | (remote ? kFlagRen : 0) |
                                        (notice ? kFlagNotice : 0) | c.flagBits);
    h.command = c.command;
    h.sequence = 0;
    return h;
}

// Server side: which operation a control message asks for.  Unknown
// combinations give nothing.
inline std::optional<ControlOperation> ClassifyControlMessage(const Header& h)
{
    const std::uint8_t bits = h.flags & 0x61;  // operation bits only
    for (ControlOperation op :
         {ControlOperation::SetRemote, ControlOperation::QuerySrq, ControlOperation::WaitForSrq,
          ControlOperation::GoToLocal, ControlOperation::DeviceClear, ControlOperation::SerialPoll,
          ControlOperation::SessionNotice}) {
        const ControlCode c = ControlCodeOf(op);
        if (c.flagBits == bits && c.command == h.command)
            return op;
    }
    return std::nullopt;
}

// What the client takes from a control reply: byte 4 bit 0x20 and byte 5.
struct ControlReply {
    bool srq = false;
    std::uint8_t statusByte = 0;
};

inline ControlReply DecodeControlReply(const std::uint8_t* in)
{
    return ControlReply{(in[4] & kReplySrqBit) != 0, in[5]};
}

inline HeaderBytes EncodeControlReply(bool srq, std::uint8_t statusByte)
{
    return HeaderBytes{0, 0, 0, 0, static_cast<std::uint8_t>(srq ? kReplySrqBit : 0), statusByte, 0};
}

using HandshakeBytes = std::array<std::uint8_t, kHandshakeSize>;

// IEEE 754 single precision, little-endian.
inline HandshakeBytes EncodeHandshake(float value)
{
    const std::uint32_t u = std::bit_cast<std::uint32_t>(value);
    return HandshakeBytes{static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                          static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
}

inline float DecodeHandshake(const std::uint8_t* in)
{
    const std::uint32_t u = std::uint32_t(in[0]) | (std::uint32_t(in[1]) << 8) |
                            (std::uint32_t(in[2]) << 16) | (std::uint32_t(in[3]) << 24);
    return std::bit_cast<float>(u);
}

}  // namespace qvib
