/*
 * Keeps secrets in the desktop keyring through QtKeychain jobs, each run to its end in a nested
 * event loop by runJob. Once a keyring job fails, the process falls back to the QSettings file
 * under a "Secrets" group. A missing entry on read or remove does not count as a failure. The
 * fallback flag, its reason and the notice handler are process-wide state behind one mutex:
 * fallBack sets the flag once, and the notice reaches the handler from whichever of fallBack and
 * setNoticeHandler comes second. While the keyring answers, read moves a secret found only in the
 * file into the keyring, and a keyring write removes the file copy. Every file write makes the
 * file owner-only both before and after syncing.
 */
#include "targets/secretstore.h"

#include "core/appinfo.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QtDebug>
#include <qt5keychain/keychain.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace Lumarail {

namespace {

// Guards the globals below. Handlers are only ever called after it is released, because
// fallbackNotice takes it again and QMutex is not recursive.
QMutex g_mutex;
// Set at most once per run by fallBack; only resetForTesting clears it.
bool g_keyringFailed = false;
// Keeps the notice to one delivery, whether the handler is set before or after the fallback.
bool g_noticeGiven = false;
QString g_reason;
std::function<void(const QString &)> g_handler;

const QString FileGroup = QStringLiteral("Secrets");

QString serviceName()
{
    // Test programs keep to entries of their own, away from the user's.
    return QStandardPaths::isTestModeEnabled() ? appName() + QStringLiteral(" tests") : appName();
}

// Percent-encoding keeps each key one flat entry in the group: "a/b:c" is stored as
// "Secrets/a%2Fb%3Ac".
QString fileKey(const QString &key)
{
    // Keys hold "/" and ":", which the settings file would read as groups.
    return FileGroup + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(key));
}

struct JobOutcome
{
    // The default is an error, so a job that never finishes counts as a failure and leads to the
    // fallback.
    QKeychain::Error error = QKeychain::OtherError;
    QString errorString;
    QString text;
};

// Runs a job to its end or to the time-out. A job that is still waiting is left to finish on
// its own; it deletes itself then, and nothing here listens any more.
template <typename Job>
JobOutcome runJob(Job *job)
{
    JobOutcome outcome;
    // Stays the reason only if the finished signal never arrives before the time-out.
    outcome.errorString = SecretStore::tr("the keyring did not answer within %1 seconds")
                              .arg(SecretStore::timeoutMs() / 1000.0);
    QEventLoop loop;
    // start() may emit finished before returning; without this flag the loop would then wait the
    // whole time-out.
    bool finished = false;
    // Connected with the loop as context, so a job that finishes after runJob returned no longer
    // reaches the lambda's dead locals.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *) {
        finished = true;
        outcome.error = job->error();
        outcome.errorString = job->errorString();
        if constexpr (std::is_same_v<Job, QKeychain::ReadPasswordJob>)
            outcome.text = job->textData();
        loop.quit();
    });
    // Parented to the loop, so the time-out is dropped when the loop goes out of scope.
    QTimer::singleShot(SecretStore::timeoutMs(), &loop, &QEventLoop::quit);
    job->setAutoDelete(true);
    job->start();
    // The user cannot start another action meanwhile; an unlock prompt is another program.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return outcome;
}

// Turns any QSettings status other than NoError into a message naming the file; error must not be
// null.
bool settingsStatusOk(const QSettings &settings, QString *error)
{
    if (settings.status() == QSettings::NoError)
        return true;
    *error = SecretStore::tr("The settings file %1 could not be written.").arg(settings.fileName());
    return false;
}

} // namespace

// LUMARAIL_KEYRING_TIMEOUT_MS=500 gives 500. If the variable is unset, zero, negative or not a
// number, the result is 30000.
int SecretStore::timeoutMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("LUMARAIL_KEYRING_TIMEOUT_MS", &ok);
    return ok && ms > 0 ? ms : 30000;
}

bool SecretStore::usingFile()
{
    QMutexLocker lock(&g_mutex);
    return g_keyringFailed;
}

QString SecretStore::fallbackNotice()
{
    QString reason;
    {
        QMutexLocker lock(&g_mutex);
        reason = g_reason;
    }
    return tr("No keyring is available (%1): passwords and the sharing token are kept in %2, "
              "which only you can read.")
        .arg(reason, QDir::toNativeSeparators(QSettings().fileName()));
}

void SecretStore::setNoticeHandler(std::function<void(const QString &)> handler)
{
    // The handler is stored even when it is empty. The notice is sent only if a fallback already
    // happened and no notice went out yet.
    bool deliver = false;
    {
        QMutexLocker lock(&g_mutex);
        g_handler = std::move(handler);
        deliver = g_keyringFailed && !g_noticeGiven && g_handler;
        if (deliver)
            g_noticeGiven = true;
    }
    if (deliver)
        g_handler(fallbackNotice());
}

void SecretStore::resetForTesting()
{
    QMutexLocker lock(&g_mutex);
    g_keyringFailed = false;
    g_noticeGiven = false;
    g_reason.clear();
}

// Only the first failure is recorded. Later calls return at once and keep its reason.
void SecretStore::fallBack(const QString &reason)
{
    std::function<void(const QString &)> handler;
    {
        QMutexLocker lock(&g_mutex);
        if (g_keyringFailed)
            return;
        g_keyringFailed = true;
        g_reason = reason;
        if (g_handler && !g_noticeGiven) {
            g_noticeGiven = true;
            handler = g_handler;
        }
    }
    qDebug().noquote() << "keyring unavailable:" << reason;
    if (handler)
        handler(fallbackNotice());
}

