// The simulator as a raw client sees it: handshake, pairing, commands.
#include "QvibSimulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

using namespace qvib;

namespace {

// Talks to a Simulator in the same process over plain sockets, without the client library. A
// session needs a fixed order: connect, send the handshake, read the echo and then the id, and
// send that id on a second connection to pair it as the control connection. RawSession then keeps
// both descriptors and runs one request and one reply at a time. Receives on sockets from
// ConnectTo give up after 5 seconds, so a silent server fails a test instead of hanging it.
int ConnectTo(const std::string& address)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(kDefaultPort);
    ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

// MSG_WAITALL joins pieces until n bytes are there; a close, an error or the timeout before that
// gives false.
bool RecvAll(int fd, void* p, std::size_t n)
{
    return ::recv(fd, p, n, MSG_WAITALL) == static_cast<ssize_t>(n);
}

// Owns both descriptors and closes them at the end of the test, also when an ASSERT leaves it
// early.
struct RawSession {
    int data = -1;
    int control = -1;
    std::uint8_t sequence = 0;
    ~RawSession()
    {
        ::close(data);
        ::close(control);
    }
    // Reads exactly one data message, so the text must contain a query and the reply must not be
    // split. A text without an answer waits out the timeout and gives "<no header>".
    std::string Query(const std::string& text)
    {
        // Incremented before use, so the first message carries 1, which the records are checked
        // for later.
        const HeaderBytes h = EncodeHeader(MakeDataHeader(static_cast<std::uint32_t>(text.size()), true, true, false, ++sequence));
        ::send(data, h.data(), h.size(), 0);
        ::send(data, text.data(), text.size(), 0);
        HeaderBytes r{};
        if (!RecvAll(data, r.data(), r.size()))
            return "<no header>";
        const Header reply = DecodeHeader(r.data());
        EXPECT_EQ(reply.sequence, sequence);
        EXPECT_EQ(reply.flags & kFlagEnd, kFlagEnd);
        std::string payload(reply.length, '\0');
        RecvAll(data, payload.data(), payload.size());
        return payload;
    }
    ControlReply Control(ControlOperation op)
    {
        const HeaderBytes h = EncodeHeader(MakeControlMessage(op, true, false));
        ::send(control, h.data(), h.size(), 0);
        std::uint8_t r[7];
        EXPECT_TRUE(RecvAll(control, r, 7));
        return DecodeControlReply(r);
    }
};

TEST(Simulator, HandshakePairingAndCommands)
{
    qvibsim::Simulator sim;
    std::string error;
    ASSERT_TRUE(sim.startAnywhere(&error)) << error;
    RawSession s;
    s.data = ConnectTo(sim.address());
    ASSERT_GE(s.data, 0);
    const HandshakeBytes hello = EncodeHandshake(kHandshakeValue);
    ::send(s.data, hello.data(), hello.size(), 0);
    std::uint8_t echo[4], id[4];
    ASSERT_TRUE(RecvAll(s.data, echo, 4));
    EXPECT_EQ(std::memcmp(echo, hello.data(), 4), 0);
    ASSERT_TRUE(RecvAll(s.data, id, 4));
    s.control = ConnectTo(sim.address());
    ::send(s.control, id, 4, 0);

    EXPECT_EQ(s.Query("*IDN?"), std::string(qvibsim::Simulator::kIdentity) + "\n");
    // Answers within one message are joined by a semicolon and end in one line feed; the two
    // setting commands add nothing to the reply.
    EXPECT_EQ(s.Query("FREQ 30e6;DET QP;FREQ?;DET?"), "3e+07;QP\n");
    EXPECT_EQ(s.Query("LEV?"), s.Query("LEV?")) << "levels are reproducible";
    EXPECT_EQ(s.Query("SIM:DATA? 10").size(), 10u);
    EXPECT_FALSE(s.Control(ControlOperation::QuerySrq).srq);
    // Value 32 is the command error bit in *ESE and the event summary bit in *SRE, so BOGUS passes
    // through both masks. The closing *OPC? gives Query a reply to read.
    s.Query("*ESE 32;*SRE 32;BOGUS;*OPC?");  // a command error raises SRQ
    EXPECT_TRUE(s.Control(ControlOperation::QuerySrq).srq);
    // 0x60 is RQS (0x40) plus the event summary bit (0x20).
    EXPECT_EQ(s.Control(ControlOperation::SerialPoll).statusByte, 0x60);
    EXPECT_EQ(s.Query("*ESR?;*CLS;*STB?"), "32;0\n");

    const auto records = sim.records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().kind, qvibsim::RecordKind::DataMessage);
    EXPECT_EQ(records.front().header.sequence, 1);

    // with recording off, nothing more is kept
    sim.clearRecords();
    sim.setRecording(false);
    EXPECT_EQ(s.Query("*OPC?"), "1\n");
    s.Control(ControlOperation::QuerySrq);
    EXPECT_TRUE(sim.records().empty());
    EXPECT_TRUE(sim.deviceMessages().empty());

    // a second control connection with a used id is turned away
    const int stray = ConnectTo(sim.address());
    ::send(stray, id, 4, 0);
    char byte;
    // 0 means the server closed the connection in order; a timeout would give -1 and fail here.
    EXPECT_EQ(::recv(stray, &byte, 1, 0), 0);
    ::close(stray);
}

TEST(Simulator, TwoSimulatorsCannotShareAnAddress)
{
    qvibsim::Simulator a, b;
    std::string error;
    ASSERT_TRUE(a.startAnywhere(&error)) << error;
    EXPECT_FALSE(b.start(a.address(), kDefaultPort, &error));
    EXPECT_NE(error.find("cannot bind"), std::string::npos);
    // A failed start leaves b usable: it can be started again on another address.
    ASSERT_TRUE(b.startAnywhere(&error));
    EXPECT_NE(a.address(), b.address());
}

}  // namespace
