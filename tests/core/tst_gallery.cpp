/*
 * Tests Gallery's settings map and its modified flag. A new Gallery starts empty, and reset()
 * fills in the defaults listed row by row in defaults_data plus PageLang, for 61 keys.
 * setupDefaultSettings with no skins leaves out the five skin keys. The flag is raised by
 * setProperty only when a value really changes and by structural edits to the image list. Writing
 * through settings() directly and item repaint notifications leave it alone.
 */
#include "core/appinfo.h"
#include "core/gallery.h"
#include "core/localimage.h"

#include <QColor>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace Lumarail;

class TestGallery : public QObject
{
    Q_OBJECT

private slots:
    void defaults_data();
    void defaults();
    void resetIsClean();
    void skinKeysAbsentWithoutCatalogue();
    void setPropertyMarksModified();
    void directMapAccessDoesNot();
    void listChangesMarkModified();
    void constants();
};

// One row per default key; defaults compares the variant type too, so ThumbWidth must be the int 0
// and WatermarkColor a QColor while the other colours are strings.
void TestGallery::defaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    const auto row = [](const char *key, const QVariant &v) {
        QTest::newRow(key) << QString::fromLatin1(key) << v;
    };
    row("Images", true);
    row("ImageTemplateName", QStringLiteral("Utter"));
    row("ImageTemplate", QStringLiteral(":/templates/backgnd/utter/"));
    row("TemplateName", QStringLiteral("utter"));
    row("color", QStringLiteral("#ffffff"));
    row("TemplateFont", QStringLiteral("Montserrat"));
    row("PublishPreview", true);
    row("PublishPath", QString());
    row("AutoPlay", true);
    row("Thumbnails", false);
    row("Controls", true);
    row("PlayPause", true);
    row("ieSupport", true);
    row("enableTouch", true);
    row("RelativePath", false);
    row("Captions", true);
    row("PhoneCaptions", true);
    row("descriptionPos", QStringLiteral("bottomLeft"));
    row("CaptionsEffect", QStringLiteral("slide"));
    row("ThumbWidth", 0);
    row("ThumbHeight", 48);
    row("ThumbQuality", 90);
    row("ImageWidth", 640);
    row("ImageHeight", 360);
    row("ImageQuality", 90);
    row("ImageFillColor", QStringLiteral("#FFFFFF"));
    row("ImageAspectRatio", true);
    row("ImageStretch", true);
    row("ImageShrink2", false);
    row("ImageEffect", QStringLiteral("kenburns"));
    row("SoundEnable", false);
    row("SoundFileName", QString());
    row("SlideshowDelay", 60);
    row("SlideshowDuration", 20);
    row("HtmlCharset", QStringLiteral("UTF-8"));
    row("WatermarkOpacity", 80);
    row("WatermarkColor", QColor(81, 66, 66));
    row("WatermarkHaveBgColor", true);
    row("WatermarkBgColor", QStringLiteral("#ffffff"));
    row("WatermarkAlign", 66);
    row("PublishIndex", QStringLiteral("lumarail.html"));
    row("JoomlaType", QStringLiteral("2.5"));
    row("ShowBullets", true);
    row("showHover", true);
    row("fullWidth", 0);
    row("noFrame", false);
    row("ShowTooltips", true);
    row("TooltipPos", QStringLiteral("bottom"));
    row("GallerySuffix", QStringLiteral("1"));
    row("GalleryKeywords", QString());
    row("GalleryName", QString());
    row("GalleryTitle", QString());
    row("GalleryDesc", QString());
    row("StopOnHover", false);
    row("OneLoop", false);
    row("ResponsiveImages", true);
    row("FontImport", false);
    row("AppName", QStringLiteral("Lumarail"));
    row("AppVersion", QStringLiteral("2.1"));
    row("AppUrlS", organisationName());
}

// Checking contains first reports a missing key by name instead of as an invalid-variant mismatch.
void TestGallery::defaults()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    Gallery g;
    g.reset();
    QVERIFY2(g.settings().contains(key), qPrintable(key));
    const QVariant stored = g.getProperty(key);
    QCOMPARE(stored.type(), value.type());
    QCOMPARE(stored, value);
}

