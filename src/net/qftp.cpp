#include "net/qftp.h"

#include "net/qftp_p.h"
#include "net/qftpdtp.h"
#include "net/qftppi.h"

#include <QIODevice>
#include <QPointer>
#include <QtDebug>

namespace Lumarail {

// RFC 959 (4.1, 5.3) ends every command at the Telnet end-of-line, CR LF, and RFC 854 gives
// byte 255 (IAC) a meaning of its own. A control character inside a name, path, user name or
// password would end the command early or smuggle in a second one; such an argument never
// reaches the wire.
static QString checkArgument(const QString &value, const QString &what)
{
    for (const QChar c : value) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0))
            return QFtp::tr("The %1 contains a line break or another control character").arg(what);
    }
    return QString();
}

// Characters outside Latin-1 (and byte 255, IAC) can only be sent as UTF-8 (RFC 2640), which
// takes a server that announces it; the text says why the command cannot go to any other.
static QString checkLatin1(const QString &value, const QString &what)
{
    for (const QChar c : value) {
        if (c.unicode() >= 0xff)
            return QFtp::tr("The %1 \"%2\" has characters outside Latin-1, and the server does "
                            "not announce UTF-8 (FEAT), so it cannot be sent")
                .arg(what, value);
    }
    return QString();
}

// User names and passwords go before the server has said whether it takes UTF-8.
static QString checkLoginArgument(const QString &value, const QString &what)
{
    const QString rejection = checkArgument(value, what);
    if (!rejection.isEmpty())
        return rejection;
    for (const QChar c : value) {
        if (c.unicode() >= 0xff)
            return QFtp::tr("The %1 contains characters that FTP cannot send").arg(what);
    }
    return QString();
}

