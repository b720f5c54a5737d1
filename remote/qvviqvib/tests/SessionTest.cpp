// Sessions on QVIB instruments through the VISA C interface, against the
// instrument simulator.
#include "VisaFixture.h"

#include "QvibSimulator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace visatest;
using namespace std::chrono_literals;

namespace {

// Not one of the standard VISA attributes; IdentityAndFixedAttributes reads it and checks that it
// cannot be set.
constexpr ViAttr QVIB_ATTR_PASSPORT_VERSION = 0x3FFC0003u;

// Reads a text attribute. The buffer is filled with 'x' rather than zeros, so the terminating null
// has to come from the call.
std::string Text(ViSession vi, ViAttr attr)
{
    char buffer[VI_FIND_BUFLEN];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(viGetAttribute(vi, attr, buffer), VI_SUCCESS) << std::hex << attr;
    return buffer;
}

// Reads a numeric attribute. T must have the attribute's own width, because viGetAttribute writes
// through an untyped pointer and cannot check it.
template <class T>
T Number(ViSession vi, ViAttr attr)
{
    T value{};
    EXPECT_EQ(viGetAttribute(vi, attr, &value), VI_SUCCESS) << std::hex << attr;
    return value;
}

// The kind is tested first, so a header is classified only when the record is a control message.
bool IsControl(const qvibsim::Record& r, qvib::ControlOperation op)
{
    return r.kind == qvibsim::RecordKind::ControlMessage && qvib::ClassifyControlMessage(r.header) == op;
}

// A plain function of one record, so that it can be handed to std::any_of as the condition to wait
// for.
bool IsSrqWait(const qvibsim::Record& r)
{
    return IsControl(r, qvib::ControlOperation::WaitForSrq);
}

// How many control requests of a kind the instrument got.
int Requests(const qvibsim::Simulator& sim, qvib::ControlOperation op)
{
    // Counts over all records the simulator holds. Nothing here resets them, so a test for "no
    // further requests" keeps an earlier count and compares.
    int n = 0;
    for (const auto& r : sim.records())
        n += IsControl(r, op);
    return n;
}

// How often the watcher waited for the instrument's SRQ.
int SrqWaits(const qvibsim::Simulator& sim)
{
    return Requests(sim, qvib::ControlOperation::WaitForSrq);
}

}  // namespace

// Gives each test its own simulator and an open resource manager. The simulator starts before the
// name is built, since the name contains its address. If it cannot start, the fatal failure in
// SetUp keeps the test body from running.
class SessionTest : public VisaFixture {
protected:
    void SetUp() override
    {
        VisaFixture::SetUp();
        ASSERT_TRUE(sim.startAnywhere());
        name = "QVIB::" + sim.address() + "::INSTR";
        OpenManager();
    }
    ViSession Open()
    {
        ViSession vi = VI_NULL;
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value; after a
        // failure the caller goes on with the handle it gets.
        EXPECT_EQ(viOpen(rm, name.c_str(), VI_NO_LOCK, 0, &vi), VI_SUCCESS);
        return vi;
    }
    std::string Query(ViSession vi, const char* command)
    {
        ViUInt32 n = 0;
        EXPECT_EQ(viWrite(vi, reinterpret_cast<ViConstBuf>(command), std::strlen(command), &n), VI_SUCCESS);
        EXPECT_EQ(n, std::strlen(command));
        char buffer[VI_FIND_BUFLEN] = {};
        // VISA errors are negative and completion codes such as VI_SUCCESS_MAX_CNT positive, so
        // any successful read passes.
        EXPECT_GE(viRead(vi, reinterpret_cast<ViPBuf>(buffer), sizeof buffer - 1, &n), VI_SUCCESS);
        return std::string(buffer, n);
    }

    qvibsim::Simulator sim;
    std::string name;
};

