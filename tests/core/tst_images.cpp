/*
 * Checks the picture classes: Rotate's quarter-turn arithmetic and angle mapping, LocalImage's
 * thumbnails, file metadata and display names, and OSImage loading with stored orientation,
 * scaledFill framing, fitInside sizing and the decoder filter list. Pictures are written into a
 * QTemporaryDir by writePicture, built in memory, or read from the fixture folder kData. Colours
 * read from JPEG fixtures are judged with loose thresholds (isReddish, isBluish), since lossy
 * decoding changes exact values. paintedRect finds the area that scaledFill drew over its
 * background.
 */
#include "core/localimage.h"
#include "core/osimage.h"
#include "core/rotate.h"

#include <QColor>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace Lumarail;

namespace {

// LUMARAIL_TEST_DATA is a string macro joined with the literal at compile time, giving the fixture
// picture folder.
const QString kData = QStringLiteral(LUMARAIL_TEST_DATA "/pictures/");

// The smallest rectangle holding every pixel that differs from the fill colour.
QRect paintedRect(const QImage &image, QRgb fill)
{
    // Starts as a null rectangle; uniting a null rectangle with another yields the other, so the
    // first differing pixel starts the bounds. If no pixel differs, the null rectangle is
    // returned.
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != fill)
                r |= QRect(x, y, 1, 1);
    return r;
}

bool isReddish(QRgb c)
{
    // Loose limits so a JPEG's slightly shifted red still counts as red and blue does not.
    return qRed(c) > 180 && qBlue(c) < 80;
}

bool isBluish(QRgb c)
{
    return qBlue(c) > 180 && qRed(c) < 80;
}

// Saves a solid dark green picture of the given size; QImage::save picks the format from the file
// name's suffix. The path is returned whether or not the save succeeded.
QString writePicture(const QTemporaryDir &dir, const QString &name, const QSize &size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    const QString path = dir.filePath(name);
    img.save(path);
    return path;
}

} // namespace

class TestImages : public QObject
{
    Q_OBJECT

private slots:
    void rotateSteps();
    void angleMapping_data();
    void angleMapping();
    void createThumb_data();
    void createThumb();
    void unreadablePictureKeepsItem();
    void getName_data();
    void getName();
    void thumbFollowsRotation();
    void exifOrientationApplied();
    void scaledFill_data();
    void scaledFill();
    void scaledFillCropTakesCentre();
    void scaledFillTransparentMargins();
    void scaledFillKeepsFocus_data();
    void scaledFillKeepsFocus();
    void fitInsideArithmetic_data();
    void fitInsideArithmetic();
    void decoderFilters();
};

// Traced: four clockwise quarter turns return to 0. A counter-clockwise quarter turn gives 270. A
// half turn clockwise gives 450 wrapped to 90. rotateCW(7) and rotateCW(0) leave 90 unchanged. A
// three-quarter turn counter-clockwise gives 90 - 270 = -180, wrapped to 180.
void TestImages::rotateSteps()
{
    Rotate r;
    for (int i = 0; i < 4; ++i)
        r.rotateCW(Rotate::Rotate90);
    QCOMPARE(r.angle(), 0);
    r.rotateCCW(Rotate::Rotate90);
    QCOMPARE(r.angle(), 270);
    r.rotateCW(Rotate::Rotate180);
    QCOMPARE(r.angle(), 90);
    r.rotateCW(7);
    r.rotateCW(0);
    QCOMPARE(r.angle(), 90);
    r.rotateCCW(Rotate::Rotate270);
    QCOMPARE(r.angle(), 180);
}

// Only 0, 90, 180 and 270 map to steps 0 to 3; any other angle, even a full turn of 360 or -90,
// maps to step 0. The reverse check in angleMapping expects toAngle to return step * 90.
void TestImages::angleMapping_data()
{
    QTest::addColumn<int>("degrees");
    QTest::addColumn<int>("step");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("90") << 90 << 1;
    QTest::newRow("180") << 180 << 2;
    QTest::newRow("270") << 270 << 3;
    QTest::newRow("45") << 45 << 0;
    QTest::newRow("360") << 360 << 0;
    QTest::newRow("-90") << -90 << 0;
}

void TestImages::angleMapping()
{
    QFETCH(int, degrees);
    QFETCH(int, step);
    QCOMPARE(int(Rotate::fromAngle(degrees)), step);
    QCOMPARE(Rotate::toAngle(step), step * 90);
}

