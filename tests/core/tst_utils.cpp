/*
 * Checks the core utility functions one at a time with Qt Test: detecting a text encoding from
 * leading bytes, replacing placeholders in links, normalizing names, checking local paths,
 * removing files and folders, creating temporary folders, reading files, skipping XML elements,
 * finding resources and parsing shortcuts. Tests that write to disk work inside a QTemporaryDir,
 * so anything a helper leaves behind is deleted when that object goes out of scope. Each
 * data-driven test has a _data function that fills the rows and a function of the same name that
 * fetches each row and checks it.
 */
#include "core/appinfo.h"
#include "core/utils.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QUrl>
#include <QUuid>
#include <QXmlStreamReader>

using namespace Lumarail;

class TestUtils : public QObject
{
    Q_OBJECT

private slots:
    void textEncoding_data();
    void textEncoding();
    void substLink();
    void normalizeString_data();
    void normalizeString();
    void isLocalFile();
    void removeDirResetsPermissions();
    void removeFolderIgnoresHiddenAndFailures();
    void removeFileOrFolder();
    void uuidAndTmpDir();
    void readFile();
    void xmlSkipElement();
    void resourcesPath();
    void urlFromShortcut();
};

void TestUtils::textEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The mib column holds values as returned by QTextCodec::mibEnum(); 0 marks rows where
    // textEncoding must return a null pointer.
    QTest::addColumn<int>("mib"); // 0: no codec
    // Fewer than four bytes give no codec at all, even when they look like the start of a
    // declaration.
    QTest::newRow("three bytes") << QByteArray("<?x") << 0;
    QTest::newRow("utf-8 declaration") << QByteArray("\x3C\x3F\x78\x6D", 4) << 106;
    QTest::newRow("utf-16le") << QByteArray("\x3C\x00\x3F\x00", 4) << 1014;
    QTest::newRow("utf-16be") << QByteArray("\x00\x3C\x00\x3F", 4) << 1013;
    QTest::newRow("utf-16 bom le") << QByteArray("\xFF\xFE\x3C\x00", 4) << 1015;
    QTest::newRow("utf-16 bom be") << QByteArray("\xFE\xFF\x00\x3C", 4) << 1015;
    QTest::newRow("utf-32 bom be") << QByteArray("\x00\x00\xFE\xFF", 4) << 1017;
    QTest::newRow("utf-32 bom le") << QByteArray("\xFF\xFE\x00\x00", 4) << 1017;
    QTest::newRow("utf-32le") << QByteArray("\x3C\x00\x00\x00", 4) << 1019;
    QTest::newRow("utf-32be") << QByteArray("\x00\x00\x00\x3C", 4) << 1018;
    // Leading bytes that match none of the patterns above fall back to the same codec as the UTF-8
    // declaration row, not to a null codec.
    QTest::newRow("nul then other") << QByteArray("\x00\x41\x00\x00", 4) << 106;
    QTest::newRow("zlib header") << QByteArray("\x78\x9C\x01\x02", 4) << 106;
}

void TestUtils::textEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, mib);
    QTextCodec *codec = Lumarail::textEncoding(bytes);
    if (mib == 0) {
        QVERIFY(!codec);
    } else {
        QVERIFY(codec);
        QCOMPARE(codec->mibEnum(), mib);
    }
}

void TestUtils::substLink()
{
    // Each lower-case placeholder is replaced: %ver% by the version text expected here, %os% by
    // platformName(), and %reg% by the word reg.
    QCOMPARE(Lumarail::substLink(QStringLiteral("x%ver%-%os%-%reg%")),
        QStringLiteral("x2.1-%1-reg").arg(platformName()));
    // Matching is case-sensitive and every occurrence is replaced, so %VER% stays as written while
    // the two adjacent %ver% become two copies.
    QCOMPARE(
        Lumarail::substLink(QStringLiteral("%VER%/%ver%%ver%")), QStringLiteral("%VER%/2.12.1"));
}

