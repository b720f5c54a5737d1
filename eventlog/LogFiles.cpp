#include "LogFiles.h"

#include "EventLogTypes.h"
#include "clsEventUtils.h"

#include <CorvanaError.h>

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet::files {

using corvana::CorvanaError;

namespace {

QByteArray enc(const QString& path)
{
    return QFile::encodeName(path);
}

QString joinPath(const QString& folder, const QByteArray& name)
{
    QString out = folder;
    if (!out.endsWith('/'))
        out += '/';
    return out + QFile::decodeName(name);
}

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

void writeAll(int fd, const char* data, size_t size, const QByteArray& path)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwErrno(errno, QFile::decodeName(path), {});
        }
        data += n;
        size -= size_t(n);
    }
}

// How a CSV reader as other programs use it (RFC 4180 as Python's csv reads
// it: a double quote opens a quoted field only at the field's start, a
// doubled one inside it stands for a quote, a single one closes it, and a
// line break outside a quoted field ends the record) stands after a text.
class CsvReading {
public:
    void read(std::string_view text)
    {
        for (const char c : text)
            step(c);
    }
    // Whether a line end now would go into a quoted field (and with it the
    // next line).
    bool inQuotedField() const { return m_state == InQuoted; }
    // The fields of the record a line end now ends; 0 when it ends none.
    int fieldsAtLineEnd() const
    {
        return m_state == FieldStart || m_state == InField || m_state == QuoteInQuoted ? m_ended + 1 : 0;
    }

private:
    enum State { RecordStart, FieldStart, InField, InQuoted, QuoteInQuoted, LineEnd };
    void step(char c)
    {
        const bool lineBreak = c == '\r' || c == '\n';
        if (m_state == RecordStart || m_state == LineEnd) {
            if (lineBreak) {
                m_state = LineEnd;
                return;
            }
            m_state = FieldStart;
            m_ended = 0;
        }
        switch (m_state) {
        case FieldStart:
        case InField:
        case QuoteInQuoted:
            if (lineBreak) {
                ++m_ended;
                m_state = LineEnd;
            } else if (c == ',') {
                ++m_ended;
                m_state = FieldStart;
            } else if (c == '"' && m_state != InField) {
                m_state = InQuoted; // opens the field, or a doubled quote inside it
            } else {
                m_state = InField;
            }
            break;
        case InQuoted:
            if (c == '"')
                m_state = QuoteInQuoted;
            break;
        default:
            break;
        }
    }

    State m_state = RecordStart;
    int m_ended = 0;
};

// Read as well: the end of the file is looked at before an entry.
// What ends the torn last line of a file: CR LF, so that the next entry
// stands on a line of its own, after a few double quotes and commas that
// keep the torn line from reading as an entry, both to the viewer (it
// does not split into the six fields of an entry) and to a CSV reader (a
// quoted field the line was cut in is closed, so the line end and the next
// entry do not go into it, and the record it ends has not six fields).
// Three characters do for any line the writer writes; texts that hold
// double quotes of their own can need a few more.
QByteArray tornLineEnd(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return QByteArrayLiteral("\r\n");
    // The torn line: from just after the last CR LF to the end.
    QByteArray tail;
    qint64 from = st.st_size;
    constexpr qint64 kStep = 64 * 1024;
    qsizetype start = -1;
    while (from > 0 && start < 0) {
        const qint64 n = std::min(kStep, from);
        from -= n;
        QByteArray chunk(qsizetype(n), Qt::Uninitialized);
        if (::pread(fd, chunk.data(), size_t(n), off_t(from)) != n)
            return QByteArrayLiteral("\r\n");
        tail.prepend(chunk);
        // A CR LF may straddle two chunks: search the joined text.
        const qsizetype at = tail.lastIndexOf("\r\n");
        if (at >= 0)
            start = at + 2;
    }
    if (start > 0)
        tail.remove(0, start);
    CsvReading tailRead;
    tailRead.read(std::string_view(tail.constData(), size_t(tail.size())));
    std::vector<std::string_view> fields;
    QByteArray viewerOnly; // an end that closes the line for the viewer alone
    bool viewerOnlyFound = false;
    constexpr int kLongestEnd = 6;
    for (int length = 0; length <= kLongestEnd; ++length) {
        for (unsigned bits = 0; bits < (1u << length); ++bits) {
            char end[kLongestEnd];
            for (int i = 0; i < length; ++i)
                end[i] = (bits >> (length - 1 - i)) & 1u ? '"' : ',';
            const QByteArray candidate = tail + QByteArray(end, length);
            detail::mySplit(std::string_view(candidate.constData(), size_t(candidate.size())), ',', fields);
            if (fields.size() == 6)
                continue;
            CsvReading csv = tailRead;
            csv.read(std::string_view(end, size_t(length)));
            if (!csv.inQuotedField() && csv.fieldsAtLineEnd() != 6)
                return QByteArray(end, length) + "\r\n";
            if (!viewerOnlyFound) {
                viewerOnly = QByteArray(end, length);
                viewerOnlyFound = true;
            }
        }
    }
    return viewerOnly + "\r\n";
}

