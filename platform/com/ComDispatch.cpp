/*
 * Turns late-bound calls into calls of C++ interface methods, guided by a DispInterfaceDesc, and
 * makes such calls from the client side. checkMember validates a member's description while it is
 * being built. After that dispatchGetIDsOfNames maps names to numbers, and dispatchInvoke picks
 * the member, converts the caller's reversed arguments into DispArgs slots, runs the member's
 * thunk and carries the results back. Failure details travel through the thread's pending error
 * object into the caller's EXCEPINFO, whose texts clearExcepInfo frees later.
 */
#include "ComDispatch.h"

namespace corvana::com {

namespace {

char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive comparison of a UTF-16 name with an ASCII name.
bool nameEquals(std::u16string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // This test must precede the cast: U+0141 narrowed to a char would become 0x41 and compare
        // equal to 'A'.
        if (a[i] > 0x7F)
            return false;
        if (foldAscii(static_cast<char>(a[i])) != foldAscii(b[i]))
            return false;
    }
    return true;
}

bool nameEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    return true;
}

// A null pointer becomes an empty view, so callers can compare the result without a null check of
// their own.
std::u16string_view olestr(LPCOLESTR s) {
    if (!s)
        return {};
    std::size_t n = 0;
    while (s[n])
        ++n;
    return {s, n};
}

// Recognises the marker by which a caller leaves out an argument in the middle of the list;
// dispatchInvoke treats it like an argument that was not passed.
bool isMissing(const VARIANT& v) { return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND; }

const Variant missingMarker = Variant::missing();

// Stores `value` (of type base) into the caller's by-reference argument,
// converting to the caller's type.  The caller's old string is freed.
HRESULT writeBack(VARIANT& arg, const VARIANT& value) {
    // An argument passed by value has nowhere to store a result, which counts as success.
    if (!(arg.vt & VT_BYREF) || !arg.byref)
        return S_OK;
    const VARTYPE target = arg.vt & ~VT_BYREF;
    if (target == VT_VARIANT)
        return VariantCopy(arg.pvarVal, &value);
    Variant converted;
    // The conversion goes into a temporary first, so when it fails the caller's variable still
    // holds its old value.
    HRESULT hr = VariantChangeType(&converted, &value, 0, target);
    if (FAILED(hr))
        return hr;
    switch (target) {
    case VT_I2: *arg.piVal = converted.iVal; break;
    case VT_I4: *arg.plVal = converted.lVal; break;
    case VT_UI1: *arg.pbVal = converted.bVal; break;
    case VT_R4: *arg.pfltVal = converted.fltVal; break;
    case VT_R8: *arg.pdblVal = converted.dblVal; break;
    case VT_DATE: *arg.pdate = converted.date; break;
    case VT_BOOL: *arg.pboolVal = converted.boolVal; break;
    // Ownership of the new string passes to the caller. Without the reset to VT_EMPTY the
    // destructor of converted would free the string the caller now holds.
    case VT_BSTR:
        SysFreeString(*arg.pbstrVal);
        *arg.pbstrVal = converted.bstrVal;
        converted.vt = VT_EMPTY; // moved
        break;
    default: return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

// Overwrites e without freeing texts it may already hold, so it must not carry live strings. The
// texts stored here belong to the caller afterwards.
void fillExcepInfo(EXCEPINFO* e, HRESULT hr, IUnknown* object, REFIID itf) {
    std::memset(e, 0, sizeof *e);
    e->scode = hr;
    ComPtr<ISupportErrorInfo> support;
    // The pending error object is taken only if the object vouches for this interface; otherwise
    // it could stem from an unrelated earlier call. The comparison is with S_OK because S_FALSE,
    // the answer for "not supported", is also a success code.
    if (!object || FAILED(object->QueryInterface(IID_ISupportErrorInfo, support.putVoid())) ||
        support->InterfaceSupportsErrorInfo(itf) != S_OK)
        return;
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.put()) != S_OK)
        return;
    info->GetSource(&e->bstrSource);
    info->GetDescription(&e->bstrDescription);
    info->GetHelpFile(&e->bstrHelpFile);
    info->GetHelpContext(&e->dwHelpContext);
}

} // namespace

// Returns the first member with this id that shares at least one kind bit. A property's get and
// put can have the same DISPID, so the id alone does not settle which one is meant. The pointer
// leads into members and dangles if that vector changes.
const DispMemberDesc* DispInterfaceDesc::find(DISPID id, WORD invkind) const {
    for (const DispMemberDesc& m : members)
        if (m.dispid == id && (m.invkind & invkind))
            return &m;
    return nullptr;
}

