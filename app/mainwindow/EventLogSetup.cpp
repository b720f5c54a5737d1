/*
 * Creates the event log object, configures it from stored settings, removes old log files and
 * adapts the object to the writer interface. InitEventLog and SaveEventLogSettings share one
 * section and the same key names, so a key renamed in one must be renamed in the other.
 * DeleteOldEventLogs works in whatever folder the object reports, so it belongs after InitEventLog
 * has set that folder.
 */
#include "EventLogSetup.h"

#include <ComActivation.h>
#include <CorvanaError.h>
#include <modRegistry.h>
#include <modValueText.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cmath>

namespace modUtility {

namespace {

using corvana::com::Bstr;
using corvana::com::Variant;

const QString kSection = QStringLiteral("Event Log");

// The types in the order the settings list them.
struct TypeName {
    LONG type;
    const char* name;
};
// The names are parts of setting keys: the prefix "Input Events " and "Error" give "Input Events
// Error". A changed name loses the value stored under the old one.
constexpr std::array<TypeName, 6> kTypes{{{docwindow::etDebug, "Debug"},
                                          {docwindow::etGet, "Get"},
                                          {docwindow::etSet, "Set"},
                                          {docwindow::etError, "Error"},
                                          {docwindow::etInfo, "Info"},
                                          {docwindow::etWarning, "Warning"}}};

// Callers pass bstr(...).get() straight into a call; the temporary lives until that full
// expression ends, so the pointer must not be kept.
Bstr bstr(const QString& s)
{
    return Bstr(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())));
}

QString text(const Bstr& b)
{
    const auto v = b.view();
    return QString::fromUtf16(v.data(), qsizetype(v.size()));
}

QString read(const QString& key, const QString& def)
{
    return modRegistry::ReadSetting(kSection, key, def);
}

// Days since 30/12/1899 with the time as the fraction.
DATE oleDate(const QDateTime& dt)
{
    // Noon on 1 January 1900 is 2 whole days after the base date plus half a day, so the result is
    // 2.5.
    const qint64 days = QDate(1899, 12, 30).daysTo(dt.date());
    return double(days) + double(dt.time().msecsSinceStartOfDay()) / 86400000.0;
}

LONG roundedLong(const QString& value)
{
    // In the default rounding mode halves go to the even neighbour: "2.5" gives 2 and "3.5" gives
    // 4. The range is tested before the cast, because converting a double that does not fit is
    // undefined.
    const double v = std::nearbyint(Val(value));
    if (v < -2147483648.0 || v > 2147483647.0)
        throw corvana::CorvanaError(6, QStringLiteral("Overflow"));
    return LONG(v);
}

template <class F>
void ignoringErrors(F&& step)
{
    try {
        step();
    } catch (...) {
        // Each setting stands alone: one that cannot be read or is refused
        // leaves its property as it was.
    }
}

// The setter is a member pointer, so one loop serves both the input and the display switches.
void setBooleans(_EventLog& log, const char* prefix,
                 HRESULT (_EventLog::*put)(LONG, VARIANT_BOOL))
{
    for (const TypeName& t : kTypes)
        ignoringErrors([&] {
            bool ok = false;
            // A setting that is absent reads as "True". Text for which ok stays false leaves the
            // property alone.
            const bool on = BooleanOfText(read(QString::fromLatin1(prefix) + QString::fromLatin1(t.name),
                                               QStringLiteral("True")),
                                          &ok);
            if (ok)
                (log.*put)(t.type, on ? VARIANT_TRUE : VARIANT_FALSE);
        });
}

void setModeAndText(_EventLog& log, const QString& modeKey, HRESULT (_EventLog::*putMode)(LONG),
                    const QString& textKey, HRESULT (_EventLog::*putText)(BSTR))
{
    // Guarded separately, so a mode that overflows does not keep the text from being set. The
    // overflow is thrown before the setter is called.
    ignoringErrors([&] { (log.*putMode)(roundedLong(read(modeKey, QStringLiteral("0")))); });
    ignoringErrors([&] { (log.*putText)(bstr(read(textKey, QString())).get()); });
}

} // namespace

