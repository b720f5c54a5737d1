// The VISA services: sessions, find lists and events behind the VISA C
// interface, the passports loaded from the passport folder, and the services
// those passports call.  No exception leaves a C function.
#include "visa_passport.h"

#include "ResourceExpression.h"

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Connects VISA clients to passports, the shared libraries in the passport folder. Passports
// create operation tables while they load. A client call looks its handle up in the shared object
// table, finds the named operation in the session's table and calls it with the session's record.
// Passports call back through the viSvc functions to add find results, declare events and deliver
// them. The first viOpenDefaultRM must load the passports before names can be parsed or opened,
// and closing the last resource manager unloads them. No lock of the services is held while a
// session operation of a passport or a client's handler runs.
struct ViSvcLockImpl {
    std::string name;
    // Link map of the library that created the lock; ForgetModule deletes the lock by it.
    const void* module = nullptr;
    std::mutex m;
    std::condition_variable cv;
    // Free units, from 0 to maximum. Acquiring takes one and releasing gives one back, so a
    // maximum of 1 makes this a mutex without an owning thread.
    int count = 1;
    int maximum = 1;
};

// Operations are stored as untyped entries under their C names. Each caller casts an entry to the
// signature it expects, so the name alone ties the two sides together. The map is read and changed
// under Services::m.
struct ViSvcOpTableImpl {
    std::string name;
    ViVersion version = 0;
    const void* module = nullptr;
    std::map<std::string, ViSvcOperation, std::less<>> operations;  // found by a C string without a copy
};

namespace corvana::visa {
namespace {

constexpr ViUInt32 kMagic = 0x56495341u;
constexpr ViUInt32 kKindRm = 1;
constexpr ViUInt32 kKindInstr = 2;
// The longest text that fits a VI_FIND_BUFLEN buffer together with its terminating zero.
constexpr std::size_t kMaxName = VI_FIND_BUFLEN - 1;
// VI_ALL_MECH resolves to this set, and ResolveMechanisms refuses a mask with bits outside it.
constexpr ViUInt16 kMechanisms = VI_QUEUE | VI_HNDLR | VI_SUSPEND_HNDLR;
// Limits Session::queue: with 50 events waiting, the next one is dropped and viSvcDeliverEvent
// returns VI_WARN_QUEUE_OVERFLOW.
constexpr std::size_t kDefaultQueueLength = 50;

void Debug(const char* format, ...)
{
    // The environment is read once, at the first call; changing the variable later has no effect
    // in this process.
    static const bool on = std::getenv("CORVANA_VISA_DEBUG") != nullptr;
    if (!on)
        return;
    va_list args;
    va_start(args, format);
    std::fputs("corvana_visa: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

// Base of everything a client can hold a handle to. The virtual destructor also makes the type
// polymorphic, which the dynamic casts in Find and viClose need.
struct Object {
    ViObject handle = 0;
    virtual ~Object() = default;
};

// The three values together identify an installed handler: viUninstallHandler compares all of them
// unless it is given VI_ANY_HNDLR.
struct Handler {
    ViEventType type;
    ViHndlr function;
    ViAddr user;
};

// The type is kept beside the handle so that queues can be searched under the session's lock
// without looking the event object up.
struct QueuedEvent {
    ViEvent event;
    ViEventType type;
};

// Serves both resource managers and instruments; rec.kind tells them apart. Passports keep working
// with the address of rec, so a session stays where it was allocated and is shared by pointer.
// When both locks are needed, m is taken before Services::m, as viSvcDeliverEvent does; taking
// them the other way round could deadlock.
struct Session : Object {
    ViSvcSession rec{};
    // Stays VI_NULL for a resource manager, and no object has that handle, so CloseResourceManager
    // never finds a resource manager among the objects it owns.
    ViSession rm = 0;               // the resource manager session that opened it
    ViSvcOpTable table = nullptr;  // the passport's operations
    std::mutex m;                   // guards what follows
    std::condition_variable cv;
    // Types the passport announced with viSvcDeclareEvents. Handlers can be installed only for
    // these.
    std::set<ViEventType> declared;
    // VI_HNDLR and VI_SUSPEND_HNDLR exclude each other here: viEnableEvent clears one when it sets
    // the other. VI_QUEUE can stand beside either.
    std::map<ViEventType, ViUInt16> enabled;  // mechanisms per type
    std::deque<QueuedEvent> queue;
    std::deque<QueuedEvent> suspended;  // handler events kept while suspended
    std::vector<Handler> handlers;
    // Set under m and never cleared. A waiter in viWaitOnEvent wakes on it and gives up.
    bool closed = false;
};

// Its names and position are guarded by Services::m, because the list has no lock of its own.
struct FindList : Object {
    ViSession rm = 0;
    std::vector<std::string> names;
    // Index of the name viFindNext gives out next. viFindRsrc sets it to 1, having returned name 0
    // itself.
    std::size_t next = 0;
};

// Holds the session's handle and not a pointer, so an event a client has not yet closed does not
// keep its session alive.
struct EventObject : Object {
    ViEventType type = 0;
    ViSession session = 0;
};

// The path is kept to ask the loader, after the unload, whether the library is still resident.
struct Passport {
    std::string path;
    void* handle = nullptr;
    const void* module = nullptr;  // link map of the loaded library
};

// Two locks, because loading needs both in turn: dlopen runs a passport's attach, which takes m to
// create its table while loadLock is already held. Holding m across dlopen would therefore
// deadlock.
struct Services {
    std::mutex m;  // objects, locks, tables
    std::map<ViObject, std::shared_ptr<Object>> objects;
    ViObject lastHandle = 0;
    std::vector<std::unique_ptr<ViSvcLockImpl>> locks;
    std::vector<std::unique_ptr<ViSvcOpTableImpl>> tables;

    std::mutex loadLock;  // passports; never taken under m
    std::vector<Passport> passports;
    // Counts open resource managers under loadLock. Going from 0 to 1 loads the passports and from
    // 1 to 0 unloads them.
    int resourceManagers = 0;
};

// The services' state lives in this library's own storage and ends with the
// library's own destructor, at its unload or at process exit.  The loader
// runs that destructor after those of the passports, which depend on this
// library, so a passport's detach (which unregisters, and closes what a
// client left open) still finds the services.  An exit handler, as a plain
// static would have, runs before the loader's destructors and would leave
// the passports' detach a destroyed object.
alignas(Services) unsigned char g_servicesStorage[sizeof(Services)];
// Null until S() has built the services and null again once they end, so EndServices destroys only
// what was really built.
std::atomic<Services*> g_services{nullptr};

// The static here is a plain pointer, which has no destructor and so registers no exit handler.
// Its initialiser runs once even when several threads arrive together.
Services& S()
{
    static Services* services = [] {
        Services* made = new (g_servicesStorage) Services;
        g_services = made;
        return made;
    }();
    return *services;
}

__attribute__((destructor)) void EndServices()
{
    // The exchange hands the pointer to one caller only, so the destructor cannot run twice.
    if (Services* s = g_services.exchange(nullptr))
        s->~Services();
}

// Enters an object in the table and gives it a handle. Numbers go upward, so a closed handle is
// not given out again until the counter has wrapped.
ViObject AddObject(const std::shared_ptr<Object>& object)
{
    Services& s = S();
    std::lock_guard<std::mutex> g(s.m);
    // After a wrap the counter passes VI_NULL and handles still in use: with 1 and 2 open, the
    // handle after the highest number is 3.
    do {
        ++s.lastHandle;
    } while (s.lastHandle == VI_NULL || s.objects.count(s.lastHandle));
    object->handle = s.lastHandle;
    s.objects[object->handle] = object;
    return object->handle;
}

// Gives a session its handle and makes its record valid for the passports:
// the magic goes in last.
ViSession AddSession(const std::shared_ptr<Session>& session)
{
    const ViSession handle = AddObject(session);
    session->rec.handle = handle;
    session->rec.services = session.get();
    session->rec.magic = kMagic;
    return handle;
}

// A handle of another kind gives null just as an unknown one does. The returned pointer keeps the
// object alive after the lock is gone, even if another thread closes the handle meanwhile.
template <class T>
std::shared_ptr<T> Find(ViObject handle)
{
    Services& s = S();
    std::lock_guard<std::mutex> g(s.m);
    const auto it = s.objects.find(handle);
    if (it == s.objects.end())
        return nullptr;
    return std::dynamic_pointer_cast<T>(it->second);
}

// Removes the table's reference; the object itself lives on while a running call still holds it.
// An unknown handle is ignored, so removing twice does no harm.
void RemoveObject(ViObject handle)
{
    // Declared before the lock guard and so destroyed after it: the object's destructor then runs
    // with m released.
    std::shared_ptr<Object> keep;  // destroyed outside the lock
    Services& s = S();
    std::lock_guard<std::mutex> g(s.m);
    const auto it = s.objects.find(handle);
    if (it != s.objects.end()) {
        keep = it->second;
        s.objects.erase(it);
    }
}

// Leads from the record a passport passes back to the session that owns it. The handle finds the
// session, and the address comparison refuses a copy of a record, whose magic and handle would
// look right.
std::shared_ptr<Session> SessionOf(const ViSvcSession* rec)
{
    if (!rec || rec->magic != kMagic)
        return nullptr;
    auto session = Find<Session>(rec->handle);
    if (!session || &session->rec != rec)
        return nullptr;
    return session;
}

// Gives null for a resource manager too, so instrument calls on one end in VI_ERROR_INV_OBJECT.
std::shared_ptr<Session> InstrSession(ViObject vi)
{
    auto session = Find<Session>(vi);
    if (!session || session->rec.kind != kKindInstr)
        return nullptr;
    return session;
}

std::shared_ptr<Session> RmSession(ViObject vi)
{
    auto session = Find<Session>(vi);
    if (!session || session->rec.kind != kKindRm)
        return nullptr;
    return session;
}

// Returns the entry and lets go of m before the caller uses it. The passport function may call
// services that take m, and that mutex is not recursive.
ViSvcOperation Operation(ViSvcOpTable table, const char* name)
{
    if (!table)
        return nullptr;
    Services& s = S();
    std::lock_guard<std::mutex> g(s.m);
    const auto it = table->operations.find(name);
    return it == table->operations.end() ? nullptr : it->second;
}

// The tables of the loaded passports, in load order.
std::vector<ViSvcOpTable> PassportTables()
{
    // The module list is copied first so that loadLock is released before m is taken; a table
    // belongs to a loaded passport when their link maps are equal.
    std::vector<const void*> modules;
    {
        Services& s = S();
        std::lock_guard<std::mutex> g(s.loadLock);
        for (const auto& p : s.passports)
            modules.push_back(p.module);
    }
    std::vector<ViSvcOpTable> tables;
    Services& s = S();
    std::lock_guard<std::mutex> g(s.m);
    for (const void* module : modules)
        for (const auto& t : s.tables)
            if (t->module == module)
                tables.push_back(t.get());
    return tables;
}

// Names a library by its link map pointer, which is the same for every address inside that
// library. LoadPassports gets the same pointer from dlinfo, and that is how tables and passports
// are matched.
const void* ModuleOf(const void* address)
{
    Dl_info info{};
    struct link_map* map = nullptr;
    if (!address || !dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP))
        return nullptr;
    return map;
}

// Asks the loader which file holds this very function. "/usr/lib/a.so" gives "/usr/lib", "/a.so"
// gives "/", and a path without a slash gives ".".
std::string LibraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&LibraryFolder), &info) && info.dli_fname) {
        std::string path = info.dli_fname;
        const auto slash = path.rfind('/');
        if (slash != std::string::npos)
            return slash == 0 ? std::string("/") : path.substr(0, slash);
    }
    return ".";
}

