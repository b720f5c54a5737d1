// Fuzzes what the library reads from outside: an hourly log file (as the
// viewer searches, filters and pages it) and the filter-choices file.
// The first byte picks the filters, the rest is the file.
#include "EventLog.h"
#include "clsEventUtils.h"
#include "clsRealEventLog.h"
#include "modEventLog.h"
#include "../tests/CsvRecords.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

using namespace quillet;

namespace {
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    if (size < 1 || !dir.isValid())
        return 0;
    const uint8_t sel = data[0];
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString folder = dir.path() + "/Log/";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // The same bytes as two neighbouring hours, so the search crosses files.
    writeFile(folder + "EVENT-20260305-10.CSV", body);
    writeFile(folder + "EVENT-20260305-12.CSV", body);
    writeFile(folder + "filter.txt", body);
    // The file of the clock's hour, which an entry is appended to at the end.
    writeFile(folder + "EVENT-20260306-00.CSV", body);

    modEventLog::Unload();
    auto eng = modEventLog::SharedEngine();
    eng->SetClock([] { return LogStamp{QDate(2026, 3, 6), 0}; });
    eng->SetMessagePump({});
    try {
        eng->FilterChoicesFile(folder + "filter.txt");
    } catch (const corvana::CorvanaError&) {
    }
    eng->LogFilePath(folder);
    eng->DisplayEventMode(sel & 1);
    for (int t = 1; t <= 6; ++t)
        eng->DisplayEvents(t, (t & sel) != 0);
    eng->DisplayTimeMode((sel >> 1) & 3);
    eng->DisplayDateMode((sel >> 3) & 3);
    eng->DisplayCoupleTimeAndDate(sel & 0x20);
    eng->DisplayValueMode((sel >> 6) & 3);
    eng->DisplayStartValue("5");
    eng->DisplayEndValue("10");
    eng->DisplayStartDate(QDateTime(QDate(2026, 3, 5), QTime()));
    eng->DisplayEndDate(QDateTime(QDate(2026, 3, 5), QTime()));
    eng->DisplayStartTime(QDateTime(QDate(1899, 12, 30), QTime(10, 30)));
    eng->DisplayEndTime(QDateTime(QDate(1899, 12, 30), QTime(11, 15)));
    try {
        eng->DisplayRows(3);
        eng->Refresh(sel & 0x40);
        eng->PrevRow();
        eng->NextPage();
        eng->PrevPage();
        eng->NextRow();
        for (int r = 1; r < eng->DisplayNextRow(); ++r)
            for (int c = dcDate; c <= dcLength; ++c)
                (void)eng->DisplayData(c, r);
    } catch (const corvana::CorvanaError&) {
        // a file that vanished or cannot be read is reported, never a crash
    }
    (void)clsEventUtils::MySplit(QString::fromUtf8(body), ",");

    // An entry appended to a file that may end with a torn line starts a line
    // of its own, and what was torn does not split into the six fields of an
    // entry; a CSV reader reads the torn line closed (no quoted field left
    // open to take in the entry) and the entry whole.
    try {
        eng->Append(etInfo, {}, {}, QVariant(7));
        QFile f(folder + "EVENT-20260306-00.CSV");
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray text = f.readAll();
            const QByteArray entry = "06/03/2026,00:00:00.00,Info,,,7\r\n";
            if (!text.endsWith(entry))
                __builtin_trap();
            const QByteArray before = text.left(text.size() - entry.size());
            if (!before.isEmpty() && !before.endsWith("\r\n"))
                __builtin_trap();
            if (!body.isEmpty() && !body.endsWith("\r\n")) {
                // The first entry after the body (the library's own Error
                // entry, or this one) closed the torn line.
                const qsizetype eol = text.indexOf("\r\n", body.size());
                if (!text.startsWith(body) || eol < 0 || eol - body.size() > 6)
                    __builtin_trap();
                const qsizetype at = text.left(eol).lastIndexOf("\r\n");
                const QByteArray torn = at < 0 ? text.left(eol) : text.mid(at + 2, eol - at - 2);
                if (clsEventUtils::MySplit(QString::fromLatin1(torn), ",").size() == 6)
                    __builtin_trap();
                const auto records = quillet::test::csvRecords(text.mid(at < 0 ? 0 : at + 2));
                if (records.empty() || records.back() != QByteArray(entry).chopped(2).split(','))
                    __builtin_trap();
            }
        }
    } catch (const corvana::CorvanaError&) {
    }
    eng.reset();
    modEventLog::Unload();
    return 0;
}
