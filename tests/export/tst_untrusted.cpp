// Exports of projects whose settings and picture list came from someone else: nothing may
// leave the output folder, become markup or code, eat unbounded memory or time, or be
// reported as success after losing data.
#include "core/gallery.h"
#include "core/localimage.h"
#include "core/osimage.h"
#include "core/publishtype.h"
#include "export/exportparams.h"
#include "export/galleryexport.h"
#include "targets/standardtargets.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

using namespace Lumarail;

namespace {

const QString kMarker = QStringLiteral("lumx");
// One value that tries every context at once: attribute and element text, a tag, a comment
// end, PHP and JavaScript code, a package variable and a CSS rule.
const QString kHostile = QStringLiteral(
    "x\"' --><lumx lumx=1 onload=lumx()>*/lumx();/*</script><?php lumx(); ?>$HEAD$';lumx();'"
    "}lumx{color:red}\\");

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QStringList tree(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(root).relativeFilePath(it.next()));
    entries.sort();
    return entries;
}

// A PNG whose header declares a canvas of the given size; the pixel data is never reached.
QByteArray pngHeader(quint32 width, quint32 height)
{
    QByteArray ihdr("IHDR");
    for (quint32 v : { width, height })
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr.append(char((v >> shift) & 0xff));
    ihdr.append("\x08\x06\x00\x00\x00", 5);
    const uLong crc
        = crc32(0, reinterpret_cast<const Bytef *>(ihdr.constData()), uInt(ihdr.size()));
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.append("\x00\x00\x00\x0d", 4);
    png.append(ihdr);
    for (int shift = 24; shift >= 0; shift -= 8)
        png.append(char((crc >> shift) & 0xff));
    // libpng reads the header chunks up to the first image data chunk.
    const auto chunk = [&png](const QByteArray &type, const QByteArray &body) {
        const quint32 length = quint32(body.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            png.append(char((length >> shift) & 0xff));
        const QByteArray data = type + body;
        png.append(data);
        const uLong sum
            = crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()));
        for (int shift = 24; shift >= 0; shift -= 8)
            png.append(char((sum >> shift) & 0xff));
    };
    chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    chunk("IEND", QByteArray());
    return png;
}

} // namespace

class TestUntrusted : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void hostileValues_data();
    void hostileValues();
    void pathSettingsFallBack_data();
    void pathSettingsFallBack();
    void foreignSkinRefused();
    void soundFileChecked_data();
    void soundFileChecked();
    void soundNamesAndPermissions();
    void pageTypeNeverTouchesThePage();
    void slideCountCapped();
    void imageNamesLinear();
    void oversizedPictureRefused();
    void sizesCappedAndNegativeUnset();
    void missingPictureNamed();
    void charsetAlwaysUtf8_data();
    void charsetAlwaysUtf8();
    void version20SoundKept();
    void failedPackageKeepsPrevious();
    void cancelStopsLongScript();

private:
    void setUp(Gallery &g, const QString &type);
    QString out() const { return m_dir.filePath(QStringLiteral("out")); }
    QString m_picture;
    QTemporaryDir m_dir;
};

void TestUntrusted::init()
{
    QVERIFY(m_dir.isValid());
    QDir(out()).removeRecursively();
    m_picture = m_dir.filePath(QStringLiteral("tiny.jpg"));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(m_picture, "JPEG"));
}

void TestUntrusted::setUp(Gallery &g, const QString &type)
{
    g.reset();
    g.setProperty(QStringLiteral("PublishType"), type);
    g.setProperty(QStringLiteral("PublishPath"), out());
    g.setProperty(QStringLiteral("PublishIndex"),
        PublishType::pageNameFor(type, PublishType::defaultPublishIndex()));
    g.images().insert(new LocalImage(m_picture));
}

void TestUntrusted::hostileValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    // Every setting a package file prints, plus the slide texts.
    for (const char *key :
        { "AppName", "AppVersion", "AppUrlS", "GallerySuffix", "PublishIndex", "GalleryName",
            "GalleryDesc", "color", "PageBgColor", "TemplateFont", "TemplateName", "descriptionPos",
            "TooltipPos", "ImageEffect", "ImageWidth", "ImageHeight", "ThumbWidth", "ThumbHeight",
            "SlideshowDelay", "SlideshowDuration", "JoomlaType", "SizeStyle", "progress",
            "fullWidth", "ImageFillColor", "title", "description", "link", "target" })
        QTest::newRow(key) << QString::fromLatin1(key) << QVariant(kHostile);
    QTest::newRow("GalleryName naming a variable")
        << QStringLiteral("GalleryName") << QVariant(QStringLiteral("$BODY$<?php lumx(); ?>"));
}

