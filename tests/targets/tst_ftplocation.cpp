/*
 * Tests the FTP location helpers: turning a password into Base64 text and back, saving and loading
 * location lists through QSettings, the server URL a location gives with its scheme and
 * fingerprint, fingerprint parsing, and parsing of a typed host and port. Each settings test uses
 * its own INI file in the temporary folder the test object holds, so no test reads values another
 * test wrote. initTestCase must run first. It turns on QStandardPaths test mode and checks that
 * the folder exists. Each data-driven test has a _data function that adds named rows, and the test
 * function of the same name fetches each row.
 */
#include "net/fingerprint.h"
#include "targets/ftplocation.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Lumarail;

class TestFtpLocation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void passwordRoundTrip_data();
    void passwordRoundTrip();
    void randomPaddingVariesTheText();
    void emptyPasswordDecryptsToNull();
    void garbageDecryptsToNull_data();
    void garbageDecryptsToNull();
    void settingsRoundTrip();
    void settingsKeysAndDefaults();
    void rewritingLeavesNoStaleValues();
    void methodAndFingerprint_data();
    void methodAndFingerprint();
    void fingerprintForms_data();
    void fingerprintForms();
    void typedServerAndPort_data();
    void typedServerAndPort();

private:
    // Lives as long as the test object and is removed with it. Tests only build file paths inside
    // it and never share a file name.
    QTemporaryDir m_config;
};

namespace {

// Sets only the name and the URL parts. All other fields keep the FtpLocation defaults, which
// settingsKeysAndDefaults checks. DecodedMode takes the user and password literally, so a space or
// a "%" is stored as typed and not read as percent-encoding.
FtpLocation location(const QString &name, const QString &host, int port, const QString &user,
    const QString &password)
{
    FtpLocation result;
    result.name = name;
    result.url.setHost(host);
    result.url.setPort(port);
    result.url.setUserName(user, QUrl::DecodedMode);
    result.url.setPassword(password, QUrl::DecodedMode);
    return result;
}

} // namespace

void TestFtpLocation::initTestCase()
{
    // Test mode sends standard locations to test folders, so the run does not touch the user's own
    // configuration.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_config.isValid());
}

// The rows sit around the 16-byte block size that passwordRoundTrip checks. "x" is 1 UTF-8 byte,
// so 7 bytes are used and 16 are expected. "ten chars!" uses exactly 16, so its padding must be a
// whole extra block of 32. "sixteen chars!!!" uses 22, which also gives 32. The non-ASCII rows
// check sizes in UTF-8 bytes, not characters.
void TestFtpLocation::passwordRoundTrip_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("one character") << QStringLiteral("x");
    QTest::newRow("plain") << QStringLiteral("secret");
    QTest::newRow("marker fills the block") << QStringLiteral("ten chars!");
    QTest::newRow("one block of text") << QStringLiteral("sixteen chars!!!");
    QTest::newRow("long") << QStringLiteral("a much longer password with spaces and 1234567890");
    QTest::newRow("URL characters") << QStringLiteral("a:b@c/d%41?e#f+g=");
    QTest::newRow("Latin-1") << QStringLiteral("p\u00e4ssw\u00f6rd");
    QTest::newRow("CJK") << QStringLiteral("\u5bc6\u7801\u5bc6\u7801");
    QTest::newRow("outside the BMP") << QStringLiteral("\U0001F511 key");
    QTest::newRow("bytes like the marker") << QString::fromLatin1("\xff\x4c\x75\x6d\xfe\x07");
}

void TestFtpLocation::passwordRoundTrip()
{
    QFETCH(QString, password);
    const QString text = encrypt(password);
    QVERIFY(!text.isEmpty());
    // The cipher text is checked as raw bytes, so the size and "not in clear" checks look at what
    // is stored, not at its Base64 form.
    const QByteArray raw = QByteArray::fromBase64(text.toLatin1());
    // Short passwords may turn up in random bytes by chance; longer ones must not show.
    if (password.toUtf8().size() >= 4)
        QVERIFY(!raw.contains(password.toUtf8()));
    // Six bytes beyond the UTF-8 text are counted as fixed overhead. For "secret" that is 6 + 6 =
    // 12 bytes, so the raw size must be 16.
    const int used = password.toUtf8().size() + 6;
    // 1 to 16 padding bytes up to a whole number of blocks.
    QCOMPARE(raw.size() % 16, 0);
    // The raw size must be greater than the bytes used, so padding is never zero, and it may grow
    // by at most one block. For "ten chars!", used is 16, so the only size that fits is 32.
    QVERIFY(raw.size() > used && raw.size() <= used + 16);
    // The round trip compares QString values, so surrogate pairs outside the BMP and characters
    // that are special in URLs must come back unchanged.
    QCOMPARE(decrypt(text), password);
}

