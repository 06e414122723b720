/*
 * Qt Test suite that drives PageEditor and PageSource against fixture pages. Each test copies a
 * page into its own temporary folder from fresh(), opens it with openAndWait, finds elements
 * through selector marks, and then inserts, removes or replaces sliders before calling save. The
 * results are compared byte for byte with the original, with its backup and with the folders on
 * disk. The order is always to open first, then edit, then save. save returns 0 on success and -2
 * when the page changed on disk or the backup could not be written. All temporary folders stay
 * alive in m_dirs until cleanupTestCase.
 */
#include "htmleditor/disaccessnetworkmanager.h"
#include "htmleditor/pageeditor.h"
#include "htmleditor/pagesource.h"
#include "support/pagefixture.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QtTest>

using namespace Lumarail;

namespace {

// Slider body template. save fills in $SUFFIX$ with the slider number. It holds U+00C4 and U+65E5
// so that every test also checks how characters outside ASCII reach the page's encoding.
const QString Body = QStringLiteral("<!-- Start Lumarail BODY section -->\n"
                                    "<div class=\"lumrow$SUFFIX$\">\u00c4 \u65e5 slider</div>\n"
                                    "<!-- End Lumarail BODY section -->\n");
// Head template whose $PAGE$ becomes the page's base name, so the style sheet lies in
// "<base>_files/lumr_engine<n>/style.css".
const QString Head = QStringLiteral(
    "<!-- Start Lumarail HEAD section -->\n"
    "<link rel=\"stylesheet\" href=\"$PAGE$_files/lumr_engine$SUFFIX$/style.css\">\n"
    "<!-- End Lumarail HEAD section -->\n");

// The markup as the page must hold it, worked out by hand for each kind of page.
QByteArray expected(const QString &markup, const QString &page, int number, const QString &kind)
{
    QString text = markup;
    // Example: page "crlf" with number 1 gives href "crlf_files/lumr_engine1/style.css" and class
    // "lumrow1".
    text.replace(QStringLiteral("$PAGE$"), page);
    text.replace(QStringLiteral("$SUFFIX$"), QString::number(number));
    // A CRLF page must get CRLF markup too, or the inserted block would mix line endings with the
    // rest of the file.
    if (kind == QLatin1String("crlf"))
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // Neither Latin-1 nor an undeclared page can hold U+65E5, so it becomes a decimal reference:
    // 0x65E5 is 26085.
    if (kind == QLatin1String("latin1") || kind == QLatin1String("ascii")
        || kind == QLatin1String("nohead"))
        text.replace(QChar(0x65e5), QStringLiteral("&#26085;"));
    // Latin-1 keeps U+00C4 as the single byte 0xC4. It returns here, before the ASCII branch would
    // turn that into a reference.
    if (kind == QLatin1String("latin1"))
        return text.toLatin1();
    // A page that does not name its encoding gets references beyond ASCII.
    if (kind == QLatin1String("ascii") || kind == QLatin1String("nohead"))
        text.replace(QChar(0xc4), QStringLiteral("&#196;"));
    // The utf8 and crlf kinds keep both characters raw, as multi-byte UTF-8.
    return text.toUtf8();
}

} // namespace

// QtTest runs the slots in the order they are declared. Each x_data slot fills rows that QFETCH
// reads in the slot x of the same name.
class TestPageEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void insertKeepsEveryOtherByte_data();
    void insertKeepsEveryOtherByte();
    void saveWithoutChangesKeepsThePage_data();
    void saveWithoutChangesKeepsThePage();
    void decodesByDeclaredEncoding_data();
    void decodesByDeclaredEncoding();
    void twoSlidersAreTwoComponents();
    void engineScriptAndCommentsBelongToSlider();
    void tbodyDoesNotMoveOffsets();
    void insertButtonsFollowTheTags_data();
    void insertButtonsFollowTheTags();
    void deleteRemovesOnlyItsOwnFiles();
    void deletedSliderLeavesFilesOfOthers();
    void insertAfterDeletedSliderTakesItsPlace();
    void oneCopyOfEachLibrary();
    void undoRestoresThePage();
    void saveRefusesAPageChangedSinceOpening();
    void failedBackupLeavesThePage();
    void remoteRequestsAreNeverSent();
    void clickInEmptySpaceSelectsTheDiv();
    void unreadablePageFailsToOpen();
    void refreshNeverReplacesThePage();

    // Deleting each QTemporaryDir removes its folder from disk, since auto-removal is on by
    // default.
    void cleanupTestCase() { qDeleteAll(m_dirs); }

private:
    QTemporaryDir *fresh();
    // Owns every folder handed out by fresh(), so that pages and backups outlive the test function
    // that made them.
    QList<QTemporaryDir *> m_dirs;
};

QTemporaryDir *TestPageEditor::fresh()
{
    // Made on the heap so it survives the slot that asked for it. cleanupTestCase deletes it.
    auto *dir = new QTemporaryDir;
    m_dirs.append(dir);
    return dir;
}

void TestPageEditor::initTestCase()
{
    // Sends QStandardPaths to test locations, so that any settings the editor writes stay away
    // from the user's real ones.
    QStandardPaths::setTestModeEnabled(true);
}

