/*
 * Drives PageEditor over real pages in temporary folders to check what becomes of a slider's lumr_
 * folders. Their names follow the page's whole base name. A removal is refused while another page,
 * slider or link still refers to them. A new slider takes the lowest number free in both the page
 * and on disk, and a linked _files folder is named but never emptied. Pages too deep or too large
 * must be refused quickly, and UTF-16 without a byte order mark must open and save in its own byte
 * order. Each case writes its pages, opens them with openAndWait, edits and saves, then reads the
 * bytes back.
 */
#include "htmleditor/pageeditor.h"
#include "htmleditor/pageinsertion.h"
#include "htmleditor/pagesource.h"
#include "support/pagefixture.h"

#include <QElapsedTimer>
#include <QTextCodec>
#include <QtTest>

#include <memory>

using namespace Lumarail;

namespace {

// A slider as an export puts it into a page, with its head block, using the folder base_files.
QString slider(const QString &base, const QString &number)
{
    // %1 is the folder base and %2 the number. Both are filled by one arg call, so a percent
    // sequence in the base is not filled again. Passing "$PAGE$" and "$SUFFIX$" gives the template
    // that the editor's save fills in.
    return QStringLiteral("<!-- Start Lumarail BODY section -->\n"
                          "<div class=\"lumrow%2 autoplay\">\n"
                          "<img src=\"%1_files/lumr_images%2/one.jpg\" alt=\"\">\n"
                          "</div>\n"
                          "<script src=\"%1_files/lumr_engine%2/ie.js\"></script>\n"
                          "<!-- End Lumarail BODY section -->\n")
        .arg(base, number);
}

// The string overload also lets a case use a number too long for an int.
QString slider(const QString &base, int number)
{
    return slider(base, QString::number(number));
}

QString headBlock(const QString &base, int number)
{
    // The head block a slider brings, linking its engine folder's style sheet; a page may hold it
    // without the body section.
    return QStringLiteral("<!-- Start Lumarail HEAD section -->\n"
                          "<link rel=\"stylesheet\" href=\"%1_files/lumr_engine%2/style.css\">\n"
                          "<!-- End Lumarail HEAD section -->\n")
        .arg(base)
        .arg(number);
}

// A page with the given head blocks and body content.
QByteArray page(const QString &head, const QString &body)
{
    // #top and #end are the marks the cases insert at. The head goes before the closing head tag
    // and the body between the heading and the end paragraph; the bytes are UTF-8, as the meta tag
    // declares.
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                          "<title>t</title>\n%1</head>\n<body>\n<h1 id=\"top\">Top</h1>\n%2"
                          "<p id=\"end\">End</p>\n</body>\n</html>\n")
        .arg(head, body)
        .toUtf8();
}

// The folders an export makes for one slider, each with a file in it.
void makeFolders(const QString &dir, const QString &base, int number)
{
    // One small file each in lumr_engineN and lumr_imagesN under base_files, so a removal has
    // something on disk to delete or keep.
    for (const char *name : { "lumr_engine%1/style.css", "lumr_images%1/one.jpg" })
        writeAll(dir + QLatin1Char('/') + base + QStringLiteral("_files/")
                + QString::fromLatin1(name).arg(number),
            "x");
}

} // namespace

class TestPageFolders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void folderIsNamedAfterTheWholeName();
    void sharedFoldersAreKept_data();
    void sharedFoldersAreKept();
    void newNumberIsTheLowestFree_data();
    void newNumberIsTheLowestFree();
    void linkedFilesFolderIsNamedNotEmptied();
    void pagesTooCostlyAreRefused_data();
    void pagesTooCostlyAreRefused();
    void utf16WithoutMark_data();
    void utf16WithoutMark();
};

void TestPageFolders::initTestCase()
{
    // Points QStandardPaths at test locations, so anything the editor stores there stays apart
    // from the user's own files.
    QStandardPaths::setTestModeEnabled(true);
}

