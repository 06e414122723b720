/*
 * Checks SplicePlanner, which turns removals of slider components and one insertion into the bytes
 * of a saved page. Each case loads a page into PageSource with loadBytes and builds a planner on
 * it. It marks components with remove and a place with insert; apply then writes the new bytes, or
 * fails with errorString and leaves the output untouched. The cases cover where markup and head
 * lines land, line breaks and CRLF, the page's encoding, repeated library scripts and refused
 * offsets. They also cover removalsOf and referenceOutside, which decide what a removal takes and
 * whether anything else still names the folders.
 */
#include "htmleditor/componentkind.h"
#include "htmleditor/spliceplanner.h"

#include <QtTest>

using namespace Lumarail;

// Saving a page splices its text: each case is a page, what goes and what comes, and the bytes
// the page must hold afterwards. Places are written as a piece of the page with "|" where the
// offset is, so a case reads like the page it changes.
class TestSplicePlanner : public QObject
{
    Q_OBJECT

private slots:
    void apply_data();
    void apply();
    void refused_data();
    void refused();
    void removalsOfIsWhatSavingTakesOut();
};

namespace {

// Every test component owns these three folders. Head elements naming them go with it, and
// references to them elsewhere count as other users.
const QStringList sliderFiles { QStringLiteral("page_files/lumr_engine1"),
    QStringLiteral("page_files/lumr_images1"), QStringLiteral("page_files/lumr_tooltips1") };

// The offset a "piece|piece" place stands for in text; -1 when the page has no such piece.
int placeOf(const QString &text, const QString &place)
{
    // The bar's index is also the offset inside the piece, so the place is the piece's start plus
    // that. For "</p>|" it is just after the first </p>; for "|<p>a" it is just before <p>a.
    const int bar = place.indexOf(QLatin1Char('|'));
    QString piece = place;
    piece.remove(bar, 1);
    const int at = text.indexOf(piece);
    return at < 0 ? -1 : at + bar;
}

// A component from "from|...|to": the text between the two bars.
SplicePlanner::Component componentOf(const QString &text, const QString &range)
{
    // Finds the three parts joined, so the component is their first place together; start skips
    // the before part and end adds the middle's length.
    const QStringList parts = range.split(QLatin1Char('|'));
    Q_ASSERT(parts.size() == 3);
    const int start = text.indexOf(parts.at(0) + parts.at(1) + parts.at(2)) + parts.at(0).size();
    return SplicePlanner::Component { start, start + int(parts.at(1).size()), sliderFiles };
}

} // namespace

