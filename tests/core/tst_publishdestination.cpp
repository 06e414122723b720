/*
 * Data-driven Qt tests for two functions: publishDestination, which turns a user's publishing
 * choice into destination fields and a settings map, and publishedPreviewFile, which picks the
 * local file to open after publishing. Each _data method fills a table, and QtTest calls its
 * paired test method once per row. The destination test builds a PublishChoice and an optional map
 * of current project settings, calls the function, then checks each field and the exact map that
 * settings() returns. A null expected column means the key must not be written, so the project's
 * stored value for it stays as it was.
 */
#include "core/publishdestination.h"

#include <QTest>

using namespace Lumarail;

class TestPublishDestination : public QObject
{
    Q_OBJECT

private slots:
    void destination_data();
    void destination();
    void previewFile_data();
    void previewFile();
};

namespace {

const QString Default = QStringLiteral("/home/ann/Documents/Lumarail");

// QtTest requires each value to match its column's exact type, so a literal for a QVariant column
// passes through here to become a QString variant rather than a raw char pointer.
QVariant text(const char *value)
{
    return QVariant(QString::fromUtf8(value));
}

} // namespace

void TestPublishDestination::destination_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("defaultFolder");
    QTest::addColumn<int>("sliderNumber");
    // The project's "PublishIndex"; null: a project without publishing settings.
    QTest::addColumn<QVariant>("currentIndex");
    // Expected values; null: the method leaves the key as it is.
    QTest::addColumn<QVariant>("path");
    QTest::addColumn<QVariant>("publishIndex");
    QTest::addColumn<QVariant>("fileName");
    QTest::addColumn<QVariant>("suffix");

    // A null variant means either "no current settings" in the currentIndex column or "key left
    // alone" in the expected columns.
    const QVariant none;
    // A stored page name that no choice supplies, so a row shows whether the method keeps or
    // replaces it.
    const QVariant old = text("old.html");

    // For the file type, the folder and page name are joined into the file name, and the slider
    // number becomes the suffix.
    QTest::newRow("file: folder and page")
        << "file"
        << "/home/ann/site"
        << "show.html" << Default << 3 << old << text("/home/ann/site") << text("show.html")
        << text("/home/ann/site/show.html") << QVariant(3);
    // Trailing slashes are stripped before the join, so "site//" gives "/home/ann/site/show.html"
    // with one separator.
    QTest::newRow("file: trailing slashes go")
        << "file"
        << "/home/ann/site//"
        << "show.html" << Default << 3 << none << text("/home/ann/site") << text("show.html")
        << text("/home/ann/site/show.html") << QVariant(3);
    // The root folder is not stripped to empty, and joining it gives "/show.html" rather than
    // "//show.html".
    QTest::newRow("file: the root folder stays")
        << "file"
        << "/"
        << "show.html" << Default << 1 << old << text("/") << text("show.html")
        << text("/show.html") << QVariant(1);
    // An empty folder takes the default, and an empty page name becomes "index.html", giving
    // Default + "/index.html".
    QTest::newRow("file: no folder takes the default, no page name index.html")
        << "file"
        << ""
        << "" << Default << 2 << old << QVariant(Default) << text("index.html")
        << QVariant(Default + QStringLiteral("/index.html")) << QVariant(2);
    // With neither a folder nor a default, the path is empty and the file name is the bare page
    // name; a slider number of 0 writes no suffix, as in the next two rows.
    QTest::newRow("file: no folder and no default leaves it to be asked")
        << "file"
        << ""
        << "show.html"
        << "" << 0 << old << text("") << text("show.html") << text("show.html") << none;
    QTest::newRow("file: dots in folder and page names")
        << "file"
        << "/srv/my.site.v2"
        << "my.show.v2.html" << Default << 0 << old << text("/srv/my.site.v2")
        << text("my.show.v2.html") << text("/srv/my.site.v2/my.show.v2.html") << none;
    // A page name without an extension is accepted here and joined unchanged.
    QTest::newRow("file: page name without extension is kept for the checks to refuse")
        << "file"
        << "/srv/site"
        << "show" << Default << 0 << none << text("/srv/site") << text("show")
        << text("/srv/site/show") << none;

    // For ftp, the remote folder is kept exactly as typed, trailing slash included, and no page or
    // file name is written.
    QTest::newRow("ftp: remote folder as given")
        << "ftp"
        << "/www/show/"
        << "show.html" << Default << 4 << old << text("/www/show/") << none << none << QVariant(4);
    // An empty ftp folder stays empty rather than falling back to the local default.
    QTest::newRow("ftp: empty folder is the login folder, never the local default")
        << "ftp"
        << ""
        << "" << Default << 4 << none << text("") << none << none << QVariant(4);

    // For page, the location is a full file path split into folder and name; the chosen index is
    // ignored.
    QTest::newRow("page: folder and name of the page")
        << "page"
        << "/home/ann/web/host.html"
        << "ignored.html" << Default << 5 << old << text("/home/ann/web") << text("host.html")
        << text("/home/ann/web/host.html") << none;
    QTest::newRow("page: dots in the name")
        << "page"
        << "/home/ann/my.web/host.v2.htm"
        << "" << Default << 0 << old << text("/home/ann/my.web") << text("host.v2.htm")
        << text("/home/ann/my.web/host.v2.htm") << none;
    // A page in the root folder gets "/" as its path.
    QTest::newRow("page: in the root folder") << "page"
                                              << "/host.html"
                                              << "" << Default << 0 << old << text("/")
                                              << text("host.html") << text("/host.html") << none;
    // A bare page name gets the default folder as its path, but its file name stays bare.
    QTest::newRow("page: a bare name lies in the default folder")
        << "page"
        << "host.html"
        << "" << Default << 0 << old << QVariant(Default) << text("host.html") << text("host.html")
        << none;
    // A location ending in a slash has no name part, so the stored "old.html" is kept and the file
    // name keeps the trailing slash.
    QTest::newRow("page: no file name keeps the project's page name")
        << "page"
        << "/home/ann/web/"
        << "" << Default << 0 << old << text("/home/ann/web") << old << text("/home/ann/web/")
        << none;
    // With no name and no stored settings, the index falls back to the type's default page name,
    // and the file name is empty.
    QTest::newRow("page: no file name, no settings: the default page name")
        << "page"
        << ""
        << "" << Default << 0 << none << QVariant(Default)
        << QVariant(PublishType::defaultPublishIndex()) << text("") << none;

    // For joomla, the page is always "index.html", whatever name was chosen.
    QTest::newRow("joomla: the module's page is index.html")
        << "joomla"
        << "/home/ann/modules/"
        << "show.html" << Default << 6 << old << text("/home/ann/modules") << text("index.html")
        << text("/home/ann/modules/index.html") << QVariant(6);
    QTest::newRow("joomla: default folder")
        << "joomla"
        << ""
        << "" << Default << 0 << none << QVariant(Default) << text("index.html")
        << QVariant(Default + QStringLiteral("/index.html")) << none;

    // For wordpress, the suffix is the fixed wordpressSuffix value, not the slider number.
    QTest::newRow("wordpress: the plugin numbers the slider")
        << "wordpress"
        << "/home/ann/plugins/"
        << "show.html" << Default << 7 << old << text("/home/ann/plugins") << none << none
        << QVariant(PublishType::wordpressSuffix());
    // A slider number of 0 writes no suffix, so any stored suffix survives.
    QTest::newRow("wordpress: number kept when none is chosen")
        << "wordpress"
        << ""
        << "" << Default << 0 << none << QVariant(Default) << none << none << none;

    // For facebook, only PublishType is written.
    QTest::newRow("facebook: nothing local changes")
        << "facebook"
        << "/home/ann/site"
        << "show.html" << Default << 8 << old << none << none << none << none;
}

