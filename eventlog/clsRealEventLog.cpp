// The engine's writer side: Append, the line format, the filter-choice
// lists, the write-once names and the validated settings.
#include "clsRealEventLog.h"

#include "LogFiles.h"
#include "clsEventUtils.h"
#include "modEventLog.h"

#include <CorvanaError.h>
#include <Paths.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <ctime>

namespace quillet {

using corvana::CorvanaError;

namespace {

// The six columns in the order in which Append writes them. Append also expects six pieces back
// when it splits its own line for the display, so a change of columns has to be made in both
// places.
const QByteArray kHeader = QByteArrayLiteral("Date,Time,Event,Source,Description,Value\r\n");

// Writes exactly two digits with no terminator: 7 gives "07", and higher digits are dropped, so
// 2024 would give "24". v must not be negative, since a negative remainder gives a character below
// '0'.
void put2(char* p, int v)
{
    p[0] = char('0' + v / 10 % 10);
    p[1] = char('0' + v % 10);
}

// Source and Description: a text with a comma is framed in double quotes
// (a quote already at either end is kept, not doubled).
QString quoteText(const QString& s)
{
    // The comma is the character at which the line is later split, so a text without one needs no
    // frame.
    if (!s.contains(','))
        return s;
    QString out = s;
    if (!out.startsWith('"'))
        out.prepend('"');
    if (!out.endsWith('"'))
        out.append('"');
    return out;
}

// Value: framed at both ends when it holds a comma, unless it starts with a
// double quote (then it is written as it is).
QString quoteValue(const QString& s)
{
    if (s.contains(',') && !s.startsWith('"'))
        return '"' + s + '"';
    return s;
}

// Appends the text as UTF-8, every line break (CR LF, or a lone LF or CR)
// turned into a lone CR so that an entry stays one line.  (One pass, no
// temporary: this runs per field.)
void appendField(QByteArray& out, const QString& s)
{
    // utf16() points into the string's own UTF-16 data, so s must stay unchanged while p is in
    // use.
    const char16_t* p = reinterpret_cast<const char16_t*>(s.utf16());
    const qsizetype n = s.size();
    qsizetype at = out.size();
    // Three bytes per UTF-16 unit is the worst case, so the loop can write without checking for
    // room. The pointer is taken after the resize because growing may move the data.
    out.resize(at + n * 3);
    char* o = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (c < 0x80) {
            if (c == '\r' && i + 1 < n && p[i + 1] == '\n')
                ++i; // CR LF -> CR
            else if (c == '\n')
                c = '\r';
            o[at++] = char(c);
            continue;
        }
        // A high surrogate followed by a low one is a single character. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, written below as F0 9F 98 80. The extra step of i skips
        // the low half.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD; // a lone surrogate
        }
        // The size of the code point picks the length: 0xE9 takes two bytes (C3 A9), 0x20AC takes
        // three (E2 82 AC).
        if (c < 0x800) {
            o[at++] = char(0xC0 | (c >> 6));
            o[at++] = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            o[at++] = char(0xE0 | (c >> 12));
            o[at++] = char(0x80 | ((c >> 6) & 0x3F));
            o[at++] = char(0x80 | (c & 0x3F));
        } else {
            // four bytes: the resize allowed three per UTF-16 unit, and this
            // character took two units
            o[at++] = char(0xF0 | (c >> 18));
            o[at++] = char(0x80 | ((c >> 12) & 0x3F));
            o[at++] = char(0x80 | ((c >> 6) & 0x3F));
            o[at++] = char(0x80 | (c & 0x3F));
        }
    }
    // Cuts off the part of the worst-case space that was not used; without this the field would
    // end in stray bytes.
    out.resize(at);
}

QByteArray toField(const QString& s)
{
    QByteArray b;
    appendField(b, s);
    return b;
}

// The form in which a filter choice is stored: its line breaks as lone CRs.
// The lists hold a new text with its line breaks as given but a loaded one
// as stored, so whether a list holds a text is asked in this form.
QString storedForm(const QString& s)
{
    // A text without LF is already in stored form, since a lone CR is kept as it is.
    if (!s.contains('\n'))
        return s;
    QString out = s;
    // The pairs go first. If lone LFs were replaced before them, "\r\n" would become two CRs and
    // no longer match what appendField writes.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    out.replace('\n', '\r');
    return out;
}

