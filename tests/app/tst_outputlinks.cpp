/*
 * Checks that the program, run as a separate process through runProgram, never writes through a
 * symbolic link standing where "insert" or "export --out" put their output. initTestCase makes one
 * project from a generated picture, and every linkAtDestination row reuses it with fresh temporary
 * folders. Each row plants a link to a file or folder outside, records what is outside, runs the
 * command and then compares the exit code, the outside snapshot and whether the link was replaced
 * or kept. The lstat helpers look at the link itself rather than its target, which is how
 * replacement is told from writing through.
 */
#include "support/programrun.h"

#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

// Symbolic links where "insert" and "export --out" write: a link to a file is replaced by the
// new file, a linked folder below the chosen one is refused; nothing outside changes.
namespace {

// The page insertion starts a web engine: no display needed.
const QMap<QString, QString> Offscreen { { QStringLiteral("QT_QPA_PLATFORM"),
    QStringLiteral("offscreen") } };

// Returns the marker "<missing>" when the file can't be opened, so an absent path never compares
// equal to Page or Precious.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// lstat does not follow the link, so this is true for the link even when its target exists; a
// missing path gives false.
bool isLink(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Also lstat: a link pointing at a regular file gives false here, so a link that was left in place
// never passes as a replaced one.
bool isRegular(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// Paths of all files, hidden ones included, below root, made relative to root and sorted, so two
// snapshots compare equal whatever order the iterator visits them in.
QStringList allFiles(const QString &root)
{
    QStringList names;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(root).relativeFilePath(it.next()));
    names.sort();
    return names;
}

// The div with id "target" is what "insert --at #target" aims at.
const QByteArray Page = "<!DOCTYPE html>\n<html><head><title>Links</title></head>\n"
                        "<body><div id=\"target\">here</div></body></html>\n";
// Contents of the victim file; any change afterwards means output went through a link.
const QByteArray Precious = "precious, not ours\n";

} // namespace

class TestOutputLinks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void linkAtDestination_data();
    void linkAtDestination();
    void chosenFolderMayBeALink();

private:
    // Holds the picture and the project shared by every test function, for the lifetime of the
    // test object.
    QTemporaryDir m_dir;
    QString m_project;
};

// Saves a 64x36 PNG and runs "new" on it; a nonzero exit fails here and prints stderr, since every
// later test needs this project.
void TestOutputLinks::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString picture = m_dir.filePath(QStringLiteral("picture.png"));
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(QColor(214, 40, 40));
    QVERIFY(image.save(picture));
    m_project = m_dir.filePath(QStringLiteral("links.lumrp"));
    const Result r = runProgram({ QStringLiteral("new"), m_project, picture }, Offscreen);
    QVERIFY2(r.code == 0, qPrintable(r.err));
}

// link is relative to the write root, toFolder picks whether it points at the outside folder or at
// the victim file, and code is the expected exit status: 1 means the program must refuse.
void TestOutputLinks::linkAtDestination_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("link"); // below the page's or the output folder
    QTest::addColumn<bool>("toFolder");
    QTest::addColumn<int>("code");

    QTest::newRow("insert: backup") << "insert"
                                    << "page.html.bak" << false << 0;
    // A slider folder already on disk makes the new slider take the next free number, so a
    // link standing there is left alone rather than written through.
    QTest::newRow("insert: style sheet") << "insert"
                                         << "page_files/lumr_engine1/style.css" << false << 0;
    QTest::newRow("insert: engine folder") << "insert"
                                           << "page_files/lumr_engine1" << true << 0;
    // A linked folder below the write root, or the page itself being a link, must be refused
    // rather than replaced.
    QTest::newRow("insert: files folder") << "insert"
                                          << "page_files" << true << 1;
    QTest::newRow("insert: the page") << "insert"
                                      << "page.html" << false << 1;
    QTest::newRow("export: page") << "export"
                                  << "lumarail.html" << false << 0;
    QTest::newRow("export: style sheet") << "export"
                                         << "lumarail_files/lumr_engine1/style.css" << false << 0;
    QTest::newRow("export: picture") << "export"
                                     << "lumarail_files/lumr_images1/picture.png" << false << 0;
    QTest::newRow("export: pictures folder") << "export"
                                             << "lumarail_files/lumr_images1" << true << 1;
    QTest::newRow("export: files folder") << "export"
                                          << "lumarail_files" << true << 1;
}