// A variable that is set but empty counts as not set. Trailing slashes go, so "/a//" becomes "/a",
// but a lone "/" stays.
std::string ServicesFolder()
{
    if (const char* dir = std::getenv("CORVANA_VISA_DIR"); dir && *dir) {
        std::string folder = dir;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    }
    return LibraryFolder();
}

std::string PassportFolder()
{
    if (const char* dir = std::getenv("CORVANA_VISA_PASSPORT_DIR"); dir && *dir)
        return dir;
    return ServicesFolder() + "/passport";
}

// True once the library's attach has created a table, which has happened by the time dlopen
// returns.
bool HasTable(const void* module)
{
    Services& s = S();
    std::lock_guard<std::mutex> g(s.m);
    return std::any_of(s.tables.begin(), s.tables.end(), [&](const auto& t) { return t->module == module; });
}

// Compares the module only as an address and never reads it, so it may be called after the library
// is gone. Pointers to the deleted tables and locks must not be used afterwards.
void ForgetModule(const void* module)
{
    Services& s = S();
    std::lock_guard<std::mutex> g(s.m);
    std::erase_if(s.tables, [&](const auto& t) { return t->module == module; });
    std::erase_if(s.locks, [&](const auto& l) { return l->module == module; });
}

// Under loadLock.  Every *.so of the passport folder, in name order.
void LoadPassports()
{
    Services& s = S();
    const std::string folder = PassportFolder();
    std::vector<std::string> files;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            // More than three characters are required, so a file named just ".so" is not taken.
            if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0)
                files.push_back(folder + "/" + name);
        }
        ::closedir(dir);
    }
    // readdir gives no fixed order. Sorting makes the load order repeatable, and that order
    // decides which passport wins when two accept the same resource name.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        // RTLD_NOW makes a passport with missing symbols fail here and not in the middle of a
        // later call. RTLD_LOCAL keeps equal symbol names in different passports apart.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            Debug("cannot load passport %s: %s", path.c_str(), ::dlerror());
            continue;
        }
        struct link_map* map = nullptr;
        if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !HasTable(map)) {
            // Its attach created no operation table: not a working passport.
            Debug("passport %s registered no operations", path.c_str());
            ::dlclose(handle);
            // Drops what the attach may have left behind, such as a lock created without an
            // operation table.
            if (map)
                ForgetModule(map);
            continue;
        }
        s.passports.push_back({path, handle, map});
        Debug("loaded passport %s", path.c_str());
    }
}

