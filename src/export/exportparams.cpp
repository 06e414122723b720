/*
 * Builds the plain values an export run reads. ExportSnapshot::take copies the project's settings
 * and each slide's fields, so later steps never touch the live project. imageFileNames gives every
 * slide a unique output name, and imageList pairs those names with the slides by index, so both
 * must be given the same slide list in the same order. folders and pageFolders derive the output
 * folder names from a base name and a suffix, and soundName names the sound file or returns empty
 * when no sound plays.
 */
#include "export/exportparams.h"

#include "core/gallery.h"
#include "core/localimage.h"
#include "core/publishtype.h"
#include "core/settingkeys.h"
#include "core/utils.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace Lumarail {

ExportSnapshot ExportSnapshot::take(const Gallery &gallery)
{
    ExportSnapshot snapshot;
    snapshot.settings = gallery.settings();
    for (const ImageItemPtr &item : gallery.images().items()) {
        SlideSnapshot slide;
        slide.location = item->url();
        slide.path = slide.location.startsWith(QStringLiteral("file://"))
            ? QUrl(slide.location, QUrl::TolerantMode).toLocalFile()
            : slide.location;
        slide.name = item->getName();
        slide.title = item->title();
        slide.description = item->description();
        slide.link = item->userUrl();
        slide.target = item->userTarget();
        slide.rotation = item->rotation().angle();
        slide.focus = item->focus();
        snapshot.slides.append(slide);
    }
    return snapshot;
}

namespace ExportParams {

QString creditPhrase()
{
    return QStringLiteral("Created");
}

QString helpText()
{
    // A quiet line under the slider in the preview; the icons are the window's own.
    const auto icon = [](const char *name) {
        return QStringLiteral("<img src=\"qrc:/toolbar/%1.svg\" width=\"16\" height=\"16\" "
                              "alt=\"\" style=\"vertical-align:-3px\">")
            .arg(QLatin1String(name));
    };
    return QStringLiteral("1) Drop images here, or click %1 &quot;Add images&quot; to add more "
                          "slides &nbsp; 2) Choose skin, colour %2 and effect %3, set advanced "
                          "options %4 &nbsp; 3) Save the slider with %5 &quot;Save HTML&quot;, "
                          "or %6 &quot;Publish&quot;")
        .arg(icon("add"), icon("skins"), icon("info"), icon("prop"), icon("savedisk"),
            icon("publish"));
}

namespace {

ExportFolders foldersOf(const QString &base, const QString &suffix)
{
    ExportFolders f;
    // Every folder sits under "<base>_files/": base "index" with suffix "_2" puts images in
    // "index_files/lumr_images_2".
    f.enginePath = QStringLiteral("%1_files/lumr_engine%2").arg(base, suffix);
    f.enginePathForHTML = f.enginePath;
    f.imagesPath = QStringLiteral("%1_files/lumr_images%2").arg(base, suffix);
    f.thumbPath = QStringLiteral("%1_files/lumr_thumb%2").arg(base, suffix);
    f.tooltipsPath = QStringLiteral("%1_files/lumr_tooltips%2").arg(base, suffix);
    return f;
}

} // namespace

ExportFolders folders(const QString &publishIndex, const QString &suffix)
{
    // Cut at the first dot, so "index.de.html" gives base "index", unlike pageBaseName, which
    // gives "index.de".
    return foldersOf(publishIndex.section(QLatin1Char('.'), 0, 0), suffix);
}

QString pageBaseName(const QString &pageFileName)
{
    const int dot = pageFileName.lastIndexOf(QLatin1Char('.'));
    // A name with no dot, or whose only dot is the first character, is kept whole, so ".htaccess"
    // never becomes empty.
    return dot <= 0 ? pageFileName : pageFileName.left(dot);
}

ExportFolders pageFolders(const QString &pageFileName, const QString &suffix)
{
    return foldersOf(pageBaseName(pageFileName), suffix);
}

QStringList imageFileNames(const QList<SlideSnapshot> &slides)
{
    // A location ending in ".png", optionally followed by a query, keeps PNG; everything else,
    // including ".PNG" since the match is case-sensitive, is named ".jpg".
    static const QRegularExpression pngLocation(QStringLiteral("\\.png(:?\\?.*)?$"));
    QStringList names;
    names.reserve(slides.size());
    // Bases already given (with either suffix), so each lookup is constant time.
    QSet<QString> given;
    QHash<QString, int> counters;
    for (const SlideSnapshot &slide : slides) {
        QString base = normalizeString(slide.name);
        const QString suffix = pngLocation.match(slide.location).hasMatch()
            ? QStringLiteral(".png")
            : QStringLiteral(".jpg");
        // An empty or repeated base gets "_N" from a counter kept per base. Three slides named
        // "sea" give "sea", "sea_0", "sea_1". A counter value already taken is skipped, and an
        // empty name gives "_0". Bases are compared without suffix, so "sea.png" and "sea.jpg"
        // still collide.
        if (base.isEmpty() || given.contains(base)) {
            int &counter = counters[base];
            QString candidate;
            do {
                candidate = base + QLatin1Char('_') + QString::number(counter++);
            } while (given.contains(candidate));
            base = candidate;
        }
        given.insert(base);
        names.append(base + suffix);
    }
    return names;
}

QVariantList imageList(const QList<SlideSnapshot> &slides, const QStringList &names)
{
    QVariantList list;
    for (int i = 0; i < slides.size(); ++i) {
        const SlideSnapshot &slide = slides.at(i);
        QVariantMap record;
        // names.value(i) yields an empty string when names is shorter than slides.
        record.insert(QStringLiteral("src"), names.value(i));
        record.insert(QStringLiteral("fname"), names.value(i));
        record.insert(QStringLiteral("title"), slide.title);
        record.insert(QStringLiteral("descr"), slide.description);
        record.insert(QStringLiteral("url"), slide.link);
        record.insert(QStringLiteral("target"), slide.target);
        // The page frames cropped pictures around the same point, in percent.
        record.insert(QStringLiteral("focusX"), qRound(slide.focus.x() * 1000) / 10.0);
        record.insert(QStringLiteral("focusY"), qRound(slide.focus.y() * 1000) / 10.0);
        list.append(record);
    }
    return list;
}

QString soundName(const SettingsMap &settings)
{
    const QString file = settings.value(Keys::SoundFileName).toString();
    // A version 2.0 project stores the switch as the text "true".
    if (file.isEmpty() || !PublishType::flag(settings.value(Keys::SoundEnable)))
        return QString();
    QString name = normalizeString(QFileInfo(file).fileName());
    // Like a picture, a sound whose name keeps no character of its own gets a counter name
    // instead of becoming a hidden file.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A name that normalises to ".mp3" becomes "_0.mp3", and an empty one becomes "_0".
    if (dot == 0 || name.isEmpty())
        name.prepend(QStringLiteral("_0"));
    return name;
}

} // namespace ExportParams
} // namespace Lumarail
