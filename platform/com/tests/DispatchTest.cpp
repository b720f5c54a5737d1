// Late binding through the description of an interface.
#include "ServerFixture.h"

using namespace corvana::com;

namespace {

// Calls the test class the way a script does: names are turned into ids, arguments travel as
// VARIANTs and are coerced to the declared types, and results and errors come back as a VARIANT or
// an EXCEPINFO. SetUp registers the server and creates one object per test, which the tests reach
// only through IDispatch. The last test stands apart: it builds member descriptions and checks
// them against method signatures without any object.
class Dispatch : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        registerTestServer();
        CLSID clsid;
        ASSERT_EQ(CLSIDFromProgID(u"Corvana.TestCalc", &clsid), S_OK);
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, m_disp.putVoid()), S_OK);
    }
    void TearDown() override {
        // Released before the base class cleans up, since the object's code lives in the server
        // library.
        m_disp = nullptr;
        ServerFixture::TearDown();
    }
    // Wraps v as a by-reference argument. The result only points at v, which must outlive the call
    // and receives what the method writes.
    static VARIANT ref(VARIANT* v) {
        VARIANT r;
        VariantInit(&r);
        r.vt = VT_BYREF | VT_VARIANT;
        r.pvarVal = v;
        return r;
    }
    ComPtr<IDispatch> m_disp;
};

} // namespace

