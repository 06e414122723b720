/*
 * Passes web addresses, local files and the address held in a shortcut file to the desktop's
 * default handlers.
 */
#include "ui/desktop.h"

#include "core/utils.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace Lumarail {

void openUrl(const QString &url)
{
    QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}

void openFile(const QString &path)
{
    // Backslashes become slashes first, so fromLocalFile reads a path given in native Windows
    // form.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::fromNativeSeparators(path)));
}

void openUrlFile(const QString &path)
{
    const QString url = urlFromShortcut(path);
    if (!url.isEmpty())
        openUrl(url);
}

} // namespace Lumarail
