/*
 * Connects one client object to the thread's shared engine: the constructor subscribes it, the
 * destructor unsubscribes it, and in between each engine callback is passed on to the registered
 * sinks in the order they were added.
 */
#include "EventLog.h"

#include "modEventLog.h"

#include <algorithm>

namespace quillet {

EventLog::EventLog() : moEventLog(modEventLog::SharedEngine())
{
    moEventLog->Subscribe(this);
}

EventLog::~EventLog()
{
    moEventLog->Unsubscribe(this);
}

void EventLog::Advise(EventLogEvents* sink)
{
    if (sink && std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end())
        m_sinks.push_back(sink);
}

void EventLog::Unadvise(EventLogEvents* sink)
{
    m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
}

void EventLog::OnActivity(int32_t eEvent, const QString& vSource, const QString& vDescription,
                          const std::optional<QVariant>& vValue)
{
    // A sink may call Advise or Unadvise from its handler, so the loop runs over a copy; the
    // lookup skips sinks removed meanwhile.
    const auto copy = m_sinks;
    for (EventLogEvents* s : copy)
        if (std::find(m_sinks.begin(), m_sinks.end(), s) != m_sinks.end())
            s->Activity(eEvent, vSource, vDescription, vValue);
}

void EventLog::OnChange(ChangeModes eMode)
{
    const auto copy = m_sinks;
    for (EventLogEvents* s : copy)
        if (std::find(m_sinks.begin(), m_sinks.end(), s) != m_sinks.end())
            s->Change(eMode);
}

} // namespace quillet