void TestPublishDestination::destination()
{
    QFETCH(QString, type);
    QFETCH(QString, location);
    QFETCH(QString, index);
    QFETCH(QString, defaultFolder);
    QFETCH(int, sliderNumber);
    QFETCH(QVariant, currentIndex);
    QFETCH(QVariant, path);
    QFETCH(QVariant, publishIndex);
    QFETCH(QVariant, fileName);
    QFETCH(QVariant, suffix);

    // The stored path and file name differ from every expected value, so a row would fail if the
    // method read them back instead of deriving its own.
    SettingsMap current;
    if (!currentIndex.isNull()) {
        current.insert(QStringLiteral("PublishIndex"), currentIndex);
        current.insert(QStringLiteral("PublishPath"), QStringLiteral("/somewhere/else"));
        current.insert(QStringLiteral("PublishFileName"), QStringLiteral("/somewhere/else/x.html"));
    }
    PublishChoice choice;
    choice.type = type;
    choice.location = location;
    choice.index = index;
    choice.defaultFolder = defaultFolder;
    choice.sliderNumber = sliderNumber;
    const PublishDestination to = publishDestination(choice, current);

    // The type is copied through in every row.
    QCOMPARE(to.type, type);
    QCOMPARE(to.path, path);
    QCOMPARE(to.index, publishIndex);
    QCOMPARE(to.fileName, fileName);
    QCOMPARE(to.suffix, suffix);

    // The map a caller sets holds exactly the keys the method writes.
    SettingsMap expected { { QStringLiteral("PublishType"), type } };
    if (!path.isNull())
        expected.insert(QStringLiteral("PublishPath"), path);
    if (!publishIndex.isNull())
        expected.insert(QStringLiteral("PublishIndex"), publishIndex);
    if (!fileName.isNull())
        expected.insert(QStringLiteral("PublishFileName"), fileName);
    if (!suffix.isNull())
        expected.insert(QStringLiteral("GallerySuffix"), suffix);
    // The map must equal the expected one key for key, so writing any extra key fails the row.
    QCOMPARE(to.settings(), expected);
}

