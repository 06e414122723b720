/*
 * Runs the FTP control connection over one TLS-capable socket and drives the data connections
 * through a QFtpDTP it owns. Command lines are taken one at a time from m_pendingCommands,
 * written, and their replies, possibly spread over several lines, are parsed in readyRead() and
 * turned into a reply state by processReply(). That state decides whether the next line goes out,
 * an error is emitted, or the batch ends with finished(). A session starts with connectToHost():
 * the greeting, then optionally AUTH TLS, the handshake and PBSZ/PROT, before finished() reports
 * the connection. One single-shot timer guards every wait, and m_generation lets a reply's
 * follow-up notice that a handler has reset everything meanwhile.
 */
#include "net/qftppi.h"

#include "net/fingerprint.h"
#include "net/qftp.h"
#include "net/qftpdtp.h"

#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>

namespace Lumarail {

// Formats milliseconds as seconds with up to three significant digits, e.g. 30000 gives "30" and
// 1500 gives "1.5".
static QString seconds(int msecs)
{
    return QString::number(msecs / 1000.0, 'g', 3);
}

// A reply line starts with three digits, the first 1 to 5 and the second 0 to 5: "220 ready"
// passes, "600 x" and "2a0" do not. Used both to start a reply and to spot its closing line.
static bool isReplyStart(const QString &line)
{
    return line.size() >= 3 && line.at(0) >= QLatin1Char('1') && line.at(0) <= QLatin1Char('5')
        && line.at(1) >= QLatin1Char('0') && line.at(1) <= QLatin1Char('5')
        && line.at(2) >= QLatin1Char('0') && line.at(2) <= QLatin1Char('9');
}

// Strips one trailing CR LF or bare LF; only the closing line of a reply goes through it, so
// continuation lines keep their breaks and FEAT can split on them.
static QString chopLineBreak(QString text)
{
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    else if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

// The socket and the DTP are children of this object. Progress on the data connection restarts the
// transfer timer only while a transfer runs, so a slow upload lives as long as bytes keep moving.
QFtpPI::QFtpPI(QObject *parent)
    : QObject(parent)
    , m_socket(new QSslSocket(this))
    , m_dtp(new QFtpDTP(this))
{
    m_socket->setObjectName(QStringLiteral("QFtpPI_socket"));
    connect(m_socket, &QTcpSocket::hostFound, this, &QFtpPI::hostFound);
    connect(m_socket, &QTcpSocket::connected, this, &QFtpPI::connected);
    connect(m_socket, &QTcpSocket::disconnected, this, &QFtpPI::disconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &QFtpPI::socketError);
    connect(m_socket, &QTcpSocket::readyRead, this, &QFtpPI::readyRead);
    connect(m_socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), this,
        &QFtpPI::sslErrors);
    connect(m_socket, &QSslSocket::encrypted, this, &QFtpPI::encrypted);
    connect(m_dtp, &QFtpDTP::connectState, this, &QFtpPI::dtpConnectState);
    connect(m_dtp, &QFtpDTP::failed, this, &QFtpPI::dtpFailed);
    connect(m_dtp, &QFtpDTP::dataTransferProgress, this, [this] {
        if (m_transferring)
            armTimer(m_transferTimeout);
    });
    // One timer serves the reply, handshake, connect and transfer time-outs; armTimer() restarts
    // it with whichever limit applies, and timedOut() tells them apart by the current flags.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QFtpPI::timedOut);
}

// Signals are cut before the abort, so the aborting socket cannot call back into an object being
// destroyed.
QFtpPI::~QFtpPI()
{
    m_timer.stop();
    m_dtp->disconnect(this);
    m_socket->disconnect(this);
    m_socket->abort();
}

// Resets everything per session: extended passive is allowed again, UTF-8 stays off until FEAT
// offers it, and the last fingerprint and certificate error are forgotten. An old connection is
// aborted with its signals blocked so it reports no disconnect.
void QFtpPI::connectToHost(const QString &host, quint16 port)
{
    resetCommandState();
    m_extendedPassive = true;
    m_utf8 = false;
    if (m_socket->state() != QAbstractSocket::UnconnectedState) {
        const QSignalBlocker blocker(m_socket);
        m_socket->abort();
    }
    m_inReply = false;
    m_replyText.clear();
    m_connecting = true;
    m_tlsStage = TlsStage::Off;
    m_hostName = host;
    m_peerFingerprint.clear();
    m_certificateErrorKind = 0;
    m_certificateError.clear();
    // Only the configuration is set here; the handshake itself waits until the server answers AUTH
    // TLS with 234.
    if (m_tls) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        // The data connections resume this session; servers such as vsftpd insist on it.
        config.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
        // TLS 1.3 servers send session tickets after the handshake; one that reaches a data
        // connection we are closing after the last byte makes our side reset it, and the
        // server may lose the end of the file. TLS 1.2 sends nothing unasked.
        config.setProtocol(QSsl::TlsV1_2);
        m_socket->setSslConfiguration(config);
        m_socket->setPeerVerifyName(host);
    }
    emit connectState(QFtp::HostLookup);
    armTimer(m_replyTimeout);
    m_socket->connectToHost(host, port);
}

