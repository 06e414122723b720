#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QIODevice;

namespace Lumarail {

class QFtpPrivate;

// An asynchronous FTP client (RFC 959, with the extended passive mode of RFC 2428) for
// connecting, logging in, changing and creating folders and uploading files over passive data
// connections. Every operation only queues a command and returns its id; the commands run one
// at a time on the event loop of the owning thread, and done(bool) tells when the queue has
// drained. An error ends the running command and drops every queued one.
//
// Do not delete the client from inside one of its signals; use deleteLater().
class QFtp final : public QObject
{
    Q_OBJECT

public:
    // The numbering is part of the interface: callers compare with Connected and LoggedIn.
    enum State {
        Unconnected = 0,
        HostLookup = 1,
        Connecting = 2,
        Connected = 3,
        LoggedIn = 4,
        Closing = 5
    };
    // NotConnected also covers a control connection that dropped while a command ran;
    // ConnectionRefused also covers time-outs and data connections that fail.
    enum Error {
        NoError = 0,
        UnknownError = 1,
        HostNotFound = 2,
        ConnectionRefused = 3,
        NotConnected = 4,
        // The server's certificate is neither trusted by the system nor the confirmed one.
        UnknownCertificate = 5,
        // The server presented another certificate than the one the user confirmed.
        ChangedCertificate = 6,
        // TLS was asked for and the server does not offer it.
        TlsRefused = 7,
        // An argument was not sent: it holds a control character, or characters this server
        // cannot take. Nothing went to the server.
        InvalidArgument = 8
    };
    enum Command { None, ConnectToHost, Login, Close, Cd, Mkdir, Put, List };
    enum TransferType { Binary, Ascii };

    explicit QFtp(QObject *parent = nullptr);
    // Drops the queued commands, sends ABOR if a command is queued and closes the
    // connection without QUIT.
    ~QFtp() override;

    int connectToHost(const QString &host, quint16 port = 21);
    // A null user logs in as "anonymous", a null password is sent as "anonymous@".
    int login(const QString &user = QString(), const QString &password = QString());
    int close();
    int cd(const QString &dir);
    int mkdir(const QString &dir);
    int put(const QByteArray &data, const QString &file, TransferType type = Binary);
    // The device is borrowed and must stay alive until the command has finished; it is read
    // in blocks of 16 KiB.
    int put(QIODevice *device, const QString &file, TransferType type = Binary);

    // Explicit TLS (FTPS) for the connections opened from now on: the control connection is
    // encrypted after the greeting, before the login, and so is every data connection. A
    // server that does not offer it fails the connect; there is no fall-back to clear text.
    void setTls(bool tls);
    bool isTls() const;
    // The SHA-256 digest (32 bytes) of a certificate the user has confirmed: the server must
    // present exactly this one. Empty: the system's trusted authorities decide.
    void setTrustedFingerprint(const QByteArray &digest);
    // The SHA-256 digest of the certificate of the last handshake, also of one refused as
    // unknown, so that the user can be asked to confirm it.
    QByteArray peerFingerprint() const;

    // The names in a folder (NLST), for checking a location; an empty dir lists the current
    // folder. The names are in listing() once the command has finished.
    int list(const QString &dir = QString());
    QStringList listing() const;

    State state() const;
    Error error() const;
    QString errorString() const;
    Command currentCommand() const;
    bool hasPendingCommands() const;
    void clearPendingCommands();
    // Gives up at once: drops every command, the running one too, and the connection (ABOR,
    // no QUIT) without emitting any signal. For a caller that stops waiting, as a cancelled
    // run does.
    void abort();

    // Time allowed for each reply of the server and for progress of a data connection before
    // the connection is dropped and the command fails; 30 seconds each by default.
    void setReplyTimeout(int msecs);
    void setTransferTimeout(int msecs);

signals:
    void stateChanged(int state);
    void commandStarted(int id);
    void commandFinished(int id, bool error);
    void done(bool error);
    void dataTransferProgress(qint64 done, qint64 total);

private:
    friend class QFtpPrivate;
    std::unique_ptr<QFtpPrivate> d;
};

} // namespace Lumarail
