// A small passport for the services' tests: resources "TEST::A::INSTR" and
// "TEST::B::INSTR", sessions that answer viRead with "hello", and an
// exported hook that raises an event on a session.
#include "visa_passport.h"

#include <dlfcn.h>
#include <strings.h>

#include <cstring>
#include <map>
#include <mutex>

namespace {

// Loading the module runs Attach, which creates a lock and an operation table and registers the
// handlers in that table; unloading runs Detach, which unregisters the module. Open attaches the
// table to a session record and files the record in g_sessions under its handle, Close removes it,
// and TestPassportRaise finds it there to raise an event on it. The mutex g_m guards the map,
// while g_enabled is changed and read without it.
ViSvcLock g_lock = nullptr;
ViSvcOpTable g_table = nullptr;
std::mutex g_m;
std::map<ViSession, ViSvcSession*> g_sessions;
int g_enabled = 0;  // enable calls minus disable calls that reached the passport

// The prefix test ignores case and nothing after it is checked, so "test::x" and a bare "TEST::"
// both give type 99 and number 3.
ViStatus Parse(ViSvcSession*, ViConstRsrc name, ViPUInt16 type, ViPUInt16 num)
{
    if (!name || ::strncasecmp(name, "TEST::", 6) != 0)
        return VI_ERROR_RSRC_NFOUND;
    *type = 99;
    *num = 3;
    return VI_SUCCESS;
}

ViStatus Find(ViSvcSession* rec, ViConstString expr, ViPFindList list, ViPUInt32, ViChar*)
{
    ViStatus result = VI_SUCCESS;
    for (const char* name : {"TEST::A::INSTR", "TEST::B::INSTR"}) {
        ViInt16 more = 0;
        ViStatus s = viSvcMatchRsrcExpr(rec, expr, name, &more);
        // A name that doesn't match is skipped, while any other error ends the search. If neither
        // name matches, nothing is added and the result is still VI_SUCCESS.
        if (s == VI_ERROR_RSRC_NFOUND)
            continue;
        if (s < VI_SUCCESS)
            return s;
        result = viSvcFindListAdd(*list, name, 0);
    }
    return result;
}

ViStatus Open(ViSvcSession*, ViConstRsrc name, ViAccessMode, ViUInt32, ViSvcSession** newSession)
{
    // Matches capital "FAIL" anywhere in the name and returns before the record is touched, so a
    // refused open leaves no map entry.
    if (std::strstr(name, "FAIL"))
        return VI_ERROR_RSRC_NFOUND;
    ViSvcSession* rec = *newSession;
    const ViEventType types[] = {VI_EVENT_SERVICE_REQ};
    viSvcDeclareEvents(rec, 1, types, 0);
    rec->passportObject = rec;  // any non-null object
    viSvcAttachOpTable(rec, g_table, 0, 0, 0);
    std::lock_guard<std::mutex> g(g_m);
    g_sessions[rec->handle] = rec;
    return VI_SUCCESS;
}

ViStatus Close(ViSvcSession* rec)
{
    std::lock_guard<std::mutex> g(g_m);
    g_sessions.erase(rec->handle);
    rec->passportObject = nullptr;
    return VI_SUCCESS;
}

ViStatus Read(ViSvcSession*, ViPBuf buffer, ViUInt32 count, ViPUInt32 got)
{
    // Copies at most five bytes and no terminator: a count of 3 gives "hel" and 3, a count of 100
    // gives "hello" and 5.
    const ViUInt32 n = count < 5 ? count : 5;
    std::memcpy(buffer, "hello", n);
    *got = n;
    return VI_SUCCESS;
}

ViStatus Enable(ViSvcSession*, ViEventType type, ViUInt16, ViEventFilter)
{
    // Rejected types return before the counter moves, here and in Disable, so they leave the
    // balance unchanged.
    if (type != VI_EVENT_SERVICE_REQ)
        return VI_ERROR_INV_EVENT;
    ++g_enabled;
    return VI_SUCCESS;
}

ViStatus Disable(ViSvcSession*, ViEventType type, ViUInt16)
{
    if (type != VI_EVENT_SERVICE_REQ)
        return VI_ERROR_INV_EVENT;
    --g_enabled;
    return VI_SUCCESS;
}

__attribute__((constructor)) void Attach()
{
    if (viSvcCreateLock("test passport lock", 1, 1, &g_lock) < VI_SUCCESS)
        return;
    if (viSvcCreateOpTable("test passport table", VI_SPEC_VERSION, 0, &g_table) < VI_SUCCESS)
        return;
    // The cast hides each handler's signature from the compiler, so its parameters must be kept in
    // step with the named operation by hand.
    viSvcRegisterOperation(g_table, "viParseRsrc", reinterpret_cast<ViSvcOperation>(&Parse));
    viSvcRegisterOperation(g_table, "viFindRsrc", reinterpret_cast<ViSvcOperation>(&Find));
    viSvcRegisterOperation(g_table, "viOpen", reinterpret_cast<ViSvcOperation>(&Open));
    viSvcRegisterOperation(g_table, "viClose", reinterpret_cast<ViSvcOperation>(&Close));
    viSvcRegisterOperation(g_table, "viRead", reinterpret_cast<ViSvcOperation>(&Read));
    viSvcRegisterOperation(g_table, "viEnableEvent", reinterpret_cast<ViSvcOperation>(&Enable));
    viSvcRegisterOperation(g_table, "viDisableEvent", reinterpret_cast<ViSvcOperation>(&Disable));
}

__attribute__((destructor)) void Detach()
{
    Dl_info info{};
    // Looking up an address inside this module yields the module's own load base.
    if (dladdr(reinterpret_cast<const void*>(&Detach), &info))
        viSvcUnregisterModule(info.dli_fbase);
}

}  // namespace

// Raises one event the way a passport's watcher does: new, then deliver.
extern "C" __attribute__((visibility("default"))) ViStatus TestPassportRaise(ViSession vi, ViEventType type)
{
    ViSvcSession* rec = nullptr;
    {
        // The mutex is released before the service calls below, so a handler that locks g_m can
        // run during them. The record is used after that, so the session must stay open until
        // delivery returns.
        std::lock_guard<std::mutex> g(g_m);
        auto it = g_sessions.find(vi);
        if (it == g_sessions.end())
            return VI_ERROR_INV_OBJECT;
        rec = it->second;
    }
    ViUInt32 v1 = 0, v2 = 0;
    const ViStatus s = viSvcNewEvent(rec, type, &v1, &v2);
    if (s < VI_SUCCESS)
        return s;
    return viSvcDeliverEvent(rec, v1, v2);
}

extern "C" __attribute__((visibility("default"))) int TestPassportEnabled()
{
    return g_enabled;
}
