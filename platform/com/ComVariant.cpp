/*
 * Manages tagged automation values and one-dimensional arrays: creating, copying, clearing and
 * converting them, with array failures that can be switched on per thread. A conversion first
 * takes a dereferenced deep copy of its source, builds the result in a local value, and replaces
 * the destination last, so a failed conversion leaves the destination as it was. Copying and
 * clearing recurse between variants and arrays, because a variant may hold an array whose elements
 * are variants. Ownership follows the type tag, and zeroed storage counts as empty, which lets
 * half-built arrays be destroyed by the normal route. Locks on an array block its destruction and
 * resizing.
 */
#include "ComVariant.h"
#include "ComDispatch.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

using corvana::com::SafeArrayOp;

// ---- fault injection ----
struct Fault {
    HRESULT hr = S_OK;
    int skip = 0;
    int times = 0;
};
// One slot for each SafeArrayOp enumerator, indexed by its integer value; a new enumerator needs a
// larger array. Being thread_local, a failure set on one thread has no effect on another.
thread_local Fault t_faults[5];

// Counts down the slot of one operation and gives the result the caller must honour. With skip 2
// and times 1, the first two calls return S_OK, the third returns hr and the fourth finds times at
// 0 and succeeds again.
HRESULT injected(SafeArrayOp op) {
    Fault& f = t_faults[static_cast<int>(op)];
    if (f.times <= 0)
        return S_OK;
    if (f.skip > 0) {
        --f.skip;
        return S_OK;
    }
    --f.times;
    return f.hr;
}

// ---- arrays ----
constexpr std::size_t kMaxArrayBytes = 0x7FFFFFFF;

// Doubles as the list of element types an array may have: 0 means unsupported, and
// SafeArrayCreateVector then refuses. A new type that owns something also needs handling in
// releaseElements and SafeArrayCopy, which treat everything but VT_BSTR and VT_VARIANT as plain
// bytes.
ULONG elementSize(VARTYPE vt) {
    switch (vt) {
    case VT_UI1: return 1;
    case VT_I2: case VT_BOOL: return 2;
    case VT_I4: case VT_ERROR: case VT_R4: return 4;
    case VT_R8: case VT_DATE: return 8;
    case VT_BSTR: return sizeof(BSTR);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
    }
}

// Frees the owned contents of elements [from, to).
void releaseElements(SAFEARRAY* psa, ULONG from, ULONG to) {
    // Released slots are left null or empty, so going over the same range again frees nothing
    // twice. SafeArrayRedim depends on this when it drops a tail and the reallocation then fails.
    if (psa->vt == VT_BSTR) {
        auto* p = static_cast<BSTR*>(psa->pvData);
        for (ULONG i = from; i < to; ++i)
            SysFreeString(std::exchange(p[i], nullptr));
    } else if (psa->vt == VT_VARIANT) {
        auto* p = static_cast<VARIANT*>(psa->pvData);
        for (ULONG i = from; i < to; ++i)
            VariantClear(&p[i]);
    }
}

// ---- dates (days since 30 December 1899, time as the fraction) ----
void civilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
    // Moves day 0 from 1 January 1970 to 1 March of year 0. With years starting in March the leap
    // day comes last, so month lengths follow one formula. For z = 0: era 4, doe 135080, yoe 369,
    // doy 306, mp 10, which gives day 1, month 1, year 1970.
    z += 719468;
    // A 400-year cycle has 146097 days. Division truncates toward zero, so negative inputs are
    // shifted first to get the floor; doe then stays within 0 to 146096.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February end the March-based year, so they belong to the next calendar year.
    y = static_cast<int>(yy + (m <= 2));
}

