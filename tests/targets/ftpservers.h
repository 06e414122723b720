#pragma once

// Real FTP servers for the tests, each started on 127.0.0.1 at a free port with a home folder
// of its own, and stopped with the test: pyftpdlib with one user, and vsftpd with a writable
// anonymous login.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

inline quint16 freeLocalPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Waits until something accepts connections on the port, or the process has ended.
inline bool waitForListener(QProcess &process, quint16 port, int msecs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < msecs && process.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200)) {
            probe.abort();
            return true;
        }
        QTest::qWait(50);
    }
    return false;
}

class ServerProcess
{
public:
    ServerProcess() = default;
    Q_DISABLE_COPY(ServerProcess)
    ~ServerProcess() { stop(); }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    quint16 port() const { return m_port; }
    // The local folder that the server shows as its root "/".
    QString root() const { return m_root; }
    QString output() { return QString::fromLocal8Bit(m_process.readAll()); }

protected:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_root;
};

class PyFtpServer : public ServerProcess
{
public:
    // Returns an empty string when running, else why not.
    QString start(const QString &user, const QString &password, double idleTimeout = 300)
    {
        m_root = m_dir.filePath(QStringLiteral("home"));
        QDir().mkpath(m_root);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral(LUMARAIL_TEST_DATA "/ftp/pyftpd_server.py"), QStringLiteral("--home"),
                m_root, QStringLiteral("--user"), user, QStringLiteral("--password"), password,
                QStringLiteral("--idle-timeout"), QString::number(idleTimeout) });
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 15000 && !m_process.canReadLine()
            && m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(100);
        const QByteArray line = m_process.readLine().trimmed();
        if (!line.startsWith("PORT "))
            return QStringLiteral("pyftpdlib did not start: ") + QString::fromLocal8Bit(line)
                + output();
        m_port = quint16(line.mid(5).toUInt());
        return QString();
    }
};

class VsFtpServer : public ServerProcess
{
public:
    static QString binary() { return QStringLiteral("/usr/sbin/vsftpd"); }

    // Anonymous login with write access below "/pub". Returns an empty string when running,
    // else why not. A named user would need an account in the system's user database or a
    // PAM service file under /etc/pam.d (PAM drops any folder from the service name), which
    // a test must not create.
    QString start()
    {
        if (!QFile::exists(binary()))
            return QStringLiteral("vsftpd is not installed");
        if (geteuid() != 0)
            return QStringLiteral("vsftpd needs root to switch to its unprivileged ftp user");
        const passwd *ftpUser = getpwnam("ftp");
        if (!ftpUser)
            return QStringLiteral("the system has no \"ftp\" user for anonymous sessions");
        // vsftpd enters the ftp user's home before its own root; it must exist.
        if (!ftpUser->pw_dir || !QDir(QString::fromLocal8Bit(ftpUser->pw_dir)).exists())
            return QStringLiteral("the home folder of the \"ftp\" user does not exist");

        chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        m_root = m_dir.filePath(QStringLiteral("home"));
        const QString pub = m_root + QStringLiteral("/pub");
        const QString empty = m_dir.filePath(QStringLiteral("empty"));
        QDir().mkpath(pub);
        QDir().mkpath(empty);
        // The chroot root must not be writable by the session; its "pub" folder is.
        chmod(QFile::encodeName(m_root).constData(), 0755);
        if (chown(QFile::encodeName(pub).constData(), ftpUser->pw_uid, ftpUser->pw_gid) != 0)
            return QStringLiteral("cannot hand the upload folder to the ftp user");

        m_port = freeLocalPort();
        const quint16 passive = freeLocalPort();
        const QString config = m_dir.filePath(QStringLiteral("vsftpd.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the vsftpd configuration");
        file.write(QStringLiteral("listen=YES\n"
                                  "listen_ipv6=NO\n"
                                  "listen_address=127.0.0.1\n"
                                  "listen_port=%1\n"
                                  "background=NO\n"
                                  "anonymous_enable=YES\n"
                                  "local_enable=NO\n"
                                  "anon_root=%2\n"
                                  "write_enable=YES\n"
                                  "anon_upload_enable=YES\n"
                                  "anon_mkdir_write_enable=YES\n"
                                  "anon_other_write_enable=YES\n"
                                  "anon_umask=022\n"
                                  "secure_chroot_dir=%3\n"
                                  "pasv_enable=YES\n"
                                  "pasv_min_port=%4\n"
                                  "pasv_max_port=%5\n"
                                  "seccomp_sandbox=NO\n"
                                  "isolate=NO\n"
                                  "isolate_network=NO\n"
                                  "xferlog_enable=NO\n"
                                  "syslog_enable=NO\n"
                                  "vsftpd_log_file=%6\n")
                       .arg(m_port)
                       .arg(m_root, empty)
                       .arg(passive)
                       .arg(qMin(65535, passive + 9))
                       .arg(m_dir.filePath(QStringLiteral("vsftpd.log")))
                       .toLocal8Bit());
        file.close();
        chmod(QFile::encodeName(config).constData(), 0600);

        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(binary(), { config });
        // vsftpd reports start-up faults on its standard input (its control connection when
        // run from inetd), so only the exit code is seen here.
        if (!m_process.waitForStarted(5000) || !waitForListener(m_process, m_port))
            return QStringLiteral("vsftpd did not start (exit code %1)").arg(m_process.exitCode());
        return QString();
    }
};
