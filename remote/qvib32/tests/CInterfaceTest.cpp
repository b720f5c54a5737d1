// The C interface through libqvib32.so, against the in-process simulator.
#define QVIB32_ALLOW_UNSAFE  // QVDLLibrd is tested here too
#include "qvib32.h"

#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace qvibtest;
using qvibsim::Misbehaviour;
using qvibsim::RecordKind;

namespace {

// The three status values of one call, compared together. sta is unsigned so that 0xC000 compares
// and prints as written; as a 16-bit signed value it would be negative.
struct Triple {
    std::uint16_t sta = 0xFFFF;
    std::int16_t err = -99;
    std::int32_t cnt = -99;
    bool operator==(const Triple&) const = default;
};

// GoogleTest uses this to print a failed comparison, for example {0xC000, 5, 0} for kTimeout,
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Triple& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "{0x%04X, %d, %d}", t.sta, t.err, t.cnt);
    return os << text;
}

// Calls f(&ibsta, &iberr, &ibcntl) and checks that the returned ibsta is the
// stored one.
template <class F>
Triple Call(F&& f)
{
    // No expected result in these tests holds 0x7777, so a value that the call leaves unwritten
    // makes the comparison fail.
    std::int16_t sta = 0x7777, err = 0x7777;
    std::int32_t cnt = 0x7777;
    const std::int16_t returned = f(&sta, &err, &cnt);
    EXPECT_EQ(returned, sta) << "the returned ibsta is the stored one";
    return Triple{static_cast<std::uint16_t>(sta), err, cnt};
}

// The process id keeps test runs at the same time from sharing files. Within one process the same
// name gives the same path.
std::string TempPath(const std::string& name)
{
    return (std::filesystem::temp_directory_path() /
            ("qvib32-test-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

// Each test gets a fresh simulator and an open session in ud. The timeout of 1 keeps tests with
// missing answers short and is less than the 1500 ms delay used below.
struct Api : ::testing::Test {
    qvibsim::Simulator sim;
    std::int16_t ud = -1;

    void SetUp() override
    {
        StartAnywhere(sim);
        std::int16_t sta, err;
        std::int32_t cnt;
        ud = QVDLLibfind(sim.address().c_str(), &sta, &err, &cnt);
        // A fatal failure here skips the test body, but TearDown() still runs.
        ASSERT_GT(ud, 0);
        ASSERT_EQ(static_cast<std::uint16_t>(sta), 0x0100);
        QVDLLibtmo(ud, 1, &sta, &err, &cnt);
    }
    void TearDown() override
    {
        std::int16_t sta, err;
        std::int32_t cnt;
        // The session is closed while the simulator is still there, since members are destroyed
        // after TearDown().
        QVDLLibonl(ud, 0, &sta, &err, &cnt);
    }
    Triple Write(const char* text)
    {
        return Call([&](auto* s, auto* e, auto* c) { return QVDLLibwrt(ud, text, s, e, c); });
    }
    // Offers a buffer of room bytes and then cuts it to the reported count, so that a time-out
    // with count 0 leaves an empty string and no filler.
    Triple Read(std::string& reply, std::uint32_t room = 512)
    {
        reply.assign(room, '\0');
        const Triple t = Call([&](auto* s, auto* e, auto* c) { return QVDLLilrd(ud, reply.data(), room, s, e, c); });
        reply.resize(t.cnt > 0 ? static_cast<std::size_t>(t.cnt) : 0);
        return t;
    }
};

const std::string kIdn = std::string(qvibsim::Simulator::kIdentity) + "\n";
// kDone and kOk differ in status bit 0x0100 alone. Transfers, ibrsp and ibclr are expected to end
// with it, while ibtmo, ibeot, ibsre, ibloc and the SRQ calls give 0.
const Triple kDone{0x0100, 0, 0};
const Triple kOk{0, 0, 0};
const Triple kTimeout{0xC000, 5, 0};

TEST_F(Api, WritesAndReadsTheIdentity)
{
    // The count is the length of the text without its terminating zero: "*IDN?" has 5 bytes.
    EXPECT_EQ(Write("*IDN?"), (Triple{0x0100, 0, 5}));
    std::string reply;
    EXPECT_EQ(Read(reply), (Triple{0x0100, 0, static_cast<std::int32_t>(kIdn.size())}));
    EXPECT_EQ(reply, kIdn);
    // the unsafe read works the same with a buffer that holds the reply
    Write("*IDN?");
    // The call is not told a size, so the caller has to pick a large enough buffer beforehand.
    std::vector<char> big(4096);
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLibrd(ud, big.data(), s, e, c); }),
              (Triple{0x0100, 0, static_cast<std::int32_t>(kIdn.size())}));
    // the returned ibsta equals the stored one
    std::int16_t sta = 0, err = 0;
    std::int32_t cnt = 0;
    EXPECT_EQ(QVDLLibwrt(ud, "*CLS", &sta, &err, &cnt), sta);
}

