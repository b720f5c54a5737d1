#include "TestApplication.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <gmock/gmock.h>

#include <cstdio>

namespace {

corvana::testmain::ApplicationMaker& applicationMaker()
{
    static corvana::testmain::ApplicationMaker maker = nullptr;
    return maker;
}

// Qt waits for its pool threads on a condition the thread signals just before
// it ends, not by joining it; the thread may still be tearing itself down
// when main returns. The leak checker's tracer, which runs at exit and stops
// every thread, crashes on a thread in the middle of its exit, so the tests
// give such threads a moment to be gone first.
void waitForOtherThreadsToEnd()
{
    const QDeadlineTimer deadline(5000);
    while (QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() > 1
           && !deadline.hasExpired())
        QThread::msleep(1);
}

} // namespace

bool corvana::testmain::SetApplicationMaker(ApplicationMaker maker)
{
    applicationMaker() = maker;
    return true;
}

int main(int argc, char** argv)
{
    // Line by line, so that a test stopped at its time limit still shows
    // what it reported before.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        const std::unique_ptr<QApplication> app =
            applicationMaker() ? applicationMaker()(argc, argv) : std::make_unique<QApplication>(argc, argv);
        testing::InitGoogleMock(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    waitForOtherThreadsToEnd();
    return result;
}
