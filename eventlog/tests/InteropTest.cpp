// What other programs see of the log: an independent CSV reader, and two
// processes writing the same hour's file at once.
#include "QuilletTestSupport.h"

#include "CsvRecords.h"
#include "KillValue.h"

#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <map>
#include <set>

using namespace quillet;
using namespace quillet::test;

namespace {

QString programDir()
{
    return qEnvironmentVariable("CORVANA_PROGRAM_DIR");
}

class InteropTest : public LogFixture {};

// What a CSV reader reads of an hour's file that ends with an entry after
// a line torn from `torn`: the rows before it and that entry each whole; of
// the torn line no row of six fields, unless all of its six came (only its
// line end was cut).
void expectReadAfterTornLine(const QByteArray& text, const QList<QByteArray>& before, const QList<QByteArray>& entry,
                             const QByteArray& torn)
{
    const auto records = csvRecords(text);
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records.front(), QByteArray("Date,Time,Event,Source,Description,Value").split(','));
    EXPECT_EQ(records[1], before);
    EXPECT_EQ(records.back(), entry) << "the entry after the torn line";
    const QList<QByteArray> whole = csvRecords(torn).front();
    for (size_t r = 2; r + 1 < records.size(); ++r) {
        if (records[r] != entry && records[r] != whole) {
            EXPECT_NE(records[r].size(), 6) << "what is left of a torn line reads as an entry";
        }
    }
}

// A writer killed in the middle of an entry leaves its line torn, wherever
// the cut lies: in a quoted Source, Description or Value, between fields,
// in its CR LF.  The next entry closes that line so that a CSV reader reads
// the entry whole on its own (and the viewer too).
TEST_F(InteropTest, ACsvReaderReadsTheEntryAfterATornLine)
{
    const QByteArray head = "Date,Time,Event,Source,Description,Value\r\n"
                            "05/11/2026,14:00:00.00,Info,s,before,1\r\n";
    const QList<QByteArray> before = QByteArray("05/11/2026,14:00:00.00,Info,s,before,1").split(',');
    const QList<QByteArray> entry = {"05/11/2026", "14:07:33.25", "Info", "s", "after", "2"};
    const QByteArray torn[] = {
        "05/11/2026,14:00:01.00,Warning,\"XCvGui.frmMeasurement,ScanStart\",\"Overload, 3 dB\",\"1,5\"\r\n",
        "05/11/2026,14:00:01.00,Info,\"a,b\",say \"hi\",380\r\n",
        "05/11/2026,14:00:01.00,Error,x,\"line one\rline, two\",\"\"quoted\", value\r\n",
    };
    for (const QByteArray& line : torn) {
        for (qsizetype cut = 1; cut < line.size(); ++cut) {
            SCOPED_TRACE(line.left(cut).toStdString());
            restartOnFile("EVENT-20261105-14.CSV", head + line.left(cut));
            eng->Append(etInfo, "s", "after", QVariant(2));
            const QByteArray text = readAll(file("EVENT-20261105-14.CSV"));
            ASSERT_TRUE(text.startsWith(head + line.left(cut)));
            expectReadAfterTornLine(text, before, entry, line);
            if (HasFailure())
                return;
        }
    }
}

// Two writers on one hour's file: one dies in the middle of an entry after
// the other has started on the file.  The surviving writer closes the torn
// line before its next entry, which a CSV reader and the viewer then read
// whole.
TEST_F(InteropTest, ASurvivingWriterClosesTheLineAnotherWriterTore)
{
    configure();
    now = stampAt(2026, 11, 5, 14, 0, 0);
    eng->Append(etInfo, "s", "before", QVariant(1));
    const QList<QByteArray> before = QByteArray("05/11/2026,14:00:00.00,Info,s,before,1").split(',');
    const QByteArray torn = "05/11/2026,14:00:01.00,Info,other,\"cut, here\",\"1,5\"\r\n";
    const QList<QByteArray> entry = {"05/11/2026", "14:07:33.25", "Info", "s", "after", "2"};
    int entries = 1;
    for (qsizetype cut : {qsizetype(1), qsizetype(40), qsizetype(44), torn.size() - 1}) {
        SCOPED_TRACE(torn.left(cut).toStdString());
        // What the other writer had done when it died: written part of its line.
        {
            QFile f(file("EVENT-20261105-14.CSV"));
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write(torn.left(cut));
        }
        now = stampAt(2026, 11, 5, 14, 7, 33, 250);
        eng->Append(etInfo, "s", "after", QVariant(2));
        ++entries;
        const QByteArray text = readAll(file("EVENT-20261105-14.CSV"));
        expectReadAfterTornLine(text, before, entry, torn);
        eng->DisplayRows(50);
        eng->Refresh(false);
        EXPECT_EQ(eng->DisplayData(dcDescription, 1).toString(), "after");
        EXPECT_EQ(eng->DisplayData(dcValue, 1).toString(), "2");
        EXPECT_EQ(eng->DisplayNextRow() - 1, entries) << "torn lines are not shown";
        if (HasFailure())
            return;
    }
}