bool SecretStore::protectSettingsFile(const QString &path, QString *error)
{
    // The folder must exist for O_CREAT to succeed on a first run.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Created private if missing; never through a link.
    const int fd = ::open(
        QFile::encodeName(path).constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // O_NOFOLLOW makes open fail when the file itself is a symbolic link. fchmod sets an existing
    // file to 0600, which the mode argument of open does not.
    if (fd < 0 || ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        // Saved before close can change errno.
        const int code = errno;
        if (fd >= 0)
            ::close(fd);
        // Callers may pass a null error and only want the side effect.
        if (error)
            *error
                = tr("The settings file %1 cannot be made private: %2")
                      .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(strerror(code)));
        return false;
    }
    ::close(fd);
    return true;
}

bool SecretStore::read(const QString &key, QString *value)
{
    *value = QString();
    // Cleared so that errorString() describes only this call.
    m_error.clear();
    if (!usingFile()) {
        auto *job = new QKeychain::ReadPasswordJob(serviceName());
        job->setKey(key);
        const JobOutcome outcome = runJob(job);
        if (outcome.error == QKeychain::NoError) {
            *value = outcome.text;
            return true;
        }
        // A null string from the file means the key is in neither place. Otherwise write copies it
        // into the keyring and, on success, removes it from the file. If write falls back instead,
        // the secret stays in the file, and write's result is what is returned.
        if (outcome.error == QKeychain::EntryNotFound) {
            // Kept in the file during a run without a keyring: it moves in now.
            QString kept;
            if (!readFile(key, &kept))
                return false;
            *value = kept;
            return kept.isNull() || write(key, kept);
        }
        // The same call then goes on to read the file, so the caller still gets a value from this
        // attempt.
        fallBack(outcome.errorString);
    }
    return readFile(key, value);
}

bool SecretStore::write(const QString &key, const QString &value)
{
    m_error.clear();
    if (!usingFile()) {
        auto *job = new QKeychain::WritePasswordJob(serviceName());
        job->setKey(key);
        job->setTextData(value);
        const JobOutcome outcome = runJob(job);
        // The keyring now holds the secret, so the file copy goes. The result is false only if the
        // settings file cannot be rewritten.
        if (outcome.error == QKeychain::NoError)
            return removeFile(key);
        fallBack(outcome.errorString);
    }
    return writeFile(key, value);
}

bool SecretStore::remove(const QString &key)
{
    m_error.clear();
    if (!usingFile()) {
        auto *job = new QKeychain::DeletePasswordJob(serviceName());
        job->setKey(key);
        const JobOutcome outcome = runJob(job);
        // A missing entry is the expected case for a secret that was only ever in the file.
        if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound)
            fallBack(outcome.errorString);
    }
    // Both places are cleared, so a secret kept during an earlier run without a keyring is removed
    // too.
    return removeFile(key);
}

QString SecretStore::readMigrating(const QString &key, const QString &legacyKey)
{
    QSettings settings;
    const QString legacy = settings.value(legacyKey).toString();
    // contains() rather than isEmpty(), so an empty legacy value is also removed from the file.
    if (settings.contains(legacyKey)) {
        // For example, "token" = "abc": write stores "abc" under the new key, the plain setting is
        // removed and "abc" is returned without a second read.
        if (!legacy.isEmpty() && !write(key, legacy)) {
            // Nowhere else to keep it: it stays, but private.
            qWarning().noquote() << m_error;
            protectSettingsFile(settings.fileName(), nullptr);
            return legacy;
        }
        settings.remove(legacyKey);
        settings.sync();
        // An empty legacy value moves nothing, so the new key is read as usual.
        if (!legacy.isEmpty())
            return legacy;
    }
    QString value;
    if (!read(key, &value))
        qWarning().noquote() << m_error;
    return value;
}

bool SecretStore::readFile(const QString &key, QString *value)
{
    QSettings settings;
    *value = settings.value(fileKey(key)).toString();
    // Only a read failure counts. A missing key yields a null string and success.
    if (settings.status() == QSettings::AccessError) {
        m_error = tr("The settings file %1 could not be read.").arg(settings.fileName());
        return false;
    }
    return true;
}

bool SecretStore::writeFile(const QString &key, const QString &value)
{
    // QSettings may replace the file on sync, which would drop the mode set before.
    QSettings settings;
    // Private before the secret is in it, and after QSettings replaced the file.
    if (!protectSettingsFile(settings.fileName(), &m_error))
        return false;
    settings.setValue(fileKey(key), value);
    settings.sync();
    return settingsStatusOk(settings, &m_error)
        && protectSettingsFile(settings.fileName(), &m_error);
}

bool SecretStore::removeFile(const QString &key)
{
    QSettings settings;
    // A missing key succeeds without touching the file.
    if (!settings.contains(fileKey(key)))
        return true;
    settings.remove(fileKey(key));
    settings.sync();
    return settingsStatusOk(settings, &m_error);
}

// Kept apart from the legacy plain setting "token" that readMigrating moves over.
static const QString ShareTokenKey = QStringLiteral("sharing-token");

QString readShareToken()
{
    SecretStore store;
    return store.readMigrating(ShareTokenKey, QStringLiteral("token"));
}

bool writeShareToken(const QString &token, QString *error)
{
    SecretStore store;
    // An empty token removes the stored one instead of storing an empty string.
    if (token.isEmpty() ? store.remove(ShareTokenKey) : store.write(ShareTokenKey, token))
        return true;
    if (error)
        *error = store.errorString();
    return false;
}

} // namespace Lumarail
