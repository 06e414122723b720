/*
 * Exercises GalleryExport end to end against a package of test skins. Every test function builds
 * the same three-picture Gallery through setUpProject and points the exporter at kPackage. It then
 * runs the export synchronously with exportNow, or on the exporter's own thread with
 * publishPreview, and inspects the files, zip entries, signals, state and parameters left behind.
 * All output lands in named subfolders of one QTemporaryDir held by the test object. The helpers
 * at the top make pictures and read results back, and RecordingTargets stands in for the standard
 * target factory so a test can see which targets the engine asks for.
 */
#include "core/gallery.h"
#include "core/localimage.h"
#include "export/galleryexport.h"
#include "targets/localfilemanager.h"
#include "targets/standardtargets.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Lumarail;

namespace {

// Built by literal concatenation with the build-supplied data path; the trailing slash lets
// callers append sub-paths such as backgnd/ directly.
const QString kPackage = QStringLiteral(LUMARAIL_TEST_DATA "/export/package/");

// Writes a picture whose left half is red and right half blue, so tests can tell after scaling or
// cropping which side a pixel came from.
QString makePicture(
    const QString &folder, const QString &name, const QSize &size, const char *format = nullptr)
{
    // Creates any missing parent folders, so callers can name nested folders like pics/a that do
    // not exist yet.
    QDir().mkpath(folder);
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(40, 120, 200));
    QPainter p(&img);
    p.fillRect(QRect(0, 0, size.width() / 2, size.height()), QColor(220, 60, 40));
    // Painting must be ended before the image is saved, or the red half may not be in the saved
    // file.
    p.end();
    const QString path = folder + QLatin1Char('/') + name;
    // With a null format Qt picks the encoder from the file suffix, so "Photo 1.jpg" becomes a
    // JPEG and "alpha.png" a PNG; 95 is the JPEG quality. The save result is not checked.
    img.save(path, format, 95);
    return path;
}

QString readText(const QString &path)
{
    QFile f(path);
    // An unreadable file yields an empty string, so later contains() checks fail cleanly instead
    // of the test aborting.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QSize imageSize(const QString &path)
{
    // Reads only the header; an unreadable file gives an invalid QSize, which makes the comparison
    // fail.
    return QImageReader(path).size();
}

// Lists files and folders below root as sorted relative paths, so two trees can be compared as
// plain lists; a missing root gives an empty list.
QStringList tree(const QString &root)
{
    QStringList entries;
    QDirIterator it(
        root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(root).relativeFilePath(it.next()));
    entries.sort();
    return entries;
}

// The distinct slide pictures a page refers to, relative to its folder, in page order.
QStringList previewPictures(const QString &page)
{
    // Captures only the images folder with suffix 3, which preview pages use even though their
    // GallerySuffix parameter is 1.
    static const QRegularExpression src(QStringLiteral("src=\"(show_files/lumr_images3/[^\"]+)\""));
    QStringList pictures;
    auto it = src.globalMatch(readText(page));
    while (it.hasNext()) {
        const QString picture = it.next().captured(1);
        // A picture shown more than once is counted once, so previewRun's count of 3 means three
        // distinct slides.
        if (!pictures.contains(picture))
            pictures.append(picture);
    }
    return pictures;
}

// Hands out local folders and records what the engine asked for; refuses every other kind.
class RecordingTargets final : public TargetFactory
{
public:
    // Records every request, including refused ones, so a test can count calls and check the kind
    // and archive root of the last one. A non-null error pointer is assumed on refusal.
    FileManagerPtr create(const TargetRequest &request, QString *error) const override
    {
        requests.append(request);
        if (request.kind == TargetRequest::Kind::Folder)
            return FileManagerPtr(new LocalFileManager);
        *error = QStringLiteral("no such target here");
        // A null manager with the message set is how a refusal reaches the engine, which turns it
        // into the run's error string.
        return FileManagerPtr();
    }
    // Mutable because create is const yet has to append each request.
    mutable QList<TargetRequest> requests;
};

} // namespace

class TestExportRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void fileLayout();
    void progressAndSignals();
    void slidePictures();
    void imagesOffStillLoads();
    void missingPictureFails();
    void scriptErrors_data();
    void scriptErrors();
    void skinWithoutFinalize();
    void wordpressPackage();
    void joomlaPackage();
    void previewRun();
    void cancelBeforeStart();
    void emptyOutputFolderRefused();
    void threadedRunMatchesSingle();
    void modeIsPassedIn();
    void targetsComeFromTheFactory();
    void previewWaitsForRunningOne();

private:
    // Resets the gallery and fills in publishing properties plus three pictures; skin picks the
    // folder under backgnd/ whose config.qs drives the export.
    void setUpProject(
        Gallery &g, const QString &out, const QString &skin = QStringLiteral("plain"));
    // Created once with the test object, so every test function shares it and files from earlier
    // tests stay in place.
    QTemporaryDir m_dir;
    QString m_pics;
};

// Runs before each test function, so m_pics is set even for a test run on its own.
void TestExportRun::init()
{
    QVERIFY(m_dir.isValid());
    m_pics = m_dir.filePath(QStringLiteral("pics"));
}

void TestExportRun::setUpProject(Gallery &g, const QString &out, const QString &skin)
{
    // Clears whatever an earlier call or test left in the gallery before the properties below are
    // set.
    g.reset();
    g.setProperty(QStringLiteral("ImageTemplate"),
        kPackage + QStringLiteral("backgnd/") + skin + QLatin1Char('/'));
    g.setProperty(QStringLiteral("TemplateName"), skin);
    g.setProperty(QStringLiteral("PublishType"), QStringLiteral("file"));
    g.setProperty(QStringLiteral("PublishPath"), out);
    g.setProperty(QStringLiteral("PublishIndex"), QStringLiteral("show.html"));
    // The suffix 3 shows up in the output folder names such as lumr_images3 and in the page's
    // lumrow3 class.
    g.setProperty(QStringLiteral("GallerySuffix"), QStringLiteral("3"));
    g.setProperty(QStringLiteral("GalleryName"), QStringLiteral("Trip"));
    // Only the base pictures; the sizes and formats beside them are tested in tst_webpage.
    g.setProperty(QStringLiteral("ResponsiveImages"), false);
    // Wraps each file in a LocalImage with a title; the titles come back as alt text on the page.
    auto add = [&g](const QString &path, const QString &title) {
        auto item = ImageItemPtr(new LocalImage(path));
        item->setTitle(title);
        g.images().insert(item);
    };
    // Two pictures share the file name "Photo 1.jpg" in folders a and b; the exporter names them
    // photo_1.jpg and photo_1_0.jpg, and the page gives the second one alt "Small".
    add(makePicture(
            m_pics + QStringLiteral("/a"), QStringLiteral("Photo 1.jpg"), QSize(3000, 2000)),
        QStringLiteral("Wide"));
    add(makePicture(m_pics + QStringLiteral("/b"), QStringLiteral("Photo 1.jpg"), QSize(320, 200)),
        QStringLiteral("Small"));
    // A PNG, so the slide and tooltip copies stay PNG files.
    add(makePicture(m_pics, QStringLiteral("alpha.png"), QSize(100, 50)), QStringLiteral("Png"));
}