EventLogPtr CreateEventLog()
{
    EventLogPtr log;
    const HRESULT hr = CoCreateInstance(quillet::CLSID_EventLog, nullptr, CLSCTX_INPROC_SERVER, _EventLog::iid,
                                        log.putVoid());
    // Stricter than FAILED: any result but S_OK is refused, and so is a null object. The number is
    // padded to eight hex digits, so 5 would show as 0x00000005.
    if (hr != S_OK || !log)
        throw corvana::CorvanaError(long(hr), QStringLiteral("The event log library Quillet cannot be created "
                                                             "(result 0x%1).")
                                                  .arg(quint32(hr), 8, 16, QLatin1Char('0')));
    return log;
}

void InitEventLog(_EventLog& log, const QString& dataFolder, const QDateTime& now)
{
    // dataFolder must end in a slash: "C:/Data/" gives "C:/Data/Log/", but "C:/Data" would give
    // "C:/DataLog/". It must also exist already, since mkdir creates only the last level.
    const QString folder = dataFolder + QStringLiteral("Log/");
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder))
        throw corvana::CorvanaError(76, QStringLiteral("The log folder %1 cannot be created.").arg(folder));
    const QString filter = folder + QStringLiteral("filter.txt");
    if (QFileInfo::exists(filter))
        QFile::remove(filter);
    // These two results are checked because the log has no usable folder without them; the results
    // of the property calls below are not looked at.
    if (FAILED(log.put_FilterChoicesFile(bstr(filter).get())) || FAILED(log.put_LogFilePath(bstr(folder).get())))
        throw corvana::CorvanaError(76, QStringLiteral("The event log cannot use the folder %1.").arg(folder));

    log.put_InputEventMode(1);
    setBooleans(log, "Input Events ", &_EventLog::put_InputEvents);
    // One value serves the start and end of both date and time: its whole part is the day, its
    // fraction the time.
    const DATE date = oleDate(now);
    log.put_DisplayDateMode(2);
    log.put_DisplayStartDate(date);
    log.put_DisplayEndDate(date);
    log.put_DisplayTimeMode(2);
    log.put_DisplayStartTime(date);
    log.put_DisplayEndTime(date);
    log.put_DisplayCoupleTimeAndDate(VARIANT_TRUE);
    log.put_DisplayEventMode(1);
    setBooleans(log, "Display Events ", &_EventLog::put_DisplayEvents);
    setModeAndText(log, QStringLiteral("Display Description Mode"), &_EventLog::put_DisplayDescriptionMode,
                   QStringLiteral("Display Descriptions"), &_EventLog::put_DisplayDescriptions);
    setModeAndText(log, QStringLiteral("Display Source Mode"), &_EventLog::put_DisplaySourceMode,
                   QStringLiteral("Display Sources"), &_EventLog::put_DisplaySources);
    ignoringErrors([&] { log.put_DisplayValueMode(roundedLong(read(QStringLiteral("Display Value Mode"), "0"))); });
    ignoringErrors([&] { log.put_DisplayStartValue(bstr(read(QStringLiteral("Display Start Value"), {})).get()); });
    ignoringErrors([&] { log.put_DisplayEndValue(bstr(read(QStringLiteral("Display End Value"), {})).get()); });
    log.put_DisplayRows(0);
}

QString EventLogFolder(_EventLog& log)
{
    Bstr folder;
    // Failure gives an empty string, which DeleteOldEventLogs tests before it touches the folder.
    if (FAILED(log.get_LogFilePath(folder.put())))
        return {};
    return text(folder);
}

