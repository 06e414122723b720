/*
 * Table-driven Qt tests for TagScanner, which finds tags in HTML text: next() for the tag at or
 * after a position, findOpening() for the first opening tag of a name, rawTextEnd() and headEnd()
 * for where raw-text content and the head end, and nestingDepth() for how deep elements nest. Each
 * _data slot fills rows that the slot of the same name reads back with QFETCH, so a case is added
 * by appending a row. The last pair times these calls on multi-megabyte inputs.
 */
#include "htmleditor/tagscanner.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace Lumarail;

// The tag scanner reads pages from anywhere: each case is a page fragment and what a browser
// would see in it.
class TestTagScanner : public QObject
{
    Q_OBJECT

private slots:
    void next_data();
    void next();
    void findOpeningPassesOverText_data();
    void findOpeningPassesOverText();
    void rawTextEnd_data();
    void rawTextEnd();
    void headEnd_data();
    void headEnd();
    void nestingDepth_data();
    void nestingDepth();
    void hostileInputStaysLinear_data();
    void hostileInputStaysLinear();
};

void TestTagScanner::next_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("comments");
    // "pos end NAME flags", flags from c (closing), m (comment), s (self-closing); "-" for none
    QTest::addColumn<QString>("expected");

    // Offsets are in QString units and end is one past the closing '>': the 15-character tag
    // starts at 2 and ends at 17. Names come back upper-cased.
    QTest::newRow("plain") << "ab<div class=\"x\">" << 0 << false << "2 17 DIV";
    QTest::newRow("from skips earlier tags") << "<a><b>" << 1 << false << "3 6 B";
    QTest::newRow("quoted > in a value") << "<a title=\"x>y\" href='>'>" << 0 << false << "0 24 A";
    // A quote opens a value only right after '=', so the '>' at 6 ends the tag and the text after
    // it is ignored.
    QTest::newRow("quote not after = is text") << "<a b\"c>d\">" << 0 << false << "0 7 A";
    QTest::newRow("closing, any case") << "</P >" << 0 << false << "0 5 P c";
    QTest::newRow("comment passed over") << "<!-- <b> --><i>" << 0 << false << "12 15 I";
    // A comment has an empty name, so the expected string holds two spaces before the flag. End 12
    // is one past '-->'.
    QTest::newRow("comment when asked") << "<!-- <b> --><i>" << 0 << true << "0 12  m";
    // With no '-->' the comment reaches the text's length, 9.
    QTest::newRow("unclosed comment runs to the end") << "x<!-- <b>" << 0 << true << "1 9  m";
    QTest::newRow("doctype passed over") << "<!DOCTYPE html><p>" << 0 << false << "15 18 P";
    QTest::newRow("processing instruction") << "<?xml v?><p>" << 0 << false << "9 12 P";
    // '<' followed by a blank or a digit, and '</' followed by a blank, are text, so the first
    // real tag is '<p>' at 12.
    QTest::newRow("less-than in text") << "a < b <3 </ <p>" << 0 << false << "12 15 P";
    QTest::newRow("self-closing") << "<br/>" << 0 << false << "0 5 BR s";
    QTest::newRow("names with dashes and colons") << "<my-el><o:p>" << 0 << false << "0 7 MY-EL";
    // A value quote left open swallows the '>' after it, so next() returns a null tag.
    QTest::newRow("unclosed quote ends the scan") << "<a href=\"x>" << 0 << false << "-";
    QTest::newRow("unclosed tag") << "<div class=x" << 0 << false << "-";
    QTest::newRow("unclosed declaration") << "<!DOCTYPE html" << 0 << false << "-";
    QTest::newRow("lone < at the end") << "text <" << 0 << false << "-";
    QTest::newRow("empty") << "" << 0 << false << "-";
    // A start past the text gives a null tag, while a negative start scans from 0.
    QTest::newRow("from past the end") << "<a>" << 7 << false << "-";
    QTest::newRow("negative from") << "<a>" << -5 << false << "0 3 A";
}

