#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

class QSslError;
class QSslSocket;

namespace Lumarail {

class QFtpDTP;

// The protocol interpreter of QFtp: owns the control connection, sends the command lines of
// the running command one at a time, assembles the server's replies and decides from each
// reply code whether to go on, wait or fail. Owned by QFtp and living on its thread.
class QFtpPI final : public QObject
{
    Q_OBJECT

public:
    enum class ReplyState { Greeting, Idle, Waiting, Success, Failure };
    // Longest reply line and longest reply (all its lines) taken from a server; anything
    // longer drops the connection.
    static constexpr qint64 MaxReplyLine = 8192;
    static constexpr int MaxReplyText = 65536;

    explicit QFtpPI(QObject *parent = nullptr);
    ~QFtpPI() override;

    void connectToHost(const QString &host, quint16 port);
    // Returns false while lines of an earlier command are still pending.
    bool sendCommands(const QStringList &lines);
    // Drops the remaining lines and the data transfer after a failure.
    void clearPendingCommands();
    // Closes the control connection after QUIT has been answered.
    void closeConnection();
    // Writes ABOR and drops the connection without QUIT and without signals.
    void abortAndDrop();

    bool isConnected() const;

    // Explicit TLS for the next connection: AUTH TLS after the greeting, then PBSZ 0 and
    // PROT P, so that the password and every file travel encrypted. A server that refuses
    // ends the connection; nothing falls back to clear text.
    void setTls(bool tls) { m_tls = tls; }
    bool isTls() const { return m_tls; }
    // The SHA-256 digest of the certificate the user confirmed for this server; when set, the
    // server must present exactly that certificate, whoever signed it.
    void setTrustedFingerprint(const QByteArray &digest) { m_trusted = digest; }
    // The digest of the certificate the server presented on the last handshake, also of one
    // that was refused; empty when there was none.
    QByteArray peerFingerprint() const { return m_peerFingerprint; }
    QString currentCommand() const { return m_currentCmd; }
    // The server listed UTF8 in its answer to FEAT (RFC 2640): command lines go out, and
    // replies are read, as UTF-8; otherwise as Latin-1. Found anew on every connection.
    bool isUtf8() const { return m_utf8; }
    QFtpDTP *dtp() const { return m_dtp; }

    // How long to wait for a reply, and for progress of the data connection, before the
    // connection is given up.
    void setReplyTimeout(int msecs) { m_replyTimeout = msecs; }
    void setTransferTimeout(int msecs) { m_transferTimeout = msecs; }

signals:
    void connectState(int state);
    void finished(const QString &text);
    void error(int kind, const QString &text);

private:
    void hostFound();
    void connected();
    void disconnected();
    void socketError();
    void sslErrors(const QList<QSslError> &errors);
    void encrypted();
    void failConnect(int kind, const QString &text);
    QString changedCertificateText() const;
    void readyRead();
    bool processReply();
    void startNextCmd();
    void dtpConnectState(int state);
    void dtpFailed(const QString &text);
    void timedOut();
    void overlongReply();
    void dropConnection();
    void resetCommandState();
    bool openDataConnection(int code);
    bool isBusy() const;
    QString peerName() const;
    void armTimer(int msecs);

    QSslSocket *m_socket;
    QFtpDTP *m_dtp;
    QTimer m_timer;
    int m_replyTimeout = 30000;
    int m_transferTimeout = 30000;

    QString m_replyText;
    int m_replyCode[3] = { 0, 0, 0 };
    bool m_inReply = false;
    ReplyState m_replyState = ReplyState::Idle;
    QStringList m_pendingCommands;
    QString m_currentCmd;
    bool m_extendedPassive = true;
    bool m_utf8 = false;
    bool m_waitForDtpOpen = false;
    bool m_waitForDtpClose = false;
    bool m_connecting = false;
    bool m_transferring = false;
    enum class TlsStage { Off, Auth, Handshake, Protect, Ready };
    bool m_tls = false;
    QString m_hostName;
    TlsStage m_tlsStage = TlsStage::Off;
    QByteArray m_trusted;
    QByteArray m_peerFingerprint;
    // Why the handshake failed when it was the certificate; reported with the socket error.
    int m_certificateErrorKind = 0;
    QString m_certificateError;
    // Bumped whenever the command state is reset, so code that emitted a signal can tell
    // that the receiver has already moved on.
    quint64 m_generation = 0;
};

} // namespace Lumarail
