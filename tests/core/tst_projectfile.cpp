/*
 * Checks how Gallery saves and loads project files. The tests cover round trips of settings and
 * slides, the exact written XML, relative and absolute picture paths, and fixtures of versions 1.0
 * (zlib-compressed XML with a galery root), 2.0 and 2.5. Damaged, oversized or hand-made inputs
 * are written into a QTemporaryDir with writeAll or zlibCompress and must either load, with
 * loadMessage or loadWarnings describing any problem, or fail with an errorString. In the shown
 * failure cases, settings read back unchanged afterwards. Several tests also check that loading
 * leaves isModified false.
 */
#include "core/gallery.h"
#include "core/localimage.h"
#include "support/filesizelimit.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPointF>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <zlib.h>

using namespace Lumarail;

namespace {

// Fixture project files; LUMARAIL_TEST_DATA is a string macro joined with the literal at compile
// time.
const QString kProjects = QStringLiteral(LUMARAIL_TEST_DATA "/projects/");
const QString kPictures = QStringLiteral(LUMARAIL_TEST_DATA "/pictures/");

// Creates the folder, copies the named fixture picture into it and returns the new path; the
// copy's result is not checked.
QString copyPicture(const QString &name, const QString &folder)
{
    QDir().mkpath(folder);
    const QString target = folder + QLatin1Char('/') + name;
    QFile::copy(kPictures + name, target);
    return target;
}

// Returns an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened and every byte was written.
bool writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// compress2 at level 9 writes a zlib stream into a buffer sized by compressBound and updates size
// to the bytes actually written, which the buffer is then shrunk to. This is the form the version
// 1.0 tests load.
QByteArray zlibCompress(const QByteArray &data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(int(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(out.data()), &size,
        reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()), 9);
    out.resize(int(size));
    return out;
}

} // namespace

class TestProjectFile : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void writtenForm();
    void relativePathsSurviveMove();
    void missingPictureSurvivesSave();
    void absolutePathsWhenNotRelative();
    void version25Fixture();
    void version25Conversions();
    void focusPoint_data();
    void focusPoint();
    void olderProjectsKeepTheirLook();
    void unsupportedVersion();
    void malformedXmlKeepsWhatWasRead();
    void byteOrderMark();
    void version20Fixture();
    void version10Fixture();
    void version10Ftp();
    void brokenFilesFail_data();
    void brokenFilesFail();
    void missingFileLeavesProject();
    void saveFailuresReported();
    void saveKeepsOldFileOnFailure();
    void untrustedSettingsFallBack();
    void tooManySlidesRefused();
    void version10AbsentAttributesKeepDefaults();
    void zlibBombIsBounded();
    void oversizedFileRefused();
    void deepNestingAndLongText();
    void randomBytesNeverCrash();
};

// Settings of several types round-trip: int, bool, text with XML special characters and non-ASCII
// letters, a QUrl, a QFont, a QColor and a bool stored under a key whose default is a number.
// After loading, colours read back as "#rrggbb" text, the font as QFont::toString text and the URL
// as text, so the checks convert them back.
void TestProjectFile::roundTrip()
{
    QTemporaryDir dir;
    Gallery g;
    g.reset();
    g.setProperty(QStringLiteral("ImageWidth"), 1024);
    g.setProperty(QStringLiteral("AutoPlay"), false);
    g.setProperty(QStringLiteral("GalleryName"), QStringLiteral("Tom & \"Jerry\" <3 ünï"));
    g.setProperty(QStringLiteral("PublishType"), QStringLiteral("ftp"));
    g.setProperty(QStringLiteral("FtpServer"), QUrl(QStringLiteral("ftp://u@host:21/www")));
    g.setProperty(QStringLiteral("WatermarkFont"), QFont(QStringLiteral("Lato"), 14));
    g.setProperty(QStringLiteral("PageBgColor"), QColor(1, 2, 3));
    g.setProperty(QStringLiteral("fullWidth"), true);
    const QString a = copyPicture(QStringLiteral("wide.jpg"), dir.filePath(QStringLiteral("p")));
    const QString b = copyPicture(QStringLiteral("alpha.png"), dir.filePath(QStringLiteral("p")));
    auto first = ImageItemPtr(new LocalImage(a));
    first->setTitle(QStringLiteral("First <b>"));
    first->setDescription(QStringLiteral("line 1\nline 2"));
    first->setUserUrl(QStringLiteral("https://example.org/?a=1&b=2"));
    first->setUserTarget(QStringLiteral("_blank"));
    Rotate r;
    r.rotateCW(Rotate::Rotate270);
    first->setRotate(r);
    g.images().insert(first);
    g.images().insert(new LocalImage(b));

    const QString path = dir.filePath(QStringLiteral("p.lumrp"));
    QVERIFY2(g.save(path), qPrintable(g.errorString()));

    Gallery h;
    QVERIFY(h.load(path));
    // A freshly loaded project counts as unmodified and has no load message.
    QVERIFY(!h.isModified());
    QVERIFY(h.loadMessage().isEmpty());
    const auto get = [&h](const char *key) { return h.getProperty(QLatin1String(key)); };
    QCOMPARE(get("ImageWidth"), QVariant(1024));
    QCOMPARE(get("AutoPlay"), QVariant(false));
    QCOMPARE(get("Controls"), QVariant(true));
    QCOMPARE(get("GalleryName").toString(), QStringLiteral("Tom & \"Jerry\" <3 ünï"));
    QCOMPARE(get("PublishType").toString(), QStringLiteral("ftp"));
    QCOMPARE(QUrl(get("FtpServer").toString()), QUrl(QStringLiteral("ftp://u@host:21/www")));
    // WatermarkColor was never set, so this is its default value, written and read back like the
    // others.
    QCOMPARE(get("WatermarkColor").toString(), QStringLiteral("#514242"));
    QCOMPARE(QColor(get("WatermarkColor").toString()), QColor(81, 66, 66));
    QCOMPARE(get("PageBgColor").toString(), QStringLiteral("#010203"));
    QFont font;
    QVERIFY(font.fromString(get("WatermarkFont").toString()));
    QCOMPARE(font.family(), QStringLiteral("Lato"));
    QCOMPARE(font.pointSize(), 14);
    // A bool in a key whose default is a number survives the trip.
    QVERIFY(get("fullWidth").toBool());
    // Every key present in the saved settings must exist after loading, including ones left at
    // their defaults.
    for (auto it = g.settings().cbegin(); it != g.settings().cend(); ++it)
        QVERIFY2(h.settings().contains(it.key()), qPrintable(it.key()));

    QCOMPARE(h.images().count(), 2);
    const ImageItemPtr one = h.images().item(0);
    QCOMPARE(one->url(), a);
    QCOMPARE(one->title(), QStringLiteral("First <b>"));
    QCOMPARE(one->description(), QStringLiteral("line 1\nline 2"));
    QCOMPARE(one->userUrl(), QStringLiteral("https://example.org/?a=1&b=2"));
    QCOMPARE(one->userTarget(), QStringLiteral("_blank"));
    QCOMPARE(one->rotation().angle(), 270);
    QCOMPARE(h.images().item(1)->url(), b);
    QCOMPARE(h.images().item(1)->rotation().angle(), 0);
}