void TestTagScanner::next()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(bool, comments);
    QFETCH(QString, expected);
    const TagScanner::Tag t = TagScanner(text).next(from, comments);
    // '-' stands for a null tag, matching the rows that expect nothing.
    QString got = QStringLiteral("-");
    if (!t.isNull()) {
        // Flags are appended in the fixed order c, m, s, so combined flags compare as one string.
        QString flags;
        if (t.closing)
            flags += QLatin1Char('c');
        if (t.comment)
            flags += QLatin1Char('m');
        if (t.selfClosing)
            flags += QLatin1Char('s');
        got = QStringLiteral("%1 %2 %3").arg(t.pos).arg(t.end).arg(t.name);
        if (!flags.isEmpty())
            got += QLatin1Char(' ') + flags;
    }
    QCOMPARE(got, expected);
}

void TestTagScanner::findOpeningPassesOverText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pos");

    // pos is the offset of the '<' of the first matching opening tag. '<p>' takes 3.
    QTest::newRow("direct") << "<p><div id=a>"
                            << "DIV" << 3;
    // Script content is raw text, so the '<div>' in the string literal is skipped and the real tag
    // starts at 26.
    QTest::newRow("inside a script") << "<script>s='<div>'</script><div>"
                                     << "DIV" << 26;
    QTest::newRow("inside a comment") << "<!--<div>--><div>"
                                      << "DIV" << 12;
    // Title content is raw text too, and its end tag may have a blank before '>': the 9-character
    // '</title >' ends at 21.
    QTest::newRow("inside a title") << "<title><div></title ><div>"
                                    << "DIV" << 21;
    QTest::newRow("closing tags do not count") << "</div><div>"
                                               << "DIV" << 6;
    QTest::newRow("missing") << "<p><span>"
                             << "DIV" << -1;
    // An unclosed script runs to the end of the text, so nothing after it counts and the result is
    // -1.
    QTest::newRow("after an unclosed script") << "<script><div>"
                                              << "DIV" << -1;
}

void TestTagScanner::findOpeningPassesOverText()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(int, pos);
    // Both searches run on the same const scanner, so anything it keeps from the first must yield
    // the same result.
    const TagScanner scanner(text);
    QCOMPARE(scanner.findOpening(0, name).pos, pos);
    // A second search gives the same answer (misses are remembered).
    QCOMPARE(scanner.findOpening(0, name).pos, pos);
}

void TestTagScanner::rawTextEnd_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("end");

    // The result is the offset of the '<' of the matching end tag, searched from 8, just past
    // '<script>'.
    QTest::newRow("closing tag") << "<script>a</script>" << 9;
    QTest::newRow("any case, blank before >") << "<script>a</SCRIPT >" << 9;
    // '</scripts>' does not match, so the end is found after it, at 8 + 1 + 10 = 19.
    QTest::newRow("a longer name is not the end") << "<script>a</scripts></script>" << 19;
    // Without an end tag the result is the text's length, 12.
    QTest::newRow("no closing tag") << "<script>a<b>" << 12;
    // An end tag cut off before its '>' does not count either, so the result is the length, 17.
    QTest::newRow("name at the very end") << "<script>a</script" << 17;
}

void TestTagScanner::rawTextEnd()
{
    QFETCH(QString, text);
    QFETCH(int, end);
    QCOMPARE(TagScanner(text).rawTextEnd(8, QStringLiteral("SCRIPT")), end);
}

void TestTagScanner::headEnd_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("end");

    // The result is the offset of '</head>': 6 + 6 + 7 + 1 + 8 = 28.
    QTest::newRow("plain") << "<html><head><title>t</title></head><body>" << 28;
    // A '</head>' inside script text is skipped, and the real one starts at 32.
    QTest::newRow("inside a script") << "<head><script>'</head>'</script></head>" << 32;
    // Once body has opened, a later '</head>' is not a head end, so the result is -1.
    QTest::newRow("body first") << "<html><body></head>" << -1;
    QTest::newRow("none") << "<p>text" << -1;
}

void TestTagScanner::headEnd()
{
    QFETCH(QString, text);
    QFETCH(int, end);
    QCOMPARE(TagScanner(text).headEnd(), end);
}

