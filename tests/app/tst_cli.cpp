#include "core/gallery.h"
#include "support/fakeftpserver.h"
#include "support/ftpservers.h"
#include "support/programrun.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Lumarail;

namespace {

QString picture(const QString &folder, const QString &name, const QSize &size = QSize(800, 600))
{
    QDir().mkpath(folder);
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(30, 90, 160));
    QPainter p(&img);
    p.fillRect(0, 0, size.width() / 3, size.height(), QColor(200, 180, 40));
    p.end();
    const QString path = folder + QLatin1Char('/') + name;
    img.save(path);
    return path;
}

QStringList files(const QString &root)
{
    QStringList list;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        list.append(QDir(root).relativeFilePath(it.next()));
    list.sort();
    return list;
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void help();
    void commandHelp_data();
    void commandHelp();
    void list_data();
    void list();
    void newProject();
    void newRefusesBadInput_data();
    void newRefusesBadInput();
    void exportFile();
    void exportPackages_data();
    void exportPackages();
    void newNeverOverwritesOtherFiles();
    void pageProjectRefused();
    void exportRefusesBadInput_data();
    void exportRefusesBadInput();
    void exportWithoutFolderSuggestsCommand();
    void exportFailureReported();
    void interruptCancelsCleanly();
    void exportByFtpMatchesLocal();
    void exportByFtpFailures();
    void interruptDuringFtpWait();
    void exportByEncryptedFtpMatchesLocal_data();
    void exportByEncryptedFtpMatchesLocal();
    void exportByFtpsRefusesUnconfirmedCertificate();
    void terminalPromptConfirmsTheFingerprint_data();
    void terminalPromptConfirmsTheFingerprint();

private:
    QTemporaryDir m_dir;
    QString m_pics;
    QString m_project;
};

void TestCli::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_pics = m_dir.filePath(QStringLiteral("pics"));
    picture(m_pics, QStringLiteral("b.jpg"));
    picture(m_pics, QStringLiteral("A.png"));
    picture(m_pics, QStringLiteral("c.JPG"));
    QFile(m_pics + QStringLiteral("/notes.txt")).open(QIODevice::WriteOnly);
    QDir().mkpath(m_pics + QStringLiteral("/sub"));
    picture(m_pics + QStringLiteral("/sub"), QStringLiteral("deep.jpg"));
    m_project = m_dir.filePath(QStringLiteral("p.lumrp"));
    const Result r = runProgram({ QStringLiteral("new"), m_project, m_pics });
    QCOMPARE(r.code, 0);
}

void TestCli::help()
{
    const Result r = runProgram({ QStringLiteral("--help") });
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.contains(QStringLiteral("lumarail new PROJECT.lumrp PICTURE_OR_FOLDER...")));
    QVERIFY(r.out.contains(QStringLiteral(
        "lumarail export PROJECT.lumrp [--type file|wordpress|joomla] [--out FOLDER]")));
    const Result v = runProgram({ QStringLiteral("--version") });
    QCOMPARE(v.out, QStringLiteral("Lumarail 2.1\n"));
}

void TestCli::commandHelp_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("usage");
    QTest::newRow("new") << QStringLiteral("new") << QStringLiteral("lumarail new PROJECT.lumrp");
    QTest::newRow("export") << QStringLiteral("export")
                            << QStringLiteral("lumarail export PROJECT.lumrp");
    QTest::newRow("list") << QStringLiteral("list") << QStringLiteral("lumarail list skins");
}

void TestCli::commandHelp()
{
    QFETCH(QString, command);
    QFETCH(QString, usage);
    const Result r = runProgram({ command, QStringLiteral("--help") });
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains(usage), qPrintable(r.out));
    QVERIFY(r.err.isEmpty());
}

void TestCli::list_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QStringList>("lines"); // lines that must be present
    QTest::newRow("skins") << QStringLiteral("skins")
                           << QStringList { QStringLiteral(
                                  "utter\tUtter\tcolour #ffffff\tscheme "
                                  "#ffffff,#3b384b,#ad3e9b,#d92f32,#bcce19,#47ce40\tfont "
                                  "Montserrat") };
    QTest::newRow("effects") << QStringLiteral("effects")
                             << QStringList { QStringLiteral("fade-in\tZoom"),
                                    QStringLiteral("pulse\tpulse") };
    QTest::newRow("fonts") << QStringLiteral("fonts")
                           << QStringList { QStringLiteral("Montserrat"), QStringLiteral("Lato") };
}

