// The instrument session: the client rules of the protocol, against a memory
// channel (exact bytes) and against the simulator (real sockets, faults).
#include "InstrumentSession.h"
#include "MemoryChannel.h"
#include "TestSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

using namespace qvib;
using namespace qvibtest;
using qvibsim::Misbehaviour;
using qvibsim::RecordKind;

namespace {

// ----------------------------------------------------------- exact bytes

struct MemorySession : ::testing::Test {
    // Only a view: the session owns the channel. After Close or the end of the session the pointer
    // must not be used.
    MemoryChannel* channel = nullptr;
    std::unique_ptr<InstrumentConnection> session;

    void SetUp() override
    {
        auto c = std::make_unique<MemoryChannel>();
        // Taken before the move below, which leaves c empty.
        channel = c.get();
        // enough control answers for every exchange of a test
        channel->controlReplies.assign(7 * 16, 0);
        session = std::make_unique<InstrumentConnection>(1, "mem", std::move(c));
    }
    void Write(const std::string& text)
    {
        std::uint32_t written = 0;
        // A failed assertion ends this helper, not the test that called it.
        ASSERT_EQ(session->Write(text.data(), static_cast<std::uint32_t>(text.size()), written, false),
                  WriteResult::Done);
    }
    std::string ReadText(std::uint32_t room, bool expectOk = true)
    {
        std::string buffer(room, '\0');
        std::uint32_t read = 0;
        EXPECT_EQ(session->Read(buffer.data(), room, read), expectOk);
        // Cuts the buffer to what the session reported, so tests compare only bytes that count.
        buffer.resize(read);
        return buffer;
    }
};

// The order is fixed by the session: the notice goes out on the control connection and is answered
// before the first data message is sent. Later writes send no such notice.
TEST_F(MemorySession, FirstWriteSendsTheSessionNoticeThenTheMessage)
{
    Write("*IDN?");
    EXPECT_EQ(channel->sentControl, (std::vector<std::uint8_t>{0, 0, 0, 0, 0xD0, 0x20, 0}));
    // Length 5, then 0x90, which is END (0x80) plus remote (0x10), then sequence number 1 and the
    // text.
    const std::vector<std::uint8_t> expected{0, 0, 0, 5, 0x90, 0, 1, '*', 'I', 'D', 'N', '?'};
    EXPECT_EQ(channel->sentData, expected);
}

TEST_F(MemorySession, ReadSkipsStaleMessagesAndTheNextWriteCarriesTheNotice)
{
    Write("*IDN?");
    // Its sequence number is 0 while the write used 1, so the read has to drop header and payload
    // and go on to the next message.
    channel->Feed(Message(4, 0x80, 0, 's'));  // answer to nothing we asked
    auto reply = Message(3, 0x80, 1, 'r');
    channel->Feed(reply);
    EXPECT_EQ(ReadText(100), "rrr");
    EXPECT_TRUE(session->noticePending());
    // Cleared so that the indexes below count from the start of the second write.
    channel->sentData.clear();
    Write("*IDN?");
    ASSERT_GE(channel->sentData.size(), 7u);
    // 0x94 is the usual 0x90 plus 0x04 for the notice. Sending it clears the pending state, as
    // checked below.
    EXPECT_EQ(channel->sentData[4], 0x94);
    EXPECT_EQ(channel->sentData[6], 2);
    EXPECT_FALSE(session->noticePending());
}

// One message of 3000 bytes is taken as 1024, 1024 and 952. The notice may become pending only
// when the last byte has been handed over, because until then the reply is not complete.
TEST_F(MemorySession, LongReplyReadInPiecesLeavesTheNoticeOnlyAtTheEnd)
{
    Write("Q");
    channel->Feed(Message(3000, 0x80, 1));
    EXPECT_EQ(ReadText(1024).size(), 1024u);
    EXPECT_FALSE(session->noticePending());
    const std::size_t afterFirst = channel->position;
    EXPECT_EQ(ReadText(1024).size(), 1024u);
    // The first read moved the position by 7 + 1024. This one moves it by 1024 alone, since the
    // header was used up and the session remembers how much payload is left.
    EXPECT_EQ(channel->position - afterFirst, 1024u) << "the second read reads no header";
    EXPECT_FALSE(session->noticePending());
    EXPECT_EQ(ReadText(1024).size(), 952u);
    EXPECT_TRUE(session->noticePending());
}

// The rest of an unfinished reply must leave the data connection before a new request goes out.
// Otherwise the next read would take payload bytes for a header.
TEST_F(MemorySession, WriteAfterAPartialReadDiscardsTheRestFirst)
{
    Write("Q");
    channel->Feed(Message(3000, 0x80, 1));
    EXPECT_EQ(ReadText(100).size(), 100u);
    EXPECT_EQ(session->unreadRest(), 2900u);
    Write("Q");
    EXPECT_EQ(channel->position, channel->incoming.size());
    // The 2900 bytes left after reading 100 are dropped as 1024, 1024 and 852.
    EXPECT_EQ(channel->skipPieces, (std::vector<std::uint32_t>{1024, 1024, 852}));
    channel->Feed(Message(2, 0x80, 2, 'k'));
    EXPECT_EQ(ReadText(10), "kk");
}

// A message without the END flag does not finish the reply, so the read goes on to the next one.
// The end may come in a message with no payload at all: 2 + 3 + 0 bytes make "aabbb".
TEST_F(MemorySession, ReplySplitOverMessagesAndZeroLengthEnd)
{
    Write("Q");
    channel->Feed(Message(2, 0x00, 1, 'a'));
    channel->Feed(Message(3, 0x00, 1, 'b'));
    channel->Feed(Message(0, 0x80, 1));
    EXPECT_EQ(ReadText(100), "aabbb");
}

// The header is consumed although no payload can be stored. All 5 bytes are then kept as the rest,
// and the next read delivers them without looking for a header.
TEST_F(MemorySession, RoomZeroKeepsTheWholePayloadAsRest)
{
    Write("Q");
    channel->Feed(Message(5, 0x80, 1, 'z'));
    EXPECT_EQ(ReadText(0), "");
    EXPECT_EQ(session->unreadRest(), 5u);
    EXPECT_FALSE(session->noticePending());
    EXPECT_EQ(ReadText(10), "zzzzz");
}

TEST_F(MemorySession, PayloadThatStopsHalfwayIsRememberedAsRest)
{
    Write("Q");
    auto reply = Message(10, 0x80, 1, 'p');
    // The header promises 10 bytes but only 4 follow.
    reply.resize(7 + 4);  // only 4 payload bytes come in time
    channel->Feed(reply);
    std::string buffer(10, '\0');
    std::uint32_t read = 99;
    EXPECT_FALSE(session->Read(buffer.data(), 10, read));
    // A failed read reports 0 bytes even though 4 had arrived; the 6 still owed are what the
    // session keeps track of.
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(session->unreadRest(), 6u);
    // the late bytes arrive; the next write discards them, not misreads them
    channel->Feed(std::vector<std::uint8_t>(6, 'p'));
    Write("Q");
    channel->Feed(Message(2, 0x80, 2, 'n'));
    EXPECT_EQ(ReadText(10), "nn");
}

TEST_F(MemorySession, SequenceNumbersWrapAfter255)
{
    // The first write is number 1, so 255 writes end at 255 and the next one is number 0.
    for (int i = 0; i < 255; ++i)
        Write("*CLS");
    EXPECT_EQ(session->sequence(), 255);
    channel->sentData.clear();
    Write("*CLS");
    EXPECT_EQ(channel->sentData[6], 0);
}

TEST_F(MemorySession, HeaderOnlyWritesAndEndOnWrite)
{
    std::uint32_t written = 9;
    // A write of no bytes still sends a header and uses up sequence number 1, which is why "B"
    // below carries 3.
    EXPECT_EQ(session->Write("", 0, written, false), WriteResult::Done);
    EXPECT_EQ(written, 0u);
    channel->sentData.clear();
    Write("A");
    Write("B");
    // two writes without a read: no notice, consecutive numbers
    EXPECT_EQ(channel->sentData[4], 0x90);
    // "A" takes 7 + 1 bytes, so the header of "B" starts at index 8.
    EXPECT_EQ(channel->sentData[6 + 8], 3);
    EXPECT_EQ(channel->sentData[4 + 8], 0x90);
    session->SetEndOnWrite(false);
    channel->sentData.clear();
    Write("C");
    // Without END only the remote bit 0x10 is left of 0x90.
    EXPECT_EQ(channel->sentData[4], 0x10);
}

TEST_F(MemorySession, RemoteFlagIsSetAgainByTheNextWrite)
{
    Write("A");
    EXPECT_TRUE(session->SetRemote(false));
    EXPECT_EQ(channel->sentControl.back() - 0, 0);  // sequence byte of the set-local message
    // The first 7 control bytes are the session notice from the first write, so the set-local
    // message starts at index 7. Its 0x80 has the remote bit off.
    EXPECT_EQ(channel->sentControl[7 + 4], 0x80);
    channel->sentData.clear();
    Write("B");
    // Going local lasts only until the next write, which sets the remote bit again without being
    // asked.
    EXPECT_EQ(channel->sentData[4] & 0x10, 0x10);
}

TEST_F(MemorySession, SerialPollCarriesThePendingNotice)
{
    Write("Q");
    channel->Feed(Message(1, 0x80, 1));
    ReadText(10);
    // Replaces the prepared answers with a single one. The position goes back to 0 because the
    // first write's notice has already used 7 bytes of the old supply.
    channel->controlReplies.assign({0, 0, 0, 0, 0x20, 0xC1, 0});
    channel->controlPosition = 0;
    channel->sentControl.clear();
    std::uint8_t status = 0;
    EXPECT_TRUE(session->SerialPoll(status));
    EXPECT_EQ(status, 0xC1);
    // 0xD5 is the remote serial poll 0xD1 with the notice bit 0x04 added, left pending by the
    // complete read above.
    EXPECT_EQ(channel->sentControl, (std::vector<std::uint8_t>{0, 0, 0, 0, 0xD5, 0x18, 0}));
}

TEST_F(MemorySession, CloseAfterACompleteReadSendsTheNotice)
{
    Write("Q");
    channel->Feed(Message(1, 0x80, 1));
    ReadText(10);
    // The channel's own record of sent bytes dies with it in Close, so a copy is kept outside.
    std::vector<std::uint8_t> sent;
    channel->controlMirror = &sent;
    session->Close();  // destroys the channel
    // The same session notice as at the first write, but with 0x04 in place of the remote bit:
    // 0xC0 + 0x10 + 0x04 gives 0xD4 where the first one had 0xD0.
    EXPECT_EQ(sent, (std::vector<std::uint8_t>{0, 0, 0, 0, 0xD4, 0x20, 0}));
    std::uint32_t n = 0;
    EXPECT_THROW(session->Write("x", 1, n, false), SessionClosed);
}

// ----------------------------------------------------------- real sockets

struct SimSession : ::testing::Test {
    // Declared first and so destroyed last: the session can still close against a running
    // simulator.
    qvibsim::Simulator sim;
    CClientInetCommunicationChannelFactory factory;
    std::unique_ptr<InstrumentConnection> session;