// Runs under loadLock, like loading. It goes backwards through the load order, and each entry is
// copied and removed before its library is closed.
void UnloadPassports()
{
    Services& s = S();
    while (!s.passports.empty()) {
        const Passport p = s.passports.back();
        s.passports.pop_back();
        ::dlclose(p.handle);
        // A library that stays resident (it holds unique symbols, or someone
        // else loaded it too) keeps its tables: its attach will not run again.
        if (void* resident = ::dlopen(p.path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            ::dlclose(resident);
            // With its tables kept, the library passes the HasTable check when a later resource
            // manager loads the folder again.
            continue;
        }
        // Clears tables and locks that the passport's detach did not unregister itself.
        ForgetModule(p.module);
    }
}

// The buffer must have room for VI_FIND_BUFLEN characters. Longer text is cut to kMaxName, so
// callers for whom a cut name would be wrong check the length first. A null buffer means the
// caller does not want the text.
void CopyText(ViChar* out, const std::string& text)
{
    if (!out)
        return;
    const std::size_t n = std::min(text.size(), kMaxName);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// strnlen stops at the limit, so an unterminated or huge string is not read further. The text must
// not be null; callers test that before.
bool TooLong(const char* text)
{
    return ::strnlen(text, VI_FIND_BUFLEN) >= VI_FIND_BUFLEN;
}

void CloseEvent(ViEvent event)
{
    RemoveObject(event);
}

// Meant for events already taken out of a session: it is called without the session's lock, on a
// queue no other thread can see.
void CloseQueued(std::deque<QueuedEvent>& events)
{
    for (const auto& e : events)
        CloseEvent(e.event);
    events.clear();
}

// Takes over the event: all matching handlers get the same handle, and it is closed after the last
// one returns. A handler must not keep it for later.
void CallHandlers(const std::shared_ptr<Session>& session, ViEventType type, ViEvent event)
{
    // The handlers are copied and then called without the session's lock, so a handler may itself
    // install or remove handlers or wait for events. A change made meanwhile counts from the next
    // event on.
    std::vector<Handler> handlers;
    {
        std::lock_guard<std::mutex> g(session->m);
        for (const auto& h : session->handlers)
            if (h.type == type)
                handlers.push_back(h);
    }
    for (const auto& h : handlers)
        h.function(session->handle, type, event, h.user);
    CloseEvent(event);
}

ViEvent NewEventObject(const std::shared_ptr<Session>& session, ViEventType type)
{
    auto event = std::make_shared<EventObject>();
    event->type = type;
    event->session = session->handle;
    return AddObject(event);
}

// Closes an instrument session: the passport's close, then the services'
// part.  A failed passport close leaves the session open.
ViStatus CloseInstrSession(const std::shared_ptr<Session>& session)
{
    // The passport closes first, while the magic is still valid, because its close may call
    // services with this record. A passport without a viClose operation has nothing to do here.
    if (auto close = reinterpret_cast<ViStatus (*)(ViSvcSession*)>(Operation(session->table, "viClose"))) {
        const ViStatus status = close(&session->rec);
        if (status < VI_SUCCESS)
            return status;
    }
    std::deque<QueuedEvent> queued, suspended;
    {
        std::lock_guard<std::mutex> g(session->m);
        session->closed = true;
        // From here on SessionOf refuses the record, so service calls for this session end in
        // VI_ERROR_INV_OBJECT.
        session->rec.magic = 0;
        queued.swap(session->queue);
        suspended.swap(session->suspended);
        session->enabled.clear();
        session->handlers.clear();
    }
    // Wakes threads blocked in viWaitOnEvent. They hold their own reference to the session, so its
    // lock and condition outlast the removal below.
    session->cv.notify_all();
    CloseQueued(queued);
    CloseQueued(suspended);
    RemoveObject(session->handle);
    return VI_SUCCESS;
}

ViStatus CloseResourceManager(const std::shared_ptr<Session>& rm)
{
    // Collected under m but closed after its release, since closing takes m again and also changes
    // the map being walked here.
    std::vector<std::shared_ptr<Object>> owned;
    {
        Services& s = S();
        std::lock_guard<std::mutex> g(s.m);
        for (const auto& [handle, object] : s.objects) {
            if (auto session = std::dynamic_pointer_cast<Session>(object); session && session->rm == rm->handle)
                owned.push_back(object);
            else if (auto list = std::dynamic_pointer_cast<FindList>(object); list && list->rm == rm->handle)
                owned.push_back(object);
        }
    }
    // Sessions go before the passports are unloaded: their close operations are code inside those
    // libraries.
    for (const auto& object : owned) {
        if (auto session = std::dynamic_pointer_cast<Session>(object))
            CloseInstrSession(session);
        else
            RemoveObject(object->handle);
    }
    RemoveObject(rm->handle);
    Services& s = S();
    std::lock_guard<std::mutex> g(s.loadLock);
    if (--s.resourceManagers == 0)
        UnloadPassports();
    return VI_SUCCESS;
}

// Common path of the calls a passport answers alone. Function must be the passport's exact
// signature with the record first, because the cast is not checked. An operation the table lacks
// gives VI_ERROR_NSUP_OPER, and the local pointer keeps the record alive during the call.
template <class Function, class... Args>
ViStatus CallOperation(ViObject vi, const char* name, Args... args)
{
    auto session = InstrSession(vi);
    if (!session)
        return VI_ERROR_INV_OBJECT;
    auto op = reinterpret_cast<Function>(Operation(session->table, name));
    if (!op)
        return VI_ERROR_NSUP_OPER;
    return op(&session->rec, args...);
}

// Returns a copy of the enabled types so that viDisableEvent can loop over it while DisableOne
// erases from the map. A single type is passed through unchecked; with nothing enabled, "all"
// gives an empty list.
std::vector<ViEventType> ResolveTypes(Session& session, ViEventType type)
{
    std::vector<ViEventType> types;
    if (type != VI_ALL_ENABLED_EVENTS) {
        types.push_back(type);
        return types;
    }
    std::lock_guard<std::mutex> g(session.m);
    for (const auto& [t, mechanisms] : session.enabled)
        if (mechanisms && session.declared.count(t))
            types.push_back(t);
    return types;
}

// Moves the events of one type (or of every type) from a queue to another,
// keeping their order in both.
void TakeEvents(std::deque<QueuedEvent>& from, ViEventType type, std::deque<QueuedEvent>& to)
{
    // erase already returns the following element, so the iterator is advanced only when an event
    // stays. The caller holds the session's lock.
    for (auto it = from.begin(); it != from.end();) {
        if (type == VI_ALL_ENABLED_EVENTS || it->type == type) {
            to.push_back(*it);
            it = from.erase(it);
        } else {
            ++it;
        }
    }
}

// Turns "every mechanism" into the mechanisms we know; false for none or an
// unknown one.
bool ResolveMechanisms(ViUInt16& mechanism)
{
    if (mechanism == VI_ALL_MECH)
        mechanism = kMechanisms;
    // The mask is tested after the replacement, so VI_ALL_MECH passes while VI_QUEUE combined with
    // an unknown bit fails.
    return mechanism != 0 && (mechanism & ~kMechanisms) == 0;
}

// Removes mechanisms from one type. With VI_QUEUE and VI_HNDLR enabled, disabling VI_HNDLR leaves
// VI_QUEUE and the passport is not told. Disabling VI_QUEUE as well leaves nothing, so the
// passport is called. Events already stored stay until viDiscardEvents or the close.
ViStatus DisableOne(const std::shared_ptr<Session>& session, ViEventType type, ViUInt16 mechanism)
{
    ViUInt16 remaining = 0;
    {
        std::lock_guard<std::mutex> g(session->m);
        const auto it = session->enabled.find(type);
        remaining = (it == session->enabled.end() ? 0 : it->second) & ~mechanism;
    }
    if (remaining == 0) {
        // The last mechanism goes: the passport stops raising the event.
        auto op = reinterpret_cast<ViStatus (*)(ViSvcSession*, ViEventType, ViUInt16)>(
            Operation(session->table, "viDisableEvent"));
        if (!op)
            return VI_ERROR_INV_EVENT;
        // Called without the session's lock and before the map changes: a passport that refuses
        // leaves the event enabled as it was.
        const ViStatus status = op(&session->rec, type, mechanism);
        if (status < VI_SUCCESS)
            return status;
    }
    std::lock_guard<std::mutex> g(session->m);
    if (remaining)
        session->enabled[type] = remaining;
    else
        session->enabled.erase(type);
    return VI_SUCCESS;
}

}  // namespace
}  // namespace corvana::visa

using namespace corvana::visa;

// C linkage and default visibility let clients and passports find these functions by their plain
// names.
#define VISA_EXPORT extern "C" __attribute__((visibility("default")))
// Opens a try block that GUARD_END closes, so the two must stand in pairs in one function body.
// Early returns between them are fine.
#define GUARD_BEGIN try {
#define GUARD_END                                                                                                     \
    }                                                                                                                 \
    catch (const std::bad_alloc&) { return VI_ERROR_ALLOC; }                                                          \
    catch (...) { return VI_ERROR_SYSTEM_ERROR; }

// ---------------------------------------------------------------------------
// Services for passports