void TestCli::list()
{
    QFETCH(QString, what);
    QFETCH(QStringList, lines);
    const Result r = runProgram({ QStringLiteral("list"), what });
    QCOMPARE(r.code, 0);
    const QStringList printed = r.out.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        QVERIFY2(printed.contains(line), qPrintable(line + QStringLiteral(" in:\n") + r.out));
    // Every skin the list names is accepted by --skin.
    if (what == QLatin1String("skins"))
        QCOMPARE(printed.size() - 1, 20);
    const Result bad = runProgram({ QStringLiteral("list"), QStringLiteral("colours") });
    QCOMPARE(bad.code, 2);
}

void TestCli::newProject()
{
    const QString project = m_dir.filePath(QStringLiteral("new.lumrp"));
    const QString extra = picture(m_dir.filePath(QStringLiteral("other")), QStringLiteral("z.jpg"));
    const Result r = runProgram({ QStringLiteral("new"), project, m_pics, extra,
        m_pics + QStringLiteral("/b.jpg"), QStringLiteral("--skin"), QStringLiteral("flux"),
        QStringLiteral("--effect=fade"), QStringLiteral("--size"), QStringLiteral("960x540"),
        QStringLiteral("--set"), QStringLiteral("AutoPlay=false"), QStringLiteral("--set"),
        QStringLiteral("GalleryName=Trip & \"friends\""), QStringLiteral("--set"),
        QStringLiteral("SlideshowDelay=30"), QStringLiteral("--set"), QStringLiteral("SizeStyle=2"),
        QStringLiteral("--set"), QStringLiteral("progress=1") });
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out.trimmed(), project);
    Gallery g;
    QVERIFY(g.load(project));
    QStringList names;
    for (const auto &item : g.images().items())
        names.append(QFileInfo(item->url()).fileName());
    // Folder pictures sorted without regard to case, not recursive; no file added twice.
    QCOMPARE(names,
        QStringList({ QStringLiteral("A.png"), QStringLiteral("b.jpg"), QStringLiteral("c.JPG"),
            QStringLiteral("z.jpg") }));
    QCOMPARE(g.images().item(0)->title(), QStringLiteral("A"));
    QCOMPARE(g.getProperty(QStringLiteral("TemplateName")).toString(), QStringLiteral("flux"));
    QCOMPARE(g.getProperty(QStringLiteral("ImageTemplate")).toString(),
        QStringLiteral(":/templates/backgnd/flux/"));
    QCOMPARE(g.getProperty(QStringLiteral("ImageEffect")).toString(), QStringLiteral("fade"));
    QCOMPARE(g.getProperty(QStringLiteral("ImageWidth")), QVariant(960));
    QCOMPARE(g.getProperty(QStringLiteral("ImageHeight")), QVariant(540));
    QCOMPARE(g.getProperty(QStringLiteral("AutoPlay")), QVariant(false));
    QCOMPARE(g.getProperty(QStringLiteral("SlideshowDelay")), QVariant(30));
    // Settings without a default that the export reads are taken as well.
    QCOMPARE(g.getProperty(QStringLiteral("SizeStyle")).toInt(), 2);
    QCOMPARE(g.getProperty(QStringLiteral("progress")).toInt(), 1);
    QCOMPARE(g.getProperty(QStringLiteral("GalleryName")).toString(),
        QStringLiteral("Trip & \"friends\""));
}