void TestGallery::resetIsClean()
{
    Gallery g;
    QVERIFY(g.settings().isEmpty());
    g.reset();
    // 61 is the 60 keys in defaults_data plus PageLang, so TemplateColors is not among the
    // defaults.
    QCOMPARE(g.settings().size(), 61);
    // The page language follows the user's locale, as a language tag.
    QVERIFY(QRegularExpression(QStringLiteral("^[a-zA-Z]{2,8}(-[a-zA-Z0-9]{1,8})*$"))
                .match(g.getProperty(QStringLiteral("PageLang")).toString())
                .hasMatch());
    g.images().insert(new LocalImage(QStringLiteral("/x.jpg")));
    g.setProperty(QStringLiteral("PublishType"), QStringLiteral("ftp"));
    QVERIFY(g.isModified());
    // reset also drops the images, clears the flag and removes keys added later such as
    // PublishType; reading an absent key gives an invalid variant, whose string is empty.
    g.reset();
    QCOMPARE(g.images().count(), 0);
    QVERIFY(!g.isModified());
    QVERIFY(!g.settings().contains(QStringLiteral("PublishType")));
    QVERIFY(!g.settings().contains(QStringLiteral("WatermarkType")));
    QCOMPARE(g.getProperty(QStringLiteral("PublishType")).toString(), QString());
    QCOMPARE(organisationName(), organisationName().toLower());
    QVERIFY(organisationName().endsWith(QStringLiteral(".example")));
}

void TestGallery::skinKeysAbsentWithoutCatalogue()
{
    Gallery g;
    g.setupDefaultSettings(StringMapList());
    for (const char *key :
        { "ImageTemplateName", "ImageTemplate", "TemplateName", "color", "TemplateFont" })
        QVERIFY2(!g.settings().contains(QLatin1String(key)), key);
    // 61 minus the five skin keys gives 56.
    QCOMPARE(g.settings().size(), 56);
    QVERIFY(!g.settings().contains(QStringLiteral("TemplateColors")));
}

void TestGallery::setPropertyMarksModified()
{
    Gallery g;
    g.reset();
    // Setting ImageWidth to its current 640, and setting an absent key to an invalid variant,
    // change nothing; only 800 raises the flag, emitting modifiedChanged exactly once.
    QSignalSpy spy(&g, &Gallery::modifiedChanged);
    g.setProperty(QStringLiteral("ImageWidth"), 640);
    QVERIFY(!g.isModified());
    // A key a new project does not have.
    g.setProperty(QStringLiteral("WatermarkType"), QVariant());
    QVERIFY(!g.isModified());
    QVERIFY(!g.settings().contains(QStringLiteral("WatermarkType")));
    g.setProperty(QStringLiteral("ImageWidth"), 800);
    QVERIFY(g.isModified());
    QCOMPARE(g.getProperty(QStringLiteral("ImageWidth")), QVariant(800));
    QCOMPARE(spy.count(), 1);
    g.setModified(false);
    // After the flag is cleared, adding a key that was absent counts as a change.
    g.setProperty(QStringLiteral("PublishType"), QStringLiteral("file"));
    QVERIFY(g.isModified());
}

void TestGallery::directMapAccessDoesNot()
{
    Gallery g;
    g.reset();
    // settings() hands out the map itself, so edits through it bypass the flag, and the removed
    // key then reads as invalid.
    g.settings().remove(QStringLiteral("GalleryName"));
    g.settings().insert(QStringLiteral("Loaded"), 1);
    QVERIFY(!g.isModified());
    QVERIFY(!g.getProperty(QStringLiteral("GalleryName")).isValid());
}

void TestGallery::listChangesMarkModified()
{
    Gallery g;
    g.reset();
    g.images().insert(new LocalImage(QStringLiteral("/a.jpg")));
    QVERIFY(g.isModified());
    g.images().insert(new LocalImage(QStringLiteral("/b.jpg")));
    // The flag is cleared before each step so that move, setData on column 1, sort, and removeRows
    // are each shown to raise it on their own.
    g.setModified(false);
    g.images().move(g.images().index(1), g.images().index(0));
    QVERIFY(g.isModified());
    g.setModified(false);
    g.images().setData(g.images().index(0, 1), QStringLiteral("caption"));
    QVERIFY(g.isModified());
    g.setModified(false);
    g.images().sort(1);
    QVERIFY(g.isModified());
    g.setModified(false);
    g.images().removeRows(0, 1);
    QVERIFY(g.isModified());
    g.setModified(false);
    // A repaint request (finished thumbnail, rotation repaint) is no edit by itself.
    g.images().itemChanged(g.images().item(0));
    QVERIFY(!g.isModified());
}

void TestGallery::constants()
{
    // Nine presets starting with "960x360", and exactly these five keys in this order count as
    // affecting the generated images.
    QCOMPARE(Gallery::sizePresets().first(), QStringLiteral("960x360"));
    QCOMPARE(Gallery::sizePresets().size(), 9);
    QCOMPARE(Gallery::imageAffectingKeys(),
        QStringList({ QStringLiteral("ImageWidth"), QStringLiteral("ImageHeight"),
            QStringLiteral("ImageAspectRatio"), QStringLiteral("ImageShrink2"),
            QStringLiteral("ImageStretch") }));
}

QTEST_GUILESS_MAIN(TestGallery)
#include "tst_gallery.moc"
