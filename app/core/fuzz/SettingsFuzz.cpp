// The settings reader and writer on any file: a section, a key and a value
// taken from the input are written into the rest of it, taken as the old
// file, and must read back as written, whatever the names hold.
#include "modRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct NoMachine : modRegistry::IMachineSettings {
    QString value(const QString&, const QString&) const override { return {}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString file = QDir::tempPath() + QStringLiteral("/settings-fuzz-%1.ini").arg(QCoreApplication::applicationPid());
    static const bool once = [] {
        modRegistry::SetMachineSettings(std::make_shared<NoMachine>());
        return true;
    }();
    (void)once;
    // section \1 key \1 value \1 old file bytes
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QByteArray> parts = bytes.split('\1');
    if (parts.size() < 4)
        return 0;
    const QString section = QString::fromUtf8(parts[0]);
    const QString key = QString::fromUtf8(parts[1]);
    const QString value = QString::fromUtf8(parts[2]);
    const QByteArray old = bytes.mid(parts[0].size() + parts[1].size() + parts[2].size() + 3);
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(old);
    }
    QString before = QStringLiteral("<default>");
    modRegistry::MyGetProfileString(file, section, key, before);

    modRegistry::MyWriteProfileString(file, section, key, value);
    QString after = QStringLiteral("<default>");
    modRegistry::MyGetProfileString(file, section, key, after);
    QString keyLine = key;
    keyLine.remove('\r').remove('\n');
    if (!keyLine.isEmpty()) {
        QString stored = value;
        stored.replace(QStringLiteral("\r\n"), QChar(127)).replace('\r', QChar(127)).replace('\n', QChar(127));
        if (after != stored + '\r')
            std::abort(); // a name or a value did not read back as written
    }
    QFile::remove(file);
    return 0;
}
