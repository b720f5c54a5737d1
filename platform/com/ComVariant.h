#pragma once
// Automation values: VARIANT with the types our interfaces pass, and
// one-dimensional SAFEARRAYs of bytes.
#include "ComString.h"

#include <optional>

using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using DATE = double;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,        // 64-bit integer scaled by 10,000
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,  // occupies the whole variant
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

// One-dimensional arrays only: our interfaces pass nothing else.
struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
    VARTYPE vt; // element type (VT_UI1)
};

struct IDispatch;

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1, wReserved2, wReserved3;
    union {
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
    };
};
using VARIANTARG = VARIANT;

// Flags of VariantChangeType.
inline constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
inline constexpr USHORT VARIANT_ALPHABOOL = 0x02; // booleans become "True"/"False", not "-1"/"0"

void VariantInit(VARIANT* v);
// Frees what the variant owns (string, array, interface) and leaves it
// empty.  By-reference variants own nothing.  A locked array cannot be freed:
// DISP_E_ARRAYISLOCKED, and the variant is left as it was.
HRESULT VariantClear(VARIANT* v);
// Deep copy (strings and arrays copied, interfaces AddRef'ed); dest is cleared first.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// As VariantCopy, but a by-reference source is copied as the value it refers to.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src);
// Coerces src to type vt into dest (dest may be src).  Supports the scalar
// types above, strings (numbers in the "C" form; booleans as "True"/"False"
// when VARIANT_ALPHABOOL, else "-1"/"0"; dates as dd/mm/yyyy hh:mm:ss) and
// VT_VARIANT targets.  Out of range: DISP_E_OVERFLOW; not convertible:
// DISP_E_TYPEMISMATCH.  A by-reference source is read through.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);

// ---- SAFEARRAY ----
// Element type VT_UI1 (bytes).  An array whose data is larger than 2^31 - 1
// bytes cannot be had (the interfaces were designed for 32-bit processes).
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
HRESULT SafeArrayDestroy(SAFEARRAY* psa); // DISP_E_ARRAYISLOCKED while locked
UINT SafeArrayGetDim(SAFEARRAY* psa);
UINT SafeArrayGetElemsize(SAFEARRAY* psa);
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt);
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound); // lower - 1 when empty
HRESULT SafeArrayLock(SAFEARRAY* psa);
HRESULT SafeArrayUnlock(SAFEARRAY* psa); // E_UNEXPECTED when not locked
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
// New element count and lower bound for the (only) dimension; the kept part
// of the data is preserved.  DISP_E_ARRAYISLOCKED while locked.
HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* newBound);
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);

namespace corvana::com {

// Owns one VARIANT and clears it when it goes.
class Variant : public VARIANT {
public:
    Variant() { VariantInit(this); }
    Variant(const Variant& o) : Variant() { VariantCopy(this, &o); }
    // A copy of v (a by-reference v stays a reference to the same storage).
    Variant(const VARIANT& v) : Variant() { VariantCopy(this, &v); }
    Variant(Variant&& o) noexcept : VARIANT(o) { VariantInit(&o); }
    Variant& operator=(const Variant& o) {
        if (this != &o)
            VariantCopy(this, &o);
        return *this;
    }
    Variant& operator=(Variant&& o) noexcept {
        if (this != &o) {
            VariantClear(this);
            static_cast<VARIANT&>(*this) = o;
            VariantInit(&o);
        }
        return *this;
    }
    ~Variant() { VariantClear(this); }

    static Variant i2(SHORT v);
    static Variant i4(LONG v);
    static Variant r8(double v);
    static Variant boolean(bool v);
    static Variant error(SCODE v);
    static Variant string(std::string_view utf8);
    // Takes ownership of the array.
    static Variant array(SAFEARRAY* psa);
    // The "argument left out" marker: VT_ERROR with DISP_E_PARAMNOTFOUND.
    static Variant missing() { return error(DISP_E_PARAMNOTFOUND); }
};

// Byte arrays <-> std::string (bytes); nullopt when psa is not a readable
// one-dimensional byte array.
SAFEARRAY* byteArrayFrom(std::string_view bytes, LONG lowerBound = 0);
std::optional<std::string> bytesOf(SAFEARRAY* psa);

// ---- Fault injection for tests ----
// Makes array operations of the calling thread fail as a caller must expect:
// after `skip` successful calls of the operation, the next `times` calls fail
// with `hr` (creation fails by returning null).  Access/unaccess count as
// lock/unlock.
enum class SafeArrayOp { Create, Lock, Unlock, Redim, Bounds };
void injectSafeArrayFailure(SafeArrayOp op, HRESULT hr, int skip = 0, int times = 1);
void clearSafeArrayFailures();

} // namespace corvana::com