// The thumbnail fits inside the request with its aspect kept and is never enlarged. For example,
// 400 x 100 in 40 x 30 is width-bound with scale 0.1, giving 40 x 10; 100 x 400 is height-bound
// with scale 0.075, giving 7.5, truncated to 7, by 30.
void TestImages::createThumb_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("request");
    QTest::addColumn<QSize>("thumb");
    QTest::newRow("small kept") << QSize(20, 20) << QSize(40, 30) << QSize(20, 20);
    QTest::newRow("wide shrunk") << QSize(400, 100) << QSize(40, 30) << QSize(40, 10);
    QTest::newRow("tall shrunk") << QSize(100, 400) << QSize(40, 30) << QSize(7, 30);
    QTest::newRow("exact fit kept") << QSize(40, 30) << QSize(40, 30) << QSize(40, 30);
}

void TestImages::createThumb()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, request);
    QFETCH(QSize, thumb);
    QTemporaryDir dir;
    LocalImage item(writePicture(dir, QStringLiteral("p.png"), picture));
    // Before createThumb the item has neither thumbnail nor date; afterwards both are set, and
    // size equals the file's byte size on disk.
    QVERIFY(item.thumb().isNull());
    QVERIFY(!item.date().isValid());
    item.createThumb(request);
    QCOMPARE(item.thumb().size(), thumb);
    QVERIFY(item.date().isValid());
    QCOMPARE(item.size(), QFileInfo(item.url()).size());
}

// The text written below is 20 bytes long. The thumbnail stays null because the bytes are no
// picture, but the file size and date are still filled in, so the item stays usable.
void TestImages::unreadablePictureKeepsItem()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.jpg"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a picture at all");
    f.close();
    LocalImage item(path);
    item.createThumb(QSize(40, 30));
    QVERIFY(item.thumb().isNull());
    QCOMPARE(item.size(), qint64(20));
    QVERIFY(item.date().isValid());
}

// The name is the file name without its last suffix; a file URL is percent-decoded first, so
// "my%20pic.png" becomes "my pic".
void TestImages::getName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("jpeg") << QStringLiteral("/x/holiday.jpeg") << QStringLiteral("holiday");
    QTest::newRow("two dots") << QStringLiteral("/a/b/photo.final.jpg")
                              << QStringLiteral("photo.final");
    QTest::newRow("no extension") << QStringLiteral("/a/README") << QStringLiteral("README");
    QTest::newRow("file url") << QStringLiteral("file:///a/my%20pic.png")
                              << QStringLiteral("my pic");
}

void TestImages::getName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(LocalImage(path).getName(), name);
}

// thumb() returns the thumbnail turned by the item's rotation, while rawThumb() keeps the unturned
// one; setRotate changes only the former.
void TestImages::thumbFollowsRotation()
{
    LocalImage item(kData + QStringLiteral("wide.jpg"));
    item.createThumb(QSize(100, 100));
    QCOMPARE(item.thumb().size(), QSize(40, 20));
    Rotate r = item.rotation();
    r.rotateCW(Rotate::Rotate90);
    item.setRotate(r);
    const QImage turned = item.thumb();
    QCOMPARE(turned.size(), QSize(20, 40));
    // The left (red) half ends up on top after a clockwise quarter turn.
    QVERIFY(isReddish(turned.pixel(10, 5)));
    QVERIFY(isBluish(turned.pixel(10, 35)));
    QCOMPARE(item.rawThumb().size(), QSize(40, 20));
}

// load applies the orientation stored in the file, so the picture comes out 20 x 40 with red on
// top. A further clockwise quarter turn moves the top to the right, giving 40 x 20 with blue on
// the left and red on the right.
void TestImages::exifOrientationApplied()
{
    OSImage upright;
    QVERIFY(upright.load(kData + QStringLiteral("exif-rotate90.jpg")));
    QCOMPARE(upright.size(), QSize(20, 40));
    QVERIFY(isReddish(upright.image().pixel(10, 5)));
    QVERIFY(isBluish(upright.image().pixel(10, 35)));

    // The user's rotation comes on top of the stored orientation.
    Rotate r;
    r.rotateCW(Rotate::Rotate90);
    upright.rotate(r);
    QCOMPARE(upright.size(), QSize(40, 20));
    QVERIFY(isBluish(upright.image().pixel(5, 10)));
    QVERIFY(isReddish(upright.image().pixel(35, 10)));

    // List thumbnails are upright too.
    LocalImage item(kData + QStringLiteral("exif-rotate90.jpg"));
    item.createThumb(QSize(100, 100));
    QCOMPARE(item.thumb().size(), QSize(20, 40));
}