// A server's reply ends up in messages on a terminal or in a dialog: its control characters
// (escape sequences could rewrite what the user sees) and bidirectional controls are
// replaced; its line breaks stay.
static QString displayText(QString text)
{
    for (int i = 0; i < text.size(); ++i) {
        const ushort u = text.at(i).unicode();
        const bool lineBreak = u == '\n'
            || (u == '\r' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'));
        if ((u < 0x20 && !lineBreak) || (u >= 0x7f && u < 0xa0) || u == 0x061c || u == 0x200e
            || u == 0x200f || (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069))
            text[i] = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

static QString typeLine(QFtp::TransferType type)
{
    return type == QFtp::Binary ? QStringLiteral("TYPE I\r\n") : QStringLiteral("TYPE A\r\n");
}

QFtpPrivate::QFtpPrivate(QFtp *q)
    : q(q)
    , pi(new QFtpPI(q))
    , m_errorString(QFtp::tr("Unknown error"))
{
    QObject::connect(
        pi, &QFtpPI::finished, q, [this](const QString &text) { _q_piFinished(text); });
    QObject::connect(
        pi, &QFtpPI::error, q, [this](int kind, const QString &text) { _q_piError(kind, text); });
    QObject::connect(pi, &QFtpPI::connectState, q, [this](int state) { _q_piConnectState(state); });
    QObject::connect(pi->dtp(), &QFtpDTP::dataTransferProgress, q, &QFtp::dataTransferProgress);
}

QFtpPrivate::~QFtpPrivate()
{
    // The interpreter goes first, so none of its reports reaches a half-destroyed queue.
    pi->disconnect(q);
    pi->dtp()->disconnect(q);
    if (!m_pending.empty())
        pi->abortAndDrop();
    delete pi;
}

int QFtpPrivate::addCommand(std::unique_ptr<QFtpCommand> command)
{
    const int id = command->id();
    const bool wasEmpty = m_pending.empty();
    m_pending.push_back(std::move(command));
    // Never start inside the caller: it may queue more commands, or be inside a signal of ours.
    if (wasEmpty)
        QMetaObject::invokeMethod(
            q, [this] { _q_startNextCommand(); }, Qt::QueuedConnection);
    return id;
}

void QFtpPrivate::_q_startNextCommand()
{
    if (m_running || m_pending.empty())
        return;
    QFtpCommand *command = head();
    m_running = true;
    m_error = QFtp::NoError;
    m_errorString = QStringLiteral("Unknown error");
    pi->dtp()->clearData();

    QPointer<QFtp> guard(q);
    emit q->commandStarted(command->id());
    if (!guard || head() != command)
        return;

    if (!command->rejection.isEmpty()) {
        _q_piError(QFtp::InvalidArgument, command->rejection);
        return;
    }
    if (!command->needsUtf8.isEmpty() && !pi->isUtf8()) {
        _q_piError(QFtp::InvalidArgument, command->needsUtf8);
        return;
    }

    switch (command->kind()) {
    case QFtp::ConnectToHost:
        pi->connectToHost(
            command->rawLines().value(0), quint16(command->rawLines().value(1).toUInt()));
        return;
    case QFtp::Close:
        m_state = QFtp::Closing;
        emit q->stateChanged(m_state);
        if (!guard)
            return;
        break;
    case QFtp::Put:
        if (command->isByteSource()) {
            pi->dtp()->setData(command->data());
        } else {
            QIODevice *device = command->device();
            if (!device || (!device->isOpen() && !device->open(QIODevice::ReadOnly))
                || !device->isReadable()) {
                // Sending STOR without a source would leave an empty file on the server.
                _q_piError(QFtp::UnknownError, QFtp::tr("The data to upload cannot be read"));
                return;
            }
            pi->dtp()->setDevice(device);
        }
        emit q->dataTransferProgress(0, pi->dtp()->bytesTotal());
        if (!guard)
            return;
        break;
    default:
        break;
    }
    pi->sendCommands(command->rawLines());
}

void QFtpPrivate::_q_piFinished(const QString &)
{
    if (!m_running)
        return;
    if (head()->kind() == QFtp::Close && m_state != QFtp::Unconnected) {
        // The command ends when the connection is gone; after the reply to QUIT we close our
        // side ourselves rather than wait for a server that may keep it open.
        m_closeWaiting = true;
        pi->closeConnection();
        return;
    }
    finishHead(false);
}

void QFtpPrivate::_q_piError(int kind, const QString &serverText)
{
    const QString text = displayText(serverText);
    if (!m_running) {
        qWarning("QFtpPrivate::_q_piError was called without pending command!");
        return;
    }
    QFtpCommand *command = head();
    // Servers that do not need ALLO may refuse it (RFC 959 4.1.3); the upload goes on.
    if (command->kind() == QFtp::Put && pi->currentCommand().startsWith(QLatin1String("ALLO ")))
        return;
    // Nor does a login fail on a server that knows no FEAT or OPTS: it keeps Latin-1.
    if (command->kind() == QFtp::Login
        && (pi->currentCommand().startsWith(QLatin1String("FEAT"))
            || pi->currentCommand().startsWith(QLatin1String("OPTS UTF8"))))
        return;

    m_error = QFtp::Error(kind);
    switch (command->kind()) {
    case QFtp::ConnectToHost:
        m_errorString = QStringLiteral("Connecting to host failed:\n%1").arg(text);
        break;
    case QFtp::Login:
        m_errorString = QStringLiteral("Login failed:\n%1").arg(text);
        break;
    case QFtp::Cd:
        m_errorString = QStringLiteral("Changing directory failed:\n%1").arg(text);
        break;
    case QFtp::Put:
        m_errorString = QStringLiteral("Uploading file failed:\n%1").arg(text);
        break;
    case QFtp::Mkdir:
        m_errorString = QStringLiteral("Creating directory failed:\n%1").arg(text);
        break;
    case QFtp::List:
        m_errorString = QStringLiteral("Listing directory failed:\n%1").arg(text);
        break;
    default:
        m_errorString = text;
        break;
    }

    pi->clearPendingCommands();
    if (command->kind() == QFtp::Close) {
        m_closeWaiting = false;
        if (pi->isConnected())
            pi->closeConnection();
        if (!pi->isConnected() && m_state == QFtp::Closing)
            m_state = QFtp::Unconnected;
    }
    dropQueued();
    finishHead(true);
}

void QFtpPrivate::_q_piConnectState(int state)
{
    m_state = QFtp::State(state);
    QPointer<QFtp> guard(q);
    emit q->stateChanged(state);
    if (!guard)
        return;
    if (state == QFtp::Unconnected && m_closeWaiting) {
        m_closeWaiting = false;
        if (m_running)
            finishHead(false);
    }
}

void QFtpPrivate::finishHead(bool error)
{
    const int id = head()->id();
    if (head()->kind() == QFtp::List)
        m_listing = error ? QByteArray() : pi->dtp()->receivedData();
    QPointer<QFtp> guard(q);
    emit q->commandFinished(id, error);
    if (!guard)
        return;
    m_running = false;
    if (!m_pending.empty() && m_pending.front()->id() == id)
        m_pending.pop_front();
    if (m_pending.empty())
        emit q->done(error);
    else
        _q_startNextCommand();
}

void QFtpPrivate::dropQueued()
{
    if (m_pending.size() > 1)
        m_pending.erase(m_pending.begin() + 1, m_pending.end());
}

QFtp::QFtp(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<QFtpPrivate>(this))
{}

QFtp::~QFtp() = default;

int QFtp::connectToHost(const QString &host, quint16 port)
{
    auto command
        = std::make_unique<QFtpCommand>(ConnectToHost, QStringList { host, QString::number(port) });
    return d->addCommand(std::move(command));
}

int QFtp::login(const QString &user, const QString &password)
{
    const QString name = user.isNull() ? QStringLiteral("anonymous") : user;
    const QString secret = password.isNull() ? QStringLiteral("anonymous@") : password;
    // FEAT tells whether the server takes UTF-8 paths (RFC 2640); see QFtpPI.
    auto command = std::make_unique<QFtpCommand>(Login,
        QStringList { QStringLiteral("USER ") + name + QStringLiteral("\r\n"),
            QStringLiteral("PASS ") + secret + QStringLiteral("\r\n"),
            QStringLiteral("FEAT\r\n") });
    command->rejection = checkLoginArgument(name, tr("user name"));
    if (command->rejection.isEmpty())
        command->rejection = checkLoginArgument(secret, tr("password"));
    return d->addCommand(std::move(command));
}

int QFtp::close()
{
    return d->addCommand(
        std::make_unique<QFtpCommand>(Close, QStringList { QStringLiteral("QUIT\r\n") }));
}

int QFtp::cd(const QString &dir)
{
    auto command = std::make_unique<QFtpCommand>(
        Cd, QStringList { QStringLiteral("CWD ") + dir + QStringLiteral("\r\n") });
    command->rejection = checkArgument(dir, tr("path"));
    command->needsUtf8 = checkLatin1(dir, tr("path"));
    return d->addCommand(std::move(command));
}

int QFtp::mkdir(const QString &dir)
{
    auto command = std::make_unique<QFtpCommand>(
        Mkdir, QStringList { QStringLiteral("MKD ") + dir + QStringLiteral("\r\n") });
    command->rejection = checkArgument(dir, tr("path"));
    command->needsUtf8 = checkLatin1(dir, tr("path"));
    return d->addCommand(std::move(command));
}

int QFtp::put(const QByteArray &data, const QString &file, TransferType type)
{
    const QStringList lines { typeLine(type), QStringLiteral("PASV\r\n"),
        QStringLiteral("ALLO %1\r\n").arg(data.size()),
        QStringLiteral("STOR ") + file + QStringLiteral("\r\n") };
    auto command = std::make_unique<QFtpCommand>(Put, lines, data);
    command->rejection = checkArgument(file, tr("file name"));
    command->needsUtf8 = checkLatin1(file, tr("file name"));
    return d->addCommand(std::move(command));
}

int QFtp::put(QIODevice *device, const QString &file, TransferType type)
{
    QStringList lines { typeLine(type), QStringLiteral("PASV\r\n") };
    if (device && !device->isSequential())
        lines << QStringLiteral("ALLO %1\r\n").arg(device->size());
    lines << QStringLiteral("STOR ") + file + QStringLiteral("\r\n");
    auto command = std::make_unique<QFtpCommand>(Put, lines, device);
    command->rejection = checkArgument(file, tr("file name"));
    command->needsUtf8 = checkLatin1(file, tr("file name"));
    return d->addCommand(std::move(command));
}

int QFtp::list(const QString &dir)
{
    const QStringList lines { typeLine(Ascii), QStringLiteral("PASV\r\n"),
        dir.isEmpty() ? QStringLiteral("NLST\r\n")
                      : QStringLiteral("NLST ") + dir + QStringLiteral("\r\n") };
    auto command = std::make_unique<QFtpCommand>(List, lines);
    command->rejection = checkArgument(dir, tr("path"));
    command->needsUtf8 = checkLatin1(dir, tr("path"));
    return d->addCommand(std::move(command));
}

QStringList QFtp::listing() const
{
    QStringList names;
    const QList<QByteArray> lines = d->m_listing.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Some servers answer with paths; the name is what follows the last slash.
        const QString name = QString::fromUtf8(line).section(QLatin1Char('/'), -1);
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

QFtp::State QFtp::state() const
{
    return d->m_state;
}

QFtp::Error QFtp::error() const
{
    return d->m_error;
}

QString QFtp::errorString() const
{
    return d->m_errorString;
}

QFtp::Command QFtp::currentCommand() const
{
    return d->m_running && d->head() ? d->head()->kind() : None;
}

bool QFtp::hasPendingCommands() const
{
    return d->m_pending.size() > (d->m_running ? 1u : 0u);
}

void QFtp::clearPendingCommands()
{
    d->dropQueued();
}

void QFtp::setTls(bool tls)
{
    d->pi->setTls(tls);
}

bool QFtp::isTls() const
{
    return d->pi->isTls();
}

void QFtp::setTrustedFingerprint(const QByteArray &digest)
{
    d->pi->setTrustedFingerprint(digest);
}

QByteArray QFtp::peerFingerprint() const
{
    return d->pi->peerFingerprint();
}

void QFtp::abort()
{
    d->m_pending.clear();
    d->m_running = false;
    d->m_closeWaiting = false;
    d->pi->abortAndDrop();
    d->m_state = Unconnected;
}

void QFtp::setReplyTimeout(int msecs)
{
    d->pi->setReplyTimeout(msecs);
}

void QFtp::setTransferTimeout(int msecs)
{
    d->pi->setTransferTimeout(msecs);
}

} // namespace Lumarail
