// A test program that runs the main window with fixture windows, as the
// program runs it, for the tests of two instances.
//   instance_fixture run <record file> [command line...]
//       records every execute request in the file; prints "ready" once it listens
//       and "ran <n> ms" when the program returns
//   instance_fixture lock <seconds>
//       holds the lock without ever listening
#include "MainWindowFixture.h"
#include "ProgramMain.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvana"));
    const QStringList args = QApplication::arguments();
    if (args.value(1) == QLatin1String("lock")) {
        SingleInstance instance;
        if (!instance.TryLock())
            return 3;
        std::printf("locked\n");
        std::fflush(stdout);
        QThread::sleep(args.value(2).toULong());
        return 0;
    }
    corvana::setMessageBoxService(std::make_shared<corvana::RecordingMessageBoxService>());
    double clock = 36000;
    modUtility::SetTimerClockForTests([&clock] { return clock += 0.25; });
    for (int32_t kind : {2, 3, 4, 5, 6, 7})
        for (bool mdi : {false, true})
            docwindow::windowFactory().Register(kind, mdi, [kind, mdi](docwindow::IMainWindow& m, QWidget*) {
                return new mainwindow::testing::KindWindow(m, kind, mdi);
            });
    const QString record = args.value(2);
    ProgramOptions options;
    options.commandLine = args.mid(3).join(QLatin1Char(' '));
    options.handOverTimeoutMs = qEnvironmentVariableIntValue("HANDOVER_TIMEOUT_MS");
    if (options.handOverTimeoutMs <= 0)
        options.handOverTimeoutMs = 10000;
    options.prepare = [record](mdiScan& main) {
        main.executeHandler = [record](const QString& request) {
            QFile f(record);
            if (f.open(QIODevice::Append))
                f.write(request.toUtf8() + "\n");
        };
        // Ready once start-up is over (its last step enables the toolbar).
        auto* poll = new QTimer(&main);
        QObject::connect(poll, &QTimer::timeout, [poll, &main] {
            if (!main.ToolbarEnabled())
                return;
            poll->stop();
            std::printf("ready\n");
            std::fflush(stdout);
        });
        poll->start(50);
    };
    // How long the program itself ran (for a second instance: its
    // hand-over), apart from the process's own start and end.
    QElapsedTimer ran;
    ran.start();
    const int status = RunProgram(options);
    std::printf("ran %lld ms\n", static_cast<long long>(ran.elapsed()));
    std::fflush(stdout);
    return status;
}