// digits counts significant digits, and 'G' drops trailing zeros and uses a capital E for an
// exponent. NaN and the infinities are handled first so that their spelling is fixed here.
QString formatDouble(double d, int digits)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf");
    // Always a point as the decimal separator, whatever the locale.
    return QString::number(d, 'G', digits);
}

QString formatDate(const QDate& d)
{
    return QStringLiteral("%1/%2/%3")
        .arg(d.day(), 2, 10, QChar('0'))
        .arg(d.month(), 2, 10, QChar('0'))
        .arg(d.year(), 4, 10, QChar('0'));
}

QString formatTime(const QTime& t)
{
    return QStringLiteral("%1:%2:%3")
        .arg(t.hour(), 2, 10, QChar('0'))
        .arg(t.minute(), 2, 10, QChar('0'))
        .arg(t.second(), 2, 10, QChar('0'));
}

// The default pump: when the engine runs on the thread of a Qt
// application, let its events run now and then during long searches.
void defaultPump()
{
    // One timer per thread. It is not valid before its first start, so the first call on the
    // application's thread goes straight to the events.
    static thread_local QElapsedTimer last;
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there are no events to run, and on another thread the call
    // does nothing, so the application's events are handled on its own thread.
    if (!app || QThread::currentThread() != app->thread())
        return;
    if (last.isValid() && last.elapsed() < 20)
        return;
    QCoreApplication::processEvents();
    // Started after the events have run, so the 20 ms pause counts from the end of their handling
    // and slow handlers do not use it up.
    last.start();
}

} // namespace

namespace detail {

// Day 0 of the date values used here. It marks a value that has a time but no date, and stands in
// for an invalid date.
qint64 julianDay1899()
{
    return QDate(1899, 12, 30).toJulianDay();
}

// Turns a value into the text of the Value column, before quoting. An invalid variant or a nullptr
// throws, while a null QString is still a valid variant and gives an empty text. Types not listed
// are written if they convert to a string, otherwise the call throws a type mismatch.
QString valueToText(const QVariant& v)
{
    if (!v.isValid() || v.metaType().id() == QMetaType::Nullptr)
        throw CorvanaError(kErrInvalidUseOfNull, QStringLiteral("Invalid use of Null"));
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        // 15 significant digits hide binary rounding: 0.1 + 0.2 comes out as 0.3. A float gets 7
        // for the same reason, as 0.1f widened to double would otherwise show as
        // 0.100000001490116.
        return formatDouble(v.toDouble(), 15);
    case QMetaType::Float:
        return formatDouble(double(v.toFloat()), 7);
    case QMetaType::Int:
        return QString::number(*static_cast<const int*>(v.constData()));
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
    case QMetaType::Char:
        return QString::number(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        return QString::number(v.toULongLong());
    case QMetaType::QDate:
        return formatDate(v.toDate());
    case QMetaType::QTime:
        return formatTime(v.toTime());
    case QMetaType::QDateTime: {
        // A date alone when the time is midnight, a time alone on the day 0.
        const QDateTime dt = v.toDateTime();
        // Midnight on day 0 meets both tests. It fails the first branch and takes the second, so
        // it is written as the date 30/12/1899.
        const bool noTime = dt.time() == QTime(0, 0);
        const bool noDate = dt.date() == QDate(1899, 12, 30);
        if (noDate && !noTime)
            return formatTime(dt.time());
        if (noTime)
            return formatDate(dt.date());
        return formatDate(dt.date()) + ' ' + formatTime(dt.time());
    }
    default:
        if (v.canConvert<QString>())
            return v.toString();
        throw CorvanaError(kErrTypeMismatch, QStringLiteral("Type mismatch"));
    }
}

} // namespace detail

// Reads the local wall-clock time as a date plus milliseconds since midnight. Both parts come from
// one reading, so they cannot fall on different sides of midnight.
LogStamp SystemClock()
{
    timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    const time_t secs = ts.tv_sec;
    tm local {};
    ::localtime_r(&secs, &local);
    LogStamp s;
    // tm counts years from 1900 and months from 0.
    s.date = QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // A leap second may be reported as 60; it is folded into 59, which keeps msecs at or below
    // 86399999, the last millisecond of a day.
    s.msecs = ((local.tm_hour * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59)) * 1000 +
              int(ts.tv_nsec / 1000000);
    return s;
}

