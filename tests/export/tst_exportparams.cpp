/*
 * Tests the calculations behind exporting a slide show. It covers how exported pictures and sounds
 * are named, which folders and destinations files get, which filter a source file receives, how
 * sources that share a destination are joined, how render sizes and watermark positions follow
 * from the settings, and how a publish target is laid out. Most tests build a SettingsMap or a
 * small script value, call one static function or a FileProcessor built from a Run, and compare
 * the result field by field. The filter and output-list tests evaluate their file lists in a
 * QScriptEngine so the functions receive real QScriptValue objects.
 */
#include "core/osimage.h"
#include "export/exportparams.h"
#include "export/fileprocessor.h"
#include "export/imagerenderer.h"
#include "export/publishlayout.h"
#include "export/replacefilter.h"
#include "export/resizefilter.h"
#include "export/templatefilter.h"

#include <QScriptEngine>
#include <QTest>

using namespace Lumarail;

namespace {

// Builds the smallest snapshot that imageFileNames needs. Location and path both take the given
// location, and the name is set separately.
SlideSnapshot slide(const QString &location, const QString &name)
{
    SlideSnapshot s;
    s.location = location;
    s.path = location;
    s.name = name;
    return s;
}

} // namespace

class TestExportParams : public QObject
{
    Q_OBJECT

private slots:
    void imageFileNames_data();
    void imageFileNames();
    void folders();
    void soundName_data();
    void soundName();
    void defaultDestination_data();
    void defaultDestination();
    void safeDestinations_data();
    void safeDestinations();
    void filterChoice_data();
    void filterChoice();
    void joinByDestination();
    void tooltipSizes_data();
    void tooltipSizes();
    void fullWidthSlideSize();
    void watermarkPosition_data();
    void watermarkPosition();
    void publishLayout_data();
    void publishLayout();
};

void TestExportParams::imageFileNames_data()
{
    QTest::addColumn<QStringList>("locations");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");
    // File names come from the normalized slide name. The first slide with a base name keeps it
    // and later ones get _0 and then _1, and a .jpeg source still gets .jpg.
    QTest::newRow("same base three times")
        << QStringList({ QStringLiteral("/a/Photo 1.jpg"), QStringLiteral("/b/Photo 1.jpg"),
               QStringLiteral("/c/Photo 1.jpeg") })
        << QStringList(
               { QStringLiteral("Photo 1"), QStringLiteral("Photo 1"), QStringLiteral("Photo 1") })
        << QStringList({ QStringLiteral("photo_1.jpg"), QStringLiteral("photo_1_0.jpg"),
               QStringLiteral("photo_1_1.jpg") });
    // Only a location ending in lower-case .png keeps the png extension, even when a query follows
    // it; B.PNG and every other location get jpg.
    QTest::newRow("png rule") << QStringList({ QStringLiteral("http://x/a.png?size=2"),
        QStringLiteral("/x/B.PNG"), QStringLiteral("/x/c.png") })
                              << QStringList({ QStringLiteral("a"), QStringLiteral("B"),
                                     QStringLiteral("c") })
                              << QStringList({ QStringLiteral("a.png"), QStringLiteral("b.jpg"),
                                     QStringLiteral("c.png") });
    // The counter compares base names regardless of extension, so a.jpg collides with a.png and
    // becomes a_0.jpg.
    QTest::newRow("png and jpg collide")
        << QStringList({ QStringLiteral("/x/a.png"), QStringLiteral("/y/a.jpg") })
        << QStringList({ QStringLiteral("a"), QStringLiteral("a") })
        << QStringList({ QStringLiteral("a.png"), QStringLiteral("a_0.jpg") });
    // Été normalizes to t, but ü leaves an empty base, which is treated as already taken and gets
    // _0.
    QTest::newRow("empty base") << QStringList(
        { QStringLiteral("/x/Été.jpg"), QStringLiteral("/x/ü.jpg") })
                                << QStringList({ QStringLiteral("Été"), QStringLiteral("ü") })
                                << QStringList(
                                       { QStringLiteral("t.jpg"), QStringLiteral("_0.jpg") });
    // A generated name that another slide already owns is skipped: the first slide holds a_0, so
    // the third slide moves on to a_1.
    QTest::newRow("counter skips taken names")
        << QStringList({ QStringLiteral("/x/a_0.jpg"), QStringLiteral("/x/a.jpg"),
               QStringLiteral("/y/a.jpg") })
        << QStringList({ QStringLiteral("a_0"), QStringLiteral("a"), QStringLiteral("a") })
        << QStringList(
               { QStringLiteral("a_0.jpg"), QStringLiteral("a.jpg"), QStringLiteral("a_1.jpg") });
    // The file name is built from the slide name, not from the encoded location, and its slashes
    // are dropped so it cannot leave the images folder.
    QTest::newRow("no path characters survive")
        << QStringList({ QStringLiteral("/x/..%2F..%2Fevil.jpg") })
        << QStringList({ QStringLiteral("../../evil") })
        << QStringList({ QStringLiteral("....evil.jpg") });
}

