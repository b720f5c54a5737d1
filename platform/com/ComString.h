#pragma once
// Automation strings (BSTR) and the conversion between UTF-16 and the 8-bit
// text the C interfaces take.  The 8-bit side is UTF-8: it stands for the
// "ANSI code page" of the calling thread everywhere in this project.
#include "ComBase.h"

#include <string>
#include <string_view>

// A BSTR points at UTF-16 characters preceded by a 32-bit byte length and
// followed by a zero character.  A null BSTR is a valid, distinct value: it
// reads as the empty text but is not the allocated empty string.
using BSTR = OLECHAR*;

BSTR SysAllocString(const OLECHAR* text);               // up to the first zero; null gives null
BSTR SysAllocStringLen(const OLECHAR* text, UINT len);  // len characters (null text: zero-filled)
BSTR SysAllocStringByteLen(const char* bytes, UINT len); // len bytes, uninterpreted
void SysFreeString(BSTR s);                              // null is allowed
UINT SysStringLen(BSTR s);                               // characters; 0 for null
UINT SysStringByteLen(BSTR s);                           // bytes; 0 for null
// Replaces *ps by a copy of text (null text gives null); FALSE when out of memory.
int SysReAllocString(BSTR* ps, const OLECHAR* text);

namespace corvana::com {

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(std::u16string_view s);
// UTF-8 to UTF-16; malformed sequences become U+FFFD.
std::u16string utf8ToUtf16(std::string_view s);

// The whole BSTR (embedded zeros included) as UTF-8; null gives "".
std::string toUtf8(BSTR s);
// A new BSTR from UTF-8 (never null unless out of memory).
BSTR bstrFromUtf8(std::string_view s);
std::u16string_view view(BSTR s); // null gives an empty view

// Owns one BSTR and frees it when it goes.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::string_view utf8) : m_s(bstrFromUtf8(utf8)) {}
    explicit Bstr(std::u16string_view s)
        : m_s(SysAllocStringLen(s.data(), static_cast<UINT>(s.size()))) {}
    Bstr(const Bstr& o) : m_s(o.m_s ? SysAllocStringLen(o.m_s, SysStringLen(o.m_s)) : nullptr) {}
    Bstr(Bstr&& o) noexcept : m_s(std::exchange(o.m_s, nullptr)) {}
    ~Bstr() { SysFreeString(m_s); }
    Bstr& operator=(Bstr o) noexcept {
        std::swap(m_s, o.m_s);
        return *this;
    }
    static Bstr adopt(BSTR s) {
        Bstr b;
        b.m_s = s;
        return b;
    }
    BSTR get() const { return m_s; }
    BSTR* put() {
        SysFreeString(std::exchange(m_s, nullptr));
        return &m_s;
    }
    BSTR detach() { return std::exchange(m_s, nullptr); }
    bool isNull() const { return m_s == nullptr; }
    UINT length() const { return SysStringLen(m_s); }
    std::string utf8() const { return toUtf8(m_s); }
    std::u16string_view view() const { return corvana::com::view(m_s); }

private:
    BSTR m_s = nullptr;
};

} // namespace corvana::com
