#pragma once
// Creating objects by class identifier or ProgID.
//
// Classes are found in the registration store (ComRegistry.h): the key
// "CLSID\{clsid}\InprocServer32" names the server library (an absolute path),
// "<ProgID>\CLSID" the class of a ProgID.  The library is loaded with dlopen
// once per process and asked for its class object through its exported
// DllGetClassObject; CoFreeUnusedLibraries unloads every library whose
// DllCanUnloadNow answers S_OK.
#include "ComBase.h"

#include <cstddef>
#include <string>

struct IClassFactory : IUnknown {
    static constexpr IID iid = corvana::com::guid("00000001-0000-0000-C000-000000000046");
    virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
    virtual HRESULT LockServer(int fLock) = 0;

protected:
    ~IClassFactory() = default;
};
inline constexpr IID IID_IClassFactory = IClassFactory::iid;

// Server contexts.  Only in-process servers exist here; the other flags are
// accepted so that callers may ask for "any context" (CLSCTX_ALL, 0x17).
inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_ALL = 0x17;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// Per-thread start and end of the runtime's use: S_OK the first time on a
// thread, S_FALSE after.  The last CoUninitialize of a thread unloads the
// libraries that may go.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD coinit);
void CoUninitialize();

// REGDB_E_CLASSNOTREG when the class has no in-process server entry;
// CO_E_DLLNOTFOUND when the library cannot be loaded; CO_E_ERRORINDLL when it
// lacks DllGetClassObject.
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void* pvReserved, REFIID riid, void** ppv);
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv);
void CoFreeUnusedLibraries();

// CO_E_CLASSSTRING for a ProgID that is not registered.
HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* pclsid);
// The ProgID registered for the class (CoTaskMemFree it); REGDB_E_CLASSNOTREG when none.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID);
// "{...}" to a class identifier; CO_E_CLASSSTRING when malformed.
HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid);
// Writes "{...}" with its zero; returns the characters written (39) or 0 when cchMax is too small.
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);

// Puts an object into the running state.  In-process objects always run:
// S_OK for any object, E_INVALIDARG for null.
HRESULT OleRun(IUnknown* pUnknown);

void* CoTaskMemAlloc(std::size_t cb);
void CoTaskMemFree(void* pv);

namespace corvana::com {

// Loads the library and runs its DllRegisterServer / DllUnregisterServer.
HRESULT registerServer(const std::string& libraryPath);
HRESULT unregisterServer(const std::string& libraryPath);

// The absolute path of the shared library (or program) that holds the
// address: a server library's own path for its registration entries.
std::string modulePath(const void* addressInModule);

// How many server libraries are loaded now (tests).
std::size_t loadedServerCount();

} // namespace corvana::com
