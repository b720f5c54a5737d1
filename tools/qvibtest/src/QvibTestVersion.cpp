/*
 * Formats the version constants fixed at build time and recognises the command line that asks for
 * them.
 */
#include "QvibTestVersion.h"

#include <cstring>

namespace qvibtest {

QString versionText()
{
    // One arg call fills every place at once, so a "%1" inside a value is not replaced again.
    return QStringLiteral("%1 %2 (product version %3)\n%4\n%5\n")
        .arg(QString::fromLatin1(kInternalName), QString::fromLatin1(kFileVersion),
             QString::fromLatin1(kProductVersion), QString::fromLatin1(kFileDescription),
             QString::fromLatin1(kComments));
}

QString versionLine()
{
    return QStringLiteral("File version %1, product version %2")
        .arg(QString::fromLatin1(kFileVersion), QString::fromLatin1(kProductVersion));
}

bool isVersionRequest(int argc, char** argv)
{
    return argc == 2 && std::strcmp(argv[1], "--version") == 0;
}

} // namespace qvibtest
