#pragma once
// QvibCom's automation interface: the type library "QVib" 1.1 with the
// class QvibObj and its dual interfaces IIo, IConfig, IControl, ISync and the
// default IQvib.  Every identifier of the server is fixed here, once; the
// server, its registration entries and every client use these values.
//
// Clients create the object through the automation runtime, by class
// identifier or by the ProgID "QvibCom.QvibObj" (see README.md), and never
// link libqvibcom.so.
//
// Methods are listed in their virtual-table order.  The write-only
// properties ibeot and ibtmo are indexed by the device handle; as dual
// interface members they are put_ibeot / put_ibtmo, late-bound they are
// "ibeot" / "ibtmo" with DISPATCH_PROPERTYPUT.
#include <ComDispatch.h>

namespace qvibcom {

inline constexpr GUID LIBID_QVib = corvana::com::guid("E0230B75-60F3-4AFC-B067-F46C8D06C861");
inline constexpr CLSID CLSID_QvibObj = corvana::com::guid("FE596214-BBD1-446F-BC3C-AE1495BAD6FF");

inline constexpr const char* kProgId = "QvibCom.QvibObj.2";
inline constexpr const char* kVersionIndependentProgId = "QvibCom.QvibObj";
inline constexpr const char* kClassName = "QvibObj Class";

// The type library's description.
inline constexpr const char* kTypeLibName = "QVib";
inline constexpr const char* kTypeLibVersion = "1.1";
inline constexpr WORD kTypeLibMajor = 1;
inline constexpr WORD kTypeLibMinor = 1;
inline constexpr LCID kTypeLibLocale = 0x409;
inline constexpr const char* kTypeLibHelpString = "QvibCom 1.1 Type Library";
inline constexpr DWORD kTypeLibHelpContext = 0x10000;
inline constexpr const char* kHelpFile = "QvibCom.hlp";
inline constexpr const char* kCoclassHelpString = "QvibObj Class (GPIB over TCP/IP)";
inline constexpr DWORD kCoclassHelpContext = 0x10001;

// Rich error information: help context = message number + this.
inline constexpr DWORD kErrorHelpContextBase = 0x30000;

} // namespace qvibcom

// Data transfer.
struct IIo : IDispatch {
    static constexpr IID iid = corvana::com::guid("F3B03C4A-F3D3-49F4-B9D7-2EBD26FD80C0");
    virtual HRESULT ibwrt(SHORT ud, BSTR Str) = 0;
    virtual HRESULT ilwrt(SHORT ud, VARIANT Var) = 0;
    virtual HRESULT ibwrtf(SHORT ud, BSTR fileName, LONG* pCount) = 0;
    virtual HRESULT ibrd(SHORT ud, LONG* pCount, BSTR* pBstr) = 0;
    virtual HRESULT ilrd(SHORT ud, LONG* pCount, VARIANT* pVar) = 0;
    virtual HRESULT ibrdf(SHORT ud, BSTR fileName, LONG* pCount) = 0;

protected:
    ~IIo() = default;
};

// Settings of a connection.
struct IConfig : IDispatch {
    static constexpr IID iid = corvana::com::guid("F5EEF89E-3EEC-4B24-BAD0-B3D637114FC4");
    virtual HRESULT put_ibeot(SHORT ud, SHORT newVal) = 0;
    virtual HRESULT put_ibtmo(SHORT ud, SHORT newVal) = 0;

protected:
    ~IConfig() = default;
};

// Connection and device control.
struct IControl : IDispatch {
    static constexpr IID iid = corvana::com::guid("7B25751C-E884-4566-AE40-A1C8B23DA685");
    virtual HRESULT ibfind(BSTR udName, SHORT* pud) = 0;
    virtual HRESULT ibloc(SHORT ud) = 0;
    virtual HRESULT ibonl(SHORT ud, SHORT v) = 0;
    virtual HRESULT ibrsp(SHORT ud, SHORT* pPollByte) = 0;
    virtual HRESULT ibsre(SHORT ud, SHORT v) = 0;
    virtual HRESULT ibclr(SHORT ud) = 0;

protected:
    ~IControl() = default;
};

// Service requests.
struct ISync : IDispatch {
    static constexpr IID iid = corvana::com::guid("9C13BD7E-C2B9-4FA4-9D2B-4D00A671FC44");
    virtual HRESULT TestSrq(SHORT ud, SHORT* pSrq) = 0;
    virtual HRESULT WaitSrq(SHORT ud, SHORT* pSrq) = 0;

protected:
    ~ISync() = default;
};

// Everything at once, for clients that reach only the default interface.
struct IQvib : IDispatch {
    static constexpr IID iid = corvana::com::guid("43FD7151-2E3A-42CF-A69D-3C8F290D544E");
    virtual HRESULT put_ibeot(SHORT ud, SHORT newVal) = 0;
    virtual HRESULT put_ibtmo(SHORT ud, SHORT newVal) = 0;
    virtual HRESULT ibfind(BSTR udName, SHORT* pud) = 0;
    virtual HRESULT ibloc(SHORT ud) = 0;
    virtual HRESULT ibonl(SHORT ud, SHORT v) = 0;
    virtual HRESULT ibrsp(SHORT ud, SHORT* pPollByte) = 0;
    virtual HRESULT ibsre(SHORT ud, SHORT v) = 0;
    virtual HRESULT ibclr(SHORT ud) = 0;
    // A VT_BSTR is written as text, a VT_ARRAY|VT_UI1 as bytes.
    virtual HRESULT ibwrt(SHORT ud, VARIANT pVar) = 0;
    virtual HRESULT ibwrtf(SHORT ud, BSTR fileName, LONG* pCount) = 0;
    // pCount: in/out, optional (VT_EMPTY, VT_ERROR, VT_I2 or VT_I4);
    // binary: VARIANT_BOOL; pVar receives a VT_BSTR or a VT_ARRAY|VT_UI1.
    virtual HRESULT ibrd(SHORT ud, VARIANT* pCount, VARIANT_BOOL binary, VARIANT* pVar) = 0;
    virtual HRESULT ibrdf(SHORT ud, BSTR fileName, LONG* pCount) = 0;
    virtual HRESULT TestSrq(SHORT ud, SHORT* pSrq) = 0;
    virtual HRESULT WaitSrq(SHORT ud, SHORT* pSrq) = 0;

protected:
    ~IQvib() = default;
};
