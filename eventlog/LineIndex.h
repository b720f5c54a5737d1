#pragma once
// Reading the lines of a log file without reading the whole file: where its
// lines start is kept per file, checked against the file's identity, size
// and modification time, so that a page move into a large hourly file reads
// only the lines it shows.
#include <QByteArray>
#include <QString>
#include <list>
#include <memory>
#include <string_view>
#include <vector>

namespace quillet::files {

// Where the whole lines of one version of a file start.  Only lines ended by
// CR LF count: every entry ends so, and a last line without it is an entry
// still being written or the torn line of a writer that died.
struct LineIndex {
    std::vector<qint64> starts{0}; // starts[i]: line i; starts.back(): just after the last CR LF
    qsizetype count() const { return qsizetype(starts.size()) - 1; }
    qint64 end() const { return starts.back(); }
    // The version of the file the index was made from.
    quint64 dev = 0, ino = 0;
    qint64 size = 0, mtimeNs = 0;
    QByteArray endBytes; // the bytes just before end(): an append keeps them
};

// The indexes of the files read last (a few dozen, of a bounded size; the
// oldest go first).
class LineIndexCache {
public:
    // The index of the open file fd (path names it); made, extended after
    // the file has grown, or made anew after any other change.
    std::shared_ptr<const LineIndex> indexOf(const QString& path, int fd);
    void clear() { m_entries.clear(); }

private:
    std::list<std::pair<QString, std::shared_ptr<LineIndex>>> m_entries; // most recent first
};

// One log file opened for reading its lines by number.
class LogFileReader {
public:
    LogFileReader() = default;
    ~LogFileReader();
    LogFileReader(LogFileReader&& o) noexcept;
    LogFileReader& operator=(LogFileReader&& o) noexcept;
    LogFileReader(const LogFileReader&) = delete;
    LogFileReader& operator=(const LogFileReader&) = delete;

    // Opens a regular file (no symbolic link); failures throw as readWholeFile.
    void open(const QString& path, LineIndexCache& cache);
    bool isOpen() const { return m_fd >= 0; }
    qsizetype lineCount() const { return m_index ? m_index->count() : 0; }
    // The 0-based byte offset of line i (lineCount() for the end).
    qint64 lineStart(qsizetype i) const { return m_index->starts[size_t(i)]; }
    // The first line that starts at or after the offset (lineCount() past the last).
    qsizetype lineAt(qint64 offset) const;
    // Line i without its CR LF; valid until the next call.  `forward` tells
    // which lines are likely read next, so that one read serves several.
    std::string_view line(qsizetype i, bool forward);

private:
    void close();

    int m_fd = -1;
    QString m_path;
    std::shared_ptr<const LineIndex> m_index;
    QByteArray m_buf;
    qint64 m_bufStart = 0;
};

} // namespace quillet::files