// Checks the exact XML written. The file opens with a UTF-8 declaration and a version 2.5 Gallery
// element. Settings are indented by 12 spaces. An empty image list is a self-closing Images
// element with RelativePath false. Settings follow key order by code unit, so "WatermarkOpacity"
// precedes lowercase "color". A key that is not a valid element name, such as one with spaces, is
// left out rather than written.
void TestProjectFile::writtenForm()
{
    QTemporaryDir dir;
    Gallery g;
    g.reset();
    g.settings().insert(QStringLiteral("not a name"), 1); // would make the file unreadable
    const QString path = dir.filePath(QStringLiteral("f.lumrp"));
    QVERIFY(g.save(path));
    const QString text = QString::fromUtf8(readAll(path));
    QVERIFY(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
    QVERIFY(text.contains(QStringLiteral("<Gallery version=\"2.5\">")));
    QVERIFY(
        text.contains(QStringLiteral("\n            <WatermarkColor>#514242</WatermarkColor>\n")));
    QVERIFY(text.contains(QStringLiteral("<Images RelativePath=\"false\"/>")));
    QVERIFY(text.contains(QStringLiteral("<AutoPlay>true</AutoPlay>")));
    QVERIFY(!text.contains(QStringLiteral("not a name")));
    // Settings are written in key order.
    QVERIFY(text.indexOf(QStringLiteral("<AppName>")) < text.indexOf(QStringLiteral("<AutoPlay>")));
    QVERIFY(text.indexOf(QStringLiteral("<WatermarkOpacity>"))
        < text.indexOf(QStringLiteral("<color>")));
}

// With RelativePath set, a local picture is written relative to the project's folder: from
// project/ it becomes "../pics/wide.jpg". A web address is written unchanged. After the whole tree
// is renamed, the relative path resolves against the project's new location.
void TestProjectFile::relativePathsSurviveMove()
{
    QTemporaryDir dir;
    const QString before = dir.filePath(QStringLiteral("before"));
    const QString pic = copyPicture(QStringLiteral("wide.jpg"), before + QStringLiteral("/pics"));
    QDir().mkpath(before + QStringLiteral("/project"));
    Gallery g;
    g.reset();
    g.setProperty(QStringLiteral("RelativePath"), true);
    g.images().insert(new LocalImage(pic));
    g.images().insert(new LocalImage(QStringLiteral("https://example.org/web.jpg")));
    QVERIFY(g.save(before + QStringLiteral("/project/p.lumrp")));
    const QString text = QString::fromUtf8(readAll(before + QStringLiteral("/project/p.lumrp")));
    QVERIFY(text.contains(QStringLiteral("<url>../pics/wide.jpg</url>")));
    QVERIFY(text.contains(QStringLiteral("<url>https://example.org/web.jpg</url>")));
    QVERIFY(text.contains(QStringLiteral("<Images RelativePath=\"true\">")));

    const QString after = dir.filePath(QStringLiteral("after"));
    QVERIFY(QDir().rename(before, after));
    Gallery h;
    QVERIFY(h.load(after + QStringLiteral("/project/p.lumrp")));
    QCOMPARE(h.images().count(), 2);
    QCOMPARE(h.images().item(0)->url(), after + QStringLiteral("/pics/wide.jpg"));
    QVERIFY(h.images().item(1)->isMissing()); // the web address is no local picture
}

void TestProjectFile::missingPictureSurvivesSave()
{
    // Opening a project whose picture is away for the moment (an unplugged disk) and saving it
    // must not lose the slide: its texts stay and its relative location is written again.
    QTemporaryDir dir;
    const QString pic
        = copyPicture(QStringLiteral("wide.jpg"), dir.filePath(QStringLiteral("pics")));
    const QString project = dir.filePath(QStringLiteral("p.lumrp"));
    Gallery g;
    g.reset();
    g.setProperty(QStringLiteral("RelativePath"), true);
    auto *item = new LocalImage(pic);
    item->setTitle(QStringLiteral("Title"));
    item->setDescription(QStringLiteral("Description"));
    item->setUserUrl(QStringLiteral("https://example.org/"));
    g.images().insert(item);
    QVERIFY(g.save(project));

    QVERIFY(
        QDir().rename(dir.filePath(QStringLiteral("pics")), dir.filePath(QStringLiteral("away"))));
    Gallery h;
    QVERIFY(h.load(project));
    QCOMPARE(h.images().count(), 1);
    // The picture's folder was renamed, so the slide loads marked missing but is kept; saving must
    // still write its relative path, so the slide is found again once the folder returns.
    QVERIFY(h.images().item(0)->isMissing());
    QVERIFY(h.save(project));
    QVERIFY(
        QString::fromUtf8(readAll(project)).contains(QStringLiteral("<url>pics/wide.jpg</url>")));

    QVERIFY(
        QDir().rename(dir.filePath(QStringLiteral("away")), dir.filePath(QStringLiteral("pics"))));
    Gallery back;
    QVERIFY(back.load(project));
    QCOMPARE(back.images().count(), 1);
    const ImageItemPtr found = back.images().item(0);
    QVERIFY(!found->isMissing());
    QCOMPARE(found->title(), QStringLiteral("Title"));
    QCOMPARE(found->description(), QStringLiteral("Description"));
    QCOMPARE(found->userUrl(), QStringLiteral("https://example.org/"));
}

// Without RelativePath, paths are written as absolute, and a picture that does not exist is
// written and later loaded as a missing slide.
void TestProjectFile::absolutePathsWhenNotRelative()
{
    QTemporaryDir dir;
    const QString pic
        = copyPicture(QStringLiteral("wide.jpg"), dir.filePath(QStringLiteral("pics")));
    Gallery g;
    g.reset();
    g.images().insert(new LocalImage(pic));
    g.images().insert(new LocalImage(QStringLiteral("/nowhere/gone.jpg")));
    QVERIFY(g.save(dir.filePath(QStringLiteral("p.lumrp"))));
    const QString text = QString::fromUtf8(readAll(dir.filePath(QStringLiteral("p.lumrp"))));
    QVERIFY(text.contains(QStringLiteral("<url>") + pic + QStringLiteral("</url>")));
    QVERIFY(text.contains(QStringLiteral("<url>/nowhere/gone.jpg</url>")));
    Gallery h;
    QVERIFY(h.load(dir.filePath(QStringLiteral("p.lumrp"))));
    QCOMPARE(h.images().count(), 2);
    QVERIFY(h.images().item(1)->isMissing());
}

// Values come from a version 2.5 fixture. FtpIndex stays the text "2", which still converts to 2.
// ImageEffect is absent from the file and keeps its default.
void TestProjectFile::version25Fixture()
{
    Gallery g;
    QVERIFY(g.load(kProjects + QStringLiteral("v25-relative.lumrp")));
    QVERIFY(g.loadMessage().isEmpty());
    const auto get = [&g](const char *key) { return g.getProperty(QLatin1String(key)); };
    QCOMPARE(get("GalleryName").toString(), QStringLiteral("Holiday & \"friends\""));
    QCOMPARE(get("ImageWidth"), QVariant(800));
    QCOMPARE(get("AutoPlay"), QVariant(false));
    QCOMPARE(get("TemplateName"), QVariant(QStringLiteral("basic")));
    QCOMPARE(get("FtpIndex"), QVariant(QStringLiteral("2")));
    QCOMPARE(get("FtpIndex").toInt(), 2);
    QCOMPARE(get("ImageEffect").toString(), QStringLiteral("kenburns")); // default kept

    // The second picture no longer exists: it stays, marked missing, with its texts. The
    // fourth has no url.
    QCOMPARE(g.images().count(), 3);
    const ImageItemPtr wide = g.images().item(0);
    QVERIFY(!wide->isMissing());
    const ImageItemPtr gone = g.images().item(1);
    QVERIFY(gone->isMissing());
    QCOMPARE(gone->title(), QStringLiteral("Gone"));
    QCOMPARE(gone->url(), QDir::cleanPath(kPictures + QStringLiteral("missing.jpg")));
    QVERIFY(!g.images().item(2)->isMissing());
    QCOMPARE(wide->url(), QDir::cleanPath(kPictures + QStringLiteral("wide.jpg")));
    QCOMPARE(wide->title(), QStringLiteral("Wide"));
    QCOMPARE(wide->description(), QStringLiteral("Red and blue"));
    QCOMPARE(wide->userUrl(), QStringLiteral("https://example.org/"));
    QCOMPARE(wide->userTarget(), QStringLiteral("_blank"));
    QCOMPARE(wide->rotation().angle(), 90);
    QCOMPARE(g.images().item(2)->rotation().angle(), 0);
    QCOMPARE(g.images().item(2)->title(), QString());
}

// Each coordinate is clamped to 0 to 1, so -3 becomes 0 and 7 becomes 1. NaN, infinity, a single
// value or non-numbers all fall back to the centre, 0.5, 0.5, as does an absent element.
void TestProjectFile::focusPoint_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QPointF>("expected");
    QTest::newRow("absent") << QString() << QPointF(0.5, 0.5);
    QTest::newRow("chosen") << QStringLiteral("<focus>0.25,0.8</focus>") << QPointF(0.25, 0.8);
    QTest::newRow("beyond the edges") << QStringLiteral("<focus>-3,7</focus>") << QPointF(0, 1);
    QTest::newRow("not numbers") << QStringLiteral("<focus>nan,inf</focus>") << QPointF(0.5, 0.5);
    QTest::newRow("one value") << QStringLiteral("<focus>0.1</focus>") << QPointF(0.5, 0.5);
    QTest::newRow("garbage") << QStringLiteral("<focus>a,b</focus>") << QPointF(0.5, 0.5);
}

