/*
 * Turns a class identifier or ProgID into a live object by reading the registration store, loading
 * the named library and calling its exported entry points. CoCreateInstance goes through
 * CoGetClassObject, which finds the path and has loadServer open the library or reuse the loaded
 * one. The table of loaded servers is shared by the whole process and touched only under one
 * mutex, while the initialisation count belongs to each thread. Libraries leave the table only
 * through CoFreeUnusedLibraries, which the last CoUninitialize of a thread also calls.
 */
#include "ComActivation.h"
#include "ComRegistry.h"
#include "ComString.h"

#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>

namespace {

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using CanUnloadNowFn = HRESULT (*)();
using RegisterFn = HRESULT (*)();

// getClassObject is non-null in every table entry, since loadServer refuses a library without it;
// canUnloadNow may be null.
struct LoadedServer {
    void* handle = nullptr;
    GetClassObjectFn getClassObject = nullptr;
    CanUnloadNowFn canUnloadNow = nullptr;
};

// The process's loaded server libraries, by path.  Recursive: a server may
// create other objects while it is asked for a class object.
std::recursive_mutex& serversMutex() {
    static std::recursive_mutex m;
    return m;
}
std::map<std::string, LoadedServer>& servers() {
    static std::map<std::string, LoadedServer> s;
    return s;
}

thread_local int t_initCount = 0;

// A missing entry and an empty one both come back as an empty string, which CoGetClassObject
// reports as REGDB_E_CLASSNOTREG.
std::string readInprocServer(REFCLSID clsid) {
    const std::string key = "CLSID\\" + corvana::com::guidToString(clsid) + "\\InprocServer32";
    return corvana::com::registry::readValue(key).value_or(std::string());
}

// The table key is the path as spelled, so two spellings of one file get two entries, each with
// its own dlopen reference.
HRESULT loadServer(const std::string& path, LoadedServer& out) {
    std::lock_guard lock(serversMutex());
    auto it = servers().find(path);
    if (it != servers().end()) {
        out = it->second;
        return S_OK;
    }
    // Only absolute paths: a bare name would be looked for along the
    // library search path, which the store does not mean.
    if (path.empty() || path.front() != '/')
        return CO_E_DLLNOTFOUND;
    // RTLD_NOW makes unresolved symbols fail here rather than in a later call; RTLD_LOCAL keeps
    // one server's symbols from resolving those of libraries loaded later.
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h)
        return CO_E_DLLNOTFOUND;
    LoadedServer s;
    s.handle = h;
    s.getClassObject = reinterpret_cast<GetClassObjectFn>(::dlsym(h, "DllGetClassObject"));
    s.canUnloadNow = reinterpret_cast<CanUnloadNowFn>(::dlsym(h, "DllCanUnloadNow"));
    if (!s.getClassObject) {
        ::dlclose(h);
        return CO_E_ERRORINDLL;
    }
    servers()[path] = s;
    out = s;
    return S_OK;
}

// Takes its own dlopen reference and adds nothing to the server table. As dlopen counts
// references, the dlclose here leaves a library that the table also holds loaded.
HRESULT callEntry(const std::string& libraryPath, const char* entry) {
    void* h = ::dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h)
        return CO_E_DLLNOTFOUND;
    auto fn = reinterpret_cast<RegisterFn>(::dlsym(h, entry));
    HRESULT hr = fn ? fn() : CO_E_ERRORINDLL;
    ::dlclose(h);
    return hr;
}

std::u16string_view olestr(LPCOLESTR s) {
    if (!s)
        return {};
    std::size_t n = 0;
    while (s[n])
        ++n;
    return {s, n};
}

} // namespace

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

// S_FALSE counts as well: two calls on a thread return S_OK then S_FALSE, and only the second
// CoUninitialize brings the count to 0.
HRESULT CoInitializeEx(void*, DWORD) { return t_initCount++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
    // Surplus calls are ignored, so the count never goes below zero.
    if (t_initCount > 0 && --t_initCount == 0)
        CoFreeUnusedLibraries();
}

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void*, REFIID riid, void** ppv) {
    if (!ppv)
        return E_INVALIDARG;
    *ppv = nullptr;
    // CLSCTX_ALL passes, as 0x17 & 0x3 is 0x3; CLSCTX_LOCAL_SERVER alone gives 0x4 & 0x3 = 0 and
    // is refused.
    if (!(dwClsContext & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)))
        return REGDB_E_CLASSNOTREG; // nothing registers other kinds of server
    const std::string path = readInprocServer(rclsid);
    if (path.empty())
        return REGDB_E_CLASSNOTREG;
    // Held until the class object exists (and counts in its library), so
    // that another thread's CoFreeUnusedLibraries cannot unload it meanwhile.
    std::lock_guard lock(serversMutex());
    LoadedServer s;
    HRESULT hr = loadServer(path, s);
    if (FAILED(hr))
        return hr;
    return s.getClassObject(rclsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv) {
    if (!ppv)
        return E_INVALIDARG;
    *ppv = nullptr;
    corvana::com::ComPtr<IClassFactory> factory;
    HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, factory.putVoid());
    if (FAILED(hr))
        return hr;
    return factory->CreateInstance(pUnkOuter, riid, ppv);
}