    void SetUp() override
    {
        StartAnywhere(sim);
        session = std::make_unique<InstrumentConnection>(1, sim.address(), factory);
        // Short, so that tests which run into the timeout stay quick. The delays in the tests
        // below are chosen around these 300 ms.
        session->SetTimeout(300);
    }
    void Write(const std::string& text)
    {
        std::uint32_t written = 0;
        ASSERT_EQ(session->Write(text.data(), static_cast<std::uint32_t>(text.size()), written, false),
                  WriteResult::Done);
        ASSERT_EQ(written, text.size());
    }
    // Returns the result of the read instead of asserting it, because several tests expect the
    // read to fail. reply is cut to the reported count in both cases.
    bool Query(const std::string& text, std::string& reply, std::uint32_t room = 1024)
    {
        Write(text);
        reply.assign(room, '\0');
        std::uint32_t read = 0;
        const bool ok = session->Read(reply.data(), room, read);
        reply.resize(read);
        return ok;
    }
    void Misbehave(const Misbehaviour& m) { sim.setMisbehaviour(m); }
};

const std::string kIdn = std::string(qvibsim::Simulator::kIdentity) + "\n";

TEST_F(SimSession, QueriesTheIdentityWithTheDocumentedHeaders)
{
    std::string reply;
    ASSERT_TRUE(Query("*IDN?", reply));
    EXPECT_EQ(reply, kIdn);
    ASSERT_TRUE(Query("*IDN?", reply));
    const auto records = sim.records();
    const auto control = OfKind(records, RecordKind::ControlMessage);
    const auto data = OfKind(records, RecordKind::DataMessage);
    // Two queries but one control message: only the first write sends the session notice. The
    // second query carries its notice inside the data header, as 0x94.
    ASSERT_EQ(control.size(), 1u);
    EXPECT_EQ(control[0].bytes, (HeaderBytes{0, 0, 0, 0, 0xD0, 0x20, 0}));
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].bytes, (HeaderBytes{0, 0, 0, 5, 0x90, 0, 1}));
    EXPECT_EQ(std::string(data[0].payload.begin(), data[0].payload.end()), "*IDN?");
    EXPECT_EQ(data[1].bytes, (HeaderBytes{0, 0, 0, 5, 0x94, 0, 2}));
}