// Writes out only on success. Values that are not finite or are beyond the limit are refused
// before the cast to an integer, which would be undefined for them.
bool formatDate(double value, std::string& out) {
    if (!std::isfinite(value) || std::fabs(value) > 2958466.0)
        return false;
    // The integer part picks the day and the magnitude of the fraction is the time, also for
    // negative values: -1.25 gives days -1 and 21600 seconds, so "29/12/1899 06:00:00".
    long long days = static_cast<long long>(std::trunc(value));
    double frac = std::fabs(value - static_cast<double>(days));
    long long secs = std::llround(frac * 86400.0);
    if (secs >= 86400) {
        secs -= 86400;
        days += value < 0 ? -1 : 1;
    }
    char buf[64];
    std::string s;
    // A time without a day prints alone and a whole day prints without a time: 0.5 gives
    // "12:00:00", 2.0 gives "01/01/1900". Zero has neither, so it prints its date, "30/12/1899",
    // and the result is not empty.
    if (days != 0 || secs == 0) {
        int y;
        unsigned m, d;
        // 25569 days lie between 30 December 1899 and 1 January 1970, the day civilFromDays counts
        // from.
        civilFromDays(days - 25569, y, m, d);
        std::snprintf(buf, sizeof buf, "%02u/%02u/%04d", d, m, y);
        s = buf;
    }
    if (secs != 0) {
        std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", secs / 3600, secs / 60 % 60, secs % 60);
        if (!s.empty())
            s += ' ';
        s += buf;
    }
    out = s;
    return true;
}

// ---- scalar conversion ----
struct Number {
    double value = 0;
};

// Folds A to Z only, independent of locale. The 8-bit side is widened through unsigned char so
// that a byte above 0x7F does not turn negative in the comparison.
bool asciiIEquals(std::u16string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t c = a[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        char e = b[i];
        if (e >= 'A' && e <= 'Z')
            e = static_cast<char>(e - 'A' + 'a');
        if (c != static_cast<unsigned char>(e))
            return false;
    }
    return true;
}

// Accepts one number with blanks or tabs around it, and sets out only on success. Null, empty and
// blank strings end as DISP_E_TYPEMISMATCH, unlike VT_EMPTY, which numberOf reads as 0.
HRESULT parseNumber(BSTR s, double& out, bool allowBoolWords) {
    std::u16string_view v = corvana::com::view(s);
    while (!v.empty() && (v.front() == u' ' || v.front() == u'\t'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == u' ' || v.back() == u'\t'))
        v.remove_suffix(1);
    if (allowBoolWords) {
        if (asciiIEquals(v, "true")) {
            out = -1;
            return S_OK;
        }
        if (asciiIEquals(v, "false")) {
            out = 0;
            return S_OK;
        }
    }
    std::string a;
    for (char16_t c : v) {
        // Must come before the narrowing cast, which could otherwise turn a wide character into an
        // unrelated ASCII digit.
        if (c > 0x7F)
            return DISP_E_TYPEMISMATCH;
        a += static_cast<char>(c);
    }
    std::string_view t = a;
    bool negative = false;
    // from_chars takes no leading plus, so the sign is removed here. It would take a minus,
    // though, so the check for a second sign is what rejects "+-5" and "--5".
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (t.empty() || t.front() == '+' || t.front() == '-')
        return DISP_E_TYPEMISMATCH;
    double d = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d, std::chars_format::general);
    // Covers numbers too large for a double, such as "1e400", and also ones too small, such as
    // "1e-400".
    if (ec == std::errc::result_out_of_range)
        return DISP_E_OVERFLOW;
    // Parsing stops at the first character that does not fit, so the end must be compared to
    // reject text like "12abc".
    if (ec != std::errc() || end != t.data() + t.size())
        return DISP_E_TYPEMISMATCH;
    out = negative ? -d : d;
    return S_OK;
}

// Reads a non-reference scalar source as a number.
HRESULT numberOf(const VARIANT& in, double& out) {
    switch (in.vt) {
    case VT_EMPTY: out = 0; return S_OK;
    case VT_I2: out = in.iVal; return S_OK;
    case VT_I4: out = in.lVal; return S_OK;
    case VT_UI1: out = in.bVal; return S_OK;
    // Any nonzero boolVal counts as true and reads as -1, the same number parseNumber gives for
    // the word "true".
    case VT_BOOL: out = in.boolVal ? -1 : 0; return S_OK;
    case VT_R4: out = in.fltVal; return S_OK;
    case VT_R8: out = in.dblVal; return S_OK;
    case VT_DATE: out = in.date; return S_OK;
    case VT_BSTR: return parseNumber(in.bstrVal, out, true);
    default: return DISP_E_TYPEMISMATCH;
    }
}