// The focal point is an addition to the slide element: read when present and sane, written only
// when chosen, after everything older readers know (they skip unknown elements).
void TestProjectFile::focusPoint()
{
    QFETCH(QString, element);
    QFETCH(QPointF, expected);
    QTemporaryDir dir;
    const QString picture = copyPicture(QStringLiteral("wide.jpg"), dir.path());
    const QString path = dir.filePath(QStringLiteral("f.lumrp"));
    // The element text is inserted between the title and rotate elements; for the absent row it is
    // an empty string.
    QVERIFY(writeAll(path,
        QStringLiteral("<?xml version=\"1.0\"?><Tamsrook><Gallery version=\"2.5\"><Settings/>"
                       "<Images RelativePath=\"false\"><Image><url>%1</url><title>T</title>%2"
                       "<rotate>90</rotate></Image></Images></Gallery></Tamsrook>")
            .arg(picture, element)
            .toUtf8()));
    Gallery g;
    QVERIFY(g.load(path));
    QCOMPARE(g.images().count(), 1);
    const ImageItemPtr item = g.images().item(0);
    QCOMPARE(item->focus(), expected);
    QCOMPARE(item->rotation().angle(), 90);
    QCOMPARE(item->title(), QStringLiteral("T"));

    const QString again = dir.filePath(QStringLiteral("g.lumrp"));
    QVERIFY(g.save(again));
    const QByteArray written = readAll(again);
    // A centred focus is not written at all; any other focus is written.
    QCOMPARE(written.contains("<focus>"), expected != QPointF(0.5, 0.5));
    // When written, the focus element comes after rotate.
    QVERIFY(
        written.indexOf("<focus>") < 0 || written.indexOf("<focus>") > written.indexOf("<rotate>"));
    Gallery h;
    QVERIFY(h.load(again));
    QCOMPARE(h.images().item(0)->focus(), expected);
}

