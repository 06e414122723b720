/*
 * Decides which preview pictures must be rendered again. names() gives each slide a file name
 * derived from its source file and crop inputs. stale() checks those names against a map from each
 * name to the settings key it was last rendered with, and against the files on disk.
 * markRendered() and forget() keep that map up to date. A caller takes names, asks stale() for the
 * indices to render, renders them, then marks them.
 */
#include "export/previewpicturecache.h"

#include "export/imagerenderer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QSet>

namespace Lumarail {

QStringList PreviewPictureCache::names(const QList<SlideSnapshot> &slides) const
{
    // The suffix (PNG keeps transparency, everything else becomes JPEG) comes from the export's
    // own naming, so the preview encodes exactly like a real export.
    const QStringList exportNames = ExportParams::imageFileNames(slides);
    QStringList names;
    for (int i = 0; i < slides.size(); ++i) {
        const SlideSnapshot &slide = slides.at(i);
        const QFileInfo info(slide.path);
        // A zero byte separates location from path, so "ab" plus "c" and "a" plus "bc" hash
        // differently. Size and modification time give an edited file a new name; a missing file
        // hashes without them.
        QCryptographicHash hash(QCryptographicHash::Sha1);
        hash.addData(slide.location.toUtf8());
        hash.addData(QByteArray(1, '\0'));
        hash.addData(slide.path.toUtf8());
        hash.addData(QByteArray(1, '\0'));
        if (info.exists()) {
            hash.addData(QByteArray::number(info.size()));
            hash.addData(QByteArray::number(info.lastModified().toMSecsSinceEpoch()));
        }
        hash.addData(QByteArray::number(slide.rotation));
        // The focal point moves every crop of the slide.
        if (slide.focus != QPointF(0.5, 0.5))
            hash.addData(
                QStringLiteral("%1,%2").arg(slide.focus.x()).arg(slide.focus.y()).toLatin1());
        // For an export name "beach.png" the suffix is ".png", giving "p" followed by the first 20
        // hex digits of the SHA-1, then ".png".
        const QString name = exportNames.at(i);
        const QString suffix = name.mid(name.lastIndexOf(QLatin1Char('.')));
        names.append(
            QStringLiteral("p") + QString::fromLatin1(hash.result().toHex().left(20)) + suffix);
    }
    return names;
}

QList<int> PreviewPictureCache::stale(const QStringList &names, const RenderSettings &settings,
    const QString &imagesDir, const QString &tooltipsDir) const
{
    const QString key = settingsKey(settings);
    QList<int> result;
    QSet<QString> seen;
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        // Slides that share a name are checked once, and only the first index among them is
        // reported.
        if (seen.contains(name))
            continue;
        seen.insert(name);
        // A name never marked yields an empty string, which never equals a key because a key
        // always holds at least eleven parts joined by '|'.
        bool ok = m_rendered.value(name) == key;
        if (ok && settings.images)
            ok = QFileInfo::exists(imagesDir + QLatin1Char('/') + name);
        // Tooltip files are only required when images are rendered and tooltips are wanted,
        // matching what a render would have produced.
        if (ok && settings.images && settings.wantsTooltips())
            ok = QFileInfo::exists(tooltipsDir + QLatin1Char('/') + name);
        if (!ok)
            result.append(i);
    }
    return result;
}

void PreviewPictureCache::markRendered(const QStringList &names, const RenderSettings &settings)
{
    const QString key = settingsKey(settings);
    for (const QString &name : names)
        m_rendered.insert(name, key);
}

void PreviewPictureCache::forget(const QStringList &names)
{
    for (const QString &name : names)
        m_rendered.remove(name);
}

QString PreviewPictureCache::settingsKey(const RenderSettings &s)
{
    const auto size
        = [](const QSize &v) { return QStringLiteral("%1x%2").arg(v.width()).arg(v.height()); };
    const auto colour = [](const QColor &c) {
        return c.isValid() ? c.name(QColor::HexArgb) : QStringLiteral("none");
    };
    QStringList parts { QString::number(s.images), QString::number(s.wantsTooltips()),
        size(s.slideSize), size(s.tooltipSize), QString::number(s.keepAspect),
        QString::number(s.shrink), QString::number(s.stretch), colour(s.fill), colour(s.flatten),
        QString::number(s.quality), QString::number(s.watermarkType) };
    // Watermark details join the key only when a watermark is used, so changing, say, its text
    // while it is off leaves previews valid.
    if (s.watermarkType != 0) {
        parts << QString::number(s.watermarkOpacity) << QString::number(s.watermarkAlign)
              << QString::number(s.watermarkX) << QString::number(s.watermarkY);
    }
    if (s.watermarkType == 1) {
        parts << s.watermarkText << s.watermarkFont.toString() << colour(s.watermarkColor)
              << colour(s.watermarkBackground);
    } else if (s.watermarkType == 2) {
        // A picture watermark is identified by its size, pixel format and a SHA-1 of its raw pixel
        // bytes, so a changed image with the same size still changes the key.
        const QImage &image = s.watermarkImage;
        QCryptographicHash hash(QCryptographicHash::Sha1);
        hash.addData(reinterpret_cast<const char *>(image.constBits()), int(image.sizeInBytes()));
        parts << size(image.size()) << QString::number(int(image.format()))
              << QString::fromLatin1(hash.result().toHex());
    }
    return parts.join(QLatin1Char('|'));
}

} // namespace Lumarail