// m_logFolder points at the shared folder setting instead of copying it, so Append notices a
// folder set later, through this object or another one.
clsRealEventLog::clsRealEventLog()
    : m_clock(SystemClock), m_pump(defaultPump), m_logFolder(&modEventLog::LogFolder())
{
    m_startDay = m_endDay = detail::julianDay1899();
}

clsRealEventLog::~clsRealEventLog() = default;

// Adding the same listener twice has no effect, so it gets one call per event. The list holds
// plain pointers and does not own them: a listener must unsubscribe before it is destroyed.
void clsRealEventLog::Subscribe(Listener* l)
{
    if (std::find(m_listeners.begin(), m_listeners.end(), l) == m_listeners.end())
        m_listeners.push_back(l);
}

void clsRealEventLog::Unsubscribe(Listener* l)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), l), m_listeners.end());
}

// An empty clock selects SystemClock, which lets Append call m_clock without a test.
void clsRealEventLog::SetClock(LogClock clock)
{
    m_clock = clock ? std::move(clock) : LogClock(SystemClock);
}

// An empty pump is accepted and turns pumping off; pump() tests for it.
void clsRealEventLog::SetMessagePump(MessagePump pump)
{
    m_pump = std::move(pump);
}

void clsRealEventLog::raiseChange(ChangeModes mode)
{
    // A listener may unsubscribe (or go away) while the event runs.
    const std::vector<Listener*> copy = m_listeners;
    // The loop runs over a copy, because a change to m_listeners would invalidate its iterators.
    // The lookup in the live list skips a listener that an earlier one has removed, whose pointer
    // may no longer be valid.
    for (Listener* l : copy)
        if (std::find(m_listeners.begin(), m_listeners.end(), l) != m_listeners.end())
            l->OnChange(mode);
}

// Logs the bad value as an error, then throws, so it does not return. The range checks rely on
// this: the code after them uses the value as an index or casts it to an enum.
void clsRealEventLog::invalidValue(const QString& source, const QString& value)
{
    const QString text = QStringLiteral("Invalid property value (%1)").arg(value);
    Append(etError, source, text, QVariant(int(xelInvalidPropertyValue)));
    throw CorvanaError(kErrInvalidPropertyValue, text, source);
}

// Like invalidValue, logs and then throws. The logged texts pass through AddFilterChoice, which
// can lead back to this method while no file name is set; see the order of steps there.
void clsRealEventLog::missingFileName(const QString& source)
{
    const QString text = QStringLiteral("File name has not been set");
    Append(etError, source, text, QVariant(int(xelFilenameMissing)));
    throw CorvanaError(kErrFilenameMissing, text, source);
}

// --- writer ---------------------------------------------------------------

void clsRealEventLog::InputEventMode(int32_t mode)
{
    if (mode != fmAny && mode != fmFilter)
        invalidValue(QStringLiteral("clsRealEventLog.InputEventMode"), QString::number(mode));
    m_inputMode = FilterModes(mode);
}

void clsRealEventLog::InputEvents(int32_t eEvent, bool value)
{
    if (eEvent < 1 || eEvent > 6)
        invalidValue(QStringLiteral("clsRealEventLog.InputEvents"), QString::number(eEvent));
    m_inputFlags[eEvent] = value;
}

// Being const, this reader cannot log through Append, so a bad index just throws, unlike in the
// setter.
bool clsRealEventLog::InputEvents(int32_t eEvent) const
{
    if (eEvent < 1 || eEvent > 6)
        throw CorvanaError(kErrSubscriptOutOfRange, QStringLiteral("Subscript out of range"),
                           QStringLiteral("clsRealEventLog.InputEvents"));
    return m_inputFlags[eEvent];
}

