/*
 * styleSheets_data reads the catalogue once per skin that has a config.qs and adds a row for each
 * option set, merging the row's few changes over allControls. styleSheets copies that skin's
 * catalogue entry onto a fresh Gallery, forces a local file export of 800×450 slides into its own
 * numbered folder, adds up to three slides from the pictures made in initTestCase and runs
 * GalleryExport. It then reads style.css and ie.css from the engine folder, checks them with
 * faultIn, and checks that every relative url() and every icon font file of the skin exists beside
 * them. m_runs is the only state carried between rows, and it keeps the output folders apart.
 */
#include "core/catalogue.h"
#include "core/gallery.h"
#include "core/localimage.h"
#include "export/galleryexport.h"
#include "targets/standardtargets.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Lumarail;

// Exports every finished skin of the shipped package under the option sets that steer its style
// pieces down different branches, and checks the style sheets that result. A template that
// fails or writes nonsense only for one slide, one caption corner, a frameless or full-screen
// slider or one colour of the skin's scheme shows up here rather than in a browser.

namespace {

using Options = QVariantMap;

// An unreadable file gives an empty string, so a missing sheet fails the .lumrow1 check instead of
// stopping the test.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Skins of the catalogue whose folder holds an export script.
StringMapList finishedSkins()
{
    StringMapList skins;
    for (const auto &skin : Catalogue::readSkins()) {
        // The ImageTemplate value is joined straight to config.qs, so it is used as a folder
        // prefix that already ends in a separator.
        if (QFile::exists(
                skin.value(QStringLiteral("ImageTemplate")) + QStringLiteral("config.qs")))
            skins.append(skin);
    }
    return skins;
}

// The base option set with every control on; each row replaces only the keys it lists.
Options allControls()
{
    return Options({ { QStringLiteral("AutoPlay"), true }, { QStringLiteral("PlayPause"), true },
        { QStringLiteral("Controls"), true }, { QStringLiteral("ShowBullets"), true },
        { QStringLiteral("ShowTooltips"), true }, { QStringLiteral("Captions"), true },
        { QStringLiteral("progress"), 1 }, { QStringLiteral("showHover"), true } });
}

// What a style sheet must never contain: values of parameters that were not set or not numbers,
// objects written as text, and declarations left without a value.
QString faultIn(const QString &css)
{
    // Only the totals are compared, not the nesting: "a{b{}" has two openings against one closing
    // and is reported.
    if (css.count(QLatin1Char('{')) != css.count(QLatin1Char('}')))
        return QStringLiteral("unbalanced braces");
    // Besides the signs named above, "px px" catches a unit written twice after a parameter that
    // already carried it.
    static const QRegularExpression bad(
        QStringLiteral("undefined|NaN|\\[object|Infinity|:\\s*;|:\\s*\\}|px\\s*px"));
    const QRegularExpressionMatch m = bad.match(css);
    if (m.hasMatch())
        return QStringLiteral("'%1' near: %2")
            .arg(m.captured(), css.mid(qMax(0, m.capturedStart() - 80), 160));
    return QString();
}

} // namespace

class TestSkins : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void styleSheets_data();
    void styleSheets();

private:
    QTemporaryDir m_dir;
    QStringList m_pictures;
    // Raised before each run, so the first row writes into out1, the next into out2, and no row
    // sees another's files.
    int m_runs = 0;
};

void TestSkins::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Three pictures with red values 30, 90 and 150, so each row asks for at most three slides,
    // since styleSheets takes picture i for slide i.
    for (int i = 0; i < 3; ++i) {
        QImage img(64, 40, QImage::Format_RGB32);
        img.fill(QColor(30 + 60 * i, 90, 160));
        const QString path = m_dir.filePath(QStringLiteral("p%1.png").arg(i));
        QVERIFY(img.save(path));
        m_pictures.append(path);
    }
    // With fewer than two finished skins the data function would give too few rows to be worth
    // running.
    QVERIFY2(finishedSkins().size() >= 2, "the reference skins are missing");
}

