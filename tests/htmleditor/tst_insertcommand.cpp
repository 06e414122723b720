/*
 * Runs the built program as a separate process on the offscreen platform and checks its "insert"
 * command on copied pages. A project is made with the "new" command from a generated picture. The
 * tests check exit codes, stdout and stderr, .bak backups, the numbered engine and image folders,
 * and the page bytes. takeBlock strips the marked sections that insert adds, so what remains can
 * be compared with the original. Data-driven cases check that each refusal exits with 2, names its
 * reason and adds no file to the page's directory.
 */
#include "pagefixture.h"

#include <QImage>
#include <QProcess>
#include <QtTest>

// The "lumarail insert" command, run as a program the way scripts use it.
class TestInsertCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void insertThenReplace();
    void refusesAndChangesNothing_data();
    void refusesAndChangesNothing();
    void exportOfPageProjectPointsToInsert();

private:
    // The defaults stay in place when the program times out.
    struct Result
    {
        int code = -1;
        QString out;
        QString err;
    };
    Result run(const QStringList &args);
    QString project(const QStringList &extra = {});

    QTemporaryDir m_dir;
    QString m_picture;
};

// Waits up to 240 seconds; the offscreen platform lets the program run without a display.
TestInsertCommand::Result TestInsertCommand::run(const QStringList &args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(LUMARAIL_PROGRAM), args);
    Result r;
    if (!process.waitForFinished(240000))
        return r;
    // A crash counts as code -1, so it never passes a check for 0 or 2.
    r.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

QString TestInsertCommand::project(const QStringList &extra)
{
    // The static counter gives each project a distinct name in the shared directory
    // (project1.lumrp, project2.lumrp, and so on). Failure returns an empty path, which the
    // callers check.
    static int count = 0;
    const QString path = m_dir.path() + QStringLiteral("/project%1.lumrp").arg(++count);
    const Result r = run(QStringList { QStringLiteral("new"), path, m_picture } + extra);
    return r.code == 0 ? path : QString();
}

void TestInsertCommand::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_picture = m_dir.path() + QStringLiteral("/picture.png");
    // A small solid-colour image is enough for the "new" command to build a project from.
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(QColor(214, 40, 40));
    QVERIFY(image.save(m_picture));
}

// Takes the block between two marker comments (and the line break after it) out of a page.
static bool takeBlock(QByteArray &page, const QString &section, const QString &lineEnd)
{
    // Inverted greediness makes ".*" stop at the first matching End marker, and
    // DotMatchesEverything lets it span lines. For example, section "BODY" with "\r\n" removes
    // "<!-- Start X BODY section -->...<!-- End X BODY section -->\r\n" for any single word X. The
    // arguments go into the pattern unescaped.
    const QRegularExpression block(
        QStringLiteral("<!-- Start \\S+ %1 section -->.*<!-- End \\S+ %1 section -->%2")
            .arg(section, lineEnd),
        QRegularExpression::DotMatchesEverythingOption
            | QRegularExpression::InvertedGreedinessOption);
    // Latin-1 maps each byte to one character, so the match offsets can be used directly as byte
    // offsets in page.
    const auto m = block.match(QString::fromLatin1(page));
    if (!m.hasMatch())
        return false;
    page.remove(m.capturedStart(), m.capturedLength());
    return true;
}

void TestInsertCommand::insertThenReplace()
{
    const QString proj = project();
    QVERIFY(!proj.isEmpty());
    QTemporaryDir site;
    const QString page = copyPage(site, QStringLiteral("crlf.html"));
    const QByteArray original = readAll(page);

    Result r = run({ QStringLiteral("insert"), proj, page, QStringLiteral("--at"),
        QStringLiteral("#target") });
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // On success the command prints the path of the page it changed.
    QCOMPARE(r.out.trimmed(), page);
    QCOMPARE(readAll(page + QStringLiteral(".bak")), original);
    QByteArray saved = readAll(page);
    QVERIFY(saved.contains("class=\"lumrow1 "));
    // The slider block follows a closing </div>, and even its opening line ends with the page's
    // CRLF.
    QVERIFY(QString::fromUtf8(saved).contains(QRegularExpression(QStringLiteral(
        "\\r\\n</div><!-- Start \\S+ BODY section -->\\r\\n<div class=\"lumrow1 "))));
    // Every line the slider brought ends as the page's lines do.
    QCOMPARE(saved.count('\n'), saved.count("\r\n"));
    const QString files = site.path() + QStringLiteral("/crlf_files/");
    QVERIFY(QFileInfo::exists(files + QStringLiteral("lumr_engine1/style.css")));
    QVERIFY(QFileInfo(files + QStringLiteral("lumr_images1")).isDir());
    // Inserting into a page creates no separate frame page next to it.
    QVERIFY(!QFileInfo::exists(site.path() + QStringLiteral("/iframe-crlf.html")));
    QVERIFY(takeBlock(saved, QStringLiteral("BODY"), QStringLiteral("\r\n")));
    QVERIFY(takeBlock(saved, QStringLiteral("HEAD"), QStringLiteral("\r\n")));
    // With both added sections stripped the bytes equal the original, so insert changed nothing
    // else.
    QCOMPARE(saved, original);

    // Republishing puts the new slider where the old one stood and takes the old one away.
    const QByteArray first = readAll(page);
    // --replace without a number finds the only slider. The new one is numbered 2, and slider 1's
    // engine and image folders are deleted. The backup now holds the first result, not the
    // untouched page.
    r = run({ QStringLiteral("insert"), proj, page, QStringLiteral("--replace") });
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(readAll(page + QStringLiteral(".bak")), first);
    QByteArray second = readAll(page);
    QVERIFY(second.contains("class=\"lumrow2 "));
    QVERIFY(!second.contains("lumrow1"));
    QVERIFY(!QFileInfo::exists(files + QStringLiteral("lumr_engine1")));
    QVERIFY(!QFileInfo::exists(files + QStringLiteral("lumr_images1")));
    QVERIFY(QFileInfo::exists(files + QStringLiteral("lumr_engine2/style.css")));
    QVERIFY(takeBlock(second, QStringLiteral("BODY"), QStringLiteral("\r\n")));
    QVERIFY(takeBlock(second, QStringLiteral("HEAD"), QStringLiteral("\r\n")));
    QCOMPARE(second, original);
}

