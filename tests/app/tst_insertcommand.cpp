/*
 * Runs the "insert" command as a child process to put a project's slider into an existing HTML
 * page, then checks the page, its backup and its PAGE_files folder. run() starts the program on
 * the offscreen platform and collects the exit code and both outputs; project() makes a fresh
 * one-picture project on each call. Tests cover a first insert and a --replace, refusals that
 * leave the folder untouched with exit code 2, and two pages side by side. Others cover slider
 * numbering, a linked files folder (exit code 1), undecodable or deeply nested pages and a UTF-16
 * page without a byte order mark.
 */
#include "support/pagefixture.h"

#include <QElapsedTimer>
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
    void pagesBesideKeepTheirFolders();
    void sliderNumbersNeverWrap();
    void linkedFilesFolderIsReported();
    void unreadablePagesAreRefused_data();
    void unreadablePagesAreRefused();
    void utf16PageWithoutMark();

private:
    // code stays -1 after a timeout or crash, so no check expecting 0, 1 or 2 passes then.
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

TestInsertCommand::Result TestInsertCommand::run(const QStringList &args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // offscreen lets the program run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(LUMARAIL_PROGRAM), args);
    Result r;
    // After 240 seconds the empty Result comes back: code -1, no output.
    if (!process.waitForFinished(240000))
        return r;
    r.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

QString TestInsertCommand::project(const QStringList &extra)
{
    // Static, so names project1.lumrp, project2.lumrp and so on never repeat within a run, across
    // tests and data rows alike.
    static int count = 0;
    const QString path = m_dir.path() + QStringLiteral("/project%1.lumrp").arg(++count);
    const Result r = run(QStringList { QStringLiteral("new"), path, m_picture } + extra);
    return r.code == 0 ? path : QString();
}

void TestInsertCommand::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_picture = m_dir.path() + QStringLiteral("/picture.png");
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(QColor(214, 40, 40));
    QVERIFY(image.save(m_picture));
}

// Takes the block between two marker comments (and the line break after it) out of a page.
static bool takeBlock(QByteArray &page, const QString &section, const QString &lineEnd)
{
    // Matches "<!-- Start X BODY section -->" through the next matching End marker plus lineEnd.
    // Inverted greediness makes .* stop at the first End marker, and DotMatchesEverything lets it
    // cross lines.
    const QRegularExpression block(
        QStringLiteral("<!-- Start \\S+ %1 section -->.*<!-- End \\S+ %1 section -->%2")
            .arg(section, lineEnd),
        QRegularExpression::DotMatchesEverythingOption
            | QRegularExpression::InvertedGreedinessOption);
    // Latin-1 maps each byte to one character, so match offsets are byte offsets into page.
    const auto m = block.match(QString::fromLatin1(page));
    if (!m.hasMatch())
        return false;
    // Only the first matching block is removed.
    page.remove(m.capturedStart(), m.capturedLength());
    return true;
}

