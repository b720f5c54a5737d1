#include "SingleInstance.h"
#include "StartupLogic.h"

#include <clsInstanceLink.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

QString SingleInstance::DefaultLockPath()
{
    return clsInstanceLink::ServerName() + QStringLiteral(".lock");
}

SingleInstance::SingleInstance(const QString& lockPath) : m_lock(std::make_unique<QLockFile>(lockPath))
{
    // Only a lock whose owner is gone counts as stale, never one that is old.
    m_lock->setStaleLockTime(0);
}

bool SingleInstance::TryLock()
{
    if (m_lock->tryLock(0))
        return true;
    // A killed owner leaves its file behind; take it over when that process is gone.
    if (m_lock->error() == QLockFile::LockFailedError && m_lock->removeStaleLockFile())
        return m_lock->tryLock(0);
    return false;
}

QString SingleInstance::AbsoluteCommandLine(const QString& commandLine)
{
    const QString file = modUtility::CleanCommandLine(commandLine);
    if (file.isEmpty())
        return commandLine;
    const QFileInfo info(file);
    if (info.isRelative() && info.exists())
        return info.absoluteFilePath();
    return commandLine;
}

bool SingleInstance::HandOver(const QString& title, const QString& commandLine, int timeoutMs)
{
    // The whole hand-over keeps to the bound.  A first instance that does not
    // listen yet refuses at once and is asked again; one that takes the
    // request but does not answer holds each try for the link's waits, so a
    // try starts only while the time left covers the longest one seen.
    const QDeadlineTimer deadline(timeoutMs);
    qint64 longestTry = 0;
    const auto retry = [&](auto&& send) {
        for (;;) {
            if (deadline.remainingTime() <= longestTry)
                return false;
            QElapsedTimer took;
            took.start();
            if (send())
                return true;
            longestTry = std::max(longestTry, took.elapsed());
            if (deadline.remainingTime() <= 100)
                return false;
            QThread::msleep(100);
        }
    };
    bool ok = retry([&] { return clsInstanceLink::SendActivate(title); });
    if (!commandLine.trimmed().isEmpty()) {
        const QString request = AbsoluteCommandLine(commandLine);
        ok = retry([&] { return clsInstanceLink::SendExecute(request); }) && ok;
    }
    return ok;
}