TEST_F(SessionTest, UnreachableAndUnknownHostsAreNotFound)
{
    ViSession vi = VI_NULL;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(viOpen(rm, "QVIB::10.0.0.99::INSTR", VI_NO_LOCK, 0, &vi), VI_ERROR_RSRC_NFOUND);
    // An address that gives no answer must be given up soon, not after the system's much longer
    // TCP connect timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(vi, VI_NULL);
    EXPECT_EQ(viOpen(rm, "QVIB::no-such-host.invalid::INSTR", VI_NO_LOCK, 0, &vi), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(viOpen(rm, "QVIB0::127.0.0.1::INSTR", VI_NO_LOCK, 0, &vi), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(viOpen(rm, ("QVIB::" + std::string(300, '1') + "::INSTR").c_str(), VI_NO_LOCK, 0, &vi),
              VI_ERROR_RSRC_NFOUND);
    // A free address that answers pings but has no instrument: not 127.0.0.1,
    // where another test program's simulator may listen at the same moment.
    const std::string free = "QVIB::" + qvibsim::refusingAddress() + "::INSTR";
    EXPECT_EQ(viOpen(rm, free.c_str(), VI_NO_LOCK, 0, &vi), VI_ERROR_RSRC_NFOUND);
}

TEST_F(SessionTest, IdentityAndFixedAttributes)
{
    const ViSession vi = Open();
    EXPECT_EQ(Text(vi, VI_ATTR_RSRC_CLASS), "INSTR");
    EXPECT_EQ(Text(vi, VI_ATTR_RSRC_NAME), name);
    EXPECT_EQ(Text(vi, VI_ATTR_MANF_NAME), "Brenmark");
    EXPECT_EQ(Text(vi, VI_ATTR_RSRC_MANF_NAME), "Brenmark");
    EXPECT_EQ(Text(vi, VI_ATTR_INTF_INST_NAME), "QVIB-SIM Test Receiver");
    EXPECT_EQ(Text(vi, VI_ATTR_TCPIP_ADDR), sim.address());
    // Empty because the session was opened by address; HostNamesAreLookedUpAndKept covers the
    // other case.
    EXPECT_EQ(Text(vi, VI_ATTR_TCPIP_HOSTNAME), "");
    EXPECT_EQ(Number<ViUInt32>(vi, VI_ATTR_RSRC_IMPL_VERSION), 0x00100000u);  // firmware 1.0
    // Packed like a firmware version: 0x00100401 is 1.4.1, and the 0x00200200 below is 2.2.
    EXPECT_EQ(Number<ViUInt32>(vi, QVIB_ATTR_PASSPORT_VERSION), 0x00100401u);
    EXPECT_EQ(Number<ViUInt32>(vi, VI_ATTR_RSRC_SPEC_VERSION), 0x00200200u);
    EXPECT_EQ(Number<ViUInt16>(vi, VI_ATTR_SEND_END_EN), 1);
    EXPECT_EQ(Number<ViUInt16>(vi, VI_ATTR_MANF_ID), Number<ViUInt16>(vi, VI_ATTR_RSRC_MANF_ID));
    // 16-bit attributes leave the rest of a wider variable alone.
    ViUInt32 wide = 0xAAAAAAAA;
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_SEND_END_EN, &wide), VI_SUCCESS);
    // Only the low half changes on a little-endian machine. A 32-bit write would leave 0x00000001
    // and, in a client that passes a ViUInt16, overwrite its neighbour.
    EXPECT_EQ(wide, 0xAAAA0001u);

    ViUInt32 value = 0;
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_TCPIP_PORT, &value), VI_ERROR_NSUP_ATTR);
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_INTF_TYPE, &value), VI_ERROR_NSUP_ATTR);
    for (ViAttr readOnly : std::initializer_list<ViAttr>{VI_ATTR_RSRC_NAME, VI_ATTR_RSRC_IMPL_VERSION, VI_ATTR_RSRC_SPEC_VERSION,
                            VI_ATTR_RSRC_MANF_ID, VI_ATTR_INTF_INST_NAME, VI_ATTR_RSRC_MANF_NAME,
                            QVIB_ATTR_PASSPORT_VERSION})
        EXPECT_EQ(viSetAttribute(vi, readOnly, 0), VI_ERROR_ATTR_READONLY) << std::hex << readOnly;
    // The manufacturer name can be read, yet setting it is answered as not supported rather than
    // read-only, unlike the attributes in the loop above.
    EXPECT_EQ(viSetAttribute(vi, VI_ATTR_MANF_NAME, 0), VI_ERROR_NSUP_ATTR);
    EXPECT_EQ(viSetAttribute(vi, VI_ATTR_TCPIP_PORT, 0), VI_ERROR_NSUP_ATTR);
    EXPECT_EQ(viTerminate(vi, 0, 0), VI_ERROR_NSUP_OPER);
    EXPECT_EQ(viClose(vi), VI_SUCCESS);
}

