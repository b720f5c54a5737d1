// Automation strings, variants and byte arrays.
#include "ComVariant.h"

#include <gtest/gtest.h>

using namespace corvana::com;

TEST(Bstr, KeepsLengthEmbeddedZerosAndNullApart) {
    const char16_t text[] = u"ab\0cd";
    // The length is passed explicitly; a scan for the terminator would stop after "ab" and give 2
    // instead of 5.
    BSTR s = SysAllocStringLen(text, 5);
    ASSERT_TRUE(s);
    EXPECT_EQ(SysStringLen(s), 5u);
    EXPECT_EQ(SysStringByteLen(s), 10u);
    EXPECT_EQ(s[5], u'\0'); // terminated after the length
    EXPECT_EQ(std::u16string(view(s)), std::u16string(text, 5));
    SysFreeString(s);

    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr); // empty is not null
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);

    BSTR bytes = SysAllocStringByteLen("xyz", 3); // odd byte count stays exact
    EXPECT_EQ(SysStringByteLen(bytes), 3u);
    // Three bytes hold one whole 16-bit unit; the odd byte shows up only in the byte length.
    EXPECT_EQ(SysStringLen(bytes), 1u);
    SysFreeString(bytes);

    BSTR r = SysAllocString(u"one");
    // Replaces the string through the pointer and frees the old one, so only the new r is released
    // below.
    ASSERT_TRUE(SysReAllocString(&r, u"three"));
    EXPECT_EQ(view(r), u"three");
    SysFreeString(r);
}