void TestPublishDestination::previewFile_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("expected");
    // For file, the preview is an instruction page: "howto-" is prefixed to the page name in the
    // same folder.
    QTest::newRow("file: the instruction page") << "file"
                                                << "/home/ann/site"
                                                << "/home/ann/site/show.html"
                                                << "/home/ann/site/howto-show.html";
    // In the root folder this gives "/howto-show.html".
    QTest::newRow("file in the root folder") << "file"
                                             << "/"
                                             << "/show.html"
                                             << "/howto-show.html";
    // For page, the preview is the published page itself.
    QTest::newRow("page: the user's page") << "page"
                                           << "/home/ann/web"
                                           << "/home/ann/web/host.html"
                                           << "/home/ann/web/host.html";
    // For ftp, joomla, wordpress and facebook the result is empty, even when a local file name is
    // set, as in the joomla row.
    QTest::newRow("ftp: nothing local") << "ftp"
                                        << "/www"
                                        << ""
                                        << "";
    QTest::newRow("joomla: nothing to open") << "joomla"
                                             << "/m"
                                             << "/m/index.html"
                                             << "";
    QTest::newRow("wordpress: nothing to open") << "wordpress"
                                                << "/p"
                                                << ""
                                                << "";
    QTest::newRow("facebook: the service shows it") << "facebook"
                                                    << "/p"
                                                    << ""
                                                    << "";
}

void TestPublishDestination::previewFile()
{
    QFETCH(QString, type);
    QFETCH(QString, path);
    QFETCH(QString, fileName);
    QFETCH(QString, expected);
    const SettingsMap settings { { QStringLiteral("PublishType"), type },
        { QStringLiteral("PublishPath"), path },
        { QStringLiteral("PublishIndex"), QStringLiteral("show.html") },
        { QStringLiteral("PublishFileName"), fileName } };
    QCOMPARE(publishedPreviewFile(settings), expected);
}

// The test runs without a GUI application; the moc include is needed because the Q_OBJECT class is
// declared in this source file.
QTEST_GUILESS_MAIN(TestPublishDestination)
#include "tst_publishdestination.moc"
