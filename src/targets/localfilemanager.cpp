#include "targets/localfilemanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Lumarail {

namespace {
QString trLocal(const char *text)
{
    return QCoreApplication::translate("LocalFileManager", text);
}

// rw-r--r--: published files are read by a web server, never written by others.
constexpr QFile::Permissions filePermissions = QFile::ReadOwner | QFile::WriteOwner
    | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
} // namespace

bool LocalFileManager::mkpath(const QString &path)
{
    if (QDir().mkpath(path))
        return true;
    m_lastError = fileError(trLocal("Can't create path"), path);
    return false;
}

bool LocalFileManager::putfile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_lastError = fileError(trLocal("Can't create file"), path);
        return false;
    }
    // QFile buffers: a full disk shows only when the buffer is flushed.
    if (file.write(data) != data.size() || !file.flush()) {
        m_lastError = fileError(trLocal("Error writing to file"), path);
        return false;
    }
    return true;
}

bool LocalFileManager::putfile(const QString &path, const QString &localFile)
{
    const QFileInfo source(localFile);
    if (source.isDir()) {
        if (!mkpath(path))
            return false;
        const QDir dir(localFile);
        const QStringList names = dir.entryList(
            QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : names) {
            if (!putfile(path + QLatin1Char('/') + name, dir.filePath(name)))
                return false;
        }
        return true;
    }

    if (QFile::exists(path))
        QFile::remove(path);
    if (QFile::copy(localFile, path)) {
        // A copy takes the source's permissions, which for compiled-in resources are read-only.
        QFile::setPermissions(path, filePermissions);
        return true;
    }
    if (source.exists())
        m_lastError = fileError(trLocal("Error writing to file"), path);
    else
        m_lastError = fileError(trLocal("File not exists"), localFile);
    return false;
}

} // namespace Lumarail