// Returns false only when an earlier batch is still queued. With no connection, or while a reply
// is still outstanding, the batch is refused through error(NotConnected) and true is returned, so
// the caller knows the call was handled.
bool QFtpPI::sendCommands(const QStringList &lines)
{
    if (!m_pendingCommands.isEmpty())
        return false;
    if (m_socket->state() != QAbstractSocket::ConnectedState || m_replyState != ReplyState::Idle) {
        emit error(QFtp::NotConnected, tr("Not connected"));
        return true;
    }
    m_pendingCommands = lines;
    startNextCmd();
    return true;
}

void QFtpPI::clearPendingCommands()
{
    resetCommandState();
}

// A graceful close: disconnected() follows and reports the end of the session.
void QFtpPI::closeConnection()
{
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->disconnectFromHost();
}

// Writes and flushes ABOR before the abort; with signals blocked and no connectState() emitted
// here, the caller hears nothing from this.
void QFtpPI::abortAndDrop()
{
    resetCommandState();
    const QSignalBlocker blocker(m_socket);
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        m_socket->write("ABOR\r\n");
        m_socket->flush();
    }
    m_socket->abort();
    m_replyState = ReplyState::Idle;
    m_connecting = false;
    m_inReply = false;
    m_replyText.clear();
}

bool QFtpPI::isConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void QFtpPI::hostFound()
{
    emit connectState(QFtp::Connecting);
}

// From now on the first reply is the greeting, not an answer to a command. Low delay turns off
// Nagle's algorithm so short command lines leave at once.
void QFtpPI::connected()
{
    m_replyState = ReplyState::Greeting;
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    emit connectState(QFtp::Connected);
}

// quitting and busy are read before resetCommandState() clears the current command. The QPointer
// catches a receiver of finished() that deletes this object.
void QFtpPI::disconnected()
{
    const bool quitting = m_currentCmd.startsWith(QLatin1String("QUIT"));
    const bool busy = isBusy();
    resetCommandState();
    m_replyState = ReplyState::Idle;
    m_connecting = false;
    m_inReply = false;
    m_replyText.clear();
    m_socket->close();
    QPointer<QFtpPI> self(this);
    // A server may hang up in answer to QUIT before its reply reaches us; that still ends
    // the session as asked.
    if (quitting)
        emit finished(tr("Connection closed"));
    if (!self)
        return;
    emit connectState(QFtp::Unconnected);
    if (self && busy && !quitting)
        emit error(QFtp::NotConnected, tr("Connection closed"));
}

// A certificate error recorded by sslErrors() wins over the socket's own error, so the user gets
// the fingerprint text rather than a bare handshake failure. Errors are only emitted while busy;
// an idle drop is reported through connectState() alone.
void QFtpPI::socketError()
{
    QString text;
    int kind = QFtp::ConnectionRefused;
    if (!m_certificateError.isEmpty()) {
        const bool busy = isBusy();
        kind = m_certificateErrorKind;
        text = m_certificateError;
        dropConnection();
        if (busy)
            emit error(kind, text);
        return;
    }
    switch (m_socket->error()) {
    case QAbstractSocket::HostNotFoundError:
        kind = QFtp::HostNotFound;
        text = tr("Host %1 not found").arg(peerName());
        break;
    case QAbstractSocket::ConnectionRefusedError:
        text = tr("Connection refused to host %1").arg(peerName());
        break;
    case QAbstractSocket::SocketTimeoutError:
        text = tr("Connection timed out to host %1").arg(peerName());
        break;
    case QAbstractSocket::RemoteHostClosedError:
        // disconnected() follows while the socket was up; otherwise nothing else will come.
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            return;
        text = tr("Connection closed");
        kind = QFtp::NotConnected;
        break;
    default:
        text = tr("Connection to host %1 failed: %2").arg(peerName(), m_socket->errorString());
        break;
    }
    const bool busy = isBusy();
    dropConnection();
    if (busy)
        emit error(kind, text);
}