// Tells the listeners, applies the input filter, builds one line of bytes and appends it to the
// file of its hour. If the display follows the end of the log and the entry passes the display
// filter, it also becomes the top row. An absent vValue leaves the last column empty, while a
// present but null one throws before anything is written for this entry.
void clsRealEventLog::Append(int32_t eEvent, const QString& vSource, const QString& vDescription,
                             const std::optional<QVariant>& vValue)
{
    if (eEvent < 1 || eEvent > 6)
        invalidValue(QStringLiteral("clsRealEventLog.Append"), QString::number(eEvent));

    {
        const std::vector<Listener*> copy = m_listeners;
        for (Listener* l : copy)
            if (std::find(m_listeners.begin(), m_listeners.end(), l) != m_listeners.end())
                l->OnActivity(eEvent, vSource, vDescription, vValue);
    }

    // The filter comes after the listeners, so OnActivity also reports events that are not written
    // to the log.
    if (m_inputMode == fmFilter && !m_inputFlags[eEvent])
        return;

    // One clock reading stamps the entry and picks its file, so an entry of
    // 14:59:59.99 never lands in the 15 h file.
    const LogStamp now = m_clock();
    // A custom clock may return anything; the clamp keeps the hour within 0 to 23 and the digits
    // of the stamp valid.
    const int msecs = std::clamp(now.msecs, 0, 86399999);
    const int secs = msecs / 1000;
    const int hour = secs / 3600;

    QString source, description;
    if (!vSource.isEmpty()) {
        source = quoteText(vSource);
        // The choice is recorded in its quoted form. A comma inside it then lies within quotes in
        // the comma-separated list, just as in the log line.
        AddFilterChoice(fctSource, source);
    }
    if (!vDescription.isEmpty()) {
        description = quoteText(vDescription);
        AddFilterChoice(fctDescription, description);
    }
    QString value;
    if (vValue)
        value = quoteValue(detail::valueToText(*vValue));

    // The buffer is a member so that its memory is reused. The listener calls made here come
    // before it is filled and after its last use, so a listener that itself calls Append does not
    // spoil an entry in progress.
    QByteArray& line = m_line;
    line.clear();
    line.reserve(32 + 3 * (source.size() + description.size() + value.size()));
    // dd/mm/yyyy,HH:MM:SS.hh,   (fixed separators whatever the locale)
    char stamp[24];
    int y = 0, mo = 0, d = 0;
    now.date.getDate(&y, &mo, &d);
    put2(stamp, d);
    stamp[2] = '/';
    put2(stamp + 3, mo);
    stamp[5] = '/';
    put2(stamp + 6, y / 100);
    put2(stamp + 8, y % 100);
    stamp[10] = ',';
    put2(stamp + 11, hour);
    stamp[13] = ':';
    put2(stamp + 14, secs / 60 % 60);
    stamp[16] = ':';
    put2(stamp + 17, secs % 60);
    stamp[19] = '.';
    // Hundredths, cut and not rounded: 14:59:59.999 gives 99 and stays in its second.
    put2(stamp + 20, msecs / 10 % 100);
    stamp[22] = ',';
    // The stamp has no terminator, so its length is given: ten characters of date, a comma, eleven
    // of time and a comma.
    line.append(stamp, 23);
    std::string_view name = detail::eventName(eEvent);
    line.append(name.data(), qsizetype(name.size()));
    line.append(',');
    appendField(line, source);
    line.append(',');
    appendField(line, description);
    line.append(',');
    appendField(line, value);
    line.append("\r\n", 2);

    // The file name is made once per hour and folder.
    const QString& stored = *m_logFolder;
    // A single number for day and hour: day 2460000 at 14 h gives 59040014. The same hour on
    // another day therefore gets another key.
    const qint64 fileHour = now.date.toJulianDay() * 24 + hour;
    // The folder is compared as stored, before an empty one is resolved to the default, so the
    // usual append skips resolving it and building the path. An empty path means that nothing is
    // cached yet.
    if (m_fileCache.hour != fileHour || m_fileCache.folder != stored || m_fileCache.path.isEmpty()) {
        m_fileCache.folder = stored;
        m_fileCache.hour = fileHour;
        m_fileCache.name = detail::buildFilename(now.date, hour);
        m_fileCache.resolved = logFolder();
        m_fileCache.path = files::filePath(m_fileCache.resolved, m_fileCache.name);
        // The end position belonged to the previous file and must not be carried over to the new
        // one.
        m_fileCache.knownEnd = -1;
    }
    const QByteArray file = m_fileCache.name;
    bool created = false;
    const qint64 offset = files::appendLine(m_fileCache.resolved, m_fileCache.path, kHeader, line, m_endOfLog,
                                            m_fileCache.knownEnd, &created);
    if (created)
        m_listing.reset();

    // While the display follows the newest entries, a shown entry goes on top.
    if (!m_endOfLog)
        return;
    // The line without its CR LF. The pieces in m_split are views into m_line, so m_line must not
    // change until the row has been stored.
    const std::string_view text(line.constData(), size_t(line.size() - 2));
    detail::mySplit(text, ',', m_split);
    // Splitting the written bytes puts the entry through the same field rules as a line of the
    // log. One that does not give six fields stays in the file but is not shown.
    if (m_split.size() != 6 || filterRow(m_split.data()) != 0)
        return;
    // The length includes the two bytes of the line end taken off above.
    PutDisplayRow(true, m_split, file, offset, qint64(text.size()) + 2);
    raiseChange(cmInsertAtTop);
}