void TestPageEditor::insertKeepsEveryOtherByte_data()
{
    // A fixture page path relative to the fixture folder.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("selector");
    // A PageEditor::Placement value stored as int and converted back with
    // PageEditor::Placement(placement).
    QTest::addColumn<int>("placement");
    // Picks the transform in expected(): crlf, utf8, latin1, ascii or nohead.
    QTest::addColumn<QString>("kind");
    // The bytes that must come directly before the inserted body block.
    QTest::addColumn<QByteArray>("before");
    // The number the new slider must get, one above the highest number already on the page.
    QTest::addColumn<int>("number");

    QTest::newRow("CRLF line endings, after") << "crlf.html"
                                              << "#target" << int(PageEditor::After) << "crlf"
                                              << QByteArray("line feed.</p>\r\n</div>") << 1;
    QTest::newRow("byte-order mark, at the start")
        << "bom.html"
        << "#target" << int(PageEditor::Start) << "utf8" << QByteArray("<div id=\"target\">") << 1;
    // The bytes here are Latin-1, so 0xEB is a single byte, just as in the file.
    QTest::newRow("Latin-1 with accents, before")
        << "latin1-accents.html"
        << "#target" << int(PageEditor::Before) << "latin1" << QByteArray("No\xebl ?</h1>\n") << 1;
    QTest::newRow("no closing head tag, after")
        << "no-head-end.html"
        << "#target" << int(PageEditor::After) << "nohead" << QByteArray("after me.</div>") << 1;
    // This page already holds sliders 1 and 2, so the new one is 3. The twoSlidersAreTwoComponents
    // test checks the same thing.
    QTest::newRow("two sliders, at the end of a paragraph")
        << "two-sliders.html"
        << "#between" << int(PageEditor::End) << "utf8" << QByteArray("Between the sliders.") << 3;
    // Inserting before #target puts the block after the user's comment that stands in front of it,
    // not between the comment and its neighbour.
    QTest::newRow("comments around a slider, before")
        << "comments-around-slider.html"
        << "#target" << int(PageEditor::Before) << "utf8"
        << QByteArray("<!-- Another comment of the user's -->\n") << 2;
    // The selector picks the paragraph inside #target, so the block follows "<p>After.</p>" and
    // not the whole div.
    QTest::newRow("engine script after a slider, after")
        << "engine-script-after-slider.html"
        << "#target > p" << int(PageEditor::After) << "utf8" << QByteArray("<p>After.</p>") << 2;
    // After #small means after that paragraph, inside the large div, and not after the div.
    QTest::newRow("large div, after its paragraph")
        << "large-div.html"
        << "#small" << int(PageEditor::After) << "utf8" << QByteArray("<p id=\"small\">Small.</p>")
        << 1;
    QTest::newRow("remote resources, at the end")
        << "remote-resources.html"
        << "#target" << int(PageEditor::End) << "utf8" << QByteArray("<p>Text.</p>") << 1;
    // Real documentation pages with no declared encoding. The ascii kind expects references for
    // every character beyond ASCII.
    QTest::newRow("Debian: socat")
        << "debian/socat/socat-multicast.html"
        << "h2" << int(PageEditor::After) << "ascii" << QByteArray("<h2>Introduction</h2>") << 1;
    QTest::newRow("Debian: zlib (ISO-8859-1)") << "debian/zlib/zlib_how.html"
                                               << "h2" << int(PageEditor::After) << "latin1"
                                               << QByteArray(" zlib Usage Example </h2>") << 1;
    QTest::newRow("Debian: expat (XHTML)")
        << "debian/expat/reference.html"
        << "h1" << int(PageEditor::After) << "ascii" << QByteArray("</h1>") << 1;
}

// After an insertion the page is the original with the markup added at the chosen place, and
// the backup is the original.
void TestPageEditor::insertKeepsEveryOtherByte()
{
    QFETCH(QString, page);
    QFETCH(QString, selector);
    QFETCH(int, placement);
    QFETCH(QString, kind);
    QFETCH(QByteArray, before);
    QFETCH(int, number);

    QTemporaryDir *dir = fresh();
    // copyPage brings the fixture into the fresh folder and returns its path there.
    const QString path = copyPage(*dir, page);
    const QByteArray original = readAll(path);
    // An empty read would mean a missing fixture, and the final comparison would then prove
    // nothing.
    QVERIFY(!original.isEmpty());

    PageEditor editor;
    QVERIFY(editor.openAndWait(path));
    // A negative mark means the selector matched nothing.
    const int mark = editor.markForSelector(selector);
    QVERIFY(mark >= 0);
    QVERIFY(editor.insert(mark, PageEditor::Placement(placement)) >= 0);
    QCOMPARE(editor.newNumber(), number);
    // save receives the raw templates. The expected bytes below show that it fills in $PAGE$ and
    // $SUFFIX$ itself.
    QCOMPARE(editor.save(Body, Head), 0);

    QByteArray saved = readAll(path);
    // section takes the text before the first dot, so "zlib_how.html" gives "zlib_how" and
    // "crlf.html" gives "crlf".
    const QString base = QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0);
    const QByteArray body = expected(Body, base, number, kind);
    const QByteArray head = expected(Head, base, number, kind);
    const int at = saved.indexOf(body);
    // On failure this prints the whole saved page.
    QVERIFY2(at >= 0, saved.constData());
    // The nohead kind expects the head block right after the anchor bytes and directly in front of
    // the body block.
    if (kind == QLatin1String("nohead")) {
        // Without a closing head tag the style sheet goes right before the slider.
        QVERIFY(saved.mid(0, at).endsWith(before + head));
    } else {
        // On failure this prints up to 80 bytes in front of the block. qMax keeps the start from
        // going below zero.
        QVERIFY2(saved.mid(0, at).endsWith(before), saved.mid(qMax(0, at - 80), 80).constData());
        const int headAt = saved.indexOf(head);
        QVERIFY(headAt >= 0);
        // The head block must sit directly in front of the closing head tag, in either letter
        // case.
        QVERIFY(saved.mid(headAt + head.size()).startsWith("</head>")
            || saved.mid(headAt + head.size()).startsWith("</HEAD>"));
    }
    // Once both blocks are taken out, every remaining byte must match the original, including line
    // endings, byte-order mark and encoding.
    QVERIFY(takeOut(saved, body));
    QVERIFY(takeOut(saved, head));
    QCOMPARE(saved, original);
    // The backup holds the page exactly as it was before this save.
    QCOMPARE(readAll(editor.backupPath()), original);
}

