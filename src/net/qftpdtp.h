#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>

class QIODevice;
class QSslSocket;

namespace Lumarail {

// The data connection of one upload: opened in passive mode to the address the server names,
// fed from bytes or from a device in blocks, and closed once everything is written. Owned by
// QFtpPI and living on its thread.
class QFtpDTP final : public QObject
{
    Q_OBJECT

public:
    enum ConnectState { CsHostFound, CsConnected, CsClosed, CsHostNotFound, CsConnectionRefused };
    // Bytes read from a device per write, so a large file never sits in memory at once.
    static constexpr qint64 BlockSize = 16384;

    explicit QFtpDTP(QObject *parent = nullptr);
    ~QFtpDTP() override;

    // The next data connection is encrypted with the control connection's configuration,
    // which carries its TLS session for resumption, and must show the same certificate.
    void setTls(const QSslConfiguration &config, const QSslCertificate &controlCertificate,
        const QString &peerName);
    void setPlain() { m_tls = false; }
    // Starts the data connection's TLS handshake; called on the server's go-ahead to the
    // transfer command.
    void startTls();
    void connectToHost(const QString &host, quint16 port);
    // False while no data socket exists or it is fully closed.
    bool isSocketOpen() const;
    // Drops the socket without a graceful close and forgets the source.
    void abortConnection();
    // What a listing brought in, at most MaxReceived bytes.
    void clearData() { m_received.clear(); }
    QByteArray receivedData() const { return m_received; }
    static constexpr int MaxReceived = 4 << 20;

    void setData(const QByteArray &data);
    // The device must be open for reading.
    void setDevice(QIODevice *device);
    qint64 bytesTotal() const { return m_bytesTotal; }

    // Starts (and later continues) writing the source into the data connection.
    void writeData();

signals:
    void connectState(int state);
    void dataTransferProgress(qint64 done, qint64 total);
    // The upload cannot be completed: the source failed or the connection broke early.
    void failed(const QString &text);

private:
    void socketConnected();
    void socketError();
    void socketDisconnected();
    void socketBytesWritten(qint64 bytes);
    void socketReadyRead();
    void finishWriting();
    void dropSource();
    void fail(const QString &text);

    QSslSocket *m_socket = nullptr;
    bool m_tls = false;
    QSslConfiguration m_tlsConfig;
    QSslCertificate m_controlCertificate;
    QString m_peerName;
    // Set while the upload waits for the data connection's handshake to finish.
    bool m_waitForEncryption = false;
    QByteArray m_received;
    qint64 m_bytesDone = 0;
    qint64 m_bytesTotal = 0;
    QByteArray m_data;
    QPointer<QIODevice> m_device;
    bool m_byteSource = false;
    bool m_hasSource = false;
    // Set while a device upload waits for the socket to drain before the next block.
    bool m_writeMore = false;
    bool m_writing = false;
    bool m_finishedWriting = false;
    bool m_brokenWhileWriting = false;
    bool m_deviceFinished = false;
};

} // namespace Lumarail