// Settings added later get their new defaults in new projects only: a project saved before them
// keeps its phones free of captions and its page language, while one that carries them keeps
// what it says.
void TestProjectFile::olderProjectsKeepTheirLook()
{
    Gallery fresh;
    fresh.reset();
    QCOMPARE(fresh.getProperty(QStringLiteral("PhoneCaptions")), QVariant(true));
    QCOMPARE(fresh.getProperty(QStringLiteral("enableTouch")), QVariant(true));
    QVERIFY(!fresh.getProperty(QStringLiteral("PageLang")).toString().isEmpty());

    Gallery old;
    QVERIFY(old.load(kProjects + QStringLiteral("v25-relative.lumrp")));
    QCOMPARE(old.getProperty(QStringLiteral("PhoneCaptions")), QVariant(false));
    QCOMPARE(old.getProperty(QStringLiteral("PageLang")), QVariant(QStringLiteral("en")));
    // Filling in values for settings the old file lacks does not mark the project modified.
    QVERIFY(!old.isModified());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("n.lumrp"));
    fresh.setProperty(QStringLiteral("PageLang"), QStringLiteral("el"));
    QVERIFY(fresh.save(path));
    Gallery back;
    QVERIFY(back.load(path));
    QCOMPARE(back.getProperty(QStringLiteral("PhoneCaptions")), QVariant(true));
    QCOMPARE(back.getProperty(QStringLiteral("PageLang")), QVariant(QStringLiteral("el")));
    fresh.setProperty(QStringLiteral("PhoneCaptions"), false);
    QVERIFY(fresh.save(path));
    QVERIFY(back.load(path));
    QCOMPARE(back.getProperty(QStringLiteral("PhoneCaptions")), QVariant(false));
}

