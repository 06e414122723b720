/*
 * Runs preview exports of a generated gallery and checks that pictures already in the preview
 * folder are reused: only slides whose picture inputs changed are rendered again, while the page
 * is written every run. Each test builds a project with setUpProject() and runs preview(), which
 * waits for the GalleryExport thread to finish. It then inspects picturesRendered(), the file
 * times in the image folder and the img tags of the page. init() gives each test a new
 * GalleryExport.
 */
#include "core/gallery.h"
#include "core/localimage.h"
#include "export/galleryexport.h"
#include "targets/standardtargets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Lumarail;

namespace {

// The template package from the test data; its backgnd/plain/ folder is the slide style used.
const QString kPackage = QStringLiteral(LUMARAIL_TEST_DATA "/export/package/");
// The folder of slide pictures under the preview folder, the same prefix slidePictures() matches.
const QString kImages = QStringLiteral("show_files/lumr_images3/");

// Creates the folder, writes a 64 x 48 solid picture at quality 95 in the format given by the
// name's extension, and returns its path.
QString makePicture(const QString &folder, const QString &name, const QColor &colour)
{
    QDir().mkpath(folder);
    QImage img(QSize(64, 48), QImage::Format_RGB32);
    img.fill(colour);
    const QString path = folder + QLatin1Char('/') + name;
    img.save(path, nullptr, 95);
    return path;
}

QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The slide pictures of a page in slide order (the first img of each slide).
QStringList slidePictures(const QString &page)
{
    // Captures the file name after the image folder and requires an alt attribute; repeats are
    // dropped, so each slide counts once.
    static const QRegularExpression src(
        QStringLiteral("<img src=\"show_files/lumr_images3/([^\"]+)\" alt=\"([^\"]*)\""));
    QStringList pictures;
    auto it = src.globalMatch(readText(page));
    while (it.hasNext()) {
        const QString picture = it.next().captured(1);
        if (!pictures.contains(picture))
            pictures.append(picture);
    }
    return pictures;
}

// File name -> modification time of every picture in a folder.
QHash<QString, QDateTime> stamps(const QString &folder)
{
    QHash<QString, QDateTime> result;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
    for (const QFileInfo &info : files)
        result.insert(info.fileName(), info.lastModified());
    return result;
}

// Counts the files in after whose time differs from before. A new file counts too, since a missing
// key gives an invalid QDateTime; files deleted since before are not counted.
int written(const QHash<QString, QDateTime> &before, const QHash<QString, QDateTime> &after)
{
    int n = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        n += before.value(it.key()) != it.value() ? 1 : 0;
    return n;
}

} // namespace

class TestPreviewCache : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void rendersOnlyStale_data();
    void rendersOnlyStale();
    void sameNameSwapShowsRightPictures();
    void cancelledRenderIsRedone();
    void unreadablePictureSkipped();
    void largeProjectPreviewsFirstSlides();

private:
    bool preview(bool pictures);
    void setUpProject(int slides);

    QTemporaryDir m_dir;
    Gallery m_gallery;
    std::unique_ptr<GalleryExport> m_run;
};

void TestPreviewCache::init()
{
    QVERIFY(m_dir.isValid());
    // A new export for each test, so counts and cancel state never carry over.
    m_run = std::make_unique<GalleryExport>(StandardTargets::instance());
    m_run->setTemplatesRoot(kPackage);
}

void TestPreviewCache::setUpProject(int slides)
{
    m_gallery.reset();
    m_gallery.setProperty(
        QStringLiteral("ImageTemplate"), kPackage + QStringLiteral("backgnd/plain/"));
    m_gallery.setProperty(QStringLiteral("TemplateName"), QStringLiteral("plain"));
    m_gallery.setProperty(QStringLiteral("PublishIndex"), QStringLiteral("show.html"));
    m_gallery.setProperty(QStringLiteral("GallerySuffix"), QStringLiteral("3"));
    m_gallery.setProperty(QStringLiteral("ImageWidth"), 48);
    m_gallery.setProperty(QStringLiteral("ImageHeight"), 36);
    for (int i = 0; i < slides; ++i) {
        // Hues step by 17 degrees, so slide 3 gets hue 51, and the first 22 slides all differ in
        // colour.
        const QString path = makePicture(m_dir.filePath(QStringLiteral("pics")),
            QStringLiteral("photo%1.jpg").arg(i), QColor::fromHsv(i * 17 % 360, 200, 200));
        auto item = ImageItemPtr(new LocalImage(path));
        item->setTitle(QStringLiteral("Slide %1").arg(i));
        m_gallery.images().insert(item);
    }
}

