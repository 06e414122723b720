#include "core/catalogue.h"
#include "core/gallery.h"
#include "core/localimage.h"
#include "export/fontsubsetfilter.h"
#include "export/galleryexport.h"
#include "export/imagerenderer.h"
#include "targets/standardtargets.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Lumarail;

// What the exported page costs a visitor: the picture sizes and formats written beside each
// slide and offered by the page, and the caption and icon fonts the slider serves itself.

namespace {

QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString makePicture(const QString &path, const QSize &size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(40, 120, 200));
    QPainter p(&img);
    p.fillRect(QRect(0, 0, size.width() / 2, size.height()), QColor(220, 60, 40));
    p.end();
    img.save(path, nullptr, 95);
    return path;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestWebPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void variantNames_data();
    void variantNames();
    void planFollowsTheSource_data();
    void planFollowsTheSource();
    void picturesBesideTheBase();
    void pageOffersWhatWasWritten();
    void responsiveOff();
    void watermarkAtDoubleSize();
    void subsetKeepsOnlyTheText();
    void subsetFilterRepeats();
    void subsetRefusesNonFonts();
    void captionFontServedBySlider();
    void fontImportKeptAsSetting();
    void iconFontFormats_data();
    void iconFontFormats();

private:
    void setUp(Gallery &g, const QString &out);
    bool exportTo(Gallery &g);
    QTemporaryDir m_dir;
    QString m_large, m_small, m_png;
};

void TestWebPage::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_large = makePicture(m_dir.filePath(QStringLiteral("Large view.jpg")), QSize(3000, 2000));
    m_small = makePicture(m_dir.filePath(QStringLiteral("small.jpg")), QSize(320, 200));
    m_png = makePicture(m_dir.filePath(QStringLiteral("drawing.png")), QSize(1000, 600));
}

void TestWebPage::setUp(Gallery &g, const QString &out)
{
    g.reset();
    const StringMapList skins = Catalogue::readSkins();
    QVERIFY(!skins.isEmpty());
    g.setProperty(QStringLiteral("PublishType"), QStringLiteral("file"));
    g.setProperty(QStringLiteral("PublishPath"), out);
    g.setProperty(QStringLiteral("PublishIndex"), QStringLiteral("show.html"));
    g.setProperty(QStringLiteral("ImageWidth"), 960);
    g.setProperty(QStringLiteral("ImageHeight"), 540);
    g.setProperty(QStringLiteral("ieSupport"), false);
    const QStringList titles { QStringLiteral("Évian"), QStringLiteral("Small"), QString() };
    const QStringList paths { m_large, m_small, m_png };
    for (int i = 0; i < paths.size(); ++i) {
        auto item = ImageItemPtr(new LocalImage(paths.at(i)));
        item->setTitle(titles.at(i));
        g.images().insert(item);
    }
}

bool TestWebPage::exportTo(Gallery &g)
{
    GalleryExport run(StandardTargets::instance());
    const bool ok = run.exportNow(&g);
    if (!ok)
        qWarning() << run.errorString();
    return ok;
}

void TestWebPage::variantNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("webp");
    QTest::addColumn<QString>("expected");
    QTest::newRow("base keeps its name") << "photo_1.jpg" << 960 << false << "photo_1.jpg";
    QTest::newRow("base as WebP") << "photo_1.jpg" << 960 << true << "photo_1.webp";
    QTest::newRow("smaller JPEG") << "photo_1.jpg" << 480 << false << "photo_1-480.jpg";
    QTest::newRow("double PNG as WebP") << "a.b.png" << 1920 << true << "a.b-1920.webp";
}

void TestWebPage::variantNames()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    QFETCH(bool, webp);
    QFETCH(QString, expected);
    QCOMPARE(ImageRenderer::variantName(name, width, 960, webp), expected);
}

