#include "targets/facebookfilemanager.h"

#include "net/facebook.h"

#include <QDebug>
#include <QFile>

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
    return putfile(path, file.readAll());
}

} // namespace Lumarail