constexpr int kOpenAppend = O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

// Takes the file's exclusive lock, waiting while another writer holds it
// (only for the time of one write); false where the file system has none.
bool lockExclusive(int fd)
{
    for (;;) {
        if (::flock(fd, LOCK_EX) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// Creates a new file of a unique name beginning with prefix, with the modes
// the umask gives; the name is put into path.
int createUnique(QByteArray& path, const QByteArray& prefix)
{
    for (int tries = 0;; ++tries) {
        path = prefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST || tries == 100)
            return fd;
    }
}

// A new log file appears under its name with its header already in it: the
// header goes into a private temporary file that is then hard-linked to the
// name.  When another process links first, its file is used.
void createWithHeader(const QString& folder, const QString& path, const QByteArray& header, bool* created)
{
    QByteArray prefix = enc(folder);
    if (!prefix.endsWith('/'))
        prefix += '/';
    QByteArray tmpl;
    const int tfd = createUnique(tmpl, prefix + ".quillet-new-");
    if (tfd < 0)
        throwErrno(errno, folder, {}, true);
    Fd tmp(tfd);
    try {
        writeAll(tmp.get(), header.constData(), size_t(header.size()), enc(path));
    } catch (...) {
        ::unlink(tmpl.constData());
        throw;
    }
    tmp.reset();
    const QByteArray target = enc(path);
    if (::link(tmpl.constData(), target.constData()) == 0) {
        ::unlink(tmpl.constData());
        if (created)
            *created = true;
        return;
    }
    const int err = errno;
    if (err == EEXIST) {
        ::unlink(tmpl.constData());
        return;
    }
    if (err == EPERM || err == EOPNOTSUPP || err == EXDEV || err == EMLINK) {
        // A file system without hard links: rename cannot refuse an existing
        // name, so create the name exclusively and write the header into it.
        ::unlink(tmpl.constData());
        int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                return;
            throwErrno(errno, path, {});
        }
        Fd f(fd);
        writeAll(f.get(), header.constData(), size_t(header.size()), target);
        if (created)
            *created = true;
        return;
    }
    ::unlink(tmpl.constData());
    throwErrno(err, path, {});
}

} // namespace

void throwErrno(int err, const QString& path, const QString& source, bool pathIsFolder)
{
    long number = kErrPathFileAccess;
    QString text = QStringLiteral("Path/File access error");
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        number = pathIsFolder ? kErrPathNotFound : kErrFileNotFound;
        text = pathIsFolder ? QStringLiteral("Path not found") : QStringLiteral("File not found");
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        number = kErrPermissionDenied;
        text = QStringLiteral("Permission denied");
        break;
    case ENOSPC:
    case EDQUOT:
        number = kErrDiskFull;
        text = QStringLiteral("Disk full");
        break;
    default:
        break;
    }
    throw CorvanaError(number, QStringLiteral("%1 (%2: %3)").arg(text, path, QString::fromLocal8Bit(std::strerror(err))),
                       source);
}

QByteArray filePath(const QString& folder, const QByteArray& name)
{
    return enc(joinPath(folder, name));
}