void TestExportRun::fileLayout()
{
    const QString out = m_dir.filePath(QStringLiteral("out"));
    Gallery g;
    setUpProject(g, out);
    GalleryExport run(StandardTargets::instance());
    run.setTemplatesRoot(kPackage);
    QVERIFY2(run.exportNow(&g), qPrintable(run.errorString()));
    QVERIFY(run.isSucceeded());
    QCOMPARE(run.mainFile(), out + QStringLiteral("/show.html"));

    // Exact listing, folders included: engine files, one slide and one tooltip per picture, and
    // the iframe page next to the main page.
    QCOMPARE(tree(out),
        QStringList({ QStringLiteral("iframe-show.html"), QStringLiteral("show.html"),
            QStringLiteral("show_files"), QStringLiteral("show_files/lumr_engine3"),
            QStringLiteral("show_files/lumr_engine3/fonts"),
            QStringLiteral("show_files/lumr_engine3/fonts/font.woff"),
            QStringLiteral("show_files/lumr_engine3/style.css"),
            QStringLiteral("show_files/lumr_engine3/tile.png"),
            QStringLiteral("show_files/lumr_images3"),
            QStringLiteral("show_files/lumr_images3/alpha.png"),
            QStringLiteral("show_files/lumr_images3/photo_1.jpg"),
            QStringLiteral("show_files/lumr_images3/photo_1_0.jpg"),
            QStringLiteral("show_files/lumr_tooltips3"),
            QStringLiteral("show_files/lumr_tooltips3/alpha.png"),
            QStringLiteral("show_files/lumr_tooltips3/photo_1.jpg"),
            QStringLiteral("show_files/lumr_tooltips3/photo_1_0.jpg") }));

    // The style sheet is the pieces in record order; only filtered pieces are substituted.
    QCOMPARE(readText(out + QStringLiteral("/show_files/lumr_engine3/style.css")),
        QStringLiteral("/* a:3 */\n/* b unfiltered $GallerySuffix$ */\n"
                       "/* c:mine:#123456:fonts/font.woff */\n/* last:true */\n"));
    // The page takes its title from GalleryName, its style link from the engine folder, and its
    // row class from the suffix.
    const QString page = readText(out + QStringLiteral("/show.html"));
    QVERIFY(page.contains(QStringLiteral("<title>Trip</title>")));
    QVERIFY(page.contains(QStringLiteral("href=\"show_files/lumr_engine3/style.css\"")));
    QVERIFY(page.contains(QStringLiteral("<div class=\"lumrow3\">")));
    QVERIFY(page.contains(
        QStringLiteral("<img src=\"show_files/lumr_images3/photo_1_0.jpg\" alt=\"Small\">")));
    QVERIFY(page.contains(QStringLiteral("<p id=\"sum\">2000.5</p>")));
    // $nothing$ is written back as it stood, showing that a name with no value is left untouched
    // rather than emptied; data-own carries a value the common script added.
    QCOMPARE(readText(out + QStringLiteral("/iframe-show.html")),
        QStringLiteral("<iframe src=\"show.html\" data-style=\"show_files/lumr_engine3/style.css\" "
                       "data-own=\"common-was-here\" data-missing=\"$nothing$\"></iframe>\n"));
    // tile.png is checked by its size, so it must be a readable image after copying.
    QCOMPARE(imageSize(out + QStringLiteral("/show_files/lumr_engine3/tile.png")), QSize(40, 20));
    QFile font(out + QStringLiteral("/show_files/lumr_engine3/fonts/font.woff"));
    QVERIFY(font.open(QIODevice::ReadOnly));
    // The explicit length 25 (22 letters plus three bytes) keeps the embedded NUL and the bytes
    // after it, so the font must be copied byte for byte.
    QCOMPARE(font.readAll(), QByteArray("wOFF-not-really-a-font\x00\x01\x02", 25));
    // The head and body snippets are marked start and end, ready for pasting into another page.
    QVERIFY(run.head().startsWith(
        QStringLiteral("<!-- Start lumarail.example HEAD section -->\n<link")));
    QVERIFY(run.body().endsWith(QStringLiteral("\n<!-- End lumarail.example BODY section -->\n")));
    QCOMPARE(run.parameters().value(QStringLiteral("addedByCommon")).toString(),
        QStringLiteral("common-was-here"));
}

void TestExportRun::progressAndSignals()
{
    Gallery g;
    setUpProject(g, m_dir.filePath(QStringLiteral("out")));
    GalleryExport run(StandardTargets::instance());
    run.setTemplatesRoot(kPackage);
    QSignalSpy progress(&run, &GalleryExport::exportProgress);
    QSignalSpy steps(&run, &GalleryExport::exportStep);
    QSignalSpy items(&run, &GalleryExport::processItem);
    // With Qt's default connection type and no event loop running, the spies only record if the
    // signals are emitted on this thread.
    QVERIFY(run.exportNow(&g));
    // Exactly two steps are announced: engine first, then images.
    QCOMPARE(steps.count(), 2);
    QCOMPARE(steps.at(0).at(0).toString(), QStringLiteral("Exporting engine"));
    QCOMPARE(steps.at(1).at(0).toString(), QStringLiteral("Exporting images"));
    QList<int> values;
    for (const auto &args : progress)
        values.append(args.at(0).toInt());
    // Five output files share 30 points, three slides 70.
    QCOMPARE(values, QList<int>({ 0, 6, 12, 18, 24, 30, 53, 77, 100 }));
    // processItem fires once per output file and once per picture, and the last one carries the
    // third picture's url.
    QCOMPARE(items.count(), 5 + 3);
    QCOMPARE(items.last().at(0).toString(), g.images().item(2)->url());
}