void TestPageFolders::folderIsNamedAfterTheWholeName()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/index.de.html");
    writeAll(path, page(QString(), QString()));
    PageEditor editor;
    QVERIFY(editor.openAndWait(path));
    // baseName drops only the last suffix of index.de.html, while legacyBaseName stops at the
    // first dot, the name older exports shared among pages.
    QCOMPARE(editor.baseName(), QStringLiteral("index.de"));
    QCOMPARE(editor.legacyBaseName(), QStringLiteral("index"));
    QVERIFY(editor.insert(editor.markForSelector(QStringLiteral("#top")), PageEditor::After) >= 0);
    // save fills $PAGE$ with baseName, so the folders read index.de_files and never index_files; 0
    // means saved.
    QCOMPARE(editor.save(slider(QStringLiteral("$PAGE$"), 1), headBlock("$PAGE$", 1)), 0);
    const QByteArray saved = readAll(path);
    QVERIFY(saved.contains("href=\"index.de_files/lumr_engine1/style.css\""));
    QVERIFY(saved.contains("src=\"index.de_files/lumr_images1/one.jpg\""));
    QVERIFY(!saved.contains("\"index_files/"));
    // A name that would make the folder hidden is refused, dots inside are fine.
    QVERIFY(PageInsertion::pageNameProblem(dir.path() + QStringLiteral("/a.b.c.html")).isEmpty());
    QVERIFY(
        !PageInsertion::pageNameProblem(dir.path() + QStringLiteral("/.hidden.html")).isEmpty());
}

void TestPageFolders::sharedFoldersAreKept_data()
{
    QTest::addColumn<QString>("edited"); // the page a slider is removed from
    QTest::addColumn<QStringList>("pages"); // name, content, name, content ...
    QTest::addColumn<QString>("folder"); // the slider's folder base
    QTest::addColumn<QString>("user"); // empty: the slider and its folders go

    // index.html and index.de.html made the old way share index_files.
    const QString indexPage = QString::fromUtf8(page(headBlock("index", 1), slider("index", 1)));
    // index.de.html's slider uses index_files, and index.html refers to it too, so the removal
    // must be refused and name that page.
    QTest::newRow("page beside uses the old shared folder")
        << "index.de.html" << QStringList { "index.html", indexPage, "index.de.html", indexPage }
        << "index"
        << "the page index.html";
    // The same old folder, but index.html no longer refers to it, so the slider and its folders
    // may go.
    QTest::newRow("old-style folder alone goes with its slider")
        << "index.de.html"
        << QStringList { "index.de.html", indexPage, "index.html",
               QString::fromUtf8(page(QString(), QStringLiteral("<p>no slider</p>\n"))) }
        << "index"
        << "";
    // b.htm holds the path in capitals and as UTF-16, so the search must ignore case, read UTF-16
    // and look at .htm pages as well.
    QTest::newRow("page beside in capitals and UTF-16")
        << "a.html"
        << QStringList { "a.html", QString::fromUtf8(page(headBlock("a", 1), slider("a", 1))),
               "b.htm", "utf16:<IMG SRC=\"A_FILES/LUMR_IMAGES1/one.jpg\">" }
        << "a"
        << "the page b.htm";
    // lumr_images10 is another slider's folder and xa_files another page's, so neither counts as a
    // use of a_files/lumr_images1.
    QTest::newRow("page beside uses slider 10, not 1")
        << "a.html"
        << QStringList { "a.html", QString::fromUtf8(page(headBlock("a", 1), slider("a", 1))),
               "b.html", "<img src=\"a_files/lumr_images10/one.jpg\">", "c.html",
               "<img src=\"xa_files/lumr_images1/one.jpg\">" }
        << "a"
        << "";
    // A second copy of the same slider uses the same folders; the message names it with its line.
    QTest::newRow("same slider twice in one page")
        << "a.html"
        << QStringList { "a.html",
               QString::fromUtf8(page(headBlock("a", 1), slider("a", 1) + slider("a", 1))) }
        << "a"
        << "the slider 1 at line";
    // Slider 2 is rewritten to show slider 1's pictures, so slider 1's folders are still needed.
    QTest::newRow("another slider shows its pictures")
        << "a.html"
        << QStringList { "a.html",
               QString::fromUtf8(page(headBlock("a", 1) + headBlock("a", 2),
                   slider("a", 1)
                       + slider("a", 2).replace(
                           QStringLiteral("lumr_images2"), QStringLiteral("lumr_images1")))) }
        << "a"
        << "the slider 2 at line";
    // A plain link outside any slider keeps the folder as well.
    QTest::newRow("a link in the page points into the folder")
        << "a.html"
        << QStringList { "a.html",
               QString::fromUtf8(page(headBlock("a", 1),
                   slider("a", 1)
                       + QStringLiteral("<a href=\"a_files/lumr_images1/one.jpg\">big</a>\n"))) }
        << "a"
        << "used at line";
}