void TestWebPage::planFollowsTheSource_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<QList<int>>("tooltipWidths");
    // Slide 960 x 540 covered (the default fit); tooltips 85 x 48. (PNG slides: no WebP.)
    QTest::newRow("large photo gets phone sizes and twice the slide") << QStringLiteral(
        "Large view.jpg") << 0 << QList<int>({ 480, 768, 960, 1920 }) << QList<int>({ 85, 170 });
    QTest::newRow("small photo: nothing sharper than it is") << QStringLiteral(
        "small.jpg") << 0 << QList<int>({ 480, 768, 960 }) << QList<int>({ 85, 170 });
    // Turned upright the 3000 x 2000 picture is 2000 wide: its 16:9 part is 2000 x 1125.
    QTest::newRow("rotated photo still has the pixels")
        << QStringLiteral("Large view.jpg") << 90 << QList<int>({ 480, 768, 960, 1920 })
        << QList<int>({ 85, 170 });
    QTest::newRow("missing file: nothing extra")
        << QStringLiteral("gone.jpg") << 0 << QList<int>() << QList<int>();
}

void TestWebPage::planFollowsTheSource()
{
    QFETCH(QString, picture);
    QFETCH(int, rotation);
    QFETCH(QList<int>, widths);
    QFETCH(QList<int>, tooltipWidths);
    SettingsMap project { { QStringLiteral("ImageWidth"), 960 },
        { QStringLiteral("ImageHeight"), 540 }, { QStringLiteral("ThumbHeight"), 48 },
        { QStringLiteral("ImageAspectRatio"), true }, { QStringLiteral("ImageStretch"), true },
        { QStringLiteral("Images"), true } };
    const RenderSettings settings = RenderSettings::from(project, project);
    SlideSnapshot slide;
    slide.path = m_dir.filePath(picture);
    slide.rotation = rotation;
    const SlideVariants plan
        = ImageRenderer::planVariants(slide, QStringLiteral("a.jpg"), settings);
    QCOMPARE(plan.widths, widths);
    QCOMPARE(plan.tooltipWidths, tooltipWidths);
    QCOMPARE(plan.webp, !widths.isEmpty());
}

void TestWebPage::picturesBesideTheBase()
{
    const QString out = m_dir.filePath(QStringLiteral("beside"));
    Gallery g;
    setUp(g, out);
    QVERIFY(exportTo(g));
    const QString images = out + QStringLiteral("/show_files/lumr_images1/");
    const QString tips = out + QStringLiteral("/show_files/lumr_tooltips1/");
    QCOMPARE(filesIn(images),
        QStringList({ "drawing-480.png", "drawing-768.png", "drawing.png", "large_view-1920.jpg",
            "large_view-1920.webp", "large_view-480.jpg", "large_view-480.webp",
            "large_view-768.jpg", "large_view-768.webp", "large_view.jpg", "large_view.webp",
            "small-480.jpg", "small-480.webp", "small-768.jpg", "small-768.webp", "small.jpg",
            "small.webp" }));
    const struct
    {
        const char *file;
        QByteArray format;
        QSize size;
    } expected[] = {
        { "large_view.jpg", "jpeg", { 960, 540 } },
        { "large_view.webp", "webp", { 960, 540 } },
        { "large_view-480.webp", "webp", { 480, 270 } },
        { "large_view-1920.jpg", "jpeg", { 1920, 1080 } },
        { "drawing-768.png", "png", { 768, 432 } },
        { "small-768.jpg", "jpeg", { 768, 432 } },
    };
    for (const auto &e : expected) {
        QImageReader reader(images + QLatin1String(e.file));
        QCOMPARE(reader.format(), e.format);
        QCOMPARE(reader.size(), e.size);
    }
    // The double size is fitted again, not enlarged: its halves split where the slide's do.
    const QImage twice(images + QStringLiteral("large_view-1920.jpg"));
    QVERIFY(qRed(twice.pixel(940, 540)) > 180 && qBlue(twice.pixel(980, 540)) > 160);
    // The WebP copies show the same picture as the JPEGs, colours in their places.
    for (const char *stem : { "large_view", "large_view-1920", "large_view-480" }) {
        const QImage jpeg(images + QLatin1String(stem) + QStringLiteral(".jpg"));
        const QImage webp(images + QLatin1String(stem) + QStringLiteral(".webp"));
        QCOMPARE(webp.size(), jpeg.size());
        for (const QPointF &at : { QPointF(0.1, 0.2), QPointF(0.8, 0.7) }) {
            const QPoint p(int(at.x() * jpeg.width()), int(at.y() * jpeg.height()));
            const QRgb a = jpeg.pixel(p), b = webp.pixel(p);
            QVERIFY2(qAbs(qRed(a) - qRed(b)) < 12 && qAbs(qGreen(a) - qGreen(b)) < 12
                    && qAbs(qBlue(a) - qBlue(b)) < 12,
                qPrintable(QStringLiteral("%1 at %2,%3: %4 against %5")
                               .arg(QLatin1String(stem))
                               .arg(p.x())
                               .arg(p.y())
                               .arg(QString::number(a, 16), QString::number(b, 16))));
        }
    }
    QCOMPARE(filesIn(tips),
        QStringList({ "drawing-170.png", "drawing.png", "large_view-170.jpg", "large_view-170.webp",
            "large_view.jpg", "large_view.webp", "small-170.jpg", "small-170.webp", "small.jpg",
            "small.webp" }));
    QCOMPARE(QImageReader(tips + QStringLiteral("small-170.webp")).size(), QSize(170, 96));
}