TEST_F(SimSession, RepliesThatStillMakeOneDeviceMessage)
{
    // Fields not named keep their defaults, so each case has just the faults listed; the last one
    // combines two.
    const Misbehaviour cases[] = {{.splitReply = 4}, {.staleBefore = 3}, {.zeroLengthEnd = true},
                                  {.splitReply = 2, .staleBefore = 1}};
    // All cases run on one session, so a case that left bytes or a wrong sequence number behind
    // would spoil the next.
    for (const Misbehaviour& m : cases) {
        Misbehave(m);
        std::string reply;
        EXPECT_TRUE(Query("*IDN?", reply));
        EXPECT_EQ(reply, kIdn);
    }
}

TEST_F(SimSession, MissingEndOrAStallRunsIntoTheTimeout)
{
    // In the first case the reply never says it is complete; in the second it comes after 600 ms,
    // past the 300 ms timeout.
    for (const Misbehaviour& m : {Misbehaviour{.missingEnd = true}, Misbehaviour{.replyDelayMs = 600}}) {
        Misbehave(m);
        std::string reply;
        EXPECT_FALSE(Query("*IDN?", reply));
        EXPECT_EQ(reply, "");
        // once the instrument behaves, the late or unfinished reply does not
        // spoil the next one
        Misbehave({});
        // About 300 ms of the 600 ms delay are left when the read gives up, so after 400 ms the
        // late reply is waiting in the socket. The next query has to skip it by its sequence
        // number.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_TRUE(Query("*IDN?", reply));
        EXPECT_EQ(reply, kIdn);
    }
}

