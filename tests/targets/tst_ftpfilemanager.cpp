#include "ftptree.h"
#include "net/fingerprint.h"
#include "support/fakeftpserver.h"
#include "support/ftpservers.h"
#include "targets/ftpfilemanager.h"
#include "targets/ftptarget.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace Lumarail;

namespace {

const QString User = QStringLiteral("lumarail");
const QString Password = QStringLiteral("s3cret pass");

QUrl serverUrl(quint16 port, const QString &user = User, const QString &password = Password)
{
    QUrl url;
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port);
    url.setUserName(user, QUrl::DecodedMode);
    url.setPassword(password, QUrl::DecodedMode);
    return url;
}

// How many times the client started to connect.
int connectionAttempts(const QSignalSpy &states)
{
    int count = 0;
    for (const auto &args : states)
        count += args.at(0).toInt() == QFtp::HostLookup ? 1 : 0;
    return count;
}

} // namespace

class TestFtpFileManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void treeUploadToPyftpdlibLogsInOnce();
    void treeUploadToVsftpd();
    void mkpathChainsOnDisk_data();
    void mkpathChainsOnDisk();
    void mkpathCommandSequences_data();
    void mkpathCommandSequences();
    void mkpathFailureIsReported();
    void sessionClosedBetweenOperationsIsReopened_data();
    void sessionClosedBetweenOperationsIsReopened();
    void wrongPasswordFailsAfterOneTry();
    void unreachablePortIsTriedThreeTimes();
    void emptyUserLogsInAnonymously();
    void missingLocalFileFailsWithoutConnecting();
    void timeOutKeepsItsReason_data();
    void timeOutKeepsItsReason();
    void cancelEndsAWaitPromptly();
    void finishReportsTheFirstFailure();
    void namesOutsideLatin1();
    void treeUploadByFtps_data();
    void treeUploadByFtps();
    void ftpsRefusals_data();
    void ftpsRefusals();

private:
    PyFtpServer m_pyftpd;
};

