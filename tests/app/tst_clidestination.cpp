/*
 * Checks where "lumarail export" writes a folder export, and which page its instruction page links
 * to, when the project holds PublishPath and PublishFileName values. initTestCase makes one
 * picture in a temporary folder. For each data row, folderExport builds a project with the "new"
 * command and writes the two publish elements into its XML as text. It then runs "export" with or
 * without --out and checks the path printed on standard output, the page itself and the "howto-"
 * page beside it.
 */
#include "support/programrun.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

// Where "lumarail export" puts a folder export and what its pages say about it, for projects
// whose publishing settings came from the desktop program.
class TestCliDestination : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void folderExport_data();
    void folderExport();

private:
    // Holds the picture and every project; each "@" in the data rows becomes this folder's path.
    QTemporaryDir m_dir;
    QString m_picture;
};

namespace {

// Returns an empty string when the file cannot be opened, so an unreadable page and an empty one
// look alike to the checks.
QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Truncate drops any longer old text, and success needs every UTF-8 byte to be written.
bool writeText(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

void TestCliDestination::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_picture = m_dir.filePath(QStringLiteral("slide.png"));
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 160));
    QVERIFY(image.save(m_picture));
}

void TestCliDestination::folderExport_data()
{
    // Folders below the test's own folder ("@" stands for it).
    QTest::addColumn<QString>("projectPath");
    // An empty value leaves the PublishFileName element empty in the project.
    QTest::addColumn<QString>("projectFileName");
    QTest::addColumn<QString>("out"); // empty: no --out
    QTest::addColumn<QString>("page");

    // With root /tmp/x the project names /tmp/x/old/lumarail.html, yet --out /tmp/x/site/ must win
    // and /tmp/x/site/lumarail.html be printed.
    QTest::newRow("--out replaces the page the project last published") << "@/old"
                                                                        << "@/old/lumarail.html"
                                                                        << "@/site/"
                                                                        << "@/site/lumarail.html";
    // The trailing slash in PublishPath must not produce a doubled slash in the printed page path.
    QTest::newRow("the project's folder, with a trailing slash") << "@/own/"
                                                                 << ""
                                                                 << ""
                                                                 << "@/own/lumarail.html";
    QTest::newRow("the project's folder and page") << "@/kept"
                                                   << "@/kept/lumarail.html"
                                                   << ""
                                                   << "@/kept/lumarail.html";
}

void TestCliDestination::folderExport()
{
    QFETCH(QString, projectPath);
    QFETCH(QString, projectFileName);
    QFETCH(QString, out);
    QFETCH(QString, page);
    const QString root = m_dir.path();
    // An empty column stays empty, so the "no --out" and "no file name" cases survive the
    // substitution.
    for (QString *text : { &projectPath, &projectFileName, &out, &page })
        text->replace(QLatin1Char('@'), root);

    // The project file is named after the first 12 characters of the row's data tag.
    const QString project = m_dir.filePath(
        QString::fromLatin1(QTest::currentDataTag()).left(12) + QStringLiteral(".lumrp"));
    const Result made = runProgram({ QStringLiteral("new"), project, m_picture });
    QVERIFY2(made.code == 0, qPrintable(made.err));
    // A project saved by the desktop program names the folder and the page it published to.
    QString xml = readText(project);
    // The fresh project must contain this exact empty element; without the check the replace below
    // could silently do nothing.
    const QString empty = QStringLiteral("<PublishPath></PublishPath>");
    QVERIFY(xml.contains(empty));
    xml.replace(empty,
        QStringLiteral("<PublishPath>%1</PublishPath><PublishFileName>%2</PublishFileName>")
            .arg(projectPath, projectFileName));
    QVERIFY(writeText(project, xml));

    // Only the first row adds --out.
    QStringList args { QStringLiteral("export"), project };
    if (!out.isEmpty())
        args << QStringLiteral("--out") << out;
    const Result r = runProgram(args);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The program prints the written page's path; trimmed() drops the line break after it.
    QCOMPARE(r.out.trimmed(), page);
    QVERIFY(QFileInfo(page).isFile());

    // The instruction page beside it names the page that was written, not an older one.
    const QString howto = readText(
        QFileInfo(page).absolutePath() + QStringLiteral("/howto-") + QFileInfo(page).fileName());
    QVERIFY(!howto.isEmpty());
    QVERIFY2(howto.contains(QStringLiteral("href=\"file://%1\"").arg(page)), qPrintable(page));
    // In the first row the project's old page /tmp/x/old/lumarail.html must not appear at all; the
    // third row is skipped because the project's page is the written one.
    if (!projectFileName.isEmpty() && projectFileName != page)
        QVERIFY(!howto.contains(projectFileName));
}

QTEST_GUILESS_MAIN(TestCliDestination)
#include "tst_clidestination.moc"