void TestUtils::normalizeString_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // Traced: letters are lower-cased, each space and each %20 becomes one underscore, and the
    // brackets are dropped, which gives my_slider_no_1_final.
    QTest::newRow("spaces and %20")
        << QStringLiteral("My Slider%20No 1 (Final)") << QStringLiteral("my_slider_no_1_final");
    // Accented letters are dropped with no replacement, but the spaces still turn into
    // underscores: Été gives t and the lone à gives nothing, so two underscores end up side by
    // side.
    QTest::newRow("accents dropped")
        << QStringLiteral("Été à Zürich") << QStringLiteral("t__zrich");
    QTest::newRow("kept punctuation")
        << QStringLiteral("a!b_c+d=e,f.g") << QStringLiteral("a!b_c+d=e,f.g");
    // Slashes of both kinds are removed while dots are kept, so the result cannot reach into
    // another folder level.
    QTest::newRow("path characters dropped")
        << QStringLiteral("../x/y\\z") << QStringLiteral("..xyz");
    QTest::newRow("empty") << QString() << QString();
}

void TestUtils::normalizeString()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    // Comparing with the copy shows that normalizeString returns a new string and leaves its
    // argument unchanged.
    const QString copy = input;
    QCOMPARE(Lumarail::normalizeString(input), expected);
    QCOMPARE(input, copy);
}

void TestUtils::isLocalFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a b.jpg"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QVERIFY(Lumarail::isLocalFile(path));
    QVERIFY(!Lumarail::isLocalFile(dir.filePath(QStringLiteral("missing.jpg"))));
    // A file URL with the space percent-encoded must still be accepted as the same existing file.
    const QString encoded = QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
    QVERIFY(encoded.contains(QStringLiteral("%20")));
    QVERIFY(Lumarail::isLocalFile(encoded));
    // A malformed URL with an unclosed bracket is refused, and so is an empty string.
    QVERIFY(!Lumarail::isLocalFile(QStringLiteral("file://[::1")));
    QVERIFY(!Lumarail::isLocalFile(QString()));

    // Non-ASCII names are parsed as text, not as already-encoded bytes.
    const QString accented = dir.filePath(QStringLiteral("é.png"));
    QFile g(accented);
    QVERIFY(g.open(QIODevice::WriteOnly));
    g.close();
    QVERIFY(Lumarail::isLocalFile(QStringLiteral("file://") + accented));
}

void TestUtils::removeDirResetsPermissions()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("tree"));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/a/b")));
    QFile ro(root + QStringLiteral("/a/b/readonly.txt"));
    QVERIFY(ro.open(QIODevice::WriteOnly));
    ro.write("x");
    ro.close();
    // The read-only file checks that removeDir can still delete it, and the hidden file checks
    // that dot-files do not stop the tree from being removed.
    QVERIFY(ro.setPermissions(QFile::ReadOwner));
    QFile hidden(root + QStringLiteral("/.hidden"));
    QVERIFY(hidden.open(QIODevice::WriteOnly));
    hidden.close();
    QVERIFY(Lumarail::removeDir(root));
    QVERIFY(!QFileInfo::exists(root));
    // Removing a path that never existed counts as success.
    QVERIFY(Lumarail::removeDir(dir.filePath(QStringLiteral("never-existed"))));
}

void TestUtils::removeFolderIgnoresHiddenAndFailures()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("tree"));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/sub")));
    // The temporary QFile is opened only to create an empty file, and it closes when the statement
    // ends.
    QFile(root + QStringLiteral("/sub/f.txt")).open(QIODevice::WriteOnly);
    // removeFolder returns nothing, so the only sign of success is that the folder is gone.
    Lumarail::removeFolder(root);
    QVERIFY(!QFileInfo::exists(root));

    // A hidden file is not listed, so its folder stays; nothing is reported.
    QVERIFY(QDir().mkpath(root));
    QFile(root + QStringLiteral("/.keep")).open(QIODevice::WriteOnly);
    Lumarail::removeFolder(root);
    QVERIFY(QFileInfo::exists(root + QStringLiteral("/.keep")));
}

void TestUtils::removeFileOrFolder()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out + QStringLiteral("/img1")));
    QFile(out + QStringLiteral("/img1/x")).open(QIODevice::WriteOnly);
    for (const char *name : { "img10", "aimg1", "img2" })
        QFile(out + QLatin1Char('/') + QLatin1String(name)).open(QIODevice::WriteOnly);
    // The path is passed split into its components, with start index 0. The last component acts as
    // a pattern matched from the start of each name, so img1 removes the folder img1 and the file
    // img10 but leaves aimg1 and img2.
    Lumarail::removeFileOrFolder((out + QStringLiteral("/img1")).split(QLatin1Char('/')), 0);
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/img1")));
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/img10")));
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/aimg1")));
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/img2")));

    // An invalid pattern deletes nothing.
    Lumarail::removeFileOrFolder((out + QStringLiteral("/img(")).split(QLatin1Char('/')), 0);
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/img2")));
}

