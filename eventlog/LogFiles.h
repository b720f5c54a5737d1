#pragma once
// The file operations of the event log, on POSIX calls: files are opened
// without following symbolic links and created with the modes the umask
// gives (the log folder may be shared by the users of the machine).
// Failures are thrown as CorvanaError with the runtime's error numbers.
#include "EventLogTypes.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace quillet::files {

// Appends one line (which ends with CR LF) to folder/name.  A missing file
// is created holding header first; two processes appending at once never
// see a file without its header and never split a line.  A missing folder
// is created (one level).  With wantOffset, returns the 1-based position of
// the line's first byte in the file (else 0).
// Any number of processes may append to one file at once, and any of them
// may die in the middle of a line: the line goes in as one write while this
// writer holds the file's lock, which the system releases when its holder
// dies, so a file that does not end with CR LF under the lock ends with the
// torn line of a dead writer; that line is closed before the line goes in.
// knownEnd is the size at which this writer left the file with its last
// line (-1 when it does not know): a file still of that size needs no look
// at its end.  On return it is the size after the line, or -1 when the
// append failed.
// path is the file's full name as the system takes it (see filePath).
qint64 appendLine(const QString& folder, const QByteArray& path, const QByteArray& header, const QByteArray& line,
                  bool wantOffset, qint64& knownEnd, bool* created = nullptr);
// folder + name as the system takes it.
QByteArray filePath(const QString& folder, const QByteArray& name);

// The whole file (a regular file, not a symbolic link).
QByteArray readWholeFile(const QString& path);
// Whether path names a regular file (symbolic links do not count).
bool regularFileExists(const QString& path);
bool folderExists(const QString& path);
// Creates the folder (one level, modes as the umask gives).  An existing folder is fine.
void createFolder(const QString& path);
// Replaces the file's contents as one step: written beside it, then renamed.
void replaceFile(const QString& path, const QByteArray& contents);
// The names in folder that begin with "EVENT", in ascending byte order.
std::vector<QByteArray> listEventFiles(const QString& folder);

// Throws the runtime error that matches errno for an operation on path.
[[noreturn]] void throwErrno(int err, const QString& path, const QString& source, bool pathIsFolder = false);

} // namespace quillet::files
