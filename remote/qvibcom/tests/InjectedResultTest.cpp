// Results that Qvib32 itself never gives but the server must still handle:
// a negative handle without the error bit (message 120), a read that does
// not say it completed (message 122), a write that sent fewer bytes than
// given (message 124).  This test program defines the three C functions
// itself: the server, loaded later, binds to them, and they hand out an
// injected result once, or pass the call on to Qvib32.
#include "QvibComFixture.h"

#include <dlfcn.h>

#include <cstring>
#include <optional>
#include <utility>

using namespace qvibcomtest;

namespace {

struct Injected {
    std::int16_t result = 0;  // what the function returns (ibfind: the handle)
    std::int16_t sta = 0;
    std::int16_t err = 0;
    std::int32_t cntl = 0;
};

std::optional<Injected> g_find, g_write, g_read;

template <class F>
F next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

std::int16_t store(const Injected& i, std::int16_t* ibsta, std::int16_t* iberr, std::int32_t* ibcntl)
{
    *ibsta = i.sta;
    *iberr = i.err;
    *ibcntl = i.cntl;
    return i.result;
}

} // namespace

extern "C" {

int16_t QVDLLibfind(const char* host, int16_t* ibsta, int16_t* iberr, int32_t* ibcntl)
{
    if (auto i = std::exchange(g_find, std::nullopt))
        return store(*i, ibsta, iberr, ibcntl);
    static const auto real = next<decltype(&QVDLLibfind)>("QVDLLibfind");
    return real(host, ibsta, iberr, ibcntl);
}

int16_t QVDLLilwrt(int16_t ud, const void* buffer, uint32_t count, int16_t* ibsta, int16_t* iberr, int32_t* ibcntl)
{
    if (auto i = std::exchange(g_write, std::nullopt))
        return store(*i, ibsta, iberr, ibcntl);
    static const auto real = next<decltype(&QVDLLilwrt)>("QVDLLilwrt");
    return real(ud, buffer, count, ibsta, iberr, ibcntl);
}

int16_t QVDLLilrd(int16_t ud, void* buffer, uint32_t count, int16_t* ibsta, int16_t* iberr, int32_t* ibcntl)
{
    if (auto i = std::exchange(g_read, std::nullopt)) {
        std::memset(buffer, 'r', std::min<std::uint32_t>(count, static_cast<std::uint32_t>(i->cntl)));
        return store(*i, ibsta, iberr, ibcntl);
    }
    static const auto real = next<decltype(&QVDLLilrd)>("QVDLLilrd");
    return real(ud, buffer, count, ibsta, iberr, ibcntl);
}

} // extern "C"

namespace {

using InjectedResultTest = QvibComViaTest;

TEST_P(InjectedResultTest, NegativeHandleWithoutTheErrorBitIsMessage120)
{
    g_find = Injected{-5, QVIB_CMPL, 0, 0};
    Bstr name(m_sim.address());
    SHORT ud = 0;
    EXPECT_QVIB_FAILURE(m_client->ibfind(name.get(), &ud), 0x800708CA, 120, IControl::iid);
    if (GetParam() == Via::VTable) {
        EXPECT_EQ(ud, -5);  // handed over before the checks
    }
}

TEST_P(InjectedResultTest, ShortWritesAreMessage124)
{
    const SHORT ud = open();
    g_write = Injected{QVIB_CMPL, QVIB_CMPL, 0, 4};
    Bstr text("*IDN?");
    EXPECT_QVIB_FAILURE(m_client->ibwrt(ud, text.get()), 0x80070779, 124, IIo::iid);
    g_write = Injected{QVIB_CMPL, QVIB_CMPL, 0, 3};
    Variant bytes = Variant::array(corvana::com::byteArrayFrom("*RST"));
    EXPECT_QVIB_FAILURE(m_client->ilwrt(ud, bytes), 0x80070779, 124, IIo::iid);
    // All sent: no failure.
    g_write = Injected{QVIB_CMPL, QVIB_CMPL, 0, 4};
    EXPECT_EQ(m_client->ilwrt(ud, bytes), S_OK);
}

TEST_P(InjectedResultTest, ReadsWithoutTheCompletionFlagAreMessage122)
{
    const SHORT ud = open();
    g_read = Injected{0, 0, 0, 3};
    LONG count = 10;
    BSTR text = nullptr;
    EXPECT_QVIB_FAILURE(m_client->ibrd(ud, &count, &text), STG_E_INSUFFICIENTMEMORY, 122, IIo::iid);
    EXPECT_EQ(count, 3);  // the bytes received, set before the test
    EXPECT_EQ(corvana::com::utf16ToUtf8(corvana::com::view(text)), "rrr");
    SysFreeString(text);

    g_read = Injected{0, 0, 0, 2};
    count = 10;
    Variant data;
    EXPECT_QVIB_FAILURE(m_client->ilrd(ud, &count, &data), STG_E_INSUFFICIENTMEMORY, 122, IIo::iid);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(data.vt, VT_ARRAY | VT_UI1);
    EXPECT_EQ(corvana::com::bytesOf(data.parray), std::optional<std::string>("rr"));
}

INSTANTIATE_TEST_SUITE_P(Both, InjectedResultTest, ::testing::Values(Via::VTable, Via::LateBound), viaName);

} // namespace
