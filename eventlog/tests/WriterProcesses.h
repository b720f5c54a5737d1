#pragma once
// Writer processes on one log folder and what readers make of their
// entries: the append tool started, its acknowledged entries read, killed
// in the middle of an entry; the entries as Python's csv and the viewer
// read them, tallied per writer.
#include "KillValue.h"
#include "clsRealEventLog.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace quillet::test {

inline QString appendTool()
{
    return qEnvironmentVariable("CORVANA_PROGRAM_DIR") + "/quillet_append_tool";
}

// One append tool that acknowledges each entry it has written.
class WriterProcess {
public:
    // prefix: a program that runs the tool (for example under another user).
    void start(const QStringList& args, const QStringList& prefix = {})
    {
        if (prefix.isEmpty())
            m_process.start(appendTool(), args);
        else
            m_process.start(prefix.first(), prefix.mid(1) + QStringList{appendTool()} + args);
        ASSERT_TRUE(m_process.waitForStarted(30000)) << m_process.errorString().toStdString();
    }
    // The entries acknowledged so far.
    int acked()
    {
        m_out += m_process.readAllStandardOutput();
        return int(m_out.count('\n'));
    }
    // Waits until the writer has acknowledged n entries (or ended, or the
    // time is up); whether it has.
    bool waitForAcks(int n, int ms = 60000)
    {
        QDeadlineTimer deadline(ms);
        while (acked() < n && m_process.state() == QProcess::Running && !deadline.hasExpired())
            m_process.waitForReadyRead(50);
        return acked() >= n;
    }
    // Waits for the end of a writer told to stop; its exit code and errors
    // are checked.
    void finish()
    {
        ASSERT_TRUE(m_process.waitForFinished(120000));
        acked();
        EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit) << "the writer crashed";
        EXPECT_EQ(m_process.exitCode(), 0) << m_process.readAllStandardError().toStdString();
    }
    // SIGKILL once file has grown by `growth` bytes beyond its size now
    // (the writer is then in the middle of a long entry), or when the time
    // is up.
    void killAfterGrowth(const QByteArray& file, qint64 growth, int ms = 30000)
    {
        const qint64 from = sizeOf(file);
        QDeadlineTimer deadline(ms);
        while (sizeOf(file) < from + growth && m_process.state() == QProcess::Running && !deadline.hasExpired()) {
        }
        kill();
    }
    void kill()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        ASSERT_TRUE(m_process.waitForFinished(30000));
        acked();
    }
    QProcess& process() { return m_process; }

    static qint64 sizeOf(const QByteArray& file)
    {
        struct stat st {};
        return ::stat(file.constData(), &st) == 0 ? qint64(st.st_size) : 0;
    }

private:
    QProcess m_process;
    QByteArray m_out;
};

// A value as read_log.py --digest prints it.
inline QString printedValue(const QString& value)
{
    if (value.size() <= 64)
        return value;
    return "sha1:" + QString::fromLatin1(QCryptographicHash::hash(value.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// The entries of the append tools as a reader read them, per writer tag.
class EntryTally {
public:
    // Writers whose every entry holds sizedValue(i, bytes).
    explicit EntryTally(std::map<QString, int> sizes) : m_sizes(std::move(sizes)) {}

    void add(const QString& source, const QString& description, const QString& value)
    {
        const auto size = m_sizes.find(source);
        const int i = description.mid(6).toInt();
        if (size == m_sizes.end() || description != QStringLiteral("entry %1").arg(i) ||
            value != printedValue(sizedValue(i, size->second))) {
            m_bad << QStringLiteral("%1 | %2 | %3").arg(source, description, value.left(80));
            return;
        }
        ++m_counts[source][i];
    }
    // Each of the first `written` entries of the writer once, and no other
    // but perhaps the one being written when it was killed.
    void expectEntries(const QString& tag, int written, bool killed = false) const
    {
        const auto it = m_counts.find(tag);
        const std::map<int, int> none;
        const std::map<int, int>& counts = it == m_counts.end() ? none : it->second;
        for (int i = 0; i < written; ++i) {
            const auto c = counts.find(i);
            EXPECT_EQ(c == counts.end() ? 0 : c->second, 1) << tag.toStdString() << " entry " << i;
        }
        for (const auto& [i, n] : counts) {
            if (i >= written) {
                EXPECT_TRUE(killed && i == written && n == 1) << tag.toStdString() << " entry " << i << " read " << n;
            }
        }
    }
    void expectNoOtherRows() const { EXPECT_TRUE(m_bad.isEmpty()) << m_bad.join('\n').left(2000).toStdString(); }

private:
    std::map<QString, int> m_sizes;
    std::map<QString, std::map<int, int>> m_counts;
    QStringList m_bad;
};

// Every entry of the folder's log files as Python's csv reads them; rows of
// other than six fields (what is left of torn lines) are counted in others.
inline void readWithPythonCsv(const QString& folder, EntryTally& tally, int& others)
{
    QProcess py;
    py.start("python3", {qEnvironmentVariable("CORVANA_SOURCE_DIR") + "/eventlog/tests/read_log.py", "--others",
                         "--digest", folder});
    ASSERT_TRUE(py.waitForStarted(30000));
    ASSERT_TRUE(py.waitForFinished(300000));
    const QByteArray out = py.readAllStandardOutput();
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    others = 0;
    for (const QByteArray& row : out.split('\n')) {
        if (row.isEmpty())
            continue;
        const QStringList f = QString::fromUtf8(row).split('\t');
        if (f.value(0) == "!")
            ++others;
        else if (f.size() == 7)
            tally.add(f[4], f[5], f[6]);
        else
            ADD_FAILURE() << "csv row: " << row.left(200).toStdString();
    }
}

// Every entry as the viewer shows it, paging from the newest end to the
// oldest.
inline void readWithViewer(clsRealEventLog& eng, EntryTally& tally)
{
    std::set<qint64> rowsSeen;
    eng.DisplayRows(50);
    eng.Refresh(false);
    for (int pages = 0; pages < 100000; ++pages) {
        for (int r = 1; r < eng.DisplayNextRow(); ++r) {
            if (!rowsSeen.insert(eng.DisplayData(dcOffset, r).toLongLong()).second)
                continue; // the last page, shown again from the oldest end
            tally.add(eng.DisplayData(dcSource, r).toString(), eng.DisplayData(dcDescription, r).toString(),
                      printedValue(eng.DisplayData(dcValue, r).toString()));
        }
        if (eng.StartOfLog())
            break;
        eng.PrevPage();
    }
}

} // namespace quillet::test
