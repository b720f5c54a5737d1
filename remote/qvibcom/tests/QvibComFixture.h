/*
 * Gives each test a fresh registration store and tears down in a fixed order whatever the test has
 * opened or created. SetUp points the runtime at the store before it registers the server, and
 * create then makes objects through that registration. Failures are checked through the thread's
 * error object: expectErrorInfo takes it away, so one failure does not run into the next. The
 * parameterised fixture adds a running simulator and a Client, so that one test body covers both
 * ways of calling. Objects and handles are remembered on the fixture, and TearDown releases them
 * before the runtime and the simulator stop.
 */
#pragma once
// Shared ground of the QvibCom tests: a registration store of the test's
// own with the server registered in it, objects created through the
// runtime, an instrument simulator, and a client that calls each method
// either through the virtual table or late-bound by name through the
// interface's IDispatch.
#include "QvibCom.h"
#include "QvibSimulator.h"

#include <ComActivation.h>
#include <ComErrorInfo.h>
#include <ComRegistry.h>
#include <ComVariant.h>

#include <qvib32.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qvibcomtest {

using corvana::com::Bstr;
using corvana::com::ComPtr;
using corvana::com::Variant;

// The server's messages as a client reads them.
inline const std::map<int, std::string>& messages() {
    // Built on first use and shared afterwards. Look-ups with at() throw for a number that is not
    // listed, such as 105, so a mistyped number does not pass as an empty text.
    static const std::map<int, std::string> m{
        {101, "Error IBERR_BUSY: QVIB-Interface busy with another request."},
        {102, "Error IBERR_CONNECT: Failed to connect to the instrument."},
        {103, "Error IBERR_FILE: Error writing or reading from/to file."},
        {104, "Error IBERR_MEM: Out of memory."},
        {106, "Error IBERR_NO_DEVICE: Function called with invalid device handle."},
        {107, "Error IBERR_TIMEOUT: Timeout expired."},
        {108, "Error IBERR_UNKNOWN: Unknown error occured (sorry for being so unspecific...)."},
        {109, "Unexpected QVIB error."},
        {120, "The device with the specified name/address could not be found."},
        {121, "Could not allocate memory on stack."},
        {122, "The user buffer is too small to hold all data available."},
        {123, "Internal used buffer too small to hold all data available."},
        {124, "Data transmission incomplete."},
        {125, "Internal error with safearray."},
        {126, "Could not allocate memory for safearray."},
        {127, "The passed variant is either not an array or has the wrong element  data type."},
        {128, "Something is wrong with the array boundaries."},
        {129, "The optional parameter has wrong data type."},
        {130, "The passed data must be of type string or array of bytes."},
        {131, "The passed string data is undefined (null pointer)."},
        {140, "No instrument connected."},
        {141, "An error in a function for performance measurements occured."},
    };
    return m;
}

// The ProgID that SetUp's registration leads to. Tests that change the registration pass their own
// source instead.
inline const char* kExpectedSource = "QvibCom.QvibObj.2";

// Takes the thread's error object and checks every field of it.
inline void expectErrorInfo(int message, const IID& itf, const std::string& source = kExpectedSource) {
    ComPtr<IErrorInfo> info;
    // GetErrorInfo hands over the object and empties the thread's slot; with nothing pending it
    // returns S_FALSE. The ASSERT leaves just this helper, and the calling test goes on.
    ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK) << "no error information for message " << message;
    const corvana::com::ErrorDetails d = corvana::com::readErrorInfo(info.get());
    // An exact match, so an earlier error left unfetched shows up here, because its text would be
    // chained into the description.
    EXPECT_EQ(d.description, messages().at(message));
    EXPECT_EQ(d.source, source);
    EXPECT_TRUE(d.guid == itf) << corvana::com::guidToString(d.guid);
    EXPECT_EQ(d.helpFile, "QvibCom.hlp");
    // For message 106, which is 0x6A, this gives 0x3006A.
    EXPECT_EQ(d.helpContext, 0x30000u + DWORD(message));
}