// Adds a text to its list unless it is known, and saves both lists at once when one grows. Three
// checks run from cheap to costly: the last text, the set, then a search in the stored list.
void clsRealEventLog::AddFilterChoice(FilterChoiceTypes kind, const QString& text)
{
    QSet<QString>& set = kind == fctSource ? m_sourceSet : m_descriptionSet;
    QString& list = kind == fctSource ? m_sourceChoices : m_descriptionChoices;
    QString& stored = kind == fctSource ? m_sourceStored : m_descriptionStored;
    QString& last = kind == fctSource ? m_lastSource : m_lastDescription;
    // The same text as last time (often the very same string data) is known.
    if (text.isEmpty() || (text.size() == last.size() && (text.constData() == last.constData() || text == last)))
        return;
    // The last text and the set are updated before the save for a reason. With no file name, the
    // save reports an error through Append, which comes back here with the error's own texts. On
    // the next round those are already known, so the calls end instead of repeating without limit.
    last = text;
    const QString key = storedForm(text);
    if (set.contains(key))
        return;
    set.insert(key);
    // The set only caches what the list is known to hold; the list decides.
    if (stored.contains(',' + key + ','))
        return;
    // Both forms grow together: one keeps the line breaks as given for the callers, the other is
    // the one searched.
    list += text + ',';
    stored += key + ',';
    SaveFilterChoices();
}

void clsRealEventLog::SaveFilterChoices()
{
    const QString name = modEventLog::FilterChoicesFileName();
    if (name.isEmpty())
        missingFileName(QStringLiteral("clsRealEventLog.SaveFilterChoices"));
    // A line break inside an entry would split the file's two lines: it is
    // stored as a lone CR, as in the log lines.
    QByteArray out = toField(m_sourceChoices);
    // Each list ends in CR LF, the one place where this pair can occur, since toField leaves no LF
    // in the lists. LoadFilterChoices finds the two lines by it.
    out += "\r\n";
    out += toField(m_descriptionChoices);
    out += "\r\n";
    files::replaceFile(name, out);
}

// Replaces both lists with the file's content. The members are assigned after the checks, so a
// file that is too short throws and leaves the lists as they were.
void clsRealEventLog::LoadFilterChoices()
{
    const QString name = modEventLog::FilterChoicesFileName();
    if (name.isEmpty())
        missingFileName(QStringLiteral("clsRealEventLog.LoadFilterChoices"));
    // No file yet: both lists start empty.
    QString sources = QStringLiteral(","), descriptions = sources;
    if (files::regularFileExists(name)) {
        const QByteArray data = files::readWholeFile(name);
        const qsizetype first = data.indexOf("\r\n");
        const qsizetype second = first < 0 ? -1 : data.indexOf("\r\n", first + 2);
        // For ",a,\r\n,b," first is 3 and second is -1, so the rest, ",b,", is taken. ",a,\r\n"
        // alone gives an empty second line with no end and throws, while ",a,\r\n\r\n" is accepted
        // with an empty second list.
        const QByteArray line2 = first < 0 ? QByteArray() : data.mid(first + 2, second < 0 ? -1 : second - first - 2);
        // Two lines, the second perhaps without its line end.
        if (second < 0 && line2.isEmpty())
            throw CorvanaError(kErrInputPastEnd, QStringLiteral("Input past end of file (%1)").arg(name),
                               QStringLiteral("clsRealEventLog.LoadFilterChoices"));
        sources = QString::fromUtf8(data.left(first));
        descriptions = QString::fromUtf8(line2);
    }
    m_sourceChoices = sources;
    m_descriptionChoices = descriptions;
    m_sourceStored = storedForm(sources);
    m_descriptionStored = storedForm(descriptions);
    // The sets and last texts describe the old lists; if kept, they would stop a text missing from
    // the new lists from being added.
    m_sourceSet.clear();
    m_descriptionSet.clear();
    m_lastSource.clear();
    m_lastDescription.clear();
}

