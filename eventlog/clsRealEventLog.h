#pragma once
// The event log engine: writes entries to the hourly CSV files and serves
// a filtered, paged view of them.  One engine per thread (modEventLog);
// every EventLog object of the thread forwards to it.
#include "EventLogTypes.h"
#include "LineIndex.h"
#include "LogFiles.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <string_view>
#include <vector>

namespace quillet {

class QUILLET_EXPORT clsRealEventLog {
public:
    // What the engine raises; EventLog objects subscribe to it.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnActivity(int32_t eEvent, const QString& vSource, const QString& vDescription,
                                const std::optional<QVariant>& vValue) = 0;
        virtual void OnChange(ChangeModes eMode) = 0;
    };

    clsRealEventLog();
    ~clsRealEventLog();
    clsRealEventLog(const clsRealEventLog&) = delete;
    clsRealEventLog& operator=(const clsRealEventLog&) = delete;

    void Subscribe(Listener* l);
    void Unsubscribe(Listener* l);

    // Test and host seams: the wall clock, and the pump called between lines.
    void SetClock(LogClock clock);
    void SetMessagePump(MessagePump pump);

    // --- writer -------------------------------------------------------------
    QString FilterChoiceDescriptions() const { return m_descriptionChoices; }
    QString FilterChoiceSources() const { return m_sourceChoices; }
    void InputEventMode(int32_t mode);
    FilterModes InputEventMode() const { return m_inputMode; }
    void InputEvents(int32_t eEvent, bool value);
    bool InputEvents(int32_t eEvent) const;
    void Append(int32_t eEvent, const QString& vSource = {}, const QString& vDescription = {},
                const std::optional<QVariant>& vValue = std::nullopt);
    QString FilterChoicesFile() const;
    void FilterChoicesFile(const QString& name);
    QString LogFilePath() const;
    void LogFilePath(const QString& folder);

    // --- view settings ------------------------------------------------------
    bool DisplayCoupleTimeAndDate() const { return m_couple; }
    void DisplayCoupleTimeAndDate(bool v) { m_couple = v; }
    int16_t DisplayRows() const { return m_rowCount; }
    void DisplayRows(int32_t n);
    QString DisplayEndValue() const { return m_endValue; }
    void DisplayEndValue(const QString& v);
    QString DisplayStartValue() const { return m_startValue; }
    void DisplayStartValue(const QString& v);
    LimitModes DisplayValueMode() const { return m_valueMode; }
    void DisplayValueMode(int32_t mode);
    QString DisplayDescriptions() const { return m_descriptions; }
    void DisplayDescriptions(const QString& v);
    FilterModes DisplayDescriptionMode() const { return m_descriptionMode; }
    void DisplayDescriptionMode(int32_t mode);
    QString DisplaySources() const { return m_sources; }
    void DisplaySources(const QString& v);
    FilterModes DisplaySourceMode() const { return m_sourceMode; }
    void DisplaySourceMode(int32_t mode);
    bool DisplayEvents(int32_t eEvent);
    void DisplayEvents(int32_t eEvent, bool value);
    FilterModes DisplayEventMode() const { return m_eventMode; }
    void DisplayEventMode(int32_t mode);
    QDateTime DisplayEndTime() const;
    void DisplayEndTime(const QDateTime& v);
    QDateTime DisplayStartTime() const;
    void DisplayStartTime(const QDateTime& v);
    LimitModes DisplayTimeMode() const { return m_timeMode; }
    void DisplayTimeMode(int32_t mode);
    QDateTime DisplayEndDate() const;
    void DisplayEndDate(const QDateTime& v);
    QDateTime DisplayStartDate() const;
    void DisplayStartDate(const QDateTime& v);
    LimitModes DisplayDateMode() const { return m_dateMode; }
    void DisplayDateMode(int32_t mode);

    // --- view ---------------------------------------------------------------
    void Refresh(bool bFillForward);
    void StopSearch();
    void NextRow();
    void PrevRow();
    void NextPage();
    void PrevPage();
    QVariant DisplayData(int32_t Column, int32_t Row);
    int16_t DisplayNextRow() const { return m_nextRow; }
    bool StartOfLog() const { return m_startOfLog; }
    bool EndOfLog() const { return m_endOfLog; }

    // The line filter: 0 when a line with these six fields is shown, else the
    // first reason that hides it (1 before the start date, 2 after the end
    // date, 3 before the start time, 4 after the end time, 5 event type,
    // 6 source, 7 description, 8 below the start value, 9 above the end
    // value, 10 not an entry: the header or a damaged line).
    int FilterRow(const QStringList& fields) const;
    // The hour checks: 0 look at the hour's file, 1 pass it over, 2 stop.
    int CheckDate(const QDate& d, bool forward) const;
    int CheckTime(const QDate& d, const QTime& t, bool forward) const;

