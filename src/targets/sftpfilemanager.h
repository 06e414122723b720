#pragma once

#include "core/filemanager.h"
#include "targets/ftplocation.h"

#include <QStringList>
#include <QUrl>

#include <atomic>

struct ssh_session_struct;
struct sftp_session_struct;

namespace Lumarail {

class SftpWatchdog;

// Writes export files to a server over SFTP (the file transfer of SSH). Like the FTP target it
// keeps one session for all operations of a run, opens it again when the server has dropped
// it, tries a failed connection three times, creates missing folders on the way and gives up
// on a server that stops answering. The server's host key must be in the user's known_hosts
// or be the one the user confirmed for the location; a changed key is always refused. The
// login tries the user's ssh-agent and default keys first, then the password once. Created
// and used by one export thread only; every call blocks it.
class SftpFileManager final : public FileManager
{
    Q_OBJECT

public:
    // The address's fingerprint is the host key the user confirmed; its folder is not used.
    // The password may be empty.
    SftpFileManager(const FtpAddress &address, const QString &password);
    // The same for "sftp://user:password@host:port" with the plain password and the confirmed
    // fingerprint as query item "fingerprint" (see FtpAddress::fromServerUrl).
    explicit SftpFileManager(const QUrl &url);
    ~SftpFileManager() override;

    bool mkpath(const QString &path) override;
    bool putfile(const QString &path, const QByteArray &data) override;
    bool putfile(const QString &path, const QString &localFile) override;
    QString errorString() const override { return m_lastError; }
    // Closes the run's session. False, with the reason of the first failure, when an operation
    // of the run failed or the run was cancelled: the upload is then incomplete.
    bool finish() override;

    // Logs in (if not yet) and lists the names in a folder: the location check.
    bool list(const QString &path, QStringList &names);

    // The run's cancel flag (borrowed; may be null): an operation that is waiting gives up
    // within a fraction of a second once it is set.
    void setCancelFlag(const std::atomic_bool *cancelled) { m_cancelled = cancelled; }
    // Time allowed to connect and for each answer of the server; 30 seconds by default.
    void setTimeout(int msecs) { m_timeout = msecs; }
    // The folder with known_hosts and the default keys; ~/.ssh unless LUMARAIL_SSH_DIR says
    // otherwise.
    void setSshDir(const QString &dir) { m_sshDir = dir; }

    // After a failure: the server's host key was neither known nor confirmed, and this is
    // its fingerprint, for the user to confirm.
    bool hostKeyUnconfirmed() const { return m_unconfirmed; }
    QString hostKeyFingerprint() const { return m_hostKeyFingerprint; }
    // How many times a connection was started; for tests.
    int connectionAttempts() const { return m_attempts; }

private:
    enum class Step { Connect, Login, MakePath, Upload, List };
    int sshPort() const;
    bool openSession();
    bool connectOnce(bool &retry);
    bool checkHostKey();
    bool authenticate();
    void closeSession();
    bool isCancelled() const { return m_cancelled && *m_cancelled; }
    // Runs an operation on the session, opening it first and once more when a session kept
    // from an earlier operation turns out to be gone.
    template <typename Operation>
    bool withSession(Operation operation);
    bool doMkpath(const QString &path);
    bool doPut(const QString &path, const QByteArray *data, const QString &localFile);
    bool doList(const QString &path, QStringList &names);
    QString sessionError() const;
    QString sftpError() const;
    bool fail(Step step, const QString &text);

    FtpAddress m_address;
    QString m_password;
    QString m_sshDir;
    int m_timeout = 30000;
    const std::atomic_bool *m_cancelled = nullptr;
    ssh_session_struct *m_session = nullptr;
    sftp_session_struct *m_sftp = nullptr;
    int m_fd = -1;
    SftpWatchdog *m_watchdog = nullptr;
    bool m_loginRefused = false;
    bool m_unconfirmed = false;
    QString m_hostKeyFingerprint;
    int m_attempts = 0;
    QString m_lastError;
    QString m_firstFailure;
};

} // namespace Lumarail