void TestWebPage::pageOffersWhatWasWritten()
{
    const QString out = m_dir.filePath(QStringLiteral("offered"));
    Gallery g;
    setUp(g, out);
    QVERIFY(exportTo(g));
    const QString page = readText(out + QStringLiteral("/show.html"));
    // Every address in a srcset exists, and every written picture is offered somewhere.
    static const QRegularExpression srcset(QStringLiteral("srcset=\"([^\"]*)\""));
    QSet<QString> offered;
    for (auto it = srcset.globalMatch(page); it.hasNext();) {
        for (const QString &candidate :
            it.next().captured(1).split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
            const QString address = candidate.section(QLatin1Char(' '), 0, 0);
            QVERIFY2(QFile::exists(out + QLatin1Char('/') + address), qPrintable(address));
            offered.insert(address.section(QLatin1Char('/'), -1));
        }
    }
    for (const QString &name : filesIn(out + QStringLiteral("/show_files/lumr_images1"))) {
        if (!name.endsWith(QStringLiteral(".jpg")) && !name.endsWith(QStringLiteral(".png")))
            QVERIFY2(offered.contains(name), qPrintable(name));
        else if (name.contains(QLatin1Char('-')))
            QVERIFY2(offered.contains(name), qPrintable(name));
    }
    // The first slide is fetched first and never lazily; the others after it.
    static const QRegularExpression slideImg(
        QStringLiteral("<li class=\"num(\\d) img slide\">(?:<a [^>]*>)?<picture>"
                       "<source type=\"image/webp\" srcset=\"[^\"]+\" sizes=\"\\(max-width: "
                       "960px\\) 100vw, 960px\"><img ([^>]*)>"));
    int found = 0;
    for (auto it = slideImg.globalMatch(page); it.hasNext(); ++found) {
        const QRegularExpressionMatch m = it.next();
        const QString attrs = m.captured(2);
        QVERIFY(!attrs.contains(QStringLiteral("loading=")));
        QCOMPARE(attrs.contains(QStringLiteral("fetchpriority=\"high\"")), m.captured(1) == "0");
    }
    // The PNG slide has no WebP copy: its sizes are offered by the img alone.
    QCOMPARE(found, 2);
    QVERIFY(page.contains(QStringLiteral("show_files/lumr_images1/drawing-480.png 480w")));
    QVERIFY(page.contains(QStringLiteral("id=\"lr_play1\" class=\"lr_anchor\" aria-label=")));
}

void TestWebPage::responsiveOff()
{
    const QString out = m_dir.filePath(QStringLiteral("plain"));
    Gallery g;
    setUp(g, out);
    g.setProperty(QStringLiteral("ResponsiveImages"), false);
    QVERIFY(exportTo(g));
    QCOMPARE(filesIn(out + QStringLiteral("/show_files/lumr_images1")),
        QStringList({ "drawing.png", "large_view.jpg", "small.jpg" }));
    QCOMPARE(filesIn(out + QStringLiteral("/show_files/lumr_tooltips1")),
        QStringList({ "drawing.png", "large_view.jpg", "small.jpg" }));
    const QString page = readText(out + QStringLiteral("/show.html"));
    QVERIFY(!page.contains(QStringLiteral("srcset")));
    QVERIFY(!page.contains(QStringLiteral("<picture")));
}

