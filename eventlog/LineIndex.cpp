/*
 * Finds where the CR LF lines of a log file start and serves single lines from a small buffer.
 * LogFileReader::open gets a descriptor and asks LineIndexCache for the index of that file; line()
 * then turns a line number into a byte range and reads only a chunk around it. The cache compares
 * a stored index with the file as it is now and reuses it, extends it from its last whole line, or
 * builds it again. Readers share an index through a shared pointer, so one in use by a reader must
 * not be changed in place.
 */
#include "LineIndex.h"

#include "EventLogTypes.h"
#include "LogFiles.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet::files {

using corvana::CorvanaError;

namespace {

// At most this many files, and lines of at most about 32 MB of offsets.
constexpr size_t kMaxCached = 48;
constexpr size_t kMaxCachedLines = 4'000'000;
constexpr qint64 kChunk = 64 * 1024;
constexpr qint64 kScanChunk = 1024 * 1024;
constexpr qint64 kEndBytes = 64;

qint64 mtimeNs(const struct stat& st)
{
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Reads exactly size bytes at offset, or throws.
void readAt(int fd, char* out, qint64 size, qint64 offset, const QString& path)
{
    // pread may return fewer bytes than asked for, so the loop goes on with the rest; an
    // interrupted call is simply repeated.
    while (size > 0) {
        const ssize_t n = ::pread(fd, out, size_t(size), off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwErrno(errno, path, {});
        }
        // Zero bytes means the file ends before the requested range, for instance because it was
        // cut after its size was taken.
        if (n == 0)
            throw CorvanaError(kErrInputPastEnd, QStringLiteral("Input past end of file (%1)").arg(path));
        out += n;
        size -= n;
        offset += n;
    }
}

// Adds the starts of the lines that end between index.end() and size.
void scan(LineIndex& index, int fd, qint64 size, const QString& path)
{
    QByteArray buf;
    // Starting after the last whole line, not at the old size, reads an unfinished line again once
    // its end has been written.
    qint64 at = index.end(); // 0, or just after a CR LF
    // A CR at the end of one chunk pairs with a LF at the start of the next.
    bool cr = false;
    while (at < size) {
        const qint64 n = std::min(kScanChunk, size - at);
        buf.resize(qsizetype(n));
        readAt(fd, buf.data(), n, at, path);
        const char* d = buf.constData();
        for (qint64 i = 0; i < n;) {
            const void* lf = std::memchr(d + i, '\n', size_t(n - i));
            if (!lf)
                break;
            const qint64 k = static_cast<const char*>(lf) - d;
            // A LF without a CR before it does not end a line. For "ab", CR LF, "cd", CR LF, the
            // LFs at 3 and 7 add 4 and 8, so starts becomes 0, 4, 8: two lines and the end.
            if (k > 0 ? d[k - 1] == '\r' : cr)
                index.starts.push_back(at + k + 1);
            i = k + 1;
        }
        cr = d[n - 1] == '\r';
        at += n;
    }
}

QByteArray bytesBefore(int fd, qint64 end, const QString& path)
{
    // Gives fewer than 64 bytes when end is smaller, and none when it is 0.
    const qint64 n = std::min(end, kEndBytes);
    QByteArray b(qsizetype(n), Qt::Uninitialized);
    readAt(fd, b.data(), n, end - n, path);
    return b;
}

} // namespace

std::shared_ptr<const LineIndex> LineIndexCache::indexOf(const QString& path, int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throwErrno(errno, path, {});
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e.first == path; });
    std::shared_ptr<LineIndex> index;
    if (it != m_entries.end()) {
        index = it->second;
        // Taking the entry out first drops the list's reference, so use_count() below counts only
        // readers beyond the local one. If a later read throws, a half-extended index is not left
        // in the cache.
        m_entries.erase(it);
        const bool same = index->dev == quint64(st.st_dev) && index->ino == quint64(st.st_ino);
        // A smaller file, or one of equal size with another time, was rewritten. A larger one may
        // just have been appended to, which the comparison of the end bytes decides.
        if (!same || st.st_size < index->size || (st.st_size == index->size && mtimeNs(st) != index->mtimeNs)) {
            index.reset();
        } else if (bytesBefore(fd, index->end(), path) != index->endBytes) {
            // Rewritten within the clock's resolution, or rewritten and grown.
            index.reset();
        } else if (st.st_size > index->size && index.use_count() > 1) {
            // Grown by appended entries; a reader still uses the old version.
            index = std::make_shared<LineIndex>(*index);
        }
    }
    if (!index)
        index = std::make_shared<LineIndex>();
    if (index->size != st.st_size || index->mtimeNs != mtimeNs(st) || index->ino != quint64(st.st_ino)) {
        scan(*index, fd, st.st_size, path);
        index->dev = quint64(st.st_dev);
        index->ino = quint64(st.st_ino);
        index->size = st.st_size;
        index->mtimeNs = mtimeNs(st);
        index->endBytes = bytesBefore(fd, index->end(), path);
    }
    m_entries.emplace_front(path, index);
    size_t lines = 0;
    for (const auto& e : m_entries)
        lines += e.second->starts.size();
    // The entry just added is at the front and stays even if it alone exceeds the line limit.
    while (m_entries.size() > 1 && (m_entries.size() > kMaxCached || lines > kMaxCachedLines)) {
        lines -= m_entries.back().second->starts.size();
        m_entries.pop_back();
    }
    return index;
}