VISA_EXPORT ViStatus viSvcCreateLock(ViConstString name, ViInt32 initial, ViInt32 maximum, ViSvcLock* lock)
{
    GUARD_BEGIN
    if (!name || !lock || maximum < 1 || initial < 0 || initial > maximum)
        return VI_ERROR_INV_PARAMETER;
    // The return address lies in the calling passport, which becomes the owner. This must stay in
    // the exported function itself: inside a helper the address would point into this library.
    const void* module = ModuleOf(__builtin_return_address(0));
    Services& s = S();
    std::lock_guard<std::mutex> g(s.m);
    // Locks are shared by name. A second creator gets the existing lock, and its own initial and
    // maximum values are ignored.
    for (const auto& l : s.locks) {
        if (l->name == name) {
            *lock = l.get();
            return VI_SUCCESS;
        }
    }
    auto l = std::make_unique<ViSvcLockImpl>();
    l->name = name;
    l->module = module;
    l->count = initial;
    l->maximum = maximum;
    *lock = l.get();
    s.locks.push_back(std::move(l));
    return VI_SUCCESS;
    GUARD_END
}

// A negative timeout waits without end and 0 tries just once. With a maximum of 1 the first caller
// takes the count from 1 to 0, and a second one with timeout 0 gets VI_ERROR_TMO.
VISA_EXPORT ViStatus viSvcAcquireLock(ViSvcLock lock, ViInt32 timeoutMs, ViInt32)
{
    GUARD_BEGIN
    if (!lock)
        return VI_ERROR_INV_OBJECT;
    std::unique_lock<std::mutex> g(lock->m);
    auto free = [&] { return lock->count > 0; };
    if (timeoutMs < 0)
        lock->cv.wait(g, free);
    else if (!lock->cv.wait_for(g, std::chrono::milliseconds(timeoutMs), free))
        return VI_ERROR_TMO;
    --lock->count;
    return VI_SUCCESS;
    GUARD_END
}

VISA_EXPORT ViStatus viSvcReleaseLock(ViSvcLock lock, ViInt32)
{
    GUARD_BEGIN
    if (!lock)
        return VI_ERROR_INV_OBJECT;
    {
        std::lock_guard<std::mutex> g(lock->m);
        // One release too many is refused; otherwise more callers than the maximum could hold the
        // lock at once.
        if (lock->count >= lock->maximum)
            return VI_ERROR_INV_PARAMETER;
        ++lock->count;
    }
    // One waiter is enough, since one unit was freed and all waiters wait for the same condition.
    lock->cv.notify_one();
    return VI_SUCCESS;
    GUARD_END
}

VISA_EXPORT ViStatus viSvcCreateOpTable(ViConstString name, ViVersion version, ViInt32, ViSvcOpTable* table)
{
    GUARD_BEGIN
    if (!name || !table)
        return VI_ERROR_INV_PARAMETER;
    auto t = std::make_unique<ViSvcOpTableImpl>();
    t->name = name;
    t->version = version;
    // As in viSvcCreateLock, the caller's address makes the passport the owner. LoadPassports
    // rejects a library that owns no table, and PassportTables finds tables by this owner.
    t->module = ModuleOf(__builtin_return_address(0));
    *table = t.get();
    Services& s = S();
    std::lock_guard<std::mutex> g(s.m);
    s.tables.push_back(std::move(t));
    return VI_SUCCESS;
    GUARD_END
}

VISA_EXPORT ViStatus viSvcRegisterOperation(ViSvcOpTable table, ViConstString operation, ViSvcOperation entry)
{
    GUARD_BEGIN
    if (!table || !operation || !entry)
        return VI_ERROR_INV_PARAMETER;
    Services& s = S();
    std::lock_guard<std::mutex> g(s.m);
    // Registering a name again replaces its entry, and sessions already open use the new one at
    // their next call because operations are looked up each time.
    table->operations[operation] = entry;
    return VI_SUCCESS;
    GUARD_END
}

// Lets a passport choose the table for a session, usually from inside its viOpen. viOpen fills in
// the table that parsed the name only when none was attached.
VISA_EXPORT ViStatus viSvcAttachOpTable(ViSvcSession* rec, ViSvcOpTable table, ViInt32, ViInt32, ViInt32)
{
    GUARD_BEGIN
    auto session = SessionOf(rec);
    if (!session || !table)
        return VI_ERROR_INV_OBJECT;
    session->table = table;
    return VI_SUCCESS;
    GUARD_END
}

VISA_EXPORT ViStatus viSvcUnregisterModule(void* module)
{
    GUARD_BEGIN
    const void* map = ModuleOf(module);
    if (!map)
        return VI_ERROR_INV_PARAMETER;
    ForgetModule(map);
    return VI_SUCCESS;
    GUARD_END
}

VISA_EXPORT ViStatus viSvcReadProfileString(ViConstString path, ViConstString section, ViConstString key,
                                            ViConstString def, ViChar buffer[VI_SVC_BUFLEN])
{
    GUARD_BEGIN
    if (!buffer)
        return VI_ERROR_INV_PARAMETER;
    buffer[0] = 0;
    // The default stands unless the key is found. A key with nothing after "=" counts as found and
    // gives an empty text, not the default, and an unreadable file is no error.
    std::string value = def ? def : "";
    bool found = false;
    if (path && *path && section && key) {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        bool inSection = false;
        while (!found && std::getline(in, line)) {
            // A UTF-8 byte order mark would otherwise stand before the "[" of the first section
            // and hide it.
            if (line.size() >= 3 && static_cast<unsigned char>(line[0]) == 0xEF &&
                static_cast<unsigned char>(line[1]) == 0xBB && static_cast<unsigned char>(line[2]) == 0xBF)
                line.erase(0, 3);
            auto trim = [](std::string t) {
                const auto b = t.find_first_not_of(" \t\r\n");
                if (b == std::string::npos)
                    return std::string();
                return t.substr(b, t.find_last_not_of(" \t\r\n") - b + 1);
            };
            line = trim(line);
            if (line.empty() || line[0] == ';' || line[0] == '#')
                continue;
            if (line.front() == '[') {
                const auto close = line.find(']');
                // For "[ab]" the closing bracket is at 3, so two characters from position 1 give
                // "ab". A header without its closing bracket ends the current section and opens
                // none.
                inSection = close != std::string::npos &&
                            ::strcasecmp(trim(line.substr(1, close - 1)).c_str(), section) == 0;
                continue;
            }
            // Only the first "=" separates, so "a = b=c" gives key "a" and value "b=c". The first
            // matching key wins, as the loop stops there.
            const auto eq = line.find('=');
            if (!inSection || eq == std::string::npos)
                continue;
            if (::strcasecmp(trim(line.substr(0, eq)).c_str(), key) == 0) {
                value = trim(line.substr(eq + 1));
                found = true;
            }
        }
    }
    if (value.size() > kMaxName)
        return VI_ERROR_RSRC_NFOUND;  // never cut: a shortened name would name something else
    CopyText(buffer, value);
    return VI_SUCCESS;
    GUARD_END
}

VISA_EXPORT ViStatus viSvcServicesFolder(ViChar buffer[VI_SVC_BUFLEN])
{
    GUARD_BEGIN
    if (!buffer)
        return VI_ERROR_INV_PARAMETER;
    const std::string folder = ServicesFolder();
    // Refused and not cut, because a shortened path would lead to another folder.
    if (folder.size() > kMaxName)
        return VI_ERROR_RSRC_NFOUND;
    CopyText(buffer, folder);
    return VI_SUCCESS;
    GUARD_END
}

VISA_EXPORT ViBoolean viSvcTokenIs(ViConstString token, ViConstString word)
{
    if (!token || !word)
        return VI_FALSE;
    return ::strcasecmp(token, word) == 0 ? VI_TRUE : VI_FALSE;
}

