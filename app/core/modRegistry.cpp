#include "modRegistry.h"

#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace modRegistry {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QChar kStoredLineBreak(127);

std::shared_ptr<IMachineSettings>& machine()
{
    static std::shared_ptr<IMachineSettings> source = std::make_shared<MachineIniSettings>();
    return source;
}

std::function<bool()>& writeInterrupt()
{
    static std::function<bool()> hook;
    return hook;
}

int g_dataFolderDepth = 0;

// UTF-16 with BOM, else UTF-8, else Latin-1 (the stand-in for the ANSI code page).
QString decode(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder utf16(QStringConverter::Utf16LE);
        return utf16(bytes.mid(2));
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

enum class ReadResult { Ok, Missing, Failed };

ReadResult readText(const QString& file, QString& text)
{
    text.clear();
    if (!QFileInfo::exists(file))
        return ReadResult::Missing;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return ReadResult::Failed;
    text = decode(f.readAll());
    return ReadResult::Ok;
}

// Where a section and a key stand in a file's text.
struct Location {
    qsizetype header = -1;      // index of "[" of the section's header
    qsizetype headerEnd = -1;   // index after "]"
    qsizetype sectionEnd = -1;  // index of the next header's "[", or text length
    qsizetype keyStart = -1;    // index of the key's first character
    bool sectionFound() const { return header >= 0; }
    bool keyFound() const { return keyStart >= 0; }
};

Location locate(const QString& text, const QString& section, const QString& key)
{
    Location loc;
    const QString header = '[' + section + ']';
    // A header counts only at the start of a line, so a value that happens
    // to contain "[Options]" cannot capture that section.
    for (qsizetype from = 0;;) {
        const qsizetype at = text.indexOf(header, from);
        if (at < 0)
            return loc;
        if (at == 0 || text.at(at - 1) == '\n') {
            loc.header = at;
            break;
        }
        from = at + 1;
    }
    loc.headerEnd = loc.header + header.size();
    const qsizetype next = text.indexOf(QStringLiteral("\n["), loc.headerEnd);
    loc.sectionEnd = next < 0 ? text.size() : next + 1;
    if (!key.isEmpty()) {
        const qsizetype at = text.indexOf(kCrLf + key + '=', loc.header);
        if (at >= 0 && at + 2 < loc.sectionEnd)
            loc.keyStart = at + 2;
    }
    return loc;
}

QString newText(const QString& old, const QString& section, const QString& key, const QString& value)
{
    const QString header = '[' + section + ']';
    const QString line = key + '=' + value + kCrLf;
    const Location loc = locate(old, section, key);
    // Text written by hand may lack the final line end; a new line must never
    // be joined to the last one.
    const QString sep = (old.isEmpty() || old.endsWith(kCrLf)) ? QString() : kCrLf;

    if (!loc.sectionFound()) {
        if (key.isEmpty())
            return old;
        if (old.isEmpty())
            return header + kCrLf + line;
        return old + sep + kCrLf + header + kCrLf + line;
    }
    if (key.isEmpty()) {
        QString t = old;
        if (loc.sectionEnd < old.size())
            return t.remove(loc.header, loc.sectionEnd - loc.header);
        const qsizetype from = std::max<qsizetype>(0, loc.header - 2);
        return t.left(from);
    }
    if (loc.keyFound()) {
        QString t = old;
        const qsizetype eol = old.indexOf(kCrLf, loc.keyStart);
        if (eol < 0)
            return t.left(loc.keyStart) + kCrLf + line;
        return t.replace(loc.keyStart, eol + 2 - loc.keyStart, line);
    }
    if (loc.sectionEnd >= old.size())
        return old + sep + line;
    // In front of the empty line that separates this section from the next.
    QString t = old;
    const bool emptyLineBefore = loc.sectionEnd >= 4 && old.mid(loc.sectionEnd - 4, 4) == kCrLf + kCrLf;
    return t.insert(emptyLineBefore ? loc.sectionEnd - 2 : loc.sectionEnd, line);
}

QString trimmedSection(const QString& line)
{
    return line.mid(1, line.size() - 2);
}

} // namespace

