#include "LogFiles.h"

#include "EventLogTypes.h"
#include "clsEventUtils.h"

#include <CorvanaError.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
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

// Read as well: the end of the file is looked at before each entry.
// What ends the torn last line of a file: CR LF, so that the next entry
// stands on a line of its own, after at most three characters that keep the
// torn line from splitting into the six fields of an entry (a comma adds a
// field; one or two double quotes close a quoted field the line was cut in),
// so that no reader takes what is left of it for a whole entry.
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
    std::vector<std::string_view> fields;
    for (const char* end : {"", ",", "\"", "\",", "\"\"", "\"\","}) {
        const QByteArray candidate = tail + end;
        detail::mySplit(std::string_view(candidate.constData(), size_t(candidate.size())), ',', fields);
        if (fields.size() != 6)
            return QByteArray(end) + "\r\n";
    }
    return QByteArrayLiteral("\r\n"); // not reached: one of the ends above closes the line and adds a field
}

constexpr int kOpenAppend = O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

// A new log file appears under its name with its header already in it: the
// header goes into a private temporary file that is then hard-linked to the
// name.  When another process links first, its file is used.
void createWithHeader(const QString& folder, const QString& path, const QByteArray& header, bool* created)
{
    QByteArray tmpl = enc(folder);
    if (!tmpl.endsWith('/'))
        tmpl += '/';
    tmpl += ".quillet-new-XXXXXX";
    int tfd = ::mkostemp(tmpl.data(), O_CLOEXEC); // mode 0600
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
        int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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
                  bool wantOffset, bool checkEnd, bool* created)
{
    if (created)
        *created = false;
    int fd = ::open(p.constData(), kOpenAppend);
    if (fd < 0 && errno == ENOENT) {
        // Missing file, or missing folder: create what is missing.
        if (!folderExists(folder))
            createFolder(folder);
        createWithHeader(folder, QFile::decodeName(p), header, created);
        fd = ::open(p.constData(), kOpenAppend);
    }
    if (fd < 0)
        throwErrno(errno, QFile::decodeName(p), {});
    Fd f(fd);
    // No symbolic link (O_NOFOLLOW), no FIFO to block on (O_NONBLOCK), no
    // folder (opening one for writing fails); the file is not checked further, as
    // every check is a system call per entry.
    //
    // Every entry ends with CR LF, so a file that does not end so holds the
    // torn line of a writer that died: the entry goes onto a line of its own,
    // or it would be glued to that line.
    bool repair = false;
    if (checkEnd) {
        // An end without CR LF may also be a line another writer is still
        // writing (its size grows meanwhile): only an end that stays so is torn.
        qint64 size = -1;
        for (int look = 0; look < 20; ++look) {
            struct stat st {};
            char tail[2] = {0, 0};
            if (::fstat(f.get(), &st) != 0 || st.st_size == 0)
                break;
            if (st.st_size >= 2 && ::pread(f.get(), tail, 2, st.st_size - 2) == 2 && tail[0] == '\r' &&
                tail[1] == '\n') {
                repair = false;
                break;
            }
            repair = st.st_size == size;
            if (repair)
                break;
            size = st.st_size;
            ::usleep(200);
        }
    }
    // One write with O_APPEND: the line lands whole at the end even when
    // another process appends to the same file.
    if (repair) {
        QByteArray repaired = tornLineEnd(f.get());
        repaired.reserve(repaired.size() + line.size());
        repaired.append(line);
        writeAll(f.get(), repaired.constData(), size_t(repaired.size()), p);
    } else {
        writeAll(f.get(), line.constData(), size_t(line.size()), p);
    }
    const off_t end = wantOffset ? ::lseek(f.get(), 0, SEEK_CUR) : off_t(-1);
    if (::close(f.release()) != 0)
        throwErrno(errno, QFile::decodeName(p), {});
    return end < 0 ? 0 : qint64(end) - line.size() + 1;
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
    if (::mkdir(enc(path).constData(), 0700) != 0 && errno != EEXIST)
        throwErrno(errno, path, {}, true);
}

void replaceFile(const QString& path, const QByteArray& contents)
{
    const QByteArray target = enc(path);
    QByteArray tmpl = target + ".XXXXXX";
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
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
