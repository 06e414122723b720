/*
 * Makes folders, uploads and lists files on an SFTP server through libssh, keeping one session
 * open across calls. connectOnce resolves the host and connects a non-blocking socket while
 * watching for cancel and time-out. It then hands the socket to libssh, checks the host key
 * against the confirmed fingerprint or known_hosts, and logs in; openSession repeats it up to
 * three times while a retry may help. Every public operation goes through withSession, which marks
 * the watchdog busy and repeats the operation once on a new session when a reused one was dropped.
 * SftpWatchdog shuts the socket down on cancel or silence so a blocked libssh call returns, fail()
 * words the error, and finish() reports the run's first failure.
 */
#include "targets/sftpfilemanager.h"

#include "net/fingerprint.h"
#include "targets/ftplocation.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace Lumarail {

namespace {

// Bytes per SFTP write request; servers accept far larger packets, but smaller ones keep a
// stalled server from holding much of a file.
constexpr int WriteBlock = 32768;

QString seconds(int msecs)
{
    // For example, 30000 gives "30" and 1500 gives "1.5".
    return QString::number(msecs / 1000.0, 'g', 3);
}

} // namespace

// The libssh session blocks its thread; the watchdog ends a wait that the run's cancel flag
// or a server that stopped answering asks to end, by shutting the socket down under it.
class SftpWatchdog
{
public:
    // The socket is not owned: closing it stays with the session. A timeout of zero or less turns
    // the time-out off.
    SftpWatchdog(int fd, const std::atomic_bool *cancelled, int timeout)
        : m_fd(fd)
        , m_cancelled(cancelled)
        , m_timeout(timeout)
    {
        // Set before the thread starts; a last progress of zero would otherwise read as long
        // overdue at once.
        kick();
        m_thread = std::thread([this] { watch(); });
    }
    // m_stop is set under the mutex and notified, so the thread ends at once instead of after its
    // next 50 ms slice. It is joined before the members it reads are destroyed.
    ~SftpWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    // Progress: the time-out starts again.
    void kick() { m_lastProgress = now(); }
    // Only an operation in progress can time out; between operations the session waits for
    // the run as long as it takes.
    void setBusy(bool busy)
    {
        kick();
        m_busy = busy;
    }
    bool timedOut() const { return m_timedOut; }

private:
    static qint64 now()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    // Checks every 50 ms. With a 20000 ms time-out and the last kick at time t, a busy session is
    // shut down between t+20000 and about t+20050 ms.
    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            m_wake.wait_for(lock, std::chrono::milliseconds(50));
            if (m_stop)
                break;
            const bool cancelled = m_cancelled && *m_cancelled;
            const bool late = m_busy && m_timeout > 0 && now() - m_lastProgress > m_timeout;
            if (cancelled || late) {
                // A cancel wins over a time-out, so fail() reports "Cancelled" rather than a
                // silent server.
                m_timedOut = late && !cancelled;
                ::shutdown(m_fd, SHUT_RDWR);
                // After one shutdown the thread ends; the session is dead anyway, and a new
                // session brings a new watchdog.
                break;
            }
        }
    }

    const int m_fd;
    const std::atomic_bool *m_cancelled;
    const int m_timeout;
    std::atomic<qint64> m_lastProgress { 0 };
    std::atomic_bool m_timedOut { false };
    // Busy from the start, so the handshake, host key check and login can time out before
    // withSession takes over.
    std::atomic_bool m_busy { true };
    // Read and written only under m_mutex, unlike the atomics, which the session thread changes
    // without it.
    bool m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
};

namespace {

// The folder that contains path, or an empty string at the top.
QString parentPath(const QString &path)
{
    // "/a/b" gives "/a", while "/a" and "a" give "": a slash at position 0 counts as the top.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? path.left(slash) : QString();
}

} // namespace

SftpFileManager::SftpFileManager(const QUrl &url)
    : SftpFileManager(FtpAddress::fromServerUrl(url), url.password(QUrl::FullyDecoded))
{}

