#include "net/fingerprint.h"
#include "targets/ftplocation.h"

#include <QTest>

using namespace Lumarail;

class TestFtpAddress : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void projectForm_data();
    void projectForm();
    void displayUrl();
    void confirmedFingerprints_data();
    void confirmedFingerprints();
};

void TestFtpAddress::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expectedPassword");

    QTest::newRow("ftps, every part") << "ftps://ann:s%40cret@Example.org:2121/www/show" << true
                                      << int(FtpMethod::Tls) << "example.org" << 2121 << "ann"
                                      << "/www/show"
                                      << "s@cret";
    QTest::newRow("sftp, no port, folder or password")
        << "sftp://ann@host" << true << int(FtpMethod::Sftp) << "host" << -1 << "ann"
        << "" << QString();
    QTest::newRow("plain ftp, root folder")
        << "ftp://host:21/" << true << int(FtpMethod::Plain) << "host" << 21 << ""
        << "/" << QString();
    QTest::newRow("encoded user, password and folder")
        << "ftp://an%20n:p%3Aw@h/my%20site/v1.2" << true << int(FtpMethod::Plain) << "h" << -1
        << "an n"
        << "/my site/v1.2"
        << "p:w";
    QTest::newRow("empty password is none")
        << "ftps://ann:@h/x" << true << int(FtpMethod::Tls) << "h" << -1 << "ann"
        << "/x" << QString();
    QTest::newRow("other scheme") << "http://h/x" << false << 0 << "" << -1 << ""
                                  << ""
                                  << "";
    QTest::newRow("no scheme") << "h/x" << false << 0 << "" << -1 << ""
                               << ""
                               << "";
    QTest::newRow("no host") << "ftp:///x" << false << 0 << "" << -1 << ""
                             << ""
                             << "";
    // The fingerprint is confirmed by its own option, never smuggled in with the address.
    QTest::newRow("query") << "ftps://h/x?fingerprint=SHA256:abc" << false << 0 << "" << -1 << ""
                           << ""
                           << "";
    QTest::newRow("fragment") << "ftp://h/x#y" << false << 0 << "" << -1 << ""
                              << ""
                              << "";
    QTest::newRow("port out of range") << "ftp://h:70000/x" << false << 0 << "" << -1 << ""
                                       << ""
                                       << "";
    QTest::newRow("empty") << "" << false << 0 << "" << -1 << ""
                           << ""
                           << "";
}

void TestFtpAddress::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    FtpAddress address;
    QString password = QStringLiteral("unchanged");
    QCOMPARE(parseFtpAddress(text, &address, &password), valid);
    if (!valid)
        return;
    QFETCH(int, method);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, folder);
    QFETCH(QString, expectedPassword);
    QCOMPARE(int(address.method), method);
    QCOMPARE(address.host, host);
    QCOMPARE(address.port, port);
    QCOMPARE(address.user, user);
    QCOMPARE(address.folder, folder);
    QCOMPARE(address.fingerprint, QString());
    QCOMPARE(password, expectedPassword);
    // No password is null, so that the keyring is asked.
    QCOMPARE(password.isNull(), expectedPassword.isEmpty());
    QCOMPARE(address.portOrDefault(), port > 0 ? port : ftpDefaultPort(FtpMethod(method)));
}

void TestFtpAddress::projectForm_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("fingerprint");
    // Base64 with "+" and "/", which the URL query must carry unchanged.
    const QString awkward = formatFingerprint(QByteArray(32, '\xfb'));
    QTest::newRow("plain, default port") << int(FtpMethod::Plain) << -1 << QString();
    QTest::newRow("ftps, own port, confirmed") << int(FtpMethod::Tls) << 990 << awkward;
    QTest::newRow("sftp, confirmed") << int(FtpMethod::Sftp) << 2222 << awkward;
}

// What the command line stores in a project must be what a saved location stores, so that both
// find the same password in the keyring and the target reads the same server from it.
void TestFtpAddress::projectForm()
{
    QFETCH(int, method);
    QFETCH(int, port);
    QFETCH(QString, fingerprint);
    FtpAddress address;
    address.method = FtpMethod(method);
    address.host = QStringLiteral("example.org");
    address.port = port;
    address.user = QStringLiteral("ann b");
    address.folder = QStringLiteral("/www");
    address.fingerprint = fingerprint;

    FtpLocation location;
    location.url.setHost(address.host);
    location.url.setPort(port);
    location.url.setUserName(address.user, QUrl::DecodedMode);
    location.method = address.method;
    location.fingerprint = fingerprint;

    const QUrl stored = address.serverUrl();
    QCOMPARE(stored, location.serverUrl());
    QCOMPARE(ftpSecretKey(stored), ftpSecretKey(location.serverUrl()));
    QVERIFY(stored.path().isEmpty());
    QVERIFY(stored.password().isEmpty());

    // Read back through the text a project file keeps (and reads leniently): everything but
    // the folder.
    FtpAddress expected = address;
    expected.folder.clear();
    QVERIFY(FtpAddress::fromServerUrl(QUrl(stored.toString())) == expected);
}

void TestFtpAddress::displayUrl()
{
    FtpAddress address;
    address.host = QStringLiteral("example.org");
    address.port = 2121;
    address.user = QStringLiteral("ann");
    address.fingerprint = formatFingerprint(QByteArray(32, '\x01'));
    // A project of an older version carries an enciphered password; it never shows.
    QUrl old = address.serverUrl();
    old.setPassword(QStringLiteral("enciphered"));
    const FtpAddress read = FtpAddress::fromServerUrl(old);
    QCOMPARE(read.displayUrl(QStringLiteral("/www/show.html")).toString(),
        QStringLiteral("ftp://ann@example.org:2121/www/show.html"));
    address.method = FtpMethod::Sftp;
    address.port = -1;
    QCOMPARE(address.displayUrl(QStringLiteral("/show.html")).toString(),
        QStringLiteral("sftp://ann@example.org/show.html"));
}

void TestFtpAddress::confirmedFingerprints_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QByteArray digest
        = QByteArray::fromHex("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    const QString canonical = formatFingerprint(digest);
    QTest::newRow("canonical") << canonical << canonical;
    QTest::newRow("hex with colons")
        << QString::fromLatin1(digest.toHex(':')).toUpper() << canonical;
    QTest::newRow("another hash") << QStringLiteral("MD5:abc") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestFtpAddress::confirmedFingerprints()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(confirmedFingerprint(text), expected);
}

QTEST_GUILESS_MAIN(TestFtpAddress)
#include "tst_ftpaddress.moc"