void TestInsertCommand::insertThenReplace()
{
    const QString proj = project();
    QVERIFY(!proj.isEmpty());
    QTemporaryDir site;
    // The page uses CR LF line ends, which the checks below rely on.
    const QString page = copyPage(site, QStringLiteral("crlf.html"));
    const QByteArray original = readAll(page);

    Result r = run({ QStringLiteral("insert"), proj, page, QStringLiteral("--at"),
        QStringLiteral("#target") });
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out.trimmed(), page);
    // The .bak file must hold the page's bytes from before this insert.
    QCOMPARE(readAll(page + QStringLiteral(".bak")), original);
    QByteArray saved = readAll(page);
    QVERIFY(saved.contains("class=\"lumrow1 "));
    // The BODY block must follow a closing div directly, its first line being the lumrow1 div,
    // with CR LF between.
    QVERIFY(QString::fromUtf8(saved).contains(QRegularExpression(QStringLiteral(
        "\\r\\n</div><!-- Start \\S+ BODY section -->\\r\\n<div class=\"lumrow1 "))));
    // Every line the slider brought ends as the page's lines do.
    QCOMPARE(saved.count('\n'), saved.count("\r\n"));
    const QString files = site.path() + QStringLiteral("/crlf_files/");
    QVERIFY(QFileInfo::exists(files + QStringLiteral("lumr_engine1/style.css")));
    QVERIFY(QFileInfo(files + QStringLiteral("lumr_images1")).isDir());
    QVERIFY(!QFileInfo::exists(site.path() + QStringLiteral("/iframe-crlf.html")));
    // Taking out the BODY and then the HEAD block, each with the CR LF after its End marker, must
    // give back the original bytes, so nothing else changed.
    QVERIFY(takeBlock(saved, QStringLiteral("BODY"), QStringLiteral("\r\n")));
    QVERIFY(takeBlock(saved, QStringLiteral("HEAD"), QStringLiteral("\r\n")));
    QCOMPARE(saved, original);

    // Republishing puts the new slider where the old one stood and takes the old one away.
    const QByteArray first = readAll(page);
    r = run({ QStringLiteral("insert"), proj, page, QStringLiteral("--replace") });
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The backup now holds the page after the first insert, not the original.
    QCOMPARE(readAll(page + QStringLiteral(".bak")), first);
    QByteArray second = readAll(page);
    // The new slider gets number 2, and number 1's engine and images folders are deleted.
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
    // title lies in the head, which counts as matching no element.
    QTest::newRow("selector matches the head")
        << "crlf.html" << QStringList { "--at", "title" } << "matches no element";
    QTest::newRow("nothing can go inside a picture")
        << "remote-resources.html" << QStringList { "--at", "img", "--start" } << "cannot go";
    QTest::newRow("no slider to replace")
        << "crlf.html" << QStringList { "--replace" } << "no slider to replace";
    QTest::newRow("no slider of that number")
        << "two-sliders.html" << QStringList { "--replace", "7" } << "no slider number 7";
    // This page is made by copying crlf.html under the quoted name.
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
    // Only the quote row starts with "say"; missing.html is never created, and every other row
    // uses the path copyPage returns.
    if (page.startsWith(QLatin1String("say")))
        QFile::copy(QStringLiteral(LUMARAIL_TEST_DATA "/pages/crlf.html"), path);
    else if (page != QLatin1String("missing.html"))
        path = copyPage(site, page);
    const QByteArray original = readAll(path);
    // Compared afterwards, so a stray backup, files folder or temporary file fails the row.
    const QStringList before = QDir(site.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const Result r = run(QStringList { QStringLiteral("insert"), proj, path } + options);
    // Every refusal here exits with 2.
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
    // Adds PublishType page and the page's path right after the PublishPreview element, then
    // points PublishPath and PublishIndex at the page.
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
    // Export refuses with 2, names "lumarail insert" on standard error and leaves the page's bytes
    // alone.
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(QLatin1String("lumarail insert")), qPrintable(r.err));
    QCOMPARE(readAll(page), original);
    // The help text must list the insert usage line and the --replace option.
    const Result help = run({ QStringLiteral("--help") });
    QVERIFY(help.out.contains(
        QLatin1String("lumarail insert PROJECT.lumrp PAGE.html --at CSS_SELECTOR")));
    QVERIFY(help.out.contains(QLatin1String("--replace [N]")));
}

