#include "modRegistry.h"

#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

QString dataFolderAsRead();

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
    if (emptyLineBefore)
        return t.insert(loc.sectionEnd - 2, line);
    // A file edited by hand may end the line before the next header with a
    // lone LF: the new line then starts on a CR LF of its own, as keys are
    // found only after one.
    const bool crLfBefore = loc.sectionEnd >= 2 && old.mid(loc.sectionEnd - 2, 2) == kCrLf;
    return t.insert(loc.sectionEnd, crLfBefore ? line : kCrLf + line);
}

// Every line break of a value becomes character 127, so that a value always
// stays on its own line: CR LF from Windows-made text, and the lone LF (or
// CR) in which multi-line text arrives here.  A second line of a value could
// otherwise read as a section header or a key line.
QString storedValue(const QString& raw)
{
    QString value = raw;
    value.replace(kCrLf, QString(kStoredLineBreak));
    value.replace(QChar('\r'), kStoredLineBreak);
    value.replace(QChar('\n'), kStoredLineBreak);
    return value;
}

// Key names lose every line break, CR LF, CR and LF alike: a key must stand
// on its key line.
QString withoutLineBreaks(const QString& raw)
{
    QString key = raw;
    key.remove(QChar('\r'));
    key.remove(QChar('\n'));
    return key;
}

// Names the file cannot hold as they are: a line break would split a header
// line, "]" inside a section name lets a shorter name match the header, "="
// in a key ends the key early, and a key line that begins with "[" ends the
// section.  An INI reader also takes a line that begins with ";" or "#" for a
// comment, one that begins with a blank for the continuation of the line
// before, and drops blanks round a key.  Such a name is stored as "%" and the
// name with these characters (and "%") written as "%" and two hex digits, a
// form that holds none of them; a name stored as given never begins with
// "%", so no two names meet in one stored form (a blank beyond Latin-1 is
// written as "%u" and four hex digits).  Every name a file written so
// far can hold stays as it was.
const QChar kEscape('%');

bool escapedInName(QChar c)
{
    return c == kEscape || c == '\r' || c == '\n' || c == '=' || c == '[' || c == ']' || c == ';' || c == '#' ||
           c.isSpace() || c.unicode() < 0x20 || c.unicode() == 127;
}

QString escapedName(const QString& name)
{
    QString out(kEscape);
    for (const QChar c : name) {
        if (!escapedInName(c))
            out += c;
        else if (c.unicode() < 0x100)
            out += kEscape + QStringLiteral("%1").arg(c.unicode(), 2, 16, QChar('0')).toUpper();
        else // a blank beyond Latin-1
            out += kEscape + (QChar(u'u') + QStringLiteral("%1").arg(c.unicode(), 4, 16, QChar('0')).toUpper());
    }
    return out;
}

QString storedSection(const QString& raw)
{
    const bool plain = !raw.startsWith(kEscape) && !raw.contains('\r') && !raw.contains('\n') && !raw.contains(']');
    return plain ? raw : escapedName(raw);
}

QString storedKey(const QString& raw)
{
    const QString key = withoutLineBreaks(raw);
    if (key.isEmpty())
        return key;
    const QChar first = key.front();
    const bool plain = first != kEscape && first != '[' && first != ';' && first != '#' && !first.isSpace() &&
                       !key.back().isSpace() && !key.contains('=');
    return plain ? key : escapedName(key);
}

// The temporary a write fills before renaming it over the file: the file's
// name, six random letters or digits, ".new".
const char kTempSuffix[] = ".new";
constexpr int kTempSuffixLength = 4;