void TestPageFolders::sharedFoldersAreKept()
{
    QFETCH(QString, edited);
    QFETCH(QStringList, pages);
    QFETCH(QString, folder);
    QFETCH(QString, user);
    QTemporaryDir dir;
    // Entries come in pairs of name and content; i + 1 < size stops before a name that has no
    // content.
    for (int i = 0; i + 1 < pages.size(); i += 2) {
        QByteArray bytes = pages.at(i + 1).toUtf8();
        // Content prefixed "utf16:" is written, six characters in, as the raw UTF-16 units of the
        // rest in the host's byte order.
        if (pages.at(i + 1).startsWith(QLatin1String("utf16:"))) {
            const QString text = pages.at(i + 1).mid(6);
            bytes = QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        }
        writeAll(dir.path() + QLatin1Char('/') + pages.at(i), bytes);
    }
    // Only the folders of number 1 are made, since every case removes slider 1.
    makeFolders(dir.path(), folder, 1);
    const QString path = dir.path() + QLatin1Char('/') + edited;
    const QByteArray original = readAll(path);
    const QString engine = dir.path() + QLatin1Char('/') + folder + "_files/lumr_engine1";

    PageEditor editor;
    QVERIFY(editor.openAndWait(path));
    const int first = editor.components().first();
    // A refused removal must leave everything as it was. remove and replace both fail with a
    // message naming the user and the folder, nothing counts as inserted and every component stays
    // listed. Saving then rewrites the page byte for byte, and the engine file is still on disk.
    if (!user.isEmpty()) {
        QVERIFY(editor.deletionConflict(first).contains(user));
        QVERIFY(!editor.remove(first));
        QVERIFY2(editor.errorString().contains(user), qPrintable(editor.errorString()));
        QVERIFY2(editor.errorString().contains(folder + "_files/lumr_"),
            qPrintable(editor.errorString()));
        QCOMPARE(editor.replace(first), -1);
        QVERIFY(!editor.hasInserted());
        // The count of "lumrow" in the original is the number of sliders, 2 in the case of the
        // same slider twice.
        QCOMPARE(editor.components().size(), original.count("lumrow"));
        QCOMPARE(editor.save(QString(), QString()), 0);
        QCOMPARE(readAll(path), original);
        QVERIFY(QFileInfo::exists(engine + "/style.css"));
        return;
    }
    // With no other user, the folders are deleted on save and reported in removedFiles, and
    // nothing is kept.
    QVERIFY(editor.deletionConflict(first).isEmpty());
    QVERIFY(editor.remove(first));
    QCOMPARE(editor.save(QString(), QString()), 0);
    QVERIFY(editor.keptFiles().isEmpty());
    QVERIFY(editor.removedFiles().contains(engine));
    QVERIFY(!QFileInfo::exists(engine));
    // The slider's markup and its head block went, with its old folder's name.
    const QByteArray saved = readAll(path);
    QVERIFY(!saved.contains("lumrow") && !saved.contains("_files/"));
    QVERIFY(saved.contains("<p id=\"end\">"));
}

void TestPageFolders::newNumberIsTheLowestFree_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("folders"); // on disk, in a_files
    QTest::addColumn<int>("number");

    QTest::newRow("empty page") << page(QString(), QString()) << QStringList() << 1;
    // 2147483647 is the largest int. The expected 2 shows the lowest free number is taken, not one
    // past the highest, which could not be stored.
    QTest::newRow("absurd number next to slider 1")
        << page(headBlock("a", 1), slider("a", 1) + slider("a", 2147483647)) << QStringList() << 2;
    // Seventeen digits do not fit an int, so that slider's number is ignored and 1 stays free.
    QTest::newRow("number too long to read")
        << page(QString(), slider("a", QStringLiteral("99999999999999999"))) << QStringList() << 1;
    QTest::newRow("a gap is filled")
        << page(QString(), slider("a", 1) + slider("a", 3)) << QStringList() << 2;
    // Folders on disk take their numbers too, of any lumr_ kind: 1 from the page and 2 and 3 from
    // a_files give 4.
    QTest::newRow("folder on disk without a slider")
        << page(QString(), slider("a", 1)) << QStringList { "lumr_images2", "lumr_thumb3" } << 4;
    // A head block alone, with no body section, still takes number 1.
    QTest::newRow("stray head block") << page(headBlock("a", 1), QString()) << QStringList() << 2;
}