void TestExportParams::imageFileNames()
{
    QFETCH(QStringList, locations);
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    QList<SlideSnapshot> slides;
    for (int i = 0; i < locations.size(); ++i)
        slides.append(slide(locations.at(i), names.at(i)));
    QCOMPARE(ExportParams::imageFileNames(slides), expected);
}

void TestExportParams::folders()
{
    // The folder prefix is the page name up to its first dot plus _files, and the given suffix
    // ends each folder name: my.page.html with 7 gives my_files/lumr_engine7.
    const ExportFolders f
        = ExportParams::folders(QStringLiteral("my.page.html"), QStringLiteral("7"));
    QCOMPARE(f.enginePath, QStringLiteral("my_files/lumr_engine7"));
    QCOMPARE(f.enginePathForHTML, f.enginePath);
    QCOMPARE(f.imagesPath, QStringLiteral("my_files/lumr_images7"));
    QCOMPARE(f.thumbPath, QStringLiteral("my_files/lumr_thumb7"));
    QCOMPARE(f.tooltipsPath, QStringLiteral("my_files/lumr_tooltips7"));
}

void TestExportParams::soundName_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QVariant>("enable");
    QTest::addColumn<QString>("name");
    const QString song = QStringLiteral("/music/My Song.MP3");
    // With no SoundEnable key at all, no sound is exported even though a file is named.
    QTest::newRow("switched off by absence") << song << QVariant() << QString();
    QTest::newRow("bool") << song << QVariant(true) << QStringLiteral("my_song.mp3");
    // Version 2.0 projects store the switch as text.
    QTest::newRow("text true") << song << QVariant(QStringLiteral("true"))
                               << QStringLiteral("my_song.mp3");
    // Text other than true switches the sound off, here both false and 0, while the integer 1
    // counts as switched on.
    QTest::newRow("text false") << song << QVariant(QStringLiteral("false")) << QString();
    QTest::newRow("text 0") << song << QVariant(QStringLiteral("0")) << QString();
    QTest::newRow("integer 1") << song << QVariant(1) << QStringLiteral("my_song.mp3");
    QTest::newRow("no file") << QString() << QVariant(true) << QString();
    // A name that keeps no character of its own is named like a picture, not hidden.
    QTest::newRow("nothing left of the name")
        << QStringLiteral("/music/Üß.mp3") << QVariant(true) << QStringLiteral("_0.mp3");
    // When the file has no extension, nothing follows the counter.
    QTest::newRow("nothing left at all")
        << QStringLiteral("/music/ÄÖ") << QVariant(true) << QStringLiteral("_0");
}

void TestExportParams::soundName()
{
    QFETCH(QString, file);
    QFETCH(QVariant, enable);
    QFETCH(QString, name);
    SettingsMap s;
    s.insert(QStringLiteral("SoundFileName"), file);
    // An invalid QVariant in the data means the key is left out of the map, not stored as an empty
    // value.
    if (enable.isValid())
        s.insert(QStringLiteral("SoundEnable"), enable);
    QCOMPARE(ExportParams::soundName(s), name);
}

