#include "ui/desktop.h"

#include "core/utils.h"

#include <QDesktopServices>
#include <QDir>
#include <QSettings>

namespace Lumarail {

namespace {

Desktop::Opener &opener()
{
    static Desktop::Opener instance;
    return instance;
}

void open(const QUrl &url)
{
    if (!url.isValid())
        return;
    if (opener())
        opener()(url);
    else
        QDesktopServices::openUrl(url);
}

} // namespace

void Desktop::openUrl(const QString &url)
{
    open(QUrl(url, QUrl::TolerantMode));
}

void Desktop::openFile(const QString &path)
{
    if (!path.isEmpty())
        open(QUrl::fromLocalFile(QDir::fromNativeSeparators(path)));
}

void Desktop::openUrlFile(const QString &path)
{
    QSettings shortcut(path, QSettings::IniFormat);
    const QString url
        = substLink(shortcut.value(QStringLiteral("InternetShortcut/URL")).toString());
    if (!url.isEmpty())
        openUrl(url);
}

void Desktop::setOpener(Opener opener_)
{
    opener() = std::move(opener_);
}

} // namespace Lumarail
