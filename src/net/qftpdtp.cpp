#include "net/qftpdtp.h"

#include <QIODevice>
#include <QSslSocket>

namespace Lumarail {

QFtpDTP::QFtpDTP(QObject *parent)
    : QObject(parent)
{}

QFtpDTP::~QFtpDTP()
{
    abortConnection();
}

void QFtpDTP::setTls(const QSslConfiguration &config, const QSslCertificate &controlCertificate,
    const QString &peerName)
{
    m_tls = true;
    m_tlsConfig = config;
    m_controlCertificate = controlCertificate;
    m_peerName = peerName;
}

void QFtpDTP::connectToHost(const QString &host, quint16 port)
{
    m_received.clear();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    m_bytesDone = 0;
    m_writing = false;
    m_finishedWriting = false;
    m_brokenWhileWriting = false;
    m_writeMore = false;
    m_waitForEncryption = false;
    m_socket = new QSslSocket(this);
    m_socket->setObjectName(QStringLiteral("QFtpDTP Passive state socket"));
    connect(m_socket, &QTcpSocket::hostFound, this, [this] { emit connectState(CsHostFound); });
    connect(m_socket, &QTcpSocket::connected, this, &QFtpDTP::socketConnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &QFtpDTP::socketError);
    connect(m_socket, &QTcpSocket::disconnected, this, &QFtpDTP::socketDisconnected);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &QFtpDTP::socketBytesWritten);
    connect(m_socket, &QTcpSocket::readyRead, this, &QFtpDTP::socketReadyRead);
    if (!m_tls) {
        m_socket->connectToHost(host, port);
        return;
    }
    m_socket->setSslConfiguration(m_tlsConfig);
    connect(
        m_socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), this, [this] {
            // The control connection's certificate has been checked (or confirmed); the data
            // connection must come from the same server.
            if (!m_controlCertificate.isNull()
                && m_socket->peerCertificate() == m_controlCertificate)
                m_socket->ignoreSslErrors();
        });
    connect(m_socket, &QSslSocket::encrypted, this, [this] {
        if (m_socket->peerCertificate() != m_controlCertificate) {
            fail(tr("The data connection showed another certificate than the server"));
            return;
        }
        if (m_waitForEncryption) {
            m_waitForEncryption = false;
            writeData();
        }
    });
    // The handshake waits for the server's go-ahead to the transfer command (startTls()):
    // servers start their side only then, and some drop a data connection that speaks first.
    m_socket->connectToHost(host, port);
}

void QFtpDTP::startTls()
{
    if (!m_tls || !m_socket || m_socket->state() != QAbstractSocket::ConnectedState
        || m_socket->mode() != QSslSocket::UnencryptedMode)
        return;
    m_socket->setPeerVerifyName(m_peerName);
    m_socket->startClientEncryption();
}

bool QFtpDTP::isSocketOpen() const
{
    return m_socket && m_socket->state() != QAbstractSocket::UnconnectedState;
}

void QFtpDTP::abortConnection()
{
    dropSource();
    m_writing = false;
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
}

void QFtpDTP::setData(const QByteArray &data)
{
    dropSource();
    m_data = data;
    m_byteSource = true;
    m_hasSource = true;
    m_bytesTotal = data.size();
}

void QFtpDTP::setDevice(QIODevice *device)
{
    dropSource();
    m_device = device;
    m_byteSource = false;
    m_hasSource = true;
    m_deviceFinished = false;
    if (device->isSequential()) {
        m_bytesTotal = 0;
        // A pipe-like source delivers over time: continue whenever it has more or ends.
        connect(device, &QIODevice::readyRead, this, [this] {
            if (m_writing && !m_finishedWriting)
                writeData();
        });
        connect(device, &QIODevice::readChannelFinished, this, [this] {
            m_deviceFinished = true;
            if (m_writing && !m_finishedWriting)
                writeData();
        });
    } else {
        m_bytesTotal = device->size();
    }
}