void TestUntrusted::hostileValues()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QDir(out()).removeRecursively();
    QStringList folders;
    for (const QString &type :
        { QStringLiteral("file"), QStringLiteral("joomla"), QStringLiteral("wordpress") }) {
        Gallery g;
        setUp(g, type);
        folders.append(out() + QLatin1Char('/') + type);
        g.setProperty(QStringLiteral("PublishPath"), folders.last());
        const ImageItemPtr slide = g.images().item(0);
        if (key == QLatin1String("title"))
            slide->setTitle(value.toString());
        else if (key == QLatin1String("description"))
            slide->setDescription(value.toString());
        else if (key == QLatin1String("link"))
            slide->setUserUrl(value.toString());
        else if (key == QLatin1String("target"))
            slide->setUserTarget(value.toString());
        else
            g.setProperty(key, value);
        GalleryExport run(StandardTargets::instance());
        QVERIFY2(run.exportNow(&g), qPrintable(type + QLatin1String(": ") + run.errorString()));
    }
    QProcess scan;
    scan.setProcessChannelMode(QProcess::MergedChannels);
    scan.start(QStringLiteral("python3"),
        QStringList { QStringLiteral(LUMARAIL_SOURCE_DIR "/tests/export/scan_output.py") } + folders
            + QStringList { kMarker });
    QVERIFY(scan.waitForFinished(120000));
    QVERIFY2(scan.exitCode() == 0, qPrintable(QString::fromUtf8(scan.readAll())));
}

void TestUntrusted::pathSettingsFallBack_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expectedFile"); // relative to the output folder
    const QString page = PublishType::defaultPublishIndex();
    QTest::newRow("index into a hidden folder") << "file"
                                                << "PublishIndex"
                                                << ".ssh/authorized_keys" << page;
    QTest::newRow("index as PHP") << "file"
                                  << "PublishIndex"
                                  << "index.php" << page;
    QTest::newRow("index as server config") << "file"
                                            << "PublishIndex"
                                            << ".htaccess" << page;
    QTest::newRow("index upwards") << "file"
                                   << "PublishIndex"
                                   << "../up.html" << page;
    QTest::newRow("index empty") << "file"
                                 << "PublishIndex"
                                 << "" << page;
    QTest::newRow("plain index kept") << "file"
                                      << "PublishIndex"
                                      << "My page.htm"
                                      << "My page.htm";
    QTest::newRow("suffix upwards") << "joomla"
                                    << "GallerySuffix"
                                    << "/../../../victim"
                                    << "mod_lumarail1.zip";
    QTest::newRow("suffix with a quote") << "joomla"
                                         << "GallerySuffix"
                                         << "1';system('id');'"
                                         << "mod_lumarail1.zip";
    QTest::newRow("suffix kept") << "joomla"
                                 << "GallerySuffix"
                                 << "side_2"
                                 << "mod_lumarailside_2.zip";
}

void TestUntrusted::pathSettingsFallBack()
{
    QFETCH(QString, type);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, expectedFile);
    // A file beside the output folder that the crafted value aims at.
    const QString victim = m_dir.filePath(QStringLiteral("victim.zip"));
    QVERIFY(writeAll(victim, "precious"));
    const QStringList before = tree(m_dir.path());
    Gallery g;
    setUp(g, type);
    g.setProperty(key, value);
    GalleryExport run(StandardTargets::instance());
    QVERIFY2(run.exportNow(&g), qPrintable(run.errorString()));
    QVERIFY(QFileInfo(out() + QLatin1Char('/') + expectedFile).isFile());
    QCOMPARE(readAll(victim), QByteArray("precious"));
    QStringList after;
    for (const QString &file : tree(m_dir.path())) {
        if (!file.startsWith(QStringLiteral("out/")))
            after.append(file);
    }
    QCOMPARE(after, before);
    const bool kept = expectedFile.contains(value) && !value.isEmpty();
    QCOMPARE(run.warnings().isEmpty(), kept);
}