QString MachineIniSettings::value(const QString& section, const QString& key) const
{
    QFile f(corvana::Paths::machineSettingsFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = decode(f.readAll()).split('\n');
    bool inSection = false;
    for (QString line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith('[') && line.endsWith(']')) {
            inSection = trimmedSection(line) == section;
            continue;
        }
        if (inSection && line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    }
    return {};
}

void SetMachineSettings(std::shared_ptr<IMachineSettings> source)
{
    machine() = source ? std::move(source) : std::make_shared<MachineIniSettings>();
}

void SetWriteInterruptForTests(std::function<bool()> carryOn)
{
    writeInterrupt() = std::move(carryOn);
}

void MyGetProfileString(const QString& file, const QString& section, const QString& rawKey, QString& value)
{
    const QString def = value;
    value.clear();
    QString key = rawKey;
    key.remove(kCrLf);

    QString text;
    if (readText(file, text) == ReadResult::Failed)
        return; // a file that cannot be read gives the empty text
    const Location loc = locate(text, section, key);
    if (loc.keyFound()) {
        const qsizetype eq = text.indexOf('=', loc.keyStart);
        const qsizetype eol = text.indexOf(kCrLf, eq);
        if (eol < 0)
            return; // a last line without line end cannot be read
        value = text.mid(eq + 1, eol + 1 - (eq + 1));
    }
    if (value.isEmpty()) {
        // The registry handed back at most 1020 bytes with the terminating zero.
        const QString fallback = machine()->value(section, key);
        const qsizetype size = fallback.toUtf8().size() + 1;
        if (!fallback.isEmpty() && size <= 1020)
            value = fallback;
    }
    if (value.isEmpty())
        value = def;
}

void MyWriteProfileString(const QString& file, const QString& section, const QString& rawKey, const QString& rawValue)
{
    QString value = rawValue;
    value.replace(kCrLf, QString(kStoredLineBreak));
    QString key = rawKey;
    key.remove(kCrLf);

    QString old;
    const ReadResult read = readText(file, old);
    if (read == ReadResult::Failed)
        return;
    if (read == ReadResult::Missing)
        QDir().mkpath(QFileInfo(file).absolutePath()); // failures show at the write

    const QString text = newText(old, section, key, value);
    if (read == ReadResult::Ok && text == old && key.isEmpty())
        return; // nothing to delete

    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray bytes = encoder(text);
    // Written to a temporary file and renamed over the old one, so that a
    // failed write never loses the settings already stored.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return;
    const qsizetype half = bytes.size() / 2;
    if (out.write(bytes.constData(), half) != half) {
        out.cancelWriting();
        return;
    }
    if (writeInterrupt() && !writeInterrupt()()) {
        out.cancelWriting();
        return;
    }
    if (out.write(bytes.constData() + half, bytes.size() - half) != bytes.size() - half) {
        out.cancelWriting();
        return;
    }
    out.commit();
}

QString ReadSetting(const QString& section, const QString& key, const QString& def)
{
    QString value = def;
    MyGetProfileString(corvana::Paths::settingsFile(), section, key, value);
    if (value.endsWith('\r'))
        value.chop(1);
    return value;
}

QString ChangeLogFile()
{
    return GetDataFolder() + QStringLiteral("Log/CorvanaReg.log");
}

void WriteSetting(const QString& section, const QString& key, const QString& value)
{
    if (ReadSetting(section, key, QString()) == value)
        return;
    MyWriteProfileString(corvana::Paths::settingsFile(), section, key, value);
    MyWriteProfileString(ChangeLogFile(), section, key, value);
}

void RemoveSetting(const QString& section, const QString& key)
{
    MyWriteProfileString(corvana::Paths::settingsFile(), section, key, QString());
    MyWriteProfileString(ChangeLogFile(), section, key, QString());
}

QString GetDataFolder()
{
    QString folder = ReadSetting(QStringLiteral("Options"), QStringLiteral("Data Folder"),
                                 corvana::Paths::defaultDataFolder());
    // A stored empty folder would make the data folder the root.
    if (folder.isEmpty())
        folder = corvana::Paths::defaultDataFolder();
    if (!folder.endsWith('/'))
        folder += '/';
    // Storing the folder finds the change log through this function again;
    // the nested call sees the value unchanged.  The depth bound ends the
    // recursion also when the settings file refuses every write.
    ++g_dataFolderDepth;
    if (g_dataFolderDepth <= 2)
        WriteSetting(QStringLiteral("Options"), QStringLiteral("Data Folder"), folder);
    --g_dataFolderDepth;
    return folder;
}

} // namespace modRegistry
