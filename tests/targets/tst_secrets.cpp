/*
 * Tests SecretStore and the FTP password helpers built on it in three setups: a running keyring,
 * no session bus, or a bus that never answers. A script sets LUMARAIL_TEST_KEYRING to pick the
 * setup, and each test skips unless the setup it needs is the current one. initTestCase points the
 * default QSettings at a temporary folder and records every notice SecretStore gives. In silent
 * mode it also starts a local server that accepts bus connections and never replies, and points
 * the session bus address and keyring timeout at it. init empties the settings before each test,
 * and helpers read the raw settings file and its mode so tests can check where secrets end up.
 */
#include "core/appinfo.h"
#include "targets/ftplocation.h"
#include "targets/secretstore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Lumarail;

// QSKIP ends only the function it is written in.
#define REQUIRE_MODE(wanted)                                                                       \
    if (qEnvironmentVariable("LUMARAIL_TEST_KEYRING") != QLatin1String(wanted))                    \
        QSKIP("runs with LUMARAIL_TEST_KEYRING=" wanted);

// Run by keyring_session.sh, which says in LUMARAIL_TEST_KEYRING whether a keyring was started
// for the test ("running"), there is no session bus ("none"), or the test makes a bus that
// never answers ("silent"). Each function checks what its mode is about.
class TestSecrets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void keyringRoundTrip();
    void savedLocationPasswordStaysOutOfTheSettings();
    void olderSettingsMoveToTheKeyring();
    void fileSecretsMoveIntoTheKeyring();
    void passwordFollowsItsLocation();

    void fallbackFileIsPrivateAndToldOnce();
    void silentKeyringTimesOut();

private:
    // Reads the same variable as REQUIRE_MODE, so initTestCase can set up the silent bus only when
    // that mode runs.
    QString mode() const { return qEnvironmentVariable("LUMARAIL_TEST_KEYRING"); }
    static QByteArray settingsBytes();
    // Permission bits of the default settings file, or -1 if it does not exist.
    static int settingsMode();
    // What the keyring holds under key, asked with the desktop's own tool.
    static QString keyringLookup(const QString &key);

    QTemporaryDir m_config;
    // Every notice text in the order given. Tests count the entries to check that falling back to
    // the file is announced once, and not at all while a keyring answers.
    QStringList m_notices;
    QLocalServer m_silentBus;
    // The accepted sockets are kept, so each connection stays open and the client's handshake
    // keeps waiting for a reply.
    QList<QLocalSocket *> m_silentClients;
};

void TestSecrets::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    applyIdentity();
    QVERIFY(m_config.isValid());
    // Sends the default QSettings() for this user to the temporary folder. Every later QSettings()
    // in the tests and in the code under test then uses that file.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
    // The handler captures this. The test object lives for the whole run, so notices from any test
    // reach m_notices.
    SecretStore::setNoticeHandler([this](const QString &text) { m_notices.append(text); });
    if (mode() == QLatin1String("silent")) {
        // Takes connections and never says a word: the bus handshake waits forever.
        const QString path = m_config.filePath(QStringLiteral("bus"));
        QVERIFY(m_silentBus.listen(path));
        connect(&m_silentBus, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *socket = m_silentBus.nextPendingConnection())
                m_silentClients.append(socket);
        });
        // The bus address points at the local server above, so connecting succeeds but no answer
        // ever comes.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(path));
        // A 1.5 second keyring timeout, well under the 10 second bound silentKeyringTimesOut
        // allows for the first call.
        qputenv("LUMARAIL_KEYRING_TIMEOUT_MS", "1500");
    }
}

void TestSecrets::init()
{
    // clear and then sync, so the file on disk is empty before each test and not only the
    // in-memory copy.
    QSettings().clear();
    QSettings().sync();
}