void TestExportParams::defaultDestination_data()
{
    QTest::addColumn<QString>("src");
    QTest::addColumn<QString>("dest");
    // Pages, including .xhtml in any letter case, take the main page name passed as the second
    // argument. Pictures, scripts and styles go to the placeholder folder for their kind with the
    // file name kept as written, and other files keep only their file name. In every row the
    // source folders are dropped.
    QTest::newRow("page") << QStringLiteral("common/index.html") << QStringLiteral("show.html");
    QTest::newRow("picture") << QStringLiteral("x/Pic.PNG") << QStringLiteral("$ImgPath$Pic.PNG");
    QTest::newRow("gif") << QStringLiteral("a.gif") << QStringLiteral("$ImgPath$a.gif");
    QTest::newRow("script") << QStringLiteral("a/b.js") << QStringLiteral("$JsPath$b.js");
    QTest::newRow("style") << QStringLiteral("a/b.css") << QStringLiteral("$CssPath$b.css");
    QTest::newRow("other") << QStringLiteral("a/b.woff") << QStringLiteral("b.woff");
    QTest::newRow("xhtml") << QStringLiteral("a/page.XHTML") << QStringLiteral("show.html");
}

void TestExportParams::defaultDestination()
{
    QFETCH(QString, src);
    QFETCH(QString, dest);
    QCOMPARE(FileProcessor::defaultDestination(src, QStringLiteral("show.html")), dest);
}

void TestExportParams::safeDestinations_data()
{
    QTest::addColumn<QString>("dest");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << QStringLiteral("a/b.css") << true;
    // A .. that stays inside the root is accepted. Traced: a/../b.css ends at b.css inside the
    // root, while a/../../b.css ends one level above it and is refused, as are absolute, drive,
    // backslash and empty paths.
    QTest::newRow("inner dots") << QStringLiteral("a/../b.css") << true;
    QTest::newRow("climbs out") << QStringLiteral("a/../../b.css") << false;
    QTest::newRow("parent") << QStringLiteral("../b.css") << false;
    QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << false;
    QTest::newRow("drive") << QStringLiteral("C:/x") << false;
    QTest::newRow("backslash") << QStringLiteral("..\\x") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestExportParams::safeDestinations()
{
    QFETCH(QString, dest);
    QFETCH(bool, safe);
    QCOMPARE(FileProcessor::isSafeDestination(dest), safe);
}

void TestExportParams::filterChoice_data()
{
    QTest::addColumn<QString>("filters");
    QTest::addColumn<QString>("kind");
    // The filters column holds a script expression; undefined means there is no filter list at
    // all.
    QTest::newRow("none") << QStringLiteral("undefined") << QString();
    // The last recognised name wins and unknown names are ignored, so a list holding only unknown
    // names gives no filter.
    QTest::newRow("params then template")
        << QStringLiteral("['params','template']") << QStringLiteral("template");
    QTest::newRow("template then unknown")
        << QStringLiteral("['template','zip']") << QStringLiteral("template");
    QTest::newRow("unknown only") << QStringLiteral("['zip','gzip']") << QString();
    // An entry can also be an object whose name field picks the filter; the name params maps to
    // ReplaceFilter.
    QTest::newRow("object params")
        << QStringLiteral("[{name:'params', params:{a:1}}]") << QStringLiteral("params");
    QTest::newRow("resize last") << QStringLiteral("['template',{name:'resize',width:2}]")
                                 << QStringLiteral("resize");
}

void TestExportParams::filterChoice()
{
    QFETCH(QString, filters);
    QFETCH(QString, kind);
    QScriptEngine engine;
    QVariantMap params;
    FileProcessor::Run run;
    run.parameters = params;
    FileProcessor processor(run);
    // The expression is wrapped in parentheses before evaluation so that an object literal is read
    // as a value rather than as a statement block.
    const SourceFile source = processor.initSrc(
        QStringLiteral("x.css"), engine.evaluate(QLatin1Char('(') + filters + QLatin1Char(')')));
    // Each filter class maps back to the word used in the data. A null filter leaves the word
    // empty, which matches the rows that expect no filter.
    QString actual;
    if (dynamic_cast<TemplateFilter *>(source.filter.data()))
        actual = QStringLiteral("template");
    else if (dynamic_cast<ReplaceFilter *>(source.filter.data()))
        actual = QStringLiteral("params");
    else if (dynamic_cast<ResizeFilter *>(source.filter.data()))
        actual = QStringLiteral("resize");
    QCOMPARE(actual, kind);
}

void TestExportParams::joinByDestination()
{
    QScriptEngine engine;
    // In the C++ literal, four backslashes become two in the script text, and the script reads
    // those as one, so the third source path holds a single backslash.
    const QScriptValue files = engine.evaluate(QStringLiteral(
        "[{src:'a.css',dest:'$enginePath$/style.css'},{src:'b.css',dest:'$enginePath$/style.css'},"
        "{src:'c\\\\d.css',dest:'/$enginePath$/style.css'},{src:'p.html'},{src:'',dest:'x'},"
        "{src:'e.css',dest:'$enginePath$/style.css'},{src:'f.woff',dest:'$enginePath$/f.woff'}]"));
    QVariantMap params { { QStringLiteral("PublishIndex"), QStringLiteral("page.html") } };
    FileProcessor::Run run;
    run.parameters = params;
    run.pathTable.insert(QStringLiteral("enginePath"), QStringLiteral("eng"));
    FileProcessor processor(run);
    const QList<DestFile> list = processor.buildOutputList(files);
    // Seven entries collapse to three. The four styles share eng/style.css once $enginePath$ is
    // filled in from pathTable and the leading slash of the third is dropped, the page without
    // dest takes the PublishIndex name, and the entry with an empty src is skipped.
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0).destination, QStringLiteral("eng/style.css"));
    // Sources keep the order in which they were listed, and the backslash in the third source has
    // become a forward slash.
    QStringList sources;
    for (const SourceFile &s : list.at(0).sources)
        sources.append(s.path);
    QCOMPARE(sources,
        QStringList({ QStringLiteral("a.css"), QStringLiteral("b.css"), QStringLiteral("c/d.css"),
            QStringLiteral("e.css") }));
    QCOMPARE(list.at(1).destination, QStringLiteral("page.html"));
    QCOMPARE(list.at(2).destination, QStringLiteral("eng/f.woff"));
    // destinations() is keyed by bare file name, so the third source is found under d.css.
    const QVariantMap destinations = processor.destinations();
    QCOMPARE(
        destinations.value(QStringLiteral("d.css")).toString(), QStringLiteral("eng/style.css"));
    QCOMPARE(destinations.value(QStringLiteral("p.html")).toString(), QStringLiteral("page.html"));
}

