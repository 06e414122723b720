/*
 * Tests Catalogue, which evaluates script files listing skins, effects and fonts. The reader calls
 * without arguments use the shipped catalogues, and the calls with a folder or file use fixtures
 * under LUMARAIL_TEST_DATA/catalogue. The tests check list order and field values, check that
 * reading twice gives equal results, and check that a script error, an exception or a missing file
 * yields an empty list. They also cross-check the catalogues: every skin's font must be in the
 * font catalogue, and every thumbnail and font file must exist.
 */
#include "core/catalogue.h"
#include "core/qtjson.h"
#include "core/utils.h"

#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

using namespace Lumarail;

namespace {

// The trailing slash matters, because fixture folder names are appended directly, e.g. kData +
// "skins-edge/".
const QString kData = QStringLiteral(LUMARAIL_TEST_DATA "/catalogue/");

} // namespace

class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void shippedSkins();
    void shippedSkinFolders();
    void skinEdgeCases();
    void syntaxErrorStillEvaluates();
    void exceptionEmptiesList();
    void missingScript();
    void shippedEffects();
    void effectEdgeCases();
    void fontsInCodeUnitOrder();
    void shippedFontsCoverSkins();
    void fontFilesExist();
};

// The shipped skins must come in exactly this order of folder names; the first one's full entry is
// then checked field by field.
void TestCatalogue::shippedSkins()
{
    const StringMapList skins = Catalogue::readSkins();
    QStringList folders;
    for (const auto &s : skins)
        folders.append(s.value(QStringLiteral("TemplateName")));
    QCOMPARE(folders,
        QStringLiteral("utter flux dodgy boundary rhomb zippy convex material absent cursive "
                       "slim bootstrap sheer demure speed impress geometric blast agile basic")
            .split(QLatin1Char(' ')));
    const auto &first = skins.first();
    QCOMPARE(first.value(QStringLiteral("ImageTemplateName")), QStringLiteral("Utter"));
    QCOMPARE(
        first.value(QStringLiteral("ImageTemplate")), QStringLiteral(":/templates/backgnd/utter/"));
    QCOMPARE(first.value(QStringLiteral("TemplateFont")), QStringLiteral("Montserrat"));
    QCOMPARE(first.value(QStringLiteral("color")), QStringLiteral("#ffffff"));
    QCOMPARE(first.value(QStringLiteral("TemplateColors")),
        QStringLiteral("#ffffff,#3b384b,#ad3e9b,#d92f32,#bcce19,#47ce40"));
    // A second read must give an equal list, so reading carries no state from one call to the
    // next.
    QCOMPARE(Catalogue::readSkins(), skins);
}

void TestCatalogue::shippedSkinFolders()
{
    // ImageTemplate already ends in "/", so the thumbnail name is appended directly, and the
    // skin's chosen colour must be one of its TemplateColors.
    for (const auto &skin : Catalogue::readSkins()) {
        const QString thumb
            = skin.value(QStringLiteral("ImageTemplate")) + QStringLiteral("thumbnail.png");
        QVERIFY2(!QImage(thumb).isNull(), qPrintable(thumb));
        const QStringList colours
            = skin.value(QStringLiteral("TemplateColors")).split(QLatin1Char(','));
        QVERIFY(colours.contains(skin.value(QStringLiteral("color"))));
    }
    // Here the test adds no separator between effectsFolder() and the effect path, only before
    // "thumbnail.png", and every thumbnail must load as an image.
    for (const auto &effect : Catalogue::readEffects()) {
        const QString thumb
            = Catalogue::effectsFolder() + effect.path + QStringLiteral("/thumbnail.png");
        QVERIFY2(!QImage(thumb).isNull(), qPrintable(thumb));
    }
}

// ImageTemplate is the fixture folder plus the skin's path and a slash; for the skin without a
// path it is the folder itself, and a missing colour reads as an empty string.
void TestCatalogue::skinEdgeCases()
{
    const QString folder = kData + QStringLiteral("skins-edge/");
    const StringMapList skins = Catalogue::readSkins(folder);
    QCOMPARE(skins.size(), 3);
    QCOMPARE(skins.at(0).value(QStringLiteral("ImageTemplate")), folder + QStringLiteral("first/"));
    QCOMPARE(
        skins.at(0).value(QStringLiteral("TemplateColors")), QStringLiteral("#123456,#abcdef"));
    // A skin without a path is listed with an empty folder name.
    QCOMPARE(skins.at(1).value(QStringLiteral("ImageTemplateName")), QStringLiteral("No Path"));
    QCOMPARE(skins.at(1).value(QStringLiteral("TemplateName")), QString());
    QCOMPARE(skins.at(1).value(QStringLiteral("ImageTemplate")), folder);
    QCOMPARE(skins.at(1).value(QStringLiteral("color")), QString());
    QCOMPARE(
        skins.at(2).value(QStringLiteral("ImageTemplate")), folder + QStringLiteral("slashed/"));
}