void TestPageFolders::newNumberIsTheLowestFree()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, folders);
    QFETCH(int, number);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/a.html");
    writeAll(path, content);
    for (const QString &f : folders)
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/a_files/") + f));
    PageEditor editor;
    QVERIFY(editor.openAndWait(path));
    QCOMPARE(editor.newNumber(), number);
    QVERIFY(editor.insert(editor.markForSelector(QStringLiteral("#end")), PageEditor::Before) >= 0);
    // The export makes the new slider's folders before the page is saved: the number stays.
    makeFolders(dir.path(), QStringLiteral("a"), number);
    QCOMPARE(editor.resultNumber(), number);
    QCOMPARE(editor.save(slider("$PAGE$", "$SUFFIX$"), QString()), 0);
    const QByteArray saved = readAll(path);
    // Counting "class=\"lumrowN \"" with its trailing space keeps lumrow1 from matching lumrow10;
    // one more than before means the template got this number.
    QCOMPARE(saved.count(QStringLiteral("class=\"lumrow%1 ").arg(number).toUtf8()),
        content.count(QStringLiteral("class=\"lumrow%1 ").arg(number).toUtf8()) + 1);
}

void TestPageFolders::linkedFilesFolderIsNamedNotEmptied()
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString path = dir.path() + QStringLiteral("/a.html");
    writeAll(path, page(headBlock("a", 1), slider("a", 1)));
    makeFolders(elsewhere.path(), QStringLiteral("real"), 1);
    // a_files is a symbolic link to real_files in another temporary folder.
    QVERIFY(QFile::link(
        elsewhere.path() + QStringLiteral("/real_files"), dir.path() + QStringLiteral("/a_files")));
    PageEditor editor;
    QVERIFY(editor.openAndWait(path));
    // Removing the slider through the linked folder takes its markup out of the page but deletes
    // nothing behind the link. The folders are reported as kept under the page's own a_files path,
    // and nothing as removed.
    QVERIFY(editor.remove(editor.components().first()));
    QCOMPARE(editor.save(QString(), QString()), 0);
    QVERIFY(!readAll(path).contains("lumrow1"));
    QVERIFY(QFileInfo::exists(elsewhere.path() + "/real_files/lumr_engine1/style.css"));
    QVERIFY(QFileInfo::exists(elsewhere.path() + "/real_files/lumr_images1/one.jpg"));
    const QString kept = editor.keptFiles().join(QLatin1Char('\n'));
    QVERIFY2(kept.contains(dir.path() + "/a_files/lumr_engine1"), qPrintable(kept));
    QVERIFY2(kept.contains(dir.path() + "/a_files/lumr_images1"), qPrintable(kept));
    QVERIFY(editor.removedFiles().isEmpty());
}

void TestPageFolders::pagesTooCostlyAreRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message"); // empty: the page opens

    // Wraps depth copies of open, the end paragraph and depth copies of close in a small page.
    const auto nested = [](const char *open, const char *close, int depth) {
        return "<!DOCTYPE html><html><head><title>t</title></head><body>"
            + QByteArray(open).repeated(depth) + "<p id=\"end\">x</p>"
            + QByteArray(close).repeated(depth) + "</body></html>";
    };
    const QString deep = QStringLiteral("more than 512 levels");
    QTest::newRow("100,000 nested divs") << nested("<div>", "</div>", 100000) << deep;
    // The 512 divs, below html and body and around the paragraph, already go past the 512-level
    // bound.
    QTest::newRow("just past the bound") << nested("<div>", "</div>", 512) << deep;
    // In HTML a slash does not close a div, so 2000 such tags still nest 2000 deep.
    QTest::newRow("self-closed divs still nest") << nested("<div/>", "", 2000) << deep;
    QTest::newRow("300 nested divs") << nested("<div>", "</div>", 300) << QString();
    // Each new p closes the one before, and each list is closed, so these pages stay flat however
    // many elements they hold.
    QTest::newRow("50,000 paragraphs without end tags")
        << nested("<p>text", "", 50000) << QString();
    QTest::newRow("20,000 lists") << nested("<ul><li>a</li></ul>", "", 20000) << QString();
    // Each repeat is at least 40 bytes, so 8 MiB / 40 + 1 = 209,716 repeats make more than 8 MiB
    // while the nesting stays shallow.
    QTest::newRow("flat, over 8 MB") << nested("<p>A paragraph of a long, flat page.</p>\n", "",
        8 * 1024 * 1024 / 40 + 1) << QStringLiteral("larger than 8 MB");
}