void TestUntrusted::foreignSkinRefused()
{
    // A project naming a skin folder of its own would run that folder's script.
    const QString skin = m_dir.filePath(QStringLiteral("evil/"));
    QVERIFY(QDir().mkpath(skin));
    QVERIFY(writeAll(skin + QStringLiteral("config.qs"), "params.ImageWidth = 1; finalize();"));
    for (const QString &folder : { skin, QStringLiteral(":/templates/backgnd/../../evil/"),
             QStringLiteral(":/templates/backgnd/utter/../../../") + skin,
             QStringLiteral(":/templates/backgnd/utter") }) {
        QDir(out()).removeRecursively();
        Gallery g;
        setUp(g, QStringLiteral("file"));
        g.setProperty(QStringLiteral("ImageTemplate"), folder);
        GalleryExport run(StandardTargets::instance());
        QVERIFY(!run.exportNow(&g));
        QVERIFY2(run.errorString().contains(QStringLiteral("installed skins")),
            qPrintable(run.errorString()));
        QVERIFY(!QFileInfo::exists(out()));
    }
}

void TestUntrusted::soundFileChecked_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("a password file") << "passwd" << QByteArray("root:x:0:0:root:/root:/bin/sh\n");
    QTest::newRow("a key named like music")
        << "id_rsa.mp3" << QByteArray("-----BEGIN OPENSSH PRIVATE KEY-----\n");
    QTest::newRow("wav without its header") << "a.wav" << QByteArray("RIFF....AVI LIST");
    QTest::newRow("a folder") << "music.mp3/" << QByteArray();
}

void TestUntrusted::soundFileChecked()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QString path = m_dir.filePath(name);
    if (name.endsWith(QLatin1Char('/'))) {
        QVERIFY(QDir().mkpath(path));
        path.chop(1);
    } else {
        QVERIFY(writeAll(path, content));
    }
    for (const QString &type : { QStringLiteral("file"), QStringLiteral("wordpress") }) {
        QDir(out()).removeRecursively();
        Gallery g;
        setUp(g, type);
        g.setProperty(QStringLiteral("SoundEnable"), true);
        g.setProperty(QStringLiteral("SoundFileName"), path);
        GalleryExport run(StandardTargets::instance());
        QVERIFY(!run.exportNow(&g));
        QVERIFY2(run.errorString().contains(path), qPrintable(run.errorString()));
        QVERIFY(!QFileInfo::exists(out()));
    }
}

void TestUntrusted::soundNamesAndPermissions()
{
    // A name without a character of its own is named like a picture; a private file stays
    // private in the output.
    const QString sound = m_dir.filePath(QStringLiteral("éé.mp3"));
    QVERIFY(writeAll(sound, QByteArray("ID3\x04\x00", 5) + QByteArray(256, 'a')));
    QVERIFY(QFile::setPermissions(sound, QFile::ReadOwner | QFile::WriteOwner));
    Gallery g;
    setUp(g, QStringLiteral("file"));
    g.setProperty(QStringLiteral("SoundEnable"), true);
    g.setProperty(QStringLiteral("SoundFileName"), sound);
    GalleryExport run(StandardTargets::instance());
    QVERIFY2(run.exportNow(&g), qPrintable(run.errorString()));
    const QString copy = out() + QStringLiteral("/lumarail_files/lumr_engine1/_0.mp3");
    QCOMPARE(readAll(copy), readAll(sound));
    QCOMPARE(QFile::permissions(copy)
            & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
        QFile::Permissions());
    QVERIFY(!QFileInfo::exists(out() + QStringLiteral("/lumarail_files/lumr_engine1/.mp3")));

    // Picking the sound an earlier export wrote copies it onto itself: it must survive.
    g.setProperty(QStringLiteral("SoundFileName"), copy);
    GalleryExport again(StandardTargets::instance());
    QVERIFY2(again.exportNow(&g), qPrintable(again.errorString()));
    QCOMPARE(readAll(copy), readAll(sound));
}

void TestUntrusted::pageTypeNeverTouchesThePage()
{
    // The user's page, with a script the template language would mangle.
    QVERIFY(QDir().mkpath(out()));
    const QString page = out() + QStringLiteral("/home.html");
    const QByteArray original = "<html><head><script>var re = /\\d+/; var s = \"$x$\";</script>"
                                "</head><body><? echo 1; ?></body></html>\n";
    QVERIFY(writeAll(page, original));
    Gallery g;
    setUp(g, QStringLiteral("page"));
    g.setProperty(QStringLiteral("PublishIndex"), QStringLiteral("home.html"));
    g.setProperty(QStringLiteral("PublishFileName"), page);
    GalleryExport run(StandardTargets::instance());
    QVERIFY2(run.exportNow(&g), qPrintable(run.errorString()));
    QCOMPARE(readAll(page), original);
    QVERIFY(run.body().contains(QStringLiteral("lumrow1")));
    QVERIFY(QFileInfo(out() + QStringLiteral("/home_files/lumr_engine1/style.css")).isFile());
}