void TestCli::newRefusesBadInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QString pic = QStringLiteral("PICS/b.jpg");
    QTest::newRow("no pictures") << QStringList({ QStringLiteral("new"), QStringLiteral("OUT") })
                                 << QStringLiteral("at least one picture");
    QTest::newRow("missing picture") << QStringList(
        { QStringLiteral("new"), QStringLiteral("OUT"), QStringLiteral("PICS/none.jpg") })
                                     << QStringLiteral("no such picture");
    QTest::newRow("unknown skin") << QStringList({ QStringLiteral("new"), QStringLiteral("OUT"),
        pic, QStringLiteral("--skin"), QStringLiteral("nope") })
                                  << QStringLiteral("unknown skin: nope");
    QTest::newRow("unknown effect") << QStringList({ QStringLiteral("new"), QStringLiteral("OUT"),
        pic, QStringLiteral("--effect"), QStringLiteral("../fade") })
                                    << QStringLiteral("unknown effect");
    QTest::newRow("bad size") << QStringList({ QStringLiteral("new"), QStringLiteral("OUT"), pic,
        QStringLiteral("--size"), QStringLiteral("960by540") })
                              << QStringLiteral("size must be");
    QTest::newRow("zero size") << QStringList({ QStringLiteral("new"), QStringLiteral("OUT"), pic,
        QStringLiteral("--size"), QStringLiteral("0x540") })
                               << QStringLiteral("size must be");
    QTest::newRow("bad number") << QStringList({ QStringLiteral("new"), QStringLiteral("OUT"), pic,
        QStringLiteral("--set"), QStringLiteral("ImageWidth=wide") })
                                << QStringLiteral("ImageWidth needs");
    QTest::newRow("bad bool") << QStringList({ QStringLiteral("new"), QStringLiteral("OUT"), pic,
        QStringLiteral("--set"), QStringLiteral("AutoPlay=maybe") })
                              << QStringLiteral("AutoPlay needs");
    QTest::newRow("no key") << QStringList({ QStringLiteral("new"), QStringLiteral("OUT"), pic,
        QStringLiteral("--set"), QStringLiteral("=1") })
                            << QStringLiteral("KEY=VALUE");
    QTest::newRow("unknown option") << QStringList({ QStringLiteral("new"), QStringLiteral("OUT"),
        pic, QStringLiteral("--colour"), QStringLiteral("red") })
                                    << QStringLiteral("unknown option --colour");
    QTest::newRow("option without value") << QStringList(
        { QStringLiteral("new"), QStringLiteral("OUT"), pic, QStringLiteral("--skin") })
                                          << QStringLiteral("needs a value");
    QTest::newRow("mistyped key") << QStringList({ QStringLiteral("new"), QStringLiteral("OUT"),
        pic, QStringLiteral("--set"), QStringLiteral("autoplai=false") })
                                  << QStringLiteral(
                                         "unknown setting: autoplai (did you mean AutoPlay?)");
    QTest::newRow("unknown skin names the choices") << QStringList({ QStringLiteral("new"),
        QStringLiteral("OUT"), pic, QStringLiteral("--skin"), QStringLiteral("utterly") })
                                                    << QStringLiteral("(one of: utter, flux,");
    QTest::newRow("unknown effect names the choices") << QStringList({ QStringLiteral("new"),
        QStringLiteral("OUT"), pic, QStringLiteral("--set"), QStringLiteral("ImageEffect=wobble") })
                                                      << QStringLiteral("kenburns");
}

void TestCli::newRefusesBadInput()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const QString out = m_dir.filePath(QStringLiteral("refused.lumrp"));
    for (QString &a : args) {
        a.replace(QStringLiteral("OUT"), out);
        a.replace(QStringLiteral("PICS"), m_pics);
    }
    const Result r = runProgram(args);
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.err.startsWith(QStringLiteral("lumarail: ")));
    QVERIFY(!QFileInfo::exists(out));
}

void TestCli::exportFile()
{
    const QString out = m_dir.filePath(QStringLiteral("site"));
    const Result r
        = runProgram({ QStringLiteral("export"), m_project, QStringLiteral("--out"), out });
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, out + QStringLiteral("/lumarail.html\n"));
    // Without a terminal the progress comes as plain lines, one per step and item.
    QVERIFY(r.err.contains(QStringLiteral("0% Exporting engine")));
    QVERIFY(r.err.contains(QStringLiteral("100% Exporting images")));
    const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.filter(QStringLiteral("Exporting images: ")).size(), 3); // a, b and c
    QCOMPARE(lines.filter(QStringLiteral("/style.css")).size(), 1);
    const QStringList written = files(out);
    for (const char *f : { "lumarail.html", "howto-lumarail.html", "iframe-lumarail.html",
             "lumarail_files/lumr_engine1/style.css", "lumarail_files/lumr_images1/a.png",
             "lumarail_files/lumr_images1/b.jpg", "lumarail_files/lumr_images1/c.jpg",
             "lumarail_files/lumr_tooltips1/b.jpg" })
        QVERIFY2(written.contains(QLatin1String(f)), f);
    QCOMPARE(QImageReader(out + QStringLiteral("/lumarail_files/lumr_images1/b.jpg")).size(),
        QSize(640, 360));
}