// Rounds half to even, as the automation coercions do, and range-checks.
template <class T>
HRESULT toInteger(double d, T& out) {
    // Needed for NaN as well as infinity: both range comparisons below are false for NaN, so it
    // would reach the cast.
    if (!std::isfinite(d))
        return DISP_E_OVERFLOW;
    // Rounding comes before the range check, so the limits apply to the rounded value. For a
    // SHORT, 32767.4 becomes 32767 and fits, while 32767.5 becomes 32768 and overflows; 2.5 gives
    // 2 and 3.5 gives 4.
    const double r = std::nearbyint(d); // the default rounding mode: half to even
    if (r < static_cast<double>(std::numeric_limits<T>::min()) ||
        r > static_cast<double>(std::numeric_limits<T>::max()))
        return DISP_E_OVERFLOW;
    out = static_cast<T>(r);
    return S_OK;
}

// digits counts significant digits, and %G drops trailing zeros and switches to an exponent for
// large or small values: with 15 digits, 0.1 gives "0.1" and 1e20 gives "1E+20".
std::string formatDouble(double d, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*G", digits, d);
    return buf;
}

// Has no VT_BSTR case because VariantChangeType copies a string source to a string target before
// it gets here.
HRESULT stringOf(const VARIANT& in, USHORT flags, std::string& out) {
    switch (in.vt) {
    case VT_EMPTY: out.clear(); return S_OK;
    case VT_I2: out = std::to_string(in.iVal); return S_OK;
    case VT_I4: out = std::to_string(in.lVal); return S_OK;
    case VT_UI1: out = std::to_string(in.bVal); return S_OK;
    case VT_BOOL:
        out = (flags & VARIANT_ALPHABOOL) ? (in.boolVal ? "True" : "False") : (in.boolVal ? "-1" : "0");
        return S_OK;
    // Seven digits suit the precision of a float: 0.1f prints as "0.1", where 15 digits would show
    // the error of its binary form.
    case VT_R4: out = formatDouble(in.fltVal, 7); return S_OK;
    case VT_R8: out = formatDouble(in.dblVal, 15); return S_OK;
    case VT_DATE: return formatDate(in.date, out) ? S_OK : DISP_E_OVERFLOW;
    default: return DISP_E_TYPEMISMATCH;
    }
}

} // namespace

// Overwrites without releasing anything, so use it on raw storage or on a variant whose contents
// have been handed over. Zeroing the whole variant also makes the pointer members null.
void VariantInit(VARIANT* v) {
    if (!v)
        return;
    std::memset(v, 0, sizeof *v);
    v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
    if (!v)
        return E_INVALIDARG;
    // The flags are tested before the switch because they are combined with a base type: VT_ARRAY
    // | VT_BSTR is an array to destroy, not a string to free.
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY) {
            if (v->parray) {
                HRESULT hr = SafeArrayDestroy(v->parray);
                if (FAILED(hr))
                    return hr;
            }
        } else {
            switch (v->vt) {
            case VT_BSTR: SysFreeString(v->bstrVal); break;
            case VT_UNKNOWN:
                if (v->punkVal)
                    v->punkVal->Release();
                break;
            case VT_DISPATCH:
                if (v->pdispVal)
                    v->pdispVal->Release();
                break;
            default: break;
            }
        }
    }
    VariantInit(v);
    return S_OK;
}