TEST_F(InteropTest, PythonCsvReaderReadsWhatWeWrite)
{
    configure();
    eng->Append(etInfo, "XCvGui.mdiScan.MDIForm_Load", "Session started");
    eng->Append(etWarning, "a,b", QString::fromUtf8("Überlast, 3 dBµV"), QVariant(QStringLiteral("1,5")));
    eng->Append(etError, "say \"hi\"", "", QVariant(380));
    now = stampAt(2026, 11, 5, 15, 0, 0, 70);
    eng->Append(etSet, "", "", QVariant(2.25));

    QProcess py;
    py.start("python3", {QString::fromLocal8Bit(qgetenv("CORVANA_SOURCE_DIR")) + "/eventlog/tests/read_log.py", folder});
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QStringList rows = QString::fromUtf8(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    const QStringList expected = {
        "EVENT-20261105-14.CSV\t05/11/2026\t14:07:33.25\tInfo\tXCvGui.mdiScan.MDIForm_Load\tSession started\t",
        QString::fromUtf8("EVENT-20261105-14.CSV\t05/11/2026\t14:07:33.25\tWarning\ta,b\tÜberlast, 3 dBµV\t1,5"),
        "EVENT-20261105-14.CSV\t05/11/2026\t14:07:33.25\tError\tsay \"hi\"\t\t380",
        "EVENT-20261105-15.CSV\t05/11/2026\t15:00:00.07\tSet\t\t\t2.25",
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(InteropTest, TwoProcessesAppendingAtOnceLoseNothing)
{
    const QString tool = programDir() + "/quillet_append_tool";
    ASSERT_TRUE(QFile::exists(tool)) << tool.toStdString();
    QDir().mkpath(folder);
    const QString go = dir.path() + "/go";
    const int n = 3000;
    QProcess a, b;
    a.start(tool, {folder, QString::number(n), "A", "2026110514", go});
    b.start(tool, {folder, QString::number(n), "B", "2026110514", go});
    ASSERT_TRUE(a.waitForStarted());
    ASSERT_TRUE(b.waitForStarted());
    QFile g(go);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.close();
    ASSERT_TRUE(a.waitForFinished(120000));
    ASSERT_TRUE(b.waitForFinished(120000));
    ASSERT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    ASSERT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();

    const QByteArray text = readAll(file("EVENT-20261105-14.CSV"));
    ASSERT_TRUE(text.endsWith("\r\n"));
    QList<QByteArray> ls = text.split('\n');
    ls.removeLast(); // after the last CR LF
    ASSERT_EQ(ls.size(), 1 + 2 * n);
    EXPECT_EQ(ls[0], QByteArray("Date,Time,Event,Source,Description,Value\r"));
    const QRegularExpression line(R"re(^05/11/2026,14:\d\d:\d\d\.\d\d,Info,([AB]),entry (\d+),"v,(\d+)"\r$)re");
    int next[2] = {0, 0};
    bool interleaved = false;
    char last = 0;
    for (int i = 1; i < ls.size(); ++i) {
        const auto m = line.match(QString::fromLatin1(ls[i]));
        ASSERT_TRUE(m.hasMatch()) << "line " << i << ": " << ls[i].toStdString();
        const int who = m.captured(1) == "A" ? 0 : 1;
        EXPECT_EQ(m.captured(2).toInt(), next[who]); // each writer's entries in order, none missing
        EXPECT_EQ(m.captured(3).toInt(), next[who]);
        ++next[who];
        if (last && last != m.captured(1)[0].toLatin1())
            interleaved = true;
        last = m.captured(1)[0].toLatin1();
    }
    EXPECT_EQ(next[0], n);
    EXPECT_EQ(next[1], n);
    if (!interleaved)
        GTEST_LOG_(INFO) << "the two writers did not overlap this time";
}

// Twenty writers killed with SIGKILL in the middle of their entries (the
// entries are long, so a kill can tear one): every entry a writer had
// finished is read back whole by the viewer and by Python's csv, around
// every kill; only the entry being written may be missing, and the viewer
// never shows a torn one (csv reads a torn last line until the next writer
// closes it, as it reads any text).
TEST_F(InteropTest, WritersKilledMidEntryLoseOnlyThatEntry)
{
    const QString tool = programDir() + "/quillet_append_tool";
    ASSERT_TRUE(QFile::exists(tool)) << tool.toStdString();
    configure();
    std::map<QString, int> done; // writer -> its last entry written
    // Checks one entry as a reader saw it: a whole entry of a writer, and
    // either finished or the one that writer was writing when it died.
    int survivors = 0; // entries of this process, written after each kill
    auto check = [&](const QString& who, const QString& desc, const QString& value, std::set<QString>& seen) {
        if (who == "S") {
            const int i = desc.mid(9).toInt();
            EXPECT_EQ(desc, QStringLiteral("survivor %1").arg(i));
            EXPECT_EQ(value, QString::number(i)) << "torn";
            EXPECT_TRUE(seen.insert(desc).second) << "twice: " << desc.toStdString();
            return;
        }
        const auto it = done.find(who);
        if (it == done.end()) {
            ADD_FAILURE() << "unknown writer " << who.toStdString();
            return;
        }
        const int i = desc.mid(6).toInt();
        EXPECT_EQ(desc, QStringLiteral("entry %1").arg(i));
        EXPECT_LE(i, it->second + 1) << who.toStdString();
        EXPECT_EQ(value, test::killValue(i)) << who.toStdString() << " " << desc.toStdString() << ": torn";
        EXPECT_TRUE(seen.insert(who + ' ' + desc).second) << "twice: " << desc.toStdString();
    };
    auto expectAllFinished = [&](const std::set<QString>& seen) {
        for (const auto& [who, last] : done)
            for (int i = 0; i <= last; ++i)
                EXPECT_TRUE(seen.count(QStringLiteral("%1 entry %2").arg(who).arg(i))) << who.toStdString() << " " << i;
        for (int i = 0; i < survivors; ++i)
            EXPECT_TRUE(seen.count(QStringLiteral("survivor %1").arg(i))) << "survivor " << i;
    };

    for (int round = 0; round < 20; ++round) {
        const QString who = QStringLiteral("K%1").arg(round);
        QProcess w;
        w.start(tool, {folder, "-1", who, "2026110514"});
        ASSERT_TRUE(w.waitForStarted(10000));
        QByteArray out;
        while (out.count('\n') < 2 + round % 4 && w.state() == QProcess::Running) {
            w.waitForReadyRead(10000);
            out += w.readAllStandardOutput();
        }
        QThread::usleep(unsigned(round * 379 % 2000));
        ::kill(pid_t(w.processId()), SIGKILL);
        ASSERT_TRUE(w.waitForFinished(10000));
        out += w.readAllStandardOutput();
        const QList<QByteArray> acks = out.trimmed().split('\n');
        ASSERT_GE(acks.size(), 2) << w.readAllStandardError().toStdString();
        done[who] = acks.last().toInt();
        SCOPED_TRACE(QStringLiteral("after %1 kills").arg(round + 1).toStdString());
        // This process writes on beside the writers that die: its entry
        // stands on a line of its own after the torn one.
        eng->Append(etInfo, "S", QStringLiteral("survivor %1").arg(survivors), QVariant(survivors));
        ++survivors;

        // The viewer, paging through the whole log from its newest end.
        {
            SCOPED_TRACE("viewer");
            std::set<QString> seen;
            std::set<qint64> rowsSeen;
            eng->DisplayRows(50);
            eng->Refresh(false);
            for (int pages = 0; pages < 10000; ++pages) {
                for (int r = 1; r < eng->DisplayNextRow(); ++r) {
                    if (!rowsSeen.insert(eng->DisplayData(dcOffset, r).toLongLong()).second)
                        continue; // the last page, shown again from the oldest end
                    check(eng->DisplayData(dcSource, r).toString(), eng->DisplayData(dcDescription, r).toString(),
                          eng->DisplayData(dcValue, r).toString(), seen);
                }
                if (eng->StartOfLog())
                    break;
                eng->PrevPage();
            }
            expectAllFinished(seen);
        }
        // Python's csv: entries whole, and at most the lines of torn entries
        // (one per kill) read as rows of some other number of fields.
        {
            QProcess py;
            py.start("python3", {QString::fromLocal8Bit(qgetenv("CORVANA_SOURCE_DIR")) + "/eventlog/tests/read_log.py",
                                 "--others", folder});
            ASSERT_TRUE(py.waitForFinished(60000));
            ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
            SCOPED_TRACE("csv");
            std::set<QString> seen;
            int others = 0;
            QStringList rows = QString::fromUtf8(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
            // Until the next writer closes it, a torn last line is there for
            // csv to read: the entry being written, cut short.
            if (!readAll(file("EVENT-20261105-14.CSV")).endsWith("\r\n") && !rows.isEmpty()) {
                const QStringList f = rows.takeLast().split('\t');
                if (f.size() == 7) {
                    EXPECT_EQ(f[4], who);
                    EXPECT_EQ(f[5], QStringLiteral("entry %1").arg(done[who] + 1));
                    EXPECT_TRUE(test::killValue(done[who] + 1).startsWith(f[6]));
                }
            }
            for (const QString& row : rows) {
                const QStringList f = row.split('\t');
                if (f.value(0) == "!") {
                    ++others;
                    continue;
                }
                ASSERT_EQ(f.size(), 7) << row.left(200).toStdString();
                check(f[4], f[5], f[6], seen);
            }
            EXPECT_LE(others, round + 1);
            expectAllFinished(seen);
            if (round == 19)
                GTEST_LOG_(INFO) << "the kills tore " << others << " entries this time";
        }
    }
}

} // namespace
