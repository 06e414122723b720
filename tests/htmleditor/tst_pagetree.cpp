#include "htmleditor/pagetree.h"

#include <QtTest>

using namespace Lumarail;

// The tree finds each element of the document in the page's text: each case is a page, its
// elements as a browser builds them, and where each stands in the text.
class TestPageTree : public QObject
{
    Q_OBJECT

private slots:
    void findsThePlaces_data();
    void findsThePlaces();
};

void TestPageTree::findsThePlaces_data()
{
    QTest::addColumn<QString>("page");
    // The body's elements in document order, indented by their depth below the body.
    QTest::addColumn<QStringList>("elements");
    // Per node, the body first: "start startEnd closeStart end".
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("nested") << "<html><head></head><body><div><p>x</p><br></div></body></html>"
                            << QStringList { "DIV", " P", " BR" }
                            << QStringList { "19 25 48 55", "25 30 42 48", "30 33 34 38",
                                   "38 42 42 42" };
    QTest::newRow("no body tag: the body starts after the head")
        << "<head><title>&lt;p&gt;</title></head><p>x</p>" << QStringList { "P" }
        << QStringList { "-1 37 45 45", "37 40 41 45" };
    QTest::newRow("script content is no markup")
        << "<body><script>'<p>'</script><p>y</p></body>" << QStringList { "SCRIPT", "P" }
        << QStringList { "0 6 36 43", "6 14 19 28", "28 31 32 36" };
    QTest::newRow("self-closed foreign element")
        << "<body><svg/><p>z</p></body>" << QStringList { "SVG", "P" }
        << QStringList { "0 6 20 27", "6 12 12 12", "12 15 16 20" };
    QTest::newRow("missing closing tag ends at the next tag")
        << "<body><div><p>a<p>b</div></body>" << QStringList { "DIV", " P", " P" }
        << QStringList { "0 6 25 32", "6 11 19 25", "11 14 15 15", "15 18 19 19" };
    QTest::newRow("table section the browser adds has no place")
        << "<body><table><tr><td>1</td></tr></table></body>"
        << QStringList { "TABLE", " TBODY", "  TR", "   TD" }
        << QStringList { "0 6 40 47", "6 13 32 40", "-1 -1 -1 -1", "13 17 27 32", "17 21 22 27" };
}

void TestPageTree::findsThePlaces()
{
    QFETCH(QString, page);
    QFETCH(QStringList, elements);
    QFETCH(QStringList, expected);

    // Walks the elements as the editor walks the document: open, content, close.
    PageTree tree;
    tree.reset(page);
    int offset = tree.bodyOffset();
    QVector<int> open { tree.open(QStringLiteral("BODY"), -1, offset) };
    for (const QString &entry : qAsConst(elements)) {
        const QString tag = entry.trimmed();
        const int depth = entry.size() - tag.size();
        while (open.size() > depth + 1)
            tree.close(open.takeLast(), offset);
        const int mark = tree.open(tag, open.last(), offset);
        if (tree.skipContent(mark, offset))
            tree.close(mark, offset);
        else
            open.append(mark);
    }
    while (!open.isEmpty())
        tree.close(open.takeLast(), offset);

    QStringList got;
    for (const PageTree::Node &n : tree.nodes())
        got.append(QStringLiteral("%1 %2 %3 %4")
                       .arg(n.start)
                       .arg(n.startEnd)
                       .arg(n.closeStart)
                       .arg(n.end));
    QCOMPARE(got, expected);
}

QTEST_MAIN(TestPageTree)
#include "tst_pagetree.moc"