TEST_F(SessionTest, HostNamesAreLookedUpAndKept)
{
    // The resolver reads the address as one number too: a name that is not
    // a dotted address and still reaches the simulator.
    unsigned a = 0, b = 0, c = 0, d = 0;
    ASSERT_EQ(std::sscanf(sim.address().c_str(), "%u.%u.%u.%u", &a, &b, &c, &d), 4);
    const std::string host = std::to_string((a << 24) | (b << 16) | (c << 8) | d);
    ViSession vi = VI_NULL;
    ASSERT_EQ(viOpen(rm, ("QVIB::" + host + "::INSTR").c_str(), VI_NO_LOCK, 0, &vi), VI_SUCCESS);
    EXPECT_EQ(Text(vi, VI_ATTR_TCPIP_HOSTNAME), host);
    EXPECT_EQ(Text(vi, VI_ATTR_TCPIP_ADDR), sim.address());
    // The connection is found by the address: a session opened by address shares it.
    const ViSession byAddress = Open();
    // The session that made the connection closes first; the query after it works only if the
    // other session holds a share of its own.
    EXPECT_EQ(viClose(vi), VI_SUCCESS);
    EXPECT_EQ(Query(byAddress, "*OPC?"), "1\n");
    viClose(byAddress);
}

// The timeout is kept in whole seconds, so a client reads back the rounded value: 1500 ms becomes
// 2 s and reads as 2000. 40000000 ms is 40000 s, cut to 32767 s. An infinite timeout reads as 0
// and cannot be told from a timeout set to 0.
TEST_F(SessionTest, TimeoutRoundTrip)
{
    const ViSession vi = Open();
    EXPECT_EQ(Number<ViUInt32>(vi, VI_ATTR_TMO_VALUE), 5000u);
    struct Case {
        ViAttrState set;
        ViUInt32 get;
    } cases[] = {{1500, 2000}, {0, 0}, {VI_TMO_INFINITE, 0}, {1, 1000}, {40000000, 32767000}};
    for (const auto& c : cases) {
        EXPECT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, c.set), VI_SUCCESS) << c.set;
        EXPECT_EQ(Number<ViUInt32>(vi, VI_ATTR_TMO_VALUE), c.get) << c.set;
    }
    EXPECT_EQ(viSetAttribute(vi, VI_ATTR_SEND_END_EN, 0), VI_SUCCESS);
    EXPECT_EQ(Number<ViUInt16>(vi, VI_ATTR_SEND_END_EN), 0);
    viClose(vi);
}