TEST_F(SimSession, TimeoutZeroWaitsForASlowReply)
{
    session->SetTimeout(0);
    // Longer than the fixture's 300 ms, so the read succeeds only if 0 really means no limit.
    Misbehave({.replyDelayMs = 700});
    std::string reply;
    EXPECT_TRUE(Query("*IDN?", reply));
    EXPECT_EQ(reply, kIdn);
}

TEST_F(SimSession, ControlReplyInTwoPiecesIsOneAnswer)
{
    sim.raiseSrq(0x01);
    // The 50 ms pause is well within the timeout, so the two pieces must be joined and not taken
    // for a failure.
    Misbehave({.splitControlReply = true, .controlSplitPauseMs = 50});
    std::uint8_t status = 0;
    EXPECT_TRUE(session->SerialPoll(status));
    // The simulator's request bit 0x40 together with the 0x01 given above.
    EXPECT_EQ(status, 0x41);
}

TEST_F(SimSession, LateControlReplyIsNotTakenForTheNextOne)
{
    Misbehave({.controlReplyDelayMs = 500});
    // 7 is no possible answer, which shows that a failed query sets the value to 0.
    std::int16_t srq = 7;
    EXPECT_FALSE(session->QuerySrq(srq));
    EXPECT_EQ(srq, 0);
    Misbehave({});
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the late answer (no SRQ) arrives
    // Raised only after the late answer was sent. An srq of 1 can therefore come only from the new
    // exchange.
    sim.raiseSrq();
    EXPECT_TRUE(session->QuerySrq(srq));
    EXPECT_EQ(srq, 1) << "answer of the late exchange was read";
}