// Runs the call once and keeps its result, then looks at the error object the call left on the
// thread. The cast lets result be either an HRESULT constant or a plain hex number. The trace puts
// the call's text beside failures that are reported from inside expectErrorInfo.
#define EXPECT_QVIB_FAILURE(call, result, message, itf)                                                    \
    do {                                                                                                   \
        const HRESULT hr_ = (call);                                                                        \
        EXPECT_EQ(static_cast<std::uint32_t>(hr_), static_cast<std::uint32_t>(result)) << #call;           \
        SCOPED_TRACE(#call);                                                                               \
        ::qvibcomtest::expectErrorInfo(message, itf);                                                      \
    } while (0)

// A BSTR argument for late binding; null stays null.
inline Variant bstrArg(BSTR s) {
    Variant v;
    v.vt = VT_BSTR;
    // Copied with its stored length, so embedded null characters survive and the caller keeps its
    // own string. The null test is needed because SysAllocStringLen turns a null pointer with
    // length 0 into an empty string, and the server would then not see the null it reports as
    // message 131.
    v.bstrVal = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
    return v;
}
// Points at the caller's variable instead of holding a value, so the variable must outlive the
// call. What the server writes lands there directly, even when the call fails.
inline Variant refI4(LONG* p) {
    Variant v;
    v.vt = VT_BYREF | VT_I4;
    v.plVal = p;
    return v;
}
// As with refI4, the pointer stays the caller's; a string stored through it is the caller's to
// free.
inline Variant refBstr(BSTR* p) {
    Variant v;
    v.vt = VT_BYREF | VT_BSTR;
    v.pbstrVal = p;
    return v;
}
// Automation allows VT_VARIANT in an argument only together with VT_BYREF, so a VARIANT to be
// filled in has to be passed this way.
inline Variant refVariant(VARIANT* p) {
    Variant v;
    v.vt = VT_BYREF | VT_VARIANT;
    v.pvarVal = p;
    return v;
}

enum class Via { VTable, LateBound };

// Ends the names of parameterised tests with the way of calling instead of a bare index.
inline std::string viaName(const ::testing::TestParamInfo<Via>& p) {
    return p.param == Via::VTable ? "VTable" : "LateBound";
}

// Calls the grouped interfaces' methods one way or the other.  Late-bound
// calls pass no EXCEPINFO, so the error information stays on the thread as
// with a virtual-table call; out values come back through by-reference
// arguments or the call's result.
class Client {
public:
    // The queries are not checked here because a constructor cannot return a result; ready() tells
    // whether all four pointers were obtained. Each holds a reference, so a Client must go before
    // the runtime is shut down.
    Client(IUnknown* object, Via via) : m_via(via) {
        object->QueryInterface(IIo::iid, m_io.putVoid());
        object->QueryInterface(IConfig::iid, m_config.putVoid());
        object->QueryInterface(IControl::iid, m_control.putVoid());
        object->QueryInterface(ISync::iid, m_sync.putVoid());
    }
    bool ready() const { return m_io && m_config && m_control && m_sync; }

    HRESULT ibfind(BSTR name, SHORT* pud) {
        if (m_via == Via::VTable)
            return m_control->ibfind(name, pud);
        Variant r;
        const HRESULT hr = call(m_control.get(), "ibfind", {bstrArg(name)}, &r);
        // A failed late-bound call brings no result, so *pud keeps the caller's value. Through the
        // virtual table the server may have written the handle before it failed, so the two ways
        // can differ here.
        if (SUCCEEDED(hr))
            *pud = r.iVal;
        return hr;
    }
    HRESULT ibeot(SHORT ud, SHORT v) {
        if (m_via == Via::VTable)
            return m_config->put_ibeot(ud, v);
        // An indexed property: the handle is the index and comes first, the new value last. The
        // type library declares it as write-only, so it is invoked as a property put and not as a
        // method.
        return corvana::com::invokeByName(m_config.get(), "ibeot", DISPATCH_PROPERTYPUT,
                                          {Variant::i2(ud), Variant::i2(v)}, nullptr);
    }
    HRESULT ibtmo(SHORT ud, SHORT v) {
        if (m_via == Via::VTable)
            return m_config->put_ibtmo(ud, v);
        return corvana::com::invokeByName(m_config.get(), "ibtmo", DISPATCH_PROPERTYPUT,
                                          {Variant::i2(ud), Variant::i2(v)}, nullptr);
    }
    HRESULT ibloc(SHORT ud) {
        return m_via == Via::VTable ? m_control->ibloc(ud) : call(m_control.get(), "ibloc", {Variant::i2(ud)});
    }
    HRESULT ibclr(SHORT ud) {
        return m_via == Via::VTable ? m_control->ibclr(ud) : call(m_control.get(), "ibclr", {Variant::i2(ud)});
    }
    HRESULT ibonl(SHORT ud, SHORT v) {
        return m_via == Via::VTable ? m_control->ibonl(ud, v)
                                    : call(m_control.get(), "ibonl", {Variant::i2(ud), Variant::i2(v)});
    }
    HRESULT ibsre(SHORT ud, SHORT v) {
        return m_via == Via::VTable ? m_control->ibsre(ud, v)
                                    : call(m_control.get(), "ibsre", {Variant::i2(ud), Variant::i2(v)});
    }
    HRESULT ibrsp(SHORT ud, SHORT* poll) {
        if (m_via == Via::VTable)
            return m_control->ibrsp(ud, poll);
        return retvalI2(m_control.get(), "ibrsp", ud, poll);
    }
    HRESULT TestSrq(SHORT ud, SHORT* srq) {
        return m_via == Via::VTable ? m_sync->TestSrq(ud, srq) : retvalI2(m_sync.get(), "TestSrq", ud, srq);
    }
    HRESULT WaitSrq(SHORT ud, SHORT* srq) {
        return m_via == Via::VTable ? m_sync->WaitSrq(ud, srq) : retvalI2(m_sync.get(), "WaitSrq", ud, srq);
    }
    HRESULT ibwrt(SHORT ud, BSTR text) {
        return m_via == Via::VTable ? m_io->ibwrt(ud, text)
                                    : call(m_io.get(), "ibwrt", {Variant::i2(ud), bstrArg(text)});
    }
    HRESULT ilwrt(SHORT ud, const VARIANT& v) {
        return m_via == Via::VTable ? m_io->ilwrt(ud, v) : call(m_io.get(), "ilwrt", {Variant::i2(ud), Variant(v)});
    }
    HRESULT ibwrtf(SHORT ud, BSTR file, LONG* count) { return fileCall("ibwrtf", ud, file, count); }
    HRESULT ibrdf(SHORT ud, BSTR file, LONG* count) { return fileCall("ibrdf", ud, file, count); }
    // count carries the most bytes to read on the way in and the number received on the way out.
    // Both count and text travel by reference, so they arrive even with a failure such as message
    // 122, unlike results taken from the call's return value.
    HRESULT ibrd(SHORT ud, LONG* count, BSTR* text) {
        return m_via == Via::VTable ? m_io->ibrd(ud, count, text)
                                    : call(m_io.get(), "ibrd", {Variant::i2(ud), refI4(count), refBstr(text)});
    }
    HRESULT ilrd(SHORT ud, LONG* count, VARIANT* out) {
        return m_via == Via::VTable ? m_io->ilrd(ud, count, out)
                                    : call(m_io.get(), "ilrd", {Variant::i2(ud), refI4(count), refVariant(out)});
    }

private:
    static HRESULT call(IDispatch* d, const char* name, std::vector<Variant> args, VARIANT* result = nullptr) {
        return corvana::com::invokeByName(d, name, DISPATCH_METHOD, std::move(args), result);
    }
    // Serves the methods whose single output is a 16-bit return value. It is read from iVal
    // without a look at the type, so it suits just those, and *out stays untouched on failure.
    static HRESULT retvalI2(IDispatch* d, const char* name, SHORT ud, SHORT* out) {
        Variant r;
        const HRESULT hr = call(d, name, {Variant::i2(ud)}, &r);
        if (SUCCEEDED(hr))
            *out = r.iVal;
        return hr;
    }
    HRESULT fileCall(const char* name, SHORT ud, BSTR file, LONG* count) {
        // Of the two names passed in, ibwrtf is tested and the other means ibrdf; a third file
        // method would need a branch of its own. The std::string makes this a comparison of text
        // and not of pointers.
        if (m_via == Via::VTable)
            return std::string(name) == "ibwrtf" ? m_io->ibwrtf(ud, file, count) : m_io->ibrdf(ud, file, count);
        Variant r;
        const HRESULT hr = call(m_io.get(), name, {Variant::i2(ud), bstrArg(file)}, &r);
        // The byte count is a LONG, hence lVal here where the 16-bit results use iVal.
        if (SUCCEEDED(hr))
            *count = r.lVal;
        return hr;
    }

    Via m_via;
    ComPtr<IIo> m_io;
    ComPtr<IConfig> m_config;
    ComPtr<IControl> m_control;
    ComPtr<ISync> m_sync;
};

// A loopback address where nothing listens on port 2525 right now.
std::string refusingAddress();

class QvibComTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* lib = std::getenv("QVIBCOM_LIBRARY");
        // A fatal failure in SetUp keeps gtest from running the test body, while TearDown still
        // runs.
        ASSERT_TRUE(lib) << "QVIBCOM_LIBRARY is not set";
        m_library = lib;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        // Names of parameterised tests contain slashes, which would make nested directories.
        // Both/InjectedResultTest with ShortWritesAreMessage124/VTable becomes
        // Both_InjectedResultTest-ShortWritesAreMessage124_VTable.
        for (char& c : name)
            if (c == '/')
                c = '_';
        // Process id and test name together keep test processes that run side by side out of each
        // other's store.
        m_dir = std::filesystem::path(::testing::TempDir()) / ("qvibcom-" + std::to_string(::getpid()) + "-" + name);
        // Process ids come round again, so a directory left by an aborted run may bear the same
        // name.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_store = (m_dir / "Classes.reg").string();
        ::setenv("CORVANA_COM_REGISTRY", m_store.c_str(), 1);
        CoInitialize(nullptr);
        // Drops an error still pending on this thread, which would otherwise be chained into the
        // first one this test causes.
        SetErrorInfo(0, nullptr);
        // A fixture that wants to start unregistered has to clear the flag before this point, for
        // instance in its constructor.
        if (m_registerServer) {
            ASSERT_EQ(corvana::com::registerServer(m_library), S_OK);
        }
    }
    void TearDown() override {
        // An injected failure that was not used up would otherwise strike in a later test.
        corvana::com::clearSafeArrayFailures();
        // Closes the handles while the simulator still runs. The results are ignored, since a test
        // may have closed its handle already.
        for (SHORT ud : m_opened) {
            std::int16_t sta = 0, err = 0;
            std::int32_t cnt = 0;
            QVDLLibonl(ud, 0, &sta, &err, &cnt);
        }
        // The objects' code is in the server library, so the references must go before the runtime
        // shuts down and unused libraries are freed.
        m_objects.clear();
        SetErrorInfo(0, nullptr);
        CoUninitialize();
        CoFreeUnusedLibraries();
        m_sim.stop();
        ::unsetenv("CORVANA_COM_REGISTRY");
        std::filesystem::remove_all(m_dir);
    }

    // A new QvibObj, through the runtime, asked for T.
    template <class T>
    ComPtr<T> create() {
        ComPtr<T> p;
        EXPECT_EQ(CoCreateInstance(qvibcom::CLSID_QvibObj, nullptr, CLSCTX_ALL, T::iid, p.putVoid()), S_OK);
        // The fixture keeps a reference of its own, so the object lives until TearDown even if the
        // caller drops the returned pointer at once.
        if (p)
            m_objects.push_back(p.template as<IUnknown>());
        return p;
    }

    void startSimulator() {
        std::string error;
        ASSERT_TRUE(m_sim.startAnywhere(&error)) << error;
    }

    // The device messages the simulator has taken, once there are at least n
    // (or after a few seconds).
    std::vector<std::string> deviceMessages(std::size_t n) {
        // Up to 250 waits of 20 ms make about 5 seconds. After that the list is returned as it is,
        // possibly with fewer than n entries, so callers must check the size before indexing.
        for (int i = 0; i < 250 && m_sim.deviceMessages().size() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return m_sim.deviceMessages();
    }

    // Opens the simulator through the C interface (closed again at the end).
    SHORT openDirect() {
        std::int16_t sta = 0, err = 0;
        std::int32_t cnt = 0;
        const SHORT ud = QVDLLibfind(m_sim.address().c_str(), &sta, &err, &cnt);
        EXPECT_GT(ud, 0);
        remember(ud);
        return ud;
    }
    void remember(SHORT ud) {
        // Only positive handles are kept; a failed open leaves 0 or a negative number, which must
        // not be passed to QVDLLibonl.
        if (ud > 0)
            m_opened.push_back(ud);
    }

    std::string m_library;
    std::filesystem::path m_dir;
    std::string m_store;
    // Read once, in SetUp; a change made in the test body has no effect.
    bool m_registerServer = true;
    qvibsim::Simulator m_sim;
    std::vector<SHORT> m_opened;
    std::vector<ComPtr<IUnknown>> m_objects;
};

// The same tests through the virtual table and late-bound.
class QvibComViaTest : public QvibComTest, public ::testing::WithParamInterface<Via> {
protected:
    void SetUp() override {
        // Comes first because creating the object needs the store and the registration.
        QvibComTest::SetUp();
        startSimulator();
        m_object = create<IUnknown>();
        ASSERT_TRUE(m_object);
        m_client = std::make_unique<Client>(m_object.get(), GetParam());
        ASSERT_TRUE(m_client->ready());
    }
    void TearDown() override {
        // The client's interface pointers and the object go before the base class closes down the
        // runtime.
        m_client.reset();
        m_object.reset();
        QvibComTest::TearDown();
    }

    // ibfind on the simulator through the client.
    SHORT open() {
        Bstr name(m_sim.address());
        // If a late-bound ibfind fails, ud stays at -1, which remember() then ignores.
        SHORT ud = -1;
        EXPECT_EQ(m_client->ibfind(name.get(), &ud), S_OK);
        remember(ud);
        return ud;
    }

    ComPtr<IUnknown> m_object;
    std::unique_ptr<Client> m_client;
};

} // namespace qvibcomtest
