// The paged view of logs of 10k, 100k and 1M entries over 30 days (one file
// per hour): Refresh of a 50-row page from the newest end and from a date
// in the middle, NextPage and PrevPage.  Baseline: reading one hourly file
// whole, which every page move into a file did before line offsets were
// kept.
//
// Then page moves in one dense hour: 300,000 entries (about 33 MB) against
// 3,000 entries as the baseline.  A page move reads only the lines it shows,
// so the ratio stays near 1 (goal: each under 50 ms, ratio under 3).
#include "clsRealEventLog.h"
#include "modEventLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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

// One hour's file of `entries` lines of about 110 bytes, as a busy
// measurement writes them.
void generateHour(const QString& folder, const QDate& day, int hour, int entries)
{
    QDir().mkpath(folder);
    const char* names[] = {"Debug", "Info", "Warning", "Error", "Get", "Set"};
    QByteArray text = "Date,Time,Event,Source,Description,Value\r\n";
    text.reserve(qsizetype(entries) * 112);
    for (int i = 0; i < entries; ++i) {
        const int ms = int(qint64(i) * 3600000 / entries);
        char line[200];
        const int len = std::snprintf(line, sizeof line,
                                      "%02d/%02d/%04d,%02d:%02d:%02d.%02d,%s,XCvGui.frmMeasurement.tmrScan_Timer,"
                                      "Receiver level read at point %d of the prescan,%d.%02d\r\n",
                                      day.day(), day.month(), day.year(), hour, ms / 60000 % 60, ms / 1000 % 60,
                                      ms / 10 % 100, names[i % 6], i, i % 120, i % 100);
        text.append(line, len);
    }
    QFile f(QStringLiteral("%1EVENT-%2-%3.CSV").arg(folder, day.toString("yyyyMMdd")).arg(hour, 2, 10, QChar('0')));
    f.open(QIODevice::WriteOnly);
    f.write(text);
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

    // Page moves in one dense hour, from a page at its middle.
    std::printf("\n%-9s %10s %12s %12s %12s %12s\n", "entries", "file MB", "first page", "NextPage ms",
                "PrevPage ms", "NextRow ms");
    double dense[3] = {0, 0, 0}, sparse[3] = {0, 0, 0};
    for (int entries : {3000, 300000}) {
        const QString folder = QStringLiteral("%1/hour%2/").arg(dir.path()).arg(entries);
        const QDate day = kFirstDay.addDays(3);
        generateHour(folder, day, 10, entries);
        const double mb = QFileInfo(QStringLiteral("%1EVENT-%2-10.CSV").arg(folder, day.toString("yyyyMMdd"))).size() / 1e6;

        modEventLog::Unload();
        auto eng = modEventLog::SharedEngine();
        eng->SetMessagePump({});
        eng->SetClock([day] { return LogStamp{day.addDays(1), 0}; });
        eng->FilterChoicesFile(folder + "filter.txt");
        eng->LogFilePath(folder);
        eng->DisplayTimeMode(lmEnding);
        eng->DisplayEndTime(QDateTime(QDate(1899, 12, 30), QTime(10, 30)));
        // The first page: its search reads the file once and keeps its line offsets.
        QElapsedTimer t;
        t.start();
        eng->DisplayRows(50);
        const double first = t.nsecsElapsed() / 1e6;
        eng->DisplayTimeMode(lmAny);
        double next = 1e9, prev = 1e9, row = 1e9;
        for (int i = 0; i < 7; ++i) {
            t.start();
            eng->PrevPage();
            prev = std::min(prev, t.nsecsElapsed() / 1e6);
            t.start();
            eng->NextPage();
            next = std::min(next, t.nsecsElapsed() / 1e6);
            t.start();
            eng->NextRow();
            row = std::min(row, t.nsecsElapsed() / 1e6);
        }
        if (eng->DisplayNextRow() != 51)
            std::printf("warning: the page holds %d rows, not 50\n", eng->DisplayNextRow() - 1);
        std::printf("%-9d %10.1f %12.2f %12.2f %12.2f %12.2f\n", entries, mb, first, next, prev, row);
        double* out = entries == 300000 ? dense : sparse;
        out[0] = next;
        out[1] = prev;
        out[2] = row;
        eng.reset();
        modEventLog::Unload();
        QDir(folder).removeRecursively();
    }
    std::printf("dense hour: NextPage %.2f ms, PrevPage %.2f ms, NextRow %.2f ms; baseline (3,000 entries) "
                "%.2f, %.2f, %.2f ms; ratio %.1f, %.1f, %.1f (goal: each under 50 ms, ratio under 3)\n",
                dense[0], dense[1], dense[2], sparse[0], sparse[1], sparse[2], dense[0] / sparse[0],
                dense[1] / sparse[1], dense[2] / sparse[2]);
    return 0;
}