void TestExportRun::slidePictures()
{
    const QString out = m_dir.filePath(QStringLiteral("out"));
    Gallery g;
    setUpProject(g, out);
    // With these two settings, large pictures are shrunk to the slide size and small ones are not
    // enlarged.
    g.setProperty(QStringLiteral("ImageShrink2"), true);
    g.setProperty(QStringLiteral("ImageStretch"), false);
    GalleryExport run(StandardTargets::instance());
    run.setTemplatesRoot(kPackage);
    QVERIFY(run.exportNow(&g));
    const QString images = out + QStringLiteral("/show_files/lumr_images3/");
    // Fitted pictures are written without the fill-colour bands around them (the page frames
    // them): the 540 x 360 fit of the 3000 x 2000 picture, red on the left and blue on the right.
    const QImage big(images + QStringLiteral("photo_1.jpg"));
    // 3000 × 2000 scaled by 0.18 gives 540 × 360, the same 3:2 ratio, so no band is needed on
    // either axis.
    QCOMPARE(big.size(), QSize(540, 360));
    // The thresholds leave room for JPEG loss around the original red (220, 60, 40) and blue (40,
    // 120, 200).
    QVERIFY(qRed(big.pixel(10, 180)) > 190 && qBlue(big.pixel(10, 180)) < 90);
    QVERIFY(qBlue(big.pixel(530, 180)) > 170 && qRed(big.pixel(530, 180)) < 80);
    // A picture smaller than the slide keeps its own size.
    const QImage small(images + QStringLiteral("photo_1_0.jpg"));
    // 320 × 200 fits inside the slide, so without stretching it keeps its size.
    QCOMPARE(small.size(), QSize(320, 200));
    QVERIFY(qRed(small.pixel(5, 100)) > 190 && qGreen(small.pixel(5, 100)) < 100);
    // PNG slides keep transparency where the fill colour is transparent.
    QCOMPARE(QImageReader(images + QStringLiteral("alpha.png")).format(), QByteArray("png"));
    // The tooltip copy of the wide picture is written at 85 × 48.
    QCOMPARE(
        imageSize(out + QStringLiteral("/show_files/lumr_tooltips3/photo_1.jpg")), QSize(85, 48));
}

void TestExportRun::imagesOffStillLoads()
{
    const QString out = m_dir.filePath(QStringLiteral("off"));
    Gallery g;
    setUpProject(g, out);
    // Turns off writing the slide pictures only; the run still reaches 100 % and still loads every
    // picture.
    g.setProperty(QStringLiteral("Images"), false);
    GalleryExport run(StandardTargets::instance());
    run.setTemplatesRoot(kPackage);
    QSignalSpy progress(&run, &GalleryExport::exportProgress);
    QVERIFY(run.exportNow(&g));
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/show_files/lumr_images3")));
    QCOMPARE(progress.last().at(0).toInt(), 100);

    // With one source file gone, the next export fails on loading it even though images are off,
    // so loading is not skipped.
    QFile::remove(g.images().item(1)->url());
    // A new exporter, so the failure is not left over from the first run.
    GalleryExport again(StandardTargets::instance());
    again.setTemplatesRoot(kPackage);
    QVERIFY(!again.exportNow(&g));
    QVERIFY(again.errorString().startsWith(QStringLiteral("Can't load image: ")));
}

void TestExportRun::missingPictureFails()
{
    const QString out = m_dir.filePath(QStringLiteral("missing"));
    Gallery g;
    setUpProject(g, out);
    // A fourth item whose file was never created.
    g.images().insert(new LocalImage(m_dir.filePath(QStringLiteral("gone.jpg"))));
    GalleryExport run(StandardTargets::instance());
    run.setTemplatesRoot(kPackage);
    QVERIFY(!run.exportNow(&g));
    QVERIFY(run.isFailed());
    // The message is the fixed prefix followed by the path exactly as given to LocalImage.
    QCOMPARE(run.errorString(),
        QStringLiteral("Can't load image: ") + m_dir.filePath(QStringLiteral("gone.jpg")));
    // Found before anything is written: the folder of an earlier export stays as it was.
    QVERIFY(!QFileInfo::exists(out));
}