void TestPageEditor::saveWithoutChangesKeepsThePage_data()
{
    QTest::addColumn<QString>("page");
    // The same fixtures as the insertion test, so every page also round-trips with no edit at all.
    for (const char *page : { "crlf.html", "bom.html", "latin1-accents.html", "no-head-end.html",
             "two-sliders.html", "comments-around-slider.html", "engine-script-after-slider.html",
             "large-div.html", "remote-resources.html", "debian/socat/socat-multicast.html",
             "debian/zlib/zlib_how.html", "debian/expat/reference.html" })
        QTest::newRow(page) << QString::fromLatin1(page);
}

void TestPageEditor::saveWithoutChangesKeepsThePage()
{
    QFETCH(QString, page);
    QTemporaryDir *dir = fresh();
    const QString path = copyPage(*dir, page);
    const QByteArray original = readAll(path);
    PageEditor editor;
    QVERIFY(editor.openAndWait(path));
    // -1 means nothing was inserted.
    QCOMPARE(editor.resultNumber(), -1);
    // A save with empty markup and no edits must still succeed, leave the page unchanged and write
    // a backup equal to it.
    QCOMPARE(editor.save(QString(), QString()), 0);
    QCOMPARE(readAll(path), original);
    QCOMPARE(readAll(editor.backupPath()), original);
}

void TestPageEditor::decodesByDeclaredEncoding_data()
{
    // The raw page bytes, the codec name that loadBytes must choose, and a piece of text that must
    // appear once decoded.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("text");

    // The label iso-8859-1 is expected to be read as windows-1252, following the HTML encoding
    // rules.
    QTest::newRow("meta charset") << QByteArray("<meta charset=\"iso-8859-1\"><p>caf\xe9</p>")
                                  << "windows-1252" << QStringLiteral("caf\u00e9");
    // In windows-1252 the byte 0x80 is the euro sign, U+20AC.
    QTest::newRow("http-equiv") << QByteArray(
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
        "<p>\x80</p>") << "windows-1252"
                                << QStringLiteral("\u20ac");
    // The byte-order mark decides before the meta tag does. The following bytes are UTF-8 for é.
    QTest::newRow("UTF-8 byte-order mark wins over the meta")
        << QByteArray("\xef\xbb\xbf<meta charset=\"iso-8859-1\"><p>caf\xc3\xa9</p>") << "UTF-8"
        << QStringLiteral("caf\u00e9");
    QTest::newRow("nothing declared, valid UTF-8")
        << QByteArray("<p>caf\xc3\xa9</p>") << "UTF-8" << QStringLiteral("caf\u00e9");
    // A lone 0xE9 is not valid UTF-8, so decoding falls back to windows-1252.
    QTest::newRow("nothing declared, not UTF-8")
        << QByteArray("<p>caf\xe9</p>") << "windows-1252" << QStringLiteral("caf\u00e9");
    // The unknown label is ignored, and the bytes are read as UTF-8.
    QTest::newRow("unknown charset") << QByteArray("<meta charset=\"x-made-up\"><p>caf\xc3\xa9</p>")
                                     << "UTF-8" << QStringLiteral("caf\u00e9");
    // The length is given as 18 because of the embedded zero bytes: a 2-byte BOM, 6 for "<p>", 2
    // for é and 8 for "</p>".
    QTest::newRow("UTF-16 with byte-order mark")
        << QByteArray("\xff\xfe<\0p\0>\0\xe9\0<\0/\0p\0>\0", 18) << "UTF-16LE"
        << QStringLiteral("\u00e9");
}