// After loading this fixture, ImageShrink2 is true and ImageShrink is absent. EmptyUnknown is
// present with an invalid value, and GalleryName is an empty string. Both slides are marked
// missing, and their URLs are not placed under the project folder.
void TestProjectFile::version25Conversions()
{
    Gallery g;
    QVERIFY(g.load(kProjects + QStringLiteral("v25-conversions.lumrp")));
    const auto get = [&g](const char *key) { return g.getProperty(QLatin1String(key)); };
    QCOMPARE(get("ImageWidth"), QVariant(0));
    QCOMPARE(get("AutoPlay"), QVariant(true));
    QCOMPARE(get("noFrame"), QVariant(true));
    QCOMPARE(get("Controls"), QVariant(false));
    QCOMPARE(get("ImageShrink2"), QVariant(true));
    QVERIFY(!g.settings().contains(QStringLiteral("ImageShrink")));
    QVERIFY(g.settings().contains(QStringLiteral("EmptyUnknown")));
    QVERIFY(!get("EmptyUnknown").isValid());
    QCOMPARE(get("GalleryName"), QVariant(QString()));
    QCOMPARE(get("WatermarkType").toInt(), 1);
    QVERIFY(get("fullWidth").toBool());
    // Drive letters and web addresses are never resolved against the project folder; their
    // slides stay, marked missing.
    QCOMPARE(g.images().count(), 2);
    for (const ImageItemPtr &item : g.images().items()) {
        QVERIFY(item->isMissing());
        QVERIFY(!item->url().startsWith(kProjects));
    }
    QVERIFY(!g.isModified());
}

// An unknown version still loads and returns true; the message names the version, and ImageWidth
// reads 640, the value also seen as the default in other tests.
void TestProjectFile::unsupportedVersion()
{
    Gallery g;
    QVERIFY(g.load(kProjects + QStringLiteral("v25-unsupported-version.lumrp")));
    QCOMPARE(g.loadMessage(), QStringLiteral("Unsupported project version: 2.1"));
    QCOMPARE(g.getProperty(QStringLiteral("ImageWidth")), QVariant(640));
}

// Load returns true with a message; values read before the XML broke, two settings and one slide,
// are kept.
void TestProjectFile::malformedXmlKeepsWhatWasRead()
{
    Gallery g;
    QVERIFY(g.load(kProjects + QStringLiteral("v25-malformed.lumrp")));
    QVERIFY(!g.loadMessage().isEmpty());
    QCOMPARE(g.getProperty(QStringLiteral("ImageWidth")), QVariant(700));
    QCOMPARE(g.getProperty(QStringLiteral("ImageHeight")), QVariant(300));
    QCOMPARE(g.images().count(), 1);
}

// A leading byte order mark must not stop the file from being parsed.
void TestProjectFile::byteOrderMark()
{
    Gallery g;
    QVERIFY(g.load(kProjects + QStringLiteral("v25-bom.lumrp")));
    QCOMPARE(g.getProperty(QStringLiteral("ImageWidth")), QVariant(321));
}

void TestProjectFile::version20Fixture()
{
    Gallery g;
    QVERIFY(g.load(kProjects + QStringLiteral("v20-basic.lumrp")));
    QCOMPARE(
        g.getProperty(QStringLiteral("GalleryName")).toString(), QStringLiteral("Old project"));
    QCOMPARE(g.getProperty(QStringLiteral("ImageWidth")).toInt(), 500);
    QCOMPARE(g.getProperty(QStringLiteral("AutoPlay")).toBool(), false);
    QCOMPARE(g.getProperty(QStringLiteral("PublishPath")), QVariant(QString()));
    // Old projects keep pictures that are gone; their thumbnails just stay empty.
    QCOMPARE(g.images().count(), 2);
    const ImageItemPtr one = g.images().item(0);
    QCOMPARE(one->url(), QStringLiteral("/nonexistent/old/one.jpg"));
    QCOMPARE(one->title(), QStringLiteral("One"));
    QCOMPARE(one->userUrl(), QStringLiteral("http://example.org/one"));
    QCOMPARE(one->rotation().angle(), 180);
    QCOMPARE(g.images().item(1)->rotation().angle(), 0);
}

