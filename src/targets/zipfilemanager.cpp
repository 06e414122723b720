#include "targets/zipfilemanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGui/private/qzipwriter_p.h>

namespace Lumarail {

namespace {
QString trZip(const char *text)
{
    return QCoreApplication::translate("ZipFileManager", text);
}

// rwxr-xr-x and rw-r--r--: what an unpacked plugin folder should look like on a server.
constexpr QFile::Permissions folderPermissions = QFile::ReadOwner | QFile::WriteOwner
    | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup
    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
constexpr QFile::Permissions filePermissions = QFile::ReadOwner | QFile::WriteOwner
    | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;

quint16 readUInt16(const char *p)
{
    return quint16(uchar(p[0]) | uchar(p[1]) << 8);
}

quint32 readUInt32(const char *p)
{
    return quint32(readUInt16(p)) | quint32(readUInt16(p + 2)) << 16;
}

// QZipWriter records the owner's execute permission as write permission, so a folder
// entry could never say rwxr-xr-x and unpacked folders would not open for their owner.
// The modes live only in the central directory, which is rewritten here in place once
// the archive is complete.
void fixFolderModes(const QString &archivePath)
{
    QFile file(archivePath);
    constexpr int endSize = 22;
    if (!file.open(QIODevice::ReadWrite) || file.size() < endSize
        || !file.seek(file.size() - endSize))
        return;
    const QByteArray end = file.read(endSize);
    if (end.size() != endSize || readUInt32(end.constData()) != 0x06054b50)
        return;
    const quint32 directorySize = readUInt32(end.constData() + 12);
    const quint32 directoryOffset = readUInt32(end.constData() + 16);
    if (!file.seek(directoryOffset))
        return;
    QByteArray directory = file.read(directorySize);
    if (directory.size() != int(directorySize))
        return;
    constexpr int headerSize = 46;
    constexpr quint32 folderMode = 040755;
    int pos = 0;
    while (pos + headerSize <= directory.size()
        && readUInt32(directory.constData() + pos) == 0x02014b50) {
        const char *header = directory.constData() + pos;
        const int nameSize = readUInt16(header + 28);
        const int entrySize
            = headerSize + nameSize + readUInt16(header + 30) + readUInt16(header + 32);
        if (pos + entrySize > directory.size())
            return;
        if (nameSize > 0 && header[headerSize + nameSize - 1] == '/') {
            const quint32 attributes = (readUInt32(header + 38) & 0xffff) | folderMode << 16;
            for (int i = 0; i < 4; ++i)
                directory[pos + 38 + i] = char(attributes >> (8 * i));
        }
        pos += entrySize;
    }
    if (file.seek(directoryOffset))
        file.write(directory);
}

// An entry that unpacks outside the folder it is unpacked into.
bool leavesArchive(const QString &name)
{
    return name == QLatin1String("..") || name.startsWith(QLatin1String("../"))
        || name.startsWith(QLatin1Char('/')) || QDir::isAbsolutePath(name);
}
} // namespace

ZipFileManager::ZipFileManager(const QString &path)
    : m_archivePath(QDir::cleanPath(QDir().absoluteFilePath(path)))
{
    QDir().mkpath(QFileInfo(m_archivePath).path());
    m_writer = std::make_unique<QZipWriter>(m_archivePath);
    if (m_writer->status() == QZipWriter::NoError)
        m_writer->setCompressionPolicy(QZipWriter::AutoCompress);
}

ZipFileManager::~ZipFileManager()
{
    // Writes the central directory; only now is the archive complete.
    const bool written = m_writer->status() == QZipWriter::NoError;
    m_writer->close();
    if (written && !m_folders.isEmpty())
        fixFolderModes(m_archivePath);
}

QString ZipFileManager::entryName(const QString &path) const
{
    QString name = QDir(m_archivePath).relativeFilePath(path);
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = QDir::cleanPath(name);
    return name == QLatin1String(".") ? QString() : name;
}

bool ZipFileManager::refuse(const QString &name, const QString &path)
{
    if (!leavesArchive(name))
        return false;
    m_lastError = fileError(trZip("Path lies outside the archive"), path);
    return true;
}

bool ZipFileManager::mkpath(const QString &path)
{
    QString name = entryName(path);
    if (refuse(name, path))
        return false;
    if (name.isEmpty())
        return true;
    if (!name.endsWith(QLatin1Char('/')))
        name += QLatin1Char('/');
    if (m_folders.contains(name))
        return true;
    if (m_writer->status() != QZipWriter::NoError) {
        m_lastError = fileError(trZip("Can't create path"), m_archivePath);
        return false;
    }
    m_writer->setCompressionPolicy(QZipWriter::NeverCompress);
    m_writer->setCreationPermissions(folderPermissions);
    m_writer->addDirectory(name);
    m_folders.append(name);
    return true;
}

bool ZipFileManager::putfile(const QString &path, const QByteArray &data)
{
    const QString name = entryName(path);
    // The archive itself is no file inside it.
    if (refuse(name.isEmpty() ? QStringLiteral("..") : name, path))
        return false;
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash > 0)
        mkpath(m_archivePath + QLatin1Char('/') + name.left(slash));
    if (m_writer->status() != QZipWriter::NoError) {
        m_lastError = fileError(trZip("Can't create file"), m_archivePath);
        return false;
    }
    m_writer->setCompressionPolicy(QZipWriter::AutoCompress);
    m_writer->setCreationPermissions(filePermissions);
    m_writer->addFile(name, data);
    return true;
}

bool ZipFileManager::putfile(const QString &path, const QString &localFile)
{
    if (QFileInfo(localFile).isDir()) {
        const QDir dir(localFile);
        const QStringList names = dir.entryList(
            QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        if (names.isEmpty())
            return mkpath(path);
        const QString folder = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
        for (const QString &name : names) {
            if (!putfile(folder + name, dir.absoluteFilePath(name)))
                return false;
        }
        return true;
    }
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly)) {
        m_lastError = fileError(trZip("Can't open file"), path);
        return false;
    }
    return putfile(path, file.readAll());
}

} // namespace Lumarail