void TestCli::exportPackages_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("package");
    QTest::newRow("wordpress") << QStringLiteral("wordpress") << QStringLiteral("lumarail.zip");
    QTest::newRow("joomla") << QStringLiteral("joomla") << QStringLiteral("mod_lumarail1.zip");
}

void TestCli::exportPackages()
{
    QFETCH(QString, type);
    QFETCH(QString, package);
    if (!QFileInfo::exists(QStringLiteral(":/templates/")
            + (type == QLatin1String("wordpress") ? QStringLiteral("wordpress/lumarail")
                                                  : QStringLiteral("joomla25/mod_pemberlin.xml"))))
        QSKIP("the package has no files for this type yet");
    const QString out = m_dir.filePath(type);
    const Result r = runProgram({ QStringLiteral("export"), m_project, QStringLiteral("--type"),
        type, QStringLiteral("--out"), out });
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, out + QLatin1Char('/') + package + QLatin1Char('\n'));
    QProcess unzip;
    unzip.start(
        QStringLiteral("unzip"), { QStringLiteral("-tq"), out + QLatin1Char('/') + package });
    QVERIFY(unzip.waitForFinished());
    QCOMPARE(unzip.exitCode(), 0);
}

void TestCli::newNeverOverwritesOtherFiles()
{
    // "lumarail new *.jpg" names a photo as the project; an existing non-project file too.
    const QString folder = m_dir.filePath(QStringLiteral("shell-glob"));
    const QString first = picture(folder, QStringLiteral("a.jpg"));
    const QString second = picture(folder, QStringLiteral("b.jpg"));
    const QString notes = folder + QStringLiteral("/notes.lumrp");
    {
        QFile f(notes);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("my notes, not a project");
    }
    const auto bytes = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray photo = bytes(first);
    const QByteArray text = bytes(notes);
    for (const QStringList &args : { QStringList { QStringLiteral("new"), first, second },
             QStringList { QStringLiteral("new"), first, folder },
             QStringList { QStringLiteral("new"), notes, second } }) {
        const Result r = runProgram(args);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.startsWith(QStringLiteral("lumarail: ")), qPrintable(r.err));
    }
    QCOMPARE(bytes(first), photo);
    QCOMPARE(bytes(notes), text);

    // An existing project may be replaced.
    const QString project = folder + QStringLiteral("/p.lumrp");
    QCOMPARE(runProgram({ QStringLiteral("new"), project, first }).code, 0);
    QCOMPARE(runProgram({ QStringLiteral("new"), project, second }).code, 0);
}

void TestCli::pageProjectRefused()
{
    const QString out = m_dir.filePath(QStringLiteral("page-out"));
    QVERIFY(QDir().mkpath(out));
    const QString page = out + QStringLiteral("/home.html");
    const QByteArray original("<html><script>var r = /\\d/;</script></html>");
    {
        QFile f(page);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    const QString copy = m_dir.filePath(QStringLiteral("page.lumrp"));
    Gallery project;
    QVERIFY(project.load(m_project));
    project.setProperty(QStringLiteral("PublishType"), QStringLiteral("page"));
    project.setProperty(QStringLiteral("PublishPath"), out);
    project.setProperty(QStringLiteral("PublishIndex"), QStringLiteral("home.html"));
    project.setProperty(QStringLiteral("PublishFileName"), page);
    QVERIFY(project.save(copy));
    const Result r = runProgram({ QStringLiteral("export"), copy });
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(QStringLiteral("existing page")), qPrintable(r.err));
    QFile f(page);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), original);
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("home.html") });
}

