#include "LogFiles.h"

#include "EventLogTypes.h"
#include "clsEventUtils.h"

#include <CorvanaError.h>

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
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

WriterMarks::~WriterMarks()
{
    detach();
}

void WriterMarks::detach()
{
    if (m_map)
        ::munmap(m_map, sizeof(quint64));
    m_map = nullptr;
    m_stepped = false;
    m_folder.clear();
}

void WriterMarks::attach(const QString& folder)
{
    if (m_map && folder == m_folder)
        return;
    detach();
    const QByteArray path = enc(joinPath(folder, QByteArrayLiteral(".quillet-writers")));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return;
    Fd f(fd);
    struct stat st {};
    if (::fstat(f.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    if (st.st_size < qint64(sizeof(quint64)) && ::ftruncate(f.get(), sizeof(quint64)) != 0)
        return;
    void* map = ::mmap(nullptr, sizeof(quint64), PROT_READ | PROT_WRITE, MAP_SHARED, f.get(), 0);
    if (map == MAP_FAILED)
        return;
    m_map = map;
    m_folder = folder;
}

std::optional<bool> WriterMarks::step()
{
    if (!m_map)
        return std::nullopt;
    // A whole, aligned word of a shared page: stepped atomically by every
    // process that maps it.
    std::atomic_ref<quint64> counter(*static_cast<quint64*>(m_map));
    const quint64 before = counter.fetch_add(1, std::memory_order_acq_rel);
    const bool others = !m_stepped || before != m_last;
    m_last = before + 1;
    m_stepped = true;
    return others;
}

qint64 appendLine(const QString& folder, const QByteArray& p, const QByteArray& header, const QByteArray& line,
                  bool wantOffset, qint64& knownEnd, std::optional<bool> othersWrote, bool* created)
{
    const qint64 leftAt = knownEnd;
    knownEnd = -1;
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
    // or it would be glued to that line.  Only a file that changed since
    // this writer's last line can end so.
    bool repair = false;
    const bool look = leftAt < 0 || (othersWrote ? *othersWrote : ::lseek(f.get(), 0, SEEK_END) != off_t(leftAt));
    if (look) {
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
    // With O_APPEND the offset is now just after the line.  Where nobody
    // else wrote since, it is known without asking.
    const off_t end = wantOffset || look ? ::lseek(f.get(), 0, SEEK_CUR) : off_t(leftAt + line.size());
    if (::close(f.release()) != 0)
        throwErrno(errno, QFile::decodeName(p), {});
    if (end < 0)
        return 0;
    knownEnd = qint64(end);
    return wantOffset ? qint64(end) - line.size() + 1 : 0;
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