// The copy is completed in tmp before dest is touched. A failed copy therefore leaves dest
// unchanged, and src may lie inside something dest owns, such as an element of its array.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src)
        return E_INVALIDARG;
    if (dest == src)
        return S_OK;
    VARIANT tmp;
    // This alone suffices for scalars and references. For owning types tmp still shares the
    // source's pointer until the branches below replace it or add a reference.
    std::memcpy(&tmp, src, sizeof tmp);
    if (!(src->vt & VT_BYREF)) {
        if (src->vt & VT_ARRAY) {
            tmp.parray = nullptr;
            if (src->parray) {
                HRESULT hr = SafeArrayCopy(src->parray, &tmp.parray);
                if (FAILED(hr))
                    return hr;
            }
        } else if (src->vt == VT_BSTR) {
            if (src->bstrVal) {
                tmp.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
                if (!tmp.bstrVal)
                    return E_OUTOFMEMORY;
            }
        } else if (src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) {
            // punkVal and pdispVal share storage in the union, so one call serves both interface
            // types.
            if (src->punkVal)
                src->punkVal->AddRef();
        }
    }
    HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) {
        // dest could not be cleared, for instance because its array is locked, so the finished
        // copy has to be released here.
        VariantClear(&tmp);
        return hr;
    }
    std::memcpy(dest, &tmp, sizeof tmp);
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src)
        return E_INVALIDARG;
    if (!(src->vt & VT_BYREF))
        return VariantCopy(dest, src);
    if (!src->byref)
        return E_INVALIDARG;
    const VARTYPE base = src->vt & ~VT_BYREF;
    if (base == VT_VARIANT) {
        // A reference to a variant: copy what it holds (one level deeper at most).
        const VARIANT* inner = src->pvarVal;
        // Refusing a second variant reference bounds the recursion. The inner variant may still
        // refer to a scalar, string, interface or array, which the nested call reads through.
        if (inner->vt == (VT_BYREF | VT_VARIANT))
            return E_INVALIDARG;
        return VariantCopyInd(dest, inner);
    }
    // A plain VARIANT on purpose: the Variant class would clear it on scope exit and free contents
    // that belong to the referenced storage.
    VARIANT v;
    VariantInit(&v);
    v.vt = base;
    if (base & VT_ARRAY) {
        v.parray = *src->pparray;
    } else {
        switch (base) {
        case VT_I2: v.iVal = *src->piVal; break;
        case VT_I4: v.lVal = *src->plVal; break;
        case VT_UI1: v.bVal = *src->pbVal; break;
        case VT_R4: v.fltVal = *src->pfltVal; break;
        case VT_R8: v.dblVal = *src->pdblVal; break;
        case VT_DATE: v.date = *src->pdate; break;
        case VT_BOOL: v.boolVal = *src->pboolVal; break;
        case VT_ERROR: v.scode = *src->pscode; break;
        case VT_BSTR: v.bstrVal = *src->pbstrVal; break;
        case VT_UNKNOWN: v.punkVal = *src->ppunkVal; break;
        case VT_DISPATCH: v.pdispVal = *src->ppdispVal; break;
        default: return DISP_E_BADVARTYPE;
        }
    }
    // v borrows; VariantCopy makes the owned copy.
    if (dest == src) {
        // dest is itself the reference here and owns nothing, so it can be overwritten without
        // being cleared.
        VARIANT out;
        VariantInit(&out);
        HRESULT hr = VariantCopy(&out, &v);
        if (FAILED(hr))
            return hr;
        std::memcpy(dest, &out, sizeof out);
        return S_OK;
    }
    return VariantCopy(dest, &v);
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt) {
    if (!dest || !src)
        return E_INVALIDARG;
    // Owning a dereferenced copy lets dest be the same variant as src and spares the branches
    // below any by-reference source.
    corvana::com::Variant in;
    HRESULT hr = VariantCopyInd(&in, src);
    if (FAILED(hr))
        return hr;
    VARIANT out;
    VariantInit(&out);
    // Comes first so that arrays and strings asked for in their own type are copied; the array
    // test below would reject the arrays.
    if (vt == VT_VARIANT || vt == in.vt) {
        hr = VariantCopy(&out, &in);
    } else if ((vt & (VT_BYREF)) || (vt & VT_ARRAY) || (in.vt & VT_ARRAY)) {
        hr = DISP_E_TYPEMISMATCH;
    } else if (vt == VT_EMPTY) {
        // out is already empty. This branch stands before the VT_NULL and VT_ERROR test, so those
        // sources also convert to VT_EMPTY.
        hr = S_OK;
    } else if (in.vt == VT_UNKNOWN || in.vt == VT_DISPATCH) {
        if ((vt == VT_UNKNOWN || vt == VT_DISPATCH) && in.punkVal) {
            void* p = nullptr;
            // On success the reference obtained here passes to out. Any failure code is reported
            // as a type mismatch.
            hr = in.punkVal->QueryInterface(vt == VT_UNKNOWN ? IID_IUnknown : IDispatch::iid, &p);
            if (SUCCEEDED(hr)) {
                out.vt = vt;
                out.punkVal = static_cast<IUnknown*>(p);
            } else {
                hr = DISP_E_TYPEMISMATCH;
            }
        } else {
            hr = DISP_E_TYPEMISMATCH;
        }
    } else if (in.vt == VT_NULL || in.vt == VT_ERROR || vt == VT_NULL || vt == VT_ERROR) {
        hr = DISP_E_TYPEMISMATCH;
    } else if (vt == VT_BSTR) {
        std::string s;
        hr = stringOf(in, flags, s);
        if (SUCCEEDED(hr)) {
            out.bstrVal = corvana::com::bstrFromUtf8(s);
            out.vt = VT_BSTR;
            if (!out.bstrVal) {
                out.vt = VT_EMPTY;
                hr = E_OUTOFMEMORY;
            }
        }
    } else {
        // The remaining conversions go through a double, which holds 32-bit integers exactly. The
        // string "2.5" to VT_I2 is read as 2.5 and rounded to 2.
        double d = 0;
        hr = numberOf(in, d);
        if (SUCCEEDED(hr)) {
            switch (vt) {
            case VT_I2: hr = toInteger(d, out.iVal); break;
            case VT_I4: hr = toInteger(d, out.lVal); break;
            case VT_UI1: hr = toInteger(d, out.bVal); break;
            case VT_BOOL: out.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
            case VT_R4:
                // Infinity and NaN exist as float and pass through; a finite value beyond the
                // float range is an overflow.
                if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
                    hr = DISP_E_OVERFLOW;
                else
                    out.fltVal = static_cast<float>(d);
                break;
            case VT_R8: out.dblVal = d; break;
            case VT_DATE:
                // The same limit as in formatDate, so a date accepted here can also be turned into
                // text.
                if (!std::isfinite(d) || std::fabs(d) > 2958466.0)
                    hr = DISP_E_OVERFLOW;
                else
                    out.date = d;
                break;
            default: hr = DISP_E_BADVARTYPE; break;
            }
            // The tag is set only after the value is stored, so on failure out is still empty and
            // needs no clearing.
            if (SUCCEEDED(hr))
                out.vt = vt;
        }
    }
    if (FAILED(hr))
        return hr;
    hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&out);
        return hr;
    }
    std::memcpy(dest, &out, sizeof out);
    return S_OK;
}