VISA_EXPORT ViStatus viSvcMatchRsrcExpr(ViSvcSession*, ViConstString expr, ViConstString name,
                                        ViInt16* needAttrTest)
{
    GUARD_BEGIN
    if (!expr || !name)
        return VI_ERROR_INV_PARAMETER;
    const auto compiled = CompileResourceExpression(expr);
    if (!compiled)
        return VI_ERROR_INV_EXPR;
    // Set before the name is compared, so the caller gets it even when the name does not match.
    // Braces holding only blanks count as no attribute part.
    if (needAttrTest)
        *needAttrTest = compiled->attributePart.find_first_not_of(" \t") != std::string::npos ? 1 : 0;
    return MatchesPattern(*compiled, name) ? VI_SUCCESS : VI_ERROR_RSRC_NFOUND;
    GUARD_END
}

VISA_EXPORT ViStatus viSvcTestAttrExpr(ViSvcSession* rec, ViConstString expr, ViConstString,
                                       ViSvcAttrFunc attrFunc, ViInt32)
{
    GUARD_BEGIN
    if (!expr || !attrFunc)
        return VI_ERROR_INV_PARAMETER;
    const auto compiled = CompileResourceExpression(expr);
    if (!compiled)
        return VI_ERROR_INV_EXPR;
    // The passport's own function reads the attributes, with the record handed through untouched,
    // so a resource can be tested before a client has opened it.
    return TestAttributePart(compiled->attributePart,
                             [&](ViAttr attr, void* value) { return attrFunc(rec, attr, value); });
    GUARD_END
}

VISA_EXPORT ViStatus viSvcFindListAdd(ViFindList list, ViConstString name, ViInt32)
{
    GUARD_BEGIN
    auto found = Find<FindList>(list);
    if (!found)
        return VI_ERROR_INV_OBJECT;
    // A name refused here is one that viFindRsrc or viFindNext would later have to cut to fit the
    // client's buffer.
    if (!name || TooLong(name))
        return VI_ERROR_RSRC_NFOUND;
    // The list is changed under Services::m, the same lock under which viFindRsrc and viFindNext
    // read it.
    Services& s = S();
    std::lock_guard<std::mutex> g(s.m);
    found->names.emplace_back(name);
    return VI_SUCCESS;
    GUARD_END
}

VISA_EXPORT ViStatus viSvcDeclareEvents(ViSvcSession* rec, ViUInt32 count, const ViEventType* types, ViInt32)
{
    GUARD_BEGIN
    auto session = SessionOf(rec);
    if (!session)
        return VI_ERROR_INV_OBJECT;
    if (count && !types)
        return VI_ERROR_INV_PARAMETER;
    std::lock_guard<std::mutex> g(session->m);
    // Adds to the types declared earlier; repeated types collapse in the set. A count of 0 is
    // accepted with a null pointer.
    session->declared.insert(types, types + count);
    return VI_SUCCESS;
    GUARD_END
}

// First half of raising an event: the passport gets the event's handle and type as two numbers and
// gives both back to viSvcDeliverEvent. When the event is not enabled nothing is created.
VISA_EXPORT ViStatus viSvcNewEvent(ViSvcSession* rec, ViEventType type, ViUInt32* value1, ViUInt32* value2)
{
    GUARD_BEGIN
    auto session = SessionOf(rec);
    if (!session)
        return VI_ERROR_INV_OBJECT;
    {
        std::lock_guard<std::mutex> g(session->m);
        const auto it = session->enabled.find(type);
        if (session->closed || it == session->enabled.end() || !it->second)
            return VI_ERROR_NENABLED;
    }
    const ViEvent event = NewEventObject(session, type);
    if (value1)
        *value1 = event;
    if (value2)
        *value2 = type;
    return VI_SUCCESS;
    GUARD_END
}

// Takes over the event made by viSvcNewEvent: it goes into the queue or is closed, and it is
// closed as well when session or type do not fit. Each mechanism enabled for the type gets an
// event object of its own.
VISA_EXPORT ViStatus viSvcDeliverEvent(ViSvcSession* rec, ViUInt32 value1, ViUInt32 value2)
{
    GUARD_BEGIN
    auto session = SessionOf(rec);
    auto event = Find<EventObject>(value1);
    if (!event)
        return VI_ERROR_INV_OBJECT;
    if (!session || event->session != session->handle || event->type != value2) {
        CloseEvent(value1);
        return VI_ERROR_INV_OBJECT;
    }
    const ViEventType type = value2;
    ViUInt16 mechanisms = 0;
    bool overflow = false;
    {
        std::lock_guard<std::mutex> g(session->m);
        const auto it = session->enabled.find(type);
        mechanisms = it == session->enabled.end() ? 0 : it->second;
        // A separate object, because the queued one belongs to whoever waits for it, while this
        // one is closed by CallHandlers after the handlers have run.
        if (mechanisms & VI_SUSPEND_HNDLR)
            session->suspended.push_back({NewEventObject(session, type), type});
        if (mechanisms & VI_QUEUE) {
            if (session->queue.size() < kDefaultQueueLength)
                session->queue.push_back({value1, type});
            else
                overflow = true;
        }
    }
    // All waiters are woken because they may wait for different types; a single wake-up could
    // reach one that this event does not concern.
    if (mechanisms & VI_QUEUE && !overflow)
        session->cv.notify_all();
    else
        CloseEvent(value1);
    // Runs after the lock is released, since CallHandlers takes it again. A full queue does not
    // keep the handlers from being called.
    if (mechanisms & VI_HNDLR)
        CallHandlers(session, type, NewEventObject(session, type));
    return overflow ? VI_WARN_QUEUE_OVERFLOW : VI_SUCCESS;
    GUARD_END
}

VISA_EXPORT void viSvcPause(ViUInt32 units)
{
    // The unit is 10 milliseconds and 0 counts as 1: 3 units sleep at least 30 ms, 0 units at
    // least 10 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(10) * std::max<ViUInt32>(units, 1));
}

// ---------------------------------------------------------------------------
// The VISA C interface

VISA_EXPORT ViStatus viOpenDefaultRM(ViPSession vi)
{
    GUARD_BEGIN
    if (!vi)
        return VI_ERROR_INV_PARAMETER;
    *vi = VI_NULL;
    Services& s = S();
    {
        // The lock is held until loading is done, so a second thread opening a resource manager
        // does not go on with a half-loaded set of passports.
        std::lock_guard<std::mutex> g(s.loadLock);
        if (s.resourceManagers++ == 0)
            LoadPassports();
    }
    auto rm = std::make_shared<Session>();
    rm->rec.kind = kKindRm;
    *vi = AddSession(rm);
    return VI_SUCCESS;
    GUARD_END
}

VISA_EXPORT ViStatus viFindRsrc(ViSession sesn, ViConstString expr, ViPFindList vi, ViPUInt32 retCnt, ViChar desc[])
{
    GUARD_BEGIN
    if (vi)
        *vi = VI_NULL;
    if (retCnt)
        *retCnt = 0;
    auto rm = RmSession(sesn);
    if (!rm)
        return VI_ERROR_INV_OBJECT;
    if (!expr || !CompileResourceExpression(expr))
        return VI_ERROR_INV_EXPR;
    auto list = std::make_shared<FindList>();
    list->rm = sesn;
    // The list must be in the object table before the passports run, because viSvcFindListAdd
    // reaches it by this handle.
    ViFindList handle = AddObject(list);
    ViStatus failure = VI_SUCCESS;
    for (ViSvcOpTable table : PassportTables()) {
        using Find = ViStatus (*)(ViSvcSession*, ViConstString, ViPFindList, ViPUInt32, ViChar*);
        if (auto op = reinterpret_cast<Find>(Operation(table, "viFindRsrc"))) {
            ViUInt32 ignored = 0;
            const ViStatus status = op(&rm->rec, expr, &handle, &ignored, nullptr);
            // One passport's failure does not stop the search. The first real failure is kept and
            // returned only when no passport found anything.
            if (status < VI_SUCCESS && status != VI_ERROR_RSRC_NFOUND && failure == VI_SUCCESS)
                failure = status;
        }
    }
    std::string first;
    ViUInt32 count = 0;
    {
        Services& s = S();
        std::lock_guard<std::mutex> g(s.m);
        count = static_cast<ViUInt32>(list->names.size());
        if (count) {
            first = list->names.front();
            list->next = 1;
        }
    }
    // Without a list pointer the client could never step through or close the list. The local
    // pointer still holds it until the function returns.
    if (count == 0 || !vi)
        RemoveObject(handle);
    if (count == 0)
        return failure < VI_SUCCESS ? failure : VI_ERROR_RSRC_NFOUND;
    if (vi)
        *vi = handle;
    if (retCnt)
        *retCnt = count;
    CopyText(desc, first);
    return VI_SUCCESS;
    GUARD_END
}

