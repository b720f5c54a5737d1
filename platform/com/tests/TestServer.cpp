// A small in-process server: one aggregatable class with a dual interface,
// error information and one event interface.
#include "TestServer.h"

#include "ComRegistry.h"
#include "ComServer.h"

#include <map>

using namespace corvana::com;

namespace {

// The one count behind this library's lifetime: Calc hands it out through serverModule, and the
// unload check and the object count exported below both read it.
ServerModule g_module;

// Declared ahead because Calc's base class takes the function as a template argument, while its
// body can wait until after the class.
const DispInterfaceDesc& calcDesc();

class Calc : public DispatchImpl<ICalc, calcDesc>, public ISupportErrorInfo, public IEventSource {
public:
    static ServerModule& serverModule() { return g_module; }

    // Maps an interface id to the matching base pointer, or null for an unknown one. IUnknown goes
    // through ICalc because several bases derive from it: a direct cast would be ambiguous, and
    // COM identity needs the same pointer on each query.
    void* interfaceFor(REFIID riid) {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == ICalc::iid)
            return static_cast<ICalc*>(this);
        if (riid == IID_ISupportErrorInfo)
            return static_cast<ISupportErrorInfo*>(this);
        if (riid == IEventSource::iid)
            return static_cast<IEventSource*>(this);
        return nullptr;
    }

    HRESULT put_Offset(SHORT index, LONG value) override {
        // Stored before the event fires, so a sink that reads the offset back from inside Changed
        // gets the new value. What the sinks return is dropped.
        m_offsets[index] = value;
        m_events.fire([&](ICalcEvents* s) { s->Changed(index, value); });
        return S_OK;
    }
    // An index that was never written reads as 0 with S_OK, since the map lookup inserts a zero
    // entry for it.
    HRESULT get_Offset(SHORT index, LONG* value) override {
        if (!value)
            return E_POINTER;
        *value = m_offsets[index];
        return S_OK;
    }
    HRESULT Read(SHORT ud, VARIANT* pCount, VARIANT_BOOL binary, VARIANT* pVar) override {
        if (!pCount || !pVar)
            return E_POINTER;
        // Noted before the type is checked, so a count of a type that Read goes on to refuse is
        // still reported by get_LastCountType.
        m_lastCountType = pCount->vt;
        LONG count = 0;
        // Accepts a 32-bit or 16-bit count. An empty variant or an error variant, which is how
        // automation passes an omitted optional argument, leaves count at 0 and so picks the
        // default below.
        if (pCount->vt == VT_I4)
            count = pCount->lVal;
        else if (pCount->vt == VT_I2)
            count = pCount->iVal;
        else if (pCount->vt != VT_EMPTY && pCount->vt != VT_ERROR)
            return E_INVALIDARG;
        if (count == 0)
            count = 5; // the default size
        // The letter depends on ud: ud 2 with a count of 3 gives "ccc".
        std::string data(static_cast<std::size_t>(count), static_cast<char>('a' + ud));
        VariantClear(pVar);
        if (binary) {
            pVar->vt = VT_ARRAY | VT_UI1;
            pVar->parray = byteArrayFrom(data);
        } else {
            pVar->vt = VT_BSTR;
            pVar->bstrVal = bstrFromUtf8(data);
        }
        // The count goes back as VT_I4 whatever type it came in as: a VT_I2 of 3 returns as a
        // VT_I4 of 3, an omitted one as 5. This must follow the reading of the count above, as it
        // wipes the caller's value.
        VariantClear(pCount);
        pCount->vt = VT_I4;
        pCount->lVal = count;
        return S_OK;
    }
    HRESULT Split(BSTR text, LONG* pCount, BSTR* pHead) override {
        if (!pCount || !pHead)
            return E_POINTER;
        std::u16string_view v = view(text);
        // Clamps the head to the text: "hello" with a count of 2 gives "he" and leaves 3, a count
        // of 9 gives the whole word and leaves 0, and a negative count gives an empty head and
        // leaves 5.
        const std::size_t n = std::min<std::size_t>(v.size(), *pCount < 0 ? 0 : std::size_t(*pCount));
        *pHead = SysAllocStringLen(v.data(), static_cast<UINT>(n));
        *pCount = static_cast<LONG>(v.size() - n); // what is left
        return S_OK;
    }
    HRESULT get_LastCountType(SHORT* vt) override {
        *vt = static_cast<SHORT>(m_lastCountType);
        return S_OK;
    }
    // The caller gets its own code back as the result, while the description travels separately in
    // the thread's error slot together with the interface id, the ProgID and help context 0x30007.
    HRESULT Fail(LONG code, BSTR description) override {
        return setErrorInfo(code, ErrorDetails{ICalc::iid, kTestCalcProgId, toUtf8(description), "Calc.hlp",
                                               0x30000u + 7});
    }

    // Clients ask this before relying on the thread's error information, so it says yes only for
    // ICalc, the interface whose id Fail puts into the details.
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override { return riid == ICalc::iid ? S_OK : S_FALSE; }

