#pragma once
// The file operations of the event log, on POSIX calls: files are opened
// without following symbolic links and created readable by the user only.
// Failures are thrown as CorvanaError with the runtime's error numbers.
#include "EventLogTypes.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace quillet::files {

// Tells the writers of one log folder, across processes and without a
// system call per line, whether another writer has written since: a counter
// in a small shared file of the folder (".quillet-writers") that every
// writer steps before each line it writes.
class QUILLET_EXPORT WriterMarks {
public:
    WriterMarks() = default;
    ~WriterMarks();
    WriterMarks(const WriterMarks&) = delete;
    WriterMarks& operator=(const WriterMarks&) = delete;
    // Uses the counter of folder (made when missing); without one (it
    // cannot be made or mapped) step() answers nothing.
    void attach(const QString& folder);
    // Steps the counter: true when another writer stepped it since this one
    // last did (or this one never did), false when none did, nothing when
    // the folder has no counter.
    std::optional<bool> step();

private:
    void detach();
    QString m_folder;
    void* m_map = nullptr;
    quint64 m_last = 0;
    bool m_stepped = false;
};

// Appends one line (which ends with CR LF) to folder/name.  A missing file
// is created holding header first; two processes appending at once never
// see a file without its header and never split a line.  A missing folder
// is created (one level).  With wantOffset, returns the 1-based position of
// the line's first byte in the file (else 0).
// knownEnd is the size at which this writer left the file with its last
// line (-1 when it does not know: it starts on the file, or its last write
// failed).  othersWrote tells whether another writer has written since
// (nothing: not known; then a file whose size is not knownEnd has been).
// Then, or when knownEnd is -1, that writer may have died in the middle of
// a line: a file that does not end with CR LF (its torn line) gets its line
// closed before the line is appended.  On return knownEnd is the size after
// the line (as far as this writer knows), or -1 when the append failed.
// path is the file's full name as the system takes it (see filePath).
qint64 appendLine(const QString& folder, const QByteArray& path, const QByteArray& header,
                  const QByteArray& line, bool wantOffset, qint64& knownEnd, std::optional<bool> othersWrote,
                  bool* created = nullptr);
// folder + name as the system takes it.
QByteArray filePath(const QString& folder, const QByteArray& name);

// The whole file (a regular file, not a symbolic link).
QByteArray readWholeFile(const QString& path);
// Whether path names a regular file (symbolic links do not count).
bool regularFileExists(const QString& path);
bool folderExists(const QString& path);
// Creates the folder (one level, user-only).  An existing folder is fine.
void createFolder(const QString& path);
// Replaces the file's contents as one step: written beside it, then renamed.
void replaceFile(const QString& path, const QByteArray& contents);
// The names in folder that begin with "EVENT", in ascending byte order.
std::vector<QByteArray> listEventFiles(const QString& folder);

// Throws the runtime error that matches errno for an operation on path.
[[noreturn]] void throwErrno(int err, const QString& path, const QString& source, bool pathIsFolder = false);

} // namespace quillet::files