// Shows that encrypt is not deterministic. "nine char" uses 9 + 6 = 15 bytes, so it gets the
// smallest padding. "secret" uses 12, so it gets 4 padding bytes. If all 12 draws were equal, the
// set would hold one text and the check would fail. Each draw must still decrypt.
void TestFtpLocation::randomPaddingVariesTheText()
{
    // With one padding byte there are only 255 variants; several draws still differ.
    for (const QString &password : { QStringLiteral("nine char"), QStringLiteral("secret") }) {
        QSet<QString> texts;
        for (int i = 0; i < 12; ++i) {
            const QString text = encrypt(password);
            QCOMPARE(decrypt(text), password);
            texts.insert(text);
        }
        QVERIFY2(texts.size() > 1, qPrintable(password));
    }
}

// An empty password still gives one full block (0 + 6 used, padded to 16). decrypt gives a null
// string, not an empty one, so callers can tell "no password" by isNull alone.
void TestFtpLocation::emptyPasswordDecryptsToNull()
{
    const QString text = encrypt(QString());
    QCOMPARE(QByteArray::fromBase64(text.toLatin1()).size(), 16);
    QVERIFY(decrypt(text).isNull());
}

void TestFtpLocation::garbageDecryptsToNull_data()
{
    QTest::addColumn<QString>("text");
    QString damaged = encrypt(QStringLiteral("secret"));
    // Swaps one character for another valid Base64 letter. The length and alphabet stay valid, and
    // only the cipher content changes, so decrypt must reject it for its content.
    damaged[2] = damaged.at(2) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    // 24 UTF-8 bytes plus 6 is 30, which pads to 32 raw bytes, two blocks. Keeping half of its
    // Base64 text leaves too little of the cipher text to decrypt.
    const QString twoBlocks = encrypt(QStringLiteral("a password of two blocks"));

    QTest::newRow("empty") << QString();
    QTest::newRow("not Base64") << QStringLiteral("not base64 at all!");
    // 15 bytes is one short of a block, so it can't be a whole cipher text.
    QTest::newRow("not a whole block") << QString::fromLatin1(QByteArray(15, 'k').toBase64());
    // Exactly one block in size, but not made by encrypt, so it must fail at the content check,
    // not the size check.
    QTest::newRow("random block") << QString::fromLatin1(QByteArray("0123456789abcdef").toBase64());
    QTest::newRow("damaged cipher text") << damaged;
    QTest::newRow("truncated") << twoBlocks.left(twoBlocks.size() / 2);
    // Characters outside ASCII can't be Base64 and must give null, not a partial result.
    QTest::newRow("non-ASCII") << QStringLiteral("\u00e9\u00e9\u00e9\u00e9");
}

// Every row must give a null string. None of them may throw or give an empty but non-null string.
void TestFtpLocation::garbageDecryptsToNull()
{
    QFETCH(QString, text);
    QVERIFY(decrypt(text).isNull());
}

void TestFtpLocation::settingsRoundTrip()
{
    // The first location has the default port 21 and no user. The second has a non-default port
    // and a user name with a space, so both the omitted and the written forms round-trip. Both
    // have empty passwords.
    const FtpLocationList locations {
        location(
            QStringLiteral("Home"), QStringLiteral("ftp.example.org"), 21, QString(), QString()),
        location(QStringLiteral("Work"), QStringLiteral("10.1.2.3"), 2121,
            QStringLiteral("jane doe"), QString()),
    };
    const QString path = m_config.filePath(QStringLiteral("roundtrip.ini"));
    {
        QSettings settings(path, QSettings::IniFormat);
        writeFtpLocations(settings, locations);
    }
    QSettings settings(path, QSettings::IniFormat);
    const FtpLocationList read = readFtpLocations(settings);
    QCOMPARE(read.size(), 2);
    // The full comparison relies on FtpLocation's equality covering every saved field.
    QCOMPARE(read, locations);
}

