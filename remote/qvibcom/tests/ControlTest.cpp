// Connection and device control, settings and service requests (IControl,
// IConfig, ISync and their IQvib namesakes) against the simulator.
#include "QvibComFixture.h"


#include <functional>
#include <thread>

using namespace qvibcomtest;

namespace qvibcomtest {

// Defined outside the unnamed namespace, so it has external linkage and other test sources can
// call it. The tests below expect ibfind on this address to fail with OLE_E_NOCONNECTION and code
// 102.
std::string refusingAddress() { return qvibsim::refusingAddress(); }

} // namespace qvibcomtest

namespace {

using ControlTest = QvibComViaTest;

// Sessions are keyed by address here: ibfind on the address that open() already connected must
// return the same handle, not a second one.
TEST_P(ControlTest, FindOpensOnceAndOfflineClosesTheHandle) {
    const SHORT ud = open();
    ASSERT_GT(ud, 0);
    Bstr name(m_sim.address());
    SHORT again = 0;
    EXPECT_EQ(m_client->ibfind(name.get(), &again), S_OK);
    EXPECT_EQ(again, ud) << "an open session is found again";

    EXPECT_EQ(m_client->ibonl(ud, 1), S_OK) << "any value but 0 changes nothing";
    EXPECT_EQ(m_client->ibclr(ud), S_OK);
    EXPECT_EQ(m_client->ibonl(ud, 0), S_OK);
    // The handle is dead after ibonl(ud, 0), so even a second close is refused with E_HANDLE and
    // does not count as a harmless repeat.
    EXPECT_QVIB_FAILURE(m_client->ibclr(ud), E_HANDLE, 106, IControl::iid);
    EXPECT_QVIB_FAILURE(m_client->ibonl(ud, 0), E_HANDLE, 106, IControl::iid);
}

TEST_P(ControlTest, UnreachableInstrument) {
    Bstr name(refusingAddress());
    // 99 is neither a failure value nor left over from a call, so the -1 below can only have been
    // written by ibfind.
    SHORT ud = 99;
    EXPECT_QVIB_FAILURE(m_client->ibfind(name.get(), &ud), OLE_E_NOCONNECTION, 102, IControl::iid);
    // The out parameter is checked only for direct vtable calls; the late-bound run checks just
    // the error.
    if (GetParam() == Via::VTable) {
        EXPECT_EQ(ud, -1) << "the negative handle reaches the caller";
    }
}

TEST_P(ControlTest, SerialPollSignExtendsTheStatusByte) {
    const SHORT ud = open();
    SHORT poll = 0;
    EXPECT_EQ(m_client->ibrsp(ud, &poll), S_OK);
    EXPECT_EQ(poll, 0);
    // 0x81 with the RQS bit 0x40 gives 0xC1, which is 193 unsigned. Read as a signed byte it is
    // 193 - 256 = -63, and widening to SHORT keeps that value.
    m_sim.raiseSrq(0x81); // with RQS: 0xC1
    EXPECT_EQ(m_client->ibrsp(ud, &poll), S_OK);
    EXPECT_EQ(poll, -63);
    m_sim.raiseSrq(0x20); // 0x60 stays positive
    EXPECT_EQ(m_client->ibrsp(ud, &poll), S_OK);
    EXPECT_EQ(poll, 0x60);
}

TEST_P(ControlTest, SerialPollWithoutAnswerTimesOut) {
    const SHORT ud = open();
    // Set before the simulator goes silent, so that the poll gives up under this timeout setting
    // and not under the session's default.
    ASSERT_EQ(m_client->ibtmo(ud, 1), S_OK);
    qvibsim::Misbehaviour m;
    m.controlReplyMissing = true;
    m_sim.setMisbehaviour(m);
    // Starts at a nonzero value so that the 0 expected below proves the poll byte was written
    // although the call failed.
    SHORT poll = 5;
    EXPECT_QVIB_FAILURE(m_client->ibrsp(ud, &poll), HRESULT_TIMEOUT, 107, IControl::iid);
    if (GetParam() == Via::VTable) {
        EXPECT_EQ(poll, 0) << "the poll byte is written before the status test";
    }
}

TEST_P(ControlTest, ServiceRequests) {
    const SHORT ud = open();
    // With no request pending, WaitSrq gets its answer only after this hold, so a short one keeps
    // the test quick.
    m_sim.setSrqWaitHoldMs(200);
    SHORT srq = -1;
    EXPECT_EQ(m_client->TestSrq(ud, &srq), S_OK);
    EXPECT_EQ(srq, 0);
    // Reset so that the 0 from TestSrq cannot pass for the result of WaitSrq.
    srq = -1;
    EXPECT_EQ(m_client->WaitSrq(ud, &srq), S_OK);
    EXPECT_EQ(srq, 0) << "the simulator answers 'no SRQ' after its hold";

    m_sim.raiseSrq();
    EXPECT_EQ(m_client->TestSrq(ud, &srq), S_OK);
    EXPECT_EQ(srq, 1);
    // TestSrq has just reported the request without consuming it, so WaitSrq must still see it.
    EXPECT_EQ(m_client->WaitSrq(ud, &srq), S_OK);
    EXPECT_EQ(srq, 1);

    EXPECT_QVIB_FAILURE(m_client->TestSrq(-1, &srq), E_HANDLE, 106, ISync::iid);
    EXPECT_QVIB_FAILURE(m_client->WaitSrq(-1, &srq), E_HANDLE, 106, ISync::iid);
}

TEST_P(ControlTest, RemoteLocalAndSettings) {
    const SHORT ud = open();
    EXPECT_EQ(m_client->ibsre(ud, 1), S_OK);
    EXPECT_EQ(m_client->ibloc(ud), S_OK);
    EXPECT_EQ(m_client->ibsre(ud, 0), S_OK);
    EXPECT_EQ(m_client->ibeot(ud, 1), S_OK);
    EXPECT_EQ(m_client->ibtmo(ud, 3), S_OK);
    // The records are filled while the simulator handles messages, so the test polls for them. The
    // threshold of three matches the two ibsre calls and the one ibloc above; the predicate adds 1
    // for each control message and accepts more.
    ASSERT_TRUE(m_sim.waitForRecords(
        [](const std::vector<qvibsim::Record>& r) {
            int control = 0;
            for (const auto& x : r)
                control += x.kind == qvibsim::RecordKind::ControlMessage;
            return control >= 3;
        },
        std::chrono::seconds(5)));

    // END on or off shows on the next write.
    Bstr query("*RST");
    // Drops earlier records so that indexes 0 and 1 below belong to the two writes that follow.
    m_sim.clearRecords();
    ASSERT_EQ(m_client->ibwrt(ud, query.get()), S_OK);
    EXPECT_EQ(m_client->ibeot(ud, 0), S_OK);
    ASSERT_EQ(m_client->ibwrt(ud, query.get()), S_OK);
    // Takes a fresh snapshot on every call and keeps only data messages, so control traffic cannot
    // shift the indexes.
    auto dataMessages = [&] {
        std::vector<qvibsim::Record> data;
        for (const auto& r : m_sim.records())
            if (r.kind == qvibsim::RecordKind::DataMessage)
                data.push_back(r);
        return data;
    };
    // A write may return before the simulator has recorded it. The loop allows up to 100 waits of
    // 20 ms, about 2 seconds, and ends early once both messages are there.
    for (int i = 0; i < 100 && dataMessages().size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto records = dataMessages();
    // Must be an ASSERT, because the next lines index both elements.
    ASSERT_EQ(records.size(), 2u);
    // The first write went out under ibeot(ud, 1), the second after ibeot(ud, 0), so only the
    // first carries the END flag.
    EXPECT_TRUE(records[0].header.flags & qvib::kFlagEnd);
    EXPECT_FALSE(records[1].header.flags & qvib::kFlagEnd);

    EXPECT_QVIB_FAILURE(m_client->ibsre(-1, 1), E_HANDLE, 106, IControl::iid);
    EXPECT_QVIB_FAILURE(m_client->ibloc(-1), E_HANDLE, 106, IControl::iid);
    EXPECT_QVIB_FAILURE(m_client->ibeot(-1, 1), E_HANDLE, 106, IConfig::iid);
    EXPECT_QVIB_FAILURE(m_client->ibtmo(-1, 1), E_HANDLE, 106, IConfig::iid);
}

// Handles belong to the process-wide session and not to the COM object that opened them: one
// object writes the query, another reads the reply, and the handle outlives the object that
// created it.
TEST_P(ControlTest, HandleFromOneObjectWorksInAnother) {
    const SHORT ud = open();
    ComPtr<IUnknown> second = create<IUnknown>();
    ASSERT_TRUE(second);
    Client other(second.get(), GetParam());
    Bstr query("*IDN?");
    EXPECT_EQ(other.ibwrt(ud, query.get()), S_OK);
    LONG count = 0;
    Bstr text;
    EXPECT_EQ(m_client->ibrd(ud, &count, text.put()), S_OK);
    EXPECT_EQ(text.utf8(), std::string(qvibsim::Simulator::kIdentity) + "\n");

    // Releasing an object closes nothing; the C interface sees the same session.
    m_objects.clear();
    m_object.reset();
    m_client.reset();
    std::int16_t sta = 0, err = 0;
    std::int32_t cnt = 0;
    // The length 5 is that of "*IDN?" without its terminator. Only the error bit of the returned
    // status matters here.
    EXPECT_EQ(QVDLLilwrt(ud, "*IDN?", 5, &sta, &err, &cnt) & QVIB_ERR, 0);
    count = 0;
    EXPECT_EQ(other.ibrd(ud, &count, text.put()), S_OK);
    EXPECT_EQ(count, 43);
    // Opening once more yields the same handle, which shows that the session was still open after
    // the releases.
    const SHORT direct = openDirect();
    EXPECT_EQ(direct, ud);
}

// Runs each ControlTest case twice, once through the vtable and once late-bound; GetParam() tells
// the bodies which.
INSTANTIATE_TEST_SUITE_P(Both, ControlTest, ::testing::Values(Via::VTable, Via::LateBound), viaName);

// IQvib's forwarding methods report under the grouped interface.
class ScriptingControlTest : public QvibComTest {};

TEST_F(ScriptingControlTest, ForwardedMethodsNameTheGroupedInterface) {
    startSimulator();
    ComPtr<IQvib> qvib = create<IQvib>();
    ASSERT_TRUE(qvib);
    EXPECT_QVIB_FAILURE(qvib->put_ibeot(-1, 1), E_HANDLE, 106, IConfig::iid);
    EXPECT_QVIB_FAILURE(qvib->ibclr(-1), E_HANDLE, 106, IControl::iid);
    SHORT srq = 0;
    EXPECT_QVIB_FAILURE(qvib->TestSrq(-1, &srq), E_HANDLE, 106, ISync::iid);
    LONG count = 0;
    Bstr file("/nonexistent/x");
    EXPECT_QVIB_FAILURE(qvib->ibrdf(-1, file.get(), &count), E_HANDLE, 106, IIo::iid);

    // Late-bound through the object's IDispatch (IQvib's): ibclr is DISPID 31.
    ComPtr<IDispatch> disp = qvib.as<IDispatch>();
    Bstr name(m_sim.address());
    Variant ud;
    ASSERT_EQ(corvana::com::invokeByName(disp.get(), "ibfind", DISPATCH_METHOD, {bstrArg(name.get())}, &ud), S_OK);
    // iVal is meaningful only for VT_I2, so the type is asserted before the handle is used.
    ASSERT_EQ(ud.vt, VT_I2);
    // This handle came from a direct ibfind and not from open(), so the test hands it to the
    // fixture itself.
    remember(ud.iVal);
    // As a property put, ibtmo takes the handle as its index and the new value as the last
    // argument.
    EXPECT_EQ(corvana::com::invokeByName(disp.get(), "ibtmo", DISPATCH_PROPERTYPUT, {Variant::i2(ud.iVal), Variant::i2(2)},
                                         nullptr),
              S_OK);
    // One positional argument and no named ones. Invoke expects arguments in reverse order, which
    // makes no difference with a single one.
    DISPPARAMS params{&ud, nullptr, 1, 0};
    EXPECT_EQ(disp->Invoke(31, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
    Variant poll;
    EXPECT_EQ(corvana::com::invokeByName(disp.get(), "ibrsp", DISPATCH_METHOD, {Variant(ud)}, &poll), S_OK);
    EXPECT_EQ(poll.vt, VT_I2);
    m_sim.raiseSrq();
    Variant srqOut;
    EXPECT_EQ(corvana::com::invokeByName(disp.get(), "WaitSrq", DISPATCH_METHOD, {Variant(ud)}, &srqOut), S_OK);
    EXPECT_EQ(srqOut.iVal, 1);
    EXPECT_EQ(corvana::com::invokeByName(disp.get(), "ibonl", DISPATCH_METHOD, {Variant(ud), Variant::i2(0)}, nullptr),
              S_OK);
    // ibonl with 0 has just closed the session, so the same handle must now be refused.
    EXPECT_QVIB_FAILURE(corvana::com::invokeByName(disp.get(), "ibloc", DISPATCH_METHOD, {Variant(ud)}, nullptr),
                        E_HANDLE, 106, IControl::iid);
}

// Calls each listed method with a bad handle, directly and by name, and expects both routes to
// fail alike. No simulator is started, as none of these calls should reach an instrument.
TEST_F(ScriptingControlTest, EveryMethodOfTheDefaultInterfaceReachesItsImplementation) {
    ComPtr<IQvib> qvib = create<IQvib>();
    ASSERT_TRUE(qvib);
    const SHORT bad = -1; // a handle no connection has
    Bstr file((m_dir / "data.bin").string());
    SHORT s = 0;
    LONG l = 0;
    struct Case {
        const char* name;
        // Deferred so that the call runs inside the loop, under its SCOPED_TRACE. The lambdas
        // capture locals by reference, so those must outlive the table.
        std::function<HRESULT()> vtable;
        // Late-bound arguments in declared order, without the out parameters; a result comes back
        // through the Variant passed to invokeByName.
        std::vector<Variant> args;
        WORD flags;
        // The grouped interface that the error must name, although the call is made on IQvib.
        IID itf;
    };
    const Variant ud = Variant::i2(bad);
    const std::vector<Case> cases = {
        {"ibeot", [&] { return qvib->put_ibeot(bad, 1); }, {ud, Variant::i2(1)}, DISPATCH_PROPERTYPUT, IConfig::iid},
        {"ibtmo", [&] { return qvib->put_ibtmo(bad, 1); }, {ud, Variant::i2(1)}, DISPATCH_PROPERTYPUT, IConfig::iid},
        {"ibloc", [&] { return qvib->ibloc(bad); }, {ud}, DISPATCH_METHOD, IControl::iid},
        {"ibonl", [&] { return qvib->ibonl(bad, 0); }, {ud, Variant::i2(0)}, DISPATCH_METHOD, IControl::iid},
        {"ibrsp", [&] { return qvib->ibrsp(bad, &s); }, {ud}, DISPATCH_METHOD, IControl::iid},
        {"ibsre", [&] { return qvib->ibsre(bad, 1); }, {ud, Variant::i2(1)}, DISPATCH_METHOD, IControl::iid},
        {"ibclr", [&] { return qvib->ibclr(bad); }, {ud}, DISPATCH_METHOD, IControl::iid},
        {"ibwrt", [&] { return qvib->ibwrt(bad, Variant::string("*IDN?")); }, {ud, Variant::string("*IDN?")},
         DISPATCH_METHOD, IIo::iid},
        {"ibwrtf", [&] { return qvib->ibwrtf(bad, file.get(), &l); }, {ud, bstrArg(file.get())}, DISPATCH_METHOD,
         IIo::iid},
        {"ibrd",
         [&] {
             // The count is passed as a missing optional argument; the late-bound row simply
             // leaves it out and gives the handle alone.
             Variant count = Variant::missing();
             Variant out;
             return qvib->ibrd(bad, &count, VARIANT_FALSE, &out);
         },
         {ud}, DISPATCH_METHOD, IIo::iid},
        {"ibrdf", [&] { return qvib->ibrdf(bad, file.get(), &l); }, {ud, bstrArg(file.get())}, DISPATCH_METHOD,
         IIo::iid},
        {"TestSrq", [&] { return qvib->TestSrq(bad, &s); }, {ud}, DISPATCH_METHOD, ISync::iid},
        {"WaitSrq", [&] { return qvib->WaitSrq(bad, &s); }, {ud}, DISPATCH_METHOD, ISync::iid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_QVIB_FAILURE(c.vtable(), E_HANDLE, 106, c.itf);
        Variant result;
        EXPECT_QVIB_FAILURE(corvana::com::invokeByName(qvib.get(), c.name, c.flags, c.args, &result), E_HANDLE, 106,
                            c.itf);
    }
    // ibrdf was given this path twice with a bad handle, so the handle must be checked before the
    // output file is created.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "data.bin"));

    Bstr unreachable(refusingAddress());
    EXPECT_QVIB_FAILURE(qvib->ibfind(unreachable.get(), &s), OLE_E_NOCONNECTION, 102, IControl::iid);
    // A failed ibfind still writes -1 through the vtable route.
    EXPECT_EQ(s, -1);
    Variant result;
    EXPECT_QVIB_FAILURE(corvana::com::invokeByName(qvib.get(), "ibfind", DISPATCH_METHOD,
                                                   {bstrArg(unreachable.get())}, &result),
                        OLE_E_NOCONNECTION, 102, IControl::iid);
}

} // namespace
