#include "htmleditor/pagefiles.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Lumarail;

// Whether another page refers to a slider's folders decides whether they may go: each case is
// the bytes of such a page and whether they name the folder.
class TestPageFiles : public QObject
{
    Q_OBJECT

private slots:
    void fileRefersTo_data();
    void fileRefersTo();
};

namespace {

QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (littleEndian)
            out.append(char(u & 0xff)).append(char(u >> 8));
        else
            out.append(char(u >> 8)).append(char(u & 0xff));
    }
    return out;
}

} // namespace

void TestPageFiles::fileRefersTo_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refers");

    const QString link = QStringLiteral("<img src=\"Page_files/lumr_images1/a.jpg\">");
    QTest::newRow("path with a file in it") << link.toUtf8() << true;
    QTest::newRow("letters in the other case")
        << QByteArray("<a href=\"PAGE_FILES/LUMR_IMAGES1\">") << true;
    QTest::newRow("a longer number is another folder")
        << QByteArray("<img src=\"page_files/lumr_images12/a.jpg\">") << false;
    QTest::newRow("inside a longer name")
        << QByteArray("<img src=\"mypage_files/lumr_images1/a.jpg\">") << false;
    QTest::newRow("at the very start and end") << QByteArray("page_files/lumr_images1") << true;
    QTest::newRow("UTF-16LE") << utf16(link, true) << true;
    QTest::newRow("UTF-16BE") << utf16(link, false) << true;
    // Read in pieces of 1 MiB: a name across the edge, and a longer one whose end is past it.
    QByteArray across(1024 * 1024 - 10, ' ');
    across += "page_files/lumr_images1/a.jpg";
    QTest::newRow("across the edge of a piece") << across << true;
    QByteArray longer(1024 * 1024 - 23, ' ');
    longer += "page_files/lumr_images1";
    longer += "5";
    QTest::newRow("longer name ending past the edge") << longer << false;
    QTest::newRow("empty file") << QByteArray() << false;
}

void TestPageFiles::fileRefersTo()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refers);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("other.html")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    file.close();
    const QStringList paths { QStringLiteral("page_files/lumr_engine1"),
        QStringLiteral("page_files/lumr_images1") };
    QCOMPARE(PageFiles::fileRefersTo(file.fileName(), paths), refers);
    // The page itself is never the other page.
    QCOMPARE(PageFiles(dir.filePath(QStringLiteral("page.html"))).otherPageUsing(paths),
        refers ? QStringLiteral("other.html") : QString());
    QCOMPARE(PageFiles(file.fileName()).otherPageUsing(paths), QString());
}

QTEST_MAIN(TestPageFiles)
#include "tst_pagefiles.moc"
