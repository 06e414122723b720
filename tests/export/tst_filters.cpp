/*
 * Tests the export filters through their process() calls. TemplateFilter evaluates script between
 * dollar pairs and inside <? ?> blocks, using variables given by setVars(). ReplaceFilter
 * substitutes names from its own map, then the export parameters, then the destinations.
 * ResizeFilter and the free function scaled() stretch a picture while keeping its margins. Each
 * test builds a Filter::FileContext (source path, destination path, parameters, destinations),
 * passes a QVariant holding text or an image, and checks the returned flag and the variant. The
 * variant keeps its old value when processing fails.
 */
#include "export/replacefilter.h"
#include "export/resizefilter.h"
#include "export/templatefilter.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace Lumarail;

namespace {
// Empty map for context slots a test does not use, such as the destinations of a template run.
const QVariantMap noMap;

// Holds one value of each kind the template engine has to turn into script values: integers and a
// double, a string, a boolean, a QColor, a string list, a list of maps (one with a nested list)
// and a map.
QVariantMap exportParameters()
{
    return { { QStringLiteral("ImageCount"), 2 }, { QStringLiteral("ImageWidth"), 640 },
        { QStringLiteral("Ratio"), 0.75 },
        { QStringLiteral("PublishType"), QStringLiteral("html") },
        { QStringLiteral("ieSupport"), false }, { QStringLiteral("color"), QColor(Qt::red) },
        { QStringLiteral("Titles"), QStringList { QStringLiteral("One"), QStringLiteral("Two") } },
        { QStringLiteral("Slides"),
            QVariantList { QVariantMap { { QStringLiteral("src"), QStringLiteral("a.jpg") },
                               { QStringLiteral("size"), QVariantList { 320, 240 } } },
                QVariantMap { { QStringLiteral("src"), QStringLiteral("b.jpg") } } } },
        { QStringLiteral("Font"),
            QVariantMap { { QStringLiteral("name"), QStringLiteral("Lato") },
                { QStringLiteral("bold"), true } } } };
}

// Nine solid regions, one colour each, for a 100 x 100 picture with 10-pixel margins.
QImage nineRegions(QImage::Format format = QImage::Format_ARGB32)
{
    // Leaving the pixels uninitialised is enough, because the nine fills below cover all 100 x 100
    // of them.
    QImage image(100, 100, format);
    const QColor colours[3][3] = { { Qt::red, Qt::green, Qt::blue },
        { Qt::cyan, Qt::magenta, Qt::yellow }, { Qt::black, Qt::white, Qt::gray } };
    // These are the column and row borders. Region (row, col) spans edges[col] to edges[col + 1] -
    // 1, so each margin is 10 pixels and the centre cell runs from 10 to 89, 80 pixels wide.
    const int edges[4] = { 0, 10, 90, 100 };
    QPainter painter(&image);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            painter.fillRect(QRect(QPoint(edges[col], edges[row]),
                                 QPoint(edges[col + 1] - 1, edges[row + 1] - 1)),
                colours[row][col]);
    return image;
}
} // namespace

// Each _data slot fills a table, and the slot of the same name runs once per row, reading the
// columns with QFETCH.
class TestFilters : public QObject
{
    Q_OBJECT

private slots:
    void templateFilter_data();
    void templateFilter();
    void templateFilterFailure();
    void templateFilterEngines();
    void templateInclude_data();
    void templateInclude();
    void replaceFilter_data();
    void replaceFilter();
    void filtersRefuseWrongData();
    void resizeFilter();
    void scaledKeepsCorners();
    void scaledStretchesWhole();
    void scaledWithoutMiddle();
    void scaledFormats_data();
    void scaledFormats();
};