SftpFileManager::SftpFileManager(const FtpAddress &address, const QString &password)
    : m_address(address)
    , m_password(password)
    , m_sshDir(qEnvironmentVariable("LUMARAIL_SSH_DIR"))
{}

int SftpFileManager::sshPort() const
{
    // A port of zero or less means none was given.
    return m_address.port > 0 ? m_address.port : ftpDefaultPort(FtpMethod::Sftp);
}

SftpFileManager::~SftpFileManager()
{
    closeSession();
}

// The watchdog goes first, and its thread is joined before the socket closes. It can therefore
// never shut down a descriptor number that was already reused.
void SftpFileManager::closeSession()
{
    delete m_watchdog;
    m_watchdog = nullptr;
    if (m_sftp) {
        sftp_free(m_sftp);
        m_sftp = nullptr;
    }
    if (m_session) {
        // Closes the socket too.
        ssh_disconnect(m_session);
        ssh_free(m_session);
        m_session = nullptr;
        // The descriptor belonged to the session, so it must not be closed a second time below.
        m_fd = -1;
    }
    // A socket that connected but was not yet handed to a session.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

// After the watchdog's shutdown, libssh only reports a broken connection, so cancel and time-out
// replace the text. It always returns false, so callers can return its result.
bool SftpFileManager::fail(Step step, const QString &text)
{
    QString reason = text;
    if (isCancelled())
        reason = tr("Cancelled");
    else if (m_watchdog && m_watchdog->timedOut())
        reason = tr("The server did not reply within %1 seconds").arg(seconds(m_timeout));
    switch (step) {
    case Step::Connect:
        m_lastError = QStringLiteral("Connecting to host failed:\n%1").arg(reason);
        break;
    case Step::Login:
        m_lastError = QStringLiteral("Login failed:\n%1").arg(reason);
        break;
    case Step::MakePath:
        m_lastError = QStringLiteral("Creating directory failed:\n%1").arg(reason);
        break;
    case Step::Upload:
        m_lastError = QStringLiteral("Uploading file failed:\n%1").arg(reason);
        break;
    case Step::List:
        m_lastError = QStringLiteral("Listing directory failed:\n%1").arg(reason);
        break;
    }
    // A cancel also replaces the step's prefix, leaving the bare word.
    if (isCancelled())
        m_lastError = tr("Cancelled");
    // The first failure of the run is kept for finish(), whatever fails later.
    if (m_firstFailure.isEmpty())
        m_firstFailure = m_lastError;
    return false;
}

// Ends the session, and reports the run's first failure rather than the last one.
bool SftpFileManager::finish()
{
    if (isCancelled())
        m_firstFailure = tr("Cancelled");
    closeSession();
    if (!m_firstFailure.isEmpty()) {
        m_lastError = m_firstFailure;
        return false;
    }
    return true;
}

QString SftpFileManager::sessionError() const
{
    return m_session ? QString::fromUtf8(ssh_get_error(m_session)) : QString();
}

// Without an SFTP channel, only the session can say what went wrong. Status codes not listed here
// fall back to libssh's text.
QString SftpFileManager::sftpError() const
{
    if (!m_sftp)
        return sessionError();
    switch (sftp_get_error(m_sftp)) {
    case SSH_FX_NO_SUCH_FILE:
        return tr("No such file or folder");
    case SSH_FX_PERMISSION_DENIED:
        return tr("Permission denied");
    case SSH_FX_FAILURE:
        return tr("The server reported a failure");
    case SSH_FX_NO_CONNECTION:
    case SSH_FX_CONNECTION_LOST:
        return tr("Connection closed");
    case SSH_FX_OP_UNSUPPORTED:
        return tr("The server does not support this operation");
    case SSH_FX_FILE_ALREADY_EXISTS:
        return tr("A file of that name exists");
    default:
        break;
    }
    const QString text = sessionError();
    return text.isEmpty() ? tr("Connection closed") : text;
}

bool SftpFileManager::connectOnce(bool &retry)
{
    // retry is set only where another attempt can help: no address could be reached, or the
    // handshake broke without a cancel or time-out. An unknown host, host key or login failure
    // leaves it false.
    retry = false;
    ++m_attempts;
    const QByteArray host = m_address.host.toUtf8();
    const QByteArray port = QByteArray::number(sshPort());
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *addresses = nullptr;
    if (getaddrinfo(host.constData(), port.constData(), &hints, &addresses) != 0 || !addresses)
        return fail(Step::Connect, tr("Host %1 not found").arg(m_address.host));

    QString reason = tr("Connection refused to host %1").arg(m_address.host);
    // Stops at the first address that connects. reason keeps the failure of the last address
    // tried.
    for (addrinfo *a = addresses; a && m_fd < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        const int flags = fcntl(fd, F_GETFL);
        // Non-blocking, so connect returns at once and the wait below can check for a cancel.
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        bool connected = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        if (!connected && errno == EINPROGRESS) {
            // Wait in short slices, so that a cancel is seen at once.
            QElapsedTimer elapsed;
            elapsed.start();
            while (!isCancelled() && elapsed.elapsed() < m_timeout) {
                pollfd p = { fd, POLLOUT, 0 };
                // Writable means the connect has ended. SO_ERROR tells whether it ended in
                // success.
                if (::poll(&p, 1, 50) > 0) {
                    int error = 0;
                    socklen_t size = sizeof error;
                    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
                    connected = error == 0;
                    if (!connected)
                        reason = error == ECONNREFUSED
                            ? tr("Connection refused to host %1").arg(m_address.host)
                            : tr("Connection to host %1 failed: %2")
                                  .arg(m_address.host, QString::fromLocal8Bit(strerror(error)));
                    break;
                }
            }
            // Left at the previous reason when the wait ended by a cancel.
            if (!connected && elapsed.elapsed() >= m_timeout)
                reason = tr("Connection timed out to host %1").arg(m_address.host);
        }
        if (connected) {
            // Blocking mode again, as libssh expects of a socket it is given.
            fcntl(fd, F_SETFL, flags);
            m_fd = fd;
        } else {
            ::close(fd);
        }
    }
    freeaddrinfo(addresses);
    if (m_fd < 0) {
        retry = !isCancelled();
        return fail(Step::Connect, reason);
    }

    m_session = ssh_new();
    if (!m_session)
        return fail(Step::Connect, tr("Out of memory"));
    const QByteArray user = m_address.user.toUtf8();
    const int portNumber = sshPort();
    // The watchdog ends a silent wait with our own message; libssh only backs it up.
    long timeout = long(m_timeout / 1000) + 2;
    ssh_options_set(m_session, SSH_OPTIONS_HOST, host.constData());
    ssh_options_set(m_session, SSH_OPTIONS_PORT, &portNumber);
    if (!user.isEmpty())
        ssh_options_set(m_session, SSH_OPTIONS_USER, user.constData());
    ssh_options_set(m_session, SSH_OPTIONS_TIMEOUT, &timeout);
    if (!m_sshDir.isEmpty()) {
        const QByteArray dir = QFile::encodeName(m_sshDir);
        ssh_options_set(m_session, SSH_OPTIONS_SSH_DIR, dir.constData());
        const QByteArray knownHosts = QFile::encodeName(m_sshDir + QStringLiteral("/known_hosts"));
        ssh_options_set(m_session, SSH_OPTIONS_KNOWNHOSTS, knownHosts.constData());
    }
    // ssh_options_set reads a socket_t, which need not be the same type as int.
    socket_t fd = m_fd;
    ssh_options_set(m_session, SSH_OPTIONS_FD, &fd);
    // Created before ssh_connect, so the handshake itself is watched.
    m_watchdog = new SftpWatchdog(m_fd, m_cancelled, m_timeout);
    if (ssh_connect(m_session) != SSH_OK) {
        const QString text = sessionError();
        retry = !isCancelled() && !m_watchdog->timedOut();
        fail(Step::Connect, text);
        closeSession();
        return false;
    }
    if (!checkHostKey() || !authenticate()) {
        closeSession();
        return false;
    }
    // The host key check and login may have taken the whole time-out between them.
    m_watchdog->kick();
    m_sftp = sftp_new(m_session);
    if (!m_sftp || sftp_init(m_sftp) != SSH_OK) {
        fail(Step::Connect, tr("The server offers no SFTP: %1").arg(sftpError()));
        closeSession();
        return false;
    }
    return true;
}

// The fingerprint is kept even when the key is refused, so the user can be shown it to confirm.
bool SftpFileManager::checkHostKey()
{
    m_unconfirmed = false;
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(m_session, &key) != SSH_OK)
        return fail(Step::Connect, sessionError());
    unsigned char *hash = nullptr;
    size_t length = 0;
    const int rc = ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length);
    ssh_key_free(key);
    if (rc != 0)
        return fail(Step::Connect, sessionError());
    const QByteArray digest(reinterpret_cast<const char *>(hash), int(length));
    ssh_clean_pubkey_hash(&hash);
    m_hostKeyFingerprint = formatFingerprint(digest);

    const QByteArray confirmed = parseFingerprint(m_address.fingerprint);
    const ssh_known_hosts_e known = ssh_session_is_known_server(m_session);
    // A mismatch with known_hosts is refused even when the user confirmed this location's
    // fingerprint.
    if (known == SSH_KNOWN_HOSTS_CHANGED || known == SSH_KNOWN_HOSTS_OTHER)
        return fail(Step::Connect,
            tr("The server's host key has changed (it is now %1) and does not match your "
               "known_hosts. The connection was refused; if the server's owner confirms the "
               "change, remove the old key from known_hosts.")
                .arg(m_hostKeyFingerprint));
    if (!confirmed.isEmpty()) {
        // The key the user confirmed for this location stays the only one accepted.
        if (confirmed == digest)
            return true;
        return fail(Step::Connect,
            tr("The server's host key has changed: its SHA-256 fingerprint is now %1, but %2 "
               "was confirmed. The connection was refused; confirm the new fingerprint only "
               "if the server's owner expects the change.")
                .arg(m_hostKeyFingerprint, formatFingerprint(confirmed)));
    }
    // Reached only when no fingerprint was confirmed, so known_hosts decides.
    if (known == SSH_KNOWN_HOSTS_OK)
        return true;
    // Marks the one refusal that the user may end by confirming the shown fingerprint.
    m_unconfirmed = true;
    return fail(Step::Connect,
        tr("The server's host key is not known (its SHA-256 fingerprint is %1); connect only "
           "after you have confirmed it with the server's owner.")
            .arg(m_hostKeyFingerprint));
}