// The text is the page read in its own encoding, and an edit in it changes exactly the bytes
// of the edit, in that encoding.
void TestPageEditor::decodesByDeclaredEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, codec);
    QFETCH(QString, text);
    PageSource source;
    QVERIFY(source.loadBytes(bytes));
    QCOMPARE(source.codecName(), codec);
    // This is a character index into the decoded text, not a byte offset.
    const int at = source.text().indexOf(text);
    QVERIFY(at >= 0);
    const int end = at + text.size();
    // An edit whose start and end are both end inserts "!" and U+0416 without removing anything.
    const QByteArray edited
        = source.apply({ PageSource::Edit { end, end, QStringLiteral("!\u0416") } });
    // byteOffset maps the character index back into the original bytes. Everything before and
    // after that split must stay untouched.
    const int split = source.byteOffset(end);
    QVERIFY(edited.startsWith(bytes.left(split)));
    QVERIFY(edited.endsWith(bytes.mid(split)));
    PageSource again;
    QVERIFY(again.loadBytes(edited));
    // A character the encoding lacks arrives as a reference, and so does any beyond ASCII
    // when the page does not name its encoding.
    const bool unicode = codec.startsWith(QLatin1String("UTF")) && source.isDeclared();
    QVERIFY2(again.text().contains(
                 text + (unicode ? QStringLiteral("!\u0416") : QStringLiteral("!&#1046;"))),
        qPrintable(again.text()));
}

void TestPageEditor::twoSlidersAreTwoComponents()
{
    QTemporaryDir *dir = fresh();
    PageEditor editor;
    QVERIFY(editor.openAndWait(copyPage(*dir, QStringLiteral("two-sliders.html"))));
    const QList<int> sliders = editor.components();
    QCOMPARE(sliders.size(), 2);
    // The suffix is the slider's number as text, taken from its markup.
    QCOMPARE(editor.node(sliders.at(0))->suffix, QStringLiteral("1"));
    QCOMPARE(editor.node(sliders.at(1))->suffix, QStringLiteral("2"));
    // The slider is one node with no children, so nothing inside it can be picked as a place to
    // insert.
    QVERIFY(editor.node(sliders.at(0))->children.isEmpty());
    // highest is the largest slider number and count is how many sliders there are. Both are 2
    // here.
    QCOMPARE(editor.kind().highest, 2);
    QCOMPARE(editor.kind().count, 2);
    // Both show as grey boxes captioned with their numbers; the sliders are gone from the view.
    const QWebElement doc = editor.page()->mainFrame()->documentElement();
    // Each slider shows as one div carrying an int_id attribute, and no element with a lumrow
    // class is left in the view.
    QCOMPARE(doc.findAll(QStringLiteral("div[int_id]")).count(), 2);
    QCOMPARE(doc.findAll(QStringLiteral("[class^=lumrow]")).count(), 0);
    QVERIFY(doc.toPlainText().contains(QStringLiteral("LumaRail 1")));
    QVERIFY(doc.toPlainText().contains(QStringLiteral("LumaRail 2")));
    // The number of a new slider is above both.
    QCOMPARE(editor.newNumber(), 3);
    // The ranges start at the comment before each slider and end after the one behind it.
    const QString &text = editor.source().text();
    // start is the index of the opening comment and end the index just past the closing comment,
    // both in the decoded text.
    for (int mark : sliders) {
        const PageEditor::Node *n = editor.node(mark);
        QVERIFY(text.midRef(n->start).startsWith(QLatin1String("<!-- Start Lumarail BODY")));
        QVERIFY(text.leftRef(n->end).endsWith(QLatin1String("<!-- End Lumarail BODY section -->")));
    }
}

void TestPageEditor::engineScriptAndCommentsBelongToSlider()
{
    QTemporaryDir *dir = fresh();
    PageEditor editor;
    QVERIFY(editor.openAndWait(copyPage(*dir, QStringLiteral("engine-script-after-slider.html"))));
    QCOMPARE(editor.components().size(), 1);
    const PageEditor::Node *slider = editor.node(editor.components().first());
    const QString &text = editor.source().text();
    // This is the slider's text range, from start up to end.
    const QStringRef range = text.midRef(slider->start, slider->end - slider->start);
    QVERIFY(range.startsWith(QLatin1String("<!-- Start Lumarail BODY section -->")));
    // The slider's own engine script belongs to the range, while the page's site.js stays outside
    // it.
    QVERIFY(range.contains(QLatin1String("lumr_engine1/gestures.js")));
    QVERIFY(range.endsWith(QLatin1String("<!-- End Lumarail BODY section -->")));
    QVERIFY(!range.contains(QLatin1String("site.js")));
    // The engine script left the tree; the page's own script stayed.
    const PageEditor::Node *parent = editor.node(slider->parent);
    QStringList tags;
    for (int child : parent->children)
        tags.append(editor.node(child)->tag);
    // The tags are upper case, as the DOM gives them. The engine script is not listed as a child,
    // but the page's own script is.
    QCOMPARE(tags, (QStringList { "DIV", "SCRIPT", "P" }));
    // The page's script node must point at its real tag in the source.
    QCOMPARE(editor.node(parent->children.at(1))->start,
        text.indexOf(QLatin1String("<script src=\"site.js\"")));

    // A comment separated from the slider by text is the user's and stays outside.
    PageEditor other;
    QVERIFY(other.openAndWait(copyPage(*dir, QStringLiteral("comments-around-slider.html"))));
    const PageEditor::Node *s = other.node(other.components().first());
    const QString &t = other.source().text();
    // Even with the user's comments around it, the range still starts at the marker comment and
    // ends at the closing one.
    QVERIFY(t.midRef(s->start).startsWith(QLatin1String("<!-- Start Lumarail BODY")));
    QVERIFY(t.leftRef(s->end).endsWith(QLatin1String("<!-- End Lumarail BODY section -->")));
}

