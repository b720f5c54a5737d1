// Append throughput with the per-entry open/append/close the log requires,
// against the floor of that design: a plain loop of open(O_APPEND), write
// and close of the very same lines.  Append also takes the file's lock and
// asks for its size (two more system calls), which many writers on one
// file need to tell a torn line from one still being written: the goal is
// 0.6 of the floor.
#include "clsRealEventLog.h"
#include "modEventLog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace quillet;

int main()
{
    constexpr int kChunk = 1000;
    constexpr int kRounds = 100;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString ours = dir.path() + "/ours/", base = dir.path() + "/base/";

    auto eng = modEventLog::SharedEngine();
    eng->SetMessagePump({});
    eng->FilterChoicesFile(dir.path() + "/filter.txt");
    eng->LogFilePath(ours);
    eng->InputEventMode(fmFilter);
    for (int t = 1; t <= 6; ++t)
        eng->InputEvents(t, true);

    // The lines the baseline writes: what Append wrote in a first pass.
    for (int i = 0; i < 1000; ++i)
        eng->Append(etInfo, "XCvGui.frmMeasurement.ScanStart", "Prescan started", QVariant(i));
    std::vector<QByteArray> lines;
    {
        const QStringList files = QDir(ours).entryList({"EVENT-*.CSV"}, QDir::Files);
        QFile f(ours + files.value(0));
        f.open(QIODevice::ReadOnly);
        for (const QByteArray& l : f.readAll().split('\n'))
            if (l.size() > 1 && !l.startsWith("Date,"))
                lines.push_back(l + '\n');
    }
    QDir().mkpath(base);
    const QByteArray basePath = QFile::encodeName(base + "EVENT-base.CSV");

    // Alternating chunks, so both loops see the same load of a shared machine.
    qint64 oursNs = 0, baseNs = 0;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kChunk; ++i)
            eng->Append(etInfo, "XCvGui.frmMeasurement.ScanStart", "Prescan started", QVariant(i));
        oursNs += t.nsecsElapsed();

        t.start();
        for (int i = 0; i < kChunk; ++i) {
            const QByteArray& l = lines[size_t(i) % lines.size()];
            int fd = ::open(basePath.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0 || ::write(fd, l.constData(), size_t(l.size())) != l.size())
                return 1;
            ::close(fd);
        }
        baseNs += t.nsecsElapsed();
    }
    const double bestOurs = double(kRounds) * kChunk / (oursNs / 1e9);
    const double bestBase = double(kRounds) * kChunk / (baseNs / 1e9);
    std::printf("Append: %.0f entries/s; open/write/close floor: %.0f lines/s; ratio %.2f (goal >= 0.60)\n",
                bestOurs, bestBase, bestOurs / bestBase);
    eng.reset();
    modEventLog::Unload();
    return 0;
}