// Tries no authentication, then the agent and default keys, then the password once. A denied or
// partial answer moves on to the next method; an error ends the login.
bool SftpFileManager::authenticate()
{
    m_watchdog->kick();
    int rc = ssh_userauth_none(m_session, nullptr);
    if (rc == SSH_AUTH_SUCCESS)
        return true;
    if (rc == SSH_AUTH_ERROR)
        return fail(Step::Login, sessionError());
    // The user's agent and default keys first: no password needs to be kept anywhere.
    m_watchdog->kick();
    rc = ssh_userauth_publickey_auto(m_session, nullptr, nullptr);
    if (rc == SSH_AUTH_SUCCESS)
        return true;
    if (rc == SSH_AUTH_ERROR)
        return fail(Step::Login, sessionError());
    const QString &password = m_password;
    if (password.isEmpty()) {
        // Makes openSession give up at once from now on, keeping this reason.
        m_loginRefused = true;
        return fail(Step::Login, tr("No key of yours was accepted, and no password was given"));
    }
    // One try: a refused password is not sent again, so no lock-out follows.
    m_watchdog->kick();
    rc = ssh_userauth_password(m_session, nullptr, password.toUtf8().constData());
    if (rc == SSH_AUTH_SUCCESS)
        return true;
    m_loginRefused = true;
    return fail(Step::Login,
        rc == SSH_AUTH_ERROR ? sessionError() : tr("The server refused the user name or password"));
}

