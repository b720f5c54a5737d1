// Many writer processes on one log folder: what they do to each other and
// to the folder never loses an entry or kills one of them.  Each writer is
// the append tool; Python's csv and the viewer read every entry back.
#include "QuilletTestSupport.h"
#include "WriterProcesses.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillet;
using namespace quillet::test;

namespace {

class ManyWritersTest : public LogFixture {
protected:
    QByteArray hourFile() const { return QFile::encodeName(file("EVENT-20261105-14.CSV")); }
    // A writer on the hour's file that writes entries of `size` bytes until
    // the stop file appears (or count entries; -1 until it is killed).
    void startWriter(WriterProcess& w, const QString& tag, int size, int count = -1, const QStringList& prefix = {},
                     const QString& hour = "2026110514")
    {
        QStringList args{folder, QString::number(count), tag, hour, "--size", QString::number(size)};
        if (count >= 0)
            args << "--until" << stopFile();
        w.start(args, prefix);
    }
    QString stopFile() const { return dir.path() + "/stop"; }
    void stopWriters()
    {
        QFile stop(stopFile());
        ASSERT_TRUE(stop.open(QIODevice::WriteOnly));
    }
    void startAgain() { QFile::remove(stopFile()); }
    // A writer that starts now and is killed in the middle of its first
    // entry (or, with entriesFirst, of the entry after that many), at a
    // random byte of that entry's `size`.
    void killInsideEntry(const QString& tag, int size, int entriesFirst = 0)
    {
        WriterProcess k;
        startWriter(k, tag, size);
        if (entriesFirst > 0) {
            ASSERT_TRUE(k.waitForAcks(entriesFirst));
        }
        k.killAfterGrowth(hourFile(), QRandomGenerator::global()->bounded(qint64(64 * 1024), qint64(size) * 3 / 4));
        killed[tag] = k.acked();
    }
    std::map<QString, int> killed; // killed writer -> entries it finished
};

// A torn line a writer left, then entries of the others: read whole.
void expectRead(const std::function<void(EntryTally&)>& read, const std::map<QString, int>& sizes,
                const std::map<QString, int>& written, const std::map<QString, int>& killed)
{
    EntryTally tally(sizes);
    read(tally);
    for (const auto& [tag, n] : written)
        tally.expectEntries(tag, n);
    for (const auto& [tag, n] : killed)
        tally.expectEntries(tag, n, true);
    tally.expectNoOtherRows();
}

// The side files a writer may keep in the log folder (anything but the log
// files and the writers' filter files), and one an earlier version of the
// library kept there, are emptied, deleted, replaced by a folder or made
// read-only while two writers run; then a new writer is killed inside its
// first entry.  Both writers keep writing, and nothing of theirs is lost.
TEST_F(ManyWritersTest, SideFilesTamperedWithWhileTwoWritersRun)
{
    ASSERT_TRUE(QFile::exists(appendTool())) << appendTool().toStdString();
    const std::pair<const char*, std::function<void(const QByteArray&)>> cases[] = {
        {"emptied", [](const QByteArray& p) { ::truncate(p.constData(), 0); }},
        {"deleted", [](const QByteArray& p) { ::unlink(p.constData()); }},
        {"replaced by a folder",
         [](const QByteArray& p) {
             ::unlink(p.constData());
             ::mkdir(p.constData(), 0755);
         }},
        {"made read-only", [](const QByteArray& p) { ::chmod(p.constData(), 0444); }},
    };
    for (const auto& [what, act] : cases) {
        SCOPED_TRACE(what);
        restartOnEmptyFolder(); // the engine is the viewer
        startAgain();
        killed.clear();
        WriterProcess a, b;
        startWriter(a, "A", 40, 100000);
        startWriter(b, "B", 20000, 5000);
        ASSERT_TRUE(a.waitForAcks(5));
        ASSERT_TRUE(b.waitForAcks(5));
        int sideFiles = 0;
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (!name.startsWith("EVENT-") && !name.startsWith("filter-")) {
                act(QFile::encodeName(folder + name));
                ++sideFiles;
            }
        }
        if (sideFiles == 0)
            GTEST_LOG_(INFO) << "the writers keep no side file in the log folder";
        killInsideEntry("K", 2000000);
        ASSERT_TRUE(a.waitForAcks(a.acked() + 20)) << a.process().readAllStandardError().toStdString();
        ASSERT_TRUE(b.waitForAcks(b.acked() + 5)) << b.process().readAllStandardError().toStdString();
        stopWriters();
        a.finish();
        b.finish();
        const std::map<QString, int> sizes{{"A", 40}, {"B", 20000}, {"K", 2000000}};
        const std::map<QString, int> written{{"A", a.acked()}, {"B", b.acked()}};
        {
            SCOPED_TRACE("csv");
            int others = 0;
            expectRead([&](EntryTally& t) { readWithPythonCsv(folder, t, others); }, sizes, written, killed);
            EXPECT_LE(others, 1);
        }
        {
            SCOPED_TRACE("viewer");
            expectRead([&](EntryTally& t) { readWithViewer(*eng, t); }, sizes, written, killed);
        }
        if (HasFailure())
            return;
    }
}