LogFileReader::~LogFileReader()
{
    close();
}

LogFileReader::LogFileReader(LogFileReader&& o) noexcept
{
    *this = std::move(o);
}

LogFileReader& LogFileReader::operator=(LogFileReader&& o) noexcept
{
    if (this != &o) {
        close();
        // The source is left with -1, so its destructor does not close the descriptor now owned
        // here.
        m_fd = std::exchange(o.m_fd, -1);
        m_path = std::move(o.m_path);
        m_index = std::move(o.m_index);
        m_buf = std::move(o.m_buf);
        m_bufStart = o.m_bufStart;
    }
    return *this;
}

void LogFileReader::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_index.reset();
    m_buf.clear();
    m_bufStart = 0;
}

void LogFileReader::open(const QString& path, LineIndexCache& cache)
{
    close();
    const QByteArray p = QFile::encodeName(path);
    // O_NOFOLLOW makes a symbolic link fail to open. O_NONBLOCK keeps the open from hanging on a
    // FIFO without a writer, which the regular-file check then rejects.
    const int fd = ::open(p.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throwErrno(errno, path, {});
    m_fd = fd;
    m_path = path;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved first, because close() may change errno.
        const int err = errno;
        close();
        throwErrno(err, path, {});
    }
    if (!S_ISREG(st.st_mode)) {
        close();
        throw CorvanaError(kErrPathFileAccess,
                           QStringLiteral("Path/File access error (%1: not a regular file)").arg(path));
    }
    try {
        m_index = cache.indexOf(path, fd);
    } catch (...) {
        // A failed open leaves the reader closed, so isOpen() is false and lineCount() is 0.
        close();
        throw;
    }
}

qsizetype LogFileReader::lineAt(qint64 offset) const
{
    const auto& s = m_index->starts;
    return qsizetype(std::lower_bound(s.begin(), s.end(), offset) - s.begin());
}

std::string_view LogFileReader::line(qsizetype i, bool forward)
{
    const auto& s = m_index->starts;
    // i must be below lineCount(), since the start after it marks where the line ends.
    const qint64 from = s[size_t(i)], to = s[size_t(i) + 1];
    if (from < m_bufStart || to > m_bufStart + m_buf.size()) {
        // Read the lines around it in the direction of reading, about one
        // chunk of them (and at least this line).
        qsizetype a = i, b = i + 1;
        if (forward) {
            // Finds the last start within 64 KB after from and reads up to there. If the line
            // itself is longer, the search yields i and max keeps b at i + 1, so the line is still
            // read whole.
            const auto last = std::upper_bound(s.begin() + b, s.end(), from + kChunk);
            b = std::max(b, qsizetype(last - s.begin()) - 1);
        } else {
            const auto first = std::lower_bound(s.begin(), s.begin() + a, to - kChunk);
            a = std::min(a, qsizetype(first - s.begin()));
        }
        QByteArray buf(qsizetype(s[size_t(b)] - s[size_t(a)]), Qt::Uninitialized);
        readAt(m_fd, buf.data(), buf.size(), s[size_t(a)], m_path);
        // Replaced only after the read succeeded, so that m_buf and m_bufStart still match if
        // readAt throws.
        m_buf = std::move(buf);
        m_bufStart = s[size_t(a)];
    }
    // The 2 drops the CR LF that each indexed line has; a line of nothing else gives an empty
    // view.
    return std::string_view(m_buf.constData() + (from - m_bufStart), size_t(to - from - 2));
}

} // namespace quillet::files