TEST_F(SessionTest, ReadCountsAndMaxCount)
{
    const ViSession vi = Open();
    ViUInt32 n = 0;
    ASSERT_EQ(viWrite(vi, reinterpret_cast<ViConstBuf>("*IDN?"), 5, &n), VI_SUCCESS);
    unsigned char buffer[16];
    std::memset(buffer, 0xAA, sizeof buffer);
    // The reply is longer than the 10 bytes asked for, so the read ends on the count and says so
    // with its own success code.
    EXPECT_EQ(viRead(vi, buffer, 10, &n), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 10), "Brenmark,Q");
    EXPECT_EQ(buffer[10], 0xAA);  // nothing beyond the count

    // Most of the identity is still unread here. The next read must return the new reply and not
    // the rest of the old one.
    ASSERT_EQ(viWrite(vi, reinterpret_cast<ViConstBuf>("*OPC?"), 5, &n), VI_SUCCESS);
    std::memset(buffer, 0xAA, sizeof buffer);
    EXPECT_EQ(viRead(vi, buffer, 10, &n), VI_SUCCESS);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 2), "1\n");
    // The unused part of the requested count is zeroed: bytes 2 to 9 held 0xAA before the read.
    for (int i = 2; i < 10; ++i)
        EXPECT_EQ(buffer[i], 0) << i;

    // Nothing to read: the timeout, and the session stays usable.
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 1000), VI_SUCCESS);
    // The shorter timeout makes this take about 1 s instead of the default 5 s. The query that
    // follows shows that the failed read left nothing behind to confuse the next reply.
    EXPECT_EQ(viRead(vi, buffer, 10, &n), VI_ERROR_TMO);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(Query(vi, "*OPC?"), "1\n");
    viClose(vi);
}

TEST_F(SessionTest, TriggerStatusByteAndClear)
{
    const ViSession vi = Open();
    EXPECT_EQ(viAssertTrigger(vi, VI_TRIG_PROT_DEFAULT), VI_SUCCESS);
    bool seen = false;
    // The trigger travels as the message "*TRG", and the call may return before the simulator has
    // noted it, hence up to 200 looks 10 ms apart.
    for (int i = 0; i < 200 && !seen; ++i, std::this_thread::sleep_for(10ms))
        for (const auto& m : sim.deviceMessages())
            seen = seen || m == "*TRG";
    EXPECT_TRUE(seen);
    // The request bit 0x40 is added to the given byte: 0x81 | 0x40 = 0xC1. Bit 7 has to be set to
    // show the sign widening; 0x01 would give a plain 0x41.
    sim.raiseSrq(0x81);
    ViUInt16 stb = 0;
    EXPECT_EQ(viReadSTB(vi, &stb), VI_SUCCESS);
    EXPECT_EQ(stb, 0xFFC1);  // 0xC1 widened with its sign
    // The first read cleared the status byte together with the request.
    EXPECT_EQ(viReadSTB(vi, &stb), VI_SUCCESS);
    EXPECT_EQ(stb, 0);
    EXPECT_EQ(viClear(vi), VI_SUCCESS);
    viClose(vi);
}

TEST_F(SessionTest, SessionsToOneAddressShareTheConnectionAndCloseIndependently)
{
    const ViSession a = Open();
    const ViSession b = Open();
    ASSERT_NE(a, b);
    EXPECT_EQ(Query(a, "*OPC?"), "1\n");
    EXPECT_EQ(viClose(a), VI_SUCCESS);
    EXPECT_EQ(Query(b, "*OPC?"), "1\n");  // b keeps the connection
    EXPECT_EQ(viClose(b), VI_SUCCESS);
    // The simulator notices the end of the connection in its own time, so the test waits for the
    // record instead of looking once.
    EXPECT_TRUE(sim.waitForRecords(
        [](const auto& records) {
            for (const auto& r : records)
                if (r.kind == qvibsim::RecordKind::DataClosed)
                    return true;
            return false;
        },
        3s));
}

// The second open joins the connection of the first and then fails. If it closed the connection
// instead of giving back its share, the status-byte read on the first session would fail.
TEST_F(SessionTest, FailedOpenReleasesOnlyItsOwnShare)
{
    const ViSession a = Open();
    qvibsim::Misbehaviour late;
    // Longer than the default timeout of 5000 ms, which applies to the query during an open.
    late.replyDelayMs = 6000;  // the identity query of the next open times out
    sim.setMisbehaviour(late);
    ViSession b = VI_NULL;
    EXPECT_EQ(viOpen(rm, name.c_str(), VI_NO_LOCK, 0, &b), VI_ERROR_TMO);
    EXPECT_EQ(b, VI_NULL);
    sim.setMisbehaviour({});
    ViUInt16 stb = 0xFFFF;
    EXPECT_EQ(viReadSTB(a, &stb), VI_SUCCESS);  // a's connection is still open
    viClose(a);
}

