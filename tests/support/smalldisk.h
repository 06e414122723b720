#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

// A small tmpfs, mounted for one test: a real file system that runs full, as a user's disk
// does. Mounting needs root (as in CI); elsewhere mounted() is false and reason() says why.
class SmallDisk
{
public:
    explicit SmallDisk(const QByteArray &size = "160k")
    {
        if (!m_dir.isValid()) {
            m_reason = QStringLiteral("no temporary folder");
            return;
        }
        const QByteArray options = "size=" + size + ",mode=0755";
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                options.constData())
            != 0) {
            m_reason = QStringLiteral("cannot mount a tmpfs (%1); run as root to test a full disk")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString reason() const { return m_reason; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    qint64 available() const
    {
        struct statvfs info;
        if (::statvfs(QFile::encodeName(m_dir.path()).constData(), &info) != 0)
            return -1;
        return qint64(info.f_bavail) * qint64(info.f_frsize);
    }

    // Fills the disk with a ballast file until no more than leave bytes are free (0: until a
    // write is refused). True when that worked.
    bool fill(qint64 leave = 0)
    {
        const QByteArray name
            = QFile::encodeName(m_dir.filePath(QStringLiteral(".ballast%1").arg(m_ballasts++)));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'b');
        bool ok = true;
        while (available() > leave) {
            const qint64 want = qMin<qint64>(block.size(), available() - leave);
            if (::write(fd, block.constData(), size_t(want)) <= 0) {
                ok = leave == 0 && errno == ENOSPC;
                break;
            }
        }
        if (leave == 0) {
            // Partial pages may still take a few bytes; write until refused.
            while (::write(fd, block.constData(), 1) == 1) {}
        }
        return ::close(fd) == 0 && ok;
    }
    // Frees what fill() took.
    void empty()
    {
        for (int i = 0; i < m_ballasts; ++i)
            QFile::remove(m_dir.filePath(QStringLiteral(".ballast%1").arg(i)));
        m_ballasts = 0;
    }
    // The entries of a folder on the disk other than the ballast, hidden ones too.
    QStringList entries(const QString &folder = QString()) const
    {
        QStringList names
            = QDir(folder.isEmpty() ? m_dir.path() : folder)
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDir::Name);
        names.erase(std::remove_if(names.begin(), names.end(),
                        [](const QString &n) { return n.startsWith(QLatin1String(".ballast")); }),
            names.end());
        return names;
    }

private:
    QTemporaryDir m_dir;
    QString m_reason;
    bool m_mounted = false;
    int m_ballasts = 0;
};
