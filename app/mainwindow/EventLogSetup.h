#pragma once
// The program's one event log: the Quillet object created through the
// automation runtime, its configuration from the "Event Log" settings, the
// clean-up of old hourly files, and the writer the windows append through.
#include <EventLogWriter.h>
#include <QuilletAutomation.h>

#include <QDate>
#include <QDateTime>
#include <QString>

namespace modUtility {

using EventLogPtr = corvana::com::ComPtr<_EventLog>;

// Creates the EventLog object by its class identifier; throws CorvanaError
// (with the runtime's result) when the library is not registered or fails.
EventLogPtr CreateEventLog();

// Configures the log: first the log folder (created when missing; throws
// CorvanaError when it cannot be), "filter.txt" deleted, FilterChoicesFile
// and LogFilePath set, so that any entry, a rejected setting's included,
// goes to this folder; then the properties from the settings, each failure
// skipped.  `now` stands in for the clock.
void InitEventLog(_EventLog& log, const QString& dataFolder, const QDateTime& now);

// Deletes "EVENT-yyyymmdd-hh.CSV" files of the folder dated before two days
// ago (by text comparison of the date part), then Refresh(False).
void DeleteOldEventLogs(_EventLog& log, const QDate& today);

// Writes the "Event Log" keys back from the object's properties.
void SaveEventLogSettings(_EventLog& log);

// The folder the log writes to (LogFilePath).
QString EventLogFolder(_EventLog& log);

// The writer the windows use (docwindow::eventLog()) over the object.
class QuilletEventLogWriter : public docwindow::IEventLogWriter {
public:
    explicit QuilletEventLogWriter(EventLogPtr log) : m_log(std::move(log)) {}
    void Append(int32_t type, const QString& source, const QString& description,
                const std::optional<QVariant>& value = std::nullopt) override;
    QString LogFilePath() const override;
    _EventLog& Log() const { return *m_log.get(); }

private:
    EventLogPtr m_log;
};

} // namespace modUtility