void TestWebPage::watermarkAtDoubleSize()
{
    QImage mark(40, 20, QImage::Format_RGB32);
    mark.fill(Qt::green);
    const QString markPath = m_dir.filePath(QStringLiteral("mark.png"));
    QVERIFY(mark.save(markPath));
    SettingsMap project { { QStringLiteral("ImageWidth"), 960 },
        { QStringLiteral("ImageHeight"), 540 }, { QStringLiteral("ImageAspectRatio"), true },
        { QStringLiteral("ImageStretch"), true }, { QStringLiteral("Images"), true },
        { QStringLiteral("WatermarkType"), 2 }, { QStringLiteral("WatermarkImage"), markPath },
        { QStringLiteral("WatermarkOpacity"), 100 }, { QStringLiteral("WatermarkX"), 10 },
        { QStringLiteral("WatermarkY"), 10 } };
    const RenderSettings settings = RenderSettings::from(project, project);
    SlideSnapshot slide;
    slide.path = m_large;
    const SlideVariants plan
        = ImageRenderer::planVariants(slide, QStringLiteral("large.jpg"), settings);
    QVERIFY(plan.widths.contains(1920));
    const RenderedSlide out
        = ImageRenderer::renderSlide(slide, QStringLiteral("large.jpg"), settings, plan);
    QVERIFY(out.error.isEmpty());
    QImage twice;
    for (const VariantFile &file : out.slideVariants) {
        if (file.name == QLatin1String("large-1920.jpg"))
            twice = QImage::fromData(file.bytes);
    }
    QCOMPARE(twice.size(), QSize(1920, 1080));
    // On the slide the mark covers (910..950, 510..530); twice as large and far on the double.
    const auto green = [&twice](int x, int y) {
        const QRgb c = twice.pixel(x, y);
        return qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60;
    };
    QVERIFY(green(1830, 1030));
    QVERIFY(green(1895, 1055));
    QVERIFY(!green(1810, 1030));
    QVERIFY(!green(1830, 1065));
}

void TestWebPage::subsetKeepsOnlyTheText()
{
    const QByteArray font = readBytes(Catalogue::fontsFolder() + QStringLiteral("/Lato-Bold.ttf"));
    QVERIFY(!font.isEmpty());
    QString error;
    const QByteArray reduced = FontSubsetFilter::subset(
        font, FontSubsetFilter::codePoints(QStringLiteral("Évian\nlake")), &error);
    QVERIFY2(!reduced.isEmpty(), qPrintable(error));
    QVERIFY(reduced.size() < font.size() / 10);
    const QRawFont raw(reduced, 12);
    QVERIFY(raw.isValid());
    // The text in both cases and with accents dropped by upper-case styling.
    for (const QChar c : QStringLiteral("ÉéEeVvIiAaNnLlKk "))
        QVERIFY2(raw.supportsCharacter(c), qPrintable(QString(c)));
    for (const QChar c : QStringLiteral("ZzQx"))
        QVERIFY2(!raw.supportsCharacter(c), qPrintable(QString(c)));

    const QByteArray woff2 = FontSubsetFilter::toWoff2(reduced, &error);
    QVERIFY(woff2.startsWith("wOF2"));
    QVERIFY(woff2.size() < reduced.size());
}

void TestWebPage::subsetFilterRepeats()
{
    // The filter keeps its recent results; a repeat gives the same bytes as the first run, and
    // another text its own subset.
    const QByteArray font = readBytes(Catalogue::fontsFolder() + QStringLiteral("/Lato-Bold.ttf"));
    const Filter::FileContext ctx { QString(), QString(), {}, {} };
    QByteArray results[3];
    const QString texts[3] = { QStringLiteral("Lake"), QStringLiteral("Lake"),
        QStringLiteral("Mountains and rivers") };
    for (int i = 0; i < 3; ++i) {
        FontSubsetFilter filter(texts[i]);
        QVariant data = font;
        QVERIFY2(filter.process(ctx, data), qPrintable(filter.errorString()));
        results[i] = data.toByteArray();
        QVERIFY(results[i].startsWith("wOF2"));
    }
    QCOMPARE(results[1], results[0]);
    QVERIFY(results[2] != results[0]);
    QString error;
    QCOMPARE(results[0],
        FontSubsetFilter::toWoff2(FontSubsetFilter::subset(font,
                                      FontSubsetFilter::codePoints(QStringLiteral("Lake")), &error),
            &error));
}