void TestPageEditor::tbodyDoesNotMoveOffsets()
{
    QTemporaryDir *dir = fresh();
    const QString path = dir->path() + QStringLiteral("/table.html");
    // The first table has no tbody in the source, but the browser adds one, and this must not
    // shift the offsets. Fake copies of `<p id="c">`, one in a comment and one in a script string,
    // come before the real element.
    writeAll(path,
        "<html><body><table><tr><td id=\"a\">one</td></tr></table>"
        "<table><tbody><tr><td id=\"b\">two</td></tr></tbody></table>"
        "<!-- <p id=\"c\">commented</p> --><script>var s = '<p id=\"c\">';</script>"
        "<p id=\"c\">three<img src=\"x.png\" alt=\"\"> tail</p></body></html>");
    PageEditor editor;
    QVERIFY(editor.openAndWait(path));
    const QString &text = editor.source().text();
    const struct
    {
        const char *selector;
        const char *source;
    } cases[] = { { "#a", "<td id=\"a\">one</td>" }, { "#b", "<td id=\"b\">two</td>" },
        { "#c", "<p id=\"c\">three<img src=\"x.png\" alt=\"\"> tail</p>" },
        { "img", "<img src=\"x.png\" alt=\"\">" },
        { "script", "<script>var s = '<p id=\"c\">';</script>" } };
    for (const auto &c : cases) {
        // Each selector matches a single element, whose node must cover exactly the expected
        // source text.
        const PageEditor::Node *n = editor.node(editor.markForSelector(QLatin1String(c.selector)));
        QVERIFY2(n, c.selector);
        QCOMPARE(text.mid(n->start, n->end - n->start), QLatin1String(c.source));
    }
}

void TestPageEditor::insertButtonsFollowTheTags_data()
{
    QTest::addColumn<QString>("selector");
    // inside means Start and End are allowed, beside means Before and After are allowed, and
    // deletable means canDelete.
    QTest::addColumn<bool>("inside");
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("deletable");

    // The body takes insertions only inside it.
    QTest::newRow("body") << "body" << true << false << false;
    QTest::newRow("paragraph in the body") << "#between" << true << true << false;
    QTest::newRow("heading in the body") << "h1" << true << true << false;
    // The slider placeholder can have a slider beside it but not inside it, and it is the only row
    // that can be deleted.
    QTest::newRow("slider") << "div[int_id]" << false << true << true;
    // A picture inside a span allows no placement at all.
    QTest::newRow("picture inside a span") << "img" << false << false << false;
}

void TestPageEditor::insertButtonsFollowTheTags()
{
    QFETCH(QString, selector);
    QFETCH(bool, inside);
    QFETCH(bool, beside);
    QFETCH(bool, deletable);
    QTemporaryDir *dir = fresh();
    const QString path = dir->path() + QStringLiteral("/tags.html");
    QFile::copy(QStringLiteral(LUMARAIL_TEST_DATA "/pages/two-sliders.html"), path);
    // Swaps the last paragraph for a span that holds a picture, so the img row has an element to
    // select.
    writeAll(path,
        readAll(path).replace(
            "<p id=\"last\">After both.</p>", "<p><span><img src=\"a.png\" alt=\"\"></span></p>"));
    PageEditor editor;
    QVERIFY(editor.openAndWait(path));
    const int mark = editor.markForSelector(selector);
    QVERIFY(mark >= 0);
    QCOMPARE(editor.canInsert(mark, PageEditor::Start), inside);
    QCOMPARE(editor.canInsert(mark, PageEditor::End), inside);
    QCOMPARE(editor.canInsert(mark, PageEditor::Before), beside);
    QCOMPARE(editor.canInsert(mark, PageEditor::After), beside);
    QCOMPARE(editor.canDelete(mark), deletable);
    // One slider per run: after an insertion nothing else can be placed.
    if (inside || beside) {
        // After one insertion even the body rejects another, and the new slider is number 3.
        QVERIFY(editor.insert(mark, inside ? PageEditor::End : PageEditor::After) >= 0);
        QVERIFY(!editor.canInsert(editor.bodyMark(), PageEditor::End));
        QCOMPARE(editor.resultNumber(), 3);
    }
}