void DeleteOldEventLogs(_EventLog& log, const QDate& today)
{
    // Fixed-width yyyyMMdd text sorts like the dates themselves. On 10 March the cut-off ends in
    // 0308: a file of 0307 goes, one of 0308 stays.
    const QString cutOff = today.addDays(-2).toString(QStringLiteral("yyyyMMdd"));
    const QString folder = EventLogFolder(log);
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        // Hidden and system files are asked for by name, as Qt leaves them out otherwise. The list
        // is complete before the first removal, so deleting does not disturb the loop.
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo& file : files) {
            if (file.suffix().toUpper() != QLatin1String("CSV"))
                continue;
            // Exactly three parts are needed, as in "EVENT", date and hour; a name with another
            // dash is left alone. "EVENT" must be upper case, while the suffix may be in either
            // case.
            const QStringList parts = file.completeBaseName().split(QLatin1Char('-'));
            if (parts.size() == 3 && parts[0] == QLatin1String("EVENT") && parts[1] < cutOff)
                QFile::remove(file.absoluteFilePath());  // a file that cannot go stays
        }
    }
    // Runs even when the folder is missing or nothing was removed.
    log.Refresh(VARIANT_FALSE);
}

// Writes just the keys InitEventLog reads; the properties it sets to fixed values, such as the
// date and time modes, are not stored.
void SaveEventLogSettings(_EventLog& log)
{
    const auto booleans = [&](const char* prefix, HRESULT (_EventLog::*get)(LONG, VARIANT_BOOL*)) {
        for (const TypeName& t : kTypes) {
            VARIANT_BOOL v = VARIANT_FALSE;
            (log.*get)(t.type, &v);
            // "True" and "False" are the texts setBooleans reads back, whose default is also
            // "True".
            modRegistry::WriteSetting(kSection, QString::fromLatin1(prefix) + QString::fromLatin1(t.name),
                                      v ? QStringLiteral("True") : QStringLiteral("False"));
        }
    };
    const auto mode = [&](const char* key, HRESULT (_EventLog::*get)(LONG*)) {
        LONG v = 0;
        (log.*get)(&v);
        modRegistry::WriteSetting(kSection, QString::fromLatin1(key), QString::number(v));
    };
    const auto string = [&](const char* key, HRESULT (_EventLog::*get)(BSTR*)) {
        Bstr v;
        (log.*get)(v.put());
        modRegistry::WriteSetting(kSection, QString::fromLatin1(key), text(v));
    };
    booleans("Input Events ", &_EventLog::get_InputEvents);
    booleans("Display Events ", &_EventLog::get_DisplayEvents);
    mode("Display Description Mode", &_EventLog::get_DisplayDescriptionMode);
    string("Display Descriptions", &_EventLog::get_DisplayDescriptions);
    mode("Display Source Mode", &_EventLog::get_DisplaySourceMode);
    string("Display Sources", &_EventLog::get_DisplaySources);
    mode("Display Value Mode", &_EventLog::get_DisplayValueMode);
    string("Display Start Value", &_EventLog::get_DisplayStartValue);
    string("Display End Value", &_EventLog::get_DisplayEndValue);
}

QString QuilletEventLogWriter::LogFilePath() const
{
    return EventLogFolder(*m_log.get());
}

void QuilletEventLogWriter::Append(int32_t type, const QString& source, const QString& description,
                                   const std::optional<QVariant>& value)
{
    Variant v;
    // An absent value becomes the error variant by which automation marks an omitted optional
    // argument. Types not listed go as text: the qlonglong error number 6 from CorvanaApplication
    // is logged as the string "6".
    if (!value)
        v = Variant::error(DISP_E_PARAMNOTFOUND);
    else if (value->typeId() == QMetaType::Int || value->typeId() == QMetaType::Short)
        v = Variant::i4(value->toInt());
    else if (value->typeId() == QMetaType::Double || value->typeId() == QMetaType::Float)
        v = Variant::r8(value->toDouble());
    else if (value->typeId() == QMetaType::Bool)
        v = Variant::boolean(value->toBool());
    else
        v = Variant::string(value->toString().toStdString());
    // The result is not looked at, so a refused entry goes unnoticed by the caller.
    m_log->Append(type, bstr(source).get(), bstr(description).get(), v);
}

} // namespace modUtility