qint64 appendLine(const QString& folder, const QByteArray& p, const QByteArray& header, const QByteArray& line,
                  bool wantOffset, qint64& knownEnd, bool* created)
{
    const qint64 leftAt = knownEnd;
    knownEnd = -1;
    if (created)
        *created = false;
    int fd = ::open(p.constData(), kOpenAppend);
    // Missing file, or missing folder: create what is missing.  The file may
    // go again before it is opened (a clean-up of the folder): a few tries.
    for (int tries = 0; fd < 0 && errno == ENOENT && tries < 3; ++tries) {
        if (!folderExists(folder))
            createFolder(folder);
        createWithHeader(folder, QFile::decodeName(p), header, created);
        fd = ::open(p.constData(), kOpenAppend);
    }
    if (fd < 0)
        throwErrno(errno, QFile::decodeName(p), {});
    Fd f(fd);
    // No symbolic link (O_NOFOLLOW), no FIFO to block on (O_NONBLOCK), no
    // folder (opening one for writing fails).
    //
    // The lock of the file is held from the look at its end to the end of
    // the write.  Every writer writes its line whole under it, and the
    // system releases it when its holder dies, so under it an end without
    // CR LF is never a line another writer is still writing: it is the torn
    // line of a writer that died, and the entry would be glued to it.  A
    // lock on the open file itself (not on a process, not on a side file)
    // holds between engines of one process as between processes, and
    // nothing another program does to the folder can take it away.  Where
    // the file system has no locks, the look is done without one.
    const bool locked = lockExclusive(f.get());
    // The size: lseek costs less than fstat, and O_APPEND writes at the end anyway.
    const qint64 size = qint64(::lseek(f.get(), 0, SEEK_END));
    if (size < 0)
        throwErrno(errno, QFile::decodeName(p), {});
    // A file still of the size this writer left it at ends with its line.
    bool repair = false;
    if (size > 0 && size != leftAt) {
        char tail[2] = {0, 0};
        repair = !(size >= 2 && ::pread(f.get(), tail, 2, off_t(size - 2)) == 2 && tail[0] == '\r' &&
                   tail[1] == '\n');
    }
    // One write with O_APPEND: the line lands whole at the end.
    qint64 before = size;
    if (repair) {
        QByteArray repaired = tornLineEnd(f.get());
        before += repaired.size();
        repaired.reserve(repaired.size() + line.size());
        repaired.append(line);
        writeAll(f.get(), repaired.constData(), size_t(repaired.size()), p);
    } else {
        writeAll(f.get(), line.constData(), size_t(line.size()), p);
    }
    // Without the lock others may have appended before the line: with
    // O_APPEND the offset is now just after it.
    if (!locked)
        before = qint64(::lseek(f.get(), 0, SEEK_CUR)) - line.size();
    if (::close(f.release()) != 0)
        throwErrno(errno, QFile::decodeName(p), {});
    if (before < 0)
        return 0;
    knownEnd = before + line.size();
    return wantOffset ? before + 1 : 0;
}

QByteArray readWholeFile(const QString& path)
{
    const QByteArray p = enc(path);
    int fd = ::open(p.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throwErrno(errno, path, {});
    Fd f(fd);
    struct stat st {};
    if (::fstat(f.get(), &st) != 0)
        throwErrno(errno, path, {});
    if (!S_ISREG(st.st_mode))
        throw CorvanaError(kErrPathFileAccess,
                           QStringLiteral("Path/File access error (%1: not a regular file)").arg(path));
    QByteArray out;
    out.resize(qsizetype(st.st_size));
    qsizetype got = 0;
    for (;;) {
        if (got == out.size())
            out.resize(out.size() + 4096); // the file grew while we read it
        ssize_t n = ::read(f.get(), out.data() + got, size_t(out.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwErrno(errno, path, {});
        }
        if (n == 0)
            break;
        got += n;
    }
    out.resize(got);
    return out;
}

bool regularFileExists(const QString& path)
{
    struct stat st {};
    return ::fstatat(AT_FDCWD, enc(path).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

bool folderExists(const QString& path)
{
    struct stat st {};
    return ::stat(enc(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

void createFolder(const QString& path)
{
    if (::mkdir(enc(path).constData(), 0777) != 0 && errno != EEXIST)
        throwErrno(errno, path, {}, true);
}

void replaceFile(const QString& path, const QByteArray& contents)
{
    const QByteArray target = enc(path);
    QByteArray tmpl;
    const int fd = createUnique(tmpl, target + ".");
    if (fd < 0) {
        int err = errno;
        throwErrno(err, path, {}, err == ENOENT);
    }
    Fd f(fd);
    try {
        writeAll(f.get(), contents.constData(), size_t(contents.size()), target);
        if (::close(f.release()) != 0)
            throwErrno(errno, path, {});
    } catch (...) {
        ::unlink(tmpl.constData());
        throw;
    }
    // rename replaces a symbolic link itself, never what it points to.
    if (::rename(tmpl.constData(), target.constData()) != 0) {
        int err = errno;
        ::unlink(tmpl.constData());
        throwErrno(err, path, {});
    }
}

std::vector<QByteArray> listEventFiles(const QString& folder)
{
    std::vector<QByteArray> names;
    DIR* dir = ::opendir(enc(folder).constData());
    if (!dir)
        return names;
    while (dirent* e = ::readdir(dir)) {
        if (std::strncmp(e->d_name, "EVENT", 5) == 0)
            names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace quillet::files
