// A small writer process for the tests: appends entries to a log folder,
// optionally with a fixed clock and after waiting for a start file, so two
// of them can write the same hour's file at the same time.
//   quillet_append_tool <folder> <count> <tag> [<yyyyMMddHH> [<start file>]]
//                       [--until <stop file>] [--size <bytes>]
// A count of -1 writes until the process is killed, entries of up to 40 KB
// (see killValue), and prints the number of each entry it has written.
// --until writes until the stop file appears (at most count entries when
// count is above 0) and prints the number of each entry too.  --size
// makes every value sizedValue(i, bytes).
#include "EventLog.h"
#include "clsRealEventLog.h"
#include "modEventLog.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QThread>
#include <cstdio>

#include "KillValue.h"

int main(int argc, char** argv)
{
    using namespace quillet;
    QStringList args;
    QString until;
    int size = 0;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if ((a == "--until" || a == "--size") && i + 1 < argc) {
            const QString v = QString::fromLocal8Bit(argv[++i]);
            if (a == "--until")
                until = v;
            else
                size = v.toInt();
        } else {
            args << a;
        }
    }
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s folder count tag [yyyyMMddHH [startfile]] [--until file] [--size n]\n",
                     argv[0]);
        return 2;
    }
    const QString folder = args[0];
    const int count = args[1].toInt();
    const QString tag = args[2];
    EventLog log;
    if (args.size() >= 4) {
        const QDateTime hour = QDateTime::fromString(args[3], "yyyyMMddHH");
        modEventLog::SharedEngine()->SetClock([hour, n = 0]() mutable {
            return LogStamp{hour.date(), hour.time().hour() * 3600000 + (n++ % 3600000)};
        });
    }
    if (args.size() >= 5) {
        const QString start = args[4];
        while (!QFile::exists(start))
            QThread::usleep(200);
    }
    const bool acks = count < 0 || !until.isEmpty();
    auto value = [&](int i) {
        if (size > 0)
            return quillet::test::sizedValue(i, size);
        return count < 0 ? quillet::test::killValue(i) : QStringLiteral("v,%1").arg(i);
    };
    try {
        log.FilterChoicesFile(folder + "/filter-" + tag + ".txt");
        log.LogFilePath(folder);
        for (int i = 0; count < 0 || i < count || (count == 0 && !until.isEmpty()); ++i) {
            if (!until.isEmpty() && QFile::exists(until))
                break;
            log.Append(etInfo, tag, QStringLiteral("entry %1").arg(i), QVariant(value(i)));
            if (acks) {
                std::printf("%d\n", i);
                std::fflush(stdout);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "append failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