// The environment belongs to the whole process, so the variable is removed before the test ends.
// The checks in between are EXPECTs, which let the test reach that line even when they fail.
TEST_F(SessionTest, ProbeByTcpWhereIcmpIsNotWanted)
{
    ::setenv("QVVIQVIB_PING", "tcp", 1);
    ViSession vi = VI_NULL;
    EXPECT_EQ(viOpen(rm, name.c_str(), VI_NO_LOCK, 0, &vi), VI_SUCCESS);
    EXPECT_EQ(viOpen(rm, "QVIB::127.0.0.1::INSTR", VI_NO_LOCK, 0, &vi), VI_ERROR_RSRC_NFOUND);
    ::unsetenv("QVVIQVIB_PING");
    viClose(vi);
}

// Follows the watcher through paused, running, paused and running again, judged by the number of
// waits the instrument received. The hold of 200 ms keeps each wait short, so that a change of
// command shows within the sleeps used here.
TEST_F(SessionTest, ServiceRequestsThroughTheQueue)
{
    sim.setSrqWaitHoldMs(200);
    const ViSession vi = Open();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(SrqWaits(sim), 0);  // paused until enabled

    EXPECT_EQ(viEnableEvent(vi, VI_EVENT_IO_COMPLETION, VI_QUEUE, VI_NULL), VI_SUCCESS);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(SrqWaits(sim), 0);  // I/O completion leaves the watcher paused
    // Enabling I/O completion succeeds, but disabling it is refused as an invalid event; clients
    // see this asymmetry.
    EXPECT_EQ(viDisableEvent(vi, VI_EVENT_IO_COMPLETION, VI_QUEUE), VI_ERROR_INV_EVENT);
    ASSERT_EQ(viEnableEvent(vi, VI_EVENT_SERVICE_REQ, VI_QUEUE, VI_NULL), VI_SUCCESS);
    ViEventType type = 0;
    ViEvent event = VI_NULL;
    // 500 ms covers more than two holds of 200 ms: a wait that ends without an SRQ must not be
    // queued as an event.
    EXPECT_EQ(viWaitOnEvent(vi, VI_EVENT_SERVICE_REQ, 500, &type, &event), VI_ERROR_TMO);
    sim.raiseSrq();
    ASSERT_EQ(viWaitOnEvent(vi, VI_EVENT_SERVICE_REQ, 5000, &type, &event), VI_SUCCESS);
    EXPECT_EQ(type, VI_EVENT_SERVICE_REQ);
    EXPECT_EQ(viClose(event), VI_SUCCESS);
    ViUInt16 stb = 0;
    EXPECT_EQ(viReadSTB(vi, &stb), VI_SUCCESS);
    EXPECT_EQ(stb & 0x40, 0x40);

    EXPECT_EQ(viDisableEvent(vi, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH), VI_SUCCESS);
    // Disabling does not break off a wait already held. The count is taken after 400 ms, twice the
    // hold, or that last wait could still be added to it.
    std::this_thread::sleep_for(400ms);  // the current wait ends
    const int waits = SrqWaits(sim);
    EXPECT_GT(waits, 0);
    // Empties the queue, so that the event received at the end can only come from the SRQ raised
    // below.
    viDiscardEvents(vi, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH);
    sim.raiseSrq();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(SrqWaits(sim), waits);  // paused again: no further waits
    ASSERT_EQ(viEnableEvent(vi, VI_EVENT_SERVICE_REQ, VI_QUEUE, VI_NULL), VI_SUCCESS);
    // The SRQ was raised while the watcher was paused. The instrument still has it pending, so the
    // first wait after enabling delivers it.
    EXPECT_EQ(viWaitOnEvent(vi, VI_ALL_ENABLED_EVENTS, 5000, &type, VI_NULL), VI_SUCCESS);
    EXPECT_EQ(viClose(vi), VI_SUCCESS);
}