    // Just one event interface is offered; another id is refused before the sink list is touched.
    // The cookie filled in here is what Unadvise needs later.
    HRESULT Advise(REFIID sinkIid, IUnknown* sink, DWORD* cookie) override {
        if (!(sinkIid == ICalcEvents::iid))
            return CONNECT_E_NOCONNECTION;
        return m_events.advise(sink, cookie);
    }
    HRESULT Unadvise(REFIID sinkIid, DWORD cookie) override {
        if (!(sinkIid == ICalcEvents::iid))
            return CONNECT_E_NOCONNECTION;
        return m_events.unadvise(cookie);
    }

protected:
    // Not public, so outside code cannot delete the object directly and has to go through its
    // reference count.
    ~Calc() = default;

private:
    std::map<SHORT, LONG> m_offsets;
    VARTYPE m_lastCountType = VT_EMPTY;
    EventSinks<ICalcEvents> m_events;
};

const DispInterfaceDesc& calcDesc() {
    // Built on the first call and kept from then on, so callers may hold the reference. Each
    // parameter list follows the order of the C++ signature. The two Offset entries share id 1 and
    // differ only in being a put or a get, so a late-bound call has to say which it wants.
    static const DispInterfaceDesc d{
        "ICalc", ICalc::iid, "A small test interface.", 0x100,
        {
            dispPropPut<&ICalc::put_Offset>("Offset", 1, {{"index"}, {"value"}}, "Sets an offset.", 0x101),
            dispPropGet<&ICalc::get_Offset>("Offset", 1, {{"index"}, {"value", PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}},
                                            "Reads an offset.", 0x101),
            dispMethod<&ICalc::Read>("Read", 2,
                                     {{"ud"},
                                      {"pCount", PARAMFLAG_FIN | PARAMFLAG_FOUT | PARAMFLAG_FOPT},
                                      {"binary", PARAMFLAG_FIN | PARAMFLAG_FOPT, VT_BOOL},
                                      {"pVar", PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}},
                                     "Reads a string or a byte array.", 0x102),
            dispMethod<&ICalc::Split>("Split", 3,
                                      {{"text"}, {"pCount", PARAMFLAG_FIN | PARAMFLAG_FOUT}, {"pHead", PARAMFLAG_FOUT}},
                                      "Splits off a head.", 0x103),
            dispMethod<&ICalc::Fail>("Fail", 4, {{"code"}, {"description"}}, "Fails.", 0x104),
            dispPropGet<&ICalc::get_LastCountType>("LastCountType", 5, {{"vt", PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}}),
        }};
    return d;
}

const char* const kDescription = "Corvana test calculator";

} // namespace

// Looks the class id up in a table that pairs it with its factory function; another class in this
// library would need its own row here.
CORVANA_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    static const ClassEntry classes[] = {{CLSID_TestCalc, &ClassFactory<Calc, true>::create}};
    return getClassObject(classes, clsid, riid, ppv);
}

CORVANA_COM_EXPORT HRESULT DllCanUnloadNow() { return g_module.canUnloadNow(); }

CORVANA_COM_EXPORT long TestServerObjectCount() { return g_module.count(); }

CORVANA_COM_EXPORT HRESULT DllRegisterServer() {
    // Found from the address of this very function, so the registered path is that of the library
    // actually loaded, wherever it lies.
    const std::string path = modulePath(reinterpret_cast<const void*>(&DllRegisterServer));
    const std::string clsid = guidToString(CLSID_TestCalc);
    return registry::update([&](registry::Store& s) {
        s.setValue(kTestCalcProgId, "", kDescription);
        // Activation by name follows this chain: the ProgID gives the class id, and the key under
        // CLSID gives the library path in InprocServer32.
        s.setValue(std::string(kTestCalcProgId) + "\\CLSID", "", clsid);
        s.setValue(kTestCalcIndependentProgId, "", kDescription);
        s.setValue(std::string(kTestCalcIndependentProgId) + "\\CLSID", "", clsid);
        s.setValue(std::string(kTestCalcIndependentProgId) + "\\CurVer", "", kTestCalcProgId);
        const std::string key = "CLSID\\" + clsid;
        s.setValue(key, "", kDescription);
        s.setValue(key + "\\ProgID", "", kTestCalcProgId);
        s.setValue(key + "\\VersionIndependentProgID", "", kTestCalcIndependentProgId);
        s.setValue(key + "\\InprocServer32", "", path);
        s.setValue(key + "\\InprocServer32", "ThreadingModel", "Apartment");
        registry::registerTypeLib(s, {LIBID_TestCalc, "1.0", "Test 1.0 Type Library", path, "", {{ICalc::iid, "ICalc"}}});
    });
}

// Removes the three trees and the type library entry that DllRegisterServer writes. Keys added
// there outside these trees must be removed here too.
CORVANA_COM_EXPORT HRESULT DllUnregisterServer() {
    return registry::update([&](registry::Store& s) {
        s.deleteTree(kTestCalcProgId);
        s.deleteTree(kTestCalcIndependentProgId);
        s.deleteTree("CLSID\\" + guidToString(CLSID_TestCalc));
        registry::unregisterTypeLib(s, {LIBID_TestCalc, "1.0", "", "", "", {{ICalc::iid, "ICalc"}}});
    });
}