void TestExportParams::tooltipSizes_data()
{
    QTest::addColumn<QSize>("slide");
    QTest::addColumn<QSize>("thumb");
    QTest::addColumn<QSize>("expected");
    // A missing side follows the slide ratio with the fraction dropped: 640 x 48 / 360 = 85.33
    // gives 85, and 120 x 360 / 640 = 67.5 gives 67.
    QTest::newRow("width from height") << QSize(640, 360) << QSize(0, 48) << QSize(85, 48);
    QTest::newRow("height from width") << QSize(640, 360) << QSize(120, 0) << QSize(120, 67);
    QTest::newRow("both given") << QSize(640, 360) << QSize(30, 30) << QSize(30, 30);
    // When the slide lacks the side the ratio needs, the tooltip becomes a square of the given
    // side; when neither thumb side is set, the size is invalid.
    QTest::newRow("no slide height: square") << QSize(640, 0) << QSize(0, 48) << QSize(48, 48);
    QTest::newRow("no slide width: square") << QSize(0, 360) << QSize(50, 0) << QSize(50, 50);
    QTest::newRow("nothing asked") << QSize(640, 360) << QSize(0, 0) << QSize();
}

void TestExportParams::tooltipSizes()
{
    QFETCH(QSize, slide);
    QFETCH(QSize, thumb);
    QFETCH(QSize, expected);
    SettingsMap project { { QStringLiteral("ImageWidth"), slide.width() },
        { QStringLiteral("ImageHeight"), slide.height() },
        { QStringLiteral("ThumbWidth"), thumb.width() },
        { QStringLiteral("ThumbHeight"), thumb.height() } };
    const RenderSettings s = RenderSettings::from(project, SettingsMap());
    QCOMPARE(s.tooltipSize, expected);
}