void TestInsertCommand::refusesAndChangesNothing_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");

    QTest::newRow("selector matches nothing")
        << "crlf.html" << QStringList { "--at", "#nothing-here" } << "matches no element";
    QTest::newRow("selector matches the head")
        << "crlf.html" << QStringList { "--at", "title" } << "matches no element";
    QTest::newRow("nothing can go inside a picture")
        << "remote-resources.html" << QStringList { "--at", "img", "--start" } << "cannot go";
    QTest::newRow("no slider to replace")
        << "crlf.html" << QStringList { "--replace" } << "no slider to replace";
    QTest::newRow("no slider of that number")
        << "two-sliders.html" << QStringList { "--replace", "7" } << "no slider number 7";
    QTest::newRow("page name with a quote")
        << "say \"hi\".html" << QStringList { "--at", "body" } << "cannot be part of";
    QTest::newRow("page missing") << "missing.html" << QStringList { "--at", "body" }
                                  << "cannot read the page";
    QTest::newRow("both ways at once")
        << "crlf.html" << QStringList { "--at", "body", "--replace" } << "either --at";
    QTest::newRow("two placements")
        << "crlf.html" << QStringList { "--at", "body", "--start", "--end" } << "only one";
}

void TestInsertCommand::refusesAndChangesNothing()
{
    QFETCH(QString, page);
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    const QString proj = project();
    QVERIFY(!proj.isEmpty());
    QTemporaryDir site;
    QString path = site.path() + QLatin1Char('/') + page;
    // The quoted name is copied directly under that name, while missing.html is never created at
    // all.
    if (page.startsWith(QLatin1String("say")))
        QFile::copy(QStringLiteral(LUMARAIL_TEST_DATA "/pages/crlf.html"), path);
    else if (page != QLatin1String("missing.html"))
        path = copyPage(site, page);
    const QByteArray original = readAll(path);
    // The listing taken before the run shows that a refusal leaves behind no backup, folder or
    // other file.
    const QStringList before = QDir(site.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const Result r = run(QStringList { QStringLiteral("insert"), proj, path } + options);
    // Every refusal in the table exits with 2 and writes its reason to stderr.
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(readAll(path), original);
    QCOMPARE(QDir(site.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

void TestInsertCommand::exportOfPageProjectPointsToInsert()
{
    QTemporaryDir site;
    const QString page = copyPage(site, QStringLiteral("crlf.html"));
    const QByteArray original = readAll(page);
    const QString proj = project();
    QVERIFY(!proj.isEmpty());
    // The window's properties dialog chooses this method; the file records it.
    QByteArray xml = readAll(proj);
    QVERIFY(xml.contains("</PublishPreview>"));
    // These edits turn the project into a page publish aimed at the copied page, its directory and
    // its file name.
    xml.replace("</PublishPreview>",
        "</PublishPreview><PublishType>page</PublishType><PublishFileName>" + page.toUtf8()
            + "</PublishFileName>");
    xml.replace(
        "<PublishPath></PublishPath>", "<PublishPath>" + site.path().toUtf8() + "</PublishPath>");
    xml.replace(
        "<PublishIndex>lumarail.html</PublishIndex>", "<PublishIndex>crlf.html</PublishIndex>");
    writeAll(proj, xml);
    QVERIFY(!proj.isEmpty());
    const Result r = run({ QStringLiteral("export"), proj });
    // Export refuses such a project with code 2, points to the insert command, and leaves the page
    // untouched.
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(QLatin1String("lumarail insert")), qPrintable(r.err));
    QCOMPARE(readAll(page), original);
    // The help text must document both ways of placing a slider.
    const Result help = run({ QStringLiteral("--help") });
    QVERIFY(help.out.contains(
        QLatin1String("lumarail insert PROJECT.lumrp PAGE.html --at CSS_SELECTOR")));
    QVERIFY(help.out.contains(QLatin1String("--replace [N]")));
}

QTEST_GUILESS_MAIN(TestInsertCommand)
#include "tst_insertcommand.moc"
