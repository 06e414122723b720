#include "export/publishlayout.h"

#include "core/appinfo.h"
#include "core/settingkeys.h"

#include <QCoreApplication>

namespace Lumarail {

namespace {

QString text(const SettingsMap &settings, QLatin1String key)
{
    return settingValue(settings, key).toString();
}

QString tr(const char *source)
{
    return QCoreApplication::translate("Lumarail::GalleryExport", source);
}

void setFolders(PublishLayout &layout, const ExportFolders &folders)
{
    layout.folders = {
        { QStringLiteral("enginePath"), folders.enginePath },
        { QStringLiteral("enginePathForHTML"), folders.enginePathForHTML },
        { QStringLiteral("imagesPath"), folders.imagesPath },
        { QStringLiteral("thumbPath"), folders.thumbPath },
        { QStringLiteral("tooltipsPath"), folders.tooltipsPath },
    };
}

// What every type starts from: the folder and names the project gives.
PublishLayout common(const SettingsMap &settings)
{
    PublishLayout layout;
    layout.suffix = text(settings, Keys::GallerySuffix);
    if (layout.suffix.isEmpty())
        layout.suffix = QStringLiteral("1");
    QString publishPath = text(settings, Keys::PublishPath);
    publishPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    layout.outputRoot = publishPath;
    if (!layout.outputRoot.endsWith(QLatin1Char('/')))
        layout.outputRoot += QLatin1Char('/');
    setFolders(layout, ExportParams::folders(text(settings, Keys::PublishIndex), layout.suffix));
    // An empty folder would make the output root the file system's root.
    if (publishPath.trimmed().isEmpty())
        layout.error = tr("Choose a folder to publish the slider to.");
    return layout;
}

PublishLayout fileLayout(const SettingsMap &settings)
{
    PublishLayout layout = common(settings);
    layout.mainFile = layout.outputRoot + text(settings, Keys::PublishIndex);
    return layout;
}

PublishLayout pageLayout(const SettingsMap &settings)
{
    PublishLayout layout = common(settings);
    // Pages beside each other may share the text before the first dot of their names.
    setFolders(
        layout, ExportParams::pageFolders(text(settings, Keys::PublishIndex), layout.suffix));
    layout.mainFile = text(settings, Keys::PublishFileName);
    return layout;
}

PublishLayout ftpLayout(const SettingsMap &settings)
{
    PublishLayout layout = common(settings);
    layout.error.clear(); // the server's login folder is a valid destination
    layout.kind = TargetRequest::Kind::Ftp;
    if (!layout.outputRoot.startsWith(QLatin1Char('/')))
        layout.outputRoot.prepend(QLatin1Char('/'));
    return layout;
}

PublishLayout joomlaLayout(const SettingsMap &settings)
{
    // The module archive holds the module folder; the page finds its engine below the site's
    // module folder.
    PublishLayout layout = common(settings);
    const QString app = appName().toLower();
    layout.kind = TargetRequest::Kind::Zip;
    layout.archiveRoot
        = layout.outputRoot + QStringLiteral("mod_%1%2.zip/").arg(app, layout.suffix);
    layout.mainFile = layout.archiveRoot.left(layout.archiveRoot.size() - 1);
    layout.outputRoot = layout.archiveRoot + QStringLiteral("mod_%1/").arg(app);
    layout.folders.insert(QStringLiteral("enginePathForHTML"),
        QStringLiteral("modules/mod_%1%2/%3")
            .arg(
                app, layout.suffix, layout.folders.value(QStringLiteral("enginePath")).toString()));
    return layout;
}

PublishLayout wordpressLayout(const SettingsMap &settings)
{
    // The plugin installs the slider's files under its own folder and numbers the slider
    // itself when it is installed.
    PublishLayout layout = common(settings);
    const QString app = appName().toLower();
    layout.kind = TargetRequest::Kind::Zip;
    layout.archiveRoot = layout.outputRoot + app + QStringLiteral(".zip/");
    layout.mainFile = layout.archiveRoot.left(layout.archiveRoot.size() - 1);
    layout.outputRoot = layout.archiveRoot;
    const QString engine = app + QStringLiteral("/install");
    layout.folders.insert(QStringLiteral("enginePathForHTML"), QStringLiteral("%URL%"));
    layout.folders.insert(QStringLiteral("enginePath"), engine);
    layout.folders.insert(QStringLiteral("imagesPath"), engine + QStringLiteral("/images"));
    layout.folders.insert(QStringLiteral("thumbPath"), engine + QStringLiteral("/thumbnails"));
    layout.folders.insert(QStringLiteral("tooltipsPath"), engine + QStringLiteral("/tooltips"));
    layout.suffix = QStringLiteral("%ID%");
    return layout;
}

PublishLayout serviceLayout(const SettingsMap &settings)
{
    // The service gets the slider's own layout; the user's local folder names are none of its
    // business.
    PublishLayout layout = common(settings);
    layout.error.clear();
    layout.kind = TargetRequest::Kind::Service;
    layout.outputRoot.clear();
    return layout;
}

PublishLayout previewLayout(const SettingsMap &settings, const QString &previewFolder)
{
    // Slider 1 in a folder of its own, whatever the project publishes to; the folders keep the
    // project's names.
    PublishLayout layout = common(settings);
    layout.suffix = QStringLiteral("1");
    layout.error.clear();
    layout.outputRoot = previewFolder;
    layout.mainFile = previewFolder + text(settings, Keys::PublishIndex);
    return layout;
}

} // namespace

PublishLayout PublishLayout::of(
    ExportMode mode, const SettingsMap &settings, const QString &previewFolder)
{
    if (mode == ExportMode::Preview)
        return previewLayout(settings, previewFolder);
    const QString type = text(settings, Keys::PublishType);
    if (type == QLatin1String("page"))
        return pageLayout(settings);
    if (type == QLatin1String("ftp"))
        return ftpLayout(settings);
    if (type == QLatin1String("joomla"))
        return joomlaLayout(settings);
    if (type == QLatin1String("wordpress"))
        return wordpressLayout(settings);
    if (type == QLatin1String("facebook"))
        return serviceLayout(settings);
    return fileLayout(settings);
}

} // namespace Lumarail
