// A small writer process for the tests: appends entries to a log folder,
// optionally with a fixed clock and after waiting for a start file, so two
// of them can write the same hour's file at the same time.
//   quillet_append_tool <folder> <count> <tag> [<yyyyMMddHH> [<start file>]]
// A count of -1 writes until the process is killed, entries of up to 40 KB
// (see killValue), and prints the number of each entry it has written.
#include "EventLog.h"
#include "clsRealEventLog.h"
#include "modEventLog.h"

#include <QDateTime>
#include <QFile>
#include <QThread>
#include <cstdio>

#include "KillValue.h"

int main(int argc, char** argv)
{
    using namespace quillet;
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s folder count tag [yyyyMMddHH [startfile]]\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int count = std::atoi(argv[2]);
    const QString tag = QString::fromLocal8Bit(argv[3]);
    EventLog log;
    if (argc >= 5) {
        const QDateTime hour = QDateTime::fromString(QString::fromLatin1(argv[4]), "yyyyMMddHH");
        modEventLog::SharedEngine()->SetClock([hour, n = 0]() mutable {
            return LogStamp{hour.date(), hour.time().hour() * 3600000 + (n++ % 3600000)};
        });
    }
    if (argc >= 6) {
        const QString start = QString::fromLocal8Bit(argv[5]);
        while (!QFile::exists(start))
            QThread::usleep(200);
    }
    try {
        log.FilterChoicesFile(folder + "/filter-" + tag + ".txt");
        log.LogFilePath(folder);
        if (count < 0) {
            for (int i = 0;; ++i) {
                log.Append(etInfo, tag, QStringLiteral("entry %1").arg(i), QVariant(quillet::test::killValue(i)));
                std::printf("%d\n", i);
                std::fflush(stdout);
            }
        }
        for (int i = 0; i < count; ++i)
            log.Append(etInfo, tag, QStringLiteral("entry %1").arg(i), QVariant(QStringLiteral("v,%1").arg(i)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "append failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
