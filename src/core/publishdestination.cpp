#include "core/publishdestination.h"

#include "core/appinfo.h"
#include "core/settingkeys.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Lumarail {

namespace {

// A local folder without its trailing "/"; the root stays what it is.
QString withoutSlash(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString localFolder(const PublishChoice &choice, const QString &folder)
{
    return withoutSlash(folder.isEmpty() ? choice.defaultFolder : folder);
}

// A file in a folder, without doubling the root's "/"; no folder yet gives the bare name.
QString inFolder(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QVariant suffixFor(const PublishChoice &choice)
{
    return choice.sliderNumber > 0 ? QVariant(choice.sliderNumber) : QVariant();
}

} // namespace

SettingsMap PublishDestination::settings() const
{
    SettingsMap map;
    map.insert(Keys::PublishType, type);
    const auto put = [&map](QLatin1String key, const QVariant &value) {
        if (!value.isNull())
            map.insert(key, value);
    };
    put(Keys::PublishPath, path);
    put(Keys::PublishIndex, index);
    put(Keys::PublishFileName, fileName);
    put(Keys::GallerySuffix, suffix);
    return map;
}

PublishDestination publishDestination(const PublishChoice &choice, const SettingsMap &current)
{
    PublishDestination to;
    to.type = choice.type;
    if (choice.type == QLatin1String("file")) {
        const QString path = localFolder(choice, choice.location);
        const QString index = choice.index.isEmpty() ? QStringLiteral("index.html") : choice.index;
        to.path = path;
        to.index = index;
        to.fileName = inFolder(path, index);
        to.suffix = suffixFor(choice);
    } else if (choice.type == QLatin1String("ftp")) {
        // The server's login folder when empty; the server reads the path as it is.
        to.path = choice.location;
        to.suffix = suffixFor(choice);
    } else if (choice.type == QLatin1String("page")) {
        // The page's own folder and name; the page is read and written where it is.
        const QFileInfo page(choice.location);
        const QString folder = choice.location.isEmpty() || page.path() == QLatin1String(".")
            ? QString()
            : page.path();
        to.path = localFolder(choice, folder);
        to.index = page.fileName().isEmpty()
            ? current.value(Keys::PublishIndex, PublishType::defaultPublishIndex())
            : QVariant(page.fileName());
        to.fileName = choice.location;
    } else if (choice.type == QLatin1String("joomla")) {
        // The module's page is its folder's index.html, which the module manifest lists.
        const QString path = localFolder(choice, choice.location);
        const QString index = PublishType::pageNameFor(choice.type, choice.index);
        to.path = path;
        to.index = index;
        to.fileName = inFolder(path, index);
        to.suffix = suffixFor(choice);
    } else if (choice.type == QLatin1String("wordpress")) {
        // The plugin numbers the slider when it installs it.
        to.path = localFolder(choice, choice.location);
        if (choice.sliderNumber > 0)
            to.suffix = PublishType::wordpressSuffix();
    }
    // "facebook": the service keeps the files; nothing local changes.
    return to;
}

QString publishedPreviewFile(const SettingsMap &settings)
{
    const QString type = settings.value(Keys::PublishType).toString();
    if (type == QLatin1String("file"))
        return inFolder(settings.value(Keys::PublishPath).toString(),
            QStringLiteral("howto-") + settings.value(Keys::PublishIndex).toString());
    if (type == QLatin1String("page"))
        return settings.value(Keys::PublishFileName).toString();
    return QString();
}

QString defaultPublishFolder()
{
    return QDir::fromNativeSeparators(
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/')
        + appName());
}

} // namespace Lumarail
