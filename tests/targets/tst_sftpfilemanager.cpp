/*
 * Exercises SftpFileManager against a local SSH server started once for the whole test case,
 * covering tree uploads, host key rules, login failure, time-outs, cancellation, dropped sessions
 * and refused connections. Each test builds its target from sftpUrl and, where the server must be
 * reached, prepares known_hosts and points the target at the server's client folder with
 * setSshDir. Most tests read connectionAttempts to pin down when the target connects again: not
 * during a normal run, once more after a dropped session, three times in all on a refused port,
 * and never after a host key, login or time-out failure or a cancel. CuttingProxy runs on its own
 * thread so it can pass bytes on while the target blocks the test thread.
 */
#include "ftptree.h"
#include "net/fingerprint.h"
#include "support/ftpservers.h"
#include "targets/ftptarget.h"
#include "targets/sftpfilemanager.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace Lumarail;

namespace {

QUrl sftpUrl(const SshServer &server, const QString &fingerprint = QString(),
    const QString &password = QString())
{
    QUrl url;
    url.setScheme(QStringLiteral("sftp"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(server.port());
    // DecodedMode hands QUrl the raw user name, and QUrl encodes any characters a URL can't hold
    // as they are.
    url.setUserName(server.user(), QUrl::DecodedMode);
    if (!password.isEmpty())
        url.setPassword(password, QUrl::DecodedMode);
    if (!fingerprint.isEmpty())
        url.setQuery(QStringLiteral("fingerprint=")
            + QString::fromLatin1(QUrl::toPercentEncoding(fingerprint)));
    return url;
}

// Forwards one connection to a server and cuts both sides once the client has sent more than
// a given number of bytes: a connection that drops in the middle of a file.
class CuttingProxy : public QObject
{
public:
    CuttingProxy(quint16 target, qint64 cutAfter)
        : m_target(target)
        , m_cutAfter(cutAfter)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        // Each accepted connection gets its own upstream socket, parented to the client socket so
        // both go away together.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *client = m_server.nextPendingConnection();
            auto *upstream = new QTcpSocket(client);
            upstream->connectToHost(QHostAddress::LocalHost, m_target);
            // m_forwarded is one counter for the whole proxy, so bytes from every client count
            // toward the cut. The chunk that crosses m_cutAfter is dropped rather than forwarded,
            // so with 2 << 20 the server receives at most 2,097,152 client bytes.
            connect(client, &QTcpSocket::readyRead, upstream, [this, client, upstream] {
                const QByteArray bytes = client->readAll();
                m_forwarded += bytes.size();
                if (m_forwarded > m_cutAfter) {
                    client->abort();
                    upstream->abort();
                    return;
                }
                upstream->write(bytes);
            });
            // Replies from the server are passed on without counting, so they never trigger the
            // cut.
            connect(upstream, &QTcpSocket::readyRead, client,
                [client, upstream] { client->write(upstream->readAll()); });
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    quint16 m_target;
    qint64 m_cutAfter;
    // Client bytes seen so far, including the chunk that triggered the cut.
    qint64 m_forwarded = 0;
};

} // namespace

class TestSftpFileManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void treeUploadMatchesByteForByte();
    void hostKeyRule_data();
    void hostKeyRule();
    void wrongPasswordIsTriedOnce();
    void silentServerTimesOut();
    void pauseBetweenOperationsKeepsTheSession();
    void sessionDroppedBetweenOperationsIsReopened();
    void cancelEndsAWaitPromptly();
    void droppedConnectionFailsTheFile();
    void unreachablePortIsTriedThreeTimes();

private:
    SshServer m_sshd;
};

void TestSftpFileManager::initTestCase()
{
    // A message containing "did not start" fails the run, any other non-empty message skips every
    // test, and an empty one means the server is up.
    const QString failure = m_sshd.start();
    if (failure.contains(QLatin1String("did not start")))
        QFAIL(qPrintable(failure));
    if (!failure.isEmpty())
        QSKIP(qPrintable(failure));
}

void TestSftpFileManager::treeUploadMatchesByteForByte()
{
    // known_hosts is written before connecting so the host key check passes.
    m_sshd.writeKnownHosts();
    SourceTree tree;
    SftpFileManager target(sftpUrl(m_sshd));
    target.setSshDir(m_sshd.clientDir());
    QVERIFY(uploadTree(target, tree, QStringLiteral("/site/deep")));
    // The folder on the server must match the source tree file for file.
    QCOMPARE(snapshot(m_sshd.root() + QStringLiteral("/site/deep")), snapshot(tree.dir.path()));
    // Twenty operations, one session.
    QCOMPARE(target.connectionAttempts(), 1);
    // Overwriting keeps exactly the new contents.
    QVERIFY(target.putfile(QStringLiteral("/site/deep/index.html"), QByteArray("short")));
    QFile index(m_sshd.root() + QStringLiteral("/site/deep/index.html"));
    QVERIFY(index.open(QIODevice::ReadOnly));
    QCOMPARE(index.readAll(), QByteArray("short"));
    // A file where a folder should be is reported, not taken for the folder.
    QVERIFY(target.putfile(QStringLiteral("/site/deep/more.txt"), QByteArray("more")));
    // finish succeeds here because no operation of this run failed; the second target below shows
    // the other case.
    QVERIFY2(target.finish(), qPrintable(target.errorString()));

    // A file where a folder should be is reported, not taken for the folder; the run's end
    // says the upload is incomplete.
    SftpFileManager failing(sftpUrl(m_sshd));
    failing.setSshDir(m_sshd.clientDir());
    // Fails because index.html, uploaded above, is a file, so no folder can be made below it.
    QVERIFY(!failing.mkpath(QStringLiteral("/site/deep/index.html/x")));
    const QString reason = failing.errorString();
    QVERIFY2(reason.startsWith(QStringLiteral("Creating directory failed:\n")), qPrintable(reason));
    // A failed step does not stop the run: later files still upload.
    QVERIFY(failing.putfile(QStringLiteral("/site/deep/after.txt"), QByteArray("after")));
    QVERIFY(!failing.finish());
    // finish returns false and keeps the first failure's message instead of replacing it.
    QCOMPARE(failing.errorString(), reason);
}

void TestSftpFileManager::hostKeyRule_data()
{
    // Rows give the known_hosts state ("right", "wrong" or "none"), the fingerprint confirmed in
    // the URL ("right", "wrong" or empty), the expected error prefix (empty for success) and
    // whether the target should offer the key for confirmation. Only an unknown key with nothing
    // confirmed is confirmable, and a wrong known_hosts entry fails even when the right
    // fingerprint was confirmed, as the last row shows.
    QTest::addColumn<QString>("knownHosts");
    QTest::addColumn<QString>("confirmed");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("confirmable");
    const QString fails = QStringLiteral("Connecting to host failed:\n");
    QTest::newRow("in known_hosts") << "right" << QString() << QString() << false;
    QTest::newRow("confirmed for the location") << "none"
                                                << "right" << QString() << false;
    QTest::newRow("unknown") << "none" << QString() << fails + "The server's host key is not known"
                             << true;
    QTest::newRow("other than the confirmed one")
        << "none"
        << "wrong" << fails + "The server's host key has changed: its SHA-256" << false;
    QTest::newRow("other than in known_hosts")
        << "wrong" << QString() << fails + "The server's host key has changed (it is now" << false;
    QTest::newRow("confirmed, yet known_hosts says otherwise")
        << "wrong"
        << "right" << fails + "The server's host key has changed (it is now" << false;
}

void TestSftpFileManager::hostKeyRule()
{
    QFETCH(QString, knownHosts);
    QFETCH(QString, confirmed);
    QFETCH(QString, error);
    QFETCH(bool, confirmable);
    if (knownHosts == QLatin1String("none"))
        m_sshd.removeKnownHosts();
    else
        m_sshd.writeKnownHosts(knownHosts == QLatin1String("wrong"));
    const QString right = m_sshd.hostKeyFingerprint();
    QVERIFY(!parseFingerprint(right).isEmpty());
    QString fingerprint;
    if (confirmed == QLatin1String("right"))
        fingerprint = right;
    else if (confirmed == QLatin1String("wrong"))
        fingerprint = formatFingerprint(QByteArray(32, '\x11'));

    // Each row gets its own folder named after its data tag, spaces turned into dashes, so "other
    // than in known_hosts" writes to "/hostkey-other-than-in-known_hosts" and a folder left by one
    // row can't make another pass.
    const QString folder = QStringLiteral("/hostkey-%1")
                               .arg(QString::fromLatin1(QTest::currentDataTag()))
                               .replace(QLatin1Char(' '), QLatin1Char('-'));
    SftpFileManager target(sftpUrl(m_sshd, fingerprint));
    target.setSshDir(m_sshd.clientDir());
    const bool ok = target.mkpath(folder);
    if (error.isEmpty()) {
        QVERIFY2(ok, qPrintable(target.errorString()));
        QVERIFY(QFileInfo(m_sshd.root() + folder).isDir());
        return;
    }
    QVERIFY(!ok);
    QVERIFY2(target.errorString().startsWith(error), qPrintable(target.errorString()));
    QVERIFY(!QFileInfo::exists(m_sshd.root() + folder));
    // A rejected host key ends the operation after one attempt, without retrying.
    QCOMPARE(target.connectionAttempts(), 1);
    QCOMPARE(target.hostKeyUnconfirmed(), confirmable);
    if (confirmable) {
        QCOMPARE(target.hostKeyFingerprint(), right);
        QVERIFY(target.errorString().contains(right));
        // Nothing was written to known_hosts behind the user's back.
        QVERIFY(!QFileInfo::exists(m_sshd.clientDir() + QStringLiteral("/known_hosts")));
        // checkFtpLocation is given the client folder through LUMARAIL_SSH_DIR, which is unset
        // right after so later tests don't inherit it.
        qputenv("LUMARAIL_SSH_DIR", QFile::encodeName(m_sshd.clientDir()));
        const FtpCheck check = checkFtpLocation(sftpUrl(m_sshd), QString(), 10000);
        qunsetenv("LUMARAIL_SSH_DIR");
        QVERIFY(!check.ok);
        // The check reports the same fingerprint the user would be asked to confirm.
        QCOMPARE(check.unconfirmedFingerprint, right);
    }
}

void TestSftpFileManager::wrongPasswordIsTriedOnce()
{
    m_sshd.writeKnownHosts();
    // A folder without the user's key: only the password is left, and it is wrong.
    QTemporaryDir noKeys;
    // Copying only known_hosts keeps the host key check passing, so the failure can come from the
    // login alone.
    QFile::copy(m_sshd.clientDir() + QStringLiteral("/known_hosts"),
        noKeys.filePath(QStringLiteral("known_hosts")));
    SftpFileManager target(sftpUrl(m_sshd, QString(), QStringLiteral("wrong")));
    target.setSshDir(noKeys.path());
    QVERIFY(!target.mkpath(QStringLiteral("/never")));
    QCOMPARE(target.errorString(),
        QStringLiteral("Login failed:\nThe server refused the user name or password"));
    // A refused login is not retried within the operation.
    QCOMPARE(target.connectionAttempts(), 1);
    // The next operation of the run does not try again either.
    QVERIFY(!target.putfile(QStringLiteral("/x.txt"), QByteArray("x")));
    // The failure is remembered: the next call fails with the same kind of error and makes no new
    // attempt.
    QCOMPARE(target.connectionAttempts(), 1);
    QVERIFY(target.errorString().startsWith(QStringLiteral("Login failed:\n")));
    QVERIFY(!QFileInfo::exists(m_sshd.root() + QStringLiteral("/never")));
}

void TestSftpFileManager::silentServerTimesOut()
{
    // Takes the connection and never says a word.
    QTcpServer silent;
    // Port 0 lets the system pick a free port.
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    QUrl url = sftpUrl(m_sshd);
    url.setPort(silent.serverPort());
    SftpFileManager target(url);
    // The time-out is in milliseconds: 1000 appears in the message as "1 seconds".
    target.setTimeout(1000);
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(!target.mkpath(QStringLiteral("/x")));
    QCOMPARE(target.errorString(),
        QStringLiteral("Connecting to host failed:\nThe server did not reply within 1 seconds"));
    // No second and third wait after a time-out.
    QCOMPARE(target.connectionAttempts(), 1);
    // The bound only has to tell one one-second wait apart from a hang; connectionAttempts above
    // already fixes the number of tries.
    QVERIFY2(elapsed.elapsed() < 5000, qPrintable(QString::number(elapsed.elapsed())));
}

void TestSftpFileManager::pauseBetweenOperationsKeepsTheSession()
{
    m_sshd.writeKnownHosts();
    SftpFileManager target(sftpUrl(m_sshd));
    target.setSshDir(m_sshd.clientDir());
    // The 1000 ms time-out is shorter than the 1800 ms pause below, so an idle session must
    // outlast the time-out for one reply.
    target.setTimeout(1000);
    QVERIFY2(target.mkpath(QStringLiteral("/pause")), qPrintable(target.errorString()));
    // Rendering pictures between two files may take longer than the time-out of one answer.
    QThread::msleep(1800);
    QVERIFY2(target.putfile(QStringLiteral("/pause/after.txt"), QByteArray("after")),
        qPrintable(target.errorString()));
    // The same session served both operations.
    QCOMPARE(target.connectionAttempts(), 1);
    QVERIFY(target.finish());
}

void TestSftpFileManager::sessionDroppedBetweenOperationsIsReopened()
{
    m_sshd.writeKnownHosts();
    SftpFileManager target(sftpUrl(m_sshd));
    target.setSshDir(m_sshd.clientDir());
    QVERIFY2(target.mkpath(QStringLiteral("/dropped")), qPrintable(target.errorString()));
    // At least one live session must have been cut, or the test would not exercise a reconnect.
    QVERIFY(m_sshd.dropSessions() > 0);
    // Gives the drop time to reach the client before the next operation starts.
    QThread::msleep(300);
    QVERIFY2(target.putfile(QStringLiteral("/dropped/after.txt"), QByteArray("after")),
        qPrintable(target.errorString()));
    // Two attempts: the first connection and the one made after the drop.
    QCOMPARE(target.connectionAttempts(), 2);
    QFile file(m_sshd.root() + QStringLiteral("/dropped/after.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("after"));
    QVERIFY(target.finish());
}

void TestSftpFileManager::cancelEndsAWaitPromptly()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    QUrl url = sftpUrl(m_sshd);
    url.setPort(silent.serverPort());
    SftpFileManager target(url);
    // The target reads the flag while mkpath blocks and the other thread writes it, so it must be
    // atomic.
    std::atomic_bool cancelled { false };
    target.setCancelFlag(&cancelled);
    // Sets the flag 300 ms into the wait on a server that never answers; no time-out is set here,
    // so the 3000 ms bound checks that the cancel ends the wait.
    std::thread canceller([&cancelled] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancelled = true;
    });
    QElapsedTimer elapsed;
    elapsed.start();
    const bool ok = target.mkpath(QStringLiteral("/x"));
    // Joined before any check: a failing QVERIFY returns early, and destroying a joinable
    // std::thread calls std::terminate.
    canceller.join();
    QVERIFY(!ok);
    QVERIFY2(elapsed.elapsed() < 3000, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(target.errorString(), QStringLiteral("Cancelled"));
    // After a cancel the next operation fails too and makes no new connection attempt.
    QVERIFY(!target.putfile(QStringLiteral("/y"), QByteArray("y")));
    QCOMPARE(target.connectionAttempts(), 1);
}

void TestSftpFileManager::droppedConnectionFailsTheFile()
{
    m_sshd.writeKnownHosts();
    // The proxy needs an event loop while the target blocks its own thread.
    QThread proxyThread;
    QObject context;
    // Lambdas sent to context run on proxyThread, so the proxy is created, used and deleted on the
    // thread that runs its event loop; BlockingQueuedConnection makes the test thread wait for
    // each of them.
    context.moveToThread(&proxyThread);
    CuttingProxy *proxy = nullptr;
    proxyThread.start();
    // A failed check returns early; the thread must still stop, or its destruction aborts the
    // whole test program instead of reporting the failure.
    const auto stop = qScopeGuard([&] {
        QMetaObject::invokeMethod(
            &context, [&] { delete proxy; }, Qt::BlockingQueuedConnection);
        proxyThread.quit();
        proxyThread.wait();
    });
    QMetaObject::invokeMethod(
        &context, [&] { proxy = new CuttingProxy(m_sshd.port(), 2 << 20); },
        Qt::BlockingQueuedConnection);
    // known_hosts names the server by its own port, so the key is confirmed for the location.
    QUrl confirmedUrl = sftpUrl(m_sshd, m_sshd.hostKeyFingerprint());
    confirmedUrl.setPort(proxy->port());
    // Declared after the guard, so this target is destroyed before the guard deletes the proxy and
    // stops the thread.
    SftpFileManager cut(confirmedUrl);
    cut.setSshDir(m_sshd.clientDir());
    cut.setTimeout(5000);
    const QByteArray big = patternBytes(8 << 20, 9);
    QVERIFY(!cut.putfile(QStringLiteral("/big.bin"), big));
    QVERIFY2(cut.errorString().startsWith(QStringLiteral("Uploading file failed:\n")),
        qPrintable(cut.errorString()));
    QFile arrived(m_sshd.root() + QStringLiteral("/big.bin"));
    // The server may hold a partial file, but never one as large as the whole upload.
    QVERIFY(!arrived.exists() || arrived.size() < big.size());
}

void TestSftpFileManager::unreachablePortIsTriedThreeTimes()
{
    QUrl url = sftpUrl(m_sshd);
    // The test expects nothing to listen on this port, so the connection is refused.
    url.setPort(freeLocalPort());
    SftpFileManager target(url);
    QVERIFY(!target.mkpath(QStringLiteral("/x")));
    QCOMPARE(target.errorString(),
        QStringLiteral("Connecting to host failed:\nConnection refused to host 127.0.0.1"));
    // Unlike time-outs, host key and login failures, a refused connection is retried, for three
    // attempts in all.
    QCOMPARE(target.connectionAttempts(), 3);
}

QTEST_GUILESS_MAIN(TestSftpFileManager)
#include "tst_sftpfilemanager.moc"
