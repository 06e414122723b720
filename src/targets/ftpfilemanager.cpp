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
    : m_url(url)
{
    m_client.setTls(ftpMethodOf(url) == FtpMethod::Tls);
    m_client.setTrustedFingerprint(parseFingerprint(ftpFingerprintOf(url)));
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
    m_url.setPath(folder, QUrl::DecodedMode);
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
    m_step = 0;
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
    m_step = -1;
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
        m_step = -1;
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
    if (m_step < 0 || m_finished)
        return;
    if (m_step == 0) {
        m_attemptsLeft = 3;
        m_reusedSession = false;
        m_step = 1;
    }
    if (m_step == 1) {
        if (m_client.state() == QFtp::LoggedIn) {
            m_reusedSession = true;
            m_step = 2;
        } else {
            m_reusedSession = false;
            if (m_client.state() != QFtp::Connected)
                m_client.connectToHost(m_url.host(), quint16(m_url.port(21)));
            const QString user = m_url.userName(QUrl::FullyDecoded);
            m_client.login(user.isEmpty() ? QStringLiteral("anonymous") : user,
                m_url.password(QUrl::FullyDecoded));
            m_step = 2;
            return;
        }
    }
    if (m_step == 2) {
        if (error) {
            // A refused login leaves the control connection up; only a failed connection is
            // worth another try.
            if (m_client.state() != QFtp::Connected && worthRetrying(m_client.error())
                && --m_attemptsLeft > 0) {
                scheduleCont();
                m_step = 1;
                return;
            }
            exitLoop(0);
            return;
        }
        m_step = 100;
    }
    if (error && m_reusedSession && m_client.state() == QFtp::Unconnected
        && (m_client.error() == QFtp::NotConnected || m_client.error() == QFtp::UnknownError)) {
        // The server closed the session while we were not looking (an idle time-out, perhaps
        // with a 421 reply): log in again and repeat the whole operation, which is safe as
        // every step can be repeated. A time-out of ours is no such case: waiting for it a
        // second time would only double the wait.
        m_reusedSession = false;
        m_step = 1;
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
    case 100:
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
        m_step = 200;
        return;
    case 200:
        exitLoop(error ? 0 : 1);
        return;
    default:
        return;
    }
}

void FtpFileManager::doMkPath(bool error)
{
    const QString fullPath = m_url.path(QUrl::FullyDecoded);
    switch (m_step) {
    case 100:
        if (error) {
            exitLoop(0);
            return;
        }
        m_client.cd(fullPath);
        m_step = 200;
        return;
    case 200:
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
        m_step = m_workPath.isEmpty() ? 320 : 210;
        return;
    case 210:
    case 310:
        m_client.cd(m_workPath);
        m_step = 300;
        return;
    case 300:
        if (error) {
            m_workPath = parentPath(m_workPath);
            scheduleCont();
            m_step = m_workPath.isEmpty() ? 320 : 310;
            return;
        }
        m_step = 400;
        break;
    case 320:
        // Queued first, so the change to the root runs before the first MKD.
        m_client.cd(QStringLiteral("/"));
        m_step = 400;
        break;
    case 400:
        break;
    default:
        return;
    }

    // Step 400: one missing level per round, by relative name inside the current folder.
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