void QFtpDTP::writeData()
{
    if (m_finishedWriting)
        return;
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        fail(tr("The data connection closed before the upload started"));
        return;
    }
    m_writing = true;
    if (m_tls && !m_socket->isEncrypted()) {
        m_waitForEncryption = true;
        return;
    }
    if (!m_hasSource) {
        fail(tr("There is nothing to upload"));
        return;
    }
    if (m_byteSource) {
        if (m_data.isEmpty())
            emit dataTransferProgress(0, m_bytesTotal);
        else
            m_socket->write(m_data);
        finishWriting();
        return;
    }

    if (!m_device) {
        fail(tr("The source of the upload went away"));
        return;
    }
    m_writeMore = false;
    QByteArray block(int(BlockSize), Qt::Uninitialized);
    const qint64 count = m_device->read(block.data(), BlockSize);
    if (count > 0) {
        block.truncate(int(count));
        m_writeMore = true;
        m_socket->write(block);
        return;
    }
    if (m_device->isSequential()) {
        // A pipe-like source has ended when it says so; an empty read only means "not yet".
        if (count == 0 && !m_deviceFinished && m_device->isOpen())
            return;
    } else if (count < 0 || !m_device->atEnd()) {
        // A file that cannot be read must not reach the server as a shorter file.
        fail(tr("Reading the local data failed: %1").arg(m_device->errorString()));
        return;
    }
    if (m_bytesDone == 0)
        emit dataTransferProgress(0, m_bytesTotal);
    finishWriting();
}

void QFtpDTP::finishWriting()
{
    m_finishedWriting = true;
    m_writeMore = false;
    dropSource();
    // disconnectFromHost sends what is buffered first; the server sees the end of the file
    // when the connection closes.
    m_socket->disconnectFromHost();
}

void QFtpDTP::socketConnected()
{
    m_bytesDone = 0;
    emit connectState(CsConnected);
}

void QFtpDTP::socketError()
{
    const auto error = m_socket->error();
    if (m_socket->state() != QAbstractSocket::ConnectedState && !m_writing) {
        if (error == QAbstractSocket::HostNotFoundError) {
            emit connectState(CsHostNotFound);
            return;
        }
        if (error == QAbstractSocket::ConnectionRefusedError) {
            emit connectState(CsConnectionRefused);
            return;
        }
        if (error == QAbstractSocket::RemoteHostClosedError)
            return; // disconnected() follows
        fail(tr("The data connection failed: %1").arg(m_socket->errorString()));
        return;
    }
    if (m_writing)
        m_brokenWhileWriting = true;
    if (error == QAbstractSocket::RemoteHostClosedError && !m_writing
        && m_socket->state() == QAbstractSocket::ConnectedState) {
        // The server ended its TLS side after a listing and waits for ours.
        m_socket->disconnectFromHost();
        return;
    }
    if (error == QAbstractSocket::RemoteHostClosedError)
        return; // disconnected() follows and fails the upload
    if (m_writing && !m_finishedWriting)
        fail(tr("The data connection failed: %1").arg(m_socket->errorString()));
}

void QFtpDTP::socketReadyRead()
{
    if (m_writing)
        return; // an upload expects nothing back
    m_received += m_socket->readAll();
    if (m_received.size() > MaxReceived) {
        m_received.clear();
        fail(tr("The server sent more than %1 MiB of listing").arg(MaxReceived >> 20));
    }
}

void QFtpDTP::socketDisconnected()
{
    if (!m_writing && m_socket->bytesAvailable() > 0)
        socketReadyRead();
    // Only a close that we started after the last byte means the server has the whole file.
    if (m_writing && (!m_finishedWriting || m_brokenWhileWriting)) {
        fail(tr("The data connection closed before all data was sent"));
        return;
    }
    dropSource();
    m_writing = false;
    emit connectState(CsClosed);
}

void QFtpDTP::socketBytesWritten(qint64 bytes)
{
    m_bytesDone += bytes;
    emit dataTransferProgress(m_bytesDone, m_bytesTotal);
    if (m_writeMore && m_socket && m_socket->bytesToWrite() == 0)
        writeData();
}

void QFtpDTP::dropSource()
{
    if (m_device)
        m_device->disconnect(this);
    m_device = nullptr;
    m_data.clear();
    m_hasSource = false;
}

void QFtpDTP::fail(const QString &text)
{
    abortConnection();
    emit failed(text);
}

} // namespace Lumarail