private:
    struct Row {
        enum State { Unset, Empty, Filled } state = Unset;
        QString fields[6];
        QByteArray file;
        qint32 offset = 0;
        qint32 length = 0;
    };
    // A position while reading across the hourly files.
    struct Cursor {
        QByteArray file;  // bare file name
        files::LogFileReader reader;
        qint64 hour = 0;  // the file's hour, in seconds since the Julian day 0
        qsizetype line = 0; // the next line to read forward; backward, the one before it
        bool valid = false;
    };
    using Fields = std::vector<std::string_view>;

    void raiseChange(ChangeModes mode);
    [[noreturn]] void invalidValue(const QString& source, const QString& value);
    [[noreturn]] void missingFileName(const QString& source);
    void AddFilterChoice(FilterChoiceTypes kind, const QString& text);
    void SaveFilterChoices();
    void LoadFilterChoices();
    QString logFolder() const; // LogFilePath with its trailing "/"

    int filterRow(const std::string_view* f) const;
    void pump();

    // Hour stepping and file search.
    int checkDateDay(qint64 day, bool forward) const;
    int checkTimeAt(qint64 day, int t, bool forward) const;
    int checkHour(qint64 hour, bool forward) const;
    bool stepHour(qint64& hour, bool forward);
    struct Listing {
        std::vector<QByteArray> names;
        qint64 oldest = -1, newest = -1; // hours of the oldest and newest file
    };
    const Listing& listing();
    QByteArray FindLogFile(bool forward, qint64 start);
    bool readInto(Cursor& c, const QByteArray& file);
    bool FindFirstLine(bool forward, qint64 day, int time, Cursor& c, qsizetype& line);
    bool NextLineAcrossFiles(Cursor& c, std::string_view& line, qsizetype& lineStart);
    bool PrevLineAcrossFiles(Cursor& c, std::string_view& line, qsizetype& lineStart);
    void Fill(bool newer, FillModes mode, Cursor& c);
    void PutDisplayRow(bool atTop, const Fields& f, const QByteArray& file, qint64 offset, qint64 length);
    void ClearDisplay();
    bool displayFull() const { return m_nextRow > m_rowCount; }
    bool displayEmpty() const { return m_nextRow < 2; }
    bool cursorFromRow(int row, Cursor& c);
    bool cursorAtEdge(bool newer, Cursor& c);
    void page(bool newer, FillModes mode);
    void ExtendDisplay();
    void beginOperation();

    LogClock m_clock;
    MessagePump m_pump;
    QString* m_logFolder; // the thread's log folder (modEventLog)
    bool m_inPump = false;
    std::vector<Listener*> m_listeners;

    // writer state
    FilterModes m_inputMode = fmAny;
    bool m_inputFlags[7] = {};
    QString m_sourceChoices = QStringLiteral(",");
    QString m_descriptionChoices = QStringLiteral(",");
    // The lists with their line breaks as stored (lone CRs): what a new
    // text is compared with.
    QString m_sourceStored = QStringLiteral(","), m_descriptionStored = QStringLiteral(",");
    QSet<QString> m_sourceSet, m_descriptionSet;
    QString m_lastSource, m_lastDescription; // the last text seen, known in the list
    Fields m_split; // reused by Append
    QByteArray m_line; // reused by Append
    // The file of the hour last written, as the system takes its name.
    struct {
        QString folder, resolved; // as stored, and with the default applied
        qint64 hour = -1;
        QByteArray name, path;
        qint64 knownEnd = -1; // its size after this engine's last line; -1 unknown
    } m_fileCache;

    // view settings
    LimitModes m_dateMode = lmAny, m_timeMode = lmAny, m_valueMode = lmAny;
    qint64 m_startDay = 0, m_endDay = 0; // Julian day numbers
    int m_startTime = 0, m_endTime = 0;  // seconds since midnight
    bool m_couple = false;
    FilterModes m_eventMode = fmAny, m_sourceMode = fmAny, m_descriptionMode = fmAny;
    bool m_displayEvents[7] = {};
    QString m_sources, m_descriptions, m_startValue, m_endValue;
    QByteArray m_sourcesU8, m_descriptionsU8, m_startValueU8, m_endValueU8;

    // view state
    int16_t m_rowCount = 0;
    std::vector<Row> m_rows;
    int16_t m_nextRow = 0;
    bool m_startOfLog = false, m_endOfLog = false;
    bool m_stop = false;
    std::optional<Listing> m_listing; // once per operation
    files::LineIndexCache m_lineIndexes; // of the files read last
};

namespace detail {
// Conversions used by the engine and its tests.
QString valueToText(const QVariant& v);
qint64 julianDay1899(); // 30/12/1899, the day 0 of an automation date
} // namespace detail

} // namespace quillet