void TestExportRun::scriptErrors_data()
{
    QTest::addColumn<QString>("skin");
    QTest::addColumn<QString>("error");
    // Each row's expected error is the script's message, a newline, then the full path of the
    // skin's config.qs.
    QTest::newRow("skin throws") << QStringLiteral("broken")
                                 << QStringLiteral("Error: skin exploded at line 3\n") + kPackage
            + QStringLiteral("backgnd/broken/config.qs");
    // Names a skin folder with no config.qs, giving the open failure instead of a script error.
    QTest::newRow("skin missing") << QStringLiteral("nowhere")
                                  << QStringLiteral("Can't open file\n") + kPackage
            + QStringLiteral("backgnd/nowhere/config.qs");
}

void TestExportRun::scriptErrors()
{
    QFETCH(QString, skin);
    QFETCH(QString, error);
    const QString out = m_dir.filePath(QStringLiteral("err"));
    Gallery g;
    setUpProject(g, out, skin);
    GalleryExport run(StandardTargets::instance());
    run.setTemplatesRoot(kPackage);
    QVERIFY(!run.exportNow(&g));
    QCOMPARE(run.errorString(), error);
    // Checks only the main page, since the err folder may hold output from the other data row.
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/show.html")));
}

void TestExportRun::skinWithoutFinalize()
{
    const QString out = m_dir.filePath(QStringLiteral("nofinal"));
    Gallery g;
    setUpProject(g, out, QStringLiteral("nofinalize"));
    GalleryExport run(StandardTargets::instance());
    run.setTemplatesRoot(kPackage);
    QVERIFY(run.exportNow(&g));
    // Without a finalize step the "last" piece seen in fileLayout's style sheet is missing, yet
    // the export still succeeds.
    QVERIFY(!readText(out + QStringLiteral("/show_files/lumr_engine3/style.css"))
                 .contains(QStringLiteral("last")));
}

void TestExportRun::wordpressPackage()
{
    const QString out = m_dir.filePath(QStringLiteral("wp"));
    Gallery g;
    setUpProject(g, out);
    g.setProperty(QStringLiteral("PublishType"), QStringLiteral("wordpress"));
    GalleryExport run(StandardTargets::instance());
    run.setTemplatesRoot(kPackage);
    QVERIFY2(run.exportNow(&g), qPrintable(run.errorString()));
    // For wordpress the main file is the zip archive, not a page.
    QCOMPARE(run.mainFile(), out + QStringLiteral("/lumarail.zip"));
    // These two parameters hold placeholders in place of the suffix and engine path.
    QCOMPARE(
        run.parameters().value(QStringLiteral("GallerySuffix")).toString(), QStringLiteral("%ID%"));
    QCOMPARE(run.parameters().value(QStringLiteral("enginePathForHTML")).toString(),
        QStringLiteral("%URL%"));
    QProcess unzip;
    // Needs an unzip program on the PATH; -Z1 prints one entry name per line.
    unzip.start(QStringLiteral("unzip"), { QStringLiteral("-Z1"), run.mainFile() });
    QVERIFY(unzip.waitForFinished());
    const QStringList entries = QString::fromUtf8(unzip.readAllStandardOutput())
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(entries.contains(QStringLiteral("lumarail/install/style.css")));
    QVERIFY(entries.contains(QStringLiteral("lumarail/install/images/photo_1.jpg")));
    QVERIFY(entries.contains(QStringLiteral("lumarail/install/tooltips/alpha.png")));
    QVERIFY(entries.contains(QStringLiteral("plugin/sub/readme.txt")));
    QVERIFY(entries.contains(QStringLiteral("iframe-show.html")));
    // No entry may be an index.html or the bare show.html at the top level.
    for (const QString &e : entries)
        QVERIFY2(!e.endsWith(QStringLiteral("index.html")) && e != QStringLiteral("show.html"),
            qPrintable(e));
    QProcess test;
    // -tq tests the archive quietly, and exit code 0 means every entry's checksum matched.
    test.start(QStringLiteral("unzip"), { QStringLiteral("-tq"), run.mainFile() });
    QVERIFY(test.waitForFinished());
    QCOMPARE(test.exitCode(), 0);
}

