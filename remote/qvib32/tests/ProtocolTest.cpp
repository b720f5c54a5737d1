// The wire format byte for byte.
#include "QvibProtocol.h"

#include <gtest/gtest.h>

using namespace qvib;

namespace {

// The tests hold the protocol's encoders and decoders to exact bytes. Each table row pairs a
// header, mostly built by the same helpers the client uses, with its 7 bytes, and one loop checks
// packing and unpacking from it. Control messages are also classified back to their operation, and
// control replies and the handshake have their own byte checks.
struct HeaderCase {
    const char* what;
    Header header;
    HeaderBytes bytes;
};

// The documented messages, packed and unpacked.
const HeaderCase kHeaderCases[] = {
    {"session notice before the first write", MakeControlMessage(ControlOperation::SessionNotice, true, false),
     {0x00, 0x00, 0x00, 0x00, 0xD0, 0x20, 0x00}},
    {"first write of *IDN?", MakeDataHeader(5, true, true, false, 1), {0x00, 0x00, 0x00, 0x05, 0x90, 0x00, 0x01}},
    {"write after a complete read", MakeDataHeader(5, true, true, true, 2), {0x00, 0x00, 0x00, 0x05, 0x94, 0x00, 0x02}},
    {"serial poll, remote", MakeControlMessage(ControlOperation::SerialPoll, true, false),
     {0x00, 0x00, 0x00, 0x00, 0xD1, 0x18, 0x00}},
    {"serial poll with a pending notice", MakeControlMessage(ControlOperation::SerialPoll, true, true),
     {0x00, 0x00, 0x00, 0x00, 0xD5, 0x18, 0x00}},
    {"SRQ query, local", MakeControlMessage(ControlOperation::QuerySrq, false, false),
     {0x00, 0x00, 0x00, 0x00, 0x81, 0x00, 0x00}},
    {"wait for SRQ", MakeControlMessage(ControlOperation::WaitForSrq, true, false),
     {0x00, 0x00, 0x00, 0x00, 0xB1, 0x00, 0x00}},
    {"go to local", MakeControlMessage(ControlOperation::GoToLocal, true, false),
     {0x00, 0x00, 0x00, 0x00, 0xD0, 0x01, 0x00}},
    {"device clear", MakeControlMessage(ControlOperation::DeviceClear, false, false),
     {0x00, 0x00, 0x00, 0x00, 0xC0, 0x04, 0x00}},
    {"set local", MakeControlMessage(ControlOperation::SetRemote, false, false),
     {0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00}},
    {"reply of 3 bytes to message 1", Header{3, 0x80, 0, 1}, {0x00, 0x00, 0x00, 0x03, 0x80, 0x00, 0x01}},
    {"more-follows piece, no END", MakeDataHeader(1024, false, true, false, 255),
     {0x00, 0x00, 0x04, 0x00, 0x10, 0x00, 0xFF}},
    {"length is big-endian", Header{0x01020304, 0, 0, 0}, {0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00}},
    {"largest length", Header{0xFFFFFFFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
};

TEST(QvibProtocol, HeadersPackAndUnpackAsDocumented)
{
    for (const HeaderCase& c : kHeaderCases) {
        // Adds the row's description to a failure message, since the same two checks run for all
        // rows.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(EncodeHeader(c.header), c.bytes);
        EXPECT_EQ(DecodeHeader(c.bytes.data()), c.header);
    }
}

// Builds each of the 7 operations with both values of the remote and notice flags, 28 messages in
// all. The two flags share a byte with operation bits, so classifying has to look past them: a
// serial poll is 0xD1 without the notice and 0xD5 with it.
TEST(QvibProtocol, ControlMessagesAreRecognisedByTheServer)
{
    for (ControlOperation op : {ControlOperation::SetRemote, ControlOperation::QuerySrq, ControlOperation::WaitForSrq,
                                ControlOperation::GoToLocal, ControlOperation::DeviceClear,
                                ControlOperation::SerialPoll, ControlOperation::SessionNotice}) {
        for (bool remote : {false, true})
            for (bool notice : {false, true})
                EXPECT_EQ(ClassifyControlMessage(MakeControlMessage(op, remote, notice)), op);
    }
    // A pair of bytes that matches no operation gives an empty result, not the nearest match.
    EXPECT_FALSE(ClassifyControlMessage(Header{0, 0xC0, 0x33, 0}).has_value());
}

TEST(QvibProtocol, ControlReplyTakesSrqFromByte4AndStatusFromByte5)
{
    // The other bytes hold arbitrary filler, so a decoder that looked at the wrong place would be
    // caught. 0x20 in byte 4 is the SRQ bit.
    const HeaderBytes withSrq{0xAA, 0xBB, 0xCC, 0xDD, 0x20, 0xC1, 0xEE};
    EXPECT_TRUE(DecodeControlReply(withSrq.data()).srq);
    EXPECT_EQ(DecodeControlReply(withSrq.data()).statusByte, 0xC1);
    // 0xDF is every bit except 0x20, so no other bit may count as a service request.
    const HeaderBytes otherBits{0, 0, 0, 0, 0xDF, 0x00, 0};
    EXPECT_FALSE(DecodeControlReply(otherBits.data()).srq);
    EXPECT_EQ(EncodeControlReply(true, 0x41), (HeaderBytes{0, 0, 0, 0, 0x20, 0x41, 0}));
}

TEST(QvibProtocol, HandshakeIsLittleEndianSinglePrecision)
{
    // 1.0 is 0x3F800000 as a single-precision number, sent lowest byte first: 00 00 80 3F.
    EXPECT_EQ(EncodeHandshake(1.0f), (HandshakeBytes{0x00, 0x00, 0x80, 0x3F}));
    // -2.5 is 0xC0200000. Sign, exponent and fraction are all involved, which 1.0 alone would not
    // show.
    EXPECT_EQ(EncodeHandshake(-2.5f), (HandshakeBytes{0x00, 0x00, 0x20, 0xC0}));
    const HandshakeBytes ours = EncodeHandshake(kHandshakeValue);
    // Exact comparison is right here, since the four bytes carry the whole value and nothing is
    // rounded.
    EXPECT_EQ(DecodeHandshake(ours.data()), kHandshakeValue);
}

}  // namespace