QByteArray TestSecrets::settingsBytes()
{
    // Flushes writes made by other QSettings objects first, so the bytes read are what is on disk.
    // A missing file gives an empty array.
    QSettings().sync();
    QFile file(QSettings().fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int TestSecrets::settingsMode()
{
    struct stat info = {};
    if (::stat(QFile::encodeName(QSettings().fileName()).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

QString TestSecrets::keyringLookup(const QString &key)
{
    // Asks secret-tool for an item with user set to the key and server set to the application name
    // plus " tests". The lookup only finds what SecretStore wrote if the store uses the same
    // attributes for this run.
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
        { QStringLiteral("lookup"), QStringLiteral("user"), key, QStringLiteral("server"),
            appName() + QStringLiteral(" tests") });
    // A timeout, a failed start or a non-zero exit gives a null string, which tests read as "not
    // in the keyring".
    if (!tool.waitForFinished(20000) || tool.exitCode() != 0)
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

void TestSecrets::keyringRoundTrip()
{
    REQUIRE_MODE("running")
    const QString key = QStringLiteral("ftp://someone@example.org:21");
    const QString secret = QStringLiteral("p\u00e4ss w\u00f6rd");
    SecretStore store;
    // QVERIFY2 prints the store's errorString if the write fails.
    QVERIFY2(store.write(key, secret), qPrintable(store.errorString()));
    // usingFile stays false only while the keyring takes the secrets.
    QVERIFY(!SecretStore::usingFile());
    QCOMPARE(keyringLookup(key), secret);
    QString read;
    QVERIFY(store.read(key, &read));
    QCOMPARE(read, secret);
    // The secret must be only in the keyring, not in the settings file in plain text.
    QVERIFY(!settingsBytes().contains(secret.toUtf8()));

    QVERIFY(store.remove(key));
    // After removal, read still returns true but with a null value: true means the lookup worked,
    // and the null value means nothing is stored.
    QVERIFY(store.read(key, &read));
    QVERIFY(read.isNull());
    QVERIFY(keyringLookup(key).isEmpty());
    // Removing what is gone is no failure.
    QVERIFY(store.remove(key));
    QVERIFY(m_notices.isEmpty());
}

// The password is stored under the location's server URL before the list is saved, as the
// application does for a new location.
void TestSecrets::savedLocationPasswordStaysOutOfTheSettings()
{
    REQUIRE_MODE("running")
    FtpLocation location;
    location.name = QStringLiteral("Home");
    location.method = FtpMethod::Tls;
    location.url.setHost(QStringLiteral("ftp.example.org"));
    location.url.setPort(2121);
    location.url.setUserName(QStringLiteral("jane"));
    const QString password = QStringLiteral("kept-in-the-keyring");
    QVERIFY(storeFtpPassword(location.serverUrl(), password));
    {
        QSettings settings;
        writeFtpLocations(settings, { location });
    }
    const QByteArray bytes = settingsBytes();
    QVERIFY(bytes.contains("ftp.example.org"));
    QVERIFY(!bytes.contains(password.toUtf8()));
    // Not even an empty "Password" key may be written for a location.
    QVERIFY(!bytes.contains("Password"));

    QSettings settings;
    const FtpLocationList read = readFtpLocations(settings);
    QCOMPARE(read.size(), 1);
    QVERIFY(read.at(0).url.password().isEmpty());
    // A project's "FtpServer" for the location finds it, whatever its folder or fingerprint.
    QUrl server = read.at(0).serverUrl();
    server.setPath(QStringLiteral("/www"));
    QString found;
    QVERIFY(storedFtpPassword(server, &found));
    QCOMPARE(found, password);
    // Another user on the same server has no password.
    server.setUserName(QStringLiteral("joe"));
    QVERIFY(storedFtpPassword(server, &found));
    QVERIFY(found.isNull());
}

// Writes settings as older versions left them, then checks that reading the list and the share
// token moves both secrets into the keyring and out of the file. Reading again and renewing the
// token must then work from the keyring alone.
void TestSecrets::olderSettingsMoveToTheKeyring()
{
    REQUIRE_MODE("running")
    const QString oldPassword = QStringLiteral("from an older version");
    const QString enciphered = encrypt(oldPassword);
    {
        // As older versions wrote them: the enciphered password in the list, the token plain.
        QSettings settings;
        // Declares two entries. The second has no password, so only the first has anything to
        // move.
        settings.beginWriteArray(QStringLiteral("FtpList"), 2);
        settings.setArrayIndex(0);
        settings.setValue(QStringLiteral("Name"), QStringLiteral("Old"));
        settings.setValue(QStringLiteral("Host"), QStringLiteral("old.example.org"));
        settings.setValue(QStringLiteral("User"), QStringLiteral("olduser"));
        settings.setValue(QStringLiteral("Password"), enciphered);
        settings.setValue(QStringLiteral("Passive"), true);
        settings.setArrayIndex(1);
        settings.setValue(QStringLiteral("Name"), QStringLiteral("Anonymous"));
        settings.setValue(QStringLiteral("Host"), QStringLiteral("anon.example.org"));
        settings.setValue(QStringLiteral("Passive"), true);
        settings.endArray();
        settings.setValue(QStringLiteral("token"), QStringLiteral("old-token-123"));
    }
    // Checks that the enciphered text is on disk before the move, so its absence later shows it
    // was removed.
    QVERIFY(settingsBytes().contains(enciphered.toLatin1()));

    {
        QSettings settings;
        const FtpLocationList read = readFtpLocations(settings);
        QCOMPARE(read.size(), 2);
        // Old entries have no method key, so they read as plain FTP.
        QCOMPARE(read.at(0).method, FtpMethod::Plain);
        QString found;
        QVERIFY(storedFtpPassword(read.at(0).serverUrl(), &found));
        QCOMPARE(found, oldPassword);
        // The keyring item sits under the key ftpSecretKey gives for the location's URL.
        QCOMPARE(keyringLookup(ftpSecretKey(read.at(0).serverUrl())), oldPassword);
    }
    QCOMPARE(readShareToken(), QStringLiteral("old-token-123"));

    const QByteArray bytes = settingsBytes();
    QVERIFY2(!bytes.contains(enciphered.toLatin1()), bytes.constData());
    QVERIFY(!bytes.contains("Password"));
    QVERIFY(!bytes.contains("old-token-123"));
    QVERIFY(bytes.contains("old.example.org"));
    // Read again, now from the keyring alone.
    QCOMPARE(readShareToken(), QStringLiteral("old-token-123"));
    QVERIFY(writeShareToken(QStringLiteral("renewed")));
    QCOMPARE(readShareToken(), QStringLiteral("renewed"));
    QVERIFY(!settingsBytes().contains("renewed"));
    QVERIFY(m_notices.isEmpty());
}

// A secret left in the settings file's "Secrets" group by a run without a keyring must move into
// the keyring on first read and leave the file.
void TestSecrets::fileSecretsMoveIntoTheKeyring()
{
    REQUIRE_MODE("running")
    // What a run without a keyring left in the settings file.
    const QString key = QStringLiteral("sftp://me@host.example.org:22");
    {
        QSettings settings;
        // The key is percent-encoded so its "/" and ":" stay inside one QSettings key name and are
        // not read as group separators.
        settings.setValue(
            QStringLiteral("Secrets/") + QString::fromLatin1(QUrl::toPercentEncoding(key)),
            QStringLiteral("left-in-the-file"));
    }
    QVERIFY(settingsBytes().contains("left-in-the-file"));
    SecretStore store;
    QString read;
    QVERIFY(store.read(key, &read));
    QCOMPARE(read, QStringLiteral("left-in-the-file"));
    QVERIFY(!settingsBytes().contains("left-in-the-file"));
    QCOMPARE(keyringLookup(key), QStringLiteral("left-in-the-file"));
}

// first and twin have the same URL, so they share one password key. moved has another host.
void TestSecrets::passwordFollowsItsLocation()
{
    REQUIRE_MODE("running")
    FtpLocation first;
    first.url.setHost(QStringLiteral("one.example.org"));
    first.url.setUserName(QStringLiteral("u"));
    FtpLocation moved = first;
    moved.url.setHost(QStringLiteral("two.example.org"));
    FtpLocation twin = first;
    twin.name = QStringLiteral("Same account");
    QVERIFY(storeFtpPassword(first.serverUrl(), QStringLiteral("pw1")));

    // Another location still logs in with the old account: it keeps its password.
    QVERIFY(moveFtpPassword(first.serverUrl(), moved.serverUrl(), { twin }));
    QString found;
    QVERIFY(storedFtpPassword(moved.serverUrl(), &found));
    QCOMPARE(found, QStringLiteral("pw1"));
    QVERIFY(storedFtpPassword(first.serverUrl(), &found));
    QCOMPARE(found, QStringLiteral("pw1"));
    // Forgetting deletes the password only when no location in the given list still uses that URL.
    // With first still listed, it stays. With an empty list, it goes.
    QVERIFY(forgetFtpPassword(twin.serverUrl(), { first }));
    QVERIFY(storedFtpPassword(first.serverUrl(), &found));
    QCOMPARE(found, QStringLiteral("pw1"));
    // The last one gone, so is its password.
    QVERIFY(forgetFtpPassword(twin.serverUrl(), {}));
    QVERIFY(storedFtpPassword(first.serverUrl(), &found));
    QVERIFY(found.isNull());
}

// With no session bus, secrets go to the settings file. The first secret access must make that
// file owner-only and announce the fallback once, naming the file.
void TestSecrets::fallbackFileIsPrivateAndToldOnce()
{
    REQUIRE_MODE("none")
    {
        // A settings file as older versions left it: readable by everyone, a plain token.
        QSettings settings;
        settings.setValue(QStringLiteral("token"), QStringLiteral("plain-old-token"));
        settings.setValue(QStringLiteral("LastImagesPath"), QStringLiteral("/tmp"));
    }
    // Sets 0644 explicitly, so the starting mode does not depend on the umask.
    QFile::setPermissions(QSettings().fileName(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    QCOMPARE(settingsMode(), 0644);

    // This first secret access finds no keyring and switches to the file. The plain token must
    // still be read.
    QCOMPARE(readShareToken(), QStringLiteral("plain-old-token"));
    QVERIFY(SecretStore::usingFile());
    QCOMPARE(settingsMode(), 0600);
    QCOMPARE(m_notices.size(), 1);
    QVERIFY2(m_notices.at(0).contains(QSettings().fileName()), qPrintable(m_notices.at(0)));

    SecretStore store;
    const QString key = QStringLiteral("ftps://me@example.org:21");
    QVERIFY2(store.write(key, QStringLiteral("fallback-pw")), qPrintable(store.errorString()));
    QString read;
    QVERIFY(store.read(key, &read));
    QCOMPARE(read, QStringLiteral("fallback-pw"));
    QCOMPARE(readShareToken(), QStringLiteral("plain-old-token"));
    QCOMPARE(settingsMode(), 0600);
    // The plain setting has moved to where this run keeps secrets.
    QSettings settings;
    // The old plain "token" key is gone, while an unrelated setting next to it is kept.
    QVERIFY(!settings.contains(QStringLiteral("token")));
    QCOMPARE(settings.value(QStringLiteral("LastImagesPath")).toString(), QStringLiteral("/tmp"));
    QVERIFY(store.remove(key));
    QVERIFY(store.read(key, &read));
    QVERIFY(read.isNull());
    // Many calls, one notice.
    QCOMPARE(m_notices.size(), 1);

    // A settings file that did not exist yet is created private before the secret is in it.
    QFile::remove(QSettings().fileName());
    QVERIFY(store.write(key, QStringLiteral("again")));
    QCOMPARE(settingsMode(), 0600);
    QCOMPARE(m_notices.size(), 1);
}

// Against a bus that never answers, the first access must give up after the timeout set in
// initTestCase and fall back to the file, with one notice. Later calls must not wait again: a
// write and a read together must take under a second.
void TestSecrets::silentKeyringTimesOut()
{
    REQUIRE_MODE("silent")
    QElapsedTimer timer;
    timer.start();
    SecretStore store;
    QString read;
    // A read that timed out still returns true, with a null value, as for a missing key.
    QVERIFY(store.read(QStringLiteral("any"), &read));
    QVERIFY(read.isNull());
    const qint64 first = timer.elapsed();
    QVERIFY(SecretStore::usingFile());
    QVERIFY2(first < 10000, qPrintable(QString::number(first)));
    QCOMPARE(m_notices.size(), 1);
    // The rest of the run does not wait again.
    timer.restart();
    QVERIFY(store.write(QStringLiteral("any"), QStringLiteral("value")));
    QVERIFY(store.read(QStringLiteral("any"), &read));
    QCOMPARE(read, QStringLiteral("value"));
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(settingsMode(), 0600);
    QCOMPARE(m_notices.size(), 1);
}

QTEST_GUILESS_MAIN(TestSecrets)
#include "tst_secrets.moc"