void TestFilters::templateFilter_data()
{
    // Each row pairs a template with the exact text it must produce.
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("expected");

    // A dollar pair holds any expression, not only a name: ImageWidth * Ratio is 640 * 0.75, which
    // gives 480.
    QTest::newRow("numbers") << "$ImageCount$ $ImageWidth * Ratio$"
                             << "2 480";
    QTest::newRow("string and boolean") << "$PublishType$/$ieSupport$"
                                        << "html/false";
    // A QColor variable reaches the template as its #rrggbb name, so red gives #ff0000.
    QTest::newRow("colour as text") << "$color$"
                                    << "#ff0000";
    // A QStringList becomes a script array with length and indexes; Titles[1] is the second title.
    QTest::newRow("string list as array") << "$Titles.length$:$Titles[1]$"
                                          << "2:Two";
    // Code between <? and ?> produces no output, while the dollar pair inside the loop is emitted
    // on each pass. So both sources print, followed by 240, the second entry of the first slide's
    // size list.
    QTest::newRow("list of maps") << "<? for (var i = 0; i < Slides.length; ++i) { "
                                     "?>$Slides[i].src$;<? } ?>$Slides[0].size[1]$"
                                  << "a.jpg;b.jpg;240";
    // A key missing from a map reads as undefined instead of failing, unlike an unknown top-level
    // name in templateFilterFailure.
    QTest::newRow("map as object") << "$Font.name$ $Font.bold$ $Font.italic$"
                                   << "Lato true undefined";
    // The variables can also be reached through this, by property or by subscript; an unset name
    // read that way gives undefined.
    QTest::newRow("this") << "$this.PublishType$ $this[\"ImageCount\"]$ $this.HEAD$"
                          << "html 2 undefined";
}

void TestFilters::templateFilter()
{
    QFETCH(QString, templ);
    QFETCH(QString, expected);
    const QVariantMap params = exportParameters();
    TemplateFilter filter;
    filter.setVars(params);
    QVariant data = templ;
    // The file context is the source path, the destination and the parameters. On success the
    // result replaces the string in data; on failure QVERIFY2 prints the filter's error text.
    QVERIFY2(filter.process({ QStringLiteral("common/page.html"), QStringLiteral("index.html"),
                                params, noMap },
                 data),
        qPrintable(filter.errorString()));
    QCOMPARE(data.toString(), expected);
    // A successful run leaves no error text behind.
    QCOMPARE(filter.errorString(), QString());
}

void TestFilters::templateFilterFailure()
{
    const QVariantMap params = exportParameters();
    TemplateFilter filter;
    filter.setVars(params);
    const Filter::FileContext ctx { QStringLiteral("backgnd/x/style.css"),
        QStringLiteral("engine/style.css"), params, noMap };
    // colour is not a variable (the parameter is color), so evaluation stops with a reference
    // error on the template's third line.
    const QString templ = QStringLiteral("a {\n  width: $ImageWidth$px;\n  color: $colour$;\n}\n");
    QVariant data = templ;
    QVERIFY(!filter.process(ctx, data));
    // A failed run keeps the original text, not a partial result.
    QCOMPARE(data.toString(), templ);
    const QString error = filter.errorString();
    QVERIFY2(error.startsWith(QLatin1String("ReferenceError")), qPrintable(error));
    QVERIFY2(error.endsWith(QLatin1String(" at line 3")), qPrintable(error));

    // An image is no template; the last message stays.
    QVariant image = QImage(4, 4, QImage::Format_ARGB32);
    QVERIFY(!filter.process(ctx, image));
    QCOMPARE(image.userType(), int(QMetaType::QImage));
    QCOMPARE(filter.errorString(), error);
}

