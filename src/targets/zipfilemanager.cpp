#include "targets/zipfilemanager.h"

#include "core/safefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGui/private/qzipwriter_p.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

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

// Positioned reads and writes of whole blocks; false with errno set.
bool readAt(int fd, qint64 offset, QByteArray &data)
{
    for (qint64 done = 0; done < data.size();) {
        const ssize_t n
            = ::pread(fd, data.data() + done, size_t(data.size() - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

bool writeAt(int fd, qint64 offset, const QByteArray &data)
{
    for (qint64 done = 0; done < data.size();) {
        const ssize_t n = ::pwrite(
            fd, data.constData() + done, size_t(data.size() - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

// QZipWriter records the owner's execute permission as write permission, so a folder
// entry could never say rwxr-xr-x and unpacked folders would not open for their owner.
// The modes live only in the central directory, which is rewritten here in place once
// the archive is complete.
// False with errno set when the archive could not be read back or rewritten.
bool fixFolderModes(int fd)
{
    constexpr int endSize = 22;
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return false;
    QByteArray end(endSize, Qt::Uninitialized);
    if (info.st_size < endSize || !readAt(fd, info.st_size - endSize, end)
        || readUInt32(end.constData()) != 0x06054b50) {
        errno = errno ? errno : EIO;
        return false;
    }
    const quint32 directorySize = readUInt32(end.constData() + 12);
    const quint32 directoryOffset = readUInt32(end.constData() + 16);
    if (qint64(directoryOffset) + directorySize > info.st_size) {
        errno = EIO;
        return false;
    }
    QByteArray directory(int(directorySize), Qt::Uninitialized);
    if (!readAt(fd, directoryOffset, directory))
        return false;
    constexpr int headerSize = 46;
    constexpr quint32 folderMode = 040755;
    int pos = 0;
    while (pos + headerSize <= directory.size()
        && readUInt32(directory.constData() + pos) == 0x02014b50) {
        const char *header = directory.constData() + pos;
        const int nameSize = readUInt16(header + 28);
        const int entrySize
            = headerSize + nameSize + readUInt16(header + 30) + readUInt16(header + 32);
        if (pos + entrySize > directory.size()) {
            errno = EIO;
            return false;
        }
        if (nameSize > 0 && header[headerSize + nameSize - 1] == '/') {
            const quint32 attributes = (readUInt32(header + 38) & 0xffff) | folderMode << 16;
            for (int i = 0; i < 4; ++i)
                directory[pos + 38 + i] = char(attributes >> (8 * i));
        }
        pos += entrySize;
    }
    return writeAt(fd, directoryOffset, directory);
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
    // The archive is written under a temporary name beside its final one and takes that name
    // only in finish(), so a failed or cancelled run leaves the previous package as it was.
    QDir().mkpath(QFileInfo(m_archivePath).path());
    m_file = std::make_unique<SafeFile>(m_archivePath);
    m_file->setPermissions(0644);
    const bool opened = m_file->open(QIODevice::ReadWrite);
    m_writer = std::make_unique<QZipWriter>(m_file.get());
    if (opened)
        m_writer->setCompressionPolicy(QZipWriter::AutoCompress);
    else
        m_lastError
            = fileError(trZip("Can't create file") + QStringLiteral(": ") + m_file->errorString(),
                m_archivePath);
}

ZipFileManager::~ZipFileManager()
{
    // Unfinished: the writer must not add its directory, the new file is discarded and nothing
    // replaces the old archive.
    m_file->close();
    m_writer.reset();
    m_file->cancelWriting();
}

QString ZipFileManager::reason() const
{
    return m_file->errorCode() ? QStringLiteral(": ") + m_file->errorString() : QString();
}

bool ZipFileManager::healthy() const
{
    return m_file->isOpen() && !m_failed && m_writer->status() == QZipWriter::NoError;
}

bool ZipFileManager::failWriting(const QString &path)
{
    m_failed = true;
    m_lastError = fileError(
        trZip("Error writing to file") + QStringLiteral(": ") + m_file->errorString(), path);
    return false;
}

bool ZipFileManager::checkWrite(const QString &path)
{
    // QZipWriter does not look at its device's results; the file keeps the first failure.
    if (m_writer->status() == QZipWriter::NoError && m_file->errorCode() == 0)
        return true;
    return failWriting(path);
}

bool ZipFileManager::finish()
{
    if (m_finished)
        return true;
    if (!healthy()) {
        if (m_lastError.isEmpty())
            m_lastError = fileError(trZip("Can't create file") + reason(), m_archivePath);
        return false;
    }
    // Writes the central directory and closes the device; only now is the archive complete.
    m_writer->close();
    if (m_file->errorCode() != 0)
        return failWriting(m_archivePath);
    if (!m_folders.isEmpty() && !fixFolderModes(m_file->handle())) {
        const QString reason = systemErrorText(errno);
        m_file->cancelWriting();
        m_failed = true;
        m_lastError = fileError(
            trZip("Error writing to file") + QStringLiteral(": ") + reason, m_archivePath);
        return false;
    }
    if (!m_file->commit())
        return failWriting(m_archivePath);
    m_finished = true;
    return true;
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
    if (!healthy()) {
        m_lastError = fileError(trZip("Can't create path") + reason(), m_archivePath);
        return false;
    }
    m_writer->setCompressionPolicy(QZipWriter::NeverCompress);
    m_writer->setCreationPermissions(folderPermissions);
    m_writer->addDirectory(name);
    if (!checkWrite(m_archivePath))
        return false;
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
    if (!healthy()) {
        if (!m_failed)
            m_lastError = fileError(trZip("Can't create file") + reason(), m_archivePath);
        return false;
    }
    m_writer->setCompressionPolicy(QZipWriter::AutoCompress);
    m_writer->setCreationPermissions(filePermissions);
    m_writer->addFile(name, data);
    return checkWrite(m_archivePath);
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