bool TestPreviewCache::preview(bool pictures)
{
    // The spy is made before the start so a fast finish is not missed. After 30 seconds preview()
    // reports failure.
    QSignalSpy finished(m_run.get(), &QThread::finished);
    m_run->publishPreview(&m_gallery, pictures);
    if (!finished.wait(30000))
        return false;
    return m_run->isSucceeded();
}

void TestPreviewCache::rendersOnlyStale_data()
{
    QTest::addColumn<QString>("action");
    // rendered is the number of pictures, out of 20, expected to be redone after the action.
    QTest::addColumn<int>("rendered");
    QTest::newRow("nothing changed") << "none" << 0;
    QTest::newRow("rotate one of 20") << "rotate" << 1;
    QTest::newRow("focal point of one") << "focus" << 1;
    // Order and titles do not enter a picture, so reordering or retitling renders nothing.
    QTest::newRow("reorder") << "reorder" << 0;
    QTest::newRow("retitle") << "retitle" << 0;
    QTest::newRow("add one") << "add" << 1;
    // A replaced source file with a newer time makes its slide stale.
    QTest::newRow("source file replaced") << "touch" << 1;
    // A rendered file deleted from the preview folder is written again.
    QTest::newRow("picture removed from the folder") << "remove" << 1;
    // Slide size and fill colour affect every picture, so all 20 are redone.
    QTest::newRow("slide size") << "size" << 20;
    QTest::newRow("fill colour") << "fill" << 20;
}