// A wait for SRQ that the instrument holds does not hold up the other
// control calls: a serial poll from another thread goes out beside it, the
// instrument answers the wait and then the poll, and each call gets its own
// answer (the wait its SRQ bit, the poll its status byte).
TEST_F(SimSession, ControlCallsGoOutBesideAHeldWaitForSrq)
{
    // The timeout is longer than the 4000 ms hold, so the wait cannot fail on time.
    session->SetTimeout(5000);
    sim.setSrqWaitHoldMs(4000);
    for (const bool raise : {false, true}) {
        SCOPED_TRACE(raise ? "service request raised" : "no service request");
        std::int16_t srq = 7;
        bool answered = false;
        std::thread waiter([&] { answered = session->WaitForSrq(srq); });
        // The poll must not go out before the wait, so the test first sees the wait arrive at the
        // simulator.
        ASSERT_TRUE(sim.waitForRecords(
            [](const auto& records) {
                return std::count_if(records.begin(), records.end(), [](const auto& r) {
                           return r.kind == qvibsim::RecordKind::ControlMessage &&
                                  qvib::ClassifyControlMessage(r.header) == ControlOperation::WaitForSrq;
                       }) > 0;
            },
            std::chrono::seconds(2)));
        // Without this the second pass would find the first pass's wait message and go on before
        // its own wait was sent.
        sim.clearRecords();
        if (raise)
            sim.raiseSrq(0x01);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto start = std::chrono::steady_clock::now();
        std::uint8_t status = 0xFF;
        EXPECT_TRUE(session->SerialPoll(status));
        // Far below the 4000 ms hold: a poll that queued behind the wait would miss this limit.
        // The waiter has to end as quickly, because the poll releases it even with no request
        // raised.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        waiter.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        // answered and srq belong to the waiter thread until the join above.
        EXPECT_TRUE(answered);
        EXPECT_EQ(srq, raise ? 1 : 0);
        EXPECT_EQ(status, raise ? 0x41 : 0x00);
    }
}

TEST_F(SimSession, MissingControlReplyFailsTheExchange)
{
    Misbehave({.controlReplyMissing = true});
    std::uint8_t status = 9;
    EXPECT_FALSE(session->SerialPoll(status));
    // The status is set to 0 on failure, so the earlier 9 cannot be mistaken for an answer.
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(session->GoToLocal());
    // the first write goes on without the notice's answer
    std::uint32_t written = 0;
    EXPECT_EQ(session->Write("*CLS", 4, written, false), WriteResult::Done);
}