// ---- SAFEARRAY ----

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* bounds) {
    if (cDims != 1 || !bounds)
        return nullptr;
    return SafeArrayCreateVector(vt, bounds[0].lLbound, bounds[0].cElements);
}

// Returns null for each kind of failure, so callers cannot tell an unsupported type from lack of
// memory. The type is checked before the injected failure, so a call with a bad type does not use
// one up.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
    const ULONG size = elementSize(vt);
    if (size == 0)
        return nullptr;
    if (FAILED(injected(SafeArrayOp::Create)))
        return nullptr;
    // For VT_I4, 536870911 elements make 2147483644 bytes and pass; one more element makes
    // 2147483648 and is refused.
    if (std::size_t(cElements) * size > kMaxArrayBytes)
        return nullptr;
    auto* psa = new (std::nothrow) SAFEARRAY{};
    if (!psa)
        return nullptr;
    psa->cDims = 1;
    psa->cbElements = size;
    psa->vt = vt;
    psa->rgsabound[0] = {cElements, lLbound};
    // An array without elements keeps a null pvData, so code that reads the data must look at the
    // count first.
    if (cElements) {
        // Zeroed memory makes every element a null string or a VT_EMPTY variant, which is what
        // allows a partly filled array to be destroyed. The block must come from the malloc family
        // because SafeArrayRedim reallocates it.
        psa->pvData = std::calloc(cElements, size);
        if (!psa->pvData) {
            delete psa;
            return nullptr;
        }
    }
    return psa;
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
    if (!psa)
        return S_OK;
    if (psa->cLocks)
        return DISP_E_ARRAYISLOCKED;
    // The elements must go before the block, which holds the pointers to what they own.
    releaseElements(psa, 0, psa->rgsabound[0].cElements);
    std::free(psa->pvData);
    delete psa;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }
UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt) {
    if (!psa || !vt)
        return E_INVALIDARG;
    *vt = psa->vt;
    return S_OK;
}