void TestPageEditor::deleteRemovesOnlyItsOwnFiles()
{
    QTemporaryDir *dir = fresh();
    const QString path = copyPage(*dir, QStringLiteral("two-sliders.html"));
    const QString files = dir->path() + QStringLiteral("/two-sliders_files/");
    // These are the folders that belong to slider 1.
    const QStringList own
        = { "lumr_engine1/style.css", "lumr_images1/one.jpg", "lumr_tooltips1/one.jpg" };
    // These names look alike but are not slider 1's folders: number 10, a ".old" copy, an x
    // prefix, slider 2's files and a plain file.
    const QStringList kept = { "lumr_engine10/style.css", "lumr_engine2/style.css",
        "lumr_images2/one.jpg", "lumr_engine1.old/style.css", "xlumr_engine1/a.css", "photo.jpg" };
    for (const QString &f : own + kept)
        writeAll(files + f, "x");
    // A lumr_engine1 folder of another page and one beside the page must both survive.
    writeAll(dir->path() + QStringLiteral("/other_files/lumr_engine1/style.css"), "x");
    writeAll(dir->path() + QStringLiteral("/lumr_engine1/style.css"), "x");
    const QByteArray original = readAll(path);

    PageEditor editor;
    QVERIFY(editor.openAndWait(path));
    const int first = editor.components().first();
    // The node is copied by value, so its offsets can still be read after remove.
    const PageEditor::Node slider = *editor.node(first);
    QVERIFY(editor.remove(first));
    QCOMPARE(editor.components().size(), 1);
    // Removing a slider does not count as an insertion.
    QCOMPARE(editor.resultNumber(), -1);
    QCOMPARE(editor.save(QString(), QString()), 0);

    for (const QString &f : own)
        QVERIFY2(!QFileInfo::exists(files + f), qPrintable(f));
    for (const QString &f : kept)
        QVERIFY2(QFileInfo::exists(files + f), qPrintable(f));
    QVERIFY(QFileInfo::exists(dir->path() + QStringLiteral("/other_files/lumr_engine1/style.css")));
    QVERIFY(QFileInfo::exists(dir->path() + QStringLiteral("/lumr_engine1/style.css")));

    // The page lost the slider's range and its head block, nothing else.
    QByteArray page = readAll(path);
    QVERIFY(!page.contains("lumrow1") && !page.contains("lumr_engine1/"));
    QVERIFY(page.contains("lumrow2") && page.contains("lumr_engine2/style.css"));
    const QString &text = editor.source().text();
    QString rebuilt = text;
    // The character after the closing comment is a newline, and removal takes it too, hence end +
    // 1.
    QCOMPARE(text.at(slider.end), QLatin1Char('\n'));
    rebuilt.remove(slider.start, slider.end + 1 - slider.start);
    const int headStart = rebuilt.indexOf(QLatin1String("<!-- Start Lumarail HEAD"));
    // 35 is the length of the closing head comment plus its newline.
    const int headEnd = rebuilt.indexOf(QLatin1String("<!-- End Lumarail HEAD section -->\n")) + 35;
    rebuilt.remove(headStart, headEnd - headStart);
    // The source text still holds the page as opened, so removing both ranges from it must give
    // exactly the saved page.
    QCOMPARE(QString::fromUtf8(page), rebuilt);
    QCOMPARE(readAll(editor.backupPath()), original);
}

// A slider without id takes its number from its class, wherever it stands: removing the
// first of two never touches the second one's files.
void TestPageEditor::deletedSliderLeavesFilesOfOthers()
{
    QTemporaryDir *dir = fresh();
    const QString path = copyPage(*dir, QStringLiteral("two-sliders.html"));
    const QString files = dir->path() + QStringLiteral("/two-sliders_files/");
    for (const char *f : { "lumr_engine1/style.css", "lumr_engine2/style.css" })
        writeAll(files + QLatin1String(f), "x");
    PageEditor editor;
    QVERIFY(editor.openAndWait(path));
    // This removes slider 2, the last one, while its sibling's files stay.
    QVERIFY(editor.remove(editor.components().last()));
    QCOMPARE(editor.save(QString(), QString()), 0);
    QVERIFY(QFileInfo::exists(files + QStringLiteral("lumr_engine1/style.css")));
    // The whole folder of slider 2 is removed, not just its files.
    QVERIFY(!QFileInfo::exists(files + QStringLiteral("lumr_engine2")));
    // Removing the last slider leaves no empty folder behind.
    PageEditor again;
    QVERIFY(again.openAndWait(path));
    QCOMPARE(again.components().size(), 1);
    QVERIFY(again.remove(again.components().first()));
    QCOMPARE(again.save(QString(), QString()), 0);
    // Once its last folder is gone, the empty _files folder is removed as well.
    QVERIFY(!QFileInfo::exists(files));
    QVERIFY(!readAll(path).contains("lumrow"));
}

void TestPageEditor::insertAfterDeletedSliderTakesItsPlace()
{
    QTemporaryDir *dir = fresh();
    const QString path = copyPage(*dir, QStringLiteral("two-sliders.html"));
    PageEditor editor;
    QVERIFY(editor.openAndWait(path));
    const int first = editor.components().first();
    const int start = editor.node(first)->start;
    const QString before = editor.source().text().left(start);
    // The insertion is placed after slider 1, which is then removed, so the new block takes over
    // the spot where slider 1 stood.
    QVERIFY(editor.insert(first, PageEditor::After) >= 0);
    QVERIFY(editor.remove(first));
    QCOMPARE(editor.save(Body, Head), 0);
    const QString page = QString::fromUtf8(readAll(path));
    const QString body = QString::fromUtf8(
        expected(Body, QStringLiteral("two-sliders"), 3, QStringLiteral("utf8")));
    QVERIFY(page.contains(body));
    // The block follows right after the heading and its newline, which are 21 characters: 4 + 11 +
    // 5 + 1.
    QCOMPARE(page.indexOf(body), page.indexOf(QLatin1String("<h1>Two sliders</h1>\n")) + 21);
    QVERIFY(!page.contains(QLatin1String("lumrow1")));
    QVERIFY(page.contains(QLatin1String("lumrow2")));

    // replace() does the same in one step, wherever the old slider stands.
    const QString second = copyPage(*fresh(), QStringLiteral("two-sliders.html"));
    PageEditor other;
    QVERIFY(other.openAndWait(second));
    // replace swaps slider 2 for a new one in one step. The new one is still numbered 3.
    QVERIFY(other.replace(other.components().last()) >= 0);
    QCOMPARE(other.save(Body, Head), 0);
    const QString replaced = QString::fromUtf8(readAll(second));
    QVERIFY(replaced.contains(QLatin1String("<p id=\"between\">Between the sliders.</p>\n") + body
        + QLatin1String("<p id=\"last\">")));
    QVERIFY(!replaced.contains(QLatin1String("lumrow2")));
}

