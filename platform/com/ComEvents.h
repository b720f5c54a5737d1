#pragma once
// Events: an object keeps the sink interfaces its clients register and calls
// them synchronously, on the caller's thread, before the raising member
// returns.  (Connection points reduced to what the callers use.)
//
// The object offers IEventSource; a client registers a sink for one of the
// object's outgoing interfaces:
//     DWORD cookie;
//     source->Advise(__EventLog::iid, mySink, &cookie);   ...   source->Unadvise(__EventLog::iid, cookie);
// The object keeps an EventSinks<Sink> per outgoing interface and raises with
//     m_sinks.fire([&](Sink* s) { s->Activity(...); });
#include "ComBase.h"

#include <vector>

struct IEventSource : IUnknown {
    static constexpr IID iid = corvana::com::guid("5B1E6C0A-3D2F-4B8E-A1C4-6E0F2D9B7A31");
    // CONNECT_E_NOCONNECTION for an interface the object does not raise;
    // CONNECT_E_CANNOTCONNECT when the sink does not implement it.
    virtual HRESULT Advise(REFIID sinkIid, IUnknown* sink, DWORD* cookie) = 0;
    // CONNECT_E_NOCONNECTION for an unknown cookie.
    virtual HRESULT Unadvise(REFIID sinkIid, DWORD cookie) = 0;

protected:
    ~IEventSource() = default;
};

namespace corvana::com {

template <class Sink>
class EventSinks {
public:
    HRESULT advise(IUnknown* sink, DWORD* cookie) {
        if (!sink || !cookie)
            return E_POINTER;
        *cookie = 0;
        ComPtr<Sink> s;
        if (FAILED(sink->QueryInterface(Sink::iid, s.putVoid())) || !s)
            return CONNECT_E_CANNOTCONNECT;
        *cookie = ++m_next;
        m_sinks.push_back({*cookie, std::move(s)});
        return S_OK;
    }
    HRESULT unadvise(DWORD cookie) {
        for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it)
            if (it->cookie == cookie) {
                m_sinks.erase(it);
                return S_OK;
            }
        return CONNECT_E_NOCONNECTION;
    }
    // Calls f for every sink registered when the event is raised; a sink
    // that unregisters itself (or another) meanwhile does not disturb it.
    template <class F>
    void fire(F&& f) {
        std::vector<ComPtr<Sink>> now;
        now.reserve(m_sinks.size());
        for (const auto& e : m_sinks)
            now.push_back(e.sink);
        for (const auto& s : now)
            f(s.get());
    }
    std::size_t count() const { return m_sinks.size(); }
    void clear() { m_sinks.clear(); }

private:
    struct Entry {
        DWORD cookie;
        ComPtr<Sink> sink;
    };
    std::vector<Entry> m_sinks;
    DWORD m_next = 0;
};

} // namespace corvana::com
