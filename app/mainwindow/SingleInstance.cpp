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
    // The whole hand-over keeps to the bound: every wait of a send is cut to
    // the time left.  A first instance that does not listen yet refuses at
    // once and is asked again every 100 ms.
    const QDeadlineTimer deadline(timeoutMs);
    const auto retry = [&](auto&& send) {
        while (!deadline.hasExpired()) {
            if (send())
                return true;
            QThread::msleep(std::clamp<qint64>(deadline.remainingTime(), 0, 100));
        }
        return false;
    };
    bool ok = retry([&] { return clsInstanceLink::SendActivate(title, deadline); });
    if (!commandLine.trimmed().isEmpty()) {
        const QString request = AbsoluteCommandLine(commandLine);
        ok = retry([&] { return clsInstanceLink::SendExecute(request, deadline); }) && ok;
    }
    return ok;
}
