#include "MainWindowFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QProcess>

#include <csignal>

using namespace mainwindow::testing;

namespace {

// Two processes of the fixture program, as a user starting Corvana twice.
class Instances : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        static int n = 0;
        runtime = dir.path() + QStringLiteral("/runtime%1").arg(++n);
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        record = runtime + "/requests.txt";
    }
    void TearDown() override
    {
        for (QProcess* p : {&first, &second})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        qunsetenv("XDG_RUNTIME_DIR");
        qunsetenv("HANDOVER_TIMEOUT_MS");
        MainWindowTest::TearDown();
    }
    QString fixture() const { return QCoreApplication::applicationDirPath() + "/mainwindow_instance_fixture"; }
    // Starts the first instance and waits until it listens.
    bool startFirst()
    {
        first.start(fixture(), {"run", record});
        QByteArray out;
        while (!out.contains("ready")) {
            if (!first.waitForReadyRead(120000))
                return false;
            out += first.readAllStandardOutput();
        }
        return true;
    }
    // Runs a second instance to its end; its exit status, -1 when it did not end.
    int runSecond(const QStringList& commandLine, int boundMs = 60000)
    {
        second.setWorkingDirectory(dataFolder);
        second.start(fixture(), QStringList{"run", runtime + "/second.txt"} + commandLine);
        if (!second.waitForFinished(boundMs))
            return -1;
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }
    QStringList requests() const
    {
        return QString::fromUtf8(fileBytes(record)).split('\n', Qt::SkipEmptyParts);
    }
    // Everything a second instance must leave alone.
    QList<QByteArray> traces() const
    {
        QList<QByteArray> t{fileBytes(settings()), fileBytes(dataFolder + "Log/CorvanaReg.log")};
        for (const QString& f : QDir(dataFolder + "Log").entryList({"EVENT-*.CSV"}, QDir::Files, QDir::Name))
            t << fileBytes(dataFolder + "Log/" + f);
        t << QByteArray::number(QFile::exists(settings()));
        return t;
    }

    QString runtime;
    QString record;
    QProcess first;
    QProcess second;
};

} // namespace

TEST_F(Instances, ASecondInstanceHandsItsFileToTheFirstAndChangesNothing)
{
    ASSERT_TRUE(startFirst());
    const QList<QByteArray> before = traces();
    EXPECT_EQ(runSecond({"EN 55032 Class B QP.lim"}), 0);
    EXPECT_EQ(requests(), QStringList{dataFolder + "EN 55032 Class B QP.lim"});
    EXPECT_EQ(traces(), before);
    EXPECT_FALSE(QFile::exists(runtime + "/second.txt"));

    // Without a command line only "activate" goes over; with no settings
    // file the second makes none.
    QFile::remove(settings());
    const QList<QByteArray> withoutSettings = traces();
    EXPECT_EQ(runSecond({}), 0);
    EXPECT_EQ(requests().size(), 1);
    EXPECT_EQ(traces(), withoutSettings);
}

TEST_F(Instances, ASecondStartedBeforeTheFirstListensEndsWithinItsBound)
{
    first.start(fixture(), {"lock", "60"});
    ASSERT_TRUE(first.waitForReadyRead(60000));
    qputenv("HANDOVER_TIMEOUT_MS", "1500");
    EXPECT_EQ(runSecond({"whatever.lim"}, 30000), 0);
}

TEST_F(Instances, AKilledFirstsLockAndSocketBlockNothing)
{
    ASSERT_TRUE(startFirst());
    first.kill();
    ASSERT_TRUE(first.waitForFinished(10000));
    ASSERT_TRUE(startFirst());
    EXPECT_EQ(runSecond({"Demo frequencies.pkl"}), 0);
    EXPECT_EQ(requests(), QStringList{dataFolder + "Demo frequencies.pkl"});
}

TEST_F(Instances, ASecondGivesUpOnAStoppedFirstWithinTenSeconds)
{
    // The first takes the connection but answers nothing: stopped, as by a debugger.
    ASSERT_TRUE(startFirst());
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGSTOP), 0);
    EXPECT_EQ(runSecond({"EN 55032 Class B QP.lim"}, 60000), 0);
    // The program's own run, as the second reports it: 10 s of hand-over
    // and a moment (without the bound a send held 15 s).  The process's
    // start and end are left out: a sanitizer build on a loaded machine
    // took seconds for them.
    const QRegularExpressionMatch ran =
        QRegularExpression(QStringLiteral("ran (\\d+) ms")).match(QString::fromUtf8(second.readAllStandardOutput()));
    ASSERT_TRUE(ran.hasMatch()) << "the second did not say how long it ran";
    EXPECT_LE(ran.captured(1).toLongLong(), 11000);
    ::kill(pid_t(first.processId()), SIGCONT);
}
