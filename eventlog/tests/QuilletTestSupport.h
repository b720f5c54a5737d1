#pragma once
// Shared fixture of the event log tests: a private log folder, a fresh
// engine for the thread, a clock the test sets, and helpers that write
// fixture logs and read files back.
#include "EventLog.h"
#include "clsEventUtils.h"
#include "clsRealEventLog.h"
#include "modEventLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace quillet::test {

inline LogStamp stampAt(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return LogStamp{QDate(y, mo, d), ((h * 60 + mi) * 60 + s) * 1000 + ms};
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Records what the engine raises.
struct Recorder : clsRealEventLog::Listener {
    struct Activity {
        int32_t type;
        QString source, description;
        std::optional<QVariant> value;
    };
    std::vector<Activity> activities;
    std::vector<ChangeModes> changes;
    void OnActivity(int32_t e, const QString& s, const QString& d, const std::optional<QVariant>& v) override
    {
        activities.push_back({e, s, d, v});
    }
    void OnChange(ChangeModes m) override { changes.push_back(m); }
};

class LogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + "/Log/";
        modEventLog::Unload();
        eng = modEventLog::SharedEngine();
        eng->SetClock([this] { return now; });
        eng->SetMessagePump({});
        eng->Subscribe(&rec);
    }
    void TearDown() override
    {
        if (eng)
            eng->Unsubscribe(&rec);
        eng.reset();
        modEventLog::Unload();
    }
    // The usual set-up of a client: filter file, then folder.
    void configure()
    {
        QDir().mkpath(folder); // the client creates the log folder first
        eng->FilterChoicesFile(folder + "filter.txt");
        eng->LogFilePath(folder);
    }
    // A fresh engine, as a writer that starts now, on an empty log folder.
    void restartOnEmptyFolder()
    {
        modEventLog::Unload();
        eng = modEventLog::SharedEngine();
        eng->SetClock([this] { return now; });
        eng->SetMessagePump({});
        QDir(folder).removeRecursively();
        configure();
    }
    // The same on a log folder that holds only the named hour's file with
    // the given contents.
    void restartOnFile(const char* name, const QByteArray& contents)
    {
        restartOnEmptyFolder();
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }
    QString file(const char* name) const { return folder + name; }
    QList<QByteArray> lines(const char* name) const
    {
        QByteArray all = readAll(file(name));
        QList<QByteArray> out = all.split('\n');
        if (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    }

    QTemporaryDir dir;
    QString folder;
    LogStamp now = stampAt(2026, 11, 5, 14, 7, 33, 250);
    std::shared_ptr<clsRealEventLog> eng;
    Recorder rec;
};

// Writes fixture logs in the file format: one file per hour, header first.
struct FixtureEntry {
    QDateTime at;      // with milliseconds; hundredths are ms / 10
    const char* event = "Info";
    QString source, description, value;
};
inline QByteArray formatEntry(const FixtureEntry& e)
{
    const QTime t = e.at.time();
    return QStringLiteral("%1,%2.%3,%4,%5,%6,%7\r\n")
        .arg(e.at.date().toString("dd/MM/yyyy"), t.toString("HH:mm:ss"))
        .arg(t.msec() / 10, 2, 10, QChar('0'))
        .arg(QString::fromLatin1(e.event), e.source, e.description, e.value)
        .toUtf8();
}
inline void writeFixture(const QString& folder, const std::vector<FixtureEntry>& entries)
{
    QDir().mkpath(folder);
    for (const FixtureEntry& e : entries) {
        const QString name = QStringLiteral("EVENT-%1-%2.CSV")
                                 .arg(e.at.date().toString("yyyyMMdd"))
                                 .arg(e.at.time().hour(), 2, 10, QChar('0'));
        QFile f(folder + name);
        const bool isNew = !f.exists();
        ASSERT_TRUE(f.open(QIODevice::Append));
        if (isNew)
            f.write("Date,Time,Event,Source,Description,Value\r\n");
        f.write(formatEntry(e));
    }
}

} // namespace quillet::test