void TestFilters::templateFilterEngines()
{
    QVariantMap params = exportParameters();
    const Filter::FileContext ctx { QStringLiteral("common/head.html"), QString(), params, noMap };
    TemplateFilter first;
    first.setVars(params);
    // The variables are copied once; later changes of the map do not reach the filter.
    params[QStringLiteral("ImageCount")] = 9;
    // Assignments in a <? ?> block land in the engine's global scope. counter is created,
    // ImageCount is overwritten with 5, and both survive into the next process() call.
    QVariant data = QStringLiteral("<? counter = ImageCount; ImageCount = 5; ?>");
    QVERIFY(first.process(ctx, data));
    data = QStringLiteral("$counter$ $ImageCount$");
    QVERIFY(first.process(ctx, data));
    // 2 is the value setVars() copied before the map was changed to 9.
    QCOMPARE(data.toString(), QStringLiteral("2 5"));

    // Setting the variables again overwrites what a run changed.
    first.setVars(params);
    data = QStringLiteral("$counter$ $ImageCount$");
    QVERIFY(first.process(ctx, data));
    // counter stays from the earlier run, because setVars() writes only the parameter names.
    // ImageCount is reset to the map's current 9.
    QCOMPARE(data.toString(), QStringLiteral("2 9"));

    // Another filter has an engine of its own.
    TemplateFilter second;
    second.setVars(params);
    data = QStringLiteral("$this.counter$ $ImageCount$");
    QVERIFY(second.process(ctx, data));
    // counter never existed in this engine, so this.counter reads undefined instead of failing as
    // a bare name would.
    QCOMPARE(data.toString(), QStringLiteral("undefined 9"));

    // Filters of one run share an engine: declarations stay inside each template.
    TemplateFilter third(second.engine());
    // Declarations made with var and function resolve inside their own template, so local +
    // helper() gives 1 + 2 = 3.
    data = QStringLiteral("<? var local = 1; function helper() { return 2; } ?>$local + helper()$");
    QVERIFY(second.process(ctx, data));
    QCOMPARE(data.toString(), QStringLiteral("3"));
    data = QStringLiteral("$typeof local$ $typeof helper$ $ImageCount$");
    QVERIFY(third.process(ctx, data));
    // typeof shows that neither declaration reached the shared global scope, while the variable
    // set on second is visible through third.
    QCOMPARE(data.toString(), QStringLiteral("undefined undefined 9"));
}

void TestFilters::templateInclude_data()
{
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("expected"); // the output, or the start of the error
    QTest::addColumn<bool>("ok");
    // include() evaluates a script under the include root and returns its value. lib.qs is a
    // function that takes a prefix and returns an object whose quote() prepends it, so quote(2)
    // with the prefix "> " gives "> 2".
    QTest::newRow("shared function")
        << "<? var lib = include(\"common/lib.qs\")(\"> \"); ?>$lib.quote(ImageCount)$"
        << "> 2" << true;
    // Each include call builds a new closure, so the two prefixes in one template give a2 and b4
    // without mixing.
    QTest::newRow("each call its own prefix") << "$include(\"common/lib.qs\")(\"a\").quote(2)$ "
                                                 "$include(\"common/lib.qs\")(\"b\").quote(4)$"
                                              << "a2 b4" << true;
    // An error inside the included script becomes the template's error and fails the whole run.
    QTest::newRow("error inside the script") << "$include(\"common/broken.qs\")$"
                                             << "ReferenceError" << false;
    // A script path inside the package that does not exist fails with a read error naming the
    // relative path.
    QTest::newRow("missing script") << "$include(\"common/none.qs\")$"
                                    << "Error: include: can't read common/none.qs" << false;
    // This row and the three after it are refused before any read. They leave the root by a
    // leading ../, by a .. segment in the middle or by an absolute path, or they name a package
    // file that is not a .qs script.
    QTest::newRow("folder above") << "$include(\"../secret.qs\")$"
                                  << "Error: include: not a script of the package" << false;
    QTest::newRow("dot segment") << "$include(\"common/../../secret.qs\")$"
                                 << "Error: include: not a script of the package" << false;
    QTest::newRow("absolute path") << "$include(\"/etc/passwd\")$"
                                   << "Error: include: not a script of the package" << false;
    QTest::newRow("not a script") << "$include(\"common/page.html\")$"
                                  << "Error: include: not a script of the package" << false;
}

