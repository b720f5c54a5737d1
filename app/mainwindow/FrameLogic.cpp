/*
 * These free functions hold no state of their own and answer single questions for the main window.
 * A drag is judged by its first URL and that file's condition on disk, while a drop turns URLs
 * into local paths without looking at the files themselves.
 */
#include "FrameLogic.h"

#include <algorithm>

#include <modDocTypes.h>
#include <modRegistry.h>

#include <QFileInfo>

namespace modUtility {

bool DragAccepted(bool reportActive, bool hasFileList, const QList<QUrl>& urls)
{
    // The empty test must come before first(), which needs a list with at least one element.
    if (reportActive || !hasFileList || urls.isEmpty() || !urls.first().isLocalFile())
        return false;
    const QFileInfo first(urls.first().toLocalFile());
    if (!first.exists() || first.isDir() || !first.isReadable())
        return false;
    return GetDocTypeFromExtension(GetFileExtension(first.filePath())) != dtNone;
}

QStringList FilesToDrop(bool reportActive, bool sdi, const QList<QUrl>& urls)
{
    QStringList files;
    if (reportActive)
        return files;
    for (const QUrl& url : urls) {
        // Only local files have a name to open; the rest are handed on as nothing.
        if (url.isLocalFile())
            files << url.toLocalFile();
        // The break stands outside the local-file test, so in SDI a non-local first URL gives an
        // empty list, not the next local file.
        if (sdi)
            break;
    }
    return files;
}

bool IsWebAddress(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

QString WebAddress()
{
    const QString fallback = QStringLiteral("https://www.brenmark.example/");
    const QString stored = modRegistry::ReadSetting(QStringLiteral("Support"), QStringLiteral("Web Address"), fallback);
    return stored.trimmed().isEmpty() ? fallback : stored;
}

int AssistantPaneWidth(int mainWidthTwips)
{
    // 10439 gives 4514, 10440 gives 4500, 8000 gives 2075, and 5925 or less gives 0.
    return mainWidthTwips >= 10440 ? 4500 : std::max(0, mainWidthTwips - 5925);
}

} // namespace modUtility
