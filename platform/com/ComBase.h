#pragma once
// The automation runtime's ground floor: result codes, identifiers, the
// counted-object interface and a smart pointer for it.
//
// These names are the ones the automation interfaces are written in
// (HRESULT, GUID, IUnknown ...), so they live in the global namespace like the
// rest of the interface vocabulary.  Our own helpers live in corvana::com.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#define CORVANA_COM_EXPORT extern "C" __attribute__((visibility("default")))

using HRESULT = std::int32_t;
using SCODE = std::int32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using LCID = std::uint32_t;
using DISPID = std::int32_t;
using MEMBERID = DISPID;
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// A result code built from its unsigned 32-bit pattern (0x8007000E ...).
inline constexpr HRESULT hresultOf(std::uint32_t bits) { return static_cast<HRESULT>(bits); }
// A system error number as a result code (facility 7); 0 stays S_OK.
inline constexpr HRESULT HRESULT_FROM_WIN32(std::uint32_t err) {
    return err == 0 || (err & 0x80000000u) ? static_cast<HRESULT>(err)
                                           : hresultOf((err & 0xFFFFu) | 0x80070000u);
}

// ---- Result codes (standard values) ----
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = hresultOf(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = hresultOf(0x80004002);
inline constexpr HRESULT E_POINTER = hresultOf(0x80004003);
inline constexpr HRESULT E_ABORT = hresultOf(0x80004004);
inline constexpr HRESULT E_FAIL = hresultOf(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = hresultOf(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = hresultOf(0x80070005);
inline constexpr HRESULT E_HANDLE = hresultOf(0x80070006);
inline constexpr HRESULT E_OUTOFMEMORY = hresultOf(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = hresultOf(0x80070057);

inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = hresultOf(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = hresultOf(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = hresultOf(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = hresultOf(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = hresultOf(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = hresultOf(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = hresultOf(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = hresultOf(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = hresultOf(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = hresultOf(0x8002000B);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = hresultOf(0x8002000D);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = hresultOf(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = hresultOf(0x8002000F);

inline constexpr HRESULT STG_E_INSUFFICIENTMEMORY = hresultOf(0x80030008);
inline constexpr HRESULT OLE_E_NOCONNECTION = hresultOf(0x80040004);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = hresultOf(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = hresultOf(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = hresultOf(0x80040154);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = hresultOf(0x80040200);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = hresultOf(0x80040202);
inline constexpr HRESULT CO_E_CLASSSTRING = hresultOf(0x800401F3);
inline constexpr HRESULT CO_E_DLLNOTFOUND = hresultOf(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = hresultOf(0x800401F9);

// System errors that reach clients as result codes (facility 7).
inline constexpr HRESULT HRESULT_FILE_NOT_FOUND = HRESULT_FROM_WIN32(2);     // 0x80070002
inline constexpr HRESULT HRESULT_BUSY = HRESULT_FROM_WIN32(170);             // 0x800700AA
inline constexpr HRESULT HRESULT_TIMEOUT = HRESULT_FROM_WIN32(1460);         // 0x800705B4
inline constexpr HRESULT HRESULT_REGISTRY_CORRUPT = HRESULT_FROM_WIN32(1009); // 0x800703F1
inline constexpr HRESULT HRESULT_SEND_INCOMPLETE = HRESULT_FROM_WIN32(1913); // 0x80070779
inline constexpr HRESULT HRESULT_NOT_CONNECTED = HRESULT_FROM_WIN32(2250);   // 0x800708CA

// ---- Identifiers ----
struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};

    friend constexpr bool operator==(const GUID& a, const GUID& b) {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i])
                return false;
        return true;
    }
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL{};

namespace corvana::com {

namespace detail {
constexpr int hexValue(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}
} // namespace detail

// Parses the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (the
// braces may be left out).  Returns false for anything else.
constexpr bool parseGuid(std::string_view s, GUID& out) {
    if (s.size() == 38) {
        if (s.front() != '{' || s.back() != '}')
            return false;
        s = s.substr(1, 36);
    }
    if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-')
        return false;
    std::uint8_t b[16] = {};
    int n = 0;
    for (std::size_t i = 0; i < 36; ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            continue;
        int h = detail::hexValue(s[i]);
        if (h < 0)
            return false;
        b[n / 2] = static_cast<std::uint8_t>(b[n / 2] << 4 | h);
        ++n;
    }
    GUID g;
    g.Data1 = std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
    g.Data2 = static_cast<std::uint16_t>(b[4] << 8 | b[5]);
    g.Data3 = static_cast<std::uint16_t>(b[6] << 8 | b[7]);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = b[8 + i];
    out = g;
    return true;
}

// A GUID from a literal, checked when compiled:
//   constexpr CLSID CLSID_X = corvana::com::guid("F4C3FC53-C38B-4884-882D-104B85EAE11E");
consteval GUID guid(const char* text) {
    GUID g;
    std::string_view s(text);
    if (!parseGuid(s, g))
        throw "malformed GUID literal";
    return g;
}

// The registry form with braces and upper-case hex digits.
std::string guidToString(const GUID& g);
std::u16string guidToString16(const GUID& g);

} // namespace corvana::com

// ---- The counted-object interface ----
// Every interface declares its identifier as the static member `iid`, which
// the templates below use to ask for it.
struct IUnknown {
    static constexpr IID iid = corvana::com::guid("00000000-0000-0000-C000-000000000046");
    virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

inline constexpr IID IID_IUnknown = IUnknown::iid;

namespace corvana::com {

// An owning interface pointer: one reference, released when it goes.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference to p.
    explicit ComPtr(T* p) : m_p(p) {
        if (m_p)
            m_p->AddRef();
    }
    ComPtr(const ComPtr& o) : ComPtr(o.m_p) {}
    ComPtr(ComPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    ~ComPtr() { reset(); }
    ComPtr& operator=(const ComPtr& o) {
        ComPtr(o).swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& o) noexcept {
        ComPtr(std::move(o)).swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    // Adopts a reference the caller already owns.
    static ComPtr adopt(T* p) {
        ComPtr r;
        r.m_p = p;
        return r;
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // Releases what is held and hands out the slot for an out parameter.
    T** put() {
        reset();
        return &m_p;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }
    T* detach() { return std::exchange(m_p, nullptr); }
    void reset() {
        if (T* p = std::exchange(m_p, nullptr))
            p->Release();
    }
    void swap(ComPtr& o) noexcept { std::swap(m_p, o.m_p); }

    // QueryInterface for U; an empty pointer when the object does not offer it.
    template <class U>
    ComPtr<U> as() const {
        ComPtr<U> r;
        if (m_p)
            m_p->QueryInterface(U::iid, r.putVoid());
        return r;
    }

private:
    T* m_p = nullptr;
};

// The object identity test of the component model: two pointers belong to one
// object when their IUnknown answers are the same pointer.
bool sameObject(IUnknown* a, IUnknown* b);

} // namespace corvana::com