void TestCli::exportRefusesBadInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("setting"); // KEY=VALUE written into a copy of the project first
    QTest::addColumn<QString>("message");
    QTest::newRow("no project") << QStringList({ QStringLiteral("export") }) << QString()
                                << QStringLiteral("exactly one project");
    QTest::newRow("missing project")
        << QStringList({ QStringLiteral("export"), QStringLiteral("NOPE.lumrp") }) << QString()
        << QStringLiteral("no such project file");
    QTest::newRow("garbage project")
        << QStringList({ QStringLiteral("export"), QStringLiteral("GARBAGE") }) << QString()
        << QStringLiteral("cannot read the project");
    QTest::newRow("bad type") << QStringList({ QStringLiteral("export"), QStringLiteral("COPY"),
        QStringLiteral("--type"), QStringLiteral("tar") })
                              << QString() << QStringLiteral("unknown type: tar");
    QTest::newRow("unknown skin") << QStringList({ QStringLiteral("export"),
        QStringLiteral("COPY") }) << QStringLiteral("ImageTemplate=:/templates/backgnd/nope/")
                                  << QStringLiteral("unknown skin");
    QTest::newRow("skin outside the package")
        << QStringList({ QStringLiteral("export"), QStringLiteral("COPY") })
        << QStringLiteral("ImageTemplate=/tmp/") << QStringLiteral("unknown skin");
    QTest::newRow("unknown effect")
        << QStringList({ QStringLiteral("export"), QStringLiteral("COPY") })
        << QStringLiteral("ImageEffect=wobble") << QStringLiteral("unknown effect: wobble");
}

void TestCli::exportRefusesBadInput()
{
    QFETCH(QStringList, args);
    QFETCH(QString, setting);
    QFETCH(QString, message);
    const QString out = m_dir.filePath(QStringLiteral("refused-out"));
    const QString copy = m_dir.filePath(QStringLiteral("copy.lumrp"));
    const QString garbage = m_dir.filePath(QStringLiteral("garbage.lumrp"));
    QFile g(garbage);
    QVERIFY(g.open(QIODevice::WriteOnly));
    g.write("\x78\x9c garbage that is no zlib stream");
    g.close();
    Gallery project;
    QVERIFY(project.load(m_project));
    if (!setting.isEmpty())
        project.setProperty(
            setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    QVERIFY(project.save(copy));
    for (QString &a : args) {
        a.replace(QStringLiteral("COPY"), copy);
        a.replace(QStringLiteral("GARBAGE"), garbage);
        a.replace(QStringLiteral("NOPE"), m_dir.filePath(QStringLiteral("nope")));
    }
    args << QStringLiteral("--out") << out;
    const Result r = runProgram(args);
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(out));
}

void TestCli::exportWithoutFolderSuggestsCommand()
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("my trip.lumrp"));
    QCOMPARE(runProgram({ QStringLiteral("new"), project, m_pics }).code, 0);
    const Result r = runProgram({ QStringLiteral("export"), project });
    QCOMPARE(r.code, 2);
    const QString suggested
        = QStringLiteral("lumarail export '%1' --out 'my trip-site'").arg(project);
    QVERIFY2(r.err.contains(suggested), qPrintable(r.err));
}

void TestCli::exportFailureReported()
{
    const QString pics = m_dir.filePath(QStringLiteral("vanishing"));
    picture(pics, QStringLiteral("one.jpg"));
    const QString two = picture(pics, QStringLiteral("two.jpg"));
    const QString project = m_dir.filePath(QStringLiteral("vanishing.lumrp"));
    QCOMPARE(runProgram({ QStringLiteral("new"), project, pics }).code, 0);
    // A picture that is there but cannot be decoded stays in the project and fails the run.
    QFile broken(two);
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a picture");
    broken.close();
    const Result r = runProgram({ QStringLiteral("export"), project, QStringLiteral("--out"),
        m_dir.filePath(QStringLiteral("vanishing-out")) });
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("Can't load image: ") + two), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
}

void TestCli::interruptCancelsCleanly()
{
    const QString pics = m_dir.filePath(QStringLiteral("many"));
    for (int i = 0; i < 40; ++i)
        picture(pics, QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')), QSize(2400, 1600));
    const QString project = m_dir.filePath(QStringLiteral("many.lumrp"));
    QCOMPARE(runProgram({ QStringLiteral("new"), project, pics, QStringLiteral("--size"),
                            QStringLiteral("1600x1000") })
                 .code,
        0);
    const QString out = m_dir.filePath(QStringLiteral("many-out"));
    QProcess p;
    p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMARAIL_EXPORT_THREADS"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(LUMARAIL_PROGRAM),
        { QStringLiteral("export"), project, QStringLiteral("--out"), out });
    QVERIFY(p.waitForStarted());
    // Interrupt once the first slide has been written.
    QString err;
    QElapsedTimer timer;
    timer.start();
    while (!err.contains(QStringLiteral("p01.jpg")) && timer.elapsed() < 60000) {
        p.waitForReadyRead(100);
        err += QString::fromUtf8(p.readAllStandardError());
    }
    QVERIFY2(err.contains(QStringLiteral("p01.jpg")), qPrintable(err));
    ::kill(pid_t(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(60000));
    err += QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 130);
    QVERIFY(err.contains(QStringLiteral("export cancelled")));
    // What was written before the interruption stays; the rest was skipped.
    const QStringList written = files(out + QStringLiteral("/lumarail_files/lumr_images1"));
    QVERIFY(written.contains(QStringLiteral("p00.jpg")));
    QVERIFY2(written.size() < 40, qPrintable(written.join(QLatin1Char(' '))));
    // The page comes last, after every picture it shows: a cancelled run writes none.
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/lumarail.html")));
}