// Dimensions count from 1. Lower and upper bound queries draw on the same injected failure, so
// either one uses up its skip and times counts.
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
    if (!psa || !plLbound)
        return E_INVALIDARG;
    if (nDim != 1)
        return DISP_E_BADINDEX;
    if (HRESULT hr = injected(SafeArrayOp::Bounds); FAILED(hr))
        return hr;
    *plLbound = psa->rgsabound[0].lLbound;
    return S_OK;
}

// Computed in 64 bits so that the signed lower bound and the unsigned count do not mix as unsigned
// values: lower bound -5 with 10 elements gives 4, and 0 with no elements gives -1.
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
    if (!psa || !plUbound)
        return E_INVALIDARG;
    if (nDim != 1)
        return DISP_E_BADINDEX;
    if (HRESULT hr = injected(SafeArrayOp::Bounds); FAILED(hr))
        return hr;
    *plUbound = static_cast<LONG>(std::int64_t(psa->rgsabound[0].lLbound) + psa->rgsabound[0].cElements - 1);
    return S_OK;
}

// Locks nest: each successful call needs its own unlock before the array can be resized or
// destroyed. At 65535 locks the call fails and the count stays as it is.
HRESULT SafeArrayLock(SAFEARRAY* psa) {
    if (!psa)
        return E_INVALIDARG;
    if (HRESULT hr = injected(SafeArrayOp::Lock); FAILED(hr))
        return hr;
    if (psa->cLocks >= 65535)
        return E_UNEXPECTED;
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
    if (!psa)
        return E_INVALIDARG;
    // An injected failure returns before the count drops, so the array stays locked and
    // SafeArrayDestroy keeps refusing it until a later unlock succeeds.
    if (HRESULT hr = injected(SafeArrayOp::Unlock); FAILED(hr))
        return hr;
    if (psa->cLocks == 0)
        return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
    if (!psa || !ppvData)
        return E_INVALIDARG;
    // The lock keeps the returned pointer valid, since resizing and destruction are refused while
    // it is held. Success with a null pointer is possible for an array without elements.
    HRESULT hr = SafeArrayLock(psa);
    *ppvData = SUCCEEDED(hr) ? psa->pvData : nullptr;
    return hr;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* newBound) {
    if (!psa || !newBound)
        return E_INVALIDARG;
    if (psa->cLocks)
        return DISP_E_ARRAYISLOCKED;
    if (HRESULT hr = injected(SafeArrayOp::Redim); FAILED(hr))
        return hr;
    const ULONG oldCount = psa->rgsabound[0].cElements;
    const ULONG newCount = newBound->cElements;
    // Checked before any element is released, so a request that is too large leaves the array
    // intact.
    if (std::size_t(newCount) * psa->cbElements > kMaxArrayBytes)
        return E_OUTOFMEMORY;
    // Dropped elements must be released while the old block still contains them.
    if (newCount < oldCount)
        releaseElements(psa, newCount, oldCount);
    // Handled apart because the result of realloc with size 0 depends on the implementation.
    if (newCount == 0) {
        std::free(psa->pvData);
        psa->pvData = nullptr;
    } else if (newCount != oldCount) {
        void* p = std::realloc(psa->pvData, std::size_t(newCount) * psa->cbElements);
        if (!p)
            return E_OUTOFMEMORY;
        // realloc leaves the added part uninitialized, and stray bits there would later be freed
        // as strings or variants. Growing 4-byte elements from 3 to 5 clears 8 bytes at offset 12.
        if (newCount > oldCount)
            std::memset(static_cast<char*>(p) + std::size_t(oldCount) * psa->cbElements, 0,
                        std::size_t(newCount - oldCount) * psa->cbElements);
        psa->pvData = p;
    }
    // Also needed when the count is unchanged, since the lower bound may differ.
    psa->rgsabound[0] = *newBound;
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
    if (!ppsaOut)
        return E_INVALIDARG;
    *ppsaOut = nullptr;
    if (!psa)
        return S_OK;
    // The copy starts unlocked even if the source is locked. An injected Create failure also
    // strikes here and comes out as E_OUTOFMEMORY.
    SAFEARRAY* c = SafeArrayCreateVector(psa->vt, psa->rgsabound[0].lLbound, psa->rgsabound[0].cElements);
    if (!c)
        return E_OUTOFMEMORY;
    const ULONG n = psa->rgsabound[0].cElements;
    if (psa->vt == VT_BSTR) {
        auto* from = static_cast<BSTR*>(psa->pvData);
        auto* to = static_cast<BSTR*>(c->pvData);
        for (ULONG i = 0; i < n; ++i) {
            // Null strings stay null. The length is passed explicitly so that embedded zeros
            // survive.
            if (from[i] && !(to[i] = SysAllocStringLen(from[i], SysStringLen(from[i])))) {
                SafeArrayDestroy(c);
                return E_OUTOFMEMORY;
            }
        }
    } else if (psa->vt == VT_VARIANT) {
        auto* from = static_cast<VARIANT*>(psa->pvData);
        auto* to = static_cast<VARIANT*>(c->pvData);
        for (ULONG i = 0; i < n; ++i) {
            if (HRESULT hr = VariantCopy(&to[i], &from[i]); FAILED(hr)) {
                // Elements not yet reached are still VT_EMPTY, so destroying the partial copy
                // releases just what was copied.
                SafeArrayDestroy(c);
                return hr;
            }
        }
    } else if (n) {
        std::memcpy(c->pvData, psa->pvData, std::size_t(n) * psa->cbElements);
    }
    *ppsaOut = c;
    return S_OK;
}