void TestTagScanner::nestingDepth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("depth");

    QTest::newRow("empty") << "" << 0;
    // html, body, div and p give 4. meta is void and title closes inside head, so head's branch
    // reaches only 3.
    QTest::newRow("page") << "<!DOCTYPE html><html><head><meta charset=utf-8><title>t</title>"
                             "</head><body><div><p>a</p></div></body></html>"
                          << 4;
    QTest::newRow("void elements do not nest") << "<div><br><img><input><hr></div>" << 1;
    // Each '<li>' closes the one before, so ul plus one li gives 2 for any count.
    QTest::newRow("left-out end tags of list items")
        << "<ul>" + QString(QStringLiteral("<li>x")).repeated(50) + "</ul>" << 2;
    QTest::newRow("left-out end tags of paragraphs")
        << QString(QStringLiteral("<p>x")).repeated(50) << 1;
    QTest::newRow("a block ends a paragraph") << "<p>a<div>b</div>" << 1;
    // '<td>' closes an open td and '<tr>' an open tr, so table, tr and td give 3.
    QTest::newRow("table without end tags")
        << "<table>" + QString(QStringLiteral("<tr><td>a<td>b")).repeated(20) + "</table>" << 3;
    // '<body>' closes the open head, leaving html, body and div.
    QTest::newRow("head ended by body") << "<html><head><body><div>" << 3;
    // End tags with nothing matching open are ignored. '</div>' closes the first div before the
    // second opens.
    QTest::newRow("stray end tags") << "</div></span><div></b></div><div>" << 1;
    // Depth reaches 4 before '</div>' closes span, b and i along with it.
    QTest::newRow("an end tag closes what is open inside") << "<div><span><b><i></div><div>" << 4;
    // In HTML '/>' does not close a div, so three divs nest. Inside svg it does close, so only svg
    // counts.
    QTest::newRow("/> opens an HTML element") << "<div/><div/><div/>" << 3;
    QTest::newRow("/> closes inside a drawing") << "<svg><g/><g/><g/><path/></svg>" << 1;
    QTest::newRow("script content is text") << "<script><div><div><div></script>" << 1;
    QTest::newRow("comment content is text") << "<!--<div><div><div>-->" << 0;
    // Counting stops one past TagScanner::MaxNesting instead of walking all 100000 levels, so that
    // bound is the result.
    QTest::newRow("deep nesting stops past the limit")
        << QString(QStringLiteral("<div>")).repeated(100000) << TagScanner::MaxNesting + 1;
}

void TestTagScanner::nestingDepth()
{
    QFETCH(QString, text);
    QFETCH(int, depth);
    QCOMPARE(TagScanner(text).nestingDepth(), depth);
}

// Inputs that make a careless scanner quadratic; each is a few megabytes and must be done in
// well under the seconds a quadratic scan would take (minutes).
void TestTagScanner::hostileInputStaysLinear_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");

    // About 3.2 million characters. next() meets both '<p>' and '</p>', so the 200000-search cap
    // covers half the text.
    QTest::newRow("many tags, the one sought missing")
        << QString(QStringLiteral("<p>a</p>")).repeated(400000) << "SPAN";
    // Every script is left open, so a search for its end from each tag would otherwise walk to the
    // end of the text afresh.
    QTest::newRow("many unclosed scripts")
        << QString(QStringLiteral("<script>x")).repeated(300000) << "SCRIPT";
    // '<1' is never a tag, so next() returns a null tag at once and the time goes to
    // nestingDepth() and headEnd() over 3 million characters.
    QTest::newRow("many less-than signs")
        << QString(QStringLiteral("a<1")).repeated(1000000) << "DIV";
}

void TestTagScanner::hostileInputStaysLinear()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    const TagScanner scanner(text);
    QElapsedTimer timer;
    timer.start();
    // The way the tree builder searches: forward from every tag's end.
    int searches = 0;
    // There are at most 200000 starting points. A scan that went to the text's end from each would
    // be quadratic, while a linear one fits the 20-second bound.
    for (int from = 0; from < text.size() && searches < 200000; ++searches) {
        const TagScanner::Tag t = scanner.next(from);
        if (t.isNull())
            break;
        scanner.findOpening(t.end, name);
        scanner.rawTextEnd(t.end, name);
        from = t.end;
    }
    scanner.nestingDepth();
    scanner.headEnd();
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
}

// Runs without a GUI application. The .moc include is needed because the Q_OBJECT test class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestTagScanner)
#include "tst_tagscanner.moc"