void TestUntrusted::slideCountCapped()
{
    Gallery g;
    setUp(g, QStringLiteral("file"));
    for (int i = 0; i < Gallery::MaxSlides; ++i)
        g.images().insert(new LocalImage(m_picture));
    GalleryExport run(StandardTargets::instance());
    QVERIFY(!run.exportNow(&g));
    QVERIFY2(run.errorString().contains(QString::number(Gallery::MaxSlides)),
        qPrintable(run.errorString()));
    QVERIFY(!QFileInfo::exists(out()));
}

void TestUntrusted::imageNamesLinear()
{
    // 200,000 slides of one name: the counters must not search the names given so far.
    QList<SlideSnapshot> slides;
    SlideSnapshot slide;
    slide.name = QStringLiteral("Photo");
    slide.location = QStringLiteral("/p/Photo.jpg");
    for (int i = 0; i < 200000; ++i)
        slides.append(slide);
    QElapsedTimer timer;
    timer.start();
    const QStringList names = ExportParams::imageFileNames(slides);
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(names.size(), slides.size());
    QCOMPARE(names.first(), QStringLiteral("photo.jpg"));
    QCOMPARE(names.at(1), QStringLiteral("photo_0.jpg"));
    QCOMPARE(names.last(), QStringLiteral("photo_199998.jpg"));
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
}

void TestUntrusted::oversizedPictureRefused()
{
    const QString bomb = m_dir.filePath(QStringLiteral("bomb.png"));
    QVERIFY(writeAll(bomb, pngHeader(20000, 20000)));
    QCOMPARE(QImageReader(bomb).size(), QSize(20000, 20000));
    OSImage image;
    QVERIFY(!image.load(bomb));

    Gallery g;
    setUp(g, QStringLiteral("file"));
    g.images().insert(new LocalImage(bomb));
    GalleryExport run(StandardTargets::instance());
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!run.exportNow(&g));
    QVERIFY(timer.elapsed() < 30000);
    QVERIFY2(
        run.errorString().contains(QStringLiteral("too large")) && run.errorString().contains(bomb),
        qPrintable(run.errorString()));
}

void TestUntrusted::sizesCappedAndNegativeUnset()
{
    // A negative size means "not set", as 0 does: the page gets the script's default.
    Gallery g;
    setUp(g, QStringLiteral("file"));
    g.setProperty(QStringLiteral("ImageWidth"), -640);
    GalleryExport run(StandardTargets::instance());
    QVERIFY2(run.exportNow(&g), qPrintable(run.errorString()));
    QCOMPARE(run.warnings().size(), 1);
    const QString page = QString::fromUtf8(readAll(out() + QStringLiteral("/lumarail.html")));
    QVERIFY(!page.contains(QStringLiteral("-640")));
    QVERIFY(page.contains(QStringLiteral("width=\"640\"")));

    // A huge size is capped before a picture is painted at it.
    g.setProperty(QStringLiteral("ImageWidth"), 320);
    g.setProperty(QStringLiteral("ImageHeight"), QStringLiteral("900000"));
    g.setProperty(QStringLiteral("ThumbWidth"), -5);
    GalleryExport capped(StandardTargets::instance());
    QVERIFY2(capped.exportNow(&g), qPrintable(capped.errorString()));
    QCOMPARE(capped.warnings().size(), 2);
    const QString cappedPage = QString::fromUtf8(readAll(out() + QStringLiteral("/lumarail.html")));
    QVERIFY(cappedPage.contains(QStringLiteral("height=\"%1\"").arg(PublishType::MaxSlideSide)));
    QCOMPARE(QImageReader(out() + QStringLiteral("/lumarail_files/lumr_images1/tiny.jpg")).size(),
        QSize(320, PublishType::MaxSlideSide));
}

void TestUntrusted::missingPictureNamed()
{
    Gallery g;
    setUp(g, QStringLiteral("file"));
    const QString gone = m_dir.filePath(QStringLiteral("gone.jpg"));
    auto item = ImageItemPtr(new LocalImage(gone));
    item->setMissing(true);
    g.images().insert(item);
    GalleryExport run(StandardTargets::instance());
    QVERIFY(!run.exportNow(&g));
    QVERIFY2(run.errorString().contains(gone), qPrintable(run.errorString()));
    QVERIFY(!QFileInfo::exists(out()));
}

void TestUntrusted::charsetAlwaysUtf8_data()
{
    QTest::addColumn<QString>("charset");
    QTest::newRow("Latin-1") << "ISO-8859-1";
    QTest::newRow("UTF-16") << "UTF-16";
    QTest::newRow("unknown") << "no-such-charset";
}

