#pragma once
// The one event log of the program, as the windows write to it.  The main
// window creates the log object at start-up and puts a writer over it here;
// until then (and in tests that do not care) entries are dropped.
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace docwindow {

// The log's own event types.
enum EventType : int32_t { etDebug = 1, etInfo = 2, etWarning = 3, etError = 4, etGet = 5, etSet = 6 };

class IEventLogWriter {
public:
    virtual ~IEventLogWriter() = default;
    // value: std::nullopt when the caller gives none.
    virtual void Append(int32_t type, const QString& source, const QString& description,
                        const std::optional<QVariant>& value = std::nullopt) = 0;
    // The folder of the log files, with a trailing "/" (the prescan puts its
    // rescue file there); empty when the writer keeps no files.
    virtual QString LogFilePath() const { return {}; }
};

// For tests: keeps every entry.
class RecordingEventLog : public IEventLogWriter {
public:
    struct Entry {
        int32_t type;
        QString source;
        QString description;
        std::optional<QVariant> value;
    };
    void Append(int32_t type, const QString& source, const QString& description,
                const std::optional<QVariant>& value = std::nullopt) override
    {
        entries.push_back({type, source, description, value});
    }
    QString LogFilePath() const override { return logFilePath; }
    QString logFilePath;
    std::vector<Entry> entries;
};

IEventLogWriter& eventLog();
// Replaces the writer; returns the previous one (nullptr: entries dropped).
std::shared_ptr<IEventLogWriter> setEventLog(std::shared_ptr<IEventLogWriter> writer);

} // namespace docwindow
