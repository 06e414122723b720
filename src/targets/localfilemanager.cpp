#include "targets/localfilemanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Lumarail {

namespace {
QString trLocal(const char *text)
{
    return QCoreApplication::translate("LocalFileManager", text);
}

// rw-r--r--: published files are read by a web server, never written by others. A copy gets
// at most these, and never more than its source had.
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
    // The new content replaces the old file only once it is complete; where the folder takes
    // no new file, or the destination is no regular file (a device), it is written in place.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        QFile device(path);
        if (!device.open(QIODevice::WriteOnly)) {
            m_lastError = fileError(trLocal("Can't create file"), path);
            return false;
        }
        if (device.write(data) != data.size() || !device.flush()) {
            m_lastError = fileError(trLocal("Error writing to file"), path);
            return false;
        }
        return true;
    }
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        m_lastError = fileError(trLocal("Can't create file"), path);
        return false;
    }
    if (file.write(data) != data.size() || !file.commit()) {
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

    if (!source.exists()) {
        m_lastError = fileError(trLocal("File not exists"), localFile);
        return false;
    }
    // Picking a file an earlier export wrote copies it onto itself: it is already there.
    const QFileInfo destination(path);
    if (destination.exists() && !source.canonicalFilePath().isEmpty()
        && source.canonicalFilePath() == destination.canonicalFilePath())
        return true;

    if (destination.exists() && !destination.isFile()) {
        m_lastError = fileError(trLocal("Error writing to file"), path);
        return false;
    }
    QFile in(localFile);
    if (!in.open(QIODevice::ReadOnly)) {
        m_lastError = fileError(trLocal("Can't open file"), localFile);
        return false;
    }
    // Copied beside the destination under a temporary name and renamed over it only when
    // complete, so a failed copy leaves the old file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        m_lastError = fileError(trLocal("Error writing to file"), path);
        return false;
    }
    // Never readable by more people than the source; compiled-in resources report read-only,
    // and the owner must be able to replace the file in the next export.
    const QFile::Permissions permissions
        = (in.permissions() & filePermissions) | QFile::ReadOwner | QFile::WriteOwner;
    // A short write is no error by itself; the next one, with nothing written, tells why.
    bool complete = true;
    for (QByteArray chunk; complete && !(chunk = in.read(1 << 20)).isEmpty();) {
        for (qint64 written = 0; complete && written < chunk.size();) {
            const qint64 n = out.write(chunk.constData() + written, chunk.size() - written);
            complete = n > 0;
            written += n;
        }
    }
    if (!complete || in.error() != QFileDevice::NoError || !in.atEnd() || !out.commit()) {
        out.cancelWriting();
        m_lastError = fileError(trLocal("Error writing to file"), path);
        return false;
    }
    QFile::setPermissions(path, permissions);
    return true;
}

} // namespace Lumarail