// index.html and index.de.html once shared index_files/: a slider put into one page must never
// write over or delete what the other shows.
void TestInsertCommand::pagesBesideKeepTheirFolders()
{
    const QString proj = project();
    QVERIFY(!proj.isEmpty());
    QTemporaryDir site;
    const QString index = site.path() + QStringLiteral("/index.html");
    const QString german = site.path() + QStringLiteral("/index.de.html");
    // Both pages start with identical bytes.
    QVERIFY(QFile::rename(copyPage(site, QStringLiteral("crlf.html")), index));
    QVERIFY(QFile::copy(index, german));
    const QString at = QStringLiteral("#target");
    Result r = run({ QStringLiteral("insert"), proj, index, QStringLiteral("--at"), at });
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString style = site.path() + QStringLiteral("/index_files/lumr_engine1/style.css");
    QVERIFY(QFileInfo::exists(style));
    // Marks the first page's style file so any later write to it would show.
    writeAll(style, "/* the first page's own style */");

    r = run({ QStringLiteral("insert"), proj, german, QStringLiteral("--at"), at });
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(readAll(style), QByteArray("/* the first page's own style */"));
    // The German page refers to its own index.de_files folder, numbers its slider 1 there, and
    // adds nothing to index_files.
    QVERIFY(readAll(german).contains("href=\"index.de_files/lumr_engine1/style.css\""));
    QVERIFY(QFileInfo::exists(site.path() + "/index.de_files/lumr_engine1/style.css"));
    QVERIFY(!QFileInfo::exists(site.path() + "/index_files/lumr_engine2"));

    // A page made the old way refers to the shared folder; replacing its slider would take
    // the other page's pictures.
    QVERIFY(QFile::remove(german));
    // This copy carries index.html's slider and refers to index_files/lumr_engine1.
    QVERIFY(QFile::copy(index, german));
    const QByteArray before = readAll(german);
    r = run({ QStringLiteral("insert"), proj, german, QStringLiteral("--replace"),
        QStringLiteral("1") });
    // Refused with 2, naming the other page and the shared folder; both pages and that folder stay
    // as they were.
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(QLatin1String("index.html")), qPrintable(r.err));
    QVERIFY2(r.err.contains(QLatin1String("index_files/lumr_engine1")), qPrintable(r.err));
    QCOMPARE(readAll(german), before);
    QCOMPARE(readAll(style), QByteArray("/* the first page's own style */"));
    QVERIFY(QFileInfo(site.path() + "/index_files/lumr_images1").isDir());
    QVERIFY(!QFileInfo::exists(site.path() + "/index.de_files/lumr_engine2"));
}

void TestInsertCommand::sliderNumbersNeverWrap()
{
    const QString proj = project();
    QVERIFY(!proj.isEmpty());
    QTemporaryDir site;
    const QString path = copyPage(site, QStringLiteral("crlf.html"));
    Result r = run({ QStringLiteral("insert"), proj, path, QStringLiteral("--at"),
        QStringLiteral("#target") });
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QByteArray page = readAll(path);
    // 2147483647 is the largest 32-bit int, and one more would wrap. The checks expect the new
    // slider to be number 2, with ids lr_slide1_0 and lr_slide2_0 each present once.
    page.replace("</body>", "<div class=\"lumrow2147483647\">old</div>\r\n</body>");
    writeAll(path, page);
    r = run({ QStringLiteral("insert"), proj, path, QStringLiteral("--at"),
        QStringLiteral("#target"), QStringLiteral("--before") });
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QByteArray saved = readAll(path);
    QCOMPARE(saved.count("id=\"lr_slide1_0\""), 1);
    QCOMPARE(saved.count("id=\"lr_slide2_0\""), 1);
    QVERIFY(QFileInfo::exists(site.path() + "/crlf_files/lumr_engine2/style.css"));
}

