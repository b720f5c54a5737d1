/*
 * Works out folder and file names from environment variables, with fixed fallbacks, and puts the
 * pieces together with join. The environment is read again at each call and an empty variable
 * counts as unset. The one stored value is the program folder override. Nothing here creates a
 * folder or checks that it exists.
 */
#include "Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace corvana::Paths {

namespace {
QString g_programFolderOverride;

QString env(const char* name)
{
    return qEnvironmentVariable(name);
}
} // namespace

// The first non-empty part is taken whole, so an absolute path keeps its leading slash; later
// parts lose theirs. {"/home/a/", "/b", "", "c/"} gives "/home/a/b/c/".
QString join(std::initializer_list<QString> parts)
{
    QString out;
    for (const QString& p : parts) {
        if (p.isEmpty())
            continue;
        if (out.isEmpty()) {
            out = p;
            continue;
        }
        QString piece = p;
        while (piece.startsWith('/'))
            piece.remove(0, 1);
        if (!out.endsWith('/'))
            out += '/';
        out += piece;
    }
    return out;
}

QString programDataFolder()
{
    if (QString v = env("ProgramData"); !v.isEmpty())
        return v;
    if (QString v = env("XDG_CONFIG_HOME"); !v.isEmpty())
        return v;
    return join({QDir::homePath(), ".config"});
}

QString publicFolder()
{
    if (QString v = env("PUBLIC"); !v.isEmpty())
        return v;
    return QDir::homePath();
}

QString stateFolder()
{
    if (QString v = env("XDG_STATE_HOME"); !v.isEmpty())
        return v;
    return join({QDir::homePath(), ".local/state"});
}

QString programFolder()
{
    if (!g_programFolderOverride.isEmpty())
        return g_programFolderOverride;
    if (QString v = env("CORVANA_PROGRAM_DIR"); !v.isEmpty())
        return v;
    // Reading the link needs no QCoreApplication object, so this works before one is created. If
    // the link can't be read, the current folder is used.
    QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return exe.symLinkTarget().isEmpty() ? QDir::currentPath()
                                         : QFileInfo(exe.symLinkTarget()).absolutePath();
}

void setProgramFolderForTests(const QString& folder)
{
    // An empty string switches the override off again.
    g_programFolderOverride = folder;
}

QString settingsFile()
{
    return join({programDataFolder(), "Brenmark/Corvana/Corvana.ini"});
}

QString machineSettingsFile()
{
    if (QString v = env("CORVANA_MACHINE_INI"); !v.isEmpty())
        return v;
    return QStringLiteral("/etc/Brenmark/Corvana/Corvana.ini");
}

QString defaultDataFolder()
{
    return join({publicFolder(), "Documents/Brenmark/Corvana/Data/"});
}

} // namespace corvana::Paths
