#pragma once
// Rich error information: one pending error object per thread.  A failing
// method creates one with CreateErrorInfo, fills it and hands it to
// SetErrorInfo; the caller takes it with GetErrorInfo, which empties the
// thread's slot.
#include "ComString.h"

struct IErrorInfo : IUnknown {
    static constexpr IID iid = corvana::com::guid("1CF2B120-547D-101B-8E65-08002B2BD119");
    virtual HRESULT GetGUID(GUID* pGUID) = 0;
    virtual HRESULT GetSource(BSTR* pBstrSource) = 0;
    virtual HRESULT GetDescription(BSTR* pBstrDescription) = 0;
    virtual HRESULT GetHelpFile(BSTR* pBstrHelpFile) = 0;
    virtual HRESULT GetHelpContext(DWORD* pdwHelpContext) = 0;

protected:
    ~IErrorInfo() = default;
};

struct ICreateErrorInfo : IUnknown {
    static constexpr IID iid = corvana::com::guid("22F03340-547D-101B-8E65-08002B2BD119");
    virtual HRESULT SetGUID(REFGUID rguid) = 0;
    virtual HRESULT SetSource(LPCOLESTR szSource) = 0;
    virtual HRESULT SetDescription(LPCOLESTR szDescription) = 0;
    virtual HRESULT SetHelpFile(LPCOLESTR szHelpFile) = 0;
    virtual HRESULT SetHelpContext(DWORD dwHelpContext) = 0;

protected:
    ~ICreateErrorInfo() = default;
};

// An object says through this interface for which of its interfaces it sets
// error information (S_OK) and for which it does not (S_FALSE).
struct ISupportErrorInfo : IUnknown {
    static constexpr IID iid = corvana::com::guid("DF0B3D60-548F-101B-8E65-08002B2BD119");
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;

protected:
    ~ISupportErrorInfo() = default;
};

inline constexpr IID IID_IErrorInfo = IErrorInfo::iid;
inline constexpr IID IID_ICreateErrorInfo = ICreateErrorInfo::iid;
inline constexpr IID IID_ISupportErrorInfo = ISupportErrorInfo::iid;

// A new, empty error object (all texts null, GUID_NULL, context 0).
HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo);
// Replaces the calling thread's error object (null clears it).  dwReserved must be 0.
HRESULT SetErrorInfo(DWORD dwReserved, IErrorInfo* perrinfo);
// Takes the calling thread's error object: S_OK with it, or S_FALSE and null
// when there is none.  The slot is empty afterwards.
HRESULT GetErrorInfo(DWORD dwReserved, IErrorInfo** pperrinfo);

namespace corvana::com {

// The fields of an error object, read in one go (texts as UTF-8).
struct ErrorDetails {
    GUID guid{};
    std::string source;
    std::string description;
    std::string helpFile;
    DWORD helpContext = 0;
};
ErrorDetails readErrorInfo(IErrorInfo* info);

// Creates an error object from the fields and sets it for the thread; returns hr.
HRESULT setErrorInfo(HRESULT hr, const ErrorDetails& details);

} // namespace corvana::com