void TestSkins::styleSheets_data()
{
    QTest::addColumn<QString>("skin");
    QTest::addColumn<int>("slides");
    QTest::addColumn<Options>("options");

    for (const auto &entry : finishedSkins()) {
        const QString skin = entry.value(QStringLiteral("TemplateName"));
        const QByteArray name = skin.toUtf8();
        // Copies allControls and inserts the extra keys over it, so a key in extra replaces the
        // base value; the row is named "skin, what".
        auto row = [&](const char *what, int slides, const Options &extra) {
            Options options = allControls();
            for (auto it = extra.cbegin(); it != extra.cend(); ++it)
                options.insert(it.key(), it.value());
            QTest::addRow("%s, %s", name.constData(), what) << skin << slides << options;
        };
        row("every control", 3, {});
        row("one slide", 1, {});
        row("manual without controls", 3,
            { { QStringLiteral("AutoPlay"), false }, { QStringLiteral("PlayPause"), false },
                { QStringLiteral("Controls"), false }, { QStringLiteral("ShowBullets"), false },
                { QStringLiteral("Captions"), false }, { QStringLiteral("progress"), 0 },
                { QStringLiteral("showHover"), false } });
        row("manual with play button, once", 3,
            { { QStringLiteral("AutoPlay"), false }, { QStringLiteral("OneLoop"), true },
                { QStringLiteral("progress"), 2 } });
        // Five caption positions, so five rows per skin.
        for (const char *pos : { "topLeft", "topRight", "bottomLeft", "bottomRight", "center" })
            row(qPrintable(QStringLiteral("caption %1").arg(QLatin1String(pos))), 3,
                { { QStringLiteral("descriptionPos"), QString::fromLatin1(pos) } });
        row("caption without bullets or buttons", 3,
            { { QStringLiteral("ShowBullets"), false }, { QStringLiteral("PlayPause"), false },
                { QStringLiteral("descriptionPos"), QStringLiteral("topRight") } });
        row("frameless full width, tooltips on top", 3,
            { { QStringLiteral("noFrame"), true }, { QStringLiteral("fullWidth"), true },
                { QStringLiteral("TooltipPos"), QStringLiteral("top") } });
        row("full screen", 3, { { QStringLiteral("SizeStyle"), 2 } });
        // Every colour the skin offers, and one written in the rgb() notation.
        const QStringList colours = entry.value(QStringLiteral("TemplateColors"))
                                        .split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &colour : colours)
            row(qPrintable(QStringLiteral("colour %1").arg(colour)), 3,
                { { QStringLiteral("color"), colour } });
        row("colour rgb()", 3, { { QStringLiteral("color"), QStringLiteral("rgb(20, 120, 60)") } });
    }
}

void TestSkins::styleSheets()
{
    QFETCH(QString, skin);
    QFETCH(int, slides);
    QFETCH(Options, options);

    const QString out = m_dir.filePath(QStringLiteral("out%1").arg(++m_runs));
    Gallery g;
    g.reset();
    // Every property of the matching catalogue entry is copied; a skin name with no entry copies
    // nothing.
    for (const auto &entry : Catalogue::readSkins()) {
        if (entry.value(QStringLiteral("TemplateName")) != skin)
            continue;
        for (auto it = entry.cbegin(); it != entry.cend(); ++it)
            g.setProperty(it.key(), it.value());
    }
    // These fixed settings are set after the skin's properties so they replace any of the same
    // name.
    g.setProperty(QStringLiteral("PublishType"), QStringLiteral("file"));
    g.setProperty(QStringLiteral("PublishPath"), out);
    g.setProperty(QStringLiteral("PublishIndex"), QStringLiteral("show.html"));
    g.setProperty(QStringLiteral("ImageWidth"), 800);
    g.setProperty(QStringLiteral("ImageHeight"), 450);
    g.setProperty(QStringLiteral("Images"), false);
    g.setProperty(QStringLiteral("Thumbnails"), false);
    // The row's options come last and so override both the skin and the fixed settings.
    for (auto it = options.cbegin(); it != options.cend(); ++it)
        g.setProperty(it.key(), it.value());
    // slides is at most 3, matching the three entries of m_pictures.
    for (int i = 0; i < slides; ++i) {
        auto item = ImageItemPtr(new LocalImage(m_pictures.at(i)));
        item->setTitle(QStringLiteral("Title %1").arg(i));
        item->setDescription(QStringLiteral("Words about picture %1").arg(i));
        g.images().insert(item);
    }

    GalleryExport run(StandardTargets::instance());
    // One render thread for each row.
    run.setRenderThreads(1);
    QVERIFY2(run.exportNow(&g), qPrintable(run.errorString()));

    // show_files follows the index page show.html set above.
    const QString engine = out + QStringLiteral("/show_files/lumr_engine1/");
    const QString css = readText(engine + QStringLiteral("style.css"));
    QVERIFY(css.contains(QStringLiteral(".lumrow1")));
    QString fault = faultIn(css);
    QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("style.css: ") + fault));
    QVERIFY(QFile::exists(engine + QStringLiteral("ie.css")));
    fault = faultIn(readText(engine + QStringLiteral("ie.css")));
    QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("ie.css: ") + fault));

    // Whatever the style sheet refers to by a relative address was exported beside it.
    static const QRegularExpression url(QStringLiteral("url\\([\"']?([^\"')?#]+)"));
    for (auto it = url.globalMatch(css); it.hasNext();) {
        const QString ref = it.next().captured(1);
        // Addresses with a colon, such as data: or http: ones, are not files of the export and are
        // skipped.
        if (ref.contains(QLatin1Char(':')))
            continue;
        QVERIFY2(QFile::exists(engine + ref), qPrintable(ref + QStringLiteral(" is missing")));
    }
    // A skin with an icon font uses it under its own family name.
    if (QDir(QStringLiteral(":/templates/backgnd/") + skin + QStringLiteral("/fonts")).exists()) {
        const QString family = QStringLiteral("\"lr-ctrl-") + skin + QLatin1Char('"');
        QVERIFY(css.contains(QStringLiteral("font-family: ") + family));
        for (const char *ext : { ".eot", ".woff", ".ttf", ".svg" })
            QVERIFY(QFile::exists(
                engine + QStringLiteral("lr-ctrl-") + skin + QString::fromLatin1(ext)));
    }
}

QTEST_MAIN(TestSkins)
#include "tst_skins.moc"