// Arguments after the background are shrink, stretch and keepAspect. With stretch and shrink the
// picture fits inside the frame with bands: 100 x 50 enlarged to 200 x 100 and centred at y = (200
// - 100) / 2 = 50. With stretch but no shrink it covers and crops the whole frame. With neither
// flag it keeps its own size, centred, and is cut to the frame: 800 x 100 shows 200 x 100 at y =
// 50. A 3000 x 2000 shrunk into 640 x 360 becomes 540 x 360 at x = (640 - 540) / 2 = 50.
void TestImages::scaledFill_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<bool>("keepAspect");
    QTest::addColumn<bool>("shrink");
    QTest::addColumn<bool>("stretch");
    QTest::addColumn<QRect>("painted");

    const QSize s(100, 50), t(200, 200);
    QTest::newRow("letterbox enlarged") << s << t << true << true << true << QRect(0, 50, 200, 100);
    QTest::newRow("own size centred") << s << t << true << false << false << QRect(50, 75, 100, 50);
    QTest::newRow("fits, no stretch") << s << t << true << true << false << QRect(50, 75, 100, 50);
    QTest::newRow("aspect ignored") << s << t << false << true << false << QRect(0, 0, 200, 200);
    QTest::newRow("crop fills frame") << s << t << true << false << true << QRect(0, 0, 200, 200);
    QTest::newRow("large shrunk with bands")
        << QSize(3000, 2000) << QSize(640, 360) << true << true << false << QRect(50, 0, 540, 360);
    QTest::newRow("small stays") << QSize(320, 200) << QSize(640, 360) << true << true << false
                                 << QRect(160, 80, 320, 200);
    QTest::newRow("cut to frame") << QSize(800, 100) << QSize(200, 200) << true << false << false
                                  << QRect(0, 50, 200, 100);
}

void TestImages::scaledFill()
{
    QFETCH(QSize, source);
    QFETCH(QSize, target);
    QFETCH(bool, keepAspect);
    QFETCH(bool, shrink);
    QFETCH(bool, stretch);
    QFETCH(QRect, painted);
    QImage img(source, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QImage out = OSImage(img).scaledFill(
        target, Qt::white, shrink, stretch, keepAspect, OSImage::HighQuality);
    // Every row expects exactly the target size in ARGB32, even though the source is RGB32.
    QCOMPARE(out.size(), target);
    QCOMPARE(out.format(), QImage::Format_ARGB32);
    // Everything outside the painted rectangle must be the white background.
    QCOMPARE(paintedRect(out, QColor(Qt::white).rgba()), painted);
}

void TestImages::scaledFillCropTakesCentre()
{
    // Red, green and blue quarters: cropping to a square keeps only the green middle.
    QImage img(100, 50, QImage::Format_RGB32);
    // The red and blue strips are 25 columns wide each, so the middle 50 x 50, the square crop of
    // a 100 x 50 picture, is entirely green.
    img.fill(Qt::green);
    QPainter p(&img);
    p.fillRect(0, 0, 25, 50, Qt::red);
    p.fillRect(75, 0, 25, 50, Qt::blue);
    p.end();
    const QImage out = OSImage(img).scaledFill(
        QSize(200, 200), Qt::white, false, true, true, OSImage::HighQuality);
    // Corners and edge midpoints of the scaled crop must all be green, proving no red or blue from
    // the sides survived.
    for (const QPoint &pt : { QPoint(0, 0), QPoint(199, 199), QPoint(2, 100), QPoint(197, 100) })
        QCOMPARE(QColor(out.pixel(pt)), QColor(Qt::green));

    // The 3000 x 2000 case takes the centred 3000 x 1687 band.
    QCOMPARE(OSImage::fitInside(QSize(640, 360), QSize(3000, 2000)), QSize(3000, 1687));
}

// The 80-pixel window is centred on the focus, then clamped to the picture. For a height of 240,
// focus 0.3 gives 0.3 * 240 - 40 = 32. Focus 0.5 gives 80. Focus 0 gives -40, clamped to 0. Focus
// 1 gives 200, clamped to 240 - 80 = 160. Focus 0.9 on a width of 240 gives 176, clamped to 160. A
// NaN coordinate falls back to the centre, 80.
void TestImages::scaledFillKeepsFocus_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QPointF>("focus");
    QTest::addColumn<QPoint>("from"); // where the used part starts in the source
    // An 80 x 240 portrait cropped to a square uses 80 x 80; a 240 x 80 panorama likewise.
    QTest::newRow("centre") << QSize(80, 240) << QPointF(0.5, 0.5) << QPoint(0, 80);
    QTest::newRow("top") << QSize(80, 240) << QPointF(0.5, 0.0) << QPoint(0, 0);
    QTest::newRow("near the top") << QSize(80, 240) << QPointF(0.5, 0.3) << QPoint(0, 32);
    QTest::newRow("bottom") << QSize(80, 240) << QPointF(0.5, 1.0) << QPoint(0, 160);
    QTest::newRow("left") << QSize(240, 80) << QPointF(0.1, 0.9) << QPoint(0, 0);
    QTest::newRow("right") << QSize(240, 80) << QPointF(0.9, 0.5) << QPoint(160, 0);
    QTest::newRow("not a number") << QSize(240, 80) << QPointF(qQNaN(), 0.5) << QPoint(80, 0);
}

