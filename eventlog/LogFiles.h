#pragma once
// The file operations of the event log, on POSIX calls: files are opened
// without following symbolic links and created readable by the user only.
// Failures are thrown as CorvanaError with the runtime's error numbers.
#include <QByteArray>
#include <QString>
#include <vector>

namespace quillet::files {

// Appends one line (which ends with CR LF) to folder/name.  A missing file
// is created holding header first; two processes appending at once never
// see a file without its header and never split a line.  A missing folder
// is created (one level).  With wantOffset, returns the 1-based position of
// the line's first byte in the file (else 0: it costs a system call).
// With checkEnd, a file that does not end with CR LF (the torn line of a
// writer that died) gets CR LF before the line; the check costs system
// calls, so a writer makes it when it starts on a file and after a failed
// write, not for every line.
// path is the file's full name as the system takes it (see filePath).
qint64 appendLine(const QString& folder, const QByteArray& path, const QByteArray& header,
                  const QByteArray& line, bool wantOffset, bool checkEnd, bool* created = nullptr);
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