void TestFtpFileManager::initTestCase()
{
    const QString failure = m_pyftpd.start(User, Password);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestFtpFileManager::cleanupTestCase()
{
    m_pyftpd.stop();
}

void TestFtpFileManager::treeUploadToPyftpdlibLogsInOnce()
{
    SourceTree tree;
    FtpFileManager target(serverUrl(m_pyftpd.port()));
    QSignalSpy states(target.client(), &QFtp::stateChanged);
    QVERIFY(uploadTree(target, tree, QStringLiteral("/site")));
    QCOMPARE(snapshot(m_pyftpd.root() + QStringLiteral("/site")), snapshot(tree.dir.path()));
    // Twenty operations, one session.
    QCOMPARE(connectionAttempts(states), 1);
    int logins = 0;
    for (const auto &args : states)
        logins += args.at(0).toInt() == QFtp::LoggedIn ? 1 : 0;
    QCOMPARE(logins, 1);
}

void TestFtpFileManager::treeUploadToVsftpd()
{
    VsFtpServer vsftpd;
    const QString failure = vsftpd.start();
    if (failure.contains(QLatin1String("did not start")))
        QFAIL(qPrintable(failure));
    if (!failure.isEmpty())
        QSKIP(qPrintable(failure));
    SourceTree tree;
    FtpFileManager target(serverUrl(vsftpd.port(), QString(), QString()));
    QVERIFY(uploadTree(target, tree, QStringLiteral("/pub/site")));
    QCOMPARE(snapshot(vsftpd.root() + QStringLiteral("/pub/site")), snapshot(tree.dir.path()));
    // Overwriting keeps exactly the new contents.
    QVERIFY2(target.putfile(QStringLiteral("/pub/site/index.html"), QByteArray("short")),
        qPrintable(target.errorString()));
    QFile index(vsftpd.root() + QStringLiteral("/pub/site/index.html"));
    QVERIFY(index.open(QIODevice::ReadOnly));
    QCOMPARE(index.readAll(), QByteArray("short"));
}

void TestFtpFileManager::mkpathChainsOnDisk_data()
{
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("path");
    QTest::newRow("existing") << QStringLiteral("e1/b/c") << QStringLiteral("/e1/b/c");
    QTest::newRow("partly existing") << QStringLiteral("p1") << QStringLiteral("/p1/b/c/d");
    QTest::newRow("missing") << QString() << QStringLiteral("/m1/b/c");
    QTest::newRow("one level") << QString() << QStringLiteral("/o1");
}

void TestFtpFileManager::mkpathChainsOnDisk()
{
    QFETCH(QString, existing);
    QFETCH(QString, path);
    if (!existing.isEmpty())
        QVERIFY(QDir(m_pyftpd.root()).mkpath(existing));
    FtpFileManager target(serverUrl(m_pyftpd.port()));
    QVERIFY2(target.mkpath(path), qPrintable(target.errorString()));
    QVERIFY(QFileInfo(m_pyftpd.root() + path).isDir());
    // Again, now that it exists.
    QVERIFY(target.mkpath(path));
}

void TestFtpFileManager::mkpathCommandSequences_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("commands");

    QTest::newRow("existing") << QStringList { "/a", "/a/b", "/a/b/c" } << QStringLiteral("/a/b/c")
                              << QStringList { "CWD /a/b/c" };
    QTest::newRow("partly existing")
        << QStringList { "/a" } << QStringLiteral("/a/b/c")
        << QStringList { "CWD /a/b/c", "CWD /a/b", "CWD /a", "MKD b", "CWD b", "MKD c", "CWD c" };
    QTest::newRow("missing") << QStringList() << QStringLiteral("/a/b")
                             << QStringList { "CWD /a/b", "CWD /a", "CWD /", "MKD a", "CWD a",
                                    "MKD b", "CWD b" };
    QTest::newRow("one level missing") << QStringList() << QStringLiteral("/a")
                                       << QStringList { "CWD /a", "CWD /", "MKD a", "CWD a" };
    QTest::newRow("trailing slash") << QStringList { "/a" } << QStringLiteral("/a/b/")
                                    << QStringList { "CWD /a/b", "CWD /a", "MKD b", "CWD b" };
}

void TestFtpFileManager::mkpathCommandSequences()
{
    QFETCH(QStringList, folders);
    QFETCH(QString, path);
    QFETCH(QStringList, commands);
    FakeFtpServer server;
    for (const QString &folder : folders)
        server.folders.insert(folder);
    FtpFileManager target(serverUrl(server.port()));
    target.client()->setReplyTimeout(2000);
    QVERIFY2(target.mkpath(path), qPrintable(target.errorString()));
    QCOMPARE(server.commandsOf({ QStringLiteral("CWD"), QStringLiteral("MKD") }), commands);
    QVERIFY(server.folders.contains(path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path));
}

void TestFtpFileManager::mkpathFailureIsReported()
{
    FakeFtpServer server;
    server.handlers[QStringLiteral("MKD")]
        = [](FakeFtpServer::Session &s, const QString &) { s.reply("550 Permission denied."); };
    FtpFileManager target(serverUrl(server.port()));
    target.client()->setReplyTimeout(2000);
    QVERIFY(!target.mkpath(QStringLiteral("/a/b")));
    QCOMPARE(
        target.errorString(), QStringLiteral("Creating directory failed:\nPermission denied."));
    QCOMPARE(server.commandsOf({ QStringLiteral("CWD"), QStringLiteral("MKD") }),
        (QStringList { "CWD /a/b", "CWD /a", "CWD /", "MKD a" }));
    // The target stays usable.
    QVERIFY(target.putfile(QStringLiteral("/x.txt"), QByteArray("x")));
    QCOMPARE(server.files.value(QStringLiteral("/x.txt")), QByteArray("x"));
    QCOMPARE(server.connections, 1);
}

void TestFtpFileManager::sessionClosedBetweenOperationsIsReopened_data()
{
    QTest::addColumn<bool>("eventsBetween");
    // An export thread runs no event loop between two files, so the client may learn only
    // during the next operation that its session is gone.
    QTest::newRow("unnoticed until the next operation") << false;
    QTest::newRow("noticed between operations") << true;
}

