#include "targets/ftpfilemanager.h"

#include "net/fingerprint.h"
#include "targets/ftplocation.h"

#include <QFile>
#include <QTimer>

namespace Lumarail {

// The folder that contains path, or an empty string at the top.
static QString parentPath(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? path.left(slash) : QString();
}

// Failures that another attempt could mend; a server that refuses TLS or shows an unconfirmed
// certificate would only refuse again.
static bool worthRetrying(QFtp::Error error)
{
    return error != QFtp::UnknownCertificate && error != QFtp::ChangedCertificate
        && error != QFtp::TlsRefused;
}

FtpFileManager::FtpFileManager(const QUrl &url)
    : FtpFileManager(FtpAddress::fromServerUrl(url), url.password(QUrl::FullyDecoded))
{}

FtpFileManager::FtpFileManager(const FtpAddress &address, const QString &password)
    : m_address(address)
    , m_password(password)
{
    m_client.setTls(address.method == FtpMethod::Tls);
    m_client.setTrustedFingerprint(parseFingerprint(address.fingerprint));
    connect(&m_client, &QFtp::done, this, &FtpFileManager::done1);
    m_cancelWatch.setInterval(50);
    connect(&m_cancelWatch, &QTimer::timeout, this, &FtpFileManager::checkCancel);
}

FtpFileManager::~FtpFileManager() = default;

bool FtpFileManager::mkpath(const QString &path)
{
    QString folder = path;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    m_fullPath = folder;
    return run(MakePath);
}

bool FtpFileManager::putfile(const QString &path, const QByteArray &data)
{
    m_workPath = path;
    m_bytes = data;
    m_sourceIsBytes = true;
    const bool ok = run(PutFile);
    m_bytes.clear();
    return ok;
}

bool FtpFileManager::putfile(const QString &path, const QString &localFile)
{
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly)) {
        // Say which file could not be read instead of leaving the text of an older failure.
        m_lastError = fileError(tr("Can't open file"), localFile);
        if (m_firstFailure.isEmpty())
            m_firstFailure = m_lastError;
        return false;
    }
    m_workPath = path;
    m_device = &file;
    m_sourceIsBytes = false;
    const bool ok = run(PutFile);
    m_device = nullptr;
    return ok;
}

bool FtpFileManager::run(Mode mode)
{
    if (isCancelled()) {
        m_lastError = tr("Cancelled");
        return false;
    }
    m_mode = mode;
    m_step = Begin;
    m_finished = false;
    m_result = 0;
    done1(false);
    if (!m_finished) {
        // The signal handler of the command line only sets the flag, so it is polled.
        if (m_cancelled)
            m_cancelWatch.start();
        m_loop.exec();
        m_cancelWatch.stop();
    }
    m_step = Stopped;
    if (m_result == 0) {
        m_lastError = isCancelled() ? tr("Cancelled") : m_client.errorString();
        if (m_firstFailure.isEmpty())
            m_firstFailure = m_lastError;
    }
    return m_result != 0;
}

