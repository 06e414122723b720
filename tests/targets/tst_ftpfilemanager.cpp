#include "../net/fakeftpserver.h"
#include "ftpservers.h"
#include "targets/ftpfilemanager.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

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

QByteArray patternBytes(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

// How many times the client started to connect.
int connectionAttempts(const QSignalSpy &states)
{
    int count = 0;
    for (const auto &args : states)
        count += args.at(0).toInt() == QFtp::HostLookup ? 1 : 0;
    return count;
}

// A small site: folders several levels deep, text, binary and empty files.
struct SourceTree
{
    SourceTree()
    {
        const QList<QPair<QString, QByteArray>> files {
            { QStringLiteral("index.html"), QByteArray("<!DOCTYPE html>\r\n<p>slides</p>\n") },
            { QStringLiteral("empty.txt"), QByteArray() },
            { QStringLiteral("name with spaces.txt"), QByteArray("spaces\n") },
            { QStringLiteral("css/style.css"), QByteArray("body { margin: 0 }\n") },
            { QStringLiteral("css/fonts/icons.woff"), patternBytes(40000, 1) },
            { QStringLiteral("images/slides/01.jpg"), patternBytes(300000, 2) },
            { QStringLiteral("images/slides/02.jpg"), patternBytes(16384, 3) },
            { QStringLiteral("images/thumbs/01.png"), patternBytes(16385, 4) },
            { QStringLiteral("images/thumbs/empty.png"), QByteArray() },
            { QStringLiteral("js/sub/deeper/touch.js"), QByteArray("\0\r\n\xff", 4) },
        };
        for (const auto &file : files) {
            const QString path = dir.filePath(file.first);
            QDir().mkpath(QFileInfo(path).path());
            QFile out(path);
            out.open(QIODevice::WriteOnly);
            out.write(file.second);
            relativePaths << file.first;
        }
    }
    QTemporaryDir dir;
    QStringList relativePaths;
};

// Every file below root, relative to it, with its contents; folders end in "/".
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> result;
    QDirIterator it(
        root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            result.insert(relative + QLatin1Char('/'), QByteArray());
        } else {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            result.insert(relative, file.readAll());
        }
    }
    return result;
}

// Uploads the tree the way an export does: mkpath of the folder, then one putfile, by bytes
// and from local files in turn.
bool uploadTree(FtpFileManager &target, const SourceTree &tree, const QString &remoteRoot)
{
    bool fromBytes = false;
    for (const QString &relative : tree.relativePaths) {
        const QString remote = remoteRoot + QLatin1Char('/') + relative;
        if (!target.mkpath(remote.left(remote.lastIndexOf(QLatin1Char('/'))))) {
            qWarning() << "mkpath" << remote << target.errorString();
            return false;
        }
        const QString local = tree.dir.filePath(relative);
        bool ok;
        if (fromBytes) {
            QFile file(local);
            file.open(QIODevice::ReadOnly);
            ok = target.putfile(remote, file.readAll());
        } else {
            ok = target.putfile(remote, local);
        }
        if (!ok) {
            qWarning() << "putfile" << remote << target.errorString();
            return false;
        }
        fromBytes = !fromBytes;
    }
    return true;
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

QTEST_GUILESS_MAIN(TestFtpFileManager)
#include "tst_ftpfilemanager.moc"
