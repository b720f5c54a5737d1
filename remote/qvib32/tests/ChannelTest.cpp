// The socket channel: timed reads and writes, control replies, set-up and
// close, over real loopback connections.
#include "CommunicationChannel.h"
#include "Diagnostics.h"
#include "TestSupport.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace qvib;
using namespace qvibtest;
using namespace std::chrono_literals;

namespace {

// The tests drive the socket channel over real loopback TCP connections, with the test holding the
// far end and playing the instrument. Most use the PairChannel fixture, which hands one end of
// each pair to the channel and keeps the other for scripted bytes, pauses, closes and resets. The
// return value and the byte count are checked separately, because they tell different things when
// a transfer falls short. The set-up tests go through the client and server factories instead,
// with a simulator or a plain socket at the other side.
void SendText(int fd, const std::string& text)
{
    // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of a SIGPIPE that
    // would end the whole test program. A failed assertion leaves only this helper; the calling
    // test runs on.
    ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

// A channel over a loopback pair; peerData/peerControl are the far ends.
struct PairChannel : ::testing::Test {
    // -1 stands for "nothing to close". A test that closes a far end itself must put the field
    // back to -1, since TearDown closes whatever is not negative.
    int peerData = -1;
    int peerControl = -1;
    std::unique_ptr<CSocketCommunicationChannel> channel;

    void SetUp() override
    {
        // Each pair is two ends of one connection: what the test sends on the server end is what
        // the channel reads from the client end.
        auto [dataClient, dataServer] = TcpPair();
        auto [controlClient, controlServer] = TcpPair();
        peerData = dataServer;
        peerControl = controlServer;
        channel = std::make_unique<CSocketCommunicationChannel>(dataClient, controlClient);
    }
    void TearDown() override
    {
        if (peerData >= 0)
            ::close(peerData);
        if (peerControl >= 0)
            ::close(peerControl);
        // The far ends are closed before this, so the channel is destroyed with its peers already
        // gone.
        channel.reset();
    }
};

TEST_F(PairChannel, TimedAndUntimedReadsGatherPiecesThatArriveApart)
{
    // Both passes share one connection. Each takes all 7 bytes it sent, so the second pass starts
    // with nothing left over.
    for (bool timed : {true, false}) {
        std::thread sender([&] {
            SendText(peerData, "abc");
            // The pause makes the first piece arrive alone. A read that returned after one receive
            // would report 3 bytes instead of 7.
            std::this_thread::sleep_for(50ms);
            SendText(peerData, "defg");
        });
        char buffer[7] = {};
        std::uint32_t read = 0;
        const bool ok = timed ? channel->ReadDataTimed(buffer, 7, read, 1000) : channel->ReadData(buffer, 7, read);
        sender.join();
        EXPECT_TRUE(ok);
        EXPECT_EQ(read, 7u);
        EXPECT_EQ(std::string(buffer, 7), "abcdefg");
    }
}

TEST_F(PairChannel, TimedReadRunsOutWithWhatCame)
{
    SendText(peerData, "ab");
    char buffer[7];
    std::uint32_t read = 0;
    // Only 2 of the 7 bytes exist, so the call waits out its 100 ms and fails, but the count still
    // tells what arrived.
    EXPECT_FALSE(channel->ReadDataTimed(buffer, 7, read, 100));
    EXPECT_EQ(read, 2u);
}

TEST_F(PairChannel, OrderlyCloseEndsReadsAtOnceAndResetRaises)
{
    SendText(peerData, "xyz");
    ::shutdown(peerData, SHUT_WR);
    char buffer[7];
    std::uint32_t read = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(channel->ReadDataTimed(buffer, 7, read, 5000));
    // The read had 5 s to wait. Ending within 2 s shows that the peer's shutdown ended it and not
    // the timer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(read, 3u);

    // The reset needs its own connection, because the fixture's data connection has already been
    // shut down for writing.
    auto [client, server] = TcpPair();
    CSocketCommunicationChannel fresh(client);
    SendText(server, "xyz");
    // Linger switched on with zero seconds makes close() send a reset instead of an orderly end.
    linger l{1, 0};
    ::setsockopt(server, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(server);
    // Gives the reset time to arrive, so that the read meets it.
    std::this_thread::sleep_for(50ms);
    try {
        fresh.ReadDataTimed(buffer, 7, read, 1000);
        ADD_FAILURE() << "a reset must raise";
    } catch (const SystemError& e) {
        EXPECT_EQ(e.code(), ECONNRESET);
    }
}

TEST_F(PairChannel, SkipDiscardsInPiecesOf1024)
{
    // Skip is watched from inside: the override notes each size asked for and passes the call on.
    // This works because Skip does its reading through the virtual ReadDataTimed.
    struct Spy : CSocketCommunicationChannel {
        using CSocketCommunicationChannel::CSocketCommunicationChannel;
        std::vector<std::uint32_t> pieces;
        bool ReadDataTimed(void* b, std::uint32_t c, std::uint32_t& r, std::uint32_t t) override
        {
            pieces.push_back(c);
            return CSocketCommunicationChannel::ReadDataTimed(b, c, r, t);
        }
    };
    auto [client, server] = TcpPair();
    Spy spy(client);
    // 3000 bytes to discard and 2 that must survive. The short read at the end fails if Skip took
    // even one byte too many.
    const std::string bytes(3000 + 2, 's');
    SendText(server, bytes);
    EXPECT_TRUE(spy.Skip(3000, 1000));
    // 3000 - 1024 - 1024 leaves 952 for the last piece.
    EXPECT_EQ(spy.pieces, (std::vector<std::uint32_t>{1024, 1024, 952}));
    char rest[2];
    std::uint32_t read = 0;
    EXPECT_TRUE(spy.ReadDataTimed(rest, 2, read, 1000));
    ::close(server);
}

TEST_F(PairChannel, ControlReplyCountsWhenWholeWithinTheTimeout)
{
    std::thread sender([&] {
        SendText(peerControl, "1234");
        std::this_thread::sleep_for(50ms);
        SendText(peerControl, "567");
    });
    char reply[7];
    EXPECT_TRUE(channel->ReadControlTimed(reply, 7, 1000));
    sender.join();
    EXPECT_EQ(std::string(reply, 7), "1234567");

    // too late: the exchange fails, and the late bytes are dropped before
    // the next request goes out
    SendText(peerControl, "1234");
    // 4 of the 7 bytes do not make a reply, so the exchange fails once 100 ms have passed.
    EXPECT_FALSE(channel->ReadControlTimed(reply, 7, 100));
    SendText(peerControl, "567");
    std::this_thread::sleep_for(50ms);
    // Bytes still queued from the failed exchange would otherwise stand in front of "ANSWERS" and
    // shift the next 7-byte reply.
    channel->DropLateControlReplies();
    EXPECT_TRUE(channel->WriteControlTimed("REQUEST", 7, 1000));
    SendText(peerControl, "ANSWERS");
    EXPECT_TRUE(channel->ReadControlTimed(reply, 7, 1000));
    EXPECT_EQ(std::string(reply, 7), "ANSWERS");
}

TEST_F(PairChannel, GatheredWriteSendsEveryBuffer)
{
    const char head[] = "HEAD";
    const std::string body(100000, 'b');
    // iovec has no const form, hence the casts; sending only reads from the buffers.
    iovec v[2] = {{const_cast<char*>(head), 4}, {const_cast<char*>(body.data()), body.size()}};
    std::string got;
    // The receiver runs beside the write, so the 100004 bytes need not fit into the socket buffers
    // for the write to finish.
    std::thread receiver([&] {
        char buffer[65536];
        while (got.size() < 4 + body.size()) {
            const ssize_t n = ::recv(peerData, buffer, sizeof buffer, 0);
            // An end or error of the connection must also stop the loop, or a failed write would
            // leave the join below waiting for good.
            if (n <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
    });
    std::uint32_t sent = 0;
    EXPECT_TRUE(channel->WriteDataTimed(v, 2, sent, 1000));
    receiver.join();
    EXPECT_EQ(sent, 4 + body.size());
    EXPECT_EQ(got, "HEAD" + body);
}

TEST_F(PairChannel, WriteToAPeerThatStopsReadingTimesOut)
{
    const std::vector<char> big(64 << 20, 'w');  // far more than the socket buffers hold
    iovec v{const_cast<char*>(big.data()), big.size()};
    std::uint32_t sent = 0;
    // Nobody reads peerData, so the buffers fill up and the write stalls until its 100 ms are
    // over. The count then lies between 0 and the full 67108864 bytes.
    EXPECT_FALSE(channel->WriteDataTimed(&v, 1, sent, 100));
    EXPECT_GT(sent, 0u);
    EXPECT_LT(sent, big.size());
}

TEST_F(PairChannel, WriteToAResetPeerReportsTheShortCount)
{
    linger l{1, 0};
    ::setsockopt(peerData, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(peerData);
    // Keeps TearDown from closing the same number again, which by then could belong to another
    // open descriptor.
    peerData = -1;
    std::this_thread::sleep_for(50ms);
    const char text[] = "0123456789";
    iovec v{const_cast<char*>(text), 10};
    std::uint32_t sent = 99;
    // A broken connection is not reported as a timeout: the call returns true, and the count of 0
    // out of 10 is what tells the caller. The starting value 99 shows that the count is really
    // written.
    EXPECT_TRUE(channel->WriteDataTimed(&v, 1, sent, 1000));
    EXPECT_EQ(sent, 0u);
    EXPECT_TRUE(channel->WriteData(&v, 1, sent));
    EXPECT_EQ(sent, 0u);
}

TEST(ChannelSetup, ServiceLookupAndProtocolFallbacks)
{
    EXPECT_EQ(LookupPort("qvib", "tcp"), 2525);
    // Service names match whatever their case; numeric text, as below, is taken as the port
    // itself, except for 0.
    EXPECT_EQ(LookupPort("QVIB", "tcp"), 2525);
    EXPECT_EQ(LookupPort("4711", "tcp"), 4711);
    EXPECT_EQ(LookupPort("0", "tcp"), -1);
    EXPECT_EQ(LookupPort("no-such-service", "tcp"), -1);
    EXPECT_EQ(LookupProtocolNumber("tcp"), IPPROTO_TCP);
    EXPECT_EQ(LookupProtocolNumber("no-such-protocol"), -1);
}

TEST(ChannelSetup, ConnectsToTheSimulatorAndFailsCleanly)
{
    std::string diagnostics;
    SetDiagnosticSink([&](std::string_view text) { diagnostics += text; });
    CClientInetCommunicationChannelFactory factory;

    qvibsim::Simulator sim;
    StartAnywhere(sim);
    // Counted after the simulator has started, so its own listening sockets are in both counts.
    const int before = OpenDescriptorCount();  // no connection yet
    sim.setMisbehaviour({.wrongHandshakeEcho = true});
    EXPECT_FALSE(factory.Connect(sim.address(), "tcp", "qvib"));
    // (the simulator in this process closes its end a moment later)
    for (int i = 0; i < 100 && OpenDescriptorCount() != before; ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(OpenDescriptorCount(), before) << "a failed set-up leaves no socket open";

    sim.setMisbehaviour({});
    auto channel = factory.Connect(sim.address(), "tcp", "qvib");
    ASSERT_TRUE(channel);
    EXPECT_TRUE(channel->SetNoDelay(true));
    channel.reset();

    EXPECT_FALSE(factory.Connect(RefusingAddress(), "tcp", "qvib"));
    EXPECT_NE(diagnostics.find("CClientInetCommunicationChannelFactory::Connect(): error connecting socket, "
                               "WSALastError() = " +
                               std::to_string(ECONNREFUSED) + "\n"),
              std::string::npos)
        << diagnostics;
    // The "invalid" top-level domain is reserved and does not resolve, so the look-up fails on any
    // network.
    EXPECT_FALSE(factory.Connect("no.such.host.invalid", "tcp", "qvib"));
    EXPECT_NE(diagnostics.find("Failed to map no.such.host.invalid to IP address\n"), std::string::npos);
    EXPECT_FALSE(factory.Connect(sim.address(), "sctp", "qvib"));
    EXPECT_NE(diagnostics.find("Unknown protocol sctp"), std::string::npos);
    // The sink refers to the local string, so it is taken out before that string goes away.
    SetDiagnosticSink({});
}

TEST(ChannelSetup, ServerFactoryAcceptsAConnection)
{
    CServerInetCommunicationChannelFactory server("tcp", "25259", 1);
    EXPECT_EQ(server.port(), 25259);
    auto [client, unused] = std::pair<int, int>{::socket(AF_INET, SOCK_STREAM, 0), -1};
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(25259);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The kernel completes the connection for a listening socket before anyone accepts it. One
    // thread can therefore connect first and accept afterwards.
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    UniqueFd accepted = server.WaitForConnection();
    EXPECT_TRUE(accepted);
    ::close(client);
    EXPECT_THROW(CServerInetCommunicationChannelFactory("tcp", "no-such-service", 1), std::runtime_error);
}

}  // namespace