void TestUtils::uuidAndTmpDir()
{
    // UUid2String gives the 36-character lower-case form, without the braces that QUuid::toString
    // adds.
    const QString text = UUid2String(QUuid::createUuid());
    QCOMPARE(text.size(), 36);
    QVERIFY(!text.contains(QLatin1Char('{')) && !text.contains(QLatin1Char('}')));
    QCOMPARE(text, text.toLower());

    // Two calls must give different absolute folders that already exist; the test removes both
    // itself.
    const QString a = createTmpDir();
    const QString b = createTmpDir();
    QVERIFY(a != b);
    QVERIFY(QFileInfo(a).isDir());
    QVERIFY(QFileInfo(a).isAbsolute());
    QVERIFY(removeDir(a));
    QVERIFY(removeDir(b));
}

void TestUtils::readFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("caf\xC3\xA9\n");
    f.close();
    // The same bytes read as UTF-8 give café, while read as ISO-8859-1 each byte of the two-byte
    // sequence becomes its own character.
    QCOMPARE(Lumarail::readFile(path, "UTF-8"), QStringLiteral("café\n"));
    QCOMPARE(Lumarail::readFile(path, "ISO-8859-1"), QStringLiteral("cafÃ©\n"));
    // A file that cannot be opened gives an empty string rather than an error.
    QCOMPARE(Lumarail::readFile(dir.filePath(QStringLiteral("none")), "UTF-8"), QString());
}

void TestUtils::xmlSkipElement()
{
    QXmlStreamReader reader(QStringLiteral("<r><a><b><a/></b>text</a><c/></r>"));
    reader.readNextStartElement(); // r
    reader.readNextStartElement(); // a
    QCOMPARE(reader.name(), QLatin1String("a"));
    // Starting from the outer a, the skip passes over b and the nested a of the same name and
    // stops on the end tag of the outer a, so the next start element is c.
    Lumarail::xmlSkipElement(reader);
    QVERIFY(reader.isEndElement());
    QCOMPARE(reader.name(), QLatin1String("a"));
    reader.readNextStartElement();
    QCOMPARE(reader.name(), QLatin1String("c"));

    QXmlStreamReader truncated(QStringLiteral("<r><a><b>"));
    truncated.readNextStartElement();
    truncated.readNextStartElement();
    // On truncated input the skip stops once the reader reaches the end instead of looping.
    Lumarail::xmlSkipElement(truncated);
    QVERIFY(truncated.atEnd());
}

void TestUtils::resourcesPath()
{
    // The path has no trailing slash, so callers append parts that begin with one, and repeated
    // calls return the same path.
    const QString path = getResourcesPath();
    QVERIFY(!path.endsWith(QLatin1Char('/')));
    QCOMPARE(getResourcesPath(), path);
    QVERIFY(QFileInfo::exists(path + QStringLiteral("/help.url")));
    for (const char *font : { "/fonts/OpenSans-CondLight.ttf", "/fonts/OpenSans-Light.ttf",
             "/fonts/RobotoCondensed-Regular.ttf", "/fonts/config.qs" })
        QVERIFY2(QFileInfo::exists(path + QLatin1String(font)), font);
}

void TestUtils::urlFromShortcut()
{
    // The help.url shipped with the resources must give a link that contains the version text.
    QVERIFY(Lumarail::urlFromShortcut(getResourcesPath() + QStringLiteral("/help.url"))
                .contains(QStringLiteral("v=2.1")));
    QTemporaryDir dir;
    const QString shortcut = dir.filePath(QStringLiteral("x.url"));
    QFile f(shortcut);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A shortcut in INI-style format: the URL= line is read and its %ver% placeholder is replaced
    // the way substLink replaces it.
    f.write("[InternetShortcut]\nURL=https://example.org/?v=%ver%\n");
    f.close();
    QCOMPARE(Lumarail::urlFromShortcut(shortcut), QStringLiteral("https://example.org/?v=2.1"));
    // A missing shortcut file gives an empty string.
    QCOMPARE(Lumarail::urlFromShortcut(dir.filePath(QStringLiteral("missing.url"))), QString());
}

QTEST_MAIN(TestUtils)
#include "tst_utils.moc"