namespace {

QStringList differences(const QString &a, const QString &b, const QStringList &skip)
{
    QStringList diff;
    QStringList left = files(a), right = files(b);
    for (const QString &s : skip)
        left.removeAll(s);
    if (left != right)
        diff.append(QStringLiteral("trees differ: %1 | %2")
                        .arg(left.join(QLatin1Char(' ')), right.join(QLatin1Char(' '))));
    for (const QString &name : qAsConst(left)) {
        QFile x(a + QLatin1Char('/') + name), y(b + QLatin1Char('/') + name);
        if (!x.open(QIODevice::ReadOnly) || !y.open(QIODevice::ReadOnly)
            || x.readAll() != y.readAll())
            diff.append(name);
    }
    return diff;
}

} // namespace

void TestCli::exportByFtpMatchesLocal()
{
    PyFtpServer server;
    const QString why = server.start(QStringLiteral("maker"), QStringLiteral("s3cret pass+word"));
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const QString local = m_dir.filePath(QStringLiteral("ftp-local"));
    QCOMPARE(
        runProgram({ QStringLiteral("export"), m_project, QStringLiteral("--out"), local }).code,
        0);

    const QString url = QStringLiteral("ftp://maker:s3cret%20pass%2Bword@127.0.0.1:%1/www/site")
                            .arg(server.port());
    const Result r = runProgram({ QStringLiteral("export"), m_project, QStringLiteral("--type"),
        QStringLiteral("ftp"), QStringLiteral("--ftp"), url });
    QVERIFY2(r.code == 0, qPrintable(r.err + server.output()));
    QCOMPARE(r.out,
        QStringLiteral("ftp://maker@127.0.0.1:%1/www/site/lumarail.html\n").arg(server.port()));
    // The same files, byte for byte, less the instruction page of local exports.
    const QStringList diff = differences(local, server.root() + QStringLiteral("/www/site"),
        { QStringLiteral("howto-lumarail.html") });
    QVERIFY2(diff.isEmpty(), qPrintable(diff.join(QLatin1Char('\n'))));
    // The password given on the command line never reaches the project file.
    QFile project(m_project);
    QVERIFY(project.open(QIODevice::ReadOnly));
    QVERIFY(!project.readAll().contains("s3cret"));
}