// With three names viFindRsrc gives the first, two calls here give the others, and further calls
// return VI_ERROR_RSRC_NFOUND. The list stays open until viClose.
VISA_EXPORT ViStatus viFindNext(ViFindList vi, ViChar desc[])
{
    GUARD_BEGIN
    auto list = Find<FindList>(vi);
    if (!list)
        return VI_ERROR_INV_OBJECT;
    std::string name;
    {
        Services& s = S();
        std::lock_guard<std::mutex> g(s.m);
        if (list->next >= list->names.size())
            return VI_ERROR_RSRC_NFOUND;
        name = list->names[list->next++];
    }
    CopyText(desc, name);
    return VI_SUCCESS;
    GUARD_END
}

namespace {

// The first passport that knows the name, with the name's interface.
ViSvcOpTable ParseWithPassports(Session& rm, ViConstRsrc name, ViUInt16& type, ViUInt16& number, ViStatus& status)
{
    status = VI_ERROR_RSRC_NFOUND;
    for (ViSvcOpTable table : PassportTables()) {
        using Parse = ViStatus (*)(ViSvcSession*, ViConstRsrc, ViPUInt16, ViPUInt16);
        if (auto op = reinterpret_cast<Parse>(Operation(table, "viParseRsrc"))) {
            // Local results, so a passport that fails halfway leaves nothing in the caller's
            // values. Its error is not passed on: when no passport accepts the name the status
            // stays VI_ERROR_RSRC_NFOUND.
            ViUInt16 t = 0, n = 0;
            const ViStatus result = op(&rm.rec, name, &t, &n);
            if (result >= VI_SUCCESS) {
                type = t;
                number = n;
                status = result;
                return table;
            }
        }
    }
    return nullptr;
}

}  // namespace

VISA_EXPORT ViStatus viParseRsrc(ViSession rmSesn, ViConstRsrc rsrcName, ViPUInt16 intfType, ViPUInt16 intfNum)
{
    GUARD_BEGIN
    auto rm = RmSession(rmSesn);
    if (!rm)
        return VI_ERROR_INV_OBJECT;
    if (!rsrcName)
        return VI_ERROR_INV_RSRC_NAME;
    if (TooLong(rsrcName))
        return VI_ERROR_RSRC_NFOUND;
    ViUInt16 type = 0, number = 0;
    ViStatus status = VI_SUCCESS;
    if (!ParseWithPassports(*rm, rsrcName, type, number, status))
        return status;
    if (intfType)
        *intfType = type;
    if (intfNum)
        *intfNum = number;
    return status;
    GUARD_END
}

VISA_EXPORT ViStatus viParseRsrcEx(ViSession rmSesn, ViConstRsrc rsrcName, ViPUInt16 intfType, ViPUInt16 intfNum,
                                   ViChar rsrcClass[], ViChar expandedUnaliasedName[], ViChar aliasIfExists[])
{
    GUARD_BEGIN
    const ViStatus status = viParseRsrc(rmSesn, rsrcName, intfType, intfNum);
    // Past this point the name is not null and fits the limit, which the loop below relies on.
    if (status < VI_SUCCESS)
        return status;
    // Tokens between runs of colons; the interface word and the class in
    // upper case, the class "INSTR" when the name leaves it out.
    std::vector<std::string> tokens;
    std::string token;
    // The terminating zero takes the same branch as a colon, so the last token is stored before
    // the loop ends.
    for (const char* p = rsrcName;; ++p) {
        if (*p == ':' || *p == 0) {
            if (!token.empty())
                tokens.push_back(token);
            token.clear();
            if (*p == 0)
                break;
        } else {
            token += *p;
        }
    }
    auto upper = [](std::string t) {
        for (char& c : t)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return t;
    };
    std::string cls = "INSTR";
    if (tokens.size() >= 3) {
        cls = upper(tokens.back());
        tokens.pop_back();
    }
    std::string expanded;
    // Only the interface word changes case: "gpib0" and "5" become "GPIB0::5". The middle tokens
    // stay as written.
    for (std::size_t i = 0; i < tokens.size(); ++i)
        expanded += (i ? "::" : "") + (i == 0 ? upper(tokens[i]) : tokens[i]);
    expanded += "::" + cls;
    // Adding the class can push a name over the limit although it passed the length check before.
    if (expanded.size() > kMaxName)
        return VI_ERROR_RSRC_NFOUND;
    CopyText(rsrcClass, cls);
    CopyText(expandedUnaliasedName, expanded);
    CopyText(aliasIfExists, "");
    return status;
    GUARD_END
}

VISA_EXPORT ViStatus viOpen(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout, ViPSession vi)
{
    GUARD_BEGIN
    if (vi)
        *vi = VI_NULL;
    auto rm = RmSession(sesn);
    if (!rm)
        return VI_ERROR_INV_OBJECT;
    if (!vi)
        return VI_ERROR_INV_PARAMETER;
    if (!name)
        return VI_ERROR_INV_RSRC_NAME;
    if (TooLong(name))
        return VI_ERROR_RSRC_NFOUND;
    ViUInt16 type = 0, number = 0;
    ViStatus status = VI_SUCCESS;
    // The passport that accepts the name also opens it; later passports are not tried even if its
    // open fails.
    ViSvcOpTable table = ParseWithPassports(*rm, name, type, number, status);
    if (!table)
        return status;
    using Open = ViStatus (*)(ViSvcSession*, ViConstRsrc, ViAccessMode, ViUInt32, ViSvcSession**);
    auto open = reinterpret_cast<Open>(Operation(table, "viOpen"));
    if (!open)
        return VI_ERROR_NSUP_OPER;
    auto session = std::make_shared<Session>();
    session->rec.kind = kKindInstr;
    session->rm = sesn;
    session->rec.intfType = type;
    session->rec.intfNum = number;
    // The session needs its handle before the passport's open runs, because that may attach a
    // table or declare events, and those services look the record up. The client gets the handle
    // only after success.
    const ViSession handle = AddSession(session);
    ViSvcSession* rec = &session->rec;
    status = open(&rm->rec, name, mode, timeout, &rec);
    if (status < VI_SUCCESS) {
        {
            std::lock_guard<std::mutex> g(session->m);
            // Undoes the registration. The record is made invalid first, so a passport that kept
            // its address is refused by SessionOf while the session still exists.
            session->closed = true;
            session->rec.magic = 0;
        }
        RemoveObject(handle);
        return status;
    }
    if (!session->table)
        session->table = table;
    *vi = handle;
    return status;
    GUARD_END
}

// Works for any kind of handle, so it searches the table without asking for a type. Find lists and
// events are simply removed, while sessions and resource managers have their own closing steps. An
// instrument that its passport refuses to close stays open and can be closed again.
VISA_EXPORT ViStatus viClose(ViObject vi)
{
    GUARD_BEGIN
    Services& s = S();
    std::shared_ptr<Object> object;
    {
        std::lock_guard<std::mutex> g(s.m);
        const auto it = s.objects.find(vi);
        if (it == s.objects.end())
            return VI_ERROR_INV_OBJECT;
        object = it->second;
    }
    if (auto session = std::dynamic_pointer_cast<Session>(object)) {
        if (session->rec.kind == kKindRm)
            return CloseResourceManager(session);
        return CloseInstrSession(session);
    }
    RemoveObject(vi);
    return VI_SUCCESS;
    GUARD_END
}