// A connected session is reused. Any half-open state is cleared before reconnecting.
bool SftpFileManager::openSession()
{
    if (m_sftp && m_session && ssh_is_connected(m_session))
        return true;
    closeSession();
    if (m_loginRefused)
        return false; // keep the first reason; the same login would be refused again
    // At most three attempts, each ended early by a cancel or by a failure that sets no retry.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (isCancelled())
            return fail(Step::Connect, QString());
        bool retry = false;
        if (connectOnce(retry))
            return true;
        closeSession();
        if (!retry)
            return false;
    }
    return false;
}

template <typename Operation>
bool SftpFileManager::withSession(Operation operation)
{
    if (isCancelled())
        return fail(Step::Connect, QString());
    // Taken before openSession, which may replace the session; only a session that existed before
    // can have gone idle and been dropped.
    const bool reused = m_sftp && m_session;
    if (!openSession())
        return false;
    struct Busy
    {
        SftpWatchdog *watchdog;
        explicit Busy(SftpWatchdog *w)
            : watchdog(w)
        {
            watchdog->setBusy(true);
        }
        ~Busy()
        {
            if (watchdog)
                watchdog->setBusy(false);
        }
    };
    // Marks the operation busy, so a silent server times out while it runs.
    std::unique_ptr<Busy> busy = std::make_unique<Busy>(m_watchdog);
    // Lets a failure on a dead session be taken back if the repeat runs.
    const QString failureBefore = m_firstFailure;
    if (operation())
        return true;
    // Released before closeSession deletes the watchdog, which Busy points to.
    busy.reset();
    // A session kept from an earlier operation may have been dropped by the server in the
    // meantime (an idle time-out): open a new one and repeat, which every operation allows.
    if (reused && !isCancelled() && !(m_watchdog && m_watchdog->timedOut())
        && !ssh_is_connected(m_session)) {
        // What failed on the dead session is no failure of the run.
        m_firstFailure = failureBefore;
        closeSession();
        if (!openSession())
            return false;
        // Bound to the new session's watchdog.
        Busy again(m_watchdog);
        return operation();
    }
    // A dead session is closed so that the next call connects again.
    if (m_session && !ssh_is_connected(m_session))
        closeSession();
    return false;
}