// Handles only complete lines, and stops while a reply waits for the data connection to close; the
// unread lines stay in the socket and dtpConnectState() calls this again afterwards.
void QFtpPI::readyRead()
{
    QPointer<QFtpPI> self(this);
    while (self && !m_waitForDtpClose) {
        if (!m_socket->canReadLine()) {
            // A server that never ends its line would otherwise fill our memory.
            if (m_socket->bytesAvailable() > MaxReplyLine)
                overlongReply();
            return;
        }
        // A line that lacks its newline within the limit is treated as overlong and ends the
        // session.
        QByteArray raw = m_socket->readLine(MaxReplyLine + 1);
        if (!raw.endsWith('\n')) {
            overlongReply();
            return;
        }
        // Anything after a NUL byte is dropped before decoding.
        const int nul = raw.indexOf('\0');
        if (nul >= 0)
            raw.truncate(nul);
        // The decoding follows m_utf8, which only FEAT can switch on for this session.
        const QString line = m_utf8 ? QString::fromUtf8(raw) : QString::fromLatin1(raw);

        if (!m_inReply) {
            // Not a reply: drop it but go on with what follows, which may be a real reply.
            if (!isReplyStart(line))
                continue;
            // The three digits of the reply code are kept as numbers 0 to 9 for processReply().
            for (int i = 0; i < 3; ++i)
                m_replyCode[i] = line.at(i).unicode() - '0';
            m_inReply = true;
            m_replyText.clear();
        }

        // A line with the same code and a space, CR, LF or nothing after it closes the reply; the
        // same code and "-" continues it; anything else is appended whole. Example: "230-Hi\r\n",
        // " more\r\n", "230 Done\r\n" give the text "Hi\r\n more\r\nDone".
        const QString code = line.left(3);
        const bool sameCode = isReplyStart(line) && code.at(0).unicode() - '0' == m_replyCode[0]
            && code.at(1).unicode() - '0' == m_replyCode[1]
            && code.at(2).unicode() - '0' == m_replyCode[2];
        const QChar fourth = line.size() > 3 ? line.at(3) : QLatin1Char('\n');
        if (sameCode && fourth != QLatin1Char('-')
            && (fourth == QLatin1Char(' ') || fourth == QLatin1Char('\r')
                || fourth == QLatin1Char('\n'))) {
            m_replyText += chopLineBreak(line.mid(4));
            m_inReply = false;
            // False means the reply is held until the data connection closes, so its text must
            // survive for the later processReply().
            if (processReply() && self)
                m_replyText.clear();
        } else if (sameCode && fourth == QLatin1Char('-')) {
            m_replyText += line.mid(4);
        } else {
            m_replyText += line;
        }
        // Nor may an endless run of continuation lines (a greeting that never ends).
        if (m_inReply && m_replyText.size() > MaxReplyText) {
            overlongReply();
            return;
        }
    }
}

void QFtpPI::overlongReply()
{
    failConnect(QFtp::UnknownError, tr("The server sent an overlong reply"));
}

// dropConnection() emits connectState(), whose receiver may delete this object; the QPointer keeps
// the error from being emitted from a dead object.
void QFtpPI::failConnect(int kind, const QString &text)
{
    const bool busy = isBusy();
    QPointer<QFtpPI> self(this);
    dropConnection();
    if (self && busy)
        emit error(kind, text);
}

