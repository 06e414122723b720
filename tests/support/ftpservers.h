#pragma once

// Real servers for the tests, each started on 127.0.0.1 at a free port with a home folder of
// its own, and stopped with the test: pyftpdlib with one user, vsftpd with a writable
// anonymous login (both also with explicit TLS and a certificate made for the test), and
// OpenSSH's sshd serving SFTP with a host key and a user key made for the test.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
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

// A self-signed certificate for 127.0.0.1 with its key, made by openssl in a folder of the
// test's own.
class TestCertificate
{
public:
    // Returns an empty string when made, else why not.
    QString make()
    {
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"),
            { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                keyFile(), QStringLiteral("-out"), certificateFile(), QStringLiteral("-days"),
                QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1") });
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            return QStringLiteral("openssl could not make a certificate: ")
                + QString::fromLocal8Bit(openssl.readAll());
        const auto certificates = QSslCertificate::fromPath(certificateFile());
        if (certificates.isEmpty())
            return QStringLiteral("the certificate cannot be read");
        m_digest = certificates.first().digest(QCryptographicHash::Sha256);
        return QString();
    }
    QString certificateFile() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    QString keyFile() const { return m_dir.filePath(QStringLiteral("key.pem")); }
    // The SHA-256 digest of the certificate.
    QByteArray digest() const { return m_digest; }

private:
    QTemporaryDir m_dir;
    QByteArray m_digest;
};

class PyFtpServer : public ServerProcess
{
public:
    // Returns an empty string when running, else why not. With a certificate the server
    // speaks only FTPS.
    QString start(const QString &user, const QString &password, double idleTimeout = 300,
        const TestCertificate *certificate = nullptr)
    {
        m_root = m_dir.filePath(QStringLiteral("home"));
        QDir().mkpath(m_root);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QStringList args { QStringLiteral(LUMARAIL_TEST_DATA "/ftp/pyftpd_server.py"),
            QStringLiteral("--home"), m_root, QStringLiteral("--user"), user,
            QStringLiteral("--password"), password, QStringLiteral("--idle-timeout"),
            QString::number(idleTimeout) };
        if (certificate)
            args << QStringLiteral("--certfile") << certificate->certificateFile()
                 << QStringLiteral("--keyfile") << certificate->keyFile();
        m_process.start(QStringLiteral("/usr/bin/python3"), args);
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
    // a test must not create. With a certificate, TLS is required for the login and every
    // data connection, and a data connection must resume the control connection's session.
    QString start(const TestCertificate *certificate = nullptr)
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
        if (certificate)
            file.write(QStringLiteral("ssl_enable=YES\n"
                                      "allow_anon_ssl=YES\n"
                                      "force_anon_logins_ssl=YES\n"
                                      "force_anon_data_ssl=YES\n"
                                      "require_ssl_reuse=YES\n"
                                      "ssl_ciphers=HIGH\n"
                                      "rsa_cert_file=%1\n"
                                      "rsa_private_key_file=%2\n")
                           .arg(certificate->certificateFile(), certificate->keyFile())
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

// OpenSSH's sshd serving SFTP for the current user, from a temporary folder: its own host key,
// configuration and authorised key, and a client folder (for LUMARAIL_SSH_DIR or
// SftpFileManager::setSshDir) with the user's key and, on request, a known_hosts naming the
// server. The session is locked into a folder of its own (sshd's chroot), so that absolute
// paths of the tests never reach the real file system; that needs root, and a folder whose
// every parent belongs to root and is writable only by it, which the build folder is.
class SshServer : public ServerProcess
{
public:
    static QString binary() { return QStringLiteral("/usr/sbin/sshd"); }

    // Returns an empty string when running, else why not.
    QString start()
    {
        if (!QFile::exists(binary()))
            return QStringLiteral("sshd is not installed");
        const passwd *me = getpwuid(geteuid());
        if (!me)
            return QStringLiteral("the current user has no name");
        m_user = QString::fromLocal8Bit(me->pw_name);
        // Run as root, sshd wants the empty folder its unprivileged part is locked into; the
        // service would make it at boot.
        if (geteuid() != 0)
            return QStringLiteral("sshd needs root to lock the session into its folder");
        if (!QDir(QStringLiteral("/run/sshd")).exists()
            && !QDir().mkpath(QStringLiteral("/run/sshd")))
            return QStringLiteral("cannot make /run/sshd");
        if (!m_chroot.isValid())
            return QStringLiteral("cannot make a folder in /run");
        m_root = m_chroot.path();
        chmod(QFile::encodeName(m_root).constData(), 0755);
        QDir().mkpath(clientDir());
        QString why = keygen(m_dir.filePath(QStringLiteral("host_key")));
        if (why.isEmpty())
            why = keygen(clientDir() + QStringLiteral("/id_ed25519"));
        if (!why.isEmpty())
            return why;
        QFile::copy(clientDir() + QStringLiteral("/id_ed25519.pub"),
            m_dir.filePath(QStringLiteral("authorized_keys")));

        m_port = freeLocalPort();
        const QString config = m_dir.filePath(QStringLiteral("sshd_config"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the sshd configuration");
        file.write(QStringLiteral("Port %1\n"
                                  "ListenAddress 127.0.0.1\n"
                                  "HostKey %2\n"
                                  "PidFile %3\n"
                                  "AuthorizedKeysFile %4\n"
                                  "StrictModes no\n"
                                  "UsePAM no\n"
                                  "PermitRootLogin prohibit-password\n"
                                  "PasswordAuthentication yes\n"
                                  "KbdInteractiveAuthentication no\n"
                                  "AllowUsers %5\n"
                                  "Subsystem sftp internal-sftp\n"
                                  "ForceCommand internal-sftp\n"
                                  "ChrootDirectory %6\n"
                                  "LogLevel ERROR\n")
                       .arg(m_port)
                       .arg(m_dir.filePath(QStringLiteral("host_key")),
                           m_dir.filePath(QStringLiteral("sshd.pid")),
                           m_dir.filePath(QStringLiteral("authorized_keys")), m_user, m_root)
                       .toLocal8Bit());
        file.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(
            binary(), { QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), config });
        if (!m_process.waitForStarted(5000) || !waitForListener(m_process, m_port))
            return QStringLiteral("sshd did not start: ") + output();
        return QString();
    }
    QString user() const { return m_user; }
    // The folder the client takes its key and known_hosts from.
    QString clientDir() const { return m_dir.filePath(QStringLiteral("client")); }
    // "SHA256:..." of the host key, as ssh-keygen -l shows it.
    QString hostKeyFingerprint() const
    {
        QProcess keygen;
        keygen.start(QStringLiteral("ssh-keygen"),
            { QStringLiteral("-l"), QStringLiteral("-E"), QStringLiteral("sha256"),
                QStringLiteral("-f"), m_dir.filePath(QStringLiteral("host_key.pub")) });
        keygen.waitForFinished(10000);
        return QString::fromLatin1(keygen.readAllStandardOutput()).section(QLatin1Char(' '), 1, 1);
    }
    // Writes a known_hosts into the client folder that names this server with its key, or
    // with a key made up when wrongKey is set.
    void writeKnownHosts(bool wrongKey = false)
    {
        QString key;
        if (wrongKey) {
            const QString other = m_dir.filePath(QStringLiteral("other_key"));
            keygen(other);
            key = readKey(other + QStringLiteral(".pub"));
        } else {
            key = readKey(m_dir.filePath(QStringLiteral("host_key.pub")));
        }
        QFile file(clientDir() + QStringLiteral("/known_hosts"));
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral("[127.0.0.1]:%1 %2\n").arg(m_port).arg(key).toLatin1());
    }
    void removeKnownHosts() { QFile::remove(clientDir() + QStringLiteral("/known_hosts")); }
    // Ends every open session from the server side, as an idle time-out would: sshd serves
    // each in a child process of its own.
    int dropSessions()
    {
        int dropped = 0;
        const QString parent = QString::number(m_process.processId());
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString &entry : entries) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (name) state ppid ...": the name may hold blanks, so count from its end.
            const QString line = QString::fromLatin1(stat.readAll());
            const QStringList fields
                = line.mid(line.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
            if (fields.size() > 1 && fields.at(1) == parent) {
                ::kill(pid_t(entry.toInt()), SIGTERM);
                ++dropped;
            }
        }
        return dropped;
    }

private:
    static QString keygen(const QString &path)
    {
        QFile::remove(path);
        QFile::remove(path + QStringLiteral(".pub"));
        QProcess keygen;
        keygen.setProcessChannelMode(QProcess::MergedChannels);
        keygen.start(QStringLiteral("ssh-keygen"),
            { QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                QStringLiteral("-N"), QString(), QStringLiteral("-f"), path });
        if (!keygen.waitForFinished(30000) || keygen.exitCode() != 0)
            return QStringLiteral("ssh-keygen failed: ") + QString::fromLocal8Bit(keygen.readAll());
        return QString();
    }
    static QString readKey(const QString &pub)
    {
        QFile file(pub);
        file.open(QIODevice::ReadOnly);
        const QStringList parts = QString::fromLatin1(file.readAll()).split(QLatin1Char(' '));
        return parts.size() >= 2 ? parts.at(0) + QLatin1Char(' ') + parts.at(1) : QString();
    }

    QString m_user;
    // sshd locks a session only into a folder whose parents all belong to root and are
    // writable by nobody else; the build folder may lie under /tmp, which everyone can write.
    QTemporaryDir m_chroot { QStringLiteral("/run/lumarail-sftp-XXXXXX") };
};
