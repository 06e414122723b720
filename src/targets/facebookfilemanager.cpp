/*
 * Uploads export files through the sharing-service client into one slider, turning a non-empty
 * reply from the client into the target's error text. The local-file overload reads the whole file
 * and hands its bytes to the byte overload. The static check walks the gallery's pictures before
 * any upload, so an unreadable one is found first.
 */
#include "targets/facebookfilemanager.h"

#include "core/gallery.h"
#include "core/imagelistmodel.h"
#include "net/facebook.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace Lumarail {

FacebookFileManager::FacebookFileManager(FaceBook *client, long sliderId)
    : m_sliderId(sliderId)
    , m_client(client)
{}

bool FacebookFileManager::mkpath(const QString &)
{
    return true;
}

bool FacebookFileManager::putfile(const QString &path, const QByteArray &data)
{
    // The client returns an empty string on success; any other text is the failure, kept with the
    // path for errorString.
    const QString result = m_client->upload(path, m_sliderId, data);
    qDebug() << "putfile:" << path;
    if (result.isEmpty())
        return true;
    m_lastError = fileError(result, path);
    qDebug() << m_lastError;
    return false;
}

bool FacebookFileManager::putfile(const QString &path, const QString &localFile)
{
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly)) {
        m_lastError = fileError(tr("Can't open file"), path);
        return false;
    }
    // The whole file is read into memory; an upload failure sets the error through the byte
    // overload.
    return putfile(path, file.readAll());
}

QString FacebookFileManager::unreadablePicture(const Gallery &gallery)
{
    for (const ImageItemPtr &item : gallery.images().items()) {
        // The picture's file, as the export reads it.
        const QString location = item->url();
        const QString path = location.startsWith(QStringLiteral("file://"))
            ? QUrl(location, QUrl::TolerantMode).toLocalFile()
            : location;
        QFile file(path);
        // A folder, a missing path or a file that cannot be opened each stop the walk at that
        // picture.
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
            return QStringLiteral("%1: %2").arg(tr("Can't load image"), path);
    }
    return QString();
}

} // namespace Lumarail