// Writes one location normally, then adds a second entry by hand with only a name. The entry count
// is raised so that readFtpLocations reads it. This models a minimal entry and checks the default
// taken for each missing key.
void TestFtpLocation::settingsKeysAndDefaults()
{
    const QString path = m_config.filePath(QStringLiteral("keys.ini"));
    {
        QSettings settings(path, QSettings::IniFormat);
        writeFtpLocations(settings,
            { location(QStringLiteral("Plain"), QStringLiteral("h"), 21, QString(), QString()) });
        // QSettings stores array entries from 1, so "FtpList/2" is the second entry and
        // "FtpList/size" is the count read back.
        settings.setValue(QStringLiteral("FtpList/2/Name"), QStringLiteral("Bare"));
        settings.setValue(QStringLiteral("FtpList/size"), 2);
    }
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("FtpList"));
    settings.beginGroup(QStringLiteral("1"));
    // A location with no user, no password, port 21 and no fingerprint writes exactly these four
    // keys. Empty or default values produce no key at all.
    QCOMPARE(settings.childKeys(),
        (QStringList { QStringLiteral("Host"), QStringLiteral("Method"), QStringLiteral("Name"),
            QStringLiteral("Passive") }));
    settings.endGroup();
    settings.endGroup();

    const FtpLocationList read = readFtpLocations(settings);
    QCOMPARE(read.size(), 2);
    const FtpLocation &bare = read.at(1);
    QCOMPARE(bare.name, QStringLiteral("Bare"));
    // Missing keys give an empty host, port 21, no user, passive off and an empty fingerprint.
    QCOMPARE(bare.url.host(), QString());
    QCOMPARE(bare.url.port(), 21);
    QCOMPARE(bare.url.userName(), QString());
    QCOMPARE(bare.passive, false);
    // Saved before there was a choice, so plain FTP as it was.
    QCOMPARE(bare.method, FtpMethod::Plain);
    QCOMPARE(bare.fingerprint, QString());
    // A new location is encrypted.
    QCOMPARE(FtpLocation().method, FtpMethod::Tls);
}

void TestFtpLocation::methodAndFingerprint_data()
{
    // The method travels as int because the data column is declared int. The test casts it back to
    // FtpMethod.
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("fingerprint");
    QTest::addColumn<QString>("scheme");
    // Base64 with "+" and "/", which a URL query must carry unchanged.
    const QString awkward = formatFingerprint(QByteArray(32, '\xfb'));
    QVERIFY(awkward.contains(QLatin1Char('+')) || awkward.contains(QLatin1Char('/')));
    QTest::newRow("plain") << int(FtpMethod::Plain) << QString() << QString();
    QTest::newRow("ftps") << int(FtpMethod::Tls) << QString() << QStringLiteral("ftps");
    QTest::newRow("ftps, confirmed") << int(FtpMethod::Tls) << awkward << QStringLiteral("ftps");
    QTest::newRow("sftp, confirmed") << int(FtpMethod::Sftp) << awkward << QStringLiteral("sftp");
}

void TestFtpLocation::methodAndFingerprint()
{
    QFETCH(int, method);
    QFETCH(QString, fingerprint);
    QFETCH(QString, scheme);
    // Port 2121 is not the default, so the check below proves the port is carried into the server
    // URL.
    FtpLocation saved = location(
        QStringLiteral("L"), QStringLiteral("example.org"), 2121, QStringLiteral("me"), QString());
    saved.method = FtpMethod(method);
    saved.fingerprint = fingerprint;

    const QString path = m_config.filePath(QStringLiteral("method.ini"));
    {
        QSettings settings(path, QSettings::IniFormat);
        writeFtpLocations(settings, { saved });
    }
    QSettings settings(path, QSettings::IniFormat);
    const FtpLocationList read = readFtpLocations(settings);
    QCOMPARE(read.size(), 1);
    // The location read back must equal what was saved, including method and fingerprint, for
    // every row.
    QVERIFY(read.first() == saved);

    // What a project stores and the export hands to the target.
    const QUrl server = saved.serverUrl();
    QCOMPARE(server.scheme(), scheme);
    QCOMPARE(int(ftpMethodOf(server)), method);
    QCOMPARE(ftpFingerprintOf(server), fingerprint);
    // A stored fingerprint must parse back to a full 32-byte digest. No fingerprint gives an empty
    // one.
    QCOMPARE(parseFingerprint(ftpFingerprintOf(server)).size(), fingerprint.isEmpty() ? 0 : 32);
    QCOMPARE(server.host(), QStringLiteral("example.org"));
    QCOMPARE(server.port(), 2121);
    // The password is in the keyring, never in what a project stores.
    QVERIFY(server.password().isEmpty());
    // It survives the text form a project file keeps.
    const QUrl reread(server.toString(), QUrl::StrictMode);
    QCOMPARE(ftpFingerprintOf(reread), fingerprint);
    QCOMPARE(int(ftpMethodOf(reread)), method);
}