// peerCertificate() can still be null here, so the first error's certificate is used. With a
// confirmed digest, a match overrides every error and a mismatch stores a ChangedCertificate text;
// otherwise the deduplicated reasons and the fingerprint form an UnknownCertificate text. Errors
// left unignored make the handshake fail, and socketError() then reports the stored text.
void QFtpPI::sslErrors(const QList<QSslError> &errors)
{
    QSslCertificate certificate = m_socket->peerCertificate();
    if (certificate.isNull() && !errors.isEmpty())
        certificate = errors.first().certificate();
    m_peerFingerprint
        = certificate.isNull() ? QByteArray() : certificate.digest(QCryptographicHash::Sha256);
    if (!m_trusted.isEmpty()) {
        // A certificate the user confirmed, whoever signed it and whatever name it bears.
        if (m_peerFingerprint == m_trusted) {
            m_socket->ignoreSslErrors();
            return;
        }
        m_certificateErrorKind = QFtp::ChangedCertificate;
        m_certificateError = changedCertificateText();
        return;
    }
    QStringList reasons;
    for (const QSslError &e : errors)
        reasons << e.errorString();
    reasons.removeDuplicates();
    m_certificateErrorKind = QFtp::UnknownCertificate;
    m_certificateError
        = tr("The server's certificate is not trusted by this system (%1). Its SHA-256 "
             "fingerprint is %2; connect only after you have confirmed it with the server's "
             "owner.")
              .arg(reasons.join(QStringLiteral("; ")), formatFingerprint(m_peerFingerprint));
}

QString QFtpPI::changedCertificateText() const
{
    return tr("The server's certificate has changed: its SHA-256 fingerprint is now %1, but %2 "
              "was confirmed. The connection was refused; confirm the new fingerprint only if "
              "the server's owner expects the change.")
        .arg(formatFingerprint(m_peerFingerprint), formatFingerprint(m_trusted));
}

// Also runs after a handshake that only the system's authorities approved, so a confirmed
// fingerprint is still enforced.
void QFtpPI::encrypted()
{
    m_peerFingerprint = m_socket->peerCertificate().digest(QCryptographicHash::Sha256);
    // A confirmed certificate is kept even when a newer one would pass the system's check.
    if (!m_trusted.isEmpty() && m_peerFingerprint != m_trusted) {
        failConnect(QFtp::ChangedCertificate, changedCertificateText());
        return;
    }
    // Only the handshake after AUTH TLS goes on to PBSZ 0 and PROT P, which asks the server to
    // encrypt the data connections too.
    if (m_tlsStage != TlsStage::Handshake)
        return;
    m_tlsStage = TlsStage::Protect;
    m_pendingCommands = QStringList { QStringLiteral("PBSZ 0\r\n"), QStringLiteral("PROT P\r\n") };
    startNextCmd();
}