// Version 1.0 attributes map onto the current setting names and types. Numbers become ints, and
// booleans are true only for the exact text, as noted for SoundEnable. Slide rotations 90 and 270
// come back as angles.
void TestProjectFile::version10Fixture()
{
    Gallery g;
    QVERIFY(g.load(kProjects + QStringLiteral("v10-basic.lumrp")));
    const auto get = [&g](const char *key) { return g.getProperty(QLatin1String(key)); };
    QCOMPARE(get("GalleryName").toString(), QStringLiteral("Old slider"));
    QCOMPARE(get("PublishType").toString(), QStringLiteral("file"));
    QCOMPARE(get("PublishPath").toString(), QStringLiteral("/home/u/site"));
    QCOMPARE(get("PublishIndex").toString(), QStringLiteral("index.html"));
    QCOMPARE(get("PublishPreview"), QVariant(true));
    QCOMPARE(get("ImageWidth"), QVariant(720));
    QCOMPARE(get("ImageHeight"), QVariant(400));
    QCOMPARE(get("ThumbWidth"), QVariant(80));
    QCOMPARE(get("ThumbHeight"), QVariant(45));
    QCOMPARE(get("ImageQuality"), QVariant(85));
    QCOMPARE(get("ThumbQuality"), QVariant(70));
    QCOMPARE(get("WatermarkText").toString(), QStringLiteral("(c) me"));
    QCOMPARE(get("AutoPlay"), QVariant(false));
    QCOMPARE(get("SoundEnable"), QVariant(false)); // only exactly "true" counts
    QCOMPARE(get("SoundFileName").toString(), QStringLiteral("/music/a.mp3"));
    QCOMPARE(get("SlideshowDelay"), QVariant(40));
    QCOMPARE(get("SlideshowDuration"), QVariant(15));
    QCOMPARE(get("ShowBullets"), QVariant(true));
    QCOMPARE(get("ShowTooltips"), QVariant(false));
    QCOMPARE(get("TooltipPos").toString(), QStringLiteral("top"));
    QCOMPARE(get("color").toString(), QString());
    QCOMPARE(get("fullWidth"), QVariant(0));
    QCOMPARE(get("showHover"), QVariant(true));
    QCOMPARE(get("noFrame"), QVariant(false));
    QCOMPARE(get("ImageEffect").toString(), QStringLiteral("kenburns"));

    QCOMPARE(g.images().count(), 3);
    QCOMPARE(g.images().item(0)->title(), QStringLiteral("First"));
    QCOMPARE(g.images().item(0)->rotation().angle(), 90);
    QCOMPARE(g.images().item(1)->rotation().angle(), 270);
    QCOMPARE(g.images().item(2)->url(), QStringLiteral("/nonexistent/c.jpg"));
    QCOMPARE(g.images().item(2)->rotation().angle(), 0);
    QVERIFY(!g.isModified());
}

// An FTP publish in a version 1.0 file keeps "ftp" as the publish type and "www" as the path.
void TestProjectFile::version10Ftp()
{
    Gallery g;
    QVERIFY(g.load(kProjects + QStringLiteral("v10-ftp.lumrp")));
    QCOMPARE(g.getProperty(QStringLiteral("PublishType")).toString(), QStringLiteral("ftp"));
    QCOMPARE(g.getProperty(QStringLiteral("PublishPath")).toString(), QStringLiteral("www"));
    QCOMPARE(g.getProperty(QStringLiteral("ImageWidth")), QVariant(0));
}

// Each row is a file that cannot be read as a project: a cut zlib stream, broken XML inside valid
// zlib, and plain text.
void TestProjectFile::brokenFilesFail_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("truncated zlib stream") << QStringLiteral("v10-truncated.lumrp");
    QTest::newRow("broken xml inside zlib") << QStringLiteral("v10-malformed-xml.lumrp");
    QTest::newRow("plain text") << QStringLiteral("not-a-project.lumrp");
}

// The gallery already holds a slide before the failed load; afterwards ImageWidth reads 640 and
// isModified is false, with an error string set.
void TestProjectFile::brokenFilesFail()
{
    QFETCH(QString, file);
    Gallery g;
    g.reset();
    g.images().insert(new LocalImage(QStringLiteral("/x.jpg")));
    QVERIFY(!g.load(kProjects + file));
    QVERIFY(!g.errorString().isEmpty());
    QCOMPARE(g.getProperty(QStringLiteral("ImageWidth")), QVariant(640));
    QVERIFY(!g.isModified());
}

// A missing file leaves the open project alone: its changed width and its modified flag stay, and
// the error names the file.
void TestProjectFile::missingFileLeavesProject()
{
    Gallery g;
    g.reset();
    g.setProperty(QStringLiteral("ImageWidth"), 1000);
    QVERIFY(!g.load(kProjects + QStringLiteral("does-not-exist.lumrp")));
    QVERIFY(g.errorString().contains(QStringLiteral("does-not-exist.lumrp")));
    QCOMPARE(g.getProperty(QStringLiteral("ImageWidth")), QVariant(1000));
    QVERIFY(g.isModified());
}

void TestProjectFile::saveFailuresReported()
{
    Gallery g;
    g.reset();
    // An empty path, a path in a folder that does not exist and a folder itself each make save
    // return false with an error string.
    QVERIFY(!g.save(QString()));
    QVERIFY(!g.errorString().isEmpty());
    QTemporaryDir dir;
    QVERIFY(!g.save(dir.filePath(QStringLiteral("no/such/folder/p.lumrp"))));
    QVERIFY(g.errorString().contains(QStringLiteral("p.lumrp")));
    QVERIFY(!g.save(dir.path())); // a folder is no file
}