TEST_F(Dispatch, FindsNamesWithoutRegardToCase) {
    // Held in writable strings because LPOLESTR is not a pointer to const; p below only points
    // into them.
    std::u16string names[] = {u"rEAD", u"PCOUNT", u"binary", u"nosuch"};
    LPOLESTR p[] = {names[0].data(), names[1].data(), names[2].data(), names[3].data()};
    DISPID ids[4] = {};
    // The first name is the member, the others are its parameters. Read has id 2, and PCOUNT and
    // binary get their positions 1 and 2, counted from 0.
    EXPECT_EQ(m_disp->GetIDsOfNames(IID_NULL, p, 3, 0, ids), S_OK);
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(ids[1], 1); // parameters by position
    EXPECT_EQ(ids[2], 2);
    // One unknown name makes the whole call fail, and its slot is marked with DISPID_UNKNOWN.
    EXPECT_EQ(m_disp->GetIDsOfNames(IID_NULL, p, 4, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[3], DISPID_UNKNOWN);
    LPOLESTR unknown[] = {names[3].data()};
    EXPECT_EQ(m_disp->GetIDsOfNames(IID_NULL, unknown, 1, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], DISPID_UNKNOWN);
    EXPECT_EQ(m_disp->GetIDsOfNames(ICalc::iid, p, 1, 0, ids), DISP_E_UNKNOWNINTERFACE);
    // Starts at 9 so that the 0 below is known to have been written by the call.
    UINT count = 9;
    EXPECT_EQ(m_disp->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
}

TEST_F(Dispatch, PutsAndGetsAnIndexedProperty) {
    Variant none;
    // Arguments coerced to the declared types: the index as text, the value as R8.
    ASSERT_EQ(invokeByName(m_disp.get(), "offset", DISPATCH_PROPERTYPUT,
                           {Variant::string("4"), Variant::r8(41.5)}, nullptr),
              S_OK);
    Variant got;
    // Method and property get are asked for together, as script engines do when the syntax does
    // not tell them apart.
    ASSERT_EQ(invokeByName(m_disp.get(), "Offset", DISPATCH_METHOD | DISPATCH_PROPERTYGET, {Variant::i4(4)}, &got),
              S_OK);
    EXPECT_EQ(got.vt, VT_I4);
    EXPECT_EQ(got.lVal, 42); // 41.5 rounds to even

    // A put needs its value as the named argument.
    Variant args = Variant::i4(1);
    // One argument and no named ones. A put has to mark its new value with DISPID_PROPERTYPUT, so
    // here the value counts as not given.
    DISPPARAMS noValue{&args, nullptr, 1, 0};
    EXPECT_EQ(m_disp->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &noValue, nullptr, nullptr, nullptr),
              DISP_E_PARAMNOTOPTIONAL);
    // Wrong kind for the member.
    EXPECT_EQ(invokeByName(m_disp.get(), "Read", DISPATCH_PROPERTYPUT, {Variant::i2(0), Variant::i2(0)}, nullptr),
              DISP_E_MEMBERNOTFOUND);
    DISPPARAMS empty{nullptr, nullptr, 0, 0};
    EXPECT_EQ(m_disp->Invoke(99, IID_NULL, 0, DISPATCH_METHOD, &empty, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    // Too many, too few, not convertible, out of range.
    EXPECT_EQ(invokeByName(m_disp.get(), "Offset", DISPATCH_PROPERTYGET, {Variant::i4(1), Variant::i4(2)}, &got),
              DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(invokeByName(m_disp.get(), "Offset", DISPATCH_PROPERTYGET, {}, &got), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(invokeByName(m_disp.get(), "Offset", DISPATCH_PROPERTYGET, {Variant::string("x")}, &got),
              DISP_E_TYPEMISMATCH);
    // 70000 converts to a number but does not fit the 16-bit index, whose largest value is 32767;
    // hence overflow and not a type mismatch.
    EXPECT_EQ(invokeByName(m_disp.get(), "Offset", DISPATCH_PROPERTYGET, {Variant::i4(70000)}, &got),
              DISP_E_OVERFLOW);
    Variant badArg = Variant::string("x");
    DISPPARAMS dp{&badArg, nullptr, 1, 0};
    // Starts at 99 to show that the call sets it, here to the position of the bad argument in the
    // array.
    UINT argErr = 99;
    EXPECT_EQ(m_disp->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &dp, &got, nullptr, &argErr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
}

TEST_F(Dispatch, LeavesOutOptionalArgumentsAndFillsOutParameters) {
    // Both optional arguments left out: the count arrives as "missing", the
    // flag as false, and the result is the retval.
    Variant result;
    ASSERT_EQ(invokeByName(m_disp.get(), "Read", DISPATCH_METHOD, {Variant::i2(1)}, &result), S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    // Index 1 selects "b", and a missing count means five of them. The other calls follow the same
    // pattern with "a" for 0 and "c" for 2.
    EXPECT_EQ(toUtf8(result.bstrVal), "bbbbb");
    Variant countType;
    ASSERT_EQ(invokeByName(m_disp.get(), "LastCountType", DISPATCH_PROPERTYGET, {}, &countType), S_OK);
    EXPECT_EQ(countType.iVal, VT_ERROR); // the "missing" marker

    // The count by reference: in and out; the flag given.
    Variant count = Variant::i2(3);
    // The flag set to true changes the result from a string to a byte array.
    ASSERT_EQ(invokeByName(m_disp.get(), "Read", DISPATCH_METHOD, {Variant::i2(0), ref(&count), Variant::boolean(true)},
                           &result),
              S_OK);
    ASSERT_EQ(result.vt, VT_ARRAY | VT_UI1);
    EXPECT_EQ(bytesOf(result.parray), "aaa");
    // The count went in as VT_I2 and comes back as VT_I4: the referenced VARIANT takes the type
    // the method wrote, not the one it had.
    EXPECT_EQ(count.vt, VT_I4);
    EXPECT_EQ(count.lVal, 3);

    // An explicit "missing" marker counts as left out, also for a middle argument.
    Variant count2 = Variant::missing();
    ASSERT_EQ(invokeByName(m_disp.get(), "Read", DISPATCH_METHOD, {Variant::i2(2), ref(&count2), Variant::missing()},
                           &result),
              S_OK);
    EXPECT_EQ(toUtf8(result.bstrVal), "ccccc");
    // The "missing" marker is replaced by the count that was actually used.
    EXPECT_EQ(count2.lVal, 5);

    // Out parameters of a scalar type, referenced exactly or through another type.
    LONG n = 2;
    BSTR head = nullptr;
    VARIANT countRef, headRef;
    VariantInit(&countRef);
    countRef.vt = VT_BYREF | VT_I4;
    countRef.plVal = &n;
    VariantInit(&headRef);
    headRef.vt = VT_BYREF | VT_BSTR;
    headRef.pbstrVal = &head;
    // Split cuts after the given count and writes back the length of the rest: "hello" with 2
    // gives "he" and 5 - 2 = 3. With 4 further down it gives "hell" and 1.
    ASSERT_EQ(invokeByName(m_disp.get(), "Split", DISPATCH_METHOD, {Variant::string("hello"), countRef, headRef}, nullptr),
              S_OK);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(toUtf8(head), "he");
    // The method allocated the string through a bare BSTR pointer, so the caller frees it. headVar
    // below is a Variant and needs no such call.
    SysFreeString(head);

    SHORT n16 = 4;
    Variant headVar;
    VARIANT shortRef;
    VariantInit(&shortRef);
    // The method takes a LONG, the caller refers to a SHORT: the value is widened on the way in
    // and converted back into n16 afterwards.
    shortRef.vt = VT_BYREF | VT_I2;
    shortRef.piVal = &n16;
    ASSERT_EQ(invokeByName(m_disp.get(), "Split", DISPATCH_METHOD, {Variant::string("hello"), shortRef, ref(&headVar)},
                           nullptr),
              S_OK);
    EXPECT_EQ(n16, 1);
    EXPECT_EQ(headVar.vt, VT_BSTR);
    EXPECT_EQ(toUtf8(headVar.bstrVal), "hell");

    // A required argument left out.
    EXPECT_EQ(invokeByName(m_disp.get(), "Split", DISPATCH_METHOD, {Variant::string("x")}, nullptr),
              DISP_E_BADPARAMCOUNT);
    // The number of arguments is right this time, but the markers stand for required ones, so the
    // result differs from the call above.
    EXPECT_EQ(invokeByName(m_disp.get(), "Split", DISPATCH_METHOD,
                           {Variant::string("x"), Variant::missing(), Variant::missing()}, nullptr),
              DISP_E_PARAMNOTOPTIONAL);
    // Named arguments other than a put's value are not offered.
    Variant named = Variant::i2(1);
    DISPID which = 0;
    DISPPARAMS dp{&named, &which, 1, 1};
    EXPECT_EQ(m_disp->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &dp, &result, nullptr, nullptr), DISP_E_NONAMEDARGS);
}

// Fail returns the given code and leaves error information behind. With an EXCEPINFO the call
// returns DISP_E_EXCEPTION and the code moves to scode; without one the caller gets the code
// itself and fetches the details with GetErrorInfo.
TEST_F(Dispatch, FillsExcepInfoFromTheErrorInformation) {
    EXCEPINFO ei{};
    Variant result;
    ASSERT_EQ(invokeByName(m_disp.get(), "Fail", DISPATCH_METHOD, {Variant::i4(HRESULT_TIMEOUT),
                                                                   Variant::string("Error IBERR_TIMEOUT: Timeout expired.")},
                           &result, &ei),
              DISP_E_EXCEPTION);
    EXPECT_EQ(ei.scode, HRESULT_TIMEOUT);
    EXPECT_EQ(toUtf8(ei.bstrDescription), "Error IBERR_TIMEOUT: Timeout expired.");
    EXPECT_EQ(toUtf8(ei.bstrSource), kTestCalcProgId);
    EXPECT_EQ(toUtf8(ei.bstrHelpFile), "Calc.hlp");
    EXPECT_EQ(ei.dwHelpContext, 0x30007u);
    // The strings in the EXCEPINFO belong to the caller and have to be released after reading.
    clearExcepInfo(&ei);
    ComPtr<IErrorInfo> left;
    EXPECT_EQ(GetErrorInfo(0, left.put()), S_FALSE); // taken into the EXCEPINFO

    // Without an EXCEPINFO the method's own code comes back and the error
    // information stays for the caller.
    EXPECT_EQ(invokeByName(m_disp.get(), "Fail", DISPATCH_METHOD, {Variant::i4(E_HANDLE), Variant::string("gone")},
                           &result),
              E_HANDLE);
    ASSERT_EQ(GetErrorInfo(0, left.put()), S_OK);
    EXPECT_EQ(readErrorInfo(left.get()).description, "gone");
}

namespace {
// Has no implementation: only the signatures of its methods are used. Opaque takes a type that no
// VARIANT can carry.
struct IMismatch : IDispatch {
    static constexpr IID iid = guid("7A0E3D51-92C4-4C1B-8B7E-0F5A1C2D3E50");
    virtual HRESULT Two(SHORT a, LONG* b) = 0;
    virtual HRESULT Opaque(std::string* notAutomation) = 0;
};
} // namespace

TEST(DispatchDescription, RejectsADescriptionThatDoesNotFitTheMethod) {
    // Runs make and returns the message of the std::logic_error it throws, or an empty string if
    // the description was accepted. Any other exception passes through and fails the test.
    auto build = [](auto make) {
        try {
            make();
            return std::string();
        } catch (const std::logic_error& e) {
            return std::string(e.what());
        }
    };
    EXPECT_EQ(build([] { dispMethod<&IMismatch::Two>("Two", 1, {{"a"}, {"b", PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}}); }),
              "");
    // The rejected ones in turn: a parameter left undescribed, "out" on the by-value SHORT, a
    // string type for a SHORT, the return value on the by-value SHORT, and a parameter type
    // unknown to Automation.
    EXPECT_NE(build([] { dispMethod<&IMismatch::Two>("Two", 1, {{"a"}}); }), "");
    EXPECT_NE(build([] { dispMethod<&IMismatch::Two>("Two", 1, {{"a", PARAMFLAG_FOUT}, {"b", PARAMFLAG_FOUT}}); }), "");
    EXPECT_NE(build([] { dispMethod<&IMismatch::Two>("Two", 1, {{"a", PARAMFLAG_FIN, VT_BSTR}, {"b", PARAMFLAG_FOUT}}); }),
              "");
    EXPECT_NE(build([] { dispMethod<&IMismatch::Two>("Two", 1, {{"a", PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}, {"b"}}); }),
              "");
    EXPECT_NE(build([] { dispMethod<&IMismatch::Opaque>("Opaque", 2, {{"x", PARAMFLAG_FOUT}}); }), "");
    // The types come from the signature; VT_BOOL refines a SHORT.
    DispMemberDesc m = dispMethod<&IMismatch::Two>("Two", 1, {{"a", PARAMFLAG_FIN, VT_BOOL}, {"b", PARAMFLAG_FOUT}});
    // VT_BOOL is allowed because an Automation boolean is a 16-bit integer like SHORT, and the
    // signature alone cannot tell them apart.
    EXPECT_EQ(m.params[0].vt, VT_BOOL);
    EXPECT_EQ(m.params[1].vt, VT_BYREF | VT_I4);
}