void TestWebPage::subsetRefusesNonFonts()
{
    QString error;
    QVERIFY(FontSubsetFilter::subset(QByteArray("not a font at all"), { 0x41 }, &error).isEmpty());
    QVERIFY(!error.isEmpty());
    QVERIFY(FontSubsetFilter::subset(QByteArray(), { 0x41 }, &error).isEmpty());
}

void TestWebPage::captionFontServedBySlider()
{
    const QString out = m_dir.filePath(QStringLiteral("font"));
    Gallery g;
    setUp(g, out);
    g.setProperty(QStringLiteral("TemplateFont"), QStringLiteral("Montserrat"));
    QVERIFY(exportTo(g));
    const QString engine = out + QStringLiteral("/show_files/lumr_engine1/");
    const QString css = readText(engine + QStringLiteral("style.css"));
    QVERIFY(!css.contains(QStringLiteral("@import")));
    QVERIFY(!css.contains(QStringLiteral("https:")));
    // Montserrat is served as its stand-in, in both weights the skins use.
    for (const char *weight : { "400", "700" }) {
        const QString name = QStringLiteral("lr-font-1-%1.woff2").arg(QLatin1String(weight));
        QVERIFY(css.contains(QStringLiteral("src: url(\"%1\") format(\"woff2\"); font-weight: "
                                            "%2; font-style: normal; font-display: swap;")
                                 .arg(name, QLatin1String(weight))));
        const QByteArray woff2 = readBytes(engine + name);
        QVERIFY(woff2.startsWith("wOF2"));
        QVERIFY2(woff2.size() < 12000, QByteArray::number(woff2.size()));
    }
    QVERIFY(css.contains(QStringLiteral("font-family: \"lr-font-1\", 'Montserrat'")));
}

void TestWebPage::fontImportKeptAsSetting()
{
    const QString out = m_dir.filePath(QStringLiteral("import"));
    Gallery g;
    setUp(g, out);
    g.setProperty(QStringLiteral("TemplateFont"), QStringLiteral("Lato"));
    g.setProperty(QStringLiteral("FontImport"), true);
    QVERIFY(exportTo(g));
    const QString engine = out + QStringLiteral("/show_files/lumr_engine1/");
    const QString css = readText(engine + QStringLiteral("style.css"));
    QVERIFY(css.contains(QStringLiteral("@import url(https://")));
    QVERIFY(!css.contains(QStringLiteral("lr-font-1")));
    QVERIFY(QDir(engine).entryList({ QStringLiteral("lr-font*") }).isEmpty());
}

void TestWebPage::iconFontFormats_data()
{
    QTest::addColumn<bool>("oldBrowsers");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("current browsers")
        << false << QStringList({ "lr-ctrl-utter.woff", "lr-ctrl-utter.woff2" });
    QTest::newRow("old-browser option")
        << true
        << QStringList({ "lr-ctrl-utter.eot", "lr-ctrl-utter.svg", "lr-ctrl-utter.ttf",
               "lr-ctrl-utter.woff", "lr-ctrl-utter.woff2" });
}

void TestWebPage::iconFontFormats()
{
    QFETCH(bool, oldBrowsers);
    QFETCH(QStringList, files);
    const QString out = m_dir.filePath(oldBrowsers ? QStringLiteral("old") : QStringLiteral("new"));
    Gallery g;
    setUp(g, out);
    g.setProperty(QStringLiteral("ImageTemplate"), QStringLiteral(":/templates/backgnd/utter/"));
    g.setProperty(QStringLiteral("TemplateName"), QStringLiteral("utter"));
    g.setProperty(QStringLiteral("ieSupport"), oldBrowsers);
    QVERIFY(exportTo(g));
    const QString engine = out + QStringLiteral("/show_files/lumr_engine1/");
    QCOMPARE(
        QDir(engine).entryList({ QStringLiteral("lr-ctrl-*") }, QDir::Files, QDir::Name), files);
    const QString css = readText(engine + QStringLiteral("style.css"));
    // WOFF2 comes first among the formats a current browser understands.
    QVERIFY(css.contains(QStringLiteral("url(\"lr-ctrl-utter.woff2\") format(\"woff2\"), "
                                        "url(\"lr-ctrl-utter.woff\") format(\"woff\")")));
    QCOMPARE(css.contains(QStringLiteral(".eot")), oldBrowsers);
}

QTEST_MAIN(TestWebPage)
#include "tst_webpage.moc"