bool FtpFileManager::finish()
{
    if (isCancelled())
        m_firstFailure = tr("Cancelled");
    if (!m_firstFailure.isEmpty()) {
        m_lastError = m_firstFailure;
        m_client.abort();
        return false;
    }
    if (m_client.state() == QFtp::LoggedIn || m_client.state() == QFtp::Connected) {
        // A polite end; the files are complete whatever the server answers to QUIT.
        QEventLoop loop;
        connect(&m_client, &QFtp::done, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        m_step = Stopped;
        m_client.close();
        loop.exec();
        m_client.abort();
    }
    return true;
}

void FtpFileManager::checkCancel()
{
    if (!isCancelled() || m_finished)
        return;
    // Nothing more of this session can be trusted: drop it, and any half-sent file with it.
    m_client.abort();
    exitLoop(0);
}

void FtpFileManager::exitLoop(int result)
{
    m_finished = true;
    m_result = result;
    m_loop.exit(result);
}

void FtpFileManager::scheduleCont()
{
    QTimer::singleShot(0, this, &FtpFileManager::cont1);
}

void FtpFileManager::cont1()
{
    done1(false);
}

void FtpFileManager::done1(bool error)
{
    if (m_step == Stopped || m_finished)
        return;
    if (m_step == Begin) {
        m_attemptsLeft = 3;
        m_reusedSession = false;
        m_step = LogIn;
    }
    if (m_step == LogIn) {
        if (m_client.state() == QFtp::LoggedIn) {
            m_reusedSession = true;
            m_step = LoginAnswered;
        } else {
            m_reusedSession = false;
            if (m_client.state() != QFtp::Connected)
                m_client.connectToHost(m_address.host, quint16(m_address.portOrDefault()));
            m_client.login(m_address.user.isEmpty() ? QStringLiteral("anonymous") : m_address.user,
                m_password);
            m_step = LoginAnswered;
            return;
        }
    }
    if (m_step == LoginAnswered) {
        if (error) {
            // A refused login leaves the control connection up; only a failed connection is
            // worth another try.
            if (m_client.state() != QFtp::Connected && worthRetrying(m_client.error())
                && --m_attemptsLeft > 0) {
                scheduleCont();
                m_step = LogIn;
                return;
            }
            exitLoop(0);
            return;
        }
        m_step = Operate;
    }
    if (error && m_reusedSession && m_client.state() == QFtp::Unconnected
        && (m_client.error() == QFtp::NotConnected || m_client.error() == QFtp::UnknownError)) {
        // The server closed the session while we were not looking (an idle time-out, perhaps
        // with a 421 reply): log in again and repeat the whole operation, which is safe as
        // every step can be repeated. A time-out of ours is no such case: waiting for it a
        // second time would only double the wait.
        m_reusedSession = false;
        m_step = LogIn;
        scheduleCont();
        return;
    }
    if (error && m_client.state() == QFtp::Unconnected) {
        // The connection is gone (a time-out, a drop): stop with that reason, before a later
        // step on the dead session replaces it with "Not connected".
        exitLoop(0);
        return;
    }
    if (m_mode == MakePath)
        doMkPath(error);
    else
        doPutFile(error);
}

void FtpFileManager::doPutFile(bool error)
{
    switch (m_step) {
    case Operate:
        if (error) {
            exitLoop(0);
            return;
        }
        if (m_sourceIsBytes) {
            m_client.put(m_bytes, m_workPath, QFtp::Binary);
        } else {
            m_device->seek(0);
            m_client.put(m_device, m_workPath, QFtp::Binary);
        }
        m_step = OperationAnswered;
        return;
    case OperationAnswered:
        exitLoop(error ? 0 : 1);
        return;
    default:
        return;
    }
}

void FtpFileManager::doMkPath(bool error)
{
    const QString &fullPath = m_fullPath;
    switch (m_step) {
    case Operate:
        if (error) {
            exitLoop(0);
            return;
        }
        m_client.cd(fullPath);
        m_step = OperationAnswered;
        return;
    case OperationAnswered:
        if (!error) {
            exitLoop(1);
            return;
        }
        // A path that cannot be sent at all is not a missing folder: create nothing of it.
        if (m_client.error() == QFtp::InvalidArgument) {
            exitLoop(0);
            return;
        }
        // Climb up until a folder exists, then create the missing levels downwards.
        m_workPath = parentPath(fullPath);
        scheduleCont();
        m_step = m_workPath.isEmpty() ? StartAtRoot : TryParent;
        return;
    case TryParent:
    case TryHigherAncestor:
        m_client.cd(m_workPath);
        m_step = AncestorAnswered;
        return;
    case AncestorAnswered:
        if (error) {
            m_workPath = parentPath(m_workPath);
            scheduleCont();
            m_step = m_workPath.isEmpty() ? StartAtRoot : TryHigherAncestor;
            return;
        }
        m_step = CreateLevel;
        break;
    case StartAtRoot:
        // Queued first, so the change to the root runs before the first MKD.
        m_client.cd(QStringLiteral("/"));
        m_step = CreateLevel;
        break;
    case CreateLevel:
        break;
    default:
        return;
    }

    // One missing level per round, by relative name inside the current folder.
    if (error) {
        exitLoop(0);
        return;
    }
    if (m_workPath == fullPath || fullPath.isEmpty()) {
        exitLoop(1);
        return;
    }
    const int start = m_workPath.size() + 1;
    int end = fullPath.indexOf(QLatin1Char('/'), start);
    if (end < 0)
        end = fullPath.size();
    const QString segment = fullPath.mid(start, end - start);
    m_client.mkdir(segment);
    m_client.cd(segment);
    m_workPath += QLatin1Char('/') + segment;
}

} // namespace Lumarail

#include "moc_ftpfilemanager.cpp"
