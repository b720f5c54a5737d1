// Result codes, their system texts, identifiers, counted objects.
#include "ComBase.h"
#include "ComMessages.h"
#include "ComString.h"

#include <gtest/gtest.h>

using namespace corvana::com;

// Checks the ground the other COM code stands on: the numeric values of the result codes, their
// message texts, the text form of GUIDs and the reference counting of ComPtr. The codes are
// compared with literal numbers because clients see the number and not the name. The ComPtr test
// uses a small class of its own, Pair, which exposes its count and reports its destruction, so no
// server library is needed.
TEST(ResultCodes, HaveTheStandardValues) {
    struct Row {
        HRESULT code;
        std::uint32_t bits;
    };
    const Row rows[] = {
        {S_OK, 0x0},
        {S_FALSE, 0x1},
        {E_INVALIDARG, 0x80070057},
        {E_OUTOFMEMORY, 0x8007000E},
        {E_POINTER, 0x80004003},
        {E_NOINTERFACE, 0x80004002},
        {E_FAIL, 0x80004005},
        {E_NOTIMPL, 0x80004001},
        {E_HANDLE, 0x80070006},
        {DISP_E_EXCEPTION, 0x80020009},
        {DISP_E_PARAMNOTFOUND, 0x80020004},
        {DISP_E_MEMBERNOTFOUND, 0x80020003},
        {DISP_E_TYPEMISMATCH, 0x80020005},
        {DISP_E_BADPARAMCOUNT, 0x8002000E},
        {CLASS_E_NOAGGREGATION, 0x80040110},
        {REGDB_E_CLASSNOTREG, 0x80040154},
        {OLE_E_NOCONNECTION, 0x80040004},
        {STG_E_INSUFFICIENTMEMORY, 0x80030008},
        {HRESULT_FILE_NOT_FOUND, 0x80070002},
        {HRESULT_BUSY, 0x800700AA},
        {HRESULT_TIMEOUT, 0x800705B4},
        {HRESULT_SEND_INCOMPLETE, 0x80070779},
        {HRESULT_NOT_CONNECTED, 0x800708CA},
    };
    // HRESULT is signed and failure codes are negative, so the comparison is made on the unsigned
    // bits.
    for (const Row& r : rows)
        EXPECT_EQ(static_cast<std::uint32_t>(r.code), r.bits) << std::hex << r.bits;
    EXPECT_TRUE(FAILED(E_FAIL));
    // Only the top bit marks a failure; S_FALSE is 1 and so counts as success.
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_EQ(HRESULT_FROM_WIN32(0), S_OK);
    // A value with the top bit set passes through unchanged, whereas a plain Win32 code such as
    // 0xAA gets 0x8007 as its upper half: 0x800700AA.
    EXPECT_EQ(HRESULT_FROM_WIN32(0x80004005u), E_FAIL); // already a result code
}

TEST(SystemMessages, GiveTheSystemTextWithItsLineEnd) {
    EXPECT_EQ(systemMessageText(REGDB_E_CLASSNOTREG), "Class not registered\r\n");
    EXPECT_EQ(systemMessageText(E_POINTER), "Invalid pointer\r\n");
    EXPECT_EQ(systemMessageText(E_INVALIDARG), "The parameter is incorrect.\r\n");
    EXPECT_EQ(systemMessageText(HRESULT_TIMEOUT),
              "This operation returned because the timeout period expired.\r\n");
    EXPECT_EQ(systemMessageText(DISP_E_EXCEPTION), "Exception occurred.\r\n");
    EXPECT_EQ(systemMessageText(HRESULT_SEND_INCOMPLETE), "Some data remains to be sent in the request buffer.\r\n");
    // Every code our servers report has a text ...
    for (HRESULT hr : {E_FAIL, E_OUTOFMEMORY, E_HANDLE, E_NOINTERFACE, E_NOTIMPL, OLE_E_NOCONNECTION,
                       STG_E_INSUFFICIENTMEMORY, HRESULT_FILE_NOT_FOUND, HRESULT_BUSY, HRESULT_SEND_INCOMPLETE,
                       HRESULT_NOT_CONNECTED, DISP_E_PARAMNOTFOUND, DISP_E_MEMBERNOTFOUND, DISP_E_TYPEMISMATCH,
                       DISP_E_BADPARAMCOUNT, CLASS_E_NOAGGREGATION}) {
        // The result is optional, and an empty one means no text is known; the ASSERT below stops
        // before it is dereferenced.
        auto t = systemMessageText(hr);
        ASSERT_TRUE(t) << std::hex << hr;
        // More than the two characters of the line end, so there is an actual message before it.
        EXPECT_GT(t->size(), 2u);
        EXPECT_EQ(t->substr(t->size() - 2), "\r\n");
    }
    // ... while the connection range and unknown codes have none.
    EXPECT_FALSE(systemMessageText(hresultOf(0x80040200)));
    EXPECT_FALSE(systemMessageText(hresultOf(0x80040201)));
    EXPECT_FALSE(systemMessageText(hresultOf(0x8004017C)));
}