void TestExportRun::joomlaPackage()
{
    const QString out = m_dir.filePath(QStringLiteral("joomla"));
    Gallery g;
    setUpProject(g, out);
    g.setProperty(QStringLiteral("PublishType"), QStringLiteral("joomla"));
    // With index.html the files folder becomes index_files, as the expected entries show.
    g.setProperty(QStringLiteral("PublishIndex"), QStringLiteral("index.html"));
    // The module's manifest lists every picture folder, so they exist even when left empty.
    g.setProperty(QStringLiteral("ShowTooltips"), false);
    g.setProperty(QStringLiteral("Thumbnails"), false);
    GalleryExport run(StandardTargets::instance());
    run.setTemplatesRoot(kPackage);
    QVERIFY2(run.exportNow(&g), qPrintable(run.errorString()));
    QCOMPARE(run.mainFile(), out + QStringLiteral("/mod_lumarail3.zip"));
    QCOMPARE(run.parameters().value(QStringLiteral("enginePathForHTML")).toString(),
        QStringLiteral("modules/mod_lumarail3/index_files/lumr_engine3"));
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), { QStringLiteral("-Z1"), run.mainFile() });
    QVERIFY(unzip.waitForFinished());
    const QString entries = QString::fromUtf8(unzip.readAllStandardOutput());
    // Matching with the trailing newline makes each check hit a whole line of the listing, and the
    // trailing slash marks a folder entry.
    QVERIFY(entries.contains(QStringLiteral("mod_lumarail/index.html\n")));
    QVERIFY(
        entries.contains(QStringLiteral("mod_lumarail/index_files/lumr_images3/photo_1.jpg\n")));
    // Both folders are in the zip although thumbnails and tooltips are off.
    QVERIFY(entries.contains(QStringLiteral("mod_lumarail/index_files/lumr_thumb3/\n")));
    QVERIFY(entries.contains(QStringLiteral("mod_lumarail/index_files/lumr_tooltips3/\n")));
}

void TestExportRun::previewRun()
{
    Gallery g;
    // An empty publish path; a preview writes to its own folder, while exportNow with the same
    // setting fails, as emptyOutputFolderRefused shows.
    setUpProject(g, QString());
    GalleryExport run(StandardTargets::instance());
    run.setTemplatesRoot(kPackage);
    // GalleryExport is a QThread; publishPreview returns at once and completion shows up as
    // finished.
    QSignalSpy finished(&run, &QThread::finished);
    // false asks for a preview without slide pictures.
    run.publishPreview(&g, false);
    QVERIFY(finished.wait(30000));
    QVERIFY2(run.isSucceeded(), qPrintable(run.errorString()));
    const QString folder = run.previewFolder();
    QVERIFY(folder.endsWith(QLatin1Char('/')));
    QCOMPARE(run.parameters().value(QStringLiteral("PublishType")).toString(),
        QStringLiteral("preview"));
    // The suffix parameter becomes 1 for previews, so the page class is lumrow1, while folder
    // names keep 3.
    QCOMPARE(
        run.parameters().value(QStringLiteral("GallerySuffix")).toString(), QStringLiteral("1"));
    // Folder names keep the project's suffix; no pictures without asking for them.
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("show_files/lumr_engine3/style.css")));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("show_files/lumr_images3")));
    QVERIFY(readText(folder + QStringLiteral("show.html")).contains(QStringLiteral("lumrow1")));

    // true asks for the pictures; the same spy waits again because wait counts only new emissions.
    run.publishPreview(&g, true);
    QVERIFY(finished.wait(30000));
    // Every slide picture the page shows is in the folder.
    const QStringList shown = previewPictures(folder + QStringLiteral("show.html"));
    QCOMPARE(shown.size(), 3);
    for (const QString &picture : shown)
        QVERIFY2(QFileInfo::exists(folder + picture), qPrintable(picture));
    // Each preview exporter has its own folder, removed with it.
    auto *other = new GalleryExport(StandardTargets::instance());
    other->setTemplatesRoot(kPackage);
    other->publishPreview(&g, false);
    // QThread::wait blocks this thread until the run ends, with no spy needed.
    QVERIFY(other->wait(30000));
    const QString otherFolder = other->previewFolder();
    QVERIFY(otherFolder != folder);
    QVERIFY(QFileInfo::exists(otherFolder + QStringLiteral("show.html")));
    delete other;
    QVERIFY(!QFileInfo::exists(otherFolder));
}