void TestPreviewCache::rendersOnlyStale()
{
    QFETCH(QString, action);
    QFETCH(int, rendered);
    setUpProject(20);
    QVERIFY2(preview(true), qPrintable(m_run->errorString()));
    QCOMPARE(m_run->picturesRendered(), 20);
    const QString folder = m_run->previewFolder();
    const QString images = folder + kImages;
    const QHash<QString, QDateTime> before = stamps(images);
    QCOMPARE(before.size(), 20);
    QTest::qWait(20); // so a rewritten file gets a new time

    ImageListModel &list = m_gallery.images();
    if (action == QLatin1String("rotate")) {
        Rotate r = list.item(7)->rotation();
        r.rotateCW(Rotate::Rotate90);
        list.item(7)->setRotate(r);
    } else if (action == QLatin1String("focus")) {
        list.item(9)->setFocus(QPointF(0.2, 0.8));
    } else if (action == QLatin1String("reorder")) {
        list.move(list.index(0), list.index(15));
    } else if (action == QLatin1String("retitle")) {
        list.setData(list.index(3), QStringLiteral("New title"));
    } else if (action == QLatin1String("add")) {
        list.insert(ImageItemPtr(new LocalImage(makePicture(
            m_dir.filePath(QStringLiteral("more")), QStringLiteral("new.jpg"), Qt::red))));
    } else if (action == QLatin1String("touch")) {
        // New content alone could keep the same time within the clock's resolution, so the time is
        // pushed 5 seconds ahead.
        makePicture(
            m_dir.filePath(QStringLiteral("pics")), QStringLiteral("photo4.jpg"), Qt::black);
        QFile(list.item(4)->url())
            .setFileTime(
                QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    } else if (action == QLatin1String("remove")) {
        // Deletes one rendered picture, whichever the hash lists first.
        QVERIFY(QFile::remove(images + before.keys().first()));
    } else if (action == QLatin1String("size")) {
        m_gallery.setProperty(QStringLiteral("ImageWidth"), 40);
    } else if (action == QLatin1String("fill")) {
        m_gallery.setProperty(QStringLiteral("ImageFillColor"), QStringLiteral("#102030"));
    }
    const QString page = folder + QStringLiteral("show.html");
    const QDateTime pageBefore = QFileInfo(page).lastModified();
    QVERIFY2(preview(true), qPrintable(m_run->errorString()));
    QCOMPARE(m_run->picturesRendered(), rendered);
    const QHash<QString, QDateTime> after = stamps(images);
    // The file times agree with the counter: exactly the rendered pictures were rewritten.
    QCOMPARE(written(before, after), rendered);
    // The page is rewritten on every run, even when no picture changed.
    QVERIFY(QFileInfo(page).lastModified() > pageBefore);
    // Whatever happened, the page shows a picture for every slide and each one is there.
    const QStringList shown = slidePictures(page);
    QCOMPARE(shown.size(), list.count());
    for (const QString &name : shown)
        QVERIFY2(after.contains(name), qPrintable(name));
}

void TestPreviewCache::sameNameSwapShowsRightPictures()
{
    // Two slides whose files share a name, in different folders.
    setUpProject(0);
    ImageListModel &list = m_gallery.images();
    list.insert(ImageItemPtr(new LocalImage(
        makePicture(m_dir.filePath(QStringLiteral("a")), QStringLiteral("Photo.jpg"), Qt::red))));
    list.insert(ImageItemPtr(new LocalImage(
        makePicture(m_dir.filePath(QStringLiteral("b")), QStringLiteral("Photo.jpg"), Qt::blue))));
    QVERIFY(preview(true));
    const QString folder = m_run->previewFolder();
    // Reads the centre pixel (24, 18) of each picture the page shows, in slide order, and calls it
    // red or blue.
    const auto colours = [&folder] {
        QStringList result;
        const QStringList shown = slidePictures(folder + QStringLiteral("show.html"));
        for (const QString &name : shown) {
            const QColor c = QImage(folder + kImages + name).pixelColor(24, 18);
            result.append(c.red() > c.blue() ? QStringLiteral("red") : QStringLiteral("blue"));
        }
        return result;
    };
    QCOMPARE(colours(), QStringList({ QStringLiteral("red"), QStringLiteral("blue") }));
    // Swapped by a drag: a refresh without pictures must still show each slide's own picture.
    list.move(list.index(1), list.index(0));
    // preview(false) renders no pictures, so the page must match each slide to a picture already
    // on disk. Both sources are named Photo.jpg, so the match must use more than the file name.
    QVERIFY(preview(false));
    QCOMPARE(m_run->picturesRendered(), 0);
    QCOMPARE(colours(), QStringList({ QStringLiteral("blue"), QStringLiteral("red") }));
}

void TestPreviewCache::cancelledRenderIsRedone()
{
    setUpProject(6);
    QSignalSpy finished(m_run.get(), &QThread::finished);
    // Cancel as soon as the pictures start: none of them counts as rendered.
    connect(
        m_run.get(), &GalleryExport::exportStep, m_run.get(),
        [this](const QString &step) {
            if (step == QLatin1String("Exporting images"))
                m_run->cancel();
        },
        Qt::DirectConnection);
    m_run->publishPreview(&m_gallery, true);
    QVERIFY(finished.wait(30000));
    QVERIFY(!m_run->isSucceeded());
    QCOMPARE(m_run->picturesRendered(), 0);
    // Without this, the second run would cancel itself as well.
    disconnect(m_run.get(), &GalleryExport::exportStep, m_run.get(), nullptr);
    QVERIFY(preview(true));
    // Nothing from the cancelled run counts, so all 6 are rendered and present.
    QCOMPARE(m_run->picturesRendered(), 6);
    QCOMPARE(stamps(m_run->previewFolder() + kImages).size(), 6);
}

void TestPreviewCache::unreadablePictureSkipped()
{
    setUpProject(5);
    // Removes the source file of the second slide.
    QVERIFY(QFile::remove(m_gallery.images().item(1)->url()));
    // The slides after the missing one still get their pictures.
    QVERIFY2(preview(true), qPrintable(m_run->errorString()));
    // The run still succeeds, with 4 of the 5 pictures rendered.
    QCOMPARE(m_run->picturesRendered(), 4);
    const QString folder = m_run->previewFolder();
    const QStringList shown = slidePictures(folder + QStringLiteral("show.html"));
    // The page keeps an img tag for the missing slide; only its file is absent.
    QCOMPARE(shown.size(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(QFileInfo::exists(folder + kImages + shown.at(i)), i != 1);
    // They stay rendered; only the missing one is tried again.
    QVERIFY(preview(true));
    // The counter includes only pictures actually written, so retrying the missing one adds
    // nothing.
    QCOMPARE(m_run->picturesRendered(), 0);
}

// QTEST_MAIN chooses the application class from the Qt modules linked.
QTEST_MAIN(TestPreviewCache)
void TestPreviewCache::largeProjectPreviewsFirstSlides()
{
    // A page of hundreds of slides would hold the window while the web view lays it out; the
    // preview shows the first slides and says so. A real export keeps them all.
    const int count = ExportJob::PreviewSlides + 5;
    setUpProject(count);
    QVERIFY2(preview(false), qPrintable(m_run->errorString()));
    QCOMPARE(
        m_run->parameters().value(QStringLiteral("ImageCount")).toInt(), ExportJob::PreviewSlides);
    // The HELP text states how many slides are shown out of how many, for example the first N of N
    // + 5.
    QVERIFY(m_run->parameters()
                .value(QStringLiteral("HELP"))
                .toString()
                .contains(QStringLiteral("first %1 of the %2 slides")
                              .arg(ExportJob::PreviewSlides)
                              .arg(count)));
    // The gallery keeps every slide; only the preview page is cut.
    QCOMPARE(m_gallery.images().count(), count);
}

#include "tst_previewcache.moc"