void TestFilters::templateInclude()
{
    QFETCH(QString, templ);
    QFETCH(QString, expected);
    QFETCH(bool, ok);
    // Layout: dir/package is the include root with common/ below it, and secret.qs sits in dir,
    // one level above the root, where the ../ rows would reach it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir root(dir.filePath(QStringLiteral("package")));
    QVERIFY(root.mkpath(QStringLiteral("common")));
    // Returns true only when the file opened and every byte was written.
    const auto write = [](const QString &path, const QByteArray &text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    QVERIFY(write(root.filePath(QStringLiteral("common/lib.qs")),
        "(function (prefix) { return { quote: function (v) { return prefix + v; } }; })"));
    // broken.qs uses an undefined name, so including it raises a ReferenceError.
    QVERIFY(write(root.filePath(QStringLiteral("common/broken.qs")), "(undefinedName + 1)"));
    // page.html exists and can be read, so the "not a script" row fails on the kind of file, not
    // on a missing one.
    QVERIFY(write(root.filePath(QStringLiteral("common/page.html")), "1"));
    // Outside the package: never to be read.
    QVERIFY(write(dir.filePath(QStringLiteral("secret.qs")), "\"secret\""));

    const QVariantMap params = exportParameters();
    TemplateFilter filter;
    filter.setVars(params);
    // include() resolves its names against this folder.
    filter.setIncludeRoot(root.path());
    QVariant data = templ;
    const bool done = filter.process(
        { QStringLiteral("common/page.html"), QStringLiteral("index.html"), params, noMap }, data);
    QCOMPARE(done, ok);
    // Failed rows compare only the start of the error text given in the table.
    if (ok)
        QCOMPARE(data.toString(), expected);
    else
        QVERIFY2(filter.errorString().startsWith(expected), qPrintable(filter.errorString()));
}

void TestFilters::replaceFilter_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Name is defined in three places: the filter's own map, the parameters and the destinations.
    // The own map wins.
    QTest::newRow("own value first") << "index.html"
                                     << "$Name$"
                                     << "own";
    // A name missing from the own map comes next from the export parameters.
    QTest::newRow("then the export parameter") << "index.html"
                                               << "$ImageWidth$px"
                                               << "640px";
    // A name found only among the destinations gives the destination path as stored.
    QTest::newRow("then the destination") << "index.html"
                                          << "$style.css$"
                                          << "engine/style.css";
    // Doubles are written in short form: 0.75 stays as it is, and 1e20 becomes 1e+20 instead of 21
    // digits.
    QTest::newRow("number forms") << "index.html"
                                  << "$Ratio$ $Big$"
                                  << "0.75 1e+20";
    // The rel# prefix makes the destination relative to the folder of the file being written.
    // index.html sits at the top, so engine/style.css is unchanged.
    QTest::newRow("relative from the top") << "index.html"
                                           << "<link href=\"$rel#style.css$\">"
                                           << "<link href=\"engine/style.css\">";
    // Seen from the engine folder, engine/img/arrows.png becomes img/arrows.png and
    // engine/font.woff becomes font.woff.
    QTest::newRow("relative from the engine folder") << "engine/style.css"
                                                     << "url($rel#arrows.png$) url($rel#font.woff$)"
                                                     << "url(img/arrows.png) url(font.woff)";
    // From wp/plugin the path climbs two levels to reach engine, giving ../../engine. The value
    // may be a folder as well as a file.
    QTest::newRow("relative from another folder") << "wp/plugin/x.php"
                                                  << "$rel#enginePath$/style.css"
                                                  << "../../engine/style.css";
    // A leading slash in the destination is ignored, so the result matches the row without it.
    QTest::newRow("leading slash of the destination") << "/engine/style.css"
                                                      << "$rel#font.woff$"
                                                      << "font.woff";
    // Names found nowhere, with or without rel#, and an empty pair are copied unchanged.
    QTest::newRow("unknown names kept") << "index.html"
                                        << "$nothing$ $rel#nothing$ $$"
                                        << "$nothing$ $rel#nothing$ $$";
}

void TestFilters::replaceFilter()
{
    QFETCH(QString, destination);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // This Name would give "parameter" if the own map did not hold Name.
    const QVariantMap params { { QStringLiteral("Name"), QStringLiteral("parameter") },
        { QStringLiteral("ImageWidth"), 640 }, { QStringLiteral("Ratio"), 0.75 },
        { QStringLiteral("Big"), 1e20 } };
    const QVariantMap destinations { { QStringLiteral("style.css"),
                                         QStringLiteral("engine/style.css") },
        { QStringLiteral("font.woff"), QStringLiteral("engine/font.woff") },
        { QStringLiteral("arrows.png"), QStringLiteral("engine/img/arrows.png") },
        { QStringLiteral("enginePath"), QStringLiteral("engine") },
        { QStringLiteral("Name"), QStringLiteral("destination") } };
    // The filter's own values, looked up before the parameters and the destinations.
    ReplaceFilter filter({ { QStringLiteral("Name"), QStringLiteral("own") } });
    QVariant data = text;
    QVERIFY(
        filter.process({ QStringLiteral("common/x"), destination, params, destinations }, data));
    QCOMPARE(data.toString(), expected);
}