namespace {
// Written on the watcher's thread and read on the test's, hence the atomics. It lives on the
// test's stack and must outlast the enabled events.
struct HandlerSeen {
    std::atomic<int> calls{0};
    std::atomic<ViUInt16> stb{0};
};
ViStatus OnSrq(ViSession vi, ViEventType type, ViEvent, ViAddr user)
{
    auto* seen = static_cast<HandlerSeen*>(user);
    if (type == VI_EVENT_SERVICE_REQ) {
        ViUInt16 stb = 0;
        viReadSTB(vi, &stb);  // as a handler does: read the status byte, which clears the request
        // Stored before the count goes up: the test waits for the count and then reads the byte.
        seen->stb = stb;
        ++seen->calls;
    }
    return VI_SUCCESS;
}
}  // namespace

TEST_F(SessionTest, ServiceRequestsThroughAHandler)
{
    sim.setSrqWaitHoldMs(200);
    const ViSession vi = Open();
    HandlerSeen seen;
    ASSERT_EQ(viInstallHandler(vi, VI_EVENT_SERVICE_REQ, &OnSrq, &seen), VI_SUCCESS);
    // The handler has to be installed first, as VISA refuses to enable the handler mechanism
    // without one.
    ASSERT_EQ(viEnableEvent(vi, VI_EVENT_SERVICE_REQ, VI_HNDLR, VI_NULL), VI_SUCCESS);
    sim.raiseSrq(0x01);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (seen.calls == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    // At least one call, not exactly one: the test does not rely on how often the handler runs for
    // a request.
    EXPECT_GE(seen.calls, 1);
    EXPECT_EQ(seen.stb & 0x41, 0x41);
    // Closing stops the watcher and waits for its thread, so no handler can touch `seen` once it
    // goes out of scope.
    EXPECT_EQ(viClose(vi), VI_SUCCESS);
}

namespace {
// Starts at 1, which is neither VI_SUCCESS (0) nor an error (negative), so the test can tell when
// the handler has stored its result.
std::atomic<ViStatus> g_closedInHandler{1};
// Runs on the watcher's own thread, so the close inside it must not wait for that thread to end.
ViStatus CloseInHandler(ViSession vi, ViEventType, ViEvent, ViAddr)
{
    g_closedInHandler = viClose(vi);
    return VI_SUCCESS;
}
}  // namespace

TEST_F(SessionTest, HandlerMayCloseItsSession)
{
    sim.setSrqWaitHoldMs(200);
    const ViSession vi = Open();
    ASSERT_EQ(viInstallHandler(vi, VI_EVENT_SERVICE_REQ, &CloseInHandler, nullptr), VI_SUCCESS);
    ASSERT_EQ(viEnableEvent(vi, VI_EVENT_SERVICE_REQ, VI_HNDLR, VI_NULL), VI_SUCCESS);
    sim.raiseSrq();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (g_closedInHandler == 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(g_closedInHandler, VI_SUCCESS);
    std::this_thread::sleep_for(100ms);  // the watcher ends by itself
    ViUInt16 stb = 0;
    // The handle is dead for other threads too: the close made in the handler was a complete one.
    EXPECT_EQ(viReadSTB(vi, &stb), VI_ERROR_INV_OBJECT);
}

TEST_F(SessionTest, CloseWhileTheWatcherWaits)
{
    sim.setSrqWaitHoldMs(3000);
    const ViSession vi = Open();
    ASSERT_EQ(viEnableEvent(vi, VI_EVENT_SERVICE_REQ, VI_QUEUE, VI_NULL), VI_SUCCESS);
    // The close must meet a wait the instrument already holds; closing sooner could catch the
    // watcher before it asked and prove nothing.
    ASSERT_TRUE(sim.waitForRecords(
        [](const auto& records) { return std::any_of(records.begin(), records.end(), IsSrqWait); }, 2s));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(viClose(vi), VI_SUCCESS);
    // Less than the 3 s hold, so a close that sat the hold out would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);  // the wait ends with the connection

    // With a second session on the connection the close leaves the
    // connection to the other; the watcher's held wait is answered at once.
    const ViSession a = Open();
    const ViSession b = Open();
    ASSERT_EQ(viEnableEvent(a, VI_EVENT_SERVICE_REQ, VI_QUEUE, VI_NULL), VI_SUCCESS);
    // Time for the watcher to send its wait, so that this close meets a held one too.
    std::this_thread::sleep_for(100ms);
    const auto closing = std::chrono::steady_clock::now();
    EXPECT_EQ(viClose(a), VI_SUCCESS);
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 1s);
    EXPECT_EQ(Query(b, "*OPC?"), "1\n");
    EXPECT_EQ(viClose(b), VI_SUCCESS);
}

// With events on, the watcher holds one wait for SRQ that the instrument
// answers when it raises SRQ, instead of asking for the SRQ state again and
// again: over a second without SRQ the instrument sees one request (not
// twenty), and a request it then raises is delivered at once.
TEST_F(SessionTest, TheWatcherHoldsAWaitForSrqInsteadOfPolling)
{
    // The hold is longer than the second spent idle below, so a single wait has to cover it all.
    sim.setSrqWaitHoldMs(3000);
    const ViSession vi = Open();
    ASSERT_EQ(viEnableEvent(vi, VI_EVENT_SERVICE_REQ, VI_QUEUE, VI_NULL), VI_SUCCESS);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(Requests(sim, qvib::ControlOperation::QuerySrq), 0);
    EXPECT_EQ(SrqWaits(sim), 1);
    const auto raised = std::chrono::steady_clock::now();
    sim.raiseSrq();
    ViEventType type = 0;
    ViEvent event = VI_NULL;
    ASSERT_EQ(viWaitOnEvent(vi, VI_EVENT_SERVICE_REQ, 2000, &type, &event), VI_SUCCESS);
    // About 2 s of the hold remain when the SRQ is raised. An answer given only at the end of the
    // hold would miss this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - raised, 500ms);
    EXPECT_EQ(viClose(event), VI_SUCCESS);
    ViUInt16 stb = 0;
    EXPECT_EQ(viReadSTB(vi, &stb), VI_SUCCESS);
    EXPECT_EQ(stb & 0x40, 0x40);
    EXPECT_EQ(viClose(vi), VI_SUCCESS);
}

TEST_F(SessionTest, ControlCallsDoNotWaitForTheWatcher)
{
    // An instrument that holds a wait for SRQ for seconds: with service
    // requests enabled, a status-byte read still answers at once, and reads
    // the status byte (not the wait's answer).
    sim.setSrqWaitHoldMs(3000);
    const ViSession vi = Open();
    ASSERT_EQ(viEnableEvent(vi, VI_EVENT_SERVICE_REQ, VI_QUEUE, VI_NULL), VI_SUCCESS);
    auto slowest = std::chrono::steady_clock::duration::zero();
    for (int i = 0; i < 20; ++i) {
        // Evaluated as (7 * i) % 60: 0, 7, 14 up to 56 ms, then 3, 10 and so on, a different delay
        // in each pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(7 * i % 60));  // meet the watcher anywhere in its pass
        if (i == 10)
            sim.raiseSrq(0x01);
        const auto start = std::chrono::steady_clock::now();
        ViUInt16 stb = 0xFFFF;
        EXPECT_EQ(viReadSTB(vi, &stb), VI_SUCCESS);
        slowest = std::max(slowest, std::chrono::steady_clock::now() - start);
        // Only the read right after the SRQ sees 0x01 | 0x40 = 0x41. It clears the request, so the
        // pass with i = 11 reads 0 again.
        EXPECT_EQ(stb, i == 10 ? 0x41 : 0x00) << i;
    }
    // The limit applies to the slowest of the 20 reads; one that queued behind the held wait could
    // take up to 3 s.
    EXPECT_LT(slowest, 100ms);
    // Makes sure the watcher did wait during the test, since without a held wait the quick reads
    // would show nothing.
    EXPECT_GT(SrqWaits(sim), 0);
    EXPECT_EQ(viClose(vi), VI_SUCCESS);
}