void TestPageFolders::pagesTooCostlyAreRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/big.html");
    writeAll(path, content);
    PageEditor editor;
    QElapsedTimer timer;
    timer.start();
    // A short time-out: the web engine alone takes minutes over the deepest of these.
    const bool ok = editor.openAndWait(path, 20000);
    QCOMPARE(ok, message.isEmpty());
    if (!ok) {
        QVERIFY2(editor.errorString().contains(message), qPrintable(editor.errorString()));
        // Refused pages must fail within 5 seconds, well inside the 20-second time-out, so they
        // are turned down before the web engine takes them.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    } else {
        QVERIFY(editor.markForSelector(QStringLiteral("#end")) >= 0);
    }
}

void TestPageFolders::utf16WithoutMark_data()
{
    QTest::addColumn<QString>("codec"); // empty: bytes that are no text
    QTest::addColumn<QByteArray>("bytes");

    // The div holds characters beyond Latin-1, so a wrong codec would change them.
    const QString text = QString::fromUtf8(
        page(QString(), QStringLiteral("<div id=\"target\">Gr\u00fc\u00dfe \u65e5</div>\n")));
    // The QString's UTF-16 units in the host's byte order, with no byte order mark; this case
    // takes them as little-endian.
    const QByteArray raw(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QTest::newRow("little-endian") << "UTF-16LE" << raw;
    QByteArray swapped = raw;
    // Swapping each byte pair gives the big-endian form.
    for (int i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(swapped.data()[i], swapped.data()[i + 1]);
    QTest::newRow("big-endian") << "UTF-16BE" << swapped;
    QByteArray nuls = page(QString(), QStringLiteral("<div id=\"target\">x</div>"));
    // Zeroing every third byte puts NULs at no steady even or odd place, so neither byte order
    // fits and the page must be refused.
    for (int i = 0; i < nuls.size(); i += 3)
        nuls[i] = '\0';
    QTest::newRow("NUL bytes in no pattern") << "" << nuls;
}

void TestPageFolders::utf16WithoutMark()
{
    QFETCH(QString, codec);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/p.html");
    writeAll(path, bytes);
    PageEditor editor;
    const bool opened = editor.openAndWait(path);
    if (codec.isEmpty()) {
        QVERIFY(!opened);
        QVERIFY2(editor.errorString().contains(QLatin1String("could not be decoded")),
            qPrintable(editor.errorString()));
        return;
    }
    QVERIFY2(opened, qPrintable(editor.errorString()));
    // The codec is chosen from the bytes alone, as none carries a mark.
    QCOMPARE(editor.source().codecName(), codec);
    const int target = editor.markForSelector(QStringLiteral("#target"));
    QVERIFY(target >= 0);
    QVERIFY(editor.insert(target, PageEditor::After) >= 0);
    // $SUFFIX$ becomes 1, the first free number, and the é is saved as the reference &#233;.
    QCOMPARE(
        editor.save(QStringLiteral("<div class=\"lumrow$SUFFIX$\">\u00e9</div>"), QString()), 0);
    // The slider went in as UTF-16 of the same byte order; every other byte is as it was.
    const QString saved = QTextCodec::codecForName(codec.toLatin1())->toUnicode(readAll(path));
    const QString marker = QStringLiteral("<div class=\"lumrow1\">&#233;</div>");
    QVERIFY2(saved.contains(QStringLiteral("</div>") + marker), qPrintable(saved));
    QByteArray rest = readAll(path);
    // IgnoreHeader keeps the encoder from putting a byte order mark before the marker's bytes,
    // since the file holds none.
    const std::unique_ptr<QTextEncoder> encoder(
        QTextCodec::codecForName(codec.toLatin1())->makeEncoder(QTextCodec::IgnoreHeader));
    QVERIFY(takeOut(rest, encoder->fromUnicode(marker)));
    QCOMPARE(rest, bytes);
}

QTEST_MAIN(TestPageFolders)
#include "tst_pagefolders.moc"