bool QFtpPI::processReply()
{
    // The code as a number, e.g. digits 2, 2, 7 give 227.
    const int code = 100 * m_replyCode[0] + 10 * m_replyCode[1] + m_replyCode[2];

    // The server may confirm the upload before our side of the data connection has closed;
    // the reply waits until it has.
    if ((code == 226 || (code == 250 && m_currentCmd.startsWith(QLatin1String("RETR"))))
        && m_dtp->isSocketOpen()) {
        m_waitForDtpClose = true;
        return false;
    }

    // RFC 959 4.2: 421 means the server is closing the control connection, whatever was asked.
    if (code == 421
        || (m_replyState == ReplyState::Greeting && m_replyCode[0] != 1 && m_replyCode[0] != 2)) {
        const QString text = m_replyText;
        const bool busy = isBusy();
        QPointer<QFtpPI> self(this);
        dropConnection();
        if (self && busy)
            emit error(QFtp::UnknownError, text);
        return true;
    }

    ReplyState newState;
    switch (m_replyState) {
    case ReplyState::Greeting:
        // A preliminary greeting such as 120 announces another one, which is awaited.
        if (m_replyCode[0] == 1)
            return true;
        m_replyState = ReplyState::Idle;
        if (m_tls) {
            m_tlsStage = TlsStage::Auth;
            m_pendingCommands = QStringList { QStringLiteral("AUTH TLS\r\n") };
            startNextCmd();
            return true;
        }
        m_connecting = false;
        m_timer.stop();
        emit finished(tr("Connected to host %1").arg(peerName()));
        return true;
    case ReplyState::Waiting:
        // While AUTH TLS is answered, only 234 goes on; the command is cleared and the state set
        // Idle during the handshake, so any reply arriving meanwhile counts as not asked for.
        if (m_tlsStage == TlsStage::Auth) {
            if (m_replyCode[0] == 1)
                return true;
            if (code != 234) {
                // Never go on in clear text: the user chose an encrypted connection.
                failConnect(QFtp::TlsRefused,
                    tr("The server does not offer TLS, so nothing more was sent (it answered: "
                       "%1 %2)")
                        .arg(code)
                        .arg(m_replyText));
                return true;
            }
            m_tlsStage = TlsStage::Handshake;
            m_currentCmd.clear();
            m_replyState = ReplyState::Idle;
            armTimer(m_replyTimeout);
            m_socket->startClientEncryption();
            return true;
        }
        // 202 means the command had no effect and counts as a failure. The table maps the first
        // digit: 1xx waits for the final reply, 2xx succeeds, 3xx asks for the next line (331
        // after USER lets PASS go out), 4xx and 5xx fail.
        if (code == 202) {
            newState = ReplyState::Failure;
        } else {
            static const ReplyState byFirstDigit[] = { ReplyState::Waiting, ReplyState::Success,
                ReplyState::Idle, ReplyState::Failure, ReplyState::Failure };
            newState = byFirstDigit[m_replyCode[0] - 1];
        }
        break;
    default:
        return true; // not asked for
    }
    m_replyState = newState;

    QPointer<QFtpPI> self(this);
    // Any signal emitted below may lead to resetCommandState(), which bumps m_generation; a
    // changed generation means this reply's follow-up must not run.
    const quint64 generation = m_generation;
    QString failureText = m_replyText;
    if (code == 227 || code == 229) {
        if (!openDataConnection(code)) {
            m_replyState = ReplyState::Failure;
            failureText = tr("The server named no usable address for the data connection:\n%1")
                              .arg(m_replyText);
        }
    } else if (code == 211 && m_currentCmd.startsWith(QLatin1String("FEAT"))) {
        // RFC 2389: one feature per line, each after a space; RFC 2640 names UTF-8 "UTF8".
        const QStringList lines = m_replyText.split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1Char(' '))
                && line.trimmed()
                        .section(QLatin1Char(' '), 0, 0)
                        .compare(QLatin1String("UTF8"), Qt::CaseInsensitive)
                    == 0) {
                m_utf8 = true;
                // Some servers only switch when asked; the others answer that they always do.
                m_pendingCommands.prepend(QStringLiteral("OPTS UTF8 ON\r\n"));
                break;
            }
        }
    } else if (code == 230) {
        if (m_currentCmd.startsWith(QLatin1String("USER ")) && !m_pendingCommands.isEmpty()
            && m_pendingCommands.first().startsWith(QLatin1String("PASS ")))
            m_pendingCommands.removeFirst();
        emit connectState(QFtp::LoggedIn);
    } else if (m_replyCode[0] == 1 && m_currentCmd.startsWith(QLatin1String("STOR "))) {
        m_transferring = true;
        armTimer(m_transferTimeout);
        m_dtp->startTls();
        m_dtp->writeData();
    } else if (m_replyCode[0] == 1 && m_currentCmd.startsWith(QLatin1String("NLST"))) {
        m_transferring = true;
        armTimer(m_transferTimeout);
        m_dtp->startTls();
    }
    if (!self || generation != m_generation)
        return true;

    // Success and Idle send the next line; Waiting keeps the reply timer unless a transfer has its
    // own timer running.
    switch (m_replyState) {
    case ReplyState::Success:
        m_replyState = ReplyState::Idle;
        startNextCmd();
        break;
    case ReplyState::Idle:
        startNextCmd();
        break;
    case ReplyState::Waiting:
        if (!m_transferring)
            armTimer(m_replyTimeout);
        break;
    case ReplyState::Failure:
        // A refused PBSZ or PROT P ends the session rather than sending files in clear text.
        if (m_tlsStage == TlsStage::Protect) {
            failConnect(QFtp::TlsRefused,
                tr("The server refused to encrypt the data connections: %1").arg(failureText));
            return true;
        }
        // A refused EPSV switches this session to PASV for good and retries with it at once.
        if (m_currentCmd.startsWith(QLatin1String("EPSV"))) {
            m_extendedPassive = false;
            m_pendingCommands.prepend(QStringLiteral("PASV\r\n"));
        } else {
            emit error(QFtp::UnknownError, failureText);
            if (!self || generation != m_generation)
                return true;
        }
        // If a handler of error() has already sent a new command the state is Waiting and nothing
        // more is started here.
        if (m_replyState != ReplyState::Waiting) {
            m_replyState = ReplyState::Idle;
            startNextCmd();
        }
        break;
    case ReplyState::Greeting:
        break;
    }
    return true;
}

