#include "targets/localfilemanager.h"

#include "core/safefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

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

// A message with the system's reason, then the path.
QString withReason(const char *text, const QString &reason, const QString &path)
{
    return fileError(trLocal(text) + QStringLiteral(": ") + reason, path);
}

// The first folder below root on the way to path (path included) that is a symbolic link, or
// empty. Missing folders end the walk: they will be created as real ones.
QString linkedFolder(const QString &root, const QString &path)
{
    if (root.isEmpty())
        return QString();
    const QString base = QDir::cleanPath(root);
    const QString clean = QDir::cleanPath(path);
    if (!clean.startsWith(base + QLatin1Char('/')))
        return QString();
    QString current = base;
    const QStringList parts
        = clean.mid(base.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        current += QLatin1Char('/') + part;
        struct stat info;
        if (::lstat(QFile::encodeName(current).constData(), &info) != 0)
            break;
        if (S_ISLNK(info.st_mode))
            return current;
    }
    return QString();
}

uint unixMode(QFile::Permissions permissions)
{
    const struct
    {
        QFile::Permission qt;
        uint unixBit;
    } bits[] = { { QFile::ReadOwner, 0400 }, { QFile::WriteOwner, 0200 }, { QFile::ExeOwner, 0100 },
        { QFile::ReadGroup, 040 }, { QFile::WriteGroup, 020 }, { QFile::ExeGroup, 010 },
        { QFile::ReadOther, 04 }, { QFile::WriteOther, 02 }, { QFile::ExeOther, 01 } };
    uint mode = 0;
    for (const auto &bit : bits) {
        if (permissions & bit.qt)
            mode |= bit.unixBit;
    }
    return mode;
}

QString folderOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}
} // namespace

LocalFileManager::LocalFileManager(const QString &root)
    : m_root(root)
{}

bool LocalFileManager::refuseLinkedFolder(const QString &path)
{
    const QString link = linkedFolder(m_root, path);
    if (link.isEmpty())
        return false;
    m_lastError = fileError(
        trLocal("Refused to write into a folder that is a symbolic link; remove the link"), link);
    return true;
}

bool LocalFileManager::mkpath(const QString &path)
{
    if (refuseLinkedFolder(path))
        return false;
    if (QDir().mkpath(path))
        return true;
    m_lastError = fileError(trLocal("Can't create path"), path);
    return false;
}

bool LocalFileManager::putfile(const QString &path, const QByteArray &data)
{
    if (refuseLinkedFolder(folderOf(path)))
        return false;
    SafeFile file(path);
    file.setNewFileMode(0644);
    if (!file.open(QIODevice::WriteOnly)) {
        m_lastError = withReason("Can't create file", file.errorString(), path);
        return false;
    }
    if (file.write(data) != data.size() || !file.commit()) {
        m_lastError = withReason("Error writing to file", file.errorString(), path);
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
    if (refuseLinkedFolder(folderOf(path)))
        return false;
    // Picking a file an earlier export wrote copies it onto itself: it is already there.
    const QFileInfo destination(path);
    if (destination.exists() && !source.canonicalFilePath().isEmpty()
        && source.canonicalFilePath() == destination.canonicalFilePath())
        return true;

    QFile in(localFile);
    if (!in.open(QIODevice::ReadOnly)) {
        m_lastError = fileError(trLocal("Can't open file"), localFile);
        return false;
    }
    SafeFile out(path);
    // Never readable by more people than the source; compiled-in resources report read-only,
    // and the owner must be able to replace the file in the next export.
    out.setPermissions(
        unixMode((in.permissions() & filePermissions) | QFile::ReadOwner | QFile::WriteOwner));
    if (!out.open(QIODevice::WriteOnly)) {
        m_lastError = withReason("Error writing to file", out.errorString(), path);
        return false;
    }
    for (QByteArray chunk; !(chunk = in.read(1 << 20)).isEmpty();) {
        if (out.write(chunk) != chunk.size()) {
            m_lastError = withReason("Error writing to file", out.errorString(), path);
            return false;
        }
    }
    if (in.error() != QFileDevice::NoError || !in.atEnd()) {
        m_lastError = withReason("Can't read file", in.errorString(), localFile);
        return false;
    }
    if (!out.commit()) {
        m_lastError = withReason("Error writing to file", out.errorString(), path);
        return false;
    }
    return true;
}

} // namespace Lumarail