// Each row gets its own site and outside folders, so no link or output leaks into the next row.
void TestOutputLinks::linkAtDestination()
{
    QFETCH(QString, command);
    QFETCH(QString, link);
    QFETCH(bool, toFolder);
    QFETCH(int, code);

    QTemporaryDir site;
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim.txt"));
    {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(Precious), Precious.size());
    }
    // insert writes beside the page in site, while export writes into site/out, the folder passed
    // to --out.
    const QString root
        = command == QLatin1String("insert") ? site.path() : site.filePath(QStringLiteral("out"));
    const QString page = site.filePath(QStringLiteral("page.html"));
    const QString linkPath = root + QLatin1Char('/') + link;
    // Creates the link's parent folders, e.g. site/page_files/lumr_engine1 for the insert
    // style-sheet row.
    QVERIFY(QDir().mkpath(QFileInfo(linkPath).absolutePath()));
    if (link == QLatin1String("page.html")) {
        // The page itself stands outside, reached through the link.
        QFile real(outside.filePath(QStringLiteral("real.html")));
        QVERIFY(real.open(QIODevice::WriteOnly));
        real.write(Page);
        real.close();
        QVERIFY(QFile::link(real.fileName(), page));
    } else {
        // Only insert needs a real page; export works from the project alone.
        if (command == QLatin1String("insert")) {
            QFile file(page);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(Page);
        }
        // Folder links point at the whole outside folder, so anything written through them would
        // show in the allFiles snapshot.
        QVERIFY(QFile::link(toFolder ? outside.path() : victim, linkPath));
    }
    const QStringList outsideBefore = allFiles(outside.path());

    const Result r = command == QLatin1String("insert")
        ? runProgram({ QStringLiteral("insert"), m_project, page, QStringLiteral("--at"),
                         QStringLiteral("#target") },
            Offscreen)
        : runProgram(
            { QStringLiteral("export"), m_project, QStringLiteral("--out"), root }, Offscreen);
    // The failure message carries both the actual code and stderr.
    QVERIFY2(r.code == code, qPrintable(QString::number(r.code) + QLatin1Char(' ') + r.err));

    // Nothing outside changed, whatever happened.
    QCOMPARE(contents(victim), Precious);
    QCOMPARE(allFiles(outside.path()), outsideBefore);
    // In the page row the real page must be untouched and the page path still a link.
    if (link == QLatin1String("page.html")) {
        QCOMPARE(contents(outside.filePath(QStringLiteral("real.html"))), Page);
        QVERIFY(isLink(page));
    }
    // For rows whose link is under lumr_engine1, success means the link stays,
    // lumr_engine2/style.css is a regular file and the page refers to lumr_engine2.
    if (code == 0 && link.startsWith(QLatin1String("page_files/lumr_engine1"))) {
        QVERIFY(isLink(linkPath));
        QVERIFY(isRegular(site.filePath(QStringLiteral("page_files/lumr_engine2/style.css"))));
        QVERIFY2(contents(page).contains("lumr_engine2"), contents(page).constData());
    } else if (code == 0) {
        // The link gave way to a file of the output's own.
        QVERIFY(isRegular(linkPath));
        // The replacement must not hold the victim's text; a .bak must hold the page as it was
        // before the insert.
        QVERIFY(contents(linkPath) != Precious);
        if (link.endsWith(QLatin1String(".bak")))
            QCOMPARE(contents(linkPath), Page);
    } else {
        // Refused, naming the link, which stays as it was.
        QVERIFY2(r.err.contains(linkPath), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("symbolic link")), qPrintable(r.err));
        QVERIFY(isLink(linkPath));
        if (command == QLatin1String("insert") && link != QLatin1String("page.html"))
            QCOMPARE(contents(page), Page);
    }
}

void TestOutputLinks::chosenFolderMayBeALink()
{
    // The folder the user names is taken as it is, also when it is a link.
    QTemporaryDir site;
    QTemporaryDir real;
    const QString out = site.filePath(QStringLiteral("out"));
    // Here out itself is the link; export must succeed and its page and style sheet must land as
    // regular files in real.
    QVERIFY(QFile::link(real.path(), out));
    const Result r = runProgram(
        { QStringLiteral("export"), m_project, QStringLiteral("--out"), out }, Offscreen);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(isRegular(real.filePath(QStringLiteral("lumarail.html"))));
    QVERIFY(isRegular(real.filePath(QStringLiteral("lumarail_files/lumr_engine1/style.css"))));
}

// No GUI application object is needed in the test process; the program under test gets the
// offscreen platform through Offscreen.
QTEST_GUILESS_MAIN(TestOutputLinks)
#include "tst_outputlinks.moc"