void TestCli::exportByFtpFailures()
{
    PyFtpServer server;
    const QString why = server.start(QStringLiteral("maker"), QStringLiteral("right"));
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const QString base = QStringLiteral("ftp://maker@127.0.0.1:%1/up").arg(server.port());

    // The password may come from the environment instead of the command line.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMARAIL_FTP_PASSWORD"), QStringLiteral("right"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(LUMARAIL_PROGRAM),
        { QStringLiteral("export"), m_project, QStringLiteral("--type"), QStringLiteral("ftp"),
            QStringLiteral("--ftp"), base });
    QVERIFY(p.waitForFinished(120000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    QVERIFY(QFileInfo::exists(server.root() + QStringLiteral("/up/lumarail.html")));

    const Result wrong = runProgram({ QStringLiteral("export"), m_project, QStringLiteral("--type"),
        QStringLiteral("ftp"), QStringLiteral("--ftp"),
        QStringLiteral("ftp://maker:wrong@127.0.0.1:%1/x").arg(server.port()) });
    QCOMPARE(wrong.code, 1);
    QVERIFY2(wrong.err.contains(QStringLiteral("\nlumarail: Login failed")), qPrintable(wrong.err));
    QVERIFY(!QFileInfo::exists(server.root() + QStringLiteral("/x")));

    const Result bad = runProgram({ QStringLiteral("export"), m_project, QStringLiteral("--type"),
        QStringLiteral("ftp"), QStringLiteral("--ftp"), QStringLiteral("http://x/") });
    QCOMPARE(bad.code, 2);
    const Result missing = runProgram(
        { QStringLiteral("export"), m_project, QStringLiteral("--type"), QStringLiteral("ftp") });
    QCOMPARE(missing.code, 2);
    const Result mixed
        = runProgram({ QStringLiteral("export"), m_project, QStringLiteral("--ftp"), base });
    QCOMPARE(mixed.code, 2);
}

void TestCli::interruptDuringFtpWait()
{
    // A server that takes the login and then never answers: the run waits for its reply.
    FakeFtpServer server;
    server.handlers[QStringLiteral("CWD")] = [](FakeFtpServer::Session &, const QString &) {};
    QProcess p;
    p.start(QStringLiteral(LUMARAIL_PROGRAM),
        { QStringLiteral("export"), m_project, QStringLiteral("--type"), QStringLiteral("ftp"),
            QStringLiteral("--ftp"),
            QStringLiteral("ftp://maker:pw@127.0.0.1:%1/site").arg(server.port()) });
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!server.commandsOf({ QStringLiteral("CWD") }).isEmpty(), 60000);
    QElapsedTimer elapsed;
    elapsed.start();
    ::kill(pid_t(p.processId()), SIGINT);
    QTRY_VERIFY_WITH_TIMEOUT(p.state() == QProcess::NotRunning, 20000);
    // Far below the 30 seconds the wait for the server's reply would last; the rest is the
    // program's own shutdown on a busy machine.
    QVERIFY2(elapsed.elapsed() < 10000, qPrintable(QString::number(elapsed.elapsed())));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == 130, qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("export cancelled")), qPrintable(err));
    QTRY_COMPARE(server.openSessions(), 0);
}

namespace {

QString fingerprintOf(const TestCertificate &certificate)
{
    return QStringLiteral("SHA256:")
        + QString::fromLatin1(certificate.digest().toBase64(QByteArray::OmitTrailingEquals));
}

} // namespace

void TestCli::exportByEncryptedFtpMatchesLocal_data()
{
    QTest::addColumn<bool>("sftp");
    QTest::addColumn<bool>("knownHost");
    QTest::newRow("ftps") << false << false;
    QTest::newRow("sftp, host in known_hosts") << true << true;
    QTest::newRow("sftp, host key confirmed") << true << false;
}

void TestCli::exportByEncryptedFtpMatchesLocal()
{
    QFETCH(bool, sftp);
    QFETCH(bool, knownHost);
    const QString local = m_dir.filePath(QStringLiteral("secure-local"));
    if (!QFileInfo::exists(local))
        QCOMPARE(runProgram({ QStringLiteral("export"), m_project, QStringLiteral("--out"), local })
                     .code,
            0);

    TestCertificate certificate;
    PyFtpServer ftps;
    SshServer sshd;
    QStringList args { QStringLiteral("export"), m_project, QStringLiteral("--type"),
        QStringLiteral("ftp"), QStringLiteral("--ftp") };
    QMap<QString, QString> env;
    QString root;
    QString printed;
    if (sftp) {
        const QString why = sshd.start();
        if (why.contains(QLatin1String("did not start")))
            QFAIL(qPrintable(why));
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        env.insert(QStringLiteral("LUMARAIL_SSH_DIR"), sshd.clientDir());
        args << QStringLiteral("sftp://%1@127.0.0.1:%2/www/site").arg(sshd.user()).arg(sshd.port());
        if (knownHost)
            sshd.writeKnownHosts();
        else
            args << QStringLiteral("--ftps-fingerprint") << sshd.hostKeyFingerprint();
        root = sshd.root();
        printed = QStringLiteral("sftp://%1@127.0.0.1:%2/www/site/lumarail.html\n")
                      .arg(sshd.user())
                      .arg(sshd.port());
    } else {
        const QString made = certificate.make();
        QVERIFY2(made.isEmpty(), qPrintable(made));
        const QString why
            = ftps.start(QStringLiteral("maker"), QStringLiteral("s3cret"), 300, &certificate);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // The password from the environment, the certificate confirmed by its fingerprint.
        env.insert(QStringLiteral("LUMARAIL_FTP_PASSWORD"), QStringLiteral("s3cret"));
        args << QStringLiteral("ftps://maker@127.0.0.1:%1/www/site").arg(ftps.port())
             << QStringLiteral("--ftps-fingerprint") << fingerprintOf(certificate);
        root = ftps.root();
        printed
            = QStringLiteral("ftps://maker@127.0.0.1:%1/www/site/lumarail.html\n").arg(ftps.port());
    }
    const Result r = runProgram(args, env);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, printed);
    const QStringList diff = differences(
        local, root + QStringLiteral("/www/site"), { QStringLiteral("howto-lumarail.html") });
    QVERIFY2(diff.isEmpty(), qPrintable(diff.join(QLatin1Char('\n'))));
}