const DispMemberDesc* DispInterfaceDesc::findByName(std::string_view name, WORD invkind) const {
    for (const DispMemberDesc& m : members)
        if (nameEquals(name, m.name) && (m.invkind & invkind))
            return &m;
    return nullptr;
}

namespace detail {

void checkMember(DispMemberDesc& m, const VARTYPE* signature, std::size_t arity) {
    // Throws, so the checks below can rely on those before them; the loop, for instance, indexes
    // params up to arity only because the counts were found equal.
    auto fail = [&](const std::string& why) {
        throw std::logic_error(std::string("automation member ") + m.name + ": " + why);
    };
    if (m.params.size() != arity)
        fail("the description lists " + std::to_string(m.params.size()) + " parameters, the method takes " +
             std::to_string(arity));
    bool optionalSeen = false;
    for (std::size_t i = 0; i < arity; ++i) {
        DispParamDesc& p = m.params[i];
        const VARTYPE sig = signature[i];
        if (sig == VT_EMPTY)
            fail(std::string("parameter ") + p.name + " has no automation type");
        // An explicit type may refine the signature's but not replace it, since the bits are
        // passed to the method unchanged. By-reference comes from the signature alone: VT_BOOL
        // given for a SHORT* parameter ends up as VT_BYREF | VT_BOOL.
        if (p.vt != VT_EMPTY) {
            const VARTYPE base = sig & ~VT_BYREF;
            const VARTYPE want = p.vt & ~VT_BYREF;
            const bool refines = (base == VT_I2 && want == VT_BOOL) || (base == VT_R8 && want == VT_DATE) ||
                                 base == want;
            if (!refines)
                fail(std::string("parameter ") + p.name + " is declared with another type than the method's");
            p.vt = static_cast<VARTYPE>((sig & VT_BYREF) | want);
        } else {
            p.vt = sig;
        }
        const bool byref = (sig & VT_BYREF) != 0;
        if ((p.flags & PARAMFLAG_FOUT) && !byref)
            fail(std::string("out parameter ") + p.name + " must be a pointer");
        // dispatchInvoke and hasRetval look for the return value in the last parameter and nowhere
        // else.
        if ((p.flags & PARAMFLAG_FRETVAL) && (i + 1 != arity || !(p.flags & PARAMFLAG_FOUT)))
            fail(std::string("retval parameter ") + p.name + " must be the last and an out parameter");
        // Positional arguments can be dropped from the end only, so a required parameter may not
        // follow an optional one. The retval is exempt because the caller does not pass it as an
        // argument.
        if (p.flags & PARAMFLAG_FOPT)
            optionalSeen = true;
        else if (optionalSeen && !(p.flags & PARAMFLAG_FRETVAL))
            fail(std::string("parameter ") + p.name + " follows an optional one");
    }
}

} // namespace detail