// QTest fails the test if either expected debug message is not emitted, so both the position and
// the SyntaxError text must be reported, and the result must still be empty.
void TestCatalogue::syntaxErrorStillEvaluates()
{
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("at line 4 column")));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("SyntaxError.* at line 4")));
    QVERIFY(Catalogue::readSkins(kData + QStringLiteral("skins-syntax/")).isEmpty());
}

// An exception thrown by the script is reported with its line and leaves no entries.
void TestCatalogue::exceptionEmptiesList()
{
    QTest::ignoreMessage(
        QtDebugMsg, QRegularExpression(QStringLiteral("catalogue failed at line 2")));
    QVERIFY(Catalogue::readSkins(kData + QStringLiteral("skins-throw/")).isEmpty());
}

void TestCatalogue::missingScript()
{
    QVERIFY(Catalogue::readSkins(kData + QStringLiteral("nowhere/")).isEmpty());
    QVERIFY(Catalogue::readEffects(kData + QStringLiteral("nowhere/")).isEmpty());
}

// Names and folders differ, e.g. "Zoom" lives in "fade-in", so both halves are compared in order.
// The preview file is the effect folder's GIF named after that folder.
void TestCatalogue::shippedEffects()
{
    const QList<EffectEntry> effects = Catalogue::readEffects();
    QStringList text;
    for (const EffectEntry &e : effects)
        text.append(e.name + QLatin1Char('=') + e.path);
    QCOMPARE(text,
        QStringList({ QStringLiteral("Jump=jump"), QStringLiteral("Kenburns=kenburns"),
            QStringLiteral("Slide=slide"), QStringLiteral("Slide V=slide-vertical"),
            QStringLiteral("Fade=fade"), QStringLiteral("Zoom=fade-in"),
            QStringLiteral("Zoom Out=zoom-out"), QStringLiteral("Rotate=rotate") }));
    QCOMPARE(Catalogue::effectPreviewFile(QStringLiteral("fade")),
        getResourcesPath() + QStringLiteral("/templates/effects/fade/fade.gif"));
}

void TestCatalogue::effectEdgeCases()
{
    const QList<EffectEntry> effects
        = Catalogue::readEffects(kData + QStringLiteral("effects-edge/"));
    QCOMPARE(effects.size(), 2);
    QCOMPARE(effects.at(0).path, QStringLiteral("fade"));
    QCOMPARE(effects.at(1).path, QStringLiteral("slide"));
}

// Names come out in code-unit order, so uppercase "Zeta" sorts before lowercase "beta". Only
// zeta.ttf is listed, resolved against the config file's own folder. A missing config logs an
// error and gives an empty map.
void TestCatalogue::fontsInCodeUnitOrder()
{
    const QString file = kData + QStringLiteral("fonts-unordered/config.qs");
    const QVariantMap fonts = Catalogue::readFonts(file);
    QCOMPARE(Catalogue::fontNames(fonts),
        QStringList({ QStringLiteral("Alpha"), QStringLiteral("Zeta"), QStringLiteral("beta") }));
    QCOMPARE(Catalogue::fontFiles(file),
        QStringList({ QFileInfo(file).absolutePath() + QStringLiteral("/zeta.ttf") }));
    QTest::ignoreMessage(
        QtDebugMsg, QRegularExpression(QStringLiteral("^Error open .*/config.qs file$")));
    QVERIFY(Catalogue::readFonts(kData + QStringLiteral("nowhere/config.qs")).isEmpty());
}

// Every shipped skin's font must have an entry with a non-empty family plus "import" and "file"
// keys.
void TestCatalogue::shippedFontsCoverSkins()
{
    QCOMPARE(
        Catalogue::fontCatalogueFile(), getResourcesPath() + QStringLiteral("/fonts/config.qs"));
    const QVariantMap fonts = Catalogue::readFonts();
    QVERIFY(!fonts.isEmpty());
    for (const auto &skin : Catalogue::readSkins()) {
        const QString font = skin.value(QStringLiteral("TemplateFont"));
        QVERIFY2(fonts.contains(font), qPrintable(font));
        const QVariantMap entry = fonts.value(font).toMap();
        QVERIFY(!entry.value(QStringLiteral("family")).toString().isEmpty());
        QVERIFY(entry.contains(QStringLiteral("import")));
        QVERIFY(entry.contains(QStringLiteral("file")));
    }
}

// Every listed font file must exist on disk.
void TestCatalogue::fontFilesExist()
{
    const QStringList files = Catalogue::fontFiles();
    QVERIFY(!files.isEmpty());
    for (const QString &f : files)
        QVERIFY2(QFileInfo::exists(f), qPrintable(f));
}

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