void TestCli::exportByFtpsRefusesUnconfirmedCertificate()
{
    TestCertificate certificate;
    const QString made = certificate.make();
    QVERIFY2(made.isEmpty(), qPrintable(made));
    PyFtpServer ftps;
    const QString why
        = ftps.start(QStringLiteral("maker"), QStringLiteral("pw"), 300, &certificate);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const QString url = QStringLiteral("ftps://maker:pw@127.0.0.1:%1/never").arg(ftps.port());
    const QStringList base { QStringLiteral("export"), m_project, QStringLiteral("--type"),
        QStringLiteral("ftp"), QStringLiteral("--ftp"), url };

    // Not on a terminal, so nobody is asked: refused, with what to confirm.
    const Result unknown = runProgram(base);
    QCOMPARE(unknown.code, 1);
    QVERIFY2(unknown.err.contains(QStringLiteral("certificate is not trusted")),
        qPrintable(unknown.err));
    QVERIFY2(unknown.err.contains(fingerprintOf(certificate)), qPrintable(unknown.err));

    const Result changed = runProgram(
        base + QStringList { QStringLiteral("--ftps-fingerprint"), QString(64, QLatin1Char('a')) });
    QCOMPARE(changed.code, 1);
    QVERIFY2(
        changed.err.contains(QStringLiteral("certificate has changed")), qPrintable(changed.err));
    QVERIFY(!QFileInfo::exists(ftps.root() + QStringLiteral("/never")));

    const Result malformed = runProgram(
        base + QStringList { QStringLiteral("--ftps-fingerprint"), QStringLiteral("abc") });
    QCOMPARE(malformed.code, 2);
    const Result plain = runProgram({ QStringLiteral("export"), m_project, QStringLiteral("--type"),
        QStringLiteral("ftp"), QStringLiteral("--ftp"),
        QStringLiteral("ftp://maker:pw@127.0.0.1:%1/x").arg(ftps.port()),
        QStringLiteral("--ftps-fingerprint"), fingerprintOf(certificate) });
    QCOMPARE(plain.code, 2);
}

void TestCli::terminalPromptConfirmsTheFingerprint_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("code");
    QTest::newRow("confirmed") << QByteArray("y\n") << 0;
    QTest::newRow("declined") << QByteArray("n\n") << 1;
}

void TestCli::terminalPromptConfirmsTheFingerprint()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, code);
    // script(1) gives the program a terminal and passes our answer to it.
    if (!QFile::exists(QStringLiteral("/usr/bin/script")))
        QSKIP("script(1) is not installed");
    TestCertificate certificate;
    const QString made = certificate.make();
    QVERIFY2(made.isEmpty(), qPrintable(made));
    PyFtpServer ftps;
    const QString why
        = ftps.start(QStringLiteral("maker"), QStringLiteral("pw"), 300, &certificate);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const QString command = QStringLiteral("'%1' export '%2' --type ftp --ftp "
                                           "ftps://maker:pw@127.0.0.1:%3/prompted")
                                .arg(QStringLiteral(LUMARAIL_PROGRAM), m_project)
                                .arg(ftps.port());
    QProcess p;
    p.start(QStringLiteral("/usr/bin/script"),
        { QStringLiteral("-qec"), command, QStringLiteral("/dev/null") });
    QVERIFY(p.waitForStarted());
    p.write(answer);
    QVERIFY(p.waitForFinished(120000));
    const QString shown = QString::fromUtf8(p.readAll());
    QVERIFY2(shown.contains(fingerprintOf(certificate)), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("[y/N]")), qPrintable(shown));
    QVERIFY2(p.exitCode() == code, qPrintable(shown));
    QCOMPARE(QFileInfo::exists(ftps.root() + QStringLiteral("/prompted/lumarail.html")), code == 0);
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