namespace corvana::com {

Variant Variant::i2(SHORT v) {
    Variant r;
    r.vt = VT_I2;
    r.iVal = v;
    return r;
}
Variant Variant::i4(LONG v) {
    Variant r;
    r.vt = VT_I4;
    r.lVal = v;
    return r;
}
Variant Variant::r8(double v) {
    Variant r;
    r.vt = VT_R8;
    r.dblVal = v;
    return r;
}
Variant Variant::boolean(bool v) {
    Variant r;
    r.vt = VT_BOOL;
    // True is stored as -1, all bits set, rather than 1.
    r.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return r;
}
Variant Variant::error(SCODE v) {
    Variant r;
    r.vt = VT_ERROR;
    r.scode = v;
    return r;
}
Variant Variant::string(std::string_view utf8) {
    Variant r;
    r.bstrVal = bstrFromUtf8(utf8);
    // If the allocation fails the result stays VT_EMPTY, which is how a caller can notice it.
    if (r.bstrVal)
        r.vt = VT_BSTR;
    return r;
}
Variant Variant::array(SAFEARRAY* psa) {
    Variant r;
    // Used when psa is null: the type query then fails and leaves this value, giving a byte-array
    // variant with a null array, which VariantClear accepts.
    VARTYPE vt = VT_UI1;
    SafeArrayGetVartype(psa, &vt);
    r.vt = VT_ARRAY | vt;
    r.parray = psa;
    return r;
}

SAFEARRAY* byteArrayFrom(std::string_view bytes, LONG lowerBound) {
    // Must precede the narrowing to ULONG, which could turn an oversized length into a small one.
    if (bytes.size() > kMaxArrayBytes)
        return nullptr;
    SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, lowerBound, static_cast<ULONG>(bytes.size()));
    if (psa && !bytes.empty())
        std::memcpy(psa->pvData, bytes.data(), bytes.size());
    return psa;
}

// Reads the data without taking a lock, so injected lock failures do not affect it. An empty byte
// array gives an empty string, distinct from nullopt.
std::optional<std::string> bytesOf(SAFEARRAY* psa) {
    if (!psa || psa->cDims != 1 || psa->vt != VT_UI1)
        return std::nullopt;
    const ULONG n = psa->rgsabound[0].cElements;
    if (n == 0)
        return std::string();
    return std::string(static_cast<const char*>(psa->pvData), n);
}

void injectSafeArrayFailure(SafeArrayOp op, HRESULT hr, int skip, int times) {
    // Replaces any earlier setting for this operation, including counts not yet used up.
    t_faults[static_cast<int>(op)] = Fault{hr, skip, times};
}

void clearSafeArrayFailures() {
    // Resets the slots of the calling thread; other threads keep theirs.
    for (Fault& f : t_faults)
        f = Fault{};
}

} // namespace corvana::com