void TestSplicePlanner::apply_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QStringList>("removed"); // "before|component|after"
    QTest::addColumn<QString>("at"); // empty: nothing inserted
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray page = "<html><head><title>t</title></head><body>\n"
                            "<p>a</p>\n"
                            "</body></html>\n";
    const QString slider = QStringLiteral("<div id=\"s1\"></div>\n");
    // Inserted markup goes in verbatim at the offset with no line break added; in "insert after"
    // the slider's own newline stands before the page's.
    QTest::newRow("insert before") << page << QStringList() << "|<p>a" << slider << QString()
                                   << QByteArray("<html><head><title>t</title></head><body>\n"
                                                 "<div id=\"s1\"></div>\n<p>a</p>\n"
                                                 "</body></html>\n");
    QTest::newRow("insert after") << page << QStringList() << "</p>|" << slider << QString()
                                  << QByteArray("<html><head><title>t</title></head><body>\n"
                                                "<p>a</p><div id=\"s1\"></div>\n\n"
                                                "</body></html>\n");
    // Just inside an element, after its start tag or before its end tag, is as valid a place as
    // between elements.
    QTest::newRow("insert at start") << page << QStringList() << "<p>|a" << slider << QString()
                                     << QByteArray("<html><head><title>t</title></head><body>\n"
                                                   "<p><div id=\"s1\"></div>\na</p>\n"
                                                   "</body></html>\n");
    QTest::newRow("insert at end") << page << QStringList() << "a|</p>" << slider << QString()
                                   << QByteArray("<html><head><title>t</title></head><body>\n"
                                                 "<p>a<div id=\"s1\"></div>\n</p>\n"
                                                 "</body></html>\n");
    // Head lines go right before </head>, however far that is from the insertion.
    QTest::newRow("head lines before the closing head tag")
        << page << QStringList() << "|<p>a" << slider
        << "<link href=\"page_files/lumr_engine1/s.css\">\n"
        << QByteArray("<html><head><title>t</title><link href=\"page_files/lumr_engine1/s.css\">\n"
                      "</head><body>\n<div id=\"s1\"></div>\n<p>a</p>\n</body></html>\n");
    // Without </head>, the head lines go just before the body markup at the insertion place.
    QTest::newRow("no closing head tag: head lines with the markup")
        << QByteArray("<title>t</title>\n<p>a</p>\n") << QStringList() << "|<p>a" << slider
        << "<link href=\"x.css\">\n"
        << QByteArray("<title>t</title>\n<link href=\"x.css\">\n<div id=\"s1\"></div>\n<p>a</p>\n");

    // An exported page: a head block between Start and End comments, the page's own style sheet,
    // and the slider between two paragraphs.
    const QByteArray exported
        = "<html><head>\n"
          "<!-- Start lumr1 HEAD section -->\n"
          "<link href=\"page_files/lumr_engine1/style.css\">\n"
          "<!-- End lumr1 HEAD section -->\n"
          "<link href=\"mine.css\">\n"
          "</head><body>\n"
          "<p>a</p>\n"
          "<div id=\"lumr1\"><img src=\"page_files/lumr_images1/1.jpg\"></div>\n"
          "<p>b</p>\n"
          "</body></html>\n";
    const QString component
        = QStringLiteral("<div id=\"lumr1\"><img src=\"page_files/lumr_images1/1.jpg\"></div>");
    const QByteArray withoutSlider = "<html><head>\n"
                                     "<link href=\"mine.css\">\n"
                                     "</head><body>\n"
                                     "<p>a</p>\n"
                                     "<p>b</p>\n"
                                     "</body></html>\n";
    // The range ends before the line break after the component; the removal takes that break too
    // and the marked head block with it, leaving no blank line.
    QTest::newRow("remove with line break and marked head block")
        << exported << QStringList { "</p>\n|" + component + "|\n<p>b" } << QString() << QString()
        << QString() << withoutSlider;
    // An insertion at the very start of a removed component is allowed and puts the new markup
    // where the old stood.
    QTest::newRow("replace: new markup where the old stood")
        << exported << QStringList { "</p>\n|" + component + "|\n<p>b" }
        << "</p>\n|<div id=\"lumr1\">" << slider << QString()
        << QByteArray("<html><head>\n<link href=\"mine.css\">\n</head><body>\n<p>a</p>\n"
                      "<div id=\"s1\"></div>\n<p>b</p>\n</body></html>\n");
    // An offset at the component's end, although its following break goes too, lands in the same
    // place.
    QTest::newRow("insert after a removed component goes to its place")
        << exported << QStringList { "</p>\n|" + component + "|\n<p>b" } << "</div>|\n<p>b"
        << slider << QString()
        << QByteArray("<html><head>\n<link href=\"mine.css\">\n</head><body>\n<p>a</p>\n"
                      "<div id=\"s1\"></div>\n<p>b</p>\n</body></html>\n");
    // With no Start and End comments, a head script naming the component's folder still goes, and
    // the style element not naming it stays.
    QTest::newRow("unmarked head elements referring to the files")
        << QByteArray("<html><head>\n<script src=\"page_files/lumr_engine1/s.js\"></script>\n"
                      "<style>@import \"mine.css\";</style>\n</head><body>\n"
                      "<div id=\"lumr1\"></div>\n</body></html>\n")
        << QStringList { "<body>\n|<div id=\"lumr1\"></div>|\n</body>" } << QString() << QString()
        << QString()
        << QByteArray("<html><head>\n<style>@import \"mine.css\";</style>\n</head><body>\n"
                      "</body></html>\n");
    // The two ranges overlap on the comment; they are joined and taken out as one, with the line
    // break after.
    QTest::newRow("two components sharing a comment are joined")
        << QByteArray("<body>\n<div id=\"a\"></div><!-- x --><div id=\"b\"></div>\n<p>c</p>\n")
        << QStringList { "\n|<div id=\"a\"></div><!-- x -->|<div id=\"b\">",
               "</div>|<!-- x --><div id=\"b\"></div>|\n<p>" }
        << QString() << QString() << QString() << QByteArray("<body>\n<p>c</p>\n");

    const QByteArray crlf = "<html><head></head><body>\r\n<p>a</p>\r\n"
                            "<div id=\"lumr1\"></div>\r\n<p>b</p>\r\n</body></html>\r\n";
    // The removal takes the CRLF after the component, and each \n of the inserted body becomes
    // \r\n like the page's.
    QTest::newRow("CRLF page: removal takes CRLF, insertion gets CRLF")
        << crlf << QStringList { "</p>\r\n|<div id=\"lumr1\"></div>|\r\n<p>b" } << "|<p>a"
        << "<div>\n<i>x</i>\n</div>\n"
        << QString()
        << QByteArray("<html><head></head><body>\r\n<div>\r\n<i>x</i>\r\n</div>\r\n<p>a</p>\r\n"
                      "<p>b</p>\r\n</body></html>\r\n");

    // Multi-byte characters right before and after the splice stay whole.
    QTest::newRow("UTF-8 declared: characters kept as bytes")
        << QByteArray("<meta charset=\"utf-8\"><body><p>\xc3\xa9</p>\xe6\x97\xa5\xf0\x9f\x98\x80"
                      "</body>")
        << QStringList() << "</p>|" << QString::fromUtf8("<b>\xc3\xbc\xf0\x9f\x8e\x88</b>")
        << QString()
        << QByteArray("<meta charset=\"utf-8\"><body><p>\xc3\xa9</p><b>\xc3\xbc\xf0\x9f\x8e\x88</b>"
                      "\xe6\x97\xa5\xf0\x9f\x98\x80</body>");
    // With no charset declared, the inserted non-ASCII characters are written as decimal
    // references, while the page's own bytes stay as they were.
    QTest::newRow("UTF-8 undeclared: inserted characters as references")
        << QByteArray(
               "<body><p>\xc3\xa9</p><div id=\"x\">\xe6\x97\xa5</div>\xf0\x9f\x98\x80</body>")
        << QStringList { "</p>|<div id=\"x\">\xe6\x97\xa5</div>|\xf0\x9f\x98\x80" } << "</p>|"
        << QString::fromUtf8("<b>\xc3\xbc\xf0\x9f\x8e\x88</b>") << QString()
        << QByteArray("<body><p>\xc3\xa9</p><b>&#252;&#127880;</b>\xf0\x9f\x98\x80</body>");

    // With the library patterns set, a second script the patterns take for the same library is
    // turned into a comment, even when nothing is removed or inserted.
    QTest::newRow("second copy of a library script switched off")
        << QByteArray("<head><script src=\"jquery.js\"></script>\n"
                      "<script src=\"a/jquery.min.js\"></script></head><body></body>")
        << QStringList() << QString() << QString() << QString()
        << QByteArray("<head><script src=\"jquery.js\"></script>\n"
                      "<!--script src=\"a/jquery.min.js\"></script--></head><body></body>");
    // Removing the first copy, which sits in a slider's engine folder, takes its line break and
    // turns the commented copy back on.
    QTest::newRow("removing the library's first copy switches the next on")
        << QByteArray("<head><script src=\"page_files/lumr_engine1/jquery.js\"></script>\n"
                      "<!--script src=\"jquery.js\"></script--></head><body></body>")
        << QStringList { "|<script src=\"page_files/lumr_engine1/jquery.js\"></script>|\n" }
        << QString() << QString() << QString()
        << QByteArray("<head><script src=\"jquery.js\"></script></head><body></body>");
}