// The first three cases must not show at all: the read gives the same status and count as a plain
// reply. The last two must end as time-outs with a count of 0.
TEST_F(Api, MisbehavingInstrumentsEndWithTheDocumentedStatus)
{
    struct Case {
        const char* what;
        Misbehaviour m;
        Triple read;
    };
    const Triple identity{0x0100, 0, static_cast<std::int32_t>(kIdn.size())};
    const Case cases[] = {
        {"split reply", {.splitReply = 3}, identity},
        {"stale messages before the reply", {.staleBefore = 2}, identity},
        {"zero-length END message", {.zeroLengthEnd = true}, identity},
        {"missing END", {.missingEnd = true}, kTimeout},
        {"stall beyond the timeout", {.replyDelayMs = 1500}, kTimeout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.setMisbehaviour(c.m);
        EXPECT_EQ(Write("*IDN?"), (Triple{0x0100, 0, 5}));
        std::string reply;
        EXPECT_EQ(Read(reply), c.read);
        sim.setMisbehaviour({});
        // The delayed reply outlives the read that gave up on it. The pause lets it arrive late,
        // so that the exchange after the loop shows that a stale reply is not taken for the new
        // one.
        if (c.m.replyDelayMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    // after all that the session still answers right
    Write("*IDN?");
    std::string reply;
    EXPECT_EQ(Read(reply), identity);
    EXPECT_EQ(reply, kIdn);
}

// Keeps two kinds of loss apart: an orderly close gives 0xC000 with error 5, a reset 0x8000 with
// error 2. This matches ReadDataTimed(), which returns false at the end of the stream but throws
// on a reset. The reset needs a second simulator because the first session has lost its
// connection.
TEST_F(Api, ConnectionLostMidReply)
{
    sim.setMisbehaviour({.abortMidReply = qvibsim::Abort::Close});
    Write("SIM:DATA? 50000");
    std::string reply;
    // Room for 60000 bytes is more than the 50000 requested, so a full buffer cannot be what ends
    // the read.
    EXPECT_EQ(Read(reply, 60000), kTimeout) << "an orderly close reads as a time-out";

    qvibsim::Simulator other;
    StartAnywhere(other);
    std::int16_t sta, err;
    std::int32_t cnt;
    const std::int16_t second = QVDLLibfind(other.address().c_str(), &sta, &err, &cnt);
    ASSERT_GT(second, 0);
    other.setMisbehaviour({.abortMidReply = qvibsim::Abort::Reset});
    QVDLLibwrt(second, "SIM:DATA? 50000", &sta, &err, &cnt);
    std::vector<char> buffer(60000);
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLilrd(second, buffer.data(), 60000, s, e, c); }),
              (Triple{0x8000, 2, 0}))
        << "a reset is a connection error";
    // Writes on the broken connection report error -1, where the read before them reported 2.
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLibwrt(second, "*CLS", s, e, c); }),
              (Triple{0x8000, -1, 0}))
        << "a write that does not go out is not reported as done";
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLilwrt(second, "", 0, s, e, c); }),
              (Triple{0x8000, -1, 0}))
        << "nor is a header-only write";
    QVDLLibonl(second, 0, &sta, &err, &cnt);
}