// One writer writes short entries, the other long ones, for a few seconds,
// nobody killed: the long line the other is still writing is never taken
// for a torn one, and csv reads every entry of both.
TEST_F(ManyWritersTest, ShortAndLongEntriesOfTwoWritersAreAllRead)
{
    ASSERT_TRUE(QFile::exists(appendTool())) << appendTool().toStdString();
    for (const int large : {100000, 300000}) {
        SCOPED_TRACE(large);
        restartOnEmptyFolder();
        startAgain();
        WriterProcess a, b;
        startWriter(a, "A", 40, 1000000);
        startWriter(b, "B", large, 100000000 / large);
        ASSERT_TRUE(a.waitForAcks(1));
        ASSERT_TRUE(b.waitForAcks(1));
        // A few seconds of both, bounded by the long writer's count.
        QElapsedTimer running;
        running.start();
        while (running.elapsed() < 4000 && b.process().state() == QProcess::Running)
            b.process().waitForFinished(100);
        stopWriters();
        a.finish();
        b.finish();
        int others = 0;
        expectRead([&](EntryTally& t) { readWithPythonCsv(folder, t, others); }, {{"A", 40}, {"B", large}},
                   {{"A", a.acked()}, {"B", b.acked()}}, {});
        EXPECT_EQ(others, 0);
        GTEST_LOG_(INFO) << a.acked() << " short and " << b.acked() << " entries of " << large << " bytes";
        if (HasFailure())
            return;
    }
}

// Writers killed at random bytes of long entries, inside their very first
// entry or a later one, while another writer writes on: every entry of the
// survivor, and every one a killed writer finished, is read whole by csv
// and by the viewer.
TEST_F(ManyWritersTest, WritersKilledInsideLongEntriesLoseNothingOfTheSurvivor)
{
    ASSERT_TRUE(QFile::exists(appendTool())) << appendTool().toStdString();
    restartOnEmptyFolder();
    startAgain();
    WriterProcess s;
    startWriter(s, "S", 40, 1000000);
    ASSERT_TRUE(s.waitForAcks(1));
    constexpr int kRounds = 8;
    constexpr int kSize = 1000000;
    std::map<QString, int> sizes{{"S", 40}};
    for (int round = 0; round < kRounds; ++round) {
        const QString tag = QStringLiteral("K%1").arg(round);
        sizes[tag] = kSize;
        killInsideEntry(tag, kSize, round % 2 ? 2 : 0);
        // The survivor writes after the torn line.
        ASSERT_TRUE(s.waitForAcks(s.acked() + 3)) << s.process().readAllStandardError().toStdString();
    }
    stopWriters();
    s.finish();
    {
        SCOPED_TRACE("csv");
        int others = 0;
        expectRead([&](EntryTally& t) { readWithPythonCsv(folder, t, others); }, sizes, {{"S", s.acked()}}, killed);
        EXPECT_LE(others, kRounds);
        GTEST_LOG_(INFO) << "the kills tore " << others << " entries this time";
    }
    {
        SCOPED_TRACE("viewer");
        expectRead([&](EntryTally& t) { readWithViewer(*eng, t); }, sizes, {{"S", s.acked()}}, killed);
    }
}

// Two users of the machine share the log folder: each creates an hour's
// file the other then appends to, the files taking the modes the umask
// gives.  Runs as root, the second user being nobody.
TEST_F(ManyWritersTest, TwoUsersAppendToOneFolder)
{
    ASSERT_TRUE(QFile::exists(appendTool())) << appendTool().toStdString();
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (::geteuid() != 0 || setpriv.isEmpty())
        GTEST_SKIP() << "two user ids need root and setpriv";
    // The log folder open to both, in a folder the second user can enter.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    restartOnEmptyFolder();
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const QStringList asRoot{"sh", "-c", "umask 0; exec \"$@\"", "sh"};
    const QStringList asNobody = asRoot + QStringList{setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
    {
        QProcess probe; // the tool, as nobody, without arguments: its usage
        probe.start(asNobody.first(), asNobody.mid(1) + QStringList{appendTool()});
        ASSERT_TRUE(probe.waitForFinished(30000));
        if (probe.exitCode() != 2)
            GTEST_SKIP() << "nobody cannot run the append tool here: "
                         << probe.readAllStandardError().left(300).toStdString();
    }
    auto run = [&](WriterProcess& w, const QString& tag, const QStringList& prefix, const QString& hour) {
        startWriter(w, tag, 40, 30, prefix, hour);
    };
    // Each user creates one hour's file...
    {
        WriterProcess a, b;
        run(a, "A1", asRoot, "2026110514");
        run(b, "B1", asNobody, "2026110515");
        a.finish();
        b.finish();
    }
    for (const char* name : {"EVENT-20261105-14.CSV", "EVENT-20261105-15.CSV"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file(name)).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666u) << name;
    }
    // ... and both write to the other's, at once.
    WriterProcess a, b;
    run(a, "A2", asRoot, "2026110515");
    run(b, "B2", asNobody, "2026110514");
    a.finish();
    b.finish();
    int others = 0;
    const std::map<QString, int> sizes{{"A1", 40}, {"B1", 40}, {"A2", 40}, {"B2", 40}};
    expectRead([&](EntryTally& t) { readWithPythonCsv(folder, t, others); }, sizes,
               {{"A1", 30}, {"B1", 30}, {"A2", 30}, {"B2", 30}}, {});
    EXPECT_EQ(others, 0);
}

} // namespace