void TestFilters::filtersRefuseWrongData()
{
    // Paths and maps play no part here; only the type of the data decides.
    const Filter::FileContext ctx { QStringLiteral("a"), QStringLiteral("b"), noMap, noMap };
    ReplaceFilter replace;
    QVariant image = QImage(2, 2, QImage::Format_RGB32);
    // ReplaceFilter handles text only, so an image fails and keeps its type.
    QVERIFY(!replace.process(ctx, image));
    QCOMPARE(image.userType(), int(QMetaType::QImage));

    // ResizeFilter handles images only, so a string fails and keeps its exact value.
    ResizeFilter resize(10, 10, QRect());
    QVariant text = QStringLiteral("body {}");
    QVERIFY(!resize.process(ctx, text));
    QCOMPARE(text, QVariant(QStringLiteral("body {}")));
}

void TestFilters::resizeFilter()
{
    const Filter::FileContext ctx { QStringLiteral("a.png"), QStringLiteral("b.png"), noMap,
        noMap };
    const QImage source = nineRegions();

    QVariant data = source;
    // A zero width makes the filter pass the image through unchanged and still report success.
    QVERIFY(ResizeFilter(0, 50, QRect()).process(ctx, data));
    QCOMPARE(data.value<QImage>(), source);

    data = source;
    // The rectangle's left, top, right and bottom (all 10) serve as the four margins. The result's
    // bottom-right pixel comes from the source's bottom-right corner.
    QVERIFY(ResizeFilter(200, 50, QRect(QPoint(10, 10), QPoint(10, 10))).process(ctx, data));
    const QImage result = data.value<QImage>();
    QCOMPARE(result.size(), QSize(200, 50));
    QCOMPARE(result.pixel(199, 49), source.pixel(99, 99));
}

void TestFilters::scaledKeepsCorners()
{
    const QImage source = nineRegions();
    // Going from 100 x 100 to 200 x 50, the 10-pixel corners are copied. The top and bottom edges
    // stretch from 80 to 180 wide, the side edges shrink from 80 to 30 high, and the centre maps
    // 80 x 80 onto 180 x 30.
    const QImage result = scaled(source, QSize(200, 50), QRect(QPoint(10, 10), QPoint(10, 10)));
    QCOMPARE(result.size(), QSize(200, 50));
    QCOMPARE(result.format(), source.format());
    // Corners pixel for pixel.
    QCOMPARE(result.copy(0, 0, 10, 10), source.copy(0, 0, 10, 10));
    // The right corners move to x 190 (200 - 10), and the bottom ones to y 40 (50 - 10).
    QCOMPARE(result.copy(190, 0, 10, 10), source.copy(90, 0, 10, 10));
    QCOMPARE(result.copy(0, 40, 10, 10), source.copy(0, 90, 10, 10));
    QCOMPARE(result.copy(190, 40, 10, 10), source.copy(90, 90, 10, 10));
    // Edges and centre stretched over their new extent (away from the seams).
    QCOMPARE(QColor(result.pixel(100, 5)), QColor(Qt::green));
    QCOMPARE(QColor(result.pixel(5, 25)), QColor(Qt::cyan));
    QCOMPARE(QColor(result.pixel(20, 25)), QColor(Qt::magenta));
    QCOMPARE(QColor(result.pixel(180, 25)), QColor(Qt::magenta));
    QCOMPARE(QColor(result.pixel(195, 25)), QColor(Qt::yellow));
    QCOMPARE(QColor(result.pixel(100, 45)), QColor(Qt::white));
}