void TestPageEditor::oneCopyOfEachLibrary()
{
    QTemporaryDir *dir = fresh();
    const QString path = copyPage(*dir, QStringLiteral("jquery-twice.html"));
    const QByteArray original = readAll(path);
    {
        PageEditor editor;
        QVERIFY(editor.openAndWait(path));
        QCOMPARE(editor.save(QString(), QString()), 0);
    }
    QByteArray once = original;
    // The second copy of the same script is turned into a comment by rewriting its tag ends. The
    // first copy stays active.
    once.replace("<script src=\"lib/jquery.min.js\"></script>",
        "<!--script src=\"lib/jquery.min.js\"></script-->");
    QCOMPARE(readAll(path), once);
    {
        // Saving again leaves it so; the first copy stays active.
        PageEditor editor;
        QVERIFY(editor.openAndWait(path));
        QCOMPARE(editor.save(QString(), QString()), 0);
    }
    QCOMPARE(readAll(path), once);
    // A page whose first copy is the commented one gets it back.
    QByteArray swapped = original;
    swapped.replace("<script src=\"js/jquery.min.js\"></script>",
        "<!--script src=\"js/jquery.min.js\"></script-->");
    writeAll(path, swapped);
    {
        PageEditor editor;
        QVERIFY(editor.openAndWait(path));
        QCOMPARE(editor.save(QString(), QString()), 0);
    }
    QCOMPARE(readAll(path), once);
}

void TestPageEditor::undoRestoresThePage()
{
    QTemporaryDir *dir = fresh();
    const QString path = copyPage(*dir, QStringLiteral("two-sliders.html"));
    const QByteArray original = readAll(path);
    PageEditor editor;
    QVERIFY(editor.openAndWait(path));
    const QWebElement doc = editor.page()->mainFrame()->documentElement();
    QVERIFY(
        editor.insert(editor.markForSelector(QStringLiteral("#between")), PageEditor::After) >= 0);
    QVERIFY(editor.remove(editor.components().first()));
    QCOMPARE(editor.components().size(), 1);
    // The spy is made before undo so that the loaded signal cannot be missed.
    QSignalSpy loaded(&editor, &PageEditor::loaded);
    editor.undo();
    // Undo reloads the page, so the test waits up to 30 seconds for the new load.
    QVERIFY(loaded.wait(30000));
    QCOMPARE(editor.components().size(), 2);
    QVERIFY(!editor.hasInserted());
    QCOMPARE(editor.page()
                 ->mainFrame()
                 ->documentElement()
                 .findAll(QStringLiteral("div[int_id]"))
                 .count(),
        2);
    // After undo the single allowed insertion is available again, and the number is again 3.
    QVERIFY(
        editor.canInsert(editor.markForSelector(QStringLiteral("#between")), PageEditor::After));
    QCOMPARE(editor.newNumber(), 3);
    QCOMPARE(editor.save(QString(), QString()), 0);
    // A save after undo leaves the file byte for byte as it was.
    QCOMPARE(readAll(path), original);
    QVERIFY(QFileInfo::exists(dir->path() + QStringLiteral("/two-sliders.html")));
}

void TestPageEditor::saveRefusesAPageChangedSinceOpening()
{
    QTemporaryDir *dir = fresh();
    const QString path = copyPage(*dir, QStringLiteral("crlf.html"));
    PageEditor editor;
    QVERIFY(editor.openAndWait(path));
    QVERIFY(
        editor.insert(editor.markForSelector(QStringLiteral("#target")), PageEditor::After) >= 0);
    const QByteArray changed = "<html><body><p>Edited elsewhere meanwhile.</p></body></html>";
    // The file changes on disk after it was opened.
    writeAll(path, changed);
    // save returns -2, keeps the other writer's bytes and writes no backup.
    QCOMPARE(editor.save(Body, Head), -2);
    QCOMPARE(readAll(path), changed);
    QVERIFY(!QFileInfo::exists(editor.backupPath()));
}

void TestPageEditor::failedBackupLeavesThePage()
{
    QTemporaryDir *dir = fresh();
    const QString path = copyPage(*dir, QStringLiteral("crlf.html"));
    const QByteArray original = readAll(path);
    // A folder where the backup goes cannot be replaced by a file, not even by root.
    QVERIFY(QDir().mkpath(path + QStringLiteral(".bak/x")));
    PageEditor editor;
    QVERIFY(editor.openAndWait(path));
    QVERIFY(
        editor.insert(editor.markForSelector(QStringLiteral("#target")), PageEditor::After) >= 0);
    // The failed backup makes save return -2 with an error text, and the page stays as it was.
    QCOMPARE(editor.save(Body, Head), -2);
    QVERIFY(!editor.errorString().isEmpty());
    QCOMPARE(readAll(path), original);
}