// Each column of the source has its own red and each row its own green: the corner pixels of
// the result tell which part was used.
void TestImages::scaledFillKeepsFocus()
{
    QFETCH(QSize, source);
    QFETCH(QPointF, focus);
    QFETCH(QPoint, from);
    QImage img(source, QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x)
            img.setPixel(x, y, qRgb(x, y, 0));
    }
    const QImage out = OSImage(img).scaledFill(
        QSize(80, 80), Qt::white, false, true, true, OSImage::LowQuality, focus);
    QCOMPARE(out.size(), QSize(80, 80));
    QCOMPARE(qRed(out.pixel(0, 0)), from.x());
    QCOMPARE(qGreen(out.pixel(0, 0)), from.y());
    // The far corner reading from + 79 confirms the region was copied one to one.
    QCOMPARE(qRed(out.pixel(79, 79)), from.x() + 79);
    QCOMPARE(qGreen(out.pixel(79, 79)), from.y() + 79);
}

// A 10 x 10 picture in a 30 x 10 frame with shrink and no stretch keeps its size centred at x 10
// to 19, so the margin at x = 0 keeps the transparent background and x = 15 is the opaque picture.
void TestImages::scaledFillTransparentMargins()
{
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QImage out = OSImage(img).scaledFill(
        QSize(30, 10), Qt::transparent, true, false, true, OSImage::LowQuality);
    QCOMPARE(qAlpha(out.pixel(0, 5)), 0);
    QCOMPARE(qAlpha(out.pixel(15, 5)), 255);
    // An empty OSImage yields a null image rather than a filled frame.
    QVERIFY(OSImage()
                .scaledFill(QSize(10, 10), Qt::white, true, true, true, OSImage::HighQuality)
                .isNull());
}

// fitInside scales the size to fit the box with aspect kept, truncating. For example, 3 x 7 in 10
// x 10 is height-bound: 3 * 10 / 7 = 4.28, giving 4 x 10. A size with zero width gives 0 x 0.
void TestImages::fitInsideArithmetic_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("fitted");
    QTest::newRow("height bound") << QSize(3000, 2000) << QSize(640, 360) << QSize(540, 360);
    QTest::newRow("width bound") << QSize(400, 100) << QSize(40, 30) << QSize(40, 10);
    QTest::newRow("truncates") << QSize(3, 7) << QSize(10, 10) << QSize(4, 10);
    QTest::newRow("empty source") << QSize(0, 5) << QSize(10, 10) << QSize(0, 0);
}

void TestImages::fitInsideArithmetic()
{
    QFETCH(QSize, size);
    QFETCH(QSize, box);
    QFETCH(QSize, fitted);
    QCOMPARE(OSImage::fitInside(size, box), fitted);
}

// Each filter must be a lowercase "*." pattern, and JPEG and PNG must be among them.
void TestImages::decoderFilters()
{
    const QStringList filters = OSImage::imageDecodersFilters();
    QVERIFY(filters.contains(QStringLiteral("*.jpg")));
    QVERIFY(filters.contains(QStringLiteral("*.png")));
    for (const QString &f : filters) {
        QCOMPARE(f, f.toLower());
        QVERIFY(f.startsWith(QStringLiteral("*.")));
    }
}

// QTEST_MAIN provides the GUI application object that QImage painting and QPainter use here.
QTEST_MAIN(TestImages)
#include "tst_images.moc"