TEST_F(Api, ControlExchangesWithoutAnswerReportTheTimeout)
{
    Write("*CLS");  // the session notice is out of the way
    sim.setMisbehaviour({.controlReplyMissing = true});
    // 5 is neither 0 nor 1, so the checks below prove that the calls write a 0 even when they time
    // out.
    std::int16_t srq = 5;
    char status = 5;
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLTestSrq(ud, &srq, s, e, c); }), kTimeout);
    EXPECT_EQ(srq, 0);
    srq = 5;
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLWaitSrq(ud, &srq, s, e, c); }), kTimeout);
    EXPECT_EQ(srq, 0);
    // ibrsp reports a count of 1 on a time-out too, so kTimeout does not fit here.
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLibrsp(ud, &status, s, e, c); }),
              (Triple{0xC000, 5, 1}));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLibsre(ud, 1, s, e, c); }), kTimeout);
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLibloc(ud, s, e, c); }), kTimeout);
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLibclr(ud, s, e, c); }), kTimeout);

    // answered, also when the answer comes in two pieces
    sim.setMisbehaviour({.splitControlReply = true});
    // ReadControlTimed() accepts a reply once its last byte is in, so split answers must look like
    // whole ones. These calls also show that the six time-outs above leave the session usable.
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLibsre(ud, 0, s, e, c); }), kOk);
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLibloc(ud, s, e, c); }), kOk);
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLibclr(ud, s, e, c); }), kDone);
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLTestSrq(ud, &srq, s, e, c); }), kOk);
}

TEST_F(Api, ServiceRequestQueryWaitAndPoll)
{
    std::int16_t srq = 5;
    char status = 5;
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLTestSrq(ud, &srq, s, e, c); }), kOk);
    EXPECT_EQ(srq, 0);
    // The delay gives QVDLLWaitSrq() time to start waiting, so that the request normally arrives
    // during the wait and not before it.
    std::thread raiser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sim.raiseSrq(0x10);
    });
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLWaitSrq(ud, &srq, s, e, c); }), kOk);
    // The thread uses the fixture's simulator, so it has to end before the test does. Destroying a
    // std::thread that was not joined would end the program.
    raiser.join();
    EXPECT_EQ(srq, 1);
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLibrsp(ud, &status, s, e, c); }),
              (Triple{0x0100, 0, 1}));
    // The poll returns the raised 0x10 together with 0x40, the request-service bit of the IEEE 488
    // status byte: 0x10 | 0x40 = 0x50.
    EXPECT_EQ(static_cast<unsigned char>(status), 0x50);
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLTestSrq(ud, &srq, s, e, c); }), kOk);
    EXPECT_EQ(srq, 0) << "the poll took the request";
}

TEST_F(Api, SettingsCalls)
{
    // A negative timeout is accepted and is not an error.
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLibtmo(ud, -3, s, e, c); }), kOk);
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLibeot(ud, 0, s, e, c); }), kOk);
    Write("*CL");
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLibeot(ud, 1, s, e, c); }), kOk);
    Write("S");
    // One command is sent as "*CL" and "S". The flags of the two messages differ in the END bit
    // 0x80: 0x10 while END-on-write is off, 0x90 once it is on again.
    const auto data = DataMessages(sim, 2);
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].header.flags, 0x10) << "no END while END-on-write is off";
    EXPECT_EQ(data[1].header.flags, 0x90);
    EXPECT_EQ(std::string(data[0].payload.begin(), data[0].payload.end()) +
                  std::string(data[1].payload.begin(), data[1].payload.end()),
              "*CLS");
    // With 1 the session stays open, as the write after it shows; the other tests pass 0 to close
    // it.
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLibonl(ud, 1, s, e, c); }), kOk);
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLilwrt(ud, "", 0, s, e, c); }), kDone);
    // The four bytes must come back in the order they went in.
    char buffer[4] = {1, 2, 3, 4};
    QVDLLSwapBytes(buffer, 2, 2);
    EXPECT_EQ(std::string(buffer, 4), std::string("\1\2\3\4", 4));
}