void TestFtpFileManager::sessionClosedBetweenOperationsIsReopened()
{
    QFETCH(bool, eventsBetween);
    PyFtpServer server;
    const QString failure = server.start(User, Password, 1);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    FtpFileManager target(serverUrl(server.port()));
    QSignalSpy states(target.client(), &QFtp::stateChanged);
    QVERIFY2(target.mkpath(QStringLiteral("/idle")), qPrintable(target.errorString()));
    if (eventsBetween) {
        QTRY_COMPARE_WITH_TIMEOUT(target.client()->state(), QFtp::Unconnected, 5000);
    } else {
        QThread::msleep(1800);
        QCOMPARE(target.client()->state(), QFtp::LoggedIn);
    }
    QVERIFY2(target.putfile(QStringLiteral("/idle/after.txt"), QByteArray("after")),
        qPrintable(target.errorString()));
    QFile file(server.root() + QStringLiteral("/idle/after.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("after"));
    QCOMPARE(connectionAttempts(states), 2);
}

void TestFtpFileManager::wrongPasswordFailsAfterOneTry()
{
    FtpFileManager target(serverUrl(m_pyftpd.port(), User, QStringLiteral("wrong")));
    QSignalSpy states(target.client(), &QFtp::stateChanged);
    QVERIFY(!target.mkpath(QStringLiteral("/never")));
    QCOMPARE(target.errorString(), QStringLiteral("Login failed:\nAuthentication failed."));
    QCOMPARE(connectionAttempts(states), 1);
    QCOMPARE(target.client()->state(), QFtp::Connected);
    QVERIFY(!QFileInfo::exists(m_pyftpd.root() + QStringLiteral("/never")));
}

void TestFtpFileManager::unreachablePortIsTriedThreeTimes()
{
    FtpFileManager target(serverUrl(freeLocalPort()));
    QSignalSpy states(target.client(), &QFtp::stateChanged);
    QVERIFY(!target.putfile(QStringLiteral("/x.txt"), QByteArray("x")));
    QCOMPARE(target.errorString(),
        QStringLiteral("Connecting to host failed:\nConnection refused to host 127.0.0.1"));
    QCOMPARE(connectionAttempts(states), 3);
    QCOMPARE(target.client()->state(), QFtp::Unconnected);
}

void TestFtpFileManager::emptyUserLogsInAnonymously()
{
    FakeFtpServer server;
    QUrl url;
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(server.port());
    FtpFileManager target(url);
    target.client()->setReplyTimeout(2000);
    QVERIFY(target.mkpath(QStringLiteral("/")));
    QCOMPARE(server.commandsOf({ QStringLiteral("USER"), QStringLiteral("PASS") }),
        (QStringList { "USER anonymous", "PASS anonymous@" }));
}

void TestFtpFileManager::missingLocalFileFailsWithoutConnecting()
{
    FakeFtpServer server;
    FtpFileManager target(serverUrl(server.port()));
    const QString missing = QStringLiteral("/nonexistent/lumarail/picture.jpg");
    QVERIFY(!target.putfile(QStringLiteral("/picture.jpg"), missing));
    QCOMPARE(target.errorString(), QStringLiteral("Can't open file\n") + missing);
    QTest::qWait(50);
    QCOMPARE(server.connections, 0);
}

void TestFtpFileManager::timeOutKeepsItsReason_data()
{
    QTest::addColumn<QString>("silentVerb");
    QTest::addColumn<bool>("upload");
    QTest::addColumn<QString>("error");
    QTest::newRow("CWD of mkpath")
        << QStringLiteral("CWD") << false << QStringLiteral("Changing directory failed:\n");
    QTest::newRow("STOR of putfile")
        << QStringLiteral("STOR") << true << QStringLiteral("Uploading file failed:\n");
}

void TestFtpFileManager::timeOutKeepsItsReason()
{
    QFETCH(QString, silentVerb);
    QFETCH(bool, upload);
    QFETCH(QString, error);
    FakeFtpServer server;
    server.handlers[silentVerb] = [](FakeFtpServer::Session &, const QString &) {};
    FtpFileManager target(serverUrl(server.port()));
    target.client()->setReplyTimeout(500);
    const bool ok = upload ? target.putfile(QStringLiteral("/a/x.txt"), QByteArray("x"))
                           : target.mkpath(QStringLiteral("/a/b"));
    QVERIFY(!ok);
    // Not "Not connected" from a step that ran on the dead session after the time-out.
    QCOMPARE(target.errorString(),
        error + QStringLiteral("The server did not reply within 0.5 seconds"));
    QCOMPARE(server.commandsOf({ silentVerb }).size(), 1);
    QCOMPARE(server.connections, 1);
}

void TestFtpFileManager::cancelEndsAWaitPromptly()
{
    FakeFtpServer server;
    server.handlers[QStringLiteral("CWD")] = [](FakeFtpServer::Session &, const QString &) {};
    FtpFileManager target(serverUrl(server.port()));
    std::atomic_bool cancelled { false };
    target.setCancelFlag(&cancelled);
    // The default 30 seconds would apply without the cancel.
    QTimer::singleShot(300, [&cancelled] { cancelled = true; });
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(!target.mkpath(QStringLiteral("/a")));
    QVERIFY2(elapsed.elapsed() < 3000, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(target.errorString(), QStringLiteral("Cancelled"));
    QCOMPARE(target.client()->state(), QFtp::Unconnected);
    QTRY_COMPARE(server.openSessions(), 0);
    // Later operations of the run fail at once without a new session.
    QVERIFY(!target.putfile(QStringLiteral("/b.txt"), QByteArray("b")));
    QCOMPARE(target.errorString(), QStringLiteral("Cancelled"));
    QTest::qWait(50);
    QCOMPARE(server.connections, 1);
    QVERIFY(server.files.isEmpty());
}

// pyftpdlib announces UTF8 in FEAT: folder and file names in any script reach its disk as
// they are. A server that announces nothing gets a clear refusal, and nothing else is sent.
void TestFtpFileManager::namesOutsideLatin1()
{
    const QString folder = QStringLiteral("/u1/\u0141\u00f3d\u017a \u65e5\u672c/\u00e9t\u00e9");
    const QString page = folder + QStringLiteral("/\u0436\u0443\u043a.html");
    {
        FtpFileManager target(serverUrl(m_pyftpd.port()));
        QVERIFY2(target.mkpath(folder), qPrintable(target.errorString()));
        QVERIFY2(target.putfile(page, QByteArray("<p>")), qPrintable(target.errorString()));
        QVERIFY2(target.finish(), qPrintable(target.errorString()));
        QFile file(m_pyftpd.root() + page);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QCOMPARE(file.readAll(), QByteArray("<p>"));
    }

    FakeFtpServer server;
    FtpFileManager target(serverUrl(server.port()));
    target.client()->setReplyTimeout(2000);
    QVERIFY(!target.mkpath(folder));
    QCOMPARE(target.errorString(),
        QStringLiteral("Changing directory failed:\nThe path \"%1\" has characters outside "
                       "Latin-1, and the server does not announce UTF-8 (FEAT), so it cannot be "
                       "sent")
            .arg(folder));
    QVERIFY(server.commandsOf({ QStringLiteral("CWD"), QStringLiteral("MKD") }).isEmpty());
    // Latin-1 names still go as Latin-1 bytes, as before.
    QVERIFY2(target.putfile(QStringLiteral("/caf\u00e9.html"), QByteArray("x")),
        qPrintable(target.errorString()));
    QCOMPARE(server.files.value(QStringLiteral("/caf\u00e9.html")), QByteArray("x"));
}

void TestFtpFileManager::finishReportsTheFirstFailure()
{
    FakeFtpServer server;
    {
        FtpFileManager target(serverUrl(server.port()));
        QVERIFY(target.putfile(QStringLiteral("/a.txt"), QByteArray("a")));
        QVERIFY2(target.finish(), qPrintable(target.errorString()));
        QCOMPARE(server.commandsOf({ QStringLiteral("QUIT") }).size(), 1);
    }
    server.handlers[QStringLiteral("STOR")]
        = [](FakeFtpServer::Session &s, const QString &) { s.reply("552 Quota exceeded."); };
    FtpFileManager target(serverUrl(server.port()));
    QVERIFY(!target.putfile(QStringLiteral("/b.txt"), QByteArray("b")));
    // A later failure or success does not hide the first one.
    QVERIFY(!target.putfile(QStringLiteral("/nonexistent/lumarail/c.txt"),
        QStringLiteral("/nonexistent/lumarail/c.txt")));
    QVERIFY(target.mkpath(QStringLiteral("/")));
    QVERIFY(!target.finish());
    QCOMPARE(target.errorString(), QStringLiteral("Uploading file failed:\nQuota exceeded."));
}

namespace {

QUrl ftpsUrl(quint16 port, const QByteArray &confirmed, const QString &user = User,
    const QString &password = Password)
{
    QUrl url = serverUrl(port, user, password);
    url.setScheme(QStringLiteral("ftps"));
    if (!confirmed.isEmpty())
        url.setQuery(QStringLiteral("fingerprint=")
            + QString::fromLatin1(QUrl::toPercentEncoding(formatFingerprint(confirmed))));
    return url;
}

} // namespace

void TestFtpFileManager::treeUploadByFtps_data()
{
    QTest::addColumn<bool>("vsftpd");
    QTest::newRow("vsftpd, requiring TLS session reuse") << true;
    QTest::newRow("pyftpdlib TLS handler") << false;
}

void TestFtpFileManager::treeUploadByFtps()
{
    QFETCH(bool, vsftpd);
    TestCertificate certificate;
    const QString made = certificate.make();
    QVERIFY2(made.isEmpty(), qPrintable(made));
    VsFtpServer vs;
    PyFtpServer py;
    QUrl url;
    QString remote;
    QString root;
    if (vsftpd) {
        const QString failure = vs.start(&certificate);
        if (failure.contains(QLatin1String("did not start")))
            QFAIL(qPrintable(failure));
        if (!failure.isEmpty())
            QSKIP(qPrintable(failure));
        url = ftpsUrl(vs.port(), certificate.digest(), QString(), QString());
        remote = QStringLiteral("/pub/site");
        root = vs.root();
    } else {
        const QString failure = py.start(User, Password, 300, &certificate);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        url = ftpsUrl(py.port(), certificate.digest());
        remote = QStringLiteral("/site");
        root = py.root();
    }
    // Both servers refuse a login in clear text, so what arrives came encrypted.
    {
        QUrl plain = url;
        plain.setScheme(QString());
        plain.setQuery(QString());
        FtpFileManager clear(plain);
        QVERIFY(!clear.mkpath(remote));
        QVERIFY(!clear.errorString().isEmpty());
    }
    SourceTree tree;
    FtpFileManager target(url);
    QSignalSpy states(target.client(), &QFtp::stateChanged);
    QVERIFY2(uploadTree(target, tree, remote), qPrintable(vsftpd ? vs.output() : py.output()));
    const auto arrived = snapshot(root + remote);
    const auto expected = snapshot(tree.dir.path());
    QVERIFY2(arrived == expected, qPrintable(snapshotDifferences(arrived, expected)));
    QCOMPARE(connectionAttempts(states), 1);

    // The location check logs in, checks the certificate and lists the folder.
    const FtpCheck check = checkFtpLocation(url, remote, 10000);
    QVERIFY2(check.ok, qPrintable(check.error));
    QVERIFY2(check.names.contains(QStringLiteral("index.html")),
        qPrintable(check.names.join(QLatin1Char(' '))));
    QVERIFY(check.names.contains(QStringLiteral("css")));
}

void TestFtpFileManager::ftpsRefusals_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("confirmable");
    QTest::addColumn<int>("attempts");
    QTest::newRow("certificate nobody confirmed")
        << QStringLiteral("unknown")
        << QStringLiteral("Connecting to host failed:\nThe server's certificate is not trusted")
        << true << 1;
    QTest::newRow("certificate other than the confirmed one")
        << QStringLiteral("changed")
        << QStringLiteral("Connecting to host failed:\nThe server's certificate has changed")
        << false << 1;
    QTest::newRow("server without TLS")
        << QStringLiteral("no tls")
        << QStringLiteral("Connecting to host failed:\nThe server does not offer TLS, so nothing "
                          "more was sent (it answered: 502")
        << false << 1;
    QTest::newRow("handshake refused")
        << QStringLiteral("refused")
        << QStringLiteral("Connecting to host failed:\nConnection closed") << false << 3;
    QTest::newRow("handshake that never ends")
        << QStringLiteral("stalled")
        << QStringLiteral("Connecting to host failed:\nThe TLS handshake with 127.0.0.1 did not "
                          "finish within 0.8 seconds")
        << false << 3;
}

void TestFtpFileManager::ftpsRefusals()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);
    QFETCH(bool, confirmable);
    QFETCH(int, attempts);
    TestCertificate certificate;
    PyFtpServer py;
    FakeFtpServer fake;
    QUrl url;
    if (fault == QLatin1String("unknown") || fault == QLatin1String("changed")) {
        const QString made = certificate.make();
        QVERIFY2(made.isEmpty(), qPrintable(made));
        const QString failure = py.start(User, Password, 300, &certificate);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        url = ftpsUrl(
            py.port(), fault == QLatin1String("changed") ? QByteArray(32, '\x5a') : QByteArray());
    } else {
        if (fault == QLatin1String("refused"))
            fake.handlers[QStringLiteral("AUTH")] = [](FakeFtpServer::Session &s, const QString &) {
                s.reply("234 Proceed with negotiation.");
                // Then it hangs up on the handshake.
                s.control->disconnectFromHost();
            };
        if (fault == QLatin1String("stalled"))
            fake.handlers[QStringLiteral("AUTH")] = [](FakeFtpServer::Session &s, const QString &) {
                s.reply("234 Proceed with negotiation.");
                // Then it takes the handshake and never answers.
                QObject::disconnect(s.control, &QTcpSocket::readyRead, nullptr, nullptr);
            };
        url = ftpsUrl(fake.port(), QByteArray());
    }
    FtpFileManager target(url);
    target.client()->setReplyTimeout(800);
    QSignalSpy states(target.client(), &QFtp::stateChanged);
    QVERIFY(!target.mkpath(QStringLiteral("/never")));
    QVERIFY2(target.errorString().startsWith(error), qPrintable(target.errorString()));
    // A refusal is final: no second and third attempt that would only be refused again. A
    // time-out is tried three times, as a connection that times out is.
    QCOMPARE(connectionAttempts(states), attempts);
    // Neither user name nor password went out.
    QVERIFY(!fake.commands.contains(QStringLiteral("USER lumarail")));
    QVERIFY(fake.commandsOf({ QStringLiteral("PASS") }).isEmpty());
    QVERIFY(!QFileInfo::exists(py.root() + QStringLiteral("/never")));

    const FtpCheck check = checkFtpLocation(url, QString(), 800);
    QVERIFY(!check.ok);
    QVERIFY2(check.error.startsWith(error), qPrintable(check.error));
    if (confirmable) {
        // Shown to the user to confirm, and with it the connection succeeds.
        const QString expected = formatFingerprint(certificate.digest());
        QCOMPARE(check.unconfirmedFingerprint, expected);
        QVERIFY(target.errorString().contains(expected));
        FtpFileManager confirmed(ftpsUrl(py.port(), certificate.digest()));
        QVERIFY2(confirmed.mkpath(QStringLiteral("/now")), qPrintable(confirmed.errorString()));
        QVERIFY(QFileInfo(py.root() + QStringLiteral("/now")).isDir());
    } else {
        QVERIFY(check.unconfirmedFingerprint.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestFtpFileManager)
#include "tst_ftpfilemanager.moc"