bool SftpFileManager::mkpath(const QString &path)
{
    QString folder = path;
    // "/a/b//" becomes "/a/b", while "/" is kept.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return withSession([&] { return doMkpath(folder); });
}

// Creates the missing folders from the top down. For "/a/b" with "/a" missing, the stat of "/a/b"
// reports no such file, "/a" is made first, and then "/a/b".
bool SftpFileManager::doMkpath(const QString &path)
{
    if (path.isEmpty() || path == QLatin1String("/"))
        return true;
    m_watchdog->kick();
    const QByteArray name = path.toUtf8();
    if (sftp_attributes attributes = sftp_stat(m_sftp, name.constData())) {
        const bool folder = attributes->type == SSH_FILEXFER_TYPE_DIRECTORY;
        sftp_attributes_free(attributes);
        if (folder)
            return true;
        return fail(Step::MakePath, tr("A file of that name exists: %1").arg(path));
    }
    // Any other stat error, such as a refused permission, is reported rather than guessed at with
    // mkdir.
    if (sftp_get_error(m_sftp) != SSH_FX_NO_SUCH_FILE)
        return fail(Step::MakePath, sftpError());
    const QString parent = parentPath(path);
    if (!parent.isEmpty() && !doMkpath(parent))
        return false;
    m_watchdog->kick();
    if (sftp_mkdir(m_sftp, name.constData(), 0755) != SSH_OK) {
        const int error = sftp_get_error(m_sftp);
        // Made in the meantime by someone else: just as good.
        if (error == SSH_FX_FAILURE || error == SSH_FX_FILE_ALREADY_EXISTS) {
            if (sftp_attributes attributes = sftp_stat(m_sftp, name.constData())) {
                const bool folder = attributes->type == SSH_FILEXFER_TYPE_DIRECTORY;
                sftp_attributes_free(attributes);
                if (folder)
                    return true;
            }
        }
        return fail(Step::MakePath, sftpError());
    }
    return true;
}