void TestSplicePlanner::apply()
{
    QFETCH(QByteArray, page);
    QFETCH(QStringList, removed);
    QFETCH(QString, at);
    QFETCH(QString, body);
    QFETCH(QString, head);
    QFETCH(QByteArray, expected);

    PageSource source;
    QVERIFY(source.loadBytes(page));
    SplicePlanner planner(source);
    planner.setLibraryScripts(libraryScriptPatterns());
    for (const QString &range : qAsConst(removed)) {
        const SplicePlanner::Component c = componentOf(source.text(), range);
        QVERIFY2(c.start >= 0, qPrintable(range));
        planner.remove(c);
    }
    if (!at.isEmpty()) {
        // An empty "at" means no insertion; placeOf gives -1 for a piece not found in the page.
        const int offset = placeOf(source.text(), at);
        QVERIFY2(offset >= 0, qPrintable(at));
        planner.insert(offset, body, head);
    }
    QByteArray out;
    // Every case here must be accepted and give exactly the expected bytes.
    QVERIFY2(planner.apply(&out), qPrintable(planner.errorString()));
    QCOMPARE(out, expected);
}

void TestSplicePlanner::refused_data()
{
    QTest::addColumn<int>("start"); // the removed component
    QTest::addColumn<int>("end");
    // "at" uses -2 for no insertion because -1 is itself a refused offset; a start of -1 means no
    // removal.
    QTest::addColumn<int>("at"); // -2: nothing inserted
    QTest::addColumn<QString>("error");

    // The page of these cases is 40 characters long.
    QTest::newRow("component past the end") << 20 << 41 << -2 << "outside the page's text";
    QTest::newRow("component ending before its start") << 20 << 10 << -2 << "outside";
    QTest::newRow("insertion past the end") << -1 << -1 << 41 << "outside the page's text";
    QTest::newRow("insertion before the start") << -1 << -1 << -1 << "outside the page's text";
    // Only offsets strictly inside a removed range are refused: 11 and 29 lie inside 10 to 30,
    // while the apply cases insert at a component's own start and end.
    QTest::newRow("insertion inside a removed component") << 10 << 30 << 11 << "inside";
    QTest::newRow("insertion just before the end of one") << 10 << 30 << 29 << "inside";
}