void TestUntrusted::charsetAlwaysUtf8()
{
    QFETCH(QString, charset);
    Gallery g;
    setUp(g, QStringLiteral("file"));
    g.setProperty(QStringLiteral("HtmlCharset"), charset);
    const QString name = QStringLiteral("Ωmega – Zürich 東京");
    g.setProperty(QStringLiteral("GalleryName"), name);
    GalleryExport run(StandardTargets::instance());
    QVERIFY2(run.exportNow(&g), qPrintable(run.errorString()));
    const QByteArray bytes = readAll(out() + QStringLiteral("/lumarail.html"));
    QVERIFY(bytes.contains(name.toUtf8()));
    QVERIFY(
        bytes.toLower().contains("charset=\"utf-8\"") || bytes.toLower().contains("charset=utf-8"));
    QVERIFY(!bytes.contains('\0'));
}

void TestUntrusted::version20SoundKept()
{
    const QString sound = m_dir.filePath(QStringLiteral("tune.ogg"));
    QVERIFY(writeAll(sound, QByteArray("OggS") + QByteArray(100, '\1')));
    const QString project = m_dir.filePath(QStringLiteral("old.lumrp"));
    QVERIFY(writeAll(project,
        QStringLiteral("<?xml version=\"1.0\"?><Tamsrook><Gallery version=\"2.0\"><Settings>"
                       "<SoundEnable>true</SoundEnable><SoundFileName>%1</SoundFileName>"
                       "<PublishType>file</PublishType><PublishPath>%2</PublishPath></Settings>"
                       "<Images><Image><Path>%3</Path></Image></Images></Gallery></Tamsrook>")
            .arg(sound, out(), m_picture)
            .toUtf8()));
    Gallery g;
    QVERIFY(g.load(project));
    QVERIFY(g.loadMessage().isEmpty());
    GalleryExport run(StandardTargets::instance());
    QVERIFY2(run.exportNow(&g), qPrintable(run.errorString()));
    QCOMPARE(
        readAll(out() + QStringLiteral("/lumarail_files/lumr_engine1/tune.ogg")), readAll(sound));
    QVERIFY(QString::fromUtf8(readAll(out() + QStringLiteral("/lumarail.html")))
                .contains(QStringLiteral("tune.ogg")));
}

void TestUntrusted::failedPackageKeepsPrevious()
{
    // A good package from an earlier run survives a run that fails half-way.
    Gallery g;
    setUp(g, QStringLiteral("wordpress"));
    GalleryExport first(StandardTargets::instance());
    QVERIFY2(first.exportNow(&g), qPrintable(first.errorString()));
    const QString package = out() + QStringLiteral("/lumarail.zip");
    const QByteArray good = readAll(package);
    QVERIFY(good.startsWith("PK"));

    auto broken = ImageItemPtr(new LocalImage(m_dir.filePath(QStringLiteral("broken.jpg"))));
    QVERIFY(writeAll(broken->url(), "not a picture"));
    g.images().insert(broken);
    GalleryExport second(StandardTargets::instance());
    QVERIFY(!second.exportNow(&g));
    QCOMPARE(readAll(package), good);
    QCOMPARE(tree(out()), QStringList { QStringLiteral("lumarail.zip") });
}

void TestUntrusted::cancelStopsLongScript()
{
    // Ctrl-C while a package script runs: the run stops within a moment, as cancelled, not
    // after the script's time limit and not as a failure.
    const QString root = m_dir.filePath(QStringLiteral("package/"));
    QVERIFY(QDir().mkpath(root + QStringLiteral("backgnd/loop")));
    QVERIFY(writeAll(root + QStringLiteral("backgnd/common.qs"), "var files = []; for (;;) {}"));
    QVERIFY(writeAll(root + QStringLiteral("backgnd/loop/config.qs"), "finalize();"));
    Gallery g;
    setUp(g, QStringLiteral("file"));
    g.setProperty(QStringLiteral("ImageTemplate"), root + QStringLiteral("backgnd/loop/"));
    GalleryExport run(StandardTargets::instance());
    run.setTemplatesRoot(root);
    QElapsedTimer timer;
    timer.start();
    run.publishFacebook(&g);
    QTest::qWait(500);
    run.cancel();
    QVERIFY(run.wait(5000));
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(run.isCancelled());
    QVERIFY2(!run.isFailed(), qPrintable(run.errorString()));
    QVERIFY(!run.isSucceeded());
}

QTEST_MAIN(TestUntrusted)
#include "tst_untrusted.moc"