// The 1500 ms delay that ends as a time-out under the fixture's setting has to be waited out here.
TEST_F(Api, TimeoutZeroWaitsWithoutLimit)
{
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLibtmo(ud, 0, s, e, c); }), kOk);
    sim.setMisbehaviour({.replyDelayMs = 1500});
    Write("*IDN?");
    std::string reply;
    EXPECT_EQ(Read(reply).sta, 0x0100);
    EXPECT_EQ(reply, kIdn);
}

TEST_F(Api, FileTransfers)
{
    const std::string empty = TempPath("empty.bin");
    std::ofstream(empty).close();
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLibwrtf(ud, empty.c_str(), s, e, c); }), kDone);
    const auto emptyMessage = DataMessages(sim, 1);
    ASSERT_EQ(emptyMessage.size(), 1u);
    EXPECT_EQ(emptyMessage[0].header.length, 0u);
    EXPECT_EQ(emptyMessage[0].header.flags & 0x80, 0x80) << "an empty file is one empty message with END";
    const std::string twoK = TempPath("2k.bin");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the library opens it.
    std::ofstream(twoK, std::ios::binary) << std::string(2048, 'F');
    // Drops the record of the empty message, so that the three messages read below come from this
    // transfer.
    sim.clearRecords();
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLibwrtf(ud, twoK.c_str(), s, e, c); }),
              (Triple{0x0100, 0, 2048}));
    // 2048 bytes go out as 1024 + 1024 + 0. The first message has no END and the closing empty one
    // does; it takes its own sequence number but adds nothing to the reported count.
    const auto data = DataMessages(sim, 3);
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[0].header.length, 1024u);
    EXPECT_EQ(data[0].header.flags & 0x80, 0);
    EXPECT_EQ(data[1].header.length, 1024u);
    EXPECT_EQ(data[2].header.length, 0u);
    EXPECT_EQ(data[2].header.flags & 0x80, 0x80);
    EXPECT_EQ(data[1].header.sequence + 1, data[2].header.sequence);

    // 1500 ends inside the second block of 1024 bytes, 2048 ends exactly on a block boundary, and
    // 0 has no data at all. The file must exist even for 0, since file_size() throws when it is
    // missing.
    for (int size : {1500, 2048, 0}) {
        SCOPED_TRACE(size);
        const std::string target = TempPath("reply.bin");
        Write(("SIM:DATA? " + std::to_string(size)).c_str());
        EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLibrdf(ud, target.c_str(), s, e, c); }),
                  (Triple{0x0100, 0, size}))
            << "a reply that ends with END on a 1024-byte boundary is complete";
        EXPECT_EQ(std::filesystem::file_size(target), static_cast<std::uintmax_t>(size));
        std::filesystem::remove(target);
    }
    // A missing source file and a target in a missing directory give the same error 7.
    const Triple noFile{0x8000, 7, 0};
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLibwrtf(ud, "/no/such/file", s, e, c); }), noFile);
    EXPECT_EQ(Call([&](auto* s, auto* e, auto* c) { return QVDLLibrdf(ud, "/no/such/dir/f", s, e, c); }), noFile);
    std::filesystem::remove(empty);
    std::filesystem::remove(twoK);
}