TEST(Bstr, ConvertsBetweenUtf16AndUtf8) {
    struct Row {
        std::string utf8;
        std::u16string utf16;
    };
    const Row rows[] = {
        {"", u""},
        {"*IDN?", u"*IDN?"},
        {"\xC2\xB5V", u"\u00B5V"},                    // two-byte
        {"\xE2\x82\xAC", u"\u20AC"},                  // three-byte
        {"\xF0\x9F\x98\x80", u"\U0001F600"},          // surrogate pair
    };
    for (const Row& r : rows) {
        EXPECT_EQ(utf8ToUtf16(r.utf8), r.utf16);
        EXPECT_EQ(utf16ToUtf8(r.utf16), r.utf8);
    }
    // Malformed input becomes U+FFFD, never a crash or a lost neighbour.
    EXPECT_EQ(utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
    // A three-byte sequence cut short: each of the two bytes left gets its own replacement
    // character.
    EXPECT_EQ(utf8ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");
    EXPECT_EQ(utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD"); // encoded surrogate
    // Half a surrogate pair has no UTF-8 form, so it turns into the three bytes that encode
    // U+FFFD.
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    // The literal is split before the "e" because a hex escape would otherwise take that letter as
    // another digit. The text is seven bytes in UTF-8 but five UTF-16 units.
    Bstr b("Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(b.length(), 5u);
    EXPECT_EQ(b.utf8(), "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_TRUE(Bstr().isNull());
    EXPECT_EQ(toUtf8(nullptr), "");
}

TEST(Variant, CopyAndClearOwnWhatTheyHold) {
    Variant s = Variant::string("hello");
    Variant copy;
    ASSERT_EQ(VariantCopy(&copy, &s), S_OK);
    ASSERT_EQ(copy.vt, VT_BSTR);
    EXPECT_NE(copy.bstrVal, s.bstrVal); // a deep copy
    EXPECT_EQ(view(copy.bstrVal), u"hello");

    Variant arr = Variant::array(byteArrayFrom("\x01\x02\x03"));
    Variant arrCopy(arr);
    ASSERT_EQ(arrCopy.vt, VT_ARRAY | VT_UI1);
    EXPECT_NE(arrCopy.parray, arr.parray);
    EXPECT_EQ(bytesOf(arrCopy.parray), std::string("\x01\x02\x03"));

    // A by-reference variant owns nothing: clearing it leaves the target alone,
    // and VariantCopyInd copies the value it refers to.
    BSTR target = SysAllocString(u"target");
    // A plain VARIANT, so its fields can be set by hand to point at target, which stays owned by
    // this test and is freed below.
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_BSTR;
    ref.pbstrVal = &target;
    Variant ind;
    ASSERT_EQ(VariantCopyInd(&ind, &ref), S_OK);
    EXPECT_EQ(ind.vt, VT_BSTR);
    EXPECT_EQ(view(ind.bstrVal), u"target");
    EXPECT_EQ(VariantClear(&ref), S_OK);
    EXPECT_EQ(ref.vt, VT_EMPTY);
    EXPECT_EQ(view(target), u"target");
    SysFreeString(target);

    // A locked array cannot be cleared away.
    Variant locked = Variant::array(byteArrayFrom("x"));
    ASSERT_EQ(SafeArrayLock(locked.parray), S_OK);
    EXPECT_EQ(VariantClear(&locked), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(locked.vt, VT_ARRAY | VT_UI1);
    // Without this the array would still be locked when the variant's own cleanup runs, and could
    // not be freed.
    ASSERT_EQ(SafeArrayUnlock(locked.parray), S_OK);
}

TEST(Variant, ChangeTypeCoercesAsAutomationDoes) {
    struct Row {
        Variant from;
        VARTYPE to;
        HRESULT hr;
        std::string asText; // the result as text, when it succeeded
    };
    // Renders a value for comparison and for failure messages. VARIANT_ALPHABOOL makes booleans
    // read "True" or "False"; a value with no text form, such as a byte array, gives "?".
    auto text = [](const VARIANT& v) {
        Variant s;
        if (FAILED(VariantChangeType(&s, &v, VARIANT_ALPHABOOL, VT_BSTR)))
            return std::string("?");
        return toUtf8(s.bstrVal);
    };
    // The rows sit on the edges of each rule: 70000 is beyond the 16-bit maximum of 32767 while
    // -32768 just fits, and 1e300 is beyond a float. True becomes -1 because VARIANT_TRUE has all
    // bits set. A date counts days from 30 December 1899, so 45000.5 is noon on day 45000.
    Row rows[] = {
        {Variant::i2(-5), VT_I4, S_OK, "-5"},
        {Variant::i4(70000), VT_I2, DISP_E_OVERFLOW, ""},
        {Variant::i4(-32768), VT_I2, S_OK, "-32768"},
        {Variant::r8(2.5), VT_I2, S_OK, "2"},   // half to even
        {Variant::r8(3.5), VT_I4, S_OK, "4"},
        {Variant::r8(-2.5), VT_I4, S_OK, "-2"},
        {Variant::string(" 42 "), VT_I2, S_OK, "42"},
        {Variant::string("1e3"), VT_I4, S_OK, "1000"},
        {Variant::string("abc"), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {Variant::string(""), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {Variant::string("True"), VT_BOOL, S_OK, "True"},
        {Variant::string("1.5"), VT_R8, S_OK, "1.5"},
        {Variant::i4(0), VT_BOOL, S_OK, "False"},
        {Variant::i2(7), VT_BOOL, S_OK, "True"},
        {Variant::boolean(true), VT_I2, S_OK, "-1"},
        {Variant(), VT_I4, S_OK, "0"},
        {Variant(), VT_BSTR, S_OK, ""},
        {Variant::error(DISP_E_PARAMNOTFOUND), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {Variant::r8(0.1), VT_BSTR, S_OK, "0.1"},
        {Variant::r8(45000.5), VT_DATE, S_OK, "15/03/2023 12:00:00"},
        {Variant::array(byteArrayFrom("ab")), VT_BSTR, DISP_E_TYPEMISMATCH, ""},
        {Variant::r8(1e300), VT_R4, DISP_E_OVERFLOW, ""},
    };
    for (Row& r : rows) {
        // A fresh, empty target for each row, so that the VT_EMPTY check after a failure cannot
        // see the result of an earlier row.
        Variant out;
        HRESULT hr = VariantChangeType(&out, &r.from, 0, r.to);
        EXPECT_EQ(hr, r.hr) << text(r.from) << " -> " << r.to;
        if (SUCCEEDED(hr)) {
            EXPECT_EQ(out.vt, r.to);
            EXPECT_EQ(text(out), r.asText);
        } else {
            EXPECT_EQ(out.vt, VT_EMPTY); // a failed coercion leaves dest alone
        }
    }
    // Booleans as text without VARIANT_ALPHABOOL, and in place.
    Variant b = Variant::boolean(true);
    // Source and target are the same variant, so the old value must be read before it is replaced.
    // With no flag set, true becomes the number's text rather than "True".
    ASSERT_EQ(VariantChangeType(&b, &b, 0, VT_BSTR), S_OK);
    EXPECT_EQ(view(b.bstrVal), u"-1");
    // Through a reference.
    LONG n = 12;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = &n;
    Variant i2;
    ASSERT_EQ(VariantChangeType(&i2, &ref, 0, VT_I2), S_OK);
    EXPECT_EQ(i2.iVal, 12);
}

TEST(SafeArray, BoundsAccessAndShrink) {
    SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, 2048);
    ASSERT_TRUE(psa);
    EXPECT_EQ(SafeArrayGetDim(psa), 1u);
    LONG lo = -1, hi = -1;
    EXPECT_EQ(SafeArrayGetLBound(psa, 1, &lo), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(psa, 1, &hi), S_OK);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 2047);
    // Dimensions count from 1, so 2 is out of range for a vector.
    EXPECT_EQ(SafeArrayGetLBound(psa, 2, &lo), DISP_E_BADINDEX);

    void* data = nullptr;
    // Access takes a lock along with the pointer; until the matching unaccess, the array can be
    // neither resized nor destroyed.
    ASSERT_EQ(SafeArrayAccessData(psa, &data), S_OK);
    std::memcpy(data, "0123456789", 10);
    // Element count first, then lower bound: ten elements from 0 put the upper bound at 9.
    SAFEARRAYBOUND shrink{10, 0};
    EXPECT_EQ(SafeArrayRedim(psa, &shrink), DISP_E_ARRAYISLOCKED); // not while in use
    EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
    ASSERT_EQ(SafeArrayUnaccessData(psa), S_OK);
    EXPECT_EQ(SafeArrayUnaccessData(psa), E_UNEXPECTED); // unbalanced

    ASSERT_EQ(SafeArrayRedim(psa, &shrink), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(psa, 1, &hi), S_OK);
    EXPECT_EQ(hi, 9);
    EXPECT_EQ(bytesOf(psa), "0123456789");
    SAFEARRAYBOUND none{0, 0};
    ASSERT_EQ(SafeArrayRedim(psa, &none), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(psa, 1, &hi), S_OK);
    EXPECT_EQ(hi, -1); // empty: upper = lower - 1
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);

    SAFEARRAY* one = SafeArrayCreateVector(VT_UI1, 1, 3); // other lower bounds are kept
    ASSERT_EQ(SafeArrayGetUBound(one, 1, &hi), S_OK);
    // Upper bound is lower bound plus count minus one: 1 + 3 - 1 = 3.
    EXPECT_EQ(hi, 3);
    SafeArrayDestroy(one);

    EXPECT_EQ(SafeArrayCreateVector(VT_UI1, 0, 0xFFFFFFFFu), nullptr); // a "negative" count
    EXPECT_EQ(SafeArrayCreateVector(VT_UNKNOWN, 0, 1), nullptr);       // unsupported element type
}

TEST(SafeArray, StringArraysOwnTheirElements) {
    SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 0, 3);
    ASSERT_TRUE(psa);
    auto* items = static_cast<BSTR*>(psa->pvData);
    // The array takes over these strings, which is why the test never frees them itself.
    items[0] = SysAllocString(u"a");
    items[1] = SysAllocString(u"b");
    items[2] = SysAllocString(u"c");
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(psa, &copy), S_OK);
    SAFEARRAYBOUND two{2, 0};
    ASSERT_EQ(SafeArrayRedim(psa, &two), S_OK); // frees the dropped element
    // The resize freed "c" in the source array; that it still reads here shows the copy holds
    // strings of its own.
    EXPECT_EQ(view(static_cast<BSTR*>(copy->pvData)[2]), u"c");
    SafeArrayDestroy(psa);
    SafeArrayDestroy(copy);
}

TEST(SafeArray, InjectedFailuresReachTheCaller) {
    // Runs its cleanup even when a failed ASSERT leaves the test early, so an unused injected
    // failure cannot strike a later test.
    struct Clear {
        ~Clear() { clearSafeArrayFailures(); }
    } guard;
    SAFEARRAY* psa = byteArrayFrom("abc");
    ASSERT_TRUE(psa);
    void* data = nullptr;

    injectSafeArrayFailure(SafeArrayOp::Lock, E_UNEXPECTED);
    EXPECT_EQ(SafeArrayAccessData(psa, &data), E_UNEXPECTED);
    EXPECT_EQ(data, nullptr);
    // A failed lock must leave nothing behind: no pointer and no lock count, or the array could
    // never be destroyed.
    EXPECT_EQ(psa->cLocks, 0u);
    ASSERT_EQ(SafeArrayAccessData(psa, &data), S_OK); // only once

    injectSafeArrayFailure(SafeArrayOp::Unlock, E_FAIL);
    EXPECT_EQ(SafeArrayUnaccessData(psa), E_FAIL);
    // Succeeds only because the failed call above kept the lock; had it been released there, this
    // one would be unbalanced and give E_UNEXPECTED.
    ASSERT_EQ(SafeArrayUnaccessData(psa), S_OK);

    injectSafeArrayFailure(SafeArrayOp::Redim, E_OUTOFMEMORY);
    SAFEARRAYBOUND one{1, 0};
    EXPECT_EQ(SafeArrayRedim(psa, &one), E_OUTOFMEMORY);
    EXPECT_EQ(psa->rgsabound[0].cElements, 3u); // unchanged

    // The last argument is how many calls to let through first: with 1, the lower bound query
    // passes and the upper bound query fails.
    injectSafeArrayFailure(SafeArrayOp::Bounds, E_FAIL, 1); // the second query fails
    LONG lo, hi;
    EXPECT_EQ(SafeArrayGetLBound(psa, 1, &lo), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(psa, 1, &hi), E_FAIL);

    injectSafeArrayFailure(SafeArrayOp::Create, E_OUTOFMEMORY);
    // Creation returns a pointer and no result code, so the injected error reaches the caller only
    // as null.
    EXPECT_EQ(SafeArrayCreateVector(VT_UI1, 0, 10), nullptr);
    SafeArrayDestroy(psa);
}
