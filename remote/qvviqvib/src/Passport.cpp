// The passport's library entry, its operation table and the two resource
// manager operations: QVIB instruments as VISA resources
// "QVIB::host::INSTR", with the known ones listed in the alias file
// QVIB/QVVIQVIB.INI.
#include "PassportCore.h"
#include "QvibInstrSesn.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace qvviqvib {
namespace {

// Connects the VISA services to QvibInstrSesn. When the library loads, Attach creates the lock and
// the operation table and registers the entries, which the services then call with a session
// record; Detach closes the open sessions and unregisters the module at unload. Open makes the
// session object, and the instrument entries reach it through Call, which turns exceptions into
// status codes. FindRsrc matches against the alias list, read from the file under g_lock, while
// ParseRsrc and Open go by the name they are given.
constexpr const char* kLockName = "qvibpassport QVIB Passport Semaphore";
constexpr const char* kTableName = "qvibpassport QVIB QvibInstrSesn Vector Table";
constexpr const char* kAliasSection = "QVIB-RSRC-ALIAS";
constexpr const char* kAliasFile = "/QVIB/QVVIQVIB.INI";

ViSvcLock g_lock = nullptr;
ViSvcOpTable g_table = nullptr;
// Set only after g_aliases is filled, so LoadAliases can test it without taking the lock.
std::atomic<bool> g_aliasesLoaded{false};
std::vector<std::string> g_aliases;  // written once, under the passport lock

// Gives null for a missing record as well as for one that carries no object, so callers have one
// case to test.
QvibInstrSesn* Object(ViSvcSession* rec)
{
    return rec ? static_cast<QvibInstrSesn*>(rec->passportObject) : nullptr;
}

// Prefers the alias file next to the passport's own folder. For a library loaded as
// /opt/visa/lib/p.so it tries /opt/visa/QVIB/QVVIQVIB.INI, and if that cannot be opened it asks
// the services for their folder.
std::string AliasFilePath()
{
    Dl_info info{};
    std::string path;
    // The function's own address tells which file this library was loaded from.
    if (::dladdr(reinterpret_cast<const void*>(&AliasFilePath), &info) && info.dli_fname) {
        path = info.dli_fname;
        // The folder that holds the passport's folder.
        const auto last = path.rfind('/');
        // A slash at position 0 is handled apart, because last - 1 would wrap round and search the
        // whole string. A path with fewer than two slashes has no outer folder.
        const auto before = last == std::string::npos || last == 0 ? std::string::npos : path.rfind('/', last - 1);
        if (before == std::string::npos) {
            path.clear();
        } else {
            path = path.substr(0, before) + kAliasFile;
            // Opened only to find out whether the file is there and readable.
            if (std::FILE* f = std::fopen(path.c_str(), "r")) {
                std::fclose(f);
                return path;
            }
        }
    }
    char buffer[VI_SVC_BUFLEN] = {};
    // The buffer is zeroed and one byte is held back, so the text stays terminated even when the
    // path is cut.
    std::strncpy(buffer, path.c_str(), sizeof buffer - 1);
    if (viSvcServicesFolder(buffer) == 0)
        return std::string(buffer) + kAliasFile;
    // Without a services folder the first candidate is returned, or an empty path if there was
    // none.
    return buffer;
}

// Under the passport lock, once.
void LoadAliasesLocked()
{
    // Tested again under the lock, since another thread may have loaded the list while this one
    // waited.
    if (g_aliasesLoaded.load())
        return;
    const std::string path = AliasFilePath();
    for (int n = 0;; ++n) {
        char key[32];
        std::snprintf(key, sizeof key, "%s%d", "Name", n);
        char value[VI_SVC_BUFLEN] = {};
        if (viSvcReadProfileString(path.c_str(), kAliasSection, key, ".", value) < VI_SUCCESS)
            continue;  // too long for a resource name: skipped like any invalid entry
        // "." is the default for a key that does not exist, so the list ends at the first gap:
        // with Name0, Name1 and Name3 in the file, Name3 is not read.
        if (std::strcmp(value, ".") == 0)
            break;
        // An invalid entry is left out but does not end the list.
        if (CheckResourceName(value))
            g_aliases.emplace_back(value);
    }
    g_aliasesLoaded.store(true);
}

bool LoadAliases()
{
    if (g_aliasesLoaded.load())
        return true;
    if (viSvcAcquireLock(g_lock, -1, 0) < VI_SUCCESS)
        return false;
    LoadAliasesLocked();
    viSvcReleaseLock(g_lock, 0);
    return true;
}

// Callback for viSvcTestAttrExpr in FindRsrc; a record without a session object supports no
// attribute.
ViStatus FindAttribute(ViSvcSession* rec, ViAttr attr, void* value)
{
    if (QvibInstrSesn* object = Object(rec))
        return object->queryAttributeForFind(attr, value);
    return VI_ERROR_NSUP_ATTR;
}

// Copies the aliases under the lock and matches them after its release, so the services' matching
// and the FindAttribute callback run without it. With no match, nothing is added and VI_SUCCESS is
// returned.
ViStatus FindRsrc(ViSvcSession* rec, ViConstString expr, ViPFindList list, ViPUInt32, ViChar*)
{
    if (viSvcAcquireLock(g_lock, -1, 0) < VI_SUCCESS)
        return VI_ERROR_SYSTEM_ERROR;
    std::vector<std::string> aliases;
    try {
        LoadAliasesLocked();
        aliases = g_aliases;
    } catch (...) {
        viSvcReleaseLock(g_lock, 0);
        return VI_ERROR_ALLOC;
    }
    viSvcReleaseLock(g_lock, 0);

    ViStatus result = VI_SUCCESS;
    for (const auto& alias : aliases) {
        ViInt16 needAttributes = 0;
        ViStatus status = viSvcMatchRsrcExpr(rec, expr, alias.c_str(), &needAttributes);
        // Not found only means that this alias does not fit, so the search goes on; any other
        // error ends it.
        if (status == VI_ERROR_RSRC_NFOUND)
            continue;
        if (status < VI_SUCCESS)
            return status;
        // Attributes are tested only when the match asked for it, that is when the name alone does
        // not decide.
        if (needAttributes) {
            status = viSvcTestAttrExpr(rec, expr, alias.c_str(), &FindAttribute, 0);
            if (status == VI_ERROR_RSRC_NFOUND)
                continue;
            if (status < VI_SUCCESS)
                return status;
        }
        result = viSvcFindListAdd(list ? *list : VI_NULL, alias.c_str(), 0);
        if (result < VI_SUCCESS)
            return result;
    }
    return result;
}

ViStatus ParseRsrc(ViSvcSession*, ViConstRsrc name, ViPUInt16 intfType, ViPUInt16 intfNum)
{
    try {
        // The outcome is ignored, because the answer below depends on the name alone: a missing or
        // unreadable alias file must not make a valid name fail.
        LoadAliases();
    } catch (...) {
    }
    if (!HasQvibPrefix(name) || !CheckResourceName(name))
        return VI_ERROR_RSRC_NFOUND;
    // Both results are optional; a null pointer skips them. The interface number is 0 for any
    // accepted name.
    if (intfType)
        *intfType = VI_INTF_TCPIP;
    if (intfNum)
        *intfNum = 0;
    return VI_SUCCESS;
}

ViStatus Open(ViSvcSession*, ViConstRsrc name, ViAccessMode, ViUInt32, ViSvcSession** newSession)
{
    // The caller brings the new session's record; this entry only makes the object that goes with
    // it.
    if (!newSession || !*newSession)
        return VI_ERROR_INV_PARAMETER;
    // Allocation without exceptions, since this line stands outside the try block.
    QvibInstrSesn* object = new (std::nothrow) QvibInstrSesn(*newSession);
    if (!object)
        return VI_ERROR_ALLOC;
    ViStatus status = VI_ERROR_SYSTEM_ERROR;
    try {
        status = object->open(name);
    } catch (...) {
        status = VI_ERROR_SYSTEM_ERROR;
    }
    if (status < VI_SUCCESS)
        delete object;  // closes what the open took
    return status;
}

// The entries of the instrument operations: the session object from the
// record, then its operation.  No exception leaves them.
template <class F>
ViStatus Call(ViSvcSession* rec, F&& f)
{
    QvibInstrSesn* object = Object(rec);
    if (!object)
        return VI_ERROR_INV_OBJECT;
    try {
        return f(*object);
    } catch (const std::bad_alloc&) {
        return VI_ERROR_ALLOC;
    } catch (...) {
        return VI_ERROR_SYSTEM_ERROR;
    }
}

ViStatus Close(ViSvcSession* rec)
{
    // Without an object there is nothing to close, which counts as success; Call would report
    // VI_ERROR_INV_OBJECT.
    if (!Object(rec))
        return VI_SUCCESS;
    return Call(rec, [](QvibInstrSesn& o) { return o.close(); });
}

ViStatus GetAttribute(ViSvcSession* rec, ViAttr attr, void* value)
{
    // Capturing by reference is enough, because Call runs the lambda before it returns.
    return Call(rec, [&](QvibInstrSesn& o) { return o.getAttribute(attr, value); });
}

ViStatus SetAttribute(ViSvcSession* rec, ViAttr attr, ViAttrState value)
{
    return Call(rec, [&](QvibInstrSesn& o) { return o.setAttribute(attr, value); });
}

ViStatus Terminate(ViSvcSession* rec, ViUInt16 degree, ViJobId job)
{
    return Call(rec, [&](QvibInstrSesn& o) { return o.terminate(degree, job); });
}

ViStatus Write(ViSvcSession* rec, ViConstBuf buffer, ViUInt32 count, ViPUInt32 written)
{
    return Call(rec, [&](QvibInstrSesn& o) { return o.write(buffer, count, written); });
}

ViStatus Read(ViSvcSession* rec, ViPBuf buffer, ViUInt32 count, ViPUInt32 got)
{
    return Call(rec, [&](QvibInstrSesn& o) { return o.read(buffer, count, got); });
}

ViStatus AssertTrigger(ViSvcSession* rec, ViUInt16 protocol)
{
    return Call(rec, [&](QvibInstrSesn& o) { return o.assertTrigger(protocol); });
}

ViStatus ReadSTB(ViSvcSession* rec, ViPUInt16 status)
{
    return Call(rec, [&](QvibInstrSesn& o) { return o.readSTB(status); });
}

ViStatus Clear(ViSvcSession* rec)
{
    return Call(rec, [](QvibInstrSesn& o) { return o.clear(); });
}

ViStatus EnableEvent(ViSvcSession* rec, ViEventType type, ViUInt16 mechanism, ViEventFilter context)
{
    return Call(rec, [&](QvibInstrSesn& o) { return o.enableEvent(type, mechanism, context); });
}

ViStatus DisableEvent(ViSvcSession* rec, ViEventType type, ViUInt16 mechanism)
{
    return Call(rec, [&](QvibInstrSesn& o) { return o.disableEvent(type, mechanism); });
}

template <class F>
void Register(const char* name, F* entry)
{
    // The cast drops the entry's signature, so the compiler cannot notice an entry that does not
    // fit the operation name it is registered under.
    viSvcRegisterOperation(g_table, name, reinterpret_cast<ViSvcOperation>(entry));
}

// Runs while the library is being loaded. It cannot return an error, so a failure shows only as a
// null lock or table.
__attribute__((constructor)) void Attach()
{
    if (viSvcCreateLock(kLockName, 1, 1, &g_lock) < VI_SUCCESS) {
        g_lock = nullptr;
        return;  // no table: the services do not keep the library
    }
    if (viSvcCreateOpTable(kTableName, 0x00200200u, 0, &g_table) < VI_SUCCESS) {
        g_table = nullptr;
        return;
    }
    // Register writes into g_table, so this has to come after the table's creation.
    Register("viFindRsrc", &FindRsrc);
    Register("viParseRsrc", &ParseRsrc);
    Register("viOpen", &Open);
    Register("viClose", &Close);
    Register("viGetAttribute", &GetAttribute);
    Register("viSetAttribute", &SetAttribute);
    Register("viTerminate", &Terminate);
    Register("viWrite", &Write);
    Register("viRead", &Read);
    Register("viAssertTrigger", &AssertTrigger);
    Register("viReadSTB", &ReadSTB);
    Register("viClear", &Clear);
    Register("viEnableEvent", &EnableEvent);
    Register("viDisableEvent", &DisableEvent);
}

__attribute__((destructor)) void Detach()
{
    // A client that ends without closing its sessions leaves their watchers
    // running: they are stopped, and the connections closed, while the
    // services and Qvib32 (whose own destructors the loader runs after this
    // one) are still there.
    CloseOpenSessions();
    Dl_info info{};
    // The module is identified by its load address, which dladdr finds from this function's own
    // address.
    if (::dladdr(reinterpret_cast<const void*>(&Detach), &info))
        viSvcUnregisterModule(info.dli_fbase);
}

}  // namespace

// Null when Attach could not create the lock.
ViSvcLock PassportLock()
{
    return g_lock;
}

// Null when either the lock or the table could not be created.
ViSvcOpTable PassportTable()
{
    return g_table;
}

}  // namespace qvviqvib
