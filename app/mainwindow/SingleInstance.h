#pragma once
// One running program per user.  The first instance is the one that holds a
// per-user lock file (taken before anything else starts); a later one hands
// its request to it over clsInstanceLink and ends.
#include <QLockFile>
#include <QString>
#include <memory>

class SingleInstance {
public:
    // The lock beside the link's socket (user-private folder).
    static QString DefaultLockPath();

    explicit SingleInstance(const QString& lockPath = DefaultLockPath());
    // True when this process now holds the lock (a lock left by a process
    // that no longer runs is taken over).
    bool TryLock();

    // The command line as the running instance gets it: an existing file
    // named relative to the current folder made absolute, else unchanged.
    static QString AbsoluteCommandLine(const QString& commandLine);

    // A second instance: asks the first to come to the front and, with a
    // command line, to execute it; retries while the first does not listen
    // yet.  Gives up after `timeoutMs`.  True when every request went through.
    static bool HandOver(const QString& title, const QString& commandLine, int timeoutMs = 10000);

private:
    std::unique_ptr<QLockFile> m_lock;
};