// For 227 "(h1,h2,h3,h4,p1,p2)" the port is p1*256+p2, e.g. 195,80 gives 50000. For 229 the text
// after "(" is split on its first character: "|||50000|)" gives "", "", "", "50000", ")", and the
// fourth part is the port.
bool QFtpPI::openDataConnection(int code)
{
    int port = 0;
    if (code == 227) {
        static const QRegularExpression address(
            QStringLiteral("(\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+)"));
        const QRegularExpressionMatch match = address.match(m_replyText);
        if (!match.hasMatch())
            return false;
        for (int i = 1; i <= 6; ++i) {
            if (match.captured(i).size() > 3 || match.captured(i).toInt() > 255)
                return false;
        }
        // The address in the reply is only checked for form, never used: a server (or
        // whoever rewrites its replies) could otherwise send the files to any host. The data
        // connection goes where the control connection goes, as with EPSV.
        port = match.captured(5).toInt() * 256 + match.captured(6).toInt();
    } else {
        // RFC 2428: "(<d><d><d><port><d>)"; the host is the one of the control connection.
        const int open = m_replyText.indexOf(QLatin1Char('('));
        if (open < 0 || open + 1 >= m_replyText.size())
            return false;
        const QString rest = m_replyText.mid(open + 1);
        const QStringList parts = rest.split(rest.at(0), Qt::KeepEmptyParts);
        if (parts.size() < 4)
            return false;
        bool ok = false;
        port = parts.at(3).toInt(&ok);
        if (!ok || port > 65535)
            return false;
    }
    // A port of 0 is refused too.
    const QString host = m_socket->peerAddress().toString();
    if (port <= 0)
        return false;
    // startNextCmd() holds the next line (STOR or NLST) until the data connection reports
    // CsConnected.
    m_waitForDtpOpen = true;
    armTimer(m_transferTimeout);
    // Data connections are encrypted only after PROT P was accepted; they reuse the control
    // connection's session and must show its certificate.
    if (m_tlsStage == TlsStage::Ready)
        m_dtp->setTls(
            m_socket->sslConfiguration(), m_socket->peerCertificate(), m_socket->peerVerifyName());
    else
        m_dtp->setPlain();
    m_dtp->connectToHost(host, quint16(port));
    return true;
}

// An empty queue ends the batch: after PROT P that means the TLS setup is complete and the session
// is connected; otherwise finished() carries the last reply's text.
void QFtpPI::startNextCmd()
{
    if (m_waitForDtpOpen)
        return;
    if (m_pendingCommands.isEmpty()) {
        m_currentCmd.clear();
        m_timer.stop();
        if (m_tlsStage == TlsStage::Protect) {
            m_tlsStage = TlsStage::Ready;
            m_connecting = false;
            emit finished(tr("Connected to host %1").arg(peerName()));
            return;
        }
        emit finished(m_replyText);
        return;
    }
    QString line = m_pendingCommands.takeFirst();
    // On an IPv6 control connection PASV cannot name the address, so EPSV is sent unless the
    // server refused it earlier.
    if (line.startsWith(QLatin1String("PASV")) && m_extendedPassive
        && m_socket->localAddress().protocol() == QAbstractSocket::IPv6Protocol)
        line = QStringLiteral("EPSV\r\n");
    m_currentCmd = line;
    m_replyState = ReplyState::Waiting;
    armTimer(m_replyTimeout);
    m_socket->write(m_utf8 ? line.toUtf8() : line.toLatin1());
}