VISA_EXPORT ViStatus viGetAttribute(ViObject vi, ViAttr attrName, void* attrValue)
{
    GUARD_BEGIN
    if (auto event = Find<EventObject>(vi)) {
        if (attrName != VI_ATTR_EVENT_TYPE)
            return VI_ERROR_NSUP_ATTR;
        if (!attrValue)
            return VI_ERROR_INV_PARAMETER;
        *static_cast<ViEventType*>(attrValue) = event->type;
        return VI_SUCCESS;
    }
    // These exist but have no attributes. An unknown handle passes this test and is refused inside
    // CallOperation.
    if (RmSession(vi) || Find<FindList>(vi))
        return VI_ERROR_NSUP_ATTR;
    if (!attrValue)
        return VI_ERROR_INV_PARAMETER;
    return CallOperation<ViStatus (*)(ViSvcSession*, ViAttr, void*)>(vi, "viGetAttribute", attrName, attrValue);
    GUARD_END
}

VISA_EXPORT ViStatus viSetAttribute(ViObject vi, ViAttr attrName, ViAttrState attrValue)
{
    GUARD_BEGIN
    if (Find<EventObject>(vi) || RmSession(vi) || Find<FindList>(vi))
        return VI_ERROR_NSUP_ATTR;
    return CallOperation<ViStatus (*)(ViSvcSession*, ViAttr, ViAttrState)>(vi, "viSetAttribute", attrName,
                                                                            attrValue);
    GUARD_END
}

// The object handle is not used. The buffer must hold VI_FIND_BUFLEN characters; an unlisted code
// is written as eight hex digits, so 5 gives "0x00000005", and the result is then a warning.
VISA_EXPORT ViStatus viStatusDesc(ViObject, ViStatus status, ViChar desc[])
{
    static const std::map<ViStatus, const char*> texts = {
        {VI_SUCCESS, "Operation completed successfully."},
        {VI_SUCCESS_EVENT_EN, "Specified event is already enabled for at least one of the specified mechanisms."},
        {VI_SUCCESS_EVENT_DIS, "Specified event is already disabled for at least one of the specified mechanisms."},
        {VI_SUCCESS_QUEUE_EMPTY, "Operation completed successfully, but the queue was already empty."},
        {VI_SUCCESS_TERM_CHAR, "The specified termination character was read."},
        {VI_SUCCESS_MAX_CNT, "The number of bytes read is equal to the input count."},
        {VI_WARN_QUEUE_OVERFLOW, "The event queue overflowed: an event was lost."},
        {VI_WARN_UNKNOWN_STATUS, "The status code passed to the operation could not be interpreted."},
        {VI_ERROR_SYSTEM_ERROR, "Unknown system error."},
        {VI_ERROR_INV_OBJECT, "The given session or object reference is invalid."},
        {VI_ERROR_RSRC_LOCKED, "Specified type of lock cannot be obtained, or the operation is not allowed."},
        {VI_ERROR_INV_EXPR, "Invalid expression specified for search."},
        {VI_ERROR_RSRC_NFOUND, "Insufficient location information or the requested resource is not present."},
        {VI_ERROR_INV_RSRC_NAME, "Invalid resource reference specified. Parsing error."},
        {VI_ERROR_TMO, "Timeout expired before operation completed."},
        {VI_ERROR_NSUP_ATTR, "The specified attribute is not defined or supported by the referenced session."},
        {VI_ERROR_NSUP_ATTR_STATE, "The specified state of the attribute is not valid, or is not supported."},
        {VI_ERROR_ATTR_READONLY, "The specified attribute is read-only."},
        {VI_ERROR_INV_EVENT, "Specified event type is not supported by the resource."},
        {VI_ERROR_INV_MECH, "Invalid mechanism specified."},
        {VI_ERROR_HNDLR_NINSTALLED, "A handler is not currently installed for the specified event."},
        {VI_ERROR_INV_HNDLR_REF, "The given handler reference is invalid."},
        {VI_ERROR_INV_CONTEXT, "Specified event context is invalid."},
        {VI_ERROR_NENABLED, "The session must be enabled for events of the specified type."},
        {VI_ERROR_ALLOC, "Insufficient system resources to perform necessary memory allocation."},
        {VI_ERROR_NSUP_OPER, "The given session or object reference does not support this operation."},
        {VI_ERROR_RSRC_BUSY, "The resource is valid, but VISA cannot currently access it."},
        {VI_ERROR_INV_PARAMETER, "The value of a parameter is invalid."},
        {VI_ERROR_LIBRARY_NFOUND, "A code library required by VISA could not be located or loaded."},
    };
    if (!desc)
        return VI_ERROR_INV_PARAMETER;
    const auto it = texts.find(status);
    if (it == texts.end()) {
        std::snprintf(desc, VI_FIND_BUFLEN, "Unknown status value 0x%08X.", static_cast<unsigned>(status));
        return VI_WARN_UNKNOWN_STATUS;
    }
    CopyText(desc, it->second);
    return VI_SUCCESS;
}

VISA_EXPORT ViStatus viTerminate(ViObject vi, ViUInt16 degree, ViJobId jobId)
{
    GUARD_BEGIN
    return CallOperation<ViStatus (*)(ViSvcSession*, ViUInt16, ViJobId)>(vi, "viTerminate", degree, jobId);
    GUARD_END
}

VISA_EXPORT ViStatus viRead(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt)
{
    GUARD_BEGIN
    if (!buf && cnt)
        return VI_ERROR_INV_PARAMETER;
    // A local count gives the passport a valid pointer even when the client passes none. It is
    // handed on after a failure too, so a read that timed out can still report the bytes it got.
    ViUInt32 got = 0;
    const ViStatus status =
        CallOperation<ViStatus (*)(ViSvcSession*, ViPBuf, ViUInt32, ViPUInt32)>(vi, "viRead", buf, cnt, &got);
    if (retCnt)
        *retCnt = got;
    return status;
    GUARD_END
}

VISA_EXPORT ViStatus viWrite(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt)
{
    GUARD_BEGIN
    if (!buf && cnt)
        return VI_ERROR_INV_PARAMETER;
    // As in viRead, the count reaches the client also when the write failed partway.
    ViUInt32 written = 0;
    const ViStatus status = CallOperation<ViStatus (*)(ViSvcSession*, ViConstBuf, ViUInt32, ViPUInt32)>(
        vi, "viWrite", buf, cnt, &written);
    if (retCnt)
        *retCnt = written;
    return status;
    GUARD_END
}

VISA_EXPORT ViStatus viAssertTrigger(ViSession vi, ViUInt16 protocol)
{
    GUARD_BEGIN
    return CallOperation<ViStatus (*)(ViSvcSession*, ViUInt16)>(vi, "viAssertTrigger", protocol);
    GUARD_END
}

VISA_EXPORT ViStatus viReadSTB(ViSession vi, ViPUInt16 status)
{
    GUARD_BEGIN
    if (!status)
        return VI_ERROR_INV_PARAMETER;
    return CallOperation<ViStatus (*)(ViSvcSession*, ViPUInt16)>(vi, "viReadSTB", status);
    GUARD_END
}

VISA_EXPORT ViStatus viClear(ViSession vi)
{
    GUARD_BEGIN
    return CallOperation<ViStatus (*)(ViSvcSession*)>(vi, "viClear");
    GUARD_END
}