bool SftpFileManager::putfile(const QString &path, const QByteArray &data)
{
    return withSession([&] { return doPut(path, &data, QString()); });
}

// Opened here once, so an unreadable local file is reported without connecting.
bool SftpFileManager::putfile(const QString &path, const QString &localFile)
{
    {
        QFile file(localFile);
        if (!file.open(QIODevice::ReadOnly)) {
            m_lastError = fileError(tr("Can't open file"), localFile);
            if (m_firstFailure.isEmpty())
                m_firstFailure = m_lastError;
            return false;
        }
    }
    return withSession([&] { return doPut(path, nullptr, localFile); });
}

bool SftpFileManager::doPut(const QString &path, const QByteArray *data, const QString &localFile)
{
    QFile file(localFile);
    // Opened again because withSession may run the operation twice; each run needs to start
    // reading at the beginning.
    if (!data && !file.open(QIODevice::ReadOnly)) {
        m_lastError = fileError(tr("Can't open file"), localFile);
        if (m_firstFailure.isEmpty())
            m_firstFailure = m_lastError;
        return false;
    }
    m_watchdog->kick();
    // O_TRUNC replaces an existing remote file of that name.
    sftp_file remote
        = sftp_open(m_sftp, path.toUtf8().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!remote)
        return fail(Step::Upload, sftpError());
    QByteArray block;
    qint64 offset = 0;
    for (;;) {
        if (data) {
            // For 70000 bytes, the blocks are 32768, 32768 and 4464 bytes, then an empty one ends
            // the loop.
            block = data->mid(int(offset), WriteBlock);
        } else {
            block = file.read(WriteBlock);
            // A file that cannot be read must not reach the server as a shorter file.
            if (file.error() != QFileDevice::NoError) {
                sftp_close(remote);
                return fail(
                    Step::Upload, tr("Reading the local data failed: %1").arg(file.errorString()));
            }
        }
        // An empty block also ends an empty source at once, leaving an empty remote file.
        if (block.isEmpty())
            break;
        m_watchdog->kick();
        const ssize_t written = sftp_write(remote, block.constData(), size_t(block.size()));
        // A short write counts as a failure, since the rest would be missing.
        if (written != block.size()) {
            const QString reason = sftpError();
            sftp_close(remote);
            return fail(Step::Upload, reason);
        }
        offset += written;
    }
    m_watchdog->kick();
    // The server confirms the file only when it is closed.
    if (sftp_close(remote) != SSH_NO_ERROR)
        return fail(Step::Upload, sftpError());
    return true;
}

bool SftpFileManager::list(const QString &path, QStringList &names)
{
    names.clear();
    return withSession([&] { return doList(path, names); });
}

bool SftpFileManager::doList(const QString &path, QStringList &names)
{
    m_watchdog->kick();
    // An empty path lists the folder the server starts the session in.
    const QByteArray name = (path.isEmpty() ? QStringLiteral(".") : path).toUtf8();
    sftp_dir dir = sftp_opendir(m_sftp, name.constData());
    if (!dir)
        return fail(Step::List, sftpError());
    // sftp_readdir returns null both at the end and on an error; sftp_dir_eof tells them apart
    // below.
    while (sftp_attributes entry = sftp_readdir(m_sftp, dir)) {
        m_watchdog->kick();
        const QString entryName = QString::fromUtf8(entry->name);
        sftp_attributes_free(entry);
        if (entryName != QLatin1String(".") && entryName != QLatin1String(".."))
            names << entryName;
        // A listing is for a look, not to be stored whole.
        if (names.size() >= 100000)
            break;
    }
    // A listing cut off at 100000 names still counts as complete.
    const bool complete = sftp_dir_eof(dir) || names.size() >= 100000;
    sftp_closedir(dir);
    if (!complete)
        return fail(Step::List, sftpError());
    return true;
}

} // namespace Lumarail

#include "moc_sftpfilemanager.cpp"
