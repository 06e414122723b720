#include "htmleditor/pageeditor.h"
#include "support/pagefixture.h"
#include "support/smalldisk.h"

#include <QtTest>

using namespace Lumarail;

// Saving a page and its backup on a disk that runs full: the save fails with the system's
// reason, and the page and an earlier backup stay byte for byte.
class TestPageSave : public QObject
{
    Q_OBJECT

private slots:
    void fullDiskKeepsPage_data();
    void fullDiskKeepsPage();
};

void TestPageSave::fullDiskKeepsPage_data()
{
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<bool>("roomForBackup");
    QTest::newRow("page under 16 KiB, disk full") << 2000 << false;
    QTest::newRow("page over 16 KiB, disk full") << 40 * 1024 << false;
    QTest::newRow("page under 16 KiB, room for the backup only") << 2000 << true;
    QTest::newRow("page over 16 KiB, room for the backup only") << 40 * 1024 << true;
}

void TestPageSave::fullDiskKeepsPage()
{
    QFETCH(int, pageSize);
    QFETCH(bool, roomForBackup);
    SmallDisk disk;
    if (!disk.mounted())
        QSKIP(qPrintable(disk.reason()));
    QByteArray page = "<!DOCTYPE html>\n<html><head><title>Full</title></head>\n<body>\n"
                      "<div id=\"target\">here</div>\n<p>";
    page += QByteArray(pageSize - page.size() - 20, 'w');
    page += "</p>\n</body></html>\n";
    const QString path = disk.filePath(QStringLiteral("page.html"));
    writeAll(path, page);
    const QByteArray oldBackup("<p>the backup of an earlier save</p>\n");
    writeAll(path + QStringLiteral(".bak"), oldBackup);

    PageEditor editor;
    QVERIFY(editor.openAndWait(path));
    const int mark = editor.markForSelector(QStringLiteral("#target"));
    QVERIFY(mark >= 0);
    QVERIFY(editor.insert(mark, PageEditor::After) >= 0);
    // The slider makes the page larger than the room a backup leaves.
    const QString body = QStringLiteral("<div class=\"lumrow$SUFFIX$\">%1</div>\n")
                             .arg(QString(64 * 1024, QLatin1Char('s')));
    QVERIFY(disk.fill(roomForBackup ? (page.size() + 4095) / 4096 * 4096 : 0));

    QCOMPARE(editor.save(body, QString()), -2);
    QVERIFY2(editor.errorString().contains(QStringLiteral("No space left on device")),
        qPrintable(editor.errorString()));
    QCOMPARE(readAll(path), page);
    // The backup is either the earlier one or a whole copy of the page.
    QCOMPARE(readAll(path + QStringLiteral(".bak")), roomForBackup ? page : oldBackup);
    QCOMPARE(disk.entries(),
        QStringList({ QStringLiteral("page.html"), QStringLiteral("page.html.bak") }));
}

QTEST_MAIN(TestPageSave)
#include "tst_pagesave.moc"