// CsClosed handles a reply held back in processReply(), then resumes reading the control lines
// left in the socket.
void QFtpPI::dtpConnectState(int state)
{
    switch (state) {
    case QFtpDTP::CsConnected:
        m_waitForDtpOpen = false;
        startNextCmd();
        break;
    case QFtpDTP::CsHostNotFound:
    case QFtpDTP::CsConnectionRefused:
        m_waitForDtpOpen = false;
        emit error(QFtp::ConnectionRefused, tr("Connection refused for data connection"));
        break;
    case QFtpDTP::CsClosed: {
        m_transferring = false;
        if (!m_waitForDtpClose) {
            if (m_replyState == ReplyState::Waiting)
                armTimer(m_replyTimeout);
            break;
        }
        m_waitForDtpClose = false;
        QPointer<QFtpPI> self(this);
        if (processReply() && self)
            m_replyText.clear();
        if (self)
            readyRead();
        break;
    }
    default:
        break;
    }
}

// Other failures, such as a broken listing, keep the session and only fail the command.
void QFtpPI::dtpFailed(const QString &text)
{
    m_waitForDtpOpen = false;
    m_transferring = false;
    if (m_currentCmd.startsWith(QLatin1String("STOR "))) {
        // The server still owes a reply to STOR that would be taken for the answer to a
        // later command; a fresh session is the only safe way on.
        QPointer<QFtpPI> self(this);
        dropConnection();
        if (self)
            emit error(QFtp::UnknownError, text);
        return;
    }
    emit error(QFtp::ConnectionRefused, text);
}

// The message names the stage in this order of precedence; each time-out while busy drops the
// whole connection.
void QFtpPI::timedOut()
{
    if (!isBusy())
        return;
    QString text;
    if (m_tlsStage == TlsStage::Handshake)
        text = tr("The TLS handshake with %1 did not finish within %2 seconds")
                   .arg(peerName(), seconds(m_replyTimeout));
    else if (m_connecting)
        text = tr("Connection timed out to host %1").arg(peerName());
    else if (m_transferring || m_waitForDtpOpen)
        text = tr("The data connection made no progress for %1 seconds")
                   .arg(seconds(m_transferTimeout));
    else
        text = tr("The server did not reply within %1 seconds").arg(seconds(m_replyTimeout));
    QPointer<QFtpPI> self(this);
    dropConnection();
    if (self)
        emit error(QFtp::ConnectionRefused, text);
}

// The abort runs with signals blocked so no disconnected() or error re-enters; the state change is
// emitted here instead.
void QFtpPI::dropConnection()
{
    resetCommandState();
    m_replyState = ReplyState::Idle;
    m_connecting = false;
    m_inReply = false;
    m_replyText.clear();
    {
        const QSignalBlocker blocker(m_socket);
        m_socket->abort();
    }
    emit connectState(QFtp::Unconnected);
}

// Bumping m_generation tells a processReply() still on the stack that its follow-up is void.
// Greeting is kept so a reset during connect still expects the greeting.
void QFtpPI::resetCommandState()
{
    ++m_generation;
    m_timer.stop();
    m_pendingCommands.clear();
    m_currentCmd.clear();
    m_dtp->abortConnection();
    m_waitForDtpOpen = false;
    m_waitForDtpClose = false;
    m_transferring = false;
    if (m_replyState != ReplyState::Greeting)
        m_replyState = ReplyState::Idle;
}

// Whether a failure concerns something the caller waits for; errors are emitted only then.
bool QFtpPI::isBusy() const
{
    return m_connecting || m_replyState == ReplyState::Greeting
        || m_replyState == ReplyState::Waiting || !m_pendingCommands.isEmpty()
        || !m_currentCmd.isEmpty() || m_waitForDtpOpen || m_waitForDtpClose;
}

QString QFtpPI::peerName() const
{
    if (!m_socket->peerName().isEmpty())
        return m_socket->peerName();
    const QString address = m_socket->peerAddress().toString();
    // The TLS socket forgets the name once its inner connection has failed.
    return address.isEmpty() ? m_hostName : address;
}

// A limit of zero or less turns the time-out off.
void QFtpPI::armTimer(int msecs)
{
    if (msecs > 0)
        m_timer.start(msecs);
    else
        m_timer.stop();
}

} // namespace Lumarail