TEST_F(SimSession, OrderlyCloseMidReplyIsATimeoutAndAResetIsAnError)
{
    Misbehave({.abortMidReply = qvibsim::Abort::Close});
    std::string reply;
    // The simulator closes in the middle of the reply. The session treats that like a reply that
    // did not finish in time: false, and no exception.
    EXPECT_FALSE(Query("SIM:DATA? 100000", reply, 100000));

    // A second simulator and session, because the first connection has already been closed by its
    // instrument.
    qvibsim::Simulator other;
    StartAnywhere(other);
    InstrumentConnection second(2, other.address(), factory);
    second.SetTimeout(2000);
    other.setMisbehaviour({.abortMidReply = qvibsim::Abort::Reset});
    std::uint32_t n = 0;
    ASSERT_EQ(second.Write("SIM:DATA? 100000", 16, n, false), WriteResult::Done);
    std::vector<std::uint8_t> buffer(100000);
    try {
        second.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()), n);
        ADD_FAILURE() << "a reset must raise";
    } catch (const SystemError& e) {
        // A reset keeps its system error code, so a caller can tell it from a timeout.
        EXPECT_EQ(e.code(), ECONNRESET);
    }
    // the dead connection: a write no longer reaches the instrument
    EXPECT_EQ(second.Write("*CLS", 4, n, false), WriteResult::Short);
}

TEST_F(SimSession, CloseSendsTheNoticeThenClosesBothConnections)
{
    std::string reply;
    ASSERT_TRUE(Query("*IDN?", reply));
    // Drops the records of the query, so that the first record below belongs to the close.
    sim.clearRecords();
    session.reset();
    // The simulator notices the closing on its own threads, so the test waits for both records
    // before it looks at their order.
    ASSERT_TRUE(sim.waitForRecords(
        [](const auto& r) {
            return OfKind(r, RecordKind::DataClosed).size() == 1 && OfKind(r, RecordKind::ControlClosed).size() == 1;
        },
        std::chrono::seconds(5)));
    const auto records = sim.records();
    ASSERT_EQ(records[0].kind, RecordKind::ControlMessage);
    // 0xD4 includes the notice bit 0x04, since the query was read to its end.
    EXPECT_EQ(records[0].bytes, (HeaderBytes{0, 0, 0, 0, 0xD4, 0x20, 0}));
}

TEST_F(SimSession, CloseDrainsWhatTheInstrumentStillSends)
{
    // An instrument that answers the client's close with a late reply: the
    // close reads it away and ends in order, with no reset.  Also when the
    // session was left with part of a reply unread.
    for (const std::uint32_t room : {1024u, 4u}) {
        SCOPED_TRACE(room);
        Misbehave({.lateBytesAfterClose = 3000});
        std::string reply;
        // A room of 4 leaves most of the reply unread, so the close also has to get past that
        // rest.
        ASSERT_TRUE(Query("*IDN?", reply, room));
        sim.clearRecords();
        session.reset();
        // Waits for either outcome, so a reset shows up as a failed check below and not as a 5 s
        // wait.
        ASSERT_TRUE(sim.waitForRecords(
            [](const auto& r) {
                return !OfKind(r, RecordKind::LateBytesTaken).empty() || !OfKind(r, RecordKind::DataReset).empty();
            },
            std::chrono::seconds(5)));
        EXPECT_TRUE(OfKind(sim.records(), RecordKind::DataReset).empty());
        // A new connection for the next pass, as the old session is gone.
        session = std::make_unique<InstrumentConnection>(1, sim.address(), factory);
    }
}

TEST_F(SimSession, CloseDoesNotHangOnAPeerThatNeverCloses)
{
    Misbehave({.neverClose = true});
    const auto start = std::chrono::steady_clock::now();
    session.reset();
    const auto took = std::chrono::steady_clock::now() - start;
    // The close has to give up waiting for the peer by itself; the bound leaves room for that wait
    // but not for an endless one.
    EXPECT_LT(took, std::chrono::seconds(4));
}

