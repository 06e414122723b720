#include "core/safefile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Lumarail {

namespace {

// The new file's name: hidden, beside the destination, and short enough for any name.
QByteArray temporaryName(const QByteArray &path)
{
    const int slash = path.lastIndexOf('/');
    const QByteArray folder = path.left(slash + 1);
    const QByteArray name = path.mid(slash + 1).left(200);
    return folder + '.' + name + '.'
        + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".part";
}

} // namespace

QString systemErrorText(int code)
{
    const QString text = qt_error_string(code);
    return text.isEmpty() ? QStringLiteral("system error %1").arg(code) : text;
}

SafeFile::SafeFile(const QString &path, QObject *parent)
    : QIODevice(parent)
    , m_path(path)
{}

SafeFile::~SafeFile()
{
    discard();
}

bool SafeFile::fail(int code)
{
    if (m_errno == 0) {
        m_errno = code ? code : EIO;
        setErrorString(systemErrorText(m_errno));
    }
    return false;
}

void SafeFile::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_tempPath.isEmpty())
        ::unlink(m_tempPath.constData());
    m_tempPath.clear();
}

bool SafeFile::open(OpenMode mode)
{
    if (isOpen())
        return false;
    m_errno = 0;
    if (!(mode & WriteOnly))
        return fail(EINVAL);
    m_inPlace = false;
    m_replacing = false;
    const QByteArray path = QFile::encodeName(m_path);
    if (path.isEmpty() || path.endsWith('/'))
        return fail(path.isEmpty() ? ENOENT : EISDIR);

    // lstat: a link is looked at, not what it points to; it is replaced like a missing file.
    struct stat old;
    if (::lstat(path.constData(), &old) == 0) {
        if (S_ISDIR(old.st_mode))
            return fail(EISDIR);
        if (S_ISCHR(old.st_mode) || S_ISFIFO(old.st_mode)) {
            // Renaming over a device would remove the device; it takes the bytes as they come.
            do
                m_fd = ::open(path.constData(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
            while (m_fd < 0 && errno == EINTR);
            if (m_fd < 0)
                return fail(errno);
            m_inPlace = true;
            return QIODevice::open(WriteOnly | Unbuffered);
        }
        if (!S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode))
            return fail(EINVAL);
        if (S_ISREG(old.st_mode)) {
            m_replacing = true;
            // Set-id bits are not carried over to new content.
            m_oldMode = old.st_mode & 0777;
            m_oldOwner = old.st_uid;
            m_oldGroup = old.st_gid;
        }
    } else if (errno != ENOENT) {
        return fail(errno);
    }

    // O_EXCL and O_NOFOLLOW: never an existing file, never through a link someone put there.
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_tempPath = temporaryName(path);
        m_fd = ::open(m_tempPath.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
            mode_t(m_newFileMode & 0777));
        if (m_fd < 0 && errno != EEXIST && errno != EINTR)
            break;
    }
    if (m_fd < 0) {
        const int code = errno;
        m_tempPath.clear();
        return fail(code);
    }
    return QIODevice::open((mode & ReadWrite) | Unbuffered);
}

qint64 SafeFile::size() const
{
    struct stat info;
    if (m_fd < 0 || m_inPlace || ::fstat(m_fd, &info) != 0)
        return 0;
    return info.st_size;
}

bool SafeFile::seek(qint64 pos)
{
    if (m_inPlace)
        return false;
    return QIODevice::seek(pos);
}

qint64 SafeFile::readData(char *data, qint64 maxSize)
{
    if (m_fd < 0 || m_inPlace)
        return -1;
    ssize_t n;
    do
        n = ::pread(m_fd, data, size_t(maxSize), off_t(pos()));
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        fail(errno);
        return -1;
    }
    return n;
}

qint64 SafeFile::writeData(const char *data, qint64 size)
{
    // One failure spoils the file for good: commit() refuses it even if later writes pass.
    if (m_fd < 0 || m_errno != 0)
        return -1;
    const off_t start = m_inPlace ? 0 : off_t(pos());
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = m_inPlace
            ? ::write(m_fd, data + done, size_t(size - done))
            : ::pwrite(m_fd, data + done, size_t(size - done), start + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail(n < 0 ? errno : EIO);
            return -1;
        }
        done += n;
    }
    return done;
}

bool SafeFile::commit()
{
    if (m_fd < 0) {
        fail(EBADF);
        discard();
        return false;
    }
    if (isOpen())
        QIODevice::close();
    const int fd = m_fd;
    m_fd = -1;
    bool ok = m_errno == 0;
    if (ok && !m_inPlace) {
        if (m_hasFixedMode) {
            ok = ::fchmod(fd, mode_t(m_fixedMode & 0777)) == 0 || fail(errno);
        } else if (m_replacing) {
            // The owner too, where the system lets us (as root); the mode in any case.
            struct stat now;
            if (::fstat(fd, &now) == 0 && (now.st_uid != m_oldOwner || now.st_gid != m_oldGroup))
                (void)!::fchown(fd, m_oldOwner, m_oldGroup);
            ok = ::fchmod(fd, mode_t(m_oldMode)) == 0 || fail(errno);
        }
        // Some file systems report a full disk or a failed device only here.
        ok = ok && (::fsync(fd) == 0 || fail(errno));
    }
    // close() can report a write that failed late (network file systems); it is never retried.
    ok = (::close(fd) == 0 || errno == EINTR || fail(errno)) && ok;
    if (m_inPlace)
        return ok;
    const QByteArray path = QFile::encodeName(m_path);
    // rename() replaces a link at the destination itself, never the file it points to.
    ok = ok && (::rename(m_tempPath.constData(), path.constData()) == 0 || fail(errno));
    if (ok)
        m_tempPath.clear();
    discard();
    return ok;
}

void SafeFile::cancelWriting()
{
    if (isOpen())
        QIODevice::close();
    discard();
}

void SafeFile::close()
{
    // The descriptor stays for commit(); without one the object's end discards the file.
    if (isOpen())
        QIODevice::close();
}

bool writeFileSafely(
    const QString &path, const QByteArray &bytes, QString *reason, uint newFileMode)
{
    SafeFile file(path);
    file.setNewFileMode(newFileMode);
    const bool ok
        = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!ok && reason)
        *reason = file.errorString();
    return ok;
}

} // namespace Lumarail