void TestProjectFile::saveKeepsOldFileOnFailure()
{
    // The project is written to a new file that replaces the old one only when complete, so a
    // failed save never leaves a truncated project behind. A disk that fills up half-way
    // (simulated by a file size limit, which binds root too) must report the writer's reason.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.lumrp"));
    Gallery g;
    g.reset();
    g.setProperty(QStringLiteral("GalleryName"), QStringLiteral("first"));
    QVERIFY(g.save(path));
    const QByteArray original = readAll(path);

    // About 200 KiB of description makes the written file larger than the 64 KiB limit below.
    g.setProperty(QStringLiteral("GalleryDesc"), QString(200 * 1024, QLatin1Char('d')));
    bool saved;
    {
        // The limit object exists only inside the braces, so only this one save runs under it.
        FileSizeLimit limit(64 * 1024);
        saved = g.save(path);
    }
    QVERIFY(!saved);
    QVERIFY2(!g.errorString().contains(QStringLiteral("Unknown error"))
            && g.errorString().contains(QStringLiteral("keep.lumrp")),
        qPrintable(g.errorString()));
    QVERIFY2(g.errorString().contains(QStringLiteral("too large"), Qt::CaseInsensitive),
        qPrintable(g.errorString()));
    QCOMPARE(readAll(path), original);
    // Hidden files are listed too, so any leftover temporary file from the failed save would show
    // up here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("keep.lumrp") });

    // Nobody creates files in /proc: an existing file there can be opened for writing yet
    // never replaced.
    const QString procFile = QStringLiteral("/proc/self/comm");
    // QSKIP ends the test here, after the first half has already been checked.
    if (!QFileInfo::exists(procFile))
        QSKIP("no /proc on this system");
    const QByteArray procBefore = readAll(procFile);
    QVERIFY(!g.save(procFile));
    QVERIFY(!g.errorString().isEmpty());
    QCOMPARE(readAll(procFile), procBefore);
}

void TestProjectFile::untrustedSettingsFallBack()
{
    // What names files or lands verbatim in a page falls back to its default, with a warning;
    // the project still opens. Safe values stay as they were.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.lumrp"));
    QVERIFY(writeAll(path,
        "<?xml version=\"1.0\"?><Tamsrook><Gallery version=\"2.5\"><Settings>"
        "<GallerySuffix>../../x</GallerySuffix><PublishIndex>.htaccess</PublishIndex>"
        "<AppName>&lt;script&gt;</AppName><color>red;}body{x:url(//e)}</color>"
        "<ImageWidth>-640</ImageWidth><ImageHeight>99999</ImageHeight>"
        "<ImageTemplate>/tmp/evil/</ImageTemplate><ImageEffect>../../x</ImageEffect>"
        "<GalleryName>Safe &amp; sound</GalleryName><ThumbHeight>60</ThumbHeight>"
        "</Settings><Images RelativePath=\"false\"/></Gallery></Tamsrook>"));
    Gallery g;
    QVERIFY(g.load(path));
    QVERIFY(g.loadMessage().isEmpty());
    const auto get = [&g](const char *key) { return g.getProperty(QLatin1String(key)); };
    // Seven values are replaced: GallerySuffix, PublishIndex, AppName, color and ImageEffect go
    // back to their defaults, -640 becomes 0 and 99999 becomes 8192, giving the seven warnings.
    // ImageTemplate, GalleryName and ThumbHeight stay as written.
    QCOMPARE(get("GallerySuffix").toString(), QStringLiteral("1"));
    QCOMPARE(get("PublishIndex").toString(), QStringLiteral("lumarail.html"));
    QCOMPARE(get("AppName").toString(), QStringLiteral("Lumarail"));
    QCOMPARE(get("color").toString(), QStringLiteral("#ffffff"));
    QCOMPARE(get("ImageWidth").toInt(), 0);
    QCOMPARE(get("ImageHeight").toInt(), 8192);
    QCOMPARE(get("ImageEffect").toString(), QStringLiteral("kenburns"));
    QCOMPARE(get("ImageTemplate").toString(), QStringLiteral("/tmp/evil/")); // refused by a run
    QCOMPARE(get("GalleryName").toString(), QStringLiteral("Safe & sound"));
    QCOMPARE(get("ThumbHeight"), QVariant(60));
    QCOMPARE(g.loadWarnings().size(), 7);
    QVERIFY(!g.isModified());
}

void TestProjectFile::tooManySlidesRefused()
{
    // A few kilobytes of compressed version 1.0 file can list a million pictures.
    QByteArray xml("<?xml version=\"1.0\"?><galery><images>");
    // 1,500,000 entries is far above Gallery::MaxSlides; the load must fail within 20 seconds,
    // name the limit in its error and add no slide.
    for (int i = 0; i < 1500000; ++i)
        xml.append("<img path=\"/p/a.jpg\"/>");
    xml.append("</images></galery>");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.lumrp"));
    QVERIFY(writeAll(path, zlibCompress(xml)));
    // Frees the large uncompressed buffer before loading.
    xml.clear();
    QElapsedTimer timer;
    timer.start();
    Gallery g;
    QVERIFY(!g.load(path));
    QVERIFY(timer.elapsed() < 20000);
    QVERIFY2(
        g.errorString().contains(QString::number(Gallery::MaxSlides)), qPrintable(g.errorString()));
    QCOMPARE(g.images().count(), 0);

    QByteArray v25("<?xml version=\"1.0\"?><Tamsrook><Gallery version=\"2.5\"><Images>");
    // The loop runs MaxSlides + 1 times, one slide over the limit, which must also be refused with
    // no slide kept.
    for (int i = 0; i <= Gallery::MaxSlides; ++i)
        v25.append("<Image><url>/p/a.jpg</url></Image>");
    v25.append("</Images></Gallery></Tamsrook>");
    QVERIFY(writeAll(path, v25));
    QVERIFY(!g.load(path));
    QCOMPARE(g.images().count(), 0);
}