QString clsRealEventLog::FilterChoicesFile() const
{
    return modEventLog::FilterChoicesFileName();
}

// The name can be set once. A later attempt changes nothing and leaves a warning in the log, even
// when the name is the same.
void clsRealEventLog::FilterChoicesFile(const QString& name)
{
    QString& stored = modEventLog::FilterChoicesFileName();
    if (!stored.isEmpty()) {
        Append(etWarning, QStringLiteral("clsRealEventLog.FilterChoicesFile"),
               QStringLiteral("Attempt to change Filter Choices File from '%1' to '%2' ignored").arg(stored, name));
        return;
    }
    // The name is stored first because LoadFilterChoices reads it from there.
    stored = name;
    LoadFilterChoices();
}

// The folder in use, with a slash at its end, which may differ from the text that was set. An
// empty setting is resolved on each call and is not stored, so a folder can still be set later.
QString clsRealEventLog::LogFilePath() const
{
    QString folder = modEventLog::LogFolder();
    if (folder.isEmpty())
        folder = corvana::Paths::stateFolder(); // per user, never a shared temp path
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

// Takes effect once, while no folder is set. The warning about a later attempt goes to the log in
// the folder already in use.
void clsRealEventLog::LogFilePath(const QString& folder)
{
    QString& stored = modEventLog::LogFolder();
    if (!stored.isEmpty()) {
        Append(etWarning, QStringLiteral("clsRealEventLog.LogFilePath"),
               QStringLiteral("Attempt to change Log File Path from '%1' to '%2' ignored").arg(stored, folder));
        return;
    }
    stored = folder;
}

QString clsRealEventLog::logFolder() const
{
    return LogFilePath();
}

// --- validated view settings ------------------------------------------------

namespace {
bool inRange(int32_t v, int32_t lo, int32_t hi)
{
    return v >= lo && v <= hi;
}
} // namespace

// This and the following setters take a plain number and check it before the cast, so the stored
// enum stays in range. Limit modes run from 0 to 3, filter modes from 0 to 1. A rejected value
// leaves the old setting in place.
void clsRealEventLog::DisplayValueMode(int32_t mode)
{
    if (!inRange(mode, 0, 3))
        invalidValue(QStringLiteral("clsRealEventLog.DisplayValueMode"), QString::number(mode));
    m_valueMode = LimitModes(mode);
}

void clsRealEventLog::DisplayDescriptionMode(int32_t mode)
{
    if (!inRange(mode, 0, 1))
        invalidValue(QStringLiteral("clsRealEventLog.DisplayDescriptionMode"), QString::number(mode));
    m_descriptionMode = FilterModes(mode);
}

void clsRealEventLog::DisplaySourceMode(int32_t mode)
{
    if (!inRange(mode, 0, 1))
        invalidValue(QStringLiteral("clsRealEventLog.DisplaySourceMode"), QString::number(mode));
    m_sourceMode = FilterModes(mode);
}

// Not const, unlike the reader of InputEvents: a bad index is also written to the log before the
// throw.
bool clsRealEventLog::DisplayEvents(int32_t eEvent)
{
    if (!inRange(eEvent, 1, 6))
        invalidValue(QStringLiteral("clsRealEventLog.DisplayEvents"), QString::number(eEvent));
    return m_displayEvents[eEvent];
}

void clsRealEventLog::DisplayEvents(int32_t eEvent, bool value)
{
    if (!inRange(eEvent, 1, 6))
        invalidValue(QStringLiteral("clsRealEventLog.DisplayEvents"), QString::number(eEvent));
    m_displayEvents[eEvent] = value;
}

void clsRealEventLog::DisplayEventMode(int32_t mode)
{
    if (!inRange(mode, 0, 1))
        invalidValue(QStringLiteral("clsRealEventLog.DisplayEventMode"), QString::number(mode));
    m_eventMode = FilterModes(mode);
}

void clsRealEventLog::DisplayTimeMode(int32_t mode)
{
    if (!inRange(mode, 0, 3))
        invalidValue(QStringLiteral("clsRealEventLog.DisplayTimeMode"), QString::number(mode));
    m_timeMode = LimitModes(mode);
}

void clsRealEventLog::DisplayDateMode(int32_t mode)
{
    if (!inRange(mode, 0, 3))
        invalidValue(QStringLiteral("clsRealEventLog.DisplayDateMode"), QString::number(mode));
    m_dateMode = LimitModes(mode);
}

// The text is kept twice, as given and as UTF-8, the encoding of the log lines. Both must be set
// together, here and in the three setters below.
void clsRealEventLog::DisplayEndValue(const QString& v)
{
    m_endValue = v;
    m_endValueU8 = v.toUtf8();
}

void clsRealEventLog::DisplayStartValue(const QString& v)
{
    m_startValue = v;
    m_startValueU8 = v.toUtf8();
}

void clsRealEventLog::DisplayDescriptions(const QString& v)
{
    m_descriptions = v;
    m_descriptionsU8 = v.toUtf8();
}

void clsRealEventLog::DisplaySources(const QString& v)
{
    m_sources = v;
    m_sourcesU8 = v.toUtf8();
}

namespace {
QDateTime dateOnly(qint64 day)
{
    return QDateTime(QDate::fromJulianDay(day), QTime(0, 0));
}
// secs must lie within one day, because addSecs wraps at midnight. The result carries the day 0
// date, which valueToText leaves out when the time is not midnight.
QDateTime timeOnly(int secs)
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0).addSecs(secs));
}
// Drops the time of day; an invalid date counts as day 0.
qint64 dayOf(const QDateTime& v)
{
    return v.date().isValid() ? v.date().toJulianDay() : detail::julianDay1899();
}
// Whole seconds since midnight, with the fraction cut off: 14:30:15.900 gives 52215. An invalid
// time counts as midnight.
int secondsOf(const QDateTime& v)
{
    const QTime t = v.time();
    return t.isValid() ? t.msecsSinceStartOfDay() / 1000 : 0;
}
} // namespace