TEST(Guid, RoundTripsThroughTheRegistryForm) {
    // constexpr makes the compiler parse the text, without braces, while parseGuid below reads the
    // braced form at run time.
    constexpr CLSID c = guid("F4C3FC53-C38B-4884-882D-104B85EAE11E");
    EXPECT_EQ(c.Data1, 0xF4C3FC53u);
    EXPECT_EQ(c.Data2, 0xC38B);
    EXPECT_EQ(c.Data3, 0x4884);
    // Data4 takes the last two groups byte by byte: "882D" gives bytes 0 and 1, "104B85EAE11E"
    // bytes 2 to 7.
    EXPECT_EQ(c.Data4[0], 0x88);
    EXPECT_EQ(c.Data4[7], 0x1E);
    EXPECT_EQ(guidToString(c), "{F4C3FC53-C38B-4884-882D-104B85EAE11E}");
    GUID back;
    ASSERT_TRUE(parseGuid(guidToString(c), back));
    EXPECT_EQ(back, c);
    ASSERT_TRUE(parseGuid("{f4c3fc53-c38b-4884-882d-104b85eae11e}", back)); // lower case accepted
    EXPECT_EQ(back, c);
    EXPECT_EQ(guidToString16(IID_IUnknown), u"{00000000-0000-0000-C000-000000000046}");
}

TEST(Guid, RejectsMalformedText) {
    GUID g;
    // In turn: empty, braces only, closing brace missing, no braces or hyphens, G as a digit, an
    // underscore for a hyphen, and round brackets.
    for (const char* bad : {"", "{}", "{F4C3FC53-C38B-4884-882D-104B85EAE11E", "F4C3FC53C38B4884882D104B85EAE11E",
                            "{F4C3FC53-C38B-4884-882D-104B85EAE11G}", "{F4C3FC53-C38B-4884-882D_104B85EAE11E}",
                            "(F4C3FC53-C38B-4884-882D-104B85EAE11E)"})
        EXPECT_FALSE(parseGuid(bad, g)) << bad;
}

namespace {

struct IAlpha : IUnknown {
    static constexpr IID iid = guid("6C3E4C30-1111-4A8E-9E1A-2C7E3E0A0001");
    virtual int alpha() = 0;
};
struct IBeta : IUnknown {
    static constexpr IID iid = guid("6C3E4C30-1111-4A8E-9E1A-2C7E3E0A0002");
    virtual int beta() = 0;
};

// Pair does not implement this one, so asking for it shows what a refused interface does to the
// count.
struct IOther : IUnknown {
    static constexpr IID iid = guid("6C3E4C30-1111-4A8E-9E1A-2C7E3E0A0003");
};

// A plain two-interface object, counting its own destruction.
class Pair final : public IAlpha, public IBeta {
public:
    // The counter is borrowed and must outlive the object, which writes to it in its last Release.
    explicit Pair(int* destroyed) : m_destroyed(destroyed) {}
    // Both bases contain an IUnknown, at different addresses. IUnknown is always answered through
    // IAlpha, because COM identity requires the same pointer each time.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IAlpha::iid)
            *ppv = static_cast<IAlpha*>(this);
        else if (riid == IBeta::iid)
            *ppv = static_cast<IBeta*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    // The new count is kept in a local, as the member cannot be read after the delete.
    ULONG Release() override {
        ULONG n = --m_refs;
        if (!n) {
            ++*m_destroyed;
            delete this;
        }
        return n;
    }
    int alpha() override { return 1; }
    int beta() override { return 2; }
    ULONG refs() const { return m_refs; }

private:
    ULONG m_refs = 1;
    int* m_destroyed;
};

} // namespace

TEST(ComPtr, CountsReferencesAndKeepsIdentity) {
    int destroyed = 0;
    auto* raw = new Pair(&destroyed);
    {
        // adopt takes over the reference that new came with and adds none, so the count stays 1.
        auto a = ComPtr<IAlpha>::adopt(raw);
        EXPECT_EQ(raw->refs(), 1u);
        ComPtr<IBeta> b = a.as<IBeta>();
        ASSERT_TRUE(b);
        EXPECT_EQ(b->beta(), 2);
        EXPECT_EQ(raw->refs(), 2u);
        EXPECT_TRUE(sameObject(a.get(), b.get()));
        // The two interfaces are different base parts of one object, so their addresses differ
        // although sameObject is true.
        EXPECT_NE(static_cast<void*>(a.get()), static_cast<void*>(b.get()));
        ComPtr<IAlpha> c = a;       // copy adds
        ComPtr<IAlpha> d = std::move(c); // move does not
        // a, b and d hold one each; c gave its reference to d and is empty.
        EXPECT_EQ(raw->refs(), 3u);
        EXPECT_FALSE(c);
        EXPECT_FALSE(a.as<IOther>());
        EXPECT_EQ(raw->refs(), 3u);
    }
    // Leaving the block released all three references, which destroys the object exactly once. raw
    // is dangling from here on.
    EXPECT_EQ(destroyed, 1);
}