TEST(ApiHandles, FindRulesAndUnknownHandles)
{
    qvibsim::Simulator local;
    StartOn(local, "127.0.0.1");
    std::int16_t sta, err;
    std::int32_t cnt;
    const std::int16_t a = QVDLLibfind("@LOCAL", &sta, &err, &cnt);
    ASSERT_GT(a, 0);
    EXPECT_EQ(QVDLLibfind("127.0.0.1", &sta, &err, &cnt), a);
    const std::int16_t b = QVDLLibfind("localhost", &sta, &err, &cnt);
    EXPECT_EQ(b, a + 1);

    const std::string refusing = RefusingAddress();
    EXPECT_EQ(QVDLLibfind(refusing.c_str(), &sta, &err, &cnt), -1);
    EXPECT_EQ((Triple{static_cast<std::uint16_t>(sta), err, cnt}), (Triple{0x8000, 2, 0}));
    qvibsim::Simulator wrongEcho;
    StartAnywhere(wrongEcho);
    wrongEcho.setMisbehaviour({.wrongHandshakeEcho = true});
    EXPECT_EQ(QVDLLibfind(wrongEcho.address().c_str(), &sta, &err, &cnt), -1);
    EXPECT_EQ(err, 2);
    wrongEcho.setMisbehaviour({});
    // Failed attempts use up numbers. If b is 2, the refused address takes 3 and the wrong echo 4,
    // so this session gets 5.
    const std::int16_t c = QVDLLibfind(wrongEcho.address().c_str(), &sta, &err, &cnt);
    EXPECT_EQ(c, b + 3) << "failed sessions used up their handles";

    EXPECT_EQ(QVDLLibonl(b, 0, &sta, &err, &cnt), 0);
    const Triple noDevice{0x8000, 3, 0};
    // A number that is not a handle and a handle already closed must both be refused with error 3.
    // As with a time-out, ibrsp still reports a count of 1.
    for (std::int16_t bad : {std::int16_t(-1), b}) {
        EXPECT_EQ(Call([&](auto* s, auto* e, auto* n) { return QVDLLibwrt(bad, "*CLS", s, e, n); }), noDevice);
        EXPECT_EQ(Call([&](auto* s, auto* e, auto* n) { return QVDLLibtmo(bad, 1, s, e, n); }), noDevice);
        EXPECT_EQ(Call([&](auto* s, auto* e, auto* n) { return QVDLLibonl(bad, 0, s, e, n); }), noDevice);
        char status = 0;
        EXPECT_EQ(Call([&](auto* s, auto* e, auto* n) { return QVDLLibrsp(bad, &status, s, e, n); }),
                  (Triple{0x8000, 3, 1}));
    }
    QVDLLibonl(a, 0, &sta, &err, &cnt);
    QVDLLibonl(c, 0, &sta, &err, &cnt);
}

// Runs a separate program, so that the library is also used from outside the test process while
// the simulator stays inside it. The environment variable must name that program; without it the
// test fails and is not skipped.
TEST(ApiHandles, ProgramOpensTheSimulatorByHostName)
{
    const char* probe = std::getenv("QVIB32_IDN_PROBE");
    ASSERT_TRUE(probe);
    qvibsim::Simulator local;
    StartOn(local, "127.0.0.1");
    const std::string command = std::string(probe) + " localhost";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[256];
    // Reads until the program closes its output. pclose() then waits for its exit, and 0 means
    // that it ended without an error code.
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(output, kIdn);
}

// Compares whole sets, so a symbol exported by accident fails the test just like a missing one.
TEST(ApiHandles, LibraryExportsExactlyTheSeventeenFunctions)
{
    const char* library = std::getenv("QVIB32_LIBRARY");
    ASSERT_TRUE(library);
    const std::string command = std::string("nm -D --defined-only ") + library;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        // Counts code, weak and writable data symbols; other symbol types that nm lists are passed
        // over.
        if (type == "T" || type == "W" || type == "D" || type == "B")
            names.insert(name);
    }
    ::pclose(pipe);
    const std::set<std::string> expected{
        "QVDLLibeot",   "QVDLLibrdf",  "QVDLLibwrtf", "QVDLLibloc",  "QVDLLibsre",     "QVDLLibtmo",
        "QVDLLWaitSrq", "QVDLLTestSrq", "QVDLLilrd",  "QVDLLilwrt",  "QVDLLibrd",      "QVDLLibwrt",
        "QVDLLibfind",  "QVDLLibrsp",  "QVDLLibonl",  "QVDLLibclr",  "QVDLLSwapBytes"};
    EXPECT_EQ(names, expected);
}

}  // namespace