// Only Name and ExportFolder are given; every other setting keeps its default, and no warning is
// raised for the absent attributes.
void TestProjectFile::version10AbsentAttributesKeepDefaults()
{
    const QByteArray xml("<?xml version=\"1.0\"?><galery><property Name=\"Old\" "
                         "ExportFolder=\"/out\"/></galery>");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v10.lumrp"));
    QVERIFY(writeAll(path, zlibCompress(xml)));
    Gallery g;
    QVERIFY(g.load(path));
    const auto get = [&g](const char *key) { return g.getProperty(QLatin1String(key)); };
    QCOMPARE(get("GalleryName").toString(), QStringLiteral("Old"));
    QCOMPARE(get("PublishPath").toString(), QStringLiteral("/out"));
    QCOMPARE(get("PublishIndex").toString(), QStringLiteral("lumarail.html"));
    QCOMPARE(get("ImageWidth"), QVariant(640));
    QCOMPARE(get("AutoPlay"), QVariant(true));
    QCOMPARE(get("SlideshowDelay"), QVariant(60));
    QCOMPARE(get("TooltipPos").toString(), QStringLiteral("bottom"));
    QVERIFY(g.loadWarnings().isEmpty());
}

void TestProjectFile::zlibBombIsBounded()
{
    // 80 MiB of attribute text compresses to a few dozen kilobytes.
    QByteArray xml("<?xml version=\"1.0\"?><galery><property Name=\"");
    xml.append(QByteArray(80 * 1024 * 1024, 'a'));
    xml.append("\"/></galery>");
    const QByteArray bomb = zlibCompress(xml);
    xml.clear();
    // Confirms the compressed input stays under 1 MiB before it is loaded.
    QVERIFY(bomb.size() < 1024 * 1024);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bomb.lumrp"));
    QVERIFY(writeAll(path, bomb));
    QElapsedTimer timer;
    timer.start();
    Gallery g;
    // The load must fail within 30 seconds and leave GalleryName empty, so none of the huge
    // attribute is kept.
    QVERIFY(!g.load(path));
    QVERIFY(timer.elapsed() < 30000);
    QCOMPARE(g.getProperty(QStringLiteral("GalleryName")).toString(), QString());
}

void TestProjectFile::oversizedFileRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.lumrp"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?><Tamsrook>");
    // One byte over Gallery::MaxProjectFileSize, enough for the size check to refuse the file with
    // a "too large" error.
    QVERIFY(f.resize(Gallery::MaxProjectFileSize + 1)); // sparse, costs no disk
    f.close();
    Gallery g;
    QVERIFY(!g.load(path));
    QVERIFY(g.errorString().contains(QStringLiteral("too large")));
}

void TestProjectFile::deepNestingAndLongText()
{
    QByteArray xml("<?xml version=\"1.0\"?><Tamsrook><Gallery version=\"2.5\"><Deep>");
    // 100,000 nested unknown elements come before the settings; the load must still succeed
    // without a message and read the settings that follow.
    for (int i = 0; i < 100000; ++i)
        xml.append("<x>");
    for (int i = 0; i < 100000; ++i)
        xml.append("</x>");
    xml.append("</Deep><Settings><GalleryName>");
    // 8 MiB of name text must be read in full, with no truncation.
    xml.append(QByteArray(8 * 1024 * 1024, 'n'));
    xml.append("</GalleryName><ImageWidth>99</ImageWidth></Settings></Gallery></Tamsrook>");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deep.lumrp"));
    QVERIFY(writeAll(path, xml));
    Gallery g;
    QVERIFY(g.load(path));
    QVERIFY(g.loadMessage().isEmpty());
    QCOMPARE(g.getProperty(QStringLiteral("GalleryName")).toString().size(), 8 * 1024 * 1024);
    QCOMPARE(g.getProperty(QStringLiteral("ImageWidth")), QVariant(99));
}

void TestProjectFile::randomBytesNeverCrash()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.lumrp"));
    // A fixed seed makes every run produce the same damaged files, so a failure can be repeated.
    QRandomGenerator rng(12345);
    const QByteArray seed = readAll(kProjects + QStringLiteral("v10-basic.lumrp"));
    const QByteArray xmlSeed = readAll(kProjects + QStringLiteral("v25-relative.lumrp"));
    for (int round = 0; round < 300; ++round) {
        // Odd rounds damage the compressed version 1.0 fixture and even rounds the version 2.5 XML
        // fixture.
        QByteArray data = (round % 2 ? seed : xmlSeed);
        // Between 1 and 8 random bytes are overwritten with random values, and every third round
        // also cuts the data at a random length.
        const int flips = 1 + int(rng.bounded(8));
        for (int i = 0; i < flips; ++i)
            data[int(rng.bounded(data.size()))] = char(rng.bounded(256));
        if (round % 3 == 0)
            data.truncate(int(rng.bounded(data.size())));
        QVERIFY(writeAll(path, data));
        Gallery g;
        g.load(path); // any outcome but a crash or a hang
        // Whatever the outcome, the gallery must still hold an ImageWidth setting afterwards.
        QVERIFY(g.settings().contains(QStringLiteral("ImageWidth")));
    }
}

// Runs with a non-GUI application object.
QTEST_GUILESS_MAIN(TestProjectFile)
#include "tst_projectfile.moc"