// Limits are kept as plain seconds and day numbers and turned back into QDateTime on reading. A
// time limit thus loses its date and fraction, and a date limit its time.
QDateTime clsRealEventLog::DisplayEndTime() const { return timeOnly(m_endTime); }
void clsRealEventLog::DisplayEndTime(const QDateTime& v) { m_endTime = secondsOf(v); }
QDateTime clsRealEventLog::DisplayStartTime() const { return timeOnly(m_startTime); }
void clsRealEventLog::DisplayStartTime(const QDateTime& v) { m_startTime = secondsOf(v); }
QDateTime clsRealEventLog::DisplayEndDate() const { return dateOnly(m_endDay); }
void clsRealEventLog::DisplayEndDate(const QDateTime& v) { m_endDay = dayOf(v); }
QDateTime clsRealEventLog::DisplayStartDate() const { return dateOnly(m_startDay); }
void clsRealEventLog::DisplayStartDate(const QDateTime& v) { m_startDay = dayOf(v); }

// The flag stops nesting: events run by the pump may start work that pumps again, and that inner
// call returns at once. It is also cleared when the pump throws, as otherwise no later call would
// pump.
void clsRealEventLog::pump()
{
    if (!m_pump || m_inPump)
        return;
    m_inPump = true;
    try {
        m_pump();
    } catch (...) {
        m_inPump = false;
        throw;
    }
    m_inPump = false;
}

} // namespace quillet