void TestSplicePlanner::refused()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, at);
    QFETCH(QString, error);

    PageSource source;
    // <body> 6, <p> 3, twenty digits, </p> 4 and </body> 7 make the 40 characters.
    QVERIFY(source.loadBytes("<body><p>01234567890123456789</p></body>"));
    QCOMPARE(source.text().size(), 40);
    SplicePlanner planner(source);
    if (start != -1)
        planner.remove({ start, end, sliderFiles });
    if (at != -2)
        planner.insert(at, QStringLiteral("<div></div>"), QString());
    // The output is preset so the test can see that a refused apply writes nothing into it.
    QByteArray out = "untouched";
    QVERIFY(!planner.apply(&out));
    QCOMPARE(out, QByteArray("untouched"));
    QVERIFY2(planner.errorString().contains(error), qPrintable(planner.errorString()));
    // plan gets a list that already holds an edit; refusing must empty it, not leave it as it was.
    QList<PageSource::Edit> edits { { 0, 1, QString() } };
    QVERIFY(!planner.plan(&edits));
    QVERIFY(edits.isEmpty());
}

void TestSplicePlanner::removalsOfIsWhatSavingTakesOut()
{
    // A reference inside the removed head block or component is no other user; one elsewhere is.
    PageSource source;
    QVERIFY(source.loadBytes("<html><head>\n<!-- Start lumr1 HEAD section -->\n"
                             "<link href=\"page_files/lumr_engine1/s.css\">\n"
                             "<!-- End lumr1 HEAD section -->\n</head><body>\n"
                             "<div id=\"lumr1\"><img src=\"page_files/lumr_images1/a.jpg\"></div>\n"
                             "<p><a href=\"page_files/lumr_images1/b.jpg\">b</a></p>\n"));
    const QString &text = source.text();
    const SplicePlanner planner(source);
    const SplicePlanner::Component c = componentOf(text,
        QStringLiteral("\n|<div id=\"lumr1\"><img src=\"page_files/lumr_images1/"
                       "a.jpg\"></div>|\n<p>"));
    // removalsOf gives two edits: the component with its line break first, then the marked head
    // block.
    const QList<PageSource::Edit> removals = planner.removalsOf(c);
    QCOMPARE(removals.size(), 2);
    QCOMPARE(text.mid(removals.at(0).start, removals.at(0).end - removals.at(0).start),
        text.mid(c.start, c.end - c.start) + QLatin1Char('\n'));
    QVERIFY(text.mid(removals.at(1).start).startsWith(QLatin1String("<!-- Start lumr1")));
    // referenceOutside searches the text outside those removals for any of the folders. Group 1 of
    // the match is the folder named, and its start is where that reference stands.
    const auto m = SplicePlanner::referenceOutside(text, sliderFiles, removals);
    QVERIFY(m.hasMatch());
    QCOMPARE(m.captured(1), QStringLiteral("page_files/lumr_images1"));
    QCOMPARE(m.capturedStart(), text.indexOf(QLatin1String("page_files/lumr_images1/b.jpg")));
    // Without the link, nothing outside refers to the slider's folders.
    QVERIFY(!SplicePlanner::referenceOutside(
        text.left(text.indexOf(QLatin1String("<p><a"))), sliderFiles, removals)
                 .hasMatch());
}

QTEST_MAIN(TestSplicePlanner)
#include "tst_spliceplanner.moc"