HRESULT dispatchGetIDsOfNames(const DispInterfaceDesc& desc, REFIID riid, LPOLESTR* names, UINT cNames,
                              DISPID* ids) {
    if (!(riid == IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    if (cNames == 0)
        return S_OK;
    if (!names || !ids)
        return E_INVALIDARG;
    // Gives each output a defined value even when the member is not found, and serves the search
    // below as the "not found yet" mark.
    for (UINT i = 0; i < cNames; ++i)
        ids[i] = DISPID_UNKNOWN;
    const std::u16string_view member = olestr(names[0]);
    const DispMemberDesc* found = nullptr;
    for (const DispMemberDesc& m : desc.members)
        if (nameEquals(member, m.name)) {
            found = &m;
            break;
        }
    if (!found)
        return DISP_E_UNKNOWNNAME;
    ids[0] = found->dispid;
    HRESULT hr = S_OK;
    // Parameter names: their position, searched in every member of that name
    // (a property's get and put may name them differently).
    for (UINT i = 1; i < cNames; ++i) {
        const std::u16string_view param = olestr(names[i]);
        for (const DispMemberDesc& m : desc.members) {
            if (m.dispid != found->dispid)
                continue;
            // The first match wins, so a name used by both get and put yields the position in
            // whichever is listed first. An unknown name does not stop the loop: the others are
            // still resolved, and the call reports DISP_E_UNKNOWNNAME.
            for (std::size_t k = 0; k < m.params.size() && ids[i] == DISPID_UNKNOWN; ++k)
                if (nameEquals(param, m.params[k].name))
                    ids[i] = static_cast<DISPID>(k);
        }
        if (ids[i] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

// Runs in four stages: check the request and choose the member, fill one slot per parameter, call
// the method, then deliver out values, errors and the result. A return before the call leaves the
// caller's by-reference arguments and result untouched.
HRESULT dispatchInvoke(const DispInterfaceDesc& desc, const std::type_info& itfType, void* itf,
                       IUnknown* object, DISPID id, REFIID riid, WORD flags, DISPPARAMS* params,
                       VARIANT* result, EXCEPINFO* excep, UINT* argErr) {
    if (!(riid == IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    if (!params)
        return E_INVALIDARG;
    if (params->cArgs && !params->rgvarg)
        return E_INVALIDARG;
    if (params->cNamedArgs > params->cArgs || (params->cNamedArgs && !params->rgdispidNamedArgs))
        return E_INVALIDARG;
    // Put bits take precedence over the others. Callers may combine method and get: flags 0x3 give
    // kind 0x3, which matches either sort of member. With none of these bits set, kind is 0 and no
    // member matches.
    const WORD kind = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))
                          ? WORD(flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))
                          : WORD(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET));
    const DispMemberDesc* m = desc.find(id, kind);
    if (!m || !m->invoke)
        return DISP_E_MEMBERNOTFOUND;
    // The thunk casts the void pointer straight back to the interface class, with no adjustment or
    // check, so itf has to point to exactly that type.
    if (m->owner && *m->owner != itfType)
        return E_UNEXPECTED; // the description was built from another interface's methods

    const bool put = (m->invkind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    const std::size_t declared = m->params.size();
    const std::size_t visible = declared - (m->hasRetval() ? 1 : 0);

    // Positional arguments fill the parameters from the first; a property
    // put's value comes as the one named argument DISPID_PROPERTYPUT.
    if (put) {
        if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return params->cNamedArgs ? DISP_E_NONAMEDARGS : DISP_E_PARAMNOTOPTIONAL;
    } else if (params->cNamedArgs) {
        return DISP_E_NONAMEDARGS;
    }
    const std::size_t positional = params->cArgs - params->cNamedArgs;
    const std::size_t positionalSlots = put ? visible - 1 : visible;
    // For a put without visible parameters, visible - 1 wraps around to a huge number and the
    // first test cannot fire; the second one catches that case.
    if (positional > positionalSlots || (put && visible == 0))
        return DISP_E_BADPARAMCOUNT;

    // The caller's argument for parameter i, or null when left out.
    auto argFor = [&](std::size_t i) -> VARIANT* {
        if (put && i == visible - 1)
            return &params->rgvarg[0];
        if (i < positional)
            return &params->rgvarg[params->cArgs - 1 - i];
        return nullptr;
    };
    auto argIndex = [&](std::size_t i) -> UINT {
        return put && i == visible - 1 ? 0 : static_cast<UINT>(params->cArgs - 1 - i);
    };

    DispArgs args(declared);
    std::vector<VARIANT*> writeBacks(declared, nullptr); // caller's by-reference args to update
    for (std::size_t i = 0; i < declared; ++i) {
        const DispParamDesc& p = m->params[i];
        DispArgs::Slot& slot = args.slot(i);
        const bool retval = (p.flags & PARAMFLAG_FRETVAL) != 0;
        const bool out = (p.flags & PARAMFLAG_FOUT) != 0;
        VARIANT* arg = retval ? nullptr : argFor(i);
        const bool omitted = !arg || isMissing(*arg);
        // A required parameter fails either way, but with a different code: one for an explicit
        // "missing" marker, another for a list that is too short.
        if (!retval && omitted && !(p.flags & PARAMFLAG_FOPT))
            return arg ? DISP_E_PARAMNOTOPTIONAL : DISP_E_BADPARAMCOUNT;

        // The declared base type of the parameter.
        VARTYPE base = p.vt & ~VT_BYREF;
        if (out) {
            // Out parameters are by reference; their storage is our slot
            // unless the caller's reference has exactly the declared type.
            if (base == VT_VARIANT) {
                if (arg && arg->vt == (VT_BYREF | VT_VARIANT) && arg->pvarVal) {
                    slot.ptr = arg->pvarVal;
                } else {
                    if (arg && !omitted && (p.flags & PARAMFLAG_FIN))
                        VariantCopyInd(&slot.local, arg);
                    else if (omitted && (p.flags & PARAMFLAG_FIN))
                        VariantCopy(&slot.local, &missingMarker); // left out, as for a by-value VARIANT
                    slot.ptr = static_cast<VARIANT*>(&slot.local);
                    if (arg && (arg->vt & VT_BYREF))
                        writeBacks[i] = arg;
                }
                continue;
            }
            // With an exact type match the method writes straight into the caller's variable, so
            // no write-back is needed.
            if (arg && arg->vt == (VT_BYREF | base) && arg->byref) {
                slot.ptr = arg->byref;
                continue;
            }
            if (arg && !omitted && (p.flags & PARAMFLAG_FIN)) {
                HRESULT hr = VariantChangeType(&slot.local, arg, 0, base);
                if (FAILED(hr)) {
                    if (argErr)
                        *argErr = argIndex(i);
                    return hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
                }
            }
            slot.local.vt = base; // storage of the declared type (zero when not passed in)
            slot.ptr = &slot.local.lVal;
            // The types differ here. If the caller passes a LONG by reference for a SHORT*
            // parameter, the method writes a VT_I2 into the slot, and writeBack later widens it to
            // VT_I4 and stores it. A by-value argument gets nothing back.
            if (arg && (arg->vt & VT_BYREF))
                writeBacks[i] = arg;
            continue;
        }

        // In parameters, by value.
        if (base == VT_VARIANT) {
            // This is a shallow copy that the slot does not own: strings and references inside
            // still belong to the caller and are not freed with the slot.
            slot.useBorrowed = true;
            if (arg)
                slot.borrowed = *arg; // as the caller gave it, references included
            else {
                VariantInit(&slot.borrowed);
                slot.borrowed.vt = VT_ERROR;
                slot.borrowed.scode = DISP_E_PARAMNOTFOUND;
            }
            continue;
        }
        if (omitted) {
            slot.local.vt = VT_EMPTY; // zero of the type; a null string
            continue;
        }
        // A LONG of 70000 for a SHORT parameter, for example, gives DISP_E_OVERFLOW, which is
        // passed on; other conversion failures are reported as a type mismatch. argErr receives
        // the index in the reversed rgvarg, not the parameter's position.
        HRESULT hr = VariantChangeType(&slot.local, arg, 0, base);
        if (FAILED(hr)) {
            if (argErr)
                *argErr = argIndex(i);
            return hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
        }
    }

    const HRESULT hr = m->invoke(itf, args);

    // Out values reach by-reference arguments of another type whatever the
    // result (a method may hand back what it got before failing).
    for (std::size_t i = 0; i < declared; ++i) {
        if (!writeBacks[i])
            continue;
        DispArgs::Slot& slot = args.slot(i);
        const VARTYPE base = m->params[i].vt & ~VT_BYREF;
        if (base == VT_VARIANT) {
            writeBack(*writeBacks[i], slot.local);
        } else {
            slot.local.vt = base;
            writeBack(*writeBacks[i], slot.local);
        }
    }

    // The result argument stays as it was on failure. With excep given, the method's own code
    // moves to excep->scode and the call returns DISP_E_EXCEPTION instead.
    if (FAILED(hr)) {
        if (!excep)
            return hr; // the error information stays with the thread
        fillExcepInfo(excep, hr, object, desc.iid);
        return DISP_E_EXCEPTION;
    }
    if (m->hasRetval()) {
        DispArgs::Slot& slot = args.slot(declared - 1);
        const VARTYPE base = m->params.back().vt & ~VT_BYREF;
        if (result) {
            // Frees the old content, so result must come in as an initialised VARIANT.
            VariantClear(result);
            if (base == VT_VARIANT) {
                std::memcpy(result, &slot.local, sizeof(VARIANT)); // moved out of the slot
            } else {
                slot.local.vt = base;
                std::memcpy(result, &slot.local, sizeof(VARIANT));
            }
            // The bytes were copied without duplicating strings, so the slot has to forget them;
            // otherwise its destructor would free what result now owns.
            VariantInit(&slot.local);
        } else if (base != VT_VARIANT) {
            slot.local.vt = base; // so the slot frees a returned string
        }
    } else if (result) {
        VariantClear(result);
    }
    return hr;
}

HRESULT invokeByName(IDispatch* disp, std::string_view name, WORD flags, std::vector<Variant> args,
                     VARIANT* result, EXCEPINFO* excep) {
    if (!disp)
        return E_POINTER;
    std::u16string wide = utf8ToUtf16(name);
    LPOLESTR names[] = {wide.data()};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = disp->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(hr))
        return hr;
    // Reversing also puts the last argument, which for a put is the new value, at rgvarg[0], where
    // the single named argument is expected. A put with no arguments would announce one named
    // argument out of zero, which dispatchInvoke refuses with E_INVALIDARG.
    std::vector<VARIANT> reversed; // borrowed from args, which live until the call returns
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        reversed.push_back(*it);
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS dp{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        dp.rgdispidNamedArgs = &putId;
        dp.cNamedArgs = 1;
    }
    UINT argErr = 0;
    return disp->Invoke(id, IID_NULL, 0, flags, &dp, result, excep, &argErr);
}

// Zeroing the struct makes a second call harmless, because SysFreeString ignores null.
void clearExcepInfo(EXCEPINFO* e) {
    if (!e)
        return;
    SysFreeString(e->bstrSource);
    SysFreeString(e->bstrDescription);
    SysFreeString(e->bstrHelpFile);
    std::memset(e, 0, sizeof *e);
}

} // namespace corvana::com