TEST_F(SimSession, CloseEndsAReadBlockedWithoutTimeLimit)
{
    session->SetTimeout(0);
    std::uint32_t n = 0;
    ASSERT_EQ(session->Write("*CLS", 4, n, false), WriteResult::Done);  // no reply ever comes
    std::thread reader([&] {
        char buffer[16];
        std::uint32_t got = 0;
        // Either outcome is accepted: the interrupted read may return false or report the session
        // as closed. What counts is that it ends.
        try {
            EXPECT_FALSE(session->Read(buffer, sizeof buffer, got));
        } catch (const SessionClosed&) {
        }
    });
    // Lets the reader reach its blocking receive, so that the close really has to wake it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    session->Close();
    reader.join();
}

}  // namespace

namespace {

// A device that needs no connection, for the list's own rules.
struct IdleDevice : InstrumentDevice {
    using InstrumentDevice::InstrumentDevice;
    // The stubs report success and leave their output arguments untouched, so tests must not rely
    // on those values.
    WriteResult Write(const void*, std::uint32_t, std::uint32_t&, bool) override { return WriteResult::Done; }
    bool Read(void*, std::uint32_t, std::uint32_t&, bool*) override { return true; }
    bool QuerySrq(std::int16_t&) override { return true; }
    bool WaitForSrq(std::int16_t&) override { return true; }
    bool SerialPoll(std::uint8_t&) override { return true; }
    bool SetRemote(bool) override { return true; }
    bool GoToLocal() override { return true; }
    bool Clear() override { return true; }
    void Close() override {}
};

// TakeHandle only hands out a number; a handle counts as live once a device with that number has
// been added.
TEST(SessionList, HandlesCountUpWrapToOneAndSkipLiveOnes)
{
    SessionList list;
    EXPECT_EQ(list.TakeHandle(), 1);
    EXPECT_EQ(list.TakeHandle(), 2);
    // Only 1 becomes live. 2 was handed out but not added, so it is free again after the wrap.
    list.Add(std::make_shared<IdleDevice>(1, "a"));
    // Jumps close to 32767, the largest 16-bit signed value, to reach the wrap without 32765
    // calls.
    list.SetNextHandle(32766);
    EXPECT_EQ(list.TakeHandle(), 32766);
    EXPECT_EQ(list.TakeHandle(), 32767);
    EXPECT_EQ(list.TakeHandle(), 2) << "wraps past the live handle 1, never to -1 or below";
    EXPECT_FALSE(list.Find(-1));
    EXPECT_EQ(list.Find(1)->name(), "a");
    EXPECT_EQ(list.FindByName("a")->ud(), 1);
    EXPECT_FALSE(list.FindByName("A")) << "names compare exactly";
    list.Add(std::make_shared<IdleDevice>(5, "b"));
    // TakeAll also empties the list, which the look-up of handle 1 below confirms.
    EXPECT_EQ(list.TakeAll().front()->name(), "b") << "newest first";
    EXPECT_FALSE(list.Find(1));
}

TEST(SessionSettings, TimeoutAndEndOnWrite)
{
    IdleDevice d(1, "x");
    EXPECT_EQ(d.timeout(), 5000);
    // The setter returns the value that held before the call, whether or not the new one is taken.
    EXPECT_EQ(d.SetTimeout(-3000), 5000);
    EXPECT_EQ(d.timeout(), 5000) << "a negative timeout is not taken";
    EXPECT_EQ(d.SetTimeout(0), 5000);
    EXPECT_EQ(d.timeout(), 0);
    // Returns the previous setting here too: END on write is on by default.
    EXPECT_TRUE(d.SetEndOnWrite(false));
    EXPECT_FALSE(d.endOnWrite());
}

}  // namespace