void TestExportParams::fullWidthSlideSize()
{
    SettingsMap project { { QStringLiteral("ImageWidth"), 640 },
        { QStringLiteral("ImageHeight"), 360 }, { QStringLiteral("fullWidth"), true } };
    // Full width scales a 640 x 360 slide to 1600 wide and keeps the ratio, 360 x 1600 / 640 =
    // 900. A 1920-wide slide keeps its own size, and with fullWidth off the size is taken as
    // given.
    QCOMPARE(RenderSettings::from(project, SettingsMap()).slideSize, QSize(1600, 900));
    project.insert(QStringLiteral("ImageWidth"), 1920);
    QCOMPARE(RenderSettings::from(project, SettingsMap()).slideSize, QSize(1920, 360));
    project.insert(QStringLiteral("fullWidth"), 0);
    project.insert(QStringLiteral("ImageWidth"), 640);
    QCOMPARE(RenderSettings::from(project, SettingsMap()).slideSize, QSize(640, 360));
    // Full screen fills screens up to 1920 pixels wide.
    project.insert(QStringLiteral("SizeStyle"), 2);
    QCOMPARE(RenderSettings::from(project, SettingsMap()).slideSize, QSize(1920, 1080));
    // Turning fullWidth back on does not change the full-screen size.
    project.insert(QStringLiteral("fullWidth"), true);
    QCOMPARE(RenderSettings::from(project, SettingsMap()).slideSize, QSize(1920, 1080));
}

void TestExportParams::watermarkPosition_data()
{
    QTest::addColumn<int>("align");
    QTest::addColumn<QPoint>("at");
    // 66 is Qt::AlignRight | Qt::AlignBottom. With a 640 x 360 picture, a 100 x 30 mark and
    // offsets of 10, the position is 640 - 100 - 10 = 530 and 360 - 30 - 10 = 320.
    QTest::newRow("right bottom") << 66 << QPoint(530, 320);
    QTest::newRow("left top") << int(Qt::AlignLeft | Qt::AlignTop) << QPoint(10, 10);
    // When centred, the offsets are still added: (640 - 100) / 2 + 10 = 280 and (360 - 30) / 2 +
    // 10 = 175. No alignment gives the origin.
    QTest::newRow("centre") << int(Qt::AlignHCenter | Qt::AlignVCenter) << QPoint(280, 175);
    QTest::newRow("none") << 0 << QPoint(0, 0);
}

void TestExportParams::watermarkPosition()
{
    QFETCH(int, align);
    QFETCH(QPoint, at);
    RenderSettings s;
    s.watermarkAlign = align;
    s.watermarkSize = QSize(100, 30);
    s.watermarkX = 10;
    s.watermarkY = 10;
    QCOMPARE(ImageRenderer::watermarkPosition(QSize(640, 360), s), at);
}