void TestFtpLocation::fingerprintForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // One fixed 32-byte digest that every valid row must parse to.
    const QByteArray digest
        = QByteArray::fromHex("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    // Upper-case hex with ":" between bytes. Another row uses lower case with no separators, so
    // both forms are accepted.
    const QString hex = QString::fromLatin1(digest.toHex(':')).toUpper();
    // The form formatFingerprint writes must parse back. The next row shows that a Base64 padding
    // "=" after the prefix is accepted too.
    QTest::newRow("SHA256 and Base64") << formatFingerprint(digest) << true;
    QTest::newRow("Base64 with padding")
        << QStringLiteral("SHA256:") + QString::fromLatin1(digest.toBase64()) << true;
    QTest::newRow("hex with colons") << hex << true;
    QTest::newRow("hex, lower case, no colons") << QString::fromLatin1(digest.toHex()) << true;
    // Shorter than a whole digest, so it is rejected and not padded out.
    QTest::newRow("too short") << QStringLiteral(
        "SHA256:n4bQgYhMfWWaL+qgxVrQFaO/TxsrC4Is0V1sFbDwCg")
                               << false;
    // Dropping the last hex digit leaves an odd number of digits, so the text is rejected.
    QTest::newRow("one hex digit too few") << hex.chopped(1) << false;
    // Valid Base64 of the same digest under another prefix is rejected: only the SHA256 prefix
    // counts.
    QTest::newRow("another hash") << QStringLiteral("MD5:") + QString::fromLatin1(digest.toBase64())
                                  << false;
    QTest::newRow("empty") << QString() << false;
}

void TestFtpLocation::fingerprintForms()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    // parseFingerprint signals failure with an empty array, so "empty" and "invalid" are the same
    // check.
    const QByteArray digest = parseFingerprint(text);
    QCOMPARE(digest.isEmpty(), !valid);
    if (valid)
        QCOMPARE(digest.toHex(),
            QByteArray("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"));
}

// The same QSettings object writes a two-entry list and then a one-entry list. Reading back one
// entry with no leftover user or password shows that the second write removes the extra entry and
// the keys that have no value.
void TestFtpLocation::rewritingLeavesNoStaleValues()
{
    const QString path = m_config.filePath(QStringLiteral("stale.ini"));
    QSettings settings(path, QSettings::IniFormat);
    writeFtpLocations(settings,
        { location(QStringLiteral("Old"), QStringLiteral("old"), 2121, QStringLiteral("admin"),
              QString()),
            location(QStringLiteral("Gone"), QStringLiteral("gone"), 21, QString(), QString()) });
    const FtpLocation replacement
        = location(QStringLiteral("New"), QStringLiteral("new"), 21, QString(), QString());
    writeFtpLocations(settings, { replacement });
    // sync flushes the writing object before a second object reads the file from disk.
    settings.sync();
    QSettings reread(path, QSettings::IniFormat);
    const FtpLocationList read = readFtpLocations(reread);
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first(), replacement);
    QCOMPARE(read.first().url.password(), QString());
}

void TestFtpLocation::typedServerAndPort_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("portNumber");
    QTest::newRow("plain") << QStringLiteral("ftp.example.org") << QStringLiteral("ftp.example.org")
                           << QStringLiteral("2121") << 2121;
    QTest::newRow("scheme") << QStringLiteral("  ftp://host.net ") << QStringLiteral("host.net")
                            << QStringLiteral("21") << 21;
    QTest::newRow("scheme in capitals")
        << QStringLiteral("FTP://Host") << QStringLiteral("Host") << QStringLiteral("x") << 21;
    QTest::newRow("port out of range")
        << QStringLiteral("h") << QStringLiteral("h") << QStringLiteral("70000") << 21;
    QTest::newRow("empty port") << QStringLiteral("h") << QStringLiteral("h") << QString() << 21;
}

void TestFtpLocation::typedServerAndPort()
{
    QFETCH(QString, server);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(int, portNumber);
    QCOMPARE(ftpHostFromInput(server), host);
    QCOMPARE(ftpPortFromInput(port), portNumber);
}

QTEST_GUILESS_MAIN(TestFtpLocation)
#include "tst_ftplocation.moc"