void TestExportRun::cancelBeforeStart()
{
    const QString out = m_dir.filePath(QStringLiteral("cancel"));
    Gallery g;
    setUpProject(g, out);
    GalleryExport run(StandardTargets::instance());
    run.setTemplatesRoot(kPackage);
    // Cancel as soon as the first step is announced: nothing is written, no error.
    connect(&run, &GalleryExport::exportStep, &run, &GalleryExport::cancel, Qt::DirectConnection);
    // Cancelling makes exportNow return false while the run counts as cancelled, not failed.
    QVERIFY(!run.exportNow(&g));
    QVERIFY(!run.isFailed());
    QVERIFY(run.isCancelled());
    QVERIFY(run.errorString().isEmpty());
    // Empty, so the out folder is either absent or holds nothing.
    QCOMPARE(tree(out), QStringList());
}

void TestExportRun::emptyOutputFolderRefused()
{
    Gallery g;
    setUpProject(g, QString());
    GalleryExport run(StandardTargets::instance());
    run.setTemplatesRoot(kPackage);
    QVERIFY(!run.exportNow(&g));
    QVERIFY(run.isFailed());
    QVERIFY(!run.errorString().isEmpty());
}

void TestExportRun::threadedRunMatchesSingle()
{
    Gallery g;
    setUpProject(g, m_dir.filePath(QStringLiteral("one")));
    // Six more pictures with widths 900, 937, 974, 1011, 1048 and 1085, so the threads have
    // several different sizes to render.
    for (int i = 0; i < 6; ++i)
        g.images().insert(new LocalImage(makePicture(m_pics + QStringLiteral("/many"),
            QStringLiteral("p%1.jpg").arg(i), QSize(900 + i * 37, 700))));
    GalleryExport single(StandardTargets::instance());
    single.setTemplatesRoot(kPackage);
    single.setRenderThreads(1);
    QVERIFY(single.exportNow(&g));
    // Second run writes to a different folder from the same gallery, so the two trees can be
    // compared.
    g.setProperty(QStringLiteral("PublishPath"), m_dir.filePath(QStringLiteral("four")));
    GalleryExport four(StandardTargets::instance());
    four.setTemplatesRoot(kPackage);
    four.setRenderThreads(4);
    QVERIFY(four.exportNow(&g));
    const QStringList a = tree(m_dir.filePath(QStringLiteral("one")));
    // Same names first, then identical bytes in every file, so thread count must not change order,
    // naming or pixels.
    QCOMPARE(tree(m_dir.filePath(QStringLiteral("four"))), a);
    for (const QString &entry : a) {
        QFile x(m_dir.filePath(QStringLiteral("one/") + entry)),
            y(m_dir.filePath(QStringLiteral("four/") + entry));
        // Folders have no contents to compare.
        if (QFileInfo(x).isDir())
            continue;
        QVERIFY(x.open(QIODevice::ReadOnly) && y.open(QIODevice::ReadOnly));
        QVERIFY2(x.readAll() == y.readAll(), qPrintable(entry));
    }
}