// main is defined before the last two test functions, which is enough because the class
// declaration above already names them.
QTEST_MAIN(TestExportParams)
void TestExportParams::publishLayout_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("outputRoot");
    QTest::addColumn<QString>("archiveRoot");
    QTest::addColumn<QString>("mainFile");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("engineForHtml");
    QTest::addColumn<QString>("images");
    QTest::addColumn<bool>("refused");

    // The kinds are stored as int so they can be compared with the enum cast to int in
    // publishLayout.
    const int folder = int(TargetRequest::Kind::Folder), zip = int(TargetRequest::Kind::Zip),
              ftp = int(TargetRequest::Kind::Ftp), service = int(TargetRequest::Kind::Service);
    const QString engine = QStringLiteral("show_files/lumr_engine3");
    const QString images = QStringLiteral("show_files/lumr_images3");
    // A folder target gets a trailing slash on its path, and the main file is the PublishIndex
    // name inside it. The folder names use the page name show and the GallerySuffix 3.
    QTest::newRow("file") << "file" << false << "/out" << folder << "/out/"
                          << ""
                          << "/out/show.html"
                          << "3" << engine << engine << images << false;
    // Backslashes become forward slashes, and an existing trailing separator is not doubled.
    QTest::newRow("file, Windows separators")
        << "file" << false << "C:\\site\\" << folder << "C:/site/"
        << ""
        << "C:/site/show.html"
        << "3" << engine << engine << images << false;
    // A blank path is refused through a non-empty error, while the other fields are still filled
    // in.
    QTest::newRow("file without folder") << "file" << false << " " << folder << " /"
                                         << ""
                                         << " /show.html"
                                         << "3" << engine << engine << images << true;
    // The page type takes its main file from PublishFileName instead of joining PublishIndex to
    // the folder.
    QTest::newRow("page") << "page" << false << "/site" << folder << "/site/"
                          << ""
                          << "/site/host.html"
                          << "3" << engine << engine << images << false;
    // FTP paths are made absolute with a leading slash and get no main file; an empty path means
    // the login folder, /.
    QTest::newRow("ftp") << "ftp" << false << "www/show" << ftp << "/www/show/"
                         << ""
                         << ""
                         << "3" << engine << engine << images << false;
    QTest::newRow("ftp, login folder") << "ftp" << false << "" << ftp << "/"
                                       << ""
                                       << ""
                                       << "3" << engine << engine << images << false;
    // Joomla output goes into a zip named with the suffix. Files are written under mod_lumarail
    // inside the archive, and the HTML reaches the engine through the module folder prefix.
    QTest::newRow("joomla") << "joomla" << false << "/out" << zip
                            << "/out/mod_lumarail3.zip/mod_lumarail/"
                            << "/out/mod_lumarail3.zip/"
                            << "/out/mod_lumarail3.zip"
                            << "3" << engine << "modules/mod_lumarail3/" + engine << images
                            << false;
    // WordPress keeps the %ID% and %URL% placeholders as the suffix and the HTML engine path, and
    // puts the engine and images under lumarail/install inside the archive.
    QTest::newRow("wordpress") << "wordpress" << false << "/out" << zip << "/out/lumarail.zip/"
                               << "/out/lumarail.zip/"
                               << "/out/lumarail.zip"
                               << "%ID%"
                               << "lumarail/install"
                               << "%URL%"
                               << "lumarail/install/images" << false;
    // A sharing service ignores the path and has no roots and no main file.
    QTest::newRow("sharing service") << "facebook" << false << "/ignored" << service << ""
                                     << ""
                                     << ""
                                     << "3" << engine << engine << images << false;
    // Preview overrides the publish type: the output is a plain folder in the temporary folder
    // passed to PublishLayout::of, with suffix 1.
    QTest::newRow("preview of a WordPress project")
        << "wordpress" << true << "" << folder << "/tmp/p/"
        << ""
        << "/tmp/p/show.html"
        << "1" << engine << engine << images << false;
}

void TestExportParams::publishLayout()
{
    QFETCH(QString, type);
    QFETCH(bool, preview);
    QFETCH(QString, path);
    QFETCH(int, kind);
    QFETCH(QString, outputRoot);
    QFETCH(QString, archiveRoot);
    QFETCH(QString, mainFile);
    QFETCH(QString, suffix);
    QFETCH(QString, engine);
    QFETCH(QString, engineForHtml);
    QFETCH(QString, images);
    QFETCH(bool, refused);
    const SettingsMap settings { { QStringLiteral("PublishType"), type },
        { QStringLiteral("PublishPath"), path },
        { QStringLiteral("PublishIndex"), QStringLiteral("show.html") },
        { QStringLiteral("PublishFileName"), QStringLiteral("/site/host.html") },
        { QStringLiteral("GallerySuffix"), QStringLiteral("3") } };
    // The mode chooses between preview and publish; the third argument is the temporary folder
    // that preview writes to.
    const PublishLayout layout = PublishLayout::of(
        preview ? ExportMode::Preview : ExportMode::Publish, settings, QStringLiteral("/tmp/p/"));
    QCOMPARE(int(layout.kind), kind);
    QCOMPARE(layout.outputRoot, outputRoot);
    QCOMPARE(layout.archiveRoot, archiveRoot);
    QCOMPARE(layout.mainFile, mainFile);
    QCOMPARE(layout.suffix, suffix);
    QCOMPARE(layout.folders.value(QStringLiteral("enginePath")).toString(), engine);
    QCOMPARE(layout.folders.value(QStringLiteral("enginePathForHTML")).toString(), engineForHtml);
    QCOMPARE(layout.folders.value(QStringLiteral("imagesPath")).toString(), images);
    // refused is true exactly when the layout carries an error text.
    QCOMPARE(!layout.error.isEmpty(), refused);
}

#include "tst_exportparams.moc"
