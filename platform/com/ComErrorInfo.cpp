/*
 * Implements the per-thread error slot and the object that travels through it. A failing method
 * fills an ErrorObject through ICreateErrorInfo and stores it with SetErrorInfo; GetErrorInfo then
 * moves it out to the caller, who reads it through IErrorInfo. setErrorInfo and readErrorInfo wrap
 * the two ends of that path with an ErrorDetails struct of UTF-8 texts.
 */
#include "ComErrorInfo.h"

#include <new>

namespace {

using corvana::com::Bstr;
using corvana::com::ComPtr;

class ErrorObject final : public IErrorInfo, public ICreateErrorInfo {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        // Both bases contain an IUnknown, so a request for IUnknown has to take the same branch
        // whichever interface it came through; COM compares these pointers to tell whether two
        // interfaces belong to one object.
        if (riid == IID_IUnknown || riid == IID_IErrorInfo)
            *ppv = static_cast<IErrorInfo*>(this);
        else if (riid == IID_ICreateErrorInfo)
            *ppv = static_cast<ICreateErrorInfo*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // The count is kept in a local because the member no longer exists after delete.
        const ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }

    HRESULT GetGUID(GUID* p) override {
        if (!p)
            return E_INVALIDARG;
        *p = m_guid;
        return S_OK;
    }
    HRESULT GetSource(BSTR* p) override { return copyOut(m_source, p); }
    HRESULT GetDescription(BSTR* p) override { return copyOut(m_description, p); }
    HRESULT GetHelpFile(BSTR* p) override { return copyOut(m_helpFile, p); }
    HRESULT GetHelpContext(DWORD* p) override {
        if (!p)
            return E_INVALIDARG;
        *p = m_helpContext;
        return S_OK;
    }

    HRESULT SetGUID(REFGUID g) override {
        m_guid = g;
        return S_OK;
    }
    HRESULT SetSource(LPCOLESTR s) override { return copyIn(m_source, s); }
    HRESULT SetDescription(LPCOLESTR s) override { return copyIn(m_description, s); }
    HRESULT SetHelpFile(LPCOLESTR s) override { return copyIn(m_helpFile, s); }
    HRESULT SetHelpContext(DWORD c) override {
        m_helpContext = c;
        return S_OK;
    }

private:
    // Hands out a fresh copy that the caller must free. A text that was not set comes back as null
    // with S_OK, so a null result means lack of memory only when the source is not null.
    static HRESULT copyOut(const Bstr& from, BSTR* to) {
        if (!to)
            return E_INVALIDARG;
        *to = from.isNull() ? nullptr : SysAllocStringLen(from.get(), from.length());
        return (*to || from.isNull()) ? S_OK : E_OUTOFMEMORY;
    }
    // Allocates before assigning, so a failure keeps the old text. Passing null clears the text.
    static HRESULT copyIn(Bstr& to, LPCOLESTR s) {
        BSTR n = SysAllocString(s);
        if (s && !n)
            return E_OUTOFMEMORY;
        to = Bstr::adopt(n);
        return S_OK;
    }

    // Starts at 1, the reference CreateErrorInfo hands to its caller without a further AddRef.
    std::atomic<ULONG> m_refs{1};
    GUID m_guid{};
    Bstr m_source, m_description, m_helpFile;
    DWORD m_helpContext = 0;
};

// The thread's pending error object; released when the thread ends.
thread_local ComPtr<IErrorInfo> t_errorInfo;

} // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo) {
    if (!pperrinfo)
        return E_INVALIDARG;
    auto* obj = new (std::nothrow) ErrorObject;
    if (!obj) {
        *pperrinfo = nullptr;
        return E_OUTOFMEMORY;
    }
    *pperrinfo = obj;
    return S_OK;
}

HRESULT SetErrorInfo(DWORD dwReserved, IErrorInfo* perrinfo) {
    if (dwReserved != 0)
        return E_INVALIDARG;
    t_errorInfo = ComPtr<IErrorInfo>(perrinfo);
    return S_OK;
}

HRESULT GetErrorInfo(DWORD dwReserved, IErrorInfo** pperrinfo) {
    if (!pperrinfo)
        return E_INVALIDARG;
    *pperrinfo = nullptr;
    if (dwReserved != 0)
        return E_INVALIDARG;
    // Detaching passes the slot's reference to the caller, who must release it; a second call in a
    // row gets S_FALSE.
    if (!t_errorInfo)
        return S_FALSE;
    *pperrinfo = t_errorInfo.detach();
    return S_OK;
}

namespace corvana::com {

// Does not release info or touch the thread's slot. A text that cannot be fetched stays empty, and
// null info gives default details.
ErrorDetails readErrorInfo(IErrorInfo* info) {
    ErrorDetails d;
    if (!info)
        return d;
    info->GetGUID(&d.guid);
    Bstr s;
    if (SUCCEEDED(info->GetSource(s.put())))
        d.source = s.utf8();
    if (SUCCEEDED(info->GetDescription(s.put())))
        d.description = s.utf8();
    if (SUCCEEDED(info->GetHelpFile(s.put())))
        d.helpFile = s.utf8();
    info->GetHelpContext(&d.helpContext);
    return d;
}

HRESULT setErrorInfo(HRESULT hr, const ErrorDetails& details) {
    ComPtr<ICreateErrorInfo> create;
    // Without a new object the slot keeps what it held, and the original hr still reaches the
    // caller.
    if (FAILED(CreateErrorInfo(create.put())))
        return hr;
    create->SetGUID(details.guid);
    // The temporary UTF-16 string lives until the end of this statement, which suffices because
    // SetSource copies it. An empty source is stored as an empty text, not as null.
    create->SetSource(utf8ToUtf16(details.source).c_str());
    create->SetDescription(utf8ToUtf16(details.description).c_str());
    create->SetHelpFile(utf8ToUtf16(details.helpFile).c_str());
    create->SetHelpContext(details.helpContext);
    if (auto info = create.as<IErrorInfo>())
        SetErrorInfo(0, info.get());
    return hr;
}

} // namespace corvana::com