void TestFilters::scaledStretchesWhole()
{
    // Left half red, right half blue: with no margins the halves simply widen.
    QImage source(10, 4, QImage::Format_ARGB32);
    source.fill(Qt::red);
    QPainter(&source).fillRect(5, 0, 5, 4, Qt::blue);
    // Zero margins make the whole picture the middle part. 10 x 4 to 40 x 8 scales by 4 across, so
    // the red-blue border at x 5 moves to x 20, and the samples at 15 and 25 fall on either side
    // of it.
    const QImage result = scaled(source, QSize(40, 8), QRect(QPoint(0, 0), QPoint(0, 0)));
    QCOMPARE(result.size(), QSize(40, 8));
    QCOMPARE(QColor(result.pixel(0, 0)), QColor(Qt::red));
    QCOMPARE(QColor(result.pixel(15, 7)), QColor(Qt::red));
    QCOMPARE(QColor(result.pixel(25, 4)), QColor(Qt::blue));
    QCOMPARE(QColor(result.pixel(39, 7)), QColor(Qt::blue));

    // A null source gives a null result.
    QVERIFY(scaled(QImage(), QSize(10, 10), QRect()).isNull());
}

void TestFilters::scaledWithoutMiddle()
{
    // Margins that leave no middle in the source: only the corners have pixels to give, and
    // the stretched parts stay transparent instead of repeating a corner.
    QImage source(20, 20, QImage::Format_ARGB32);
    source.fill(Qt::blue);
    // A 20 x 20 source with 10-pixel margins is all corners: the centre and edges are zero wide or
    // high, so the 20-pixel bands between the target's corners get nothing.
    const QImage result = scaled(source, QSize(40, 40), QRect(QPoint(10, 10), QPoint(10, 10)));
    // The bottom-right corner lands at 30,30 (40 - 10) and holds source pixels 10 to 19.
    QCOMPARE(result.copy(30, 30, 10, 10), source.copy(10, 10, 10, 10));
    // Points in the top edge, left edge, centre and right edge keep alpha 0, so the target starts
    // out fully transparent.
    for (const QPoint &p : { QPoint(20, 5), QPoint(5, 20), QPoint(20, 20), QPoint(35, 20) })
        QCOMPARE(qAlpha(result.pixel(p)), 0);
}

void TestFilters::scaledFormats_data()
{
    // Each row gives the source picture and the format expected for the result, stored as an int.
    QTest::addColumn<QImage>("source");
    QTest::addColumn<int>("format");

    // Formats that QPainter can draw on keep their own format.
    QTest::newRow("ARGB32") << nineRegions() << int(QImage::Format_ARGB32);
    QTest::newRow("RGB32") << nineRegions(QImage::Format_RGB32) << int(QImage::Format_RGB32);
    QTest::newRow("premultiplied") << nineRegions(QImage::Format_ARGB32_Premultiplied)
                                   << int(QImage::Format_ARGB32_Premultiplied);
    // Palette pictures (GIF, some PNG) cannot be painted on; they come out in full colour
    // instead of empty.
    QTest::newRow("indexed") << nineRegions().convertToFormat(QImage::Format_Indexed8)
                             << int(QImage::Format_ARGB32);
    // A one-bit picture is promoted to ARGB32 in the same way as the palette case.
    QTest::newRow("mono") << nineRegions().convertToFormat(QImage::Format_Mono)
                          << int(QImage::Format_ARGB32);
}

void TestFilters::scaledFormats()
{
    QFETCH(QImage, source);
    QFETCH(int, format);
    // A 120 x 80 target with 10-pixel margins puts the right corners at x 110 to 119 and the
    // bottom ones at y 70 to 79.
    const QImage result = scaled(source, QSize(120, 80), QRect(QPoint(10, 10), QPoint(10, 10)));
    QCOMPARE(int(result.format()), format);
    QCOMPARE(result.size(), QSize(120, 80));
    // The corners are copied unscaled, whatever the format.
    const QPair<QPoint, QPoint> samples[] = { { { 0, 0 }, { 0, 0 } }, { { 115, 3 }, { 95, 3 } },
        { { 4, 75 }, { 4, 95 } }, { { 119, 79 }, { 99, 99 } } };
    for (const auto &sample : samples)
        QCOMPARE(result.pixelColor(sample.first).name(), source.pixelColor(sample.second).name());
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication.
QTEST_GUILESS_MAIN(TestFilters)
#include "tst_filters.moc"
