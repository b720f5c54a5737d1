#pragma once
// Late binding: IDispatch, and its implementation from a static description
// of an interface (names, DISPIDs, invoke kinds, parameters, help texts).
//
// A server describes each dual interface once:
//
//   const DispInterfaceDesc& iioDesc() {
//       static const DispInterfaceDesc d{"IIo", IIo::iid, "Methods to ...", 0x10022, {
//           dispMethod<&IIo::ibwrt>("ibwrt", 1, {{"ud"}, {"Str"}}, "Writes a string ...", 0x10107),
//           dispMethod<&IIo::ibwrtf>("ibwrtf", 3, {{"ud"}, {"fileName"}, {"pCount", PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}}, ...),
//       }};
//       return d;
//   }
//
// and derives its object from DispatchImpl<IIo, iioDesc>, which answers
// GetIDsOfNames and Invoke from that description.  Parameter types come from
// the method's signature (SHORT -> VT_I2, LONG -> VT_I4, BSTR, VARIANT,
// double, pointers -> by reference); a SHORT that is an automation boolean is
// marked with VT_BOOL in its parameter entry.
#include "ComErrorInfo.h"
#include "ComVariant.h"

#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

struct ITypeInfo; // not offered: descriptions are read through corvana::com

struct DISPPARAMS {
    VARIANTARG* rgvarg;          // arguments in reverse order
    DISPID* rgdispidNamedArgs;   // DISPIDs of the named arguments (the first cNamedArgs of rgvarg)
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};

inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;

inline constexpr USHORT PARAMFLAG_NONE = 0;
inline constexpr USHORT PARAMFLAG_FIN = 0x1;
inline constexpr USHORT PARAMFLAG_FOUT = 0x2;
inline constexpr USHORT PARAMFLAG_FLCID = 0x4;
inline constexpr USHORT PARAMFLAG_FRETVAL = 0x8;
inline constexpr USHORT PARAMFLAG_FOPT = 0x10;

inline constexpr IID IID_NULL{};

struct IDispatch : IUnknown {
    static constexpr IID iid = corvana::com::guid("00020400-0000-0000-C000-000000000046");
    virtual HRESULT GetTypeInfoCount(UINT* pctinfo) = 0;
    virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                  DISPID* rgDispId) = 0;
    virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                           DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                           UINT* puArgErr) = 0;

protected:
    ~IDispatch() = default;
};
inline constexpr IID IID_IDispatch = IDispatch::iid;

namespace corvana::com {

class DispArgs;

struct DispParamDesc {
    const char* name = "";
    USHORT flags = PARAMFLAG_FIN;
    VARTYPE vt = VT_EMPTY; // filled from the signature; give VT_BOOL/VT_DATE to refine SHORT/double
};

struct DispMemberDesc {
    const char* name = "";
    DISPID dispid = 0;
    WORD invkind = DISPATCH_METHOD;
    std::vector<DispParamDesc> params; // in declaration order, the retval last
    const char* helpString = "";
    DWORD helpContext = 0;
    HRESULT (*invoke)(void* itf, DispArgs& args) = nullptr;
    const std::type_info* owner = nullptr; // the interface the member belongs to

    bool hasRetval() const { return !params.empty() && (params.back().flags & PARAMFLAG_FRETVAL); }
};

struct DispInterfaceDesc {
    const char* name = "";
    IID iid{};
    const char* helpString = "";
    DWORD helpContext = 0;
    std::vector<DispMemberDesc> members;

    const DispMemberDesc* find(DISPID id, WORD invkind) const;
    const DispMemberDesc* findByName(std::string_view name, WORD invkind) const; // case-insensitive
};

// Generic parts of IDispatch over a description (used by DispatchImpl).
HRESULT dispatchGetIDsOfNames(const DispInterfaceDesc& desc, REFIID riid, LPOLESTR* names, UINT cNames,
                              DISPID* ids);
HRESULT dispatchInvoke(const DispInterfaceDesc& desc, const std::type_info& itfType, void* itf,
                       IUnknown* object, DISPID id, REFIID riid, WORD flags, DISPPARAMS* params,
                       VARIANT* result, EXCEPINFO* excep, UINT* argErr);

// The arguments of one call, converted to the declared types.
class DispArgs {
public:
    struct Slot {
        Variant local;          // the value (owned) or the storage of an out parameter
        VARIANT borrowed{};     // a VARIANT-by-value argument, passed as the caller gave it
        bool useBorrowed = false;
        void* ptr = nullptr;    // for by-reference parameters: where the callee writes
    };
    explicit DispArgs(std::size_t n) : m_slots(n) {}
    Slot& slot(std::size_t i) { return m_slots[i]; }
    std::size_t size() const { return m_slots.size(); }

