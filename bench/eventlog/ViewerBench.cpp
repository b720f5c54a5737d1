// The paged view of logs of 10k, 100k and 1M entries over 30 days (one file
// per hour): Refresh of a 50-row page from the newest end and from a date
// in the middle, NextPage and PrevPage.  Baseline: reading one hourly file
// whole, which every page move into a file does at least.
#include "clsRealEventLog.h"
#include "modEventLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace quillet;

namespace {

constexpr int kDays = 30;
const QDate kFirstDay(2026, 10, 1);

void generate(const QString& folder, int entries)
{
    QDir().mkpath(folder);
    const int hours = kDays * 24;
    const int perHour = entries / hours;
    const char* names[] = {"Debug", "Info", "Warning", "Error", "Get", "Set"};
    int n = 0;
    for (int h = 0; h < hours; ++h) {
        const QDate day = kFirstDay.addDays(h / 24);
        const int hour = h % 24;
        QByteArray text = "Date,Time,Event,Source,Description,Value\r\n";
        text.reserve(perHour * 80);
        for (int i = 0; i < perHour; ++i, ++n) {
            const int ms = int(qint64(i) * 3600000 / perHour);
            char line[160];
            const int len = std::snprintf(line, sizeof line,
                                          "%02d/%02d/%04d,%02d:%02d:%02d.%02d,%s,XCvGui.frmMeasurement.Scan%d,"
                                          "Entry %d,%d\r\n",
                                          day.day(), day.month(), day.year(), hour, ms / 60000 % 60,
                                          ms / 1000 % 60, ms / 10 % 100, names[n % 6], n % 7, n, n % 1000);
            text.append(line, len);
        }
        QFile f(QStringLiteral("%1EVENT-%2-%3.CSV").arg(folder, day.toString("yyyyMMdd")).arg(hour, 2, 10, QChar('0')));
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
}

template <class F>
double bestMs(F&& f, int rounds = 7)
{
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    std::printf("%-9s %12s %12s %12s %12s %14s\n", "entries", "newest ms", "middle ms", "NextPage ms",
                "PrevPage ms", "read 1 file ms");
    for (int entries : {10000, 100000, 1000000}) {
        const QString folder = QStringLiteral("%1/log%2/").arg(dir.path()).arg(entries);
        generate(folder, entries);

        modEventLog::Unload();
        auto eng = modEventLog::SharedEngine();
        eng->SetMessagePump({});
        eng->SetClock([] { return LogStamp{kFirstDay.addDays(kDays), 0}; });
        eng->FilterChoicesFile(folder + "filter.txt");
        eng->LogFilePath(folder);
        eng->DisplayRows(50);

        const double newest = bestMs([&] { eng->Refresh(false); });
        if (eng->DisplayNextRow() != 51 || !eng->EndOfLog())
            std::printf("warning: the newest page is not full\n");
        const QString mid = QStringLiteral("%1EVENT-%2-12.CSV").arg(folder, kFirstDay.addDays(15).toString("yyyyMMdd"));
        const double readFile = bestMs([&] {
            QFile f(mid);
            f.open(QIODevice::ReadOnly);
            volatile qsizetype n = f.readAll().size();
            (void)n;
        });

        // Filtered to one day in the middle of the log.
        eng->DisplayDateMode(lmBetween);
        eng->DisplayStartDate(QDateTime(kFirstDay.addDays(15), QTime()));
        eng->DisplayEndDate(QDateTime(kFirstDay.addDays(15), QTime()));
        const double middle = bestMs([&] { eng->Refresh(false); });

        // Paging in the middle of that day: from a page of 12 h, one page
        // back and one forward each round.
        eng->DisplayTimeMode(lmEnding);
        eng->DisplayEndTime(QDateTime(QDate(1899, 12, 30), QTime(12, 30)));
        eng->Refresh(false);
        eng->DisplayTimeMode(lmAny);
        double prev = 1e9, next = 1e9;
        for (int i = 0; i < 7; ++i) {
            QElapsedTimer t;
            t.start();
            eng->PrevPage();
            prev = std::min(prev, t.nsecsElapsed() / 1e6);
            t.start();
            eng->NextPage();
            next = std::min(next, t.nsecsElapsed() / 1e6);
        }
        if (eng->DisplayNextRow() != 51)
            std::printf("warning: the page holds %d rows, not 50\n", eng->DisplayNextRow() - 1);
        std::printf("%-9d %12.2f %12.2f %12.2f %12.2f %14.3f\n", entries, newest, middle, next, prev, readFile);
        std::printf("          ratio to one file read: newest %.1f, middle %.1f, NextPage %.1f, PrevPage %.1f "
                    "(goal: each under 50 ms)\n",
                    newest / readFile, middle / readFile, next / readFile, prev / readFile);
        eng.reset();
        modEventLog::Unload();
        QDir(folder).removeRecursively();
    }
    return 0;
}