bool isOurTemporary(const QString& name, const QString& fileName)
{
    // fileName + "." + XXXXXX + ".new"
    if (name.size() != fileName.size() + 1 + 6 + kTempSuffixLength || !name.startsWith(fileName + '.') ||
        !name.endsWith(QLatin1String(kTempSuffix)))
        return false;
    for (qsizetype i = fileName.size() + 1; i < fileName.size() + 7; ++i) {
        const QChar c = name.at(i);
        if (!(c.isDigit() || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    }
    return true;
}

// A write that was killed leaves its temporary behind.  A writer holds a lock
// on its temporary until it has renamed it, so a temporary whose lock can be
// taken belongs to nobody any more and goes; one being written stays.
void removeStaleTemporaries(const QString& file)
{
    const QFileInfo info(file);
    const QString fileName = info.fileName();
    const QDir dir = info.absoluteDir();
    const QStringList names = dir.entryList({fileName + QStringLiteral(".*") + QLatin1String(kTempSuffix)},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!isOurTemporary(name, fileName))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// The process's file creation mask, read without changing it (setting it
// to read it would open a moment in which other threads create files
// without it).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:"))
                return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
    }
    return 022;
}

// Writes the whole new file beside the old one and renames it over it, so
// that a failed or killed write never loses the settings already stored.
// The new file keeps the old one's permissions (a new one gets the usual
// ones), and is on disk before it replaces the old.
void replaceWhole(const QString& file, const QByteArray& bytes)
{
    const QByteArray target = QFile::encodeName(QFileInfo(file).absoluteFilePath());
    mode_t mode = 0;
    struct stat old {};
    if (::stat(target.constData(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        mode = 0666 & ~currentUmask();
    }
    QByteArray tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        tmp = target + ".XXXXXX" + kTempSuffix;
        fd = ::mkostemps(tmp.data(), kTempSuffixLength, O_CLOEXEC);
        if (fd < 0)
            return;
        // Held until the rename.  Another writer may have taken our new
        // temporary for a stale one in the moment before the lock: then the
        // name is gone, and a second one is made.
        struct stat st {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return;
    auto fail = [&] {
        ::unlink(tmp.constData());
        ::close(fd);
    };
    const qsizetype half = bytes.size() / 2;
    if (!writeAll(fd, bytes.constData(), half))
        return fail();
    if (writeInterrupt() && !writeInterrupt()())
        return fail();
    if (!writeAll(fd, bytes.constData() + half, bytes.size() - half) || ::fchmod(fd, mode) != 0 ||
        ::fsync(fd) != 0)
        return fail();
    if (::rename(tmp.constData(), target.constData()) != 0)
        return fail();
    ::close(fd);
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

void MyGetProfileString(const QString& file, const QString& rawSection, const QString& rawKey, QString& value)
{
    const QString def = value;
    value.clear();
    const QString key = storedKey(rawKey);
    const QString section = storedSection(rawSection);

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
        // The registry holds names as they are.
        const QString fallback = machine()->value(rawSection, withoutLineBreaks(rawKey));
        const qsizetype size = fallback.toUtf8().size() + 1;
        if (!fallback.isEmpty() && size <= 1020)
            value = fallback;
    }
    if (value.isEmpty())
        value = def;
}

void MyWriteProfileString(const QString& file, const QString& rawSection, const QString& rawKey,
                          const QString& rawValue)
{
    const QString value = storedValue(rawValue);
    const QString key = storedKey(rawKey);
    const QString section = storedSection(rawSection);
    // A key of nothing but line breaks is no name; written as the empty key
    // it would delete the whole section.
    if (key.isEmpty() && !rawKey.isEmpty())
        return;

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
    removeStaleTemporaries(file);
    replaceWhole(file, bytes);
}

QString ReadSetting(const QString& section, const QString& key, const QString& def)
{
    // The first call of a run (every run reads its settings first) removes
    // what writes of earlier runs that were killed left beside both files:
    // a later write of the same values changes nothing and so would never
    // come to remove them.
    static bool swept = false;
    if (!swept) {
        swept = true;
        removeStaleTemporaries(corvana::Paths::settingsFile());
        // The change log's place without storing the data folder: a read
        // writes nothing.
        removeStaleTemporaries(dataFolderAsRead() + QStringLiteral("Log/CorvanaReg.log"));
    }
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

namespace {

QString dataFolderAsRead()
{
    QString folder = ReadSetting(QStringLiteral("Options"), QStringLiteral("Data Folder"),
                                 corvana::Paths::defaultDataFolder());
    // A stored empty folder would make the data folder the root.
    if (folder.isEmpty())
        folder = corvana::Paths::defaultDataFolder();
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

} // namespace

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
    const QString folder = dataFolderAsRead();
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
