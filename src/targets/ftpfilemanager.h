#pragma once

#include "core/filemanager.h"
#include "net/qftp.h"
#include "targets/ftplocation.h"

#include <QByteArray>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include <atomic>

class QIODevice;

namespace Lumarail {

// Writes export files to an FTP server. Each operation blocks its caller by running a nested
// event loop on the calling thread until a small step machine over the asynchronous client
// has finished; one session serves all operations of a run, and a session the server has
// dropped is opened again. Created and used by one export thread only.
class FtpFileManager final : public FileManager
{
    Q_OBJECT

public:
    // The address's method says whether to ask for explicit TLS, and its fingerprint names
    // the certificate the user confirmed; its folder is not used. An empty user logs in as
    // anonymous. Remote paths given to the operations are absolute and have no trailing "/".
    FtpFileManager(const FtpAddress &address, const QString &password);
    // The same for a server URL with the plain password in it (see FtpAddress::fromServerUrl).
    explicit FtpFileManager(const QUrl &url);
    ~FtpFileManager() override;

    bool mkpath(const QString &path) override;
    bool putfile(const QString &path, const QByteArray &data) override;
    bool putfile(const QString &path, const QString &localFile) override;
    QString errorString() const override { return m_lastError; }
    // Ends the run's session with QUIT. False, with the reason of the first failure, when an
    // operation of the run failed or the run was cancelled: the upload is then incomplete.
    bool finish() override;

    // The run's cancel flag (borrowed; may be null). Once it is set every operation fails,
    // and one that is waiting for the server gives up within a fraction of a second.
    void setCancelFlag(const std::atomic_bool *cancelled) { m_cancelled = cancelled; }

    // The client, for its time-outs and for observing it in tests.
    QFtp *client() { return &m_client; }

private:
    enum Mode { MakePath = 0, PutFile = 1 };
    // Where the step machine stands; the numbers are the ones the design names them by, so
    // that each operation's own steps start at 100.
    enum Step {
        Stopped = -1, // no operation runs: late answers of the client are ignored
        Begin = 0,
        LogIn = 1, // logged in already, or connect and log in
        LoginAnswered = 2,
        Operate = 100, // the operation's first command
        OperationAnswered = 200, // the upload, or the change into the whole folder, answered
        TryParent = 210, // change into the nearest ancestor
        AncestorAnswered = 300,
        TryHigherAncestor = 310,
        StartAtRoot = 320, // no ancestor exists: create the levels from the root
        CreateLevel = 400, // create and enter the next missing level
    };

    bool run(Mode mode);
    void done1(bool error);
    void cont1();
    void doMkPath(bool error);
    void doPutFile(bool error);
    void exitLoop(int result);
    void scheduleCont();
    bool isCancelled() const { return m_cancelled && *m_cancelled; }
    void checkCancel();

    QFtp m_client;
    FtpAddress m_address;
    QString m_password;
    // The folder mkpath() makes.
    QString m_fullPath;
    QEventLoop m_loop;
    Step m_step = Begin;
    QString m_workPath;
    int m_attemptsLeft = 3;
    QByteArray m_bytes;
    QIODevice *m_device = nullptr;
    bool m_sourceIsBytes = true;
    Mode m_mode = MakePath;
    // The session was taken over from an earlier operation; if it turns out to be gone, the
    // operation starts again on a fresh one (once).
    bool m_reusedSession = false;
    bool m_finished = false;
    int m_result = 0;
    QString m_lastError;
    // The reason of the run's first failed operation; finish() reports it.
    QString m_firstFailure;
    const std::atomic_bool *m_cancelled = nullptr;
    QTimer m_cancelWatch;
};

} // namespace Lumarail