// PAGE_files as a link to elsewhere: nothing is written or deleted through it; the run is
// refused naming the link, and the page stays as it was.
void TestInsertCommand::linkedFilesFolderIsReported()
{
    const QString proj = project();
    QVERIFY(!proj.isEmpty());
    QTemporaryDir site;
    QTemporaryDir elsewhere;
    const QString path = copyPage(site, QStringLiteral("crlf.html"));
    Result r = run({ QStringLiteral("insert"), proj, path, QStringLiteral("--at"),
        QStringLiteral("#target") });
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString real = elsewhere.path() + QStringLiteral("/real_files");
    // Moves the files folder elsewhere and puts a symbolic link to it under the old name.
    QVERIFY(QDir().rename(site.path() + "/crlf_files", real));
    QVERIFY(QFile::link(real, site.path() + "/crlf_files"));
    const QByteArray before = readAll(path);
    const QByteArray styleBefore = readAll(real + "/lumr_engine1/style.css");
    r = run({ QStringLiteral("insert"), proj, path, QStringLiteral("--replace") });
    // Unlike the refusals, this case exits with 1.
    QVERIFY2(r.code == 1, qPrintable(r.err));
    QVERIFY2(r.err.contains(site.path() + "/crlf_files"), qPrintable(r.err));
    QVERIFY2(r.err.contains(QLatin1String("symbolic link")), qPrintable(r.err));
    QCOMPARE(readAll(path), before);
    QCOMPARE(readAll(real + "/lumr_engine1/style.css"), styleBefore);
    // Number 1's images are still there through the real folder, so nothing was deleted through
    // the link.
    QVERIFY(QFileInfo::exists(real + "/lumr_images1"));
    QVERIFY(QFileInfo(site.path() + "/crlf_files").isSymLink());
}

void TestInsertCommand::unreadablePagesAreRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    // 100,000 levels, far past the 512 the program accepts.
    QTest::newRow("100,000 nested divs") << "<html><body>" + QByteArray("<div>").repeated(100000)
            + "<p id=\"target\">x</p>" + QByteArray("</div>").repeated(100000) + "</body></html>"
                                         << "more than 512 levels";
    QByteArray nuls = readAll(QStringLiteral(LUMARAIL_TEST_DATA "/pages/crlf.html"));
    // Bytes 0, 3, 6 and so on become NUL, so the text is neither valid UTF-8 nor UTF-16 and must
    // be refused as undecodable.
    for (int i = 0; i < nuls.size(); i += 3)
        nuls[i] = '\0';
    QTest::newRow("NUL bytes, not UTF-16") << nuls << "could not be decoded";
}

void TestInsertCommand::unreadablePagesAreRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString proj = project();
    QVERIFY(!proj.isEmpty());
    QTemporaryDir site;
    const QString path = site.path() + QStringLiteral("/page.html");
    writeAll(path, content);
    QElapsedTimer timer;
    timer.start();
    const Result r = run({ QStringLiteral("insert"), proj, path, QStringLiteral("--at"),
        QStringLiteral("#target") });
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // The refusal must come within 60 seconds.
    QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(readAll(path), content);
    // Only page.html may remain: no backup and no files folder.
    QCOMPARE(QDir(site.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("page.html") });
}

void TestInsertCommand::utf16PageWithoutMark()
{
    const QString proj = project();
    QVERIFY(!proj.isEmpty());
    QTemporaryDir site;
    const QString path = site.path() + QStringLiteral("/page.html");
    const QString text
        = QString::fromUtf8(readAll(QStringLiteral(LUMARAIL_TEST_DATA "/pages/crlf.html")));
    // utf16() gives code units in host byte order; writing size*2 bytes leaves the file with no
    // byte order mark.
    writeAll(path, QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2));
    const Result r = run({ QStringLiteral("insert"), proj, path, QStringLiteral("--at"),
        QStringLiteral("#target") });
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QByteArray saved = readAll(path);
    // Decoded in the same host order, size/2 units.
    const QString savedText = QString::fromUtf16(
        reinterpret_cast<const char16_t *>(saved.constData()), saved.size() / 2);
    QVERIFY(savedText.contains(QLatin1String("class=\"lumrow1 ")));
    // The files folder takes the page's name: page_files.
    QVERIFY(savedText.contains(QLatin1String("page_files/lumr_engine1/style.css")));
    // The first 40 characters decode unchanged, so the saved page stays UTF-16 in the same byte
    // order.
    QVERIFY(savedText.startsWith(text.left(40)));
}

QTEST_GUILESS_MAIN(TestInsertCommand)
#include "tst_insertcommand.moc"
