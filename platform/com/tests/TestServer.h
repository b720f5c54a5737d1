#pragma once
// The interfaces of the small server library the activation and late-binding
// tests load (libcom_test_server.so).
#include "ComDispatch.h"
#include "ComEvents.h"

inline constexpr CLSID CLSID_TestCalc = corvana::com::guid("7A0E3D51-92C4-4C1B-8B7E-0F5A1C2D3E41");
inline constexpr GUID LIBID_TestCalc = corvana::com::guid("7A0E3D51-92C4-4C1B-8B7E-0F5A1C2D3E40");
inline constexpr const char* kTestCalcProgId = "Corvana.TestCalc.1";
inline constexpr const char* kTestCalcIndependentProgId = "Corvana.TestCalc";

struct ICalc : IDispatch {
    static constexpr IID iid = corvana::com::guid("7A0E3D51-92C4-4C1B-8B7E-0F5A1C2D3E42");
    // Offset(index) as a property indexed like ibeot/ibtmo: write and read.
    virtual HRESULT put_Offset(SHORT index, LONG value) = 0;
    virtual HRESULT get_Offset(SHORT index, LONG* value) = 0;
    // Shaped like the scripting read: optional in/out count, optional flag, retval.
    virtual HRESULT Read(SHORT ud, VARIANT* pCount, VARIANT_BOOL binary, VARIANT* pVar) = 0;
    // Out parameters: the count is in/out, the head is out.
    virtual HRESULT Split(BSTR text, LONG* pCount, BSTR* pHead) = 0;
    // The variant type in which Read last received its count.
    virtual HRESULT get_LastCountType(SHORT* vt) = 0;
    // Fails with code, leaving error information with the description.
    virtual HRESULT Fail(LONG code, BSTR description) = 0;

protected:
    ~ICalc() = default;
};

struct ICalcEvents : IUnknown {
    static constexpr IID iid = corvana::com::guid("7A0E3D51-92C4-4C1B-8B7E-0F5A1C2D3E43");
    virtual HRESULT Changed(SHORT index, LONG value) = 0;

protected:
    ~ICalcEvents() = default;
};
