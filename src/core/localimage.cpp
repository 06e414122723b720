#include "core/localimage.h"

#include "core/osimage.h"

#include <QFileInfo>
#include <QUrl>

namespace Lumarail {

LocalImage::LocalImage(const QString &path)
    : ImageItem(path)
{}

QString LocalImage::filePath() const
{
    const QString location = url();
    if (location.startsWith(QStringLiteral("file://")))
        return QUrl(location, QUrl::TolerantMode).toLocalFile();
    return location;
}

void LocalImage::createThumb(const QSize &size)
{
    const QString path = filePath();
    OSImage image;
    QImage thumb;
    if (image.loadFitting(path, size))
        thumb = image.toImage();
    const QFileInfo info(path);
    // The thumbnail is recorded even when loading failed, with a null image and the file's date
    // and size.
    setThumbnail(thumb, info.lastModified(), info.size());
}

QImage LocalImage::getImage() const
{
    return thumb();
}

QString LocalImage::getName() const
{
    return QFileInfo(filePath()).completeBaseName();
}

} // namespace Lumarail