VISA_EXPORT ViStatus viEnableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism, ViEventFilter context)
{
    GUARD_BEGIN
    auto session = InstrSession(vi);
    if (!session)
        return VI_ERROR_INV_OBJECT;
    if (eventType == VI_ALL_ENABLED_EVENTS)
        return VI_ERROR_INV_EVENT;
    // Exactly one mechanism per call; combinations are refused here, although viDisableEvent and
    // viDiscardEvents accept them.
    if (mechanism != VI_QUEUE && mechanism != VI_HNDLR && mechanism != VI_SUSPEND_HNDLR)
        return VI_ERROR_INV_MECH;
    // Checked before the passport is asked, so a missing handler leaves the passport's state
    // alone.
    if (mechanism == VI_HNDLR) {
        std::lock_guard<std::mutex> g(session->m);
        if (std::none_of(session->handlers.begin(), session->handlers.end(),
                         [&](const Handler& h) { return h.type == eventType; }))
            return VI_ERROR_HNDLR_NINSTALLED;
    }
    auto op = reinterpret_cast<ViStatus (*)(ViSvcSession*, ViEventType, ViUInt16, ViEventFilter)>(
        Operation(session->table, "viEnableEvent"));
    if (!op)
        return VI_ERROR_INV_EVENT;
    // The passport goes first: if it refuses, the enabled mechanisms stay as they were.
    const ViStatus status = op(&session->rec, eventType, mechanism, context);
    if (status < VI_SUCCESS)
        return status;
    std::deque<QueuedEvent> resumed;
    bool already = false;
    {
        std::lock_guard<std::mutex> g(session->m);
        ViUInt16& mechanisms = session->enabled[eventType];
        // Read before the bits change. Going from VI_SUSPEND_HNDLR to VI_HNDLR counts as new,
        // while enabling VI_QUEUE twice gives VI_SUCCESS_EVENT_EN.
        already = (mechanisms & mechanism) != 0;
        if (mechanism == VI_HNDLR) {
            mechanisms &= ~VI_SUSPEND_HNDLR;
            // Leaving suspension: the events kept meanwhile are taken out under the lock and
            // handed to the handlers below, oldest first, once it is released.
            TakeEvents(session->suspended, eventType, resumed);
        } else if (mechanism == VI_SUSPEND_HNDLR) {
            mechanisms &= ~VI_HNDLR;
        }
        mechanisms |= mechanism;
    }
    for (const auto& e : resumed)
        CallHandlers(session, e.type, e.event);
    return already ? VI_SUCCESS_EVENT_EN : status;
    GUARD_END
}

VISA_EXPORT ViStatus viDisableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism)
{
    GUARD_BEGIN
    auto session = InstrSession(vi);
    if (!session)
        return VI_ERROR_INV_OBJECT;
    if (!ResolveMechanisms(mechanism))
        return VI_ERROR_INV_MECH;
    ViStatus result = VI_SUCCESS;
    for (ViEventType type : ResolveTypes(*session, eventType)) {
        const ViStatus status = DisableOne(session, type, mechanism);
        if (status < VI_SUCCESS)
            result = status;
    }
    return result;
    GUARD_END
}

// VI_HNDLR alone drops nothing, since events for active handlers are delivered at once and never
// stored. The result is then VI_SUCCESS_QUEUE_EMPTY.
VISA_EXPORT ViStatus viDiscardEvents(ViSession vi, ViEventType eventType, ViUInt16 mechanism)
{
    GUARD_BEGIN
    auto session = InstrSession(vi);
    if (!session)
        return VI_ERROR_INV_OBJECT;
    if (!ResolveMechanisms(mechanism))
        return VI_ERROR_INV_MECH;
    std::deque<QueuedEvent> dropped;
    bool any = false;
    {
        std::lock_guard<std::mutex> g(session->m);
        if (mechanism & VI_QUEUE)
            TakeEvents(session->queue, eventType, dropped);
        if (mechanism & VI_SUSPEND_HNDLR)
            TakeEvents(session->suspended, eventType, dropped);
        any = !dropped.empty();
    }
    CloseQueued(dropped);
    return any ? VI_SUCCESS : VI_SUCCESS_QUEUE_EMPTY;
    GUARD_END
}

VISA_EXPORT ViStatus viWaitOnEvent(ViSession vi, ViEventType inEventType, ViUInt32 timeout,
                                   ViPEventType outEventType, ViPEvent outContext)
{
    GUARD_BEGIN
    if (outEventType)
        *outEventType = 0;
    if (outContext)
        *outContext = VI_NULL;
    auto session = InstrSession(vi);
    if (!session)
        return VI_ERROR_INV_OBJECT;
    std::unique_lock<std::mutex> g(session->m);
    auto queued = [&](ViEventType type) {
        const auto it = session->enabled.find(type);
        return it != session->enabled.end() && (it->second & VI_QUEUE);
    };
    if (inEventType == VI_ALL_ENABLED_EVENTS) {
        if (std::none_of(session->enabled.begin(), session->enabled.end(),
                         [](const auto& e) { return (e.second & VI_QUEUE) != 0; }))
            return VI_ERROR_NENABLED;
    } else if (!queued(inEventType)) {
        return VI_ERROR_NENABLED;
    }
    auto match = [&] {
        return std::find_if(session->queue.begin(), session->queue.end(), [&](const QueuedEvent& e) {
            return inEventType == VI_ALL_ENABLED_EVENTS || e.type == inEventType;
        });
    };
    // Closing must end the wait as well; otherwise a thread waiting without a limit would never
    // return after viClose.
    auto ready = [&] { return session->closed || match() != session->queue.end(); };
    if (timeout == VI_TMO_INFINITE)
        session->cv.wait(g, ready);
    else
        session->cv.wait_for(g, std::chrono::milliseconds(timeout), ready);
    if (session->closed)
        return VI_ERROR_INV_OBJECT;
    const auto it = match();
    if (it == session->queue.end())
        return VI_ERROR_TMO;
    // The oldest matching event is taken; events of other types before it keep their places. Its
    // handle now belongs to the client, who must close it, or is closed here when the client gave
    // no place for it.
    const QueuedEvent event = *it;
    session->queue.erase(it);
    g.unlock();
    if (outEventType)
        *outEventType = event.type;
    if (outContext)
        *outContext = event.event;
    else
        CloseEvent(event.event);
    return VI_SUCCESS;
    GUARD_END
}

VISA_EXPORT ViStatus viInstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler, ViAddr userHandle)
{
    GUARD_BEGIN
    auto session = InstrSession(vi);
    if (!session)
        return VI_ERROR_INV_OBJECT;
    if (!handler)
        return VI_ERROR_INV_HNDLR_REF;
    std::lock_guard<std::mutex> g(session->m);
    // Handlers need a declared type but not an enabled one: installing comes first, since
    // viEnableEvent refuses VI_HNDLR without a handler.
    if (!session->declared.count(eventType))
        return VI_ERROR_INV_EVENT;
    // The handler installed last is called first.
    session->handlers.insert(session->handlers.begin(), Handler{eventType, handler, userHandle});
    return VI_SUCCESS;
    GUARD_END
}

VISA_EXPORT ViStatus viUninstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler, ViAddr userHandle)
{
    GUARD_BEGIN
    auto session = InstrSession(vi);
    if (!session)
        return VI_ERROR_INV_OBJECT;
    std::lock_guard<std::mutex> g(session->m);
    if (!session->declared.count(eventType))
        return VI_ERROR_INV_EVENT;
    const auto before = session->handlers.size();
    // VI_ANY_HNDLR removes all handlers of the type whatever their user value. Otherwise function
    // and user value must both match, and a pair installed twice goes in one call.
    std::erase_if(session->handlers, [&](const Handler& h) {
        return h.type == eventType && (handler == VI_ANY_HNDLR || (h.function == handler && h.user == userHandle));
    });
    return session->handlers.size() == before ? VI_ERROR_INV_HNDLR_REF : VI_SUCCESS;
    GUARD_END
}