    template <class T>
    T get(std::size_t i);

private:
    std::vector<Slot> m_slots;
};

namespace detail {

template <class T>
struct VtOf {
    static constexpr VARTYPE vt = VT_EMPTY; // not an automation type
};
template <> struct VtOf<SHORT> { static constexpr VARTYPE vt = VT_I2; };
template <> struct VtOf<LONG> { static constexpr VARTYPE vt = VT_I4; };
template <> struct VtOf<BYTE> { static constexpr VARTYPE vt = VT_UI1; };
template <> struct VtOf<float> { static constexpr VARTYPE vt = VT_R4; };
template <> struct VtOf<double> { static constexpr VARTYPE vt = VT_R8; };
template <> struct VtOf<BSTR> { static constexpr VARTYPE vt = VT_BSTR; };
template <> struct VtOf<VARIANT> { static constexpr VARTYPE vt = VT_VARIANT; };
template <> struct VtOf<IUnknown*> { static constexpr VARTYPE vt = VT_UNKNOWN; };
template <> struct VtOf<IDispatch*> { static constexpr VARTYPE vt = VT_DISPATCH; };
template <class T>
struct VtOf<T*> {
    static constexpr VARTYPE vt = VtOf<T>::vt == VT_EMPTY ? VT_EMPTY : VARTYPE(VT_BYREF | VtOf<T>::vt);
};

template <class F>
struct MemberFn;
template <class C, class... A>
struct MemberFn<HRESULT (C::*)(A...)> {
    using Class = C;
    static constexpr std::size_t arity = sizeof...(A);
    static constexpr VARTYPE vts[sizeof...(A) + 1] = {VtOf<A>::vt..., VT_EMPTY};
    template <std::size_t... I>
    static HRESULT call(HRESULT (C::*m)(A...), void* self, DispArgs& a, std::index_sequence<I...>) {
        return (static_cast<C*>(self)->*m)(a.template get<A>(I)...);
    }
};

template <auto Method>
HRESULT thunk(void* self, DispArgs& args) {
    using F = MemberFn<decltype(Method)>;
    return F::call(Method, self, args, std::make_index_sequence<F::arity>{});
}

// Checks the description against the signature and fills in the types.
void checkMember(DispMemberDesc& m, const VARTYPE* signature, std::size_t arity);

} // namespace detail

template <class T>
T DispArgs::get(std::size_t i) {
    Slot& s = m_slots[i];
    if constexpr (std::is_same_v<T, VARIANT>) {
        return s.useBorrowed ? s.borrowed : static_cast<VARIANT&>(s.local);
    } else if constexpr ((detail::VtOf<T>::vt & VT_BYREF) != 0) {
        return static_cast<T>(s.ptr);
    } else {
        T v;
        std::memcpy(&v, &s.local.lVal, sizeof v); // every union member starts here
        return v;
    }
}

// One member of a description, typed from the interface method `Method`
// (a pointer to a member of the interface itself, e.g. &IIo::ibwrt).
template <auto Method>
DispMemberDesc dispMember(WORD invkind, const char* name, DISPID id, std::initializer_list<DispParamDesc> params,
                          const char* helpString = "", DWORD helpContext = 0) {
    using F = detail::MemberFn<decltype(Method)>;
    DispMemberDesc m;
    m.name = name;
    m.dispid = id;
    m.invkind = invkind;
    m.params.assign(params.begin(), params.end());
    m.helpString = helpString;
    m.helpContext = helpContext;
    m.invoke = &detail::thunk<Method>;
    m.owner = &typeid(typename F::Class);
    detail::checkMember(m, F::vts, F::arity); // throws std::logic_error on a mismatch
    return m;
}
template <auto Method>
DispMemberDesc dispMethod(const char* name, DISPID id, std::initializer_list<DispParamDesc> params,
                          const char* helpString = "", DWORD helpContext = 0) {
    return dispMember<Method>(DISPATCH_METHOD, name, id, params, helpString, helpContext);
}
template <auto Method>
DispMemberDesc dispPropGet(const char* name, DISPID id, std::initializer_list<DispParamDesc> params,
                           const char* helpString = "", DWORD helpContext = 0) {
    return dispMember<Method>(DISPATCH_PROPERTYGET, name, id, params, helpString, helpContext);
}
// A property put: the new value is the last parameter.
template <auto Method>
DispMemberDesc dispPropPut(const char* name, DISPID id, std::initializer_list<DispParamDesc> params,
                           const char* helpString = "", DWORD helpContext = 0) {
    return dispMember<Method>(DISPATCH_PROPERTYPUT, name, id, params, helpString, helpContext);
}

// IDispatch of interface Itf, answered from the description Desc().
template <class Itf, const DispInterfaceDesc& (*Desc)()>
class DispatchImpl : public Itf {
public:
    HRESULT GetTypeInfoCount(UINT* pctinfo) override {
        if (!pctinfo)
            return E_INVALIDARG;
        *pctinfo = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
        if (ppTInfo)
            *ppTInfo = nullptr;
        return DISP_E_BADINDEX;
    }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT cNames, LCID, DISPID* ids) override {
        return dispatchGetIDsOfNames(Desc(), riid, names, cNames, ids);
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, UINT* argErr) override {
        Itf* self = this;
        return dispatchInvoke(Desc(), typeid(Itf), static_cast<void*>(self), self, id, riid, flags, params,
                              result, excep, argErr);
    }

protected:
    ~DispatchImpl() = default;
};

// Client side: late-bound calls by name, arguments in declaration order.
// Returns the Invoke result; excep (when given) receives the error details.
HRESULT invokeByName(IDispatch* disp, std::string_view name, WORD flags, std::vector<Variant> args,
                     VARIANT* result, EXCEPINFO* excep = nullptr);
// Frees the texts of an EXCEPINFO and zeroes it.
void clearExcepInfo(EXCEPINFO* e);

} // namespace corvana::com