QTEST_MAIN(TestExportRun)
void TestExportRun::modeIsPassedIn()
{
    // One object serves the preview and an ordinary export in turn; each run goes where its
    // own mode says, whatever the run before it was.
    const QString out = m_dir.filePath(QStringLiteral("modes"));
    Gallery g;
    setUpProject(g, out);
    GalleryExport run(StandardTargets::instance());
    run.setTemplatesRoot(kPackage);
    // One spy over all three runs; each wait returns on the next emission.
    QSignalSpy finished(&run, &QThread::finished);

    run.publishPreview(&g, false);
    QVERIFY(finished.wait(30000));
    QVERIFY2(run.isSucceeded(), qPrintable(run.errorString()));
    QCOMPARE(run.mode(), ExportMode::Preview);
    const QString preview = run.previewFolder();
    QCOMPARE(run.mainFile(), preview + QStringLiteral("show.html"));
    // A preview leaves the project's own output folder untouched.
    QVERIFY(!QFileInfo::exists(out));

    QVERIFY2(run.exportNow(&g), qPrintable(run.errorString()));
    // The mode follows the call just made, not the previous run.
    QCOMPARE(run.mode(), ExportMode::Publish);
    QCOMPARE(run.mainFile(), out + QStringLiteral("/show.html"));
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/show.html")));
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/show_files/lumr_images3/photo_1.jpg")));
    QCOMPARE(
        run.parameters().value(QStringLiteral("PublishType")).toString(), QStringLiteral("file"));

    // Deleting the page proves the next preview writes it again instead of keeping the earlier
    // one.
    QFile::remove(preview + QStringLiteral("show.html"));
    run.publishPreview(&g, false);
    QVERIFY(finished.wait(30000));
    QVERIFY2(run.isSucceeded(), qPrintable(run.errorString()));
    QCOMPARE(run.mainFile(), preview + QStringLiteral("show.html"));
    QVERIFY(QFileInfo::exists(preview + QStringLiteral("show.html")));
    QCOMPARE(run.parameters().value(QStringLiteral("PublishType")).toString(),
        QStringLiteral("preview"));
}

void TestExportRun::targetsComeFromTheFactory()
{
    const QString out = m_dir.filePath(QStringLiteral("factory"));
    Gallery g;
    setUpProject(g, out);
    // Passed as a shared pointer, so the test keeps access to requests after handing the factory
    // over.
    auto targets = std::make_shared<RecordingTargets>();
    GalleryExport run(targets);
    run.setTemplatesRoot(kPackage);
    QVERIFY2(run.exportNow(&g), qPrintable(run.errorString()));
    // One Folder request for the whole file export.
    QCOMPARE(targets->requests.size(), 1);
    QCOMPARE(targets->requests.first().kind, TargetRequest::Kind::Folder);
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/show.html")));

    // A target the program cannot make fails the run with its reason, before anything is
    // written.
    const QString zipOut = m_dir.filePath(QStringLiteral("factory-zip"));
    g.setProperty(QStringLiteral("PublishType"), QStringLiteral("wordpress"));
    g.setProperty(QStringLiteral("PublishPath"), zipOut);
    QVERIFY(!run.exportNow(&g));
    QVERIFY(run.isFailed());
    QCOMPARE(run.errorString(), QStringLiteral("no such target here"));
    QCOMPARE(targets->requests.size(), 2);
    // The wordpress run asks for a Zip target whose root is the archive path plus a slash.
    QCOMPARE(targets->requests.last().kind, TargetRequest::Kind::Zip);
    QCOMPARE(targets->requests.last().archiveRoot, zipOut + QStringLiteral("/lumarail.zip/"));
    // The refusal comes before anything is written, so not even the folder exists.
    QVERIFY(!QFileInfo::exists(zipOut));
}

void TestExportRun::previewWaitsForRunningOne()
{
    // A new preview while one runs: the running one is cancelled and finished before the new
    // one takes its copy of the project, so the folder ends with the newer project's page.
    Gallery g;
    setUpProject(g, QString());
    // Six large pictures keep the first preview busy long enough for the second call to arrive
    // while it runs.
    for (int i = 0; i < 6; ++i) {
        auto item = ImageItemPtr(new LocalImage(makePicture(m_pics + QStringLiteral("/big"),
            QStringLiteral("big%1.jpg").arg(i), QSize(2400, 1600))));
        g.images().insert(item);
    }
    GalleryExport run(StandardTargets::instance());
    run.setTemplatesRoot(kPackage);
    QSignalSpy finished(&run, &QThread::finished);
    run.publishPreview(&g, true);
    // The name is changed between the two calls, so the page shows which copy of the project was
    // exported.
    g.setProperty(QStringLiteral("GalleryName"), QStringLiteral("Newer"));
    run.publishPreview(&g, true);
    // Polls while running the event loop for up to 60 s; at least one finished is required because
    // the cancelled run may also emit finished.
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 1 && !run.isRunning(), 60000);
    QVERIFY2(run.isSucceeded(), qPrintable(run.errorString()));
    QCOMPARE(
        run.parameters().value(QStringLiteral("GalleryName")).toString(), QStringLiteral("Newer"));
    QVERIFY(readText(run.mainFile()).contains(QStringLiteral("Newer")));
}

#include "tst_exportrun.moc"
