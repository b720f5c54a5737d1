// The string table, the iberr mapping and the error objects.
#include "QvibComErrors.h"
#include "QvibComFixture.h"

#include <fstream>

using namespace qvibcomtest;

namespace {

using ErrorTest = QvibComTest;

// The expected texts come from the fixture's own table, so a wording changed on one side alone
// fails here. Number 100 yields a name rather than an error text, and 105, which falls in the gap
// between 104 and 106, yields an empty string just as 0 does.
TEST(StringTable, HoldsEveryMessageAsShipped) {
    for (const auto& [number, text] : messages())
        EXPECT_EQ(corvana::com::utf16ToUtf8(qvibcom::messageText(number)), text) << number;
    EXPECT_EQ(corvana::com::utf16ToUtf8(qvibcom::messageText(100)), "QvibCom");
    EXPECT_TRUE(qvibcom::messageText(105).empty());
    EXPECT_TRUE(qvibcom::messageText(0).empty());
}

// The codes 2 to 7 and -1 have messages of their own, and the remaining values tried fall back to
// 109 with 0x80004005. Code -1 shares that result but keeps message 108, so the result alone does
// not tell the two apart.
TEST(IberrMapping, GivesMessageAndResult) {
    struct Case {
        std::int16_t iberr;
        int message;
        std::uint32_t result;
    };
    for (const Case& c : {Case{2, 102, 0x80040004}, Case{3, 106, 0x80070006}, Case{4, 104, 0x8007000E},
                          Case{5, 107, 0x800705B4}, Case{6, 101, 0x800700AA}, Case{7, 103, 0x80070002},
                          Case{-1, 108, 0x80004005}, Case{0, 109, 0x80004005}, Case{1, 109, 0x80004005},
                          Case{8, 109, 0x80004005}, Case{-2, 109, 0x80004005}, Case{-32768, 109, 0x80004005}}) {
        const qvibcom::MappedError m = qvibcom::mapIberr(c.iberr);
        EXPECT_EQ(m.message, c.message) << c.iberr;
        // HRESULT is signed, so 0x80004005 is a negative number there; comparing as unsigned keeps
        // the bits and matches the constants of the table.
        EXPECT_EQ(static_cast<std::uint32_t>(m.result), c.result) << c.iberr;
    }
}

TEST_F(ErrorTest, ReporterBuildsTheErrorObject) {
    EXPECT_EQ(qvibcom::reportError(ISync::iid, 107, HRESULT_TIMEOUT), HRESULT_TIMEOUT);
    // Fetching takes the error object off the thread. Without that, the second report below would
    // be chained to this one and its description would not match.
    expectErrorInfo(107, ISync::iid);
    // No result of its own: the method returns DISP_E_EXCEPTION.
    EXPECT_EQ(qvibcom::reportError(IIo::iid, 125, 0), DISP_E_EXCEPTION);
    expectErrorInfo(125, IIo::iid);
}

TEST_F(ErrorTest, UnfetchedErrorsAreChained) {
    ComPtr<IControl> control = create<IControl>();
    ASSERT_TRUE(control);
    EXPECT_EQ(control->ibloc(-1), E_HANDLE);
    LONG count = 0;
    // The null file name decides the outcome although the handle is invalid too: message 131 and
    // E_INVALIDARG, not 106. The call goes to a second object, which shows that pending errors
    // gather on the thread and not in the object that failed.
    EXPECT_EQ(create<IIo>()->ibrdf(-1, nullptr, &count), E_INVALIDARG);
    EXPECT_EQ(control->ibclr(-1), E_HANDLE);

    ComPtr<IErrorInfo> info;
    // Read directly because expectErrorInfo compares with one single message, while this
    // description holds three, parted by blank lines.
    ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
    const auto d = corvana::com::readErrorInfo(info.get());
    EXPECT_EQ(d.description, messages().at(106) + "\n\n" + messages().at(131) + "\n\n" + messages().at(106));
    EXPECT_EQ(d.helpContext, 0x3006Au) << "the newest error's fields";
    EXPECT_TRUE(d.guid == IControl::iid);

    // Fetched, the next error starts afresh.
    EXPECT_EQ(control->ibclr(-1), E_HANDLE);
    expectErrorInfo(106, IControl::iid);
}

TEST_F(ErrorTest, SourceIsTheProgIdRegisteredAtTheTimeOfTheError) {
    ComPtr<IControl> control = create<IControl>();
    ASSERT_TRUE(control);
    const std::string key = "CLSID\\" + corvana::com::guidToString(qvibcom::CLSID_QvibObj) + "\\ProgID";
    // Overwrites what SetUp registered, after the object was created. A source remembered at
    // creation would still give the old ProgID and fail the next check.
    ASSERT_EQ(corvana::com::registry::update([&](auto& s) { s.setValue(key, "", "QvibCom.QvibObj.3"); }), S_OK);
    EXPECT_EQ(control->ibloc(-1), E_HANDLE);
    expectErrorInfo(106, IControl::iid, "QvibCom.QvibObj.3");

    // Unregistered while the object lives: no source at all.
    ASSERT_EQ(corvana::com::unregisterServer(m_library), S_OK);
    EXPECT_EQ(control->ibloc(-1), E_HANDLE);
    expectErrorInfo(106, IControl::iid, "");
}

TEST_F(ErrorTest, LateBoundCallersGetTheErrorInExcepInfo) {
    ComPtr<IUnknown> object = create<IUnknown>();
    ASSERT_TRUE(object);
    // One failing call and what its EXCEPINFO must hold. The context is 0x30000 plus the message
    // number: 106 is 0x6A, so 0x3006A.
    struct Case {
        IID itf;
        const char* name;
        std::vector<Variant> args;
        std::uint32_t scode;
        DWORD context;
        std::string description;
    };
    // The last two calls use a handle this test never opened, yet they fail on the argument's
    // type: a 32-bit integer is neither string nor bytes (130 = 0x82), and a string is no array
    // (127 = 0x7F).
    const std::vector<Case> cases = {
        {IControl::iid, "ibclr", {Variant::i2(-1)}, 0x80070006, 0x3006A, messages().at(106)},
        {IQvib::iid, "ibwrt", {Variant::i2(1), Variant::i4(3)}, 0x80070057, 0x30082, messages().at(130)},
        {IIo::iid, "ilwrt", {Variant::i2(1), Variant::string("x")}, 0x80070057, 0x3007F, messages().at(127)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IDispatch> disp;
        // Asks for the interface itself, not for IID_IDispatch, which would lead to IQvib's
        // dispatch, where ilwrt is unknown.
        ASSERT_EQ(object->QueryInterface(c.itf, disp.putVoid()), S_OK);
        EXCEPINFO e{};
        // The return value is DISP_E_EXCEPTION in each case; the method's own result arrives in
        // scode.
        EXPECT_EQ(corvana::com::invokeByName(disp.get(), c.name, DISPATCH_METHOD, c.args, nullptr, &e),
                  DISP_E_EXCEPTION);
        EXPECT_EQ(static_cast<std::uint32_t>(e.scode), c.scode);
        EXPECT_EQ(corvana::com::toUtf8(e.bstrDescription), c.description);
        EXPECT_EQ(corvana::com::toUtf8(e.bstrSource), kExpectedSource);
        EXPECT_EQ(corvana::com::toUtf8(e.bstrHelpFile), "QvibCom.hlp");
        EXPECT_EQ(e.dwHelpContext, c.context);
        // The strings in an EXCEPINFO belong to the caller, and e is a new variable on each turn,
        // so it is cleared before it goes out of scope.
        corvana::com::clearExcepInfo(&e);
        ComPtr<IErrorInfo> left;
        EXPECT_EQ(GetErrorInfo(0, left.put()), S_FALSE) << "the error went into the EXCEPINFO";
    }

    // A failure without a result of its own: DISP_E_EXCEPTION as scode too.
    ComPtr<IDispatch> io;
    ASSERT_EQ(object->QueryInterface(IIo::iid, io.putVoid()), S_OK);
    // The argument below is a proper byte array, so the injected lock failure is what leads to
    // message 125. Its E_UNEXPECTED does not reach the caller.
    corvana::com::injectSafeArrayFailure(corvana::com::SafeArrayOp::Lock, E_UNEXPECTED);
    EXCEPINFO e{};
    EXPECT_EQ(corvana::com::invokeByName(io.get(), "ilwrt", DISPATCH_METHOD,
                                         {Variant::i2(1), Variant::array(corvana::com::byteArrayFrom("ab"))}, nullptr,
                                         &e),
              DISP_E_EXCEPTION);
    EXPECT_EQ(e.scode, DISP_E_EXCEPTION);
    EXPECT_EQ(corvana::com::toUtf8(e.bstrDescription), messages().at(125));
    EXPECT_EQ(e.dwHelpContext, 0x3007Du);
    corvana::com::clearExcepInfo(&e);
}

} // namespace
