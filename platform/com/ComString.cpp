/*
 * Builds BSTRs as single malloc blocks that hold a byte length, the data and a terminator, and
 * hands out the address of the data; reading the length or freeing steps back over the prefix. On
 * top of this it converts between BSTR, UTF-16 and UTF-8, formats GUIDs and compares object
 * identity. Malformed text does not make a conversion fail: the bad part becomes U+FFFD.
 */
#include "ComString.h"

#include <cstdlib>
#include <limits>

namespace {

// The byte length sits in the four bytes before the characters.
constexpr std::size_t kPrefix = sizeof(std::uint32_t);
// The largest string the 32-bit length can describe (in bytes).
constexpr std::size_t kMaxBytes = std::numeric_limits<std::uint32_t>::max() - 16;

// For the two characters "AB" the block takes 4 + 4 + 2 = 10 bytes and the prefix holds 4, as the
// terminator is not counted.
BSTR allocBytes(std::size_t bytes) {
    // Keeps the cast to 32 bits below from losing anything; the margin of 16 leaves room for
    // prefix and terminator in the sum.
    if (bytes > kMaxBytes)
        return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    const std::uint32_t len = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &len, kPrefix);
    // The terminating zero follows the data; an odd byte count gets one more
    // zero byte so the character after it is whole.
    std::memset(block + kPrefix + bytes, 0, sizeof(OLECHAR));
    return reinterpret_cast<BSTR>(block + kPrefix);
}

// s must be non-null and come from allocBytes, since the length is read from the bytes in front of
// it.
std::uint32_t byteLength(BSTR s) {
    std::uint32_t len;
    std::memcpy(&len, reinterpret_cast<unsigned char*>(s) - kPrefix, kPrefix);
    return len;
}

} // namespace

// Null stays null, while empty text gives an allocated string of length 0.
BSTR SysAllocString(const OLECHAR* text) {
    if (!text)
        return nullptr;
    std::size_t n = 0;
    while (text[n])
        ++n;
    if (n > std::numeric_limits<UINT>::max())
        return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(n));
}

// Copies exactly len characters, embedded zeros included, so text must hold that many. With null
// text the string is zero-filled for the caller to write into.
BSTR SysAllocStringLen(const OLECHAR* text, UINT len) {
    BSTR s = allocBytes(std::size_t(len) * sizeof(OLECHAR));
    if (!s)
        return nullptr;
    if (text)
        std::memcpy(s, text, std::size_t(len) * sizeof(OLECHAR));
    else
        std::memset(s, 0, std::size_t(len) * sizeof(OLECHAR));
    return s;
}

// The bytes are stored as they are, without conversion; for an odd count such as 5,
// SysStringByteLen gives 5 and SysStringLen 2.
BSTR SysAllocStringByteLen(const char* bytes, UINT len) {
    BSTR s = allocBytes(len);
    if (!s)
        return nullptr;
    if (bytes)
        std::memcpy(s, bytes, len);
    else
        std::memset(s, 0, len);
    return s;
}

void SysFreeString(BSTR s) {
    if (s)
        std::free(reinterpret_cast<unsigned char*>(s) - kPrefix);
}

UINT SysStringLen(BSTR s) { return s ? byteLength(s) / sizeof(OLECHAR) : 0; }
UINT SysStringByteLen(BSTR s) { return s ? byteLength(s) : 0; }

int SysReAllocString(BSTR* ps, const OLECHAR* text) {
    if (!ps)
        return 0;
    // The copy is made before the old string is freed, so text may point into *ps, and a failed
    // allocation leaves *ps untouched. Null text is no failure: *ps becomes null and the result is
    // 1.
    BSTR n = SysAllocString(text);
    if (text && !n)
        return 0;
    SysFreeString(*ps);
    *ps = n;
    return 1;
}

namespace corvana::com {

std::string guidToString(const GUID& g) {
    static const char hex[] = "0123456789ABCDEF";
    std::string s = "{";
    // Writes a fixed number of digits from the highest down, so 0x1F in 8 digits gives 0000001F.
    auto put = [&](std::uint64_t v, int digits) {
        for (int i = digits - 1; i >= 0; --i)
            s += hex[(v >> (4 * i)) & 0xF];
    };
    put(g.Data1, 8);
    s += '-';
    put(g.Data2, 4);
    s += '-';
    put(g.Data3, 4);
    s += '-';
    put(g.Data4[0], 2);
    put(g.Data4[1], 2);
    s += '-';
    for (int i = 2; i < 8; ++i)
        put(g.Data4[i], 2);
    s += '}';
    return s;
}

std::u16string guidToString16(const GUID& g) {
    std::string s = guidToString(g);
    // Widening character by character is enough because the GUID text is pure ASCII.
    return std::u16string(s.begin(), s.end());
}

// Interface pointers of one object may differ, but COM requires that asking for IID_IUnknown gives
// the same pointer each time, so those are compared. Two nulls count as the same; two objects that
// both fail to answer do not.
bool sameObject(IUnknown* a, IUnknown* b) {
    if (!a || !b)
        return a == b;
    ComPtr<IUnknown> ua, ub;
    a->QueryInterface(IID_IUnknown, ua.putVoid());
    b->QueryInterface(IID_IUnknown, ub.putVoid());
    return ua && ua.get() == ub.get();
}

std::string utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // U+20AC becomes E2 82 AC: 4 bits in the lead byte, then 6 and 6.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    auto cont = [&](std::size_t k) {
        // The bounds check lets a sequence cut off at the end of s fail as malformed instead of
        // reading past it.
        return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80;
    };
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        // Unless a branch below accepts a full sequence, one byte is replaced and decoding resumes
        // at the next.
        char32_t c = 0xFFFD;
        std::size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if (b >= 0xC2 && b <= 0xDF && cont(i + 1)) {
            c = (char32_t(b & 0x1F) << 6) | (s[i + 1] & 0x3F);
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF && cont(i + 1) && cont(i + 2)) {
            char32_t v = (char32_t(b & 0x0F) << 12) | (char32_t(s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            // Refuses overlong forms and surrogates; ED A0 80 (0xD800) therefore gives three
            // U+FFFD, one per byte.
            if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
                c = v;
                len = 3;
            }
        } else if (b >= 0xF0 && b <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            char32_t v = (char32_t(b & 0x07) << 18) | (char32_t(s[i + 1] & 0x3F) << 12) |
                         (char32_t(s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            if (v >= 0x10000 && v <= 0x10FFFF) {
                c = v;
                len = 4;
            }
        }
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and lower ten bits 0x200 give
            // DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += len;
    }
    return out;
}

// The view borrows the string's memory and ends with it; its length comes from the prefix, so
// embedded zeros are kept.
std::u16string_view view(BSTR s) {
    return s ? std::u16string_view(s, SysStringLen(s)) : std::u16string_view();
}

std::string toUtf8(BSTR s) { return utf16ToUtf8(view(s)); }

// The caller owns the result and frees it with SysFreeString. Empty input gives an allocated empty
// string, not null.
BSTR bstrFromUtf8(std::string_view s) {
    std::u16string w = utf8ToUtf16(s);
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

} // namespace corvana::com