void TestPageEditor::remoteRequestsAreNeverSent()
{
    QTcpServer server;
    // The port is picked by the system, and any request for spy.png would show up as a pending
    // connection.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTemporaryDir *dir = fresh();
    const QString path = copyPage(*dir, QStringLiteral("remote-resources.html"));
    QFile::copy(QStringLiteral(LUMARAIL_TEST_DATA "/pages/local.png"),
        dir->path() + QStringLiteral("/local.png"));
    // One more picture on a server of this test, which must never see a connection.
    const QString local = QStringLiteral("http://127.0.0.1:%1/spy.png").arg(server.serverPort());
    writeAll(path,
        readAll(path).replace("<div id=\"target\">",
            "<img src=\"" + local.toLatin1() + "\" alt=\"\"><div id=\"target\">"));
    PageEditor editor;
    QVERIFY(editor.openAndWait(path));
    // This gives the page 200 milliseconds to try any loads before the server is checked.
    QTest::qWait(200);
    QVERIFY(!server.hasPendingConnections());
    // refused lists the URLs that were blocked, both the unreachable names and the local spy
    // picture.
    const QStringList refused = editor.network()->refused();
    for (const char *url :
        { "http://example.invalid/remote.css", "http://example.invalid/remote.png" })
        QVERIFY2(refused.contains(QLatin1String(url)), qPrintable(refused.join(QLatin1Char(' '))));
    QVERIFY(refused.contains(local));
    // passed must hold only file: URLs, among them the page's local style sheet and picture.
    const QStringList passed = editor.network()->passed();
    for (const QString &url : passed)
        QVERIFY2(url.startsWith(QLatin1String("file:")), qPrintable(url));
    QVERIFY(passed.contains(
        QUrl::fromLocalFile(dir->path() + QStringLiteral("/local.css")).toString()));
    QVERIFY(passed.contains(
        QUrl::fromLocalFile(dir->path() + QStringLiteral("/local.png")).toString()));
}

void TestPageEditor::clickInEmptySpaceSelectsTheDiv()
{
    QTemporaryDir *dir = fresh();
    PageEditor editor;
    QVERIFY(editor.openAndWait(copyPage(*dir, QStringLiteral("large-div.html"))));
    const int big = editor.markForSelector(QStringLiteral("#big"));
    const int small = editor.markForSelector(QStringLiteral("#small"));
    const QRect box = editor.element(big).geometry();
    // The box is at least 900 by 600, so the point 300 to the right of and 200 below the centre
    // still falls inside it.
    QVERIFY(box.width() >= 900 && box.height() >= 600);
    // A click on empty space inside the large div picks that div and not one of its children.
    QCOMPARE(editor.markAt(box.center() + QPoint(300, 200)), big);
    QCOMPARE(editor.markAt(editor.element(small).geometry().center()), small);
    // select draws a solid inline outline on the chosen element, and choosing another element
    // clears it.
    editor.select(big);
    QCOMPARE(editor.element(big).styleProperty(
                 QStringLiteral("outline-style"), QWebElement::InlineStyle),
        QStringLiteral("solid"));
    editor.select(small);
    QCOMPARE(editor.element(big).styleProperty(
                 QStringLiteral("outline-style"), QWebElement::InlineStyle),
        QString());
}

void TestPageEditor::unreadablePageFailsToOpen()
{
    QTemporaryDir *dir = fresh();
    PageEditor editor;
    // A missing file makes openAndWait fail. The error names the file, and there are no
    // components.
    QVERIFY(!editor.openAndWait(dir->path() + QStringLiteral("/missing.html")));
    QVERIFY(editor.errorString().contains(QLatin1String("missing.html")));
    QVERIFY(editor.components().isEmpty());
}

void TestPageEditor::refreshNeverReplacesThePage()
{
    QTemporaryDir *dir = fresh();
    const QString path = dir->path() + QStringLiteral("/refresh.html");
    writeAll(dir->path() + QStringLiteral("/other.html"),
        "<html><body><p id=\"other\">Other</p></body></html>");
    writeAll(path,
        "<html><head><meta http-equiv=\"refresh\" content=\"0; url=other.html\"></head>"
        "<body><p id=\"mine\">Mine</p></body></html>");
    PageEditor editor;
    QVERIFY(editor.openAndWait(path));
    // After 500 milliseconds the frame must still show the original file.
    QTest::qWait(500);
    QCOMPARE(editor.page()->mainFrame()->url(), QUrl::fromLocalFile(path));
    const int mark = editor.markForSelector(QStringLiteral("#mine"));
    QVERIFY(mark > 0);
    // Marks and insertion still work on the original page.
    QVERIFY(editor.insert(mark, PageEditor::After) >= 0);
}

// QTEST_MAIN creates the application and runs every slot. The moc include is needed because
// Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestPageEditor)
#include "tst_pageeditor.moc"
