// Single-instance activation between two processes: the second instance
// (this test program started again) hands over and ends; the first brings
// its window back.
#include "clsInstanceLink.h"
#include "modStartup.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtEndian>

using namespace modUtility;

namespace {

// Set to "1" only in the environment of the started process. Both tests read it to tell which side
// they run on.
const char* const kRole = "CORVANA_SECOND_INSTANCE";
const char* const kDocument = "/data/Test Meas \u00B5V.dat";

// Runs in the child process only.
TEST(InstanceChild, SecondInstanceHandsOver)
{
    if (qEnvironmentVariable(kRole) != "1")
        GTEST_SKIP() << "started by FirstInstance only";
    ASSERT_TRUE(PrevInstance());

    // A request that is too large is refused without an answer.
    QLocalSocket raw;
    raw.connectToServer(clsInstanceLink::ServerName());
    ASSERT_TRUE(raw.waitForConnected(2000));
    // Four bytes of 255 form the largest unsigned 32-bit number in either byte order. Nothing
    // follows them, so the refusal has to rest on these bytes alone.
    QByteArray huge(4, '\xFF');
    raw.write(huge);
    raw.waitForBytesWritten(1000);
    raw.waitForDisconnected(3000);
    EXPECT_EQ(raw.state(), QLocalSocket::UnconnectedState);
    EXPECT_TRUE(raw.readAll().isEmpty());

    // Changes this process's own title as well, but a command line can still be sent afterwards.
    ActivatePrevInstance();
    EXPECT_EQ(AppTitle(), "unwanted instance");
    EXPECT_TRUE(clsInstanceLink::SendExecute(QString::fromUtf8(kDocument)));
}

class FirstInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Gives the test a runtime folder of its own, so it does not meet a running program. The
        // child inherits the variable and so looks in the same place.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }
    QTemporaryDir runtime;
};

TEST_F(FirstInstance, RestoresItsWindowAndTakesTheCommandLine)
{
    if (qEnvironmentVariable(kRole) == "1")
        GTEST_SKIP();
    EXPECT_FALSE(PrevInstance());
    // A socket file left behind by an instance that crashed is taken over.
    QFile stale(clsInstanceLink::ServerName());
    // An ordinary file under the socket's name stands in for the leftover; Listen has to succeed
    // in spite of it.
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    clsInstanceLink link;
    ASSERT_TRUE(link.Listen());
    EXPECT_TRUE(PrevInstance());
    clsInstanceLink second;
    // Taking over a leftover must not go as far as displacing an instance that still listens.
    EXPECT_FALSE(second.Listen());

    QWidget mainWindow;
    mainWindow.setWindowTitle("Corvana");
    mainWindow.showMinimized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(mainWindow.isMinimized());
    link.SetMainWindow(&mainWindow);
    QStringList executed;
    link.SetExecuteHandler([&](const QString& commandLine) { executed << commandLine; });

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kRole, "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // The wait runs an event loop because link answers the child from this thread; a blocking wait
    // would leave the child without its reply. The timer ends the loop after 30 seconds, and the
    // state check below then fails.
    QEventLoop loop;
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=InstanceChild.*"});
    ASSERT_TRUE(child.waitForStarted(5000));
    loop.exec();
    ASSERT_EQ(child.state(), QProcess::NotRunning) << "the second instance did not end";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    // The command line may still be queued when the child has ended, so events are processed for
    // up to 20 more rounds.
    for (int i = 0; i < 20 && executed.isEmpty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    EXPECT_FALSE(mainWindow.isMinimized());
    EXPECT_TRUE(mainWindow.isVisible());
    // Exactly one entry: neither the refused request nor the activation may reach the handler.
    EXPECT_EQ(executed, QStringList{QString::fromUtf8(kDocument)});
}

} // namespace