void CoFreeUnusedLibraries() {
    std::lock_guard lock(serversMutex());
    for (auto it = servers().begin(); it != servers().end();) {
        const LoadedServer& s = it->second;
        // A library that does not export DllCanUnloadNow cannot be asked, so it stays loaded.
        if (s.canUnloadNow && s.canUnloadNow() == S_OK) {
            ::dlclose(s.handle);
            it = servers().erase(it);
        } else {
            ++it;
        }
    }
}

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* pclsid) {
    if (!lpszProgID || !pclsid)
        return E_INVALIDARG;
    *pclsid = GUID_NULL;
    const std::string progId = corvana::com::utf16ToUtf8(olestr(lpszProgID));
    // A backslash would make the ProgID reach into a deeper key of the store.
    if (progId.empty() || progId.find('\\') != std::string::npos)
        return CO_E_CLASSSTRING;
    auto value = corvana::com::registry::readValue(progId + "\\CLSID");
    // parseGuid writes only on success, so a failure leaves GUID_NULL in the result.
    if (!value || !corvana::com::parseGuid(*value, *pclsid))
        return CO_E_CLASSSTRING;
    return S_OK;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID) {
    if (!lplpszProgID)
        return E_INVALIDARG;
    *lplpszProgID = nullptr;
    auto value = corvana::com::registry::readValue("CLSID\\" + corvana::com::guidToString(clsid) + "\\ProgID");
    if (!value || value->empty())
        return REGDB_E_CLASSNOTREG;
    const std::u16string w = corvana::com::utf8ToUtf16(*value);
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((w.size() + 1) * sizeof(OLECHAR)));
    if (!out)
        return E_OUTOFMEMORY;
    std::memcpy(out, w.c_str(), (w.size() + 1) * sizeof(OLECHAR));
    *lplpszProgID = out;
    return S_OK;
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid) {
    if (!pclsid)
        return E_INVALIDARG;
    *pclsid = GUID_NULL;
    const std::string s = corvana::com::utf16ToUtf8(olestr(lpsz));
    // parseGuid also takes 36 characters without braces; requiring 38 makes the braces compulsory.
    // A null string arrives here as empty and fails too.
    if (s.size() != 38 || !corvana::com::parseGuid(s, *pclsid))
        return CO_E_CLASSSTRING;
    return S_OK;
}

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    const std::u16string s = corvana::com::guidToString16(rguid);
    // The text has 38 characters, so cchMax must be at least 39; with 38, nothing is written.
    if (!lpsz || cchMax < static_cast<int>(s.size()) + 1)
        return 0;
    std::memcpy(lpsz, s.c_str(), (s.size() + 1) * sizeof(OLECHAR));
    return static_cast<int>(s.size()) + 1;
}

HRESULT OleRun(IUnknown* pUnknown) { return pUnknown ? S_OK : E_INVALIDARG; }

// malloc(0) may return null, so one byte is requested instead and null can only mean failure.
void* CoTaskMemAlloc(std::size_t cb) { return std::malloc(cb ? cb : 1); }
void CoTaskMemFree(void* pv) { std::free(pv); }

namespace corvana::com {

HRESULT registerServer(const std::string& libraryPath) { return callEntry(libraryPath, "DllRegisterServer"); }
HRESULT unregisterServer(const std::string& libraryPath) { return callEntry(libraryPath, "DllUnregisterServer"); }

std::string modulePath(const void* addressInModule) {
    Dl_info info{};
    if (!::dladdr(addressInModule, &info) || !info.dli_fname)
        return {};
    // Resolves symbolic links and relative parts into a buffer that must be freed; if that fails,
    // the loader's own name is returned as it is.
    char* real = ::realpath(info.dli_fname, nullptr);
    if (!real)
        return info.dli_fname;
    std::string s = real;
    std::free(real);
    return s;
}

std::size_t loadedServerCount() {
    std::lock_guard lock(serversMutex());
    return servers().size();
}

} // namespace corvana::com
