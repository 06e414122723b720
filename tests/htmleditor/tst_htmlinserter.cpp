/*
 * Tests the HtmlInserter wizard by running it modally on copies of sample pages. Once the page has
 * loaded, a queued timer step drives the wizard's buttons, tree and actions. Each test then checks
 * the returned code, the slider number written through the result pointer, and what savePage
 * leaves on disk. select turns a CSS selector into an editor mark and then into a tree item, and
 * states packs five buttons' enabled flags into a string of 0s and 1s.
 */
#include "htmleditor/htmlinserter.h"
#include "htmleditor/pageeditor.h"
#include "support/pagefixture.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QWebView>
#include <QtTest>

#include <functional>

using namespace Lumarail;

namespace {

// Runs the wizard modally on a page and, once the page is shown, takes the steps; a wizard
// still open afterwards is cancelled, so a failing step never leaves the test hanging.
int drive(HtmlInserter &wizard, const QString &page, int *result,
    const std::function<void(HtmlInserter &)> &steps)
{
    // The steps are queued before pagePreInsert because that call only comes back once the wizard
    // has closed; with a zero delay they run inside its modal loop, after the wizard is shown.
    QTimer::singleShot(0, &wizard, [&] {
        // A QVERIFY or QCOMPARE failing inside steps only returns from the lambda, so control
        // still reaches the reject below.
        if (QTest::qWaitFor([&] { return wizard.editor()->isLoaded(); }, 30000))
            steps(wizard);
        else
            QTest::qFail("the page did not load", __FILE__, __LINE__);
        if (wizard.isVisible())
            wizard.reject();
    });
    // The tests read this code: -1 after Cancel, 0 after Publish, -3 for an unknown kind.
    return wizard.pagePreInsert(QStringLiteral("LumaRail"), page, result);
}

// Looks the button up by object name and yields null when no child has that name.
QToolButton *button(HtmlInserter &wizard, const char *name)
{
    return wizard.findChild<QToolButton *>(QLatin1String(name));
}

// Enabled state of To Beginning, To End, Before, After, Delete.
QString states(HtmlInserter &wizard)
{
    // For example "11000" means only To Beginning and To End are enabled, in the order of the list
    // below.
    QString s;
    for (const char *name : { "toolButton_Prepend", "toolButton_Append", "toolButton_Insert",
             "toolButton_InsertAfter", "toolButton_Delete" })
        s += button(wizard, name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

void select(HtmlInserter &wizard, const QString &selector)
{
    // The editor gives the element's mark and the wizard maps that mark to its tree row; a null
    // row fails with the selector as the message.
    const int mark = wizard.editor()->markForSelector(selector);
    QTreeWidgetItem *item = wizard.itemForMark(mark);
    QVERIFY2(item, qPrintable(selector));
    wizard.tree()->setCurrentItem(item);
}

} // namespace

class TestHtmlInserter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void buttonsFollowTheSelection();
    void saveGivesTheNewNumber();
    void deleteAloneSavesTheRemoval();
    void deletingAStillUsedSliderIsRefused();
    void clickInThePageSelectsInTheTree();
    void unknownKindIsRefused();

private:
    // Shared by the tests that copy a page in with copyPage, so each test edits its own copy and
    // never the sample file.
    QTemporaryDir m_dir;
};

void TestHtmlInserter::buttonsFollowTheSelection()
{
    const QString path = copyPage(m_dir, QStringLiteral("two-sliders.html"));
    const QByteArray original = readAll(path);
    HtmlInserter wizard;
    // 42 is a value the wizard never writes, so the checks after the run can tell whether result
    // was touched.
    int result = 42;
    const int code = drive(wizard, path, &result, [&](HtmlInserter &w) {
        QVERIFY(button(w, "toolButton_Publish")->isEnabled());
        QCOMPARE(w.tree()->topLevelItemCount(), 1);
        QCOMPARE(w.tree()->topLevelItem(0)->text(0), QStringLiteral("BODY"));
        QStringList names;
        for (int i = 0; i < w.tree()->topLevelItem(0)->childCount(); ++i)
            names.append(w.tree()->topLevelItem(0)->child(i)->text(0));
        // Both existing sliders show as single "LumaRail" rows, and the next check confirms they
        // are shown without children.
        QCOMPARE(names, (QStringList { "H1", "LumaRail", "P", "LumaRail", "P" }));
        QCOMPARE(w.tree()->topLevelItem(0)->child(1)->childCount(), 0);

        select(w, QStringLiteral("body"));
        // The body can only take a slider at its start or end.
        QCOMPARE(states(w), QStringLiteral("11000"));
        select(w, QStringLiteral("div[int_id]"));
        // The first slider can have one put before or after it, and it can be deleted.
        QCOMPARE(states(w), QStringLiteral("00111"));
        select(w, QStringLiteral("#between"));
        // A plain paragraph allows every placement but cannot be deleted.
        QCOMPARE(states(w), QStringLiteral("11110"));

        button(w, "toolButton_InsertAfter")->click();
        // The new slider lands at index 3, right after #between at index 2. Afterwards every
        // placement and Delete is disabled, even on the body, so only one slider is inserted per
        // run.
        QCOMPARE(w.tree()->topLevelItem(0)->childCount(), 6);
        QCOMPARE(w.tree()->topLevelItem(0)->child(3)->text(0), QStringLiteral("LumaRail"));
        QCOMPARE(states(w), QStringLiteral("00000"));
        select(w, QStringLiteral("body"));
        QCOMPARE(states(w), QStringLiteral("00000"));

        // Undo forgets the insertion and shows the page as it was.
        button(w, "toolButton_Undo")->click();
        // Undo reloads the page, so the tree has to wait for the load again before it is read.
        QVERIFY(QTest::qWaitFor([&] { return w.editor()->isLoaded(); }, 30000));
        QCOMPARE(w.tree()->topLevelItem(0)->childCount(), 5);
        select(w, QStringLiteral("body"));
        QCOMPARE(states(w), QStringLiteral("11000"));
        button(w, "toolButton_Append")->click();
        QCOMPARE(w.tree()->topLevelItem(0)->child(5)->text(0), QStringLiteral("LumaRail"));
        button(w, "toolButton_Cancel")->click();
    });
    // Cancel after edits returns -1, leaves result at 42, and writes neither the page nor a .bak
    // backup.
    QCOMPARE(code, -1);
    QCOMPARE(result, 42);
    // Cancelled: nothing reached the disk.
    QCOMPARE(readAll(path), original);
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".bak")));

    // A second run on the same file, cancelled without any edit, does set the result to -1.
    HtmlInserter plain;
    int none = 42;
    QCOMPARE(
        drive(plain, path, &none, [](HtmlInserter &w) { button(w, "toolButton_Cancel")->click(); }),
        -1);
    QCOMPARE(none, -1);
}

void TestHtmlInserter::saveGivesTheNewNumber()
{
    const QString path = copyPage(m_dir, QStringLiteral("two-sliders.html"));
    HtmlInserter wizard;
    int result = -7;
    const int code = drive(wizard, path, &result, [&](HtmlInserter &w) {
        select(w, QStringLiteral("#between"));
        button(w, "toolButton_InsertAfter")->click();
        button(w, "toolButton_Publish")->click();
    });
    QCOMPARE(code, 0);
    // two-sliders.html already holds sliders 1 and 2, so the inserted one is numbered 3.
    QCOMPARE(result, 3);
    // savePage replaces $SUFFIX$ with that number and $PAGE$ with the page's base name,
    // "two-sliders". The markup goes right after the #between paragraph and the link goes right
    // before </head>.
    QCOMPARE(
        wizard.savePage(QStringLiteral("<div class=\"lumrow$SUFFIX$\">new</div>"),
            QStringLiteral(
                "<link rel=\"stylesheet\" href=\"$PAGE$_files/lumr_engine$SUFFIX$/style.css\">")),
        0);
    const QByteArray page = readAll(path);
    QVERIFY(page.contains("Between the sliders.</p><div class=\"lumrow3\">new</div>"));
    QVERIFY(page.contains(
        "<link rel=\"stylesheet\" href=\"two-sliders_files/lumr_engine3/style.css\"></head>"));
    QCOMPARE(result, 3);
}

void TestHtmlInserter::deleteAloneSavesTheRemoval()
{
    const QString path = copyPage(m_dir, QStringLiteral("two-sliders.html"));
    HtmlInserter wizard;
    int result = 5;
    const int code = drive(wizard, path, &result, [&](HtmlInserter &w) {
        select(w, QStringLiteral("div[int_id]"));
        QVERIFY(w.findChild<QAction *>(QStringLiteral("actionDelete"))->isEnabled());
        w.findChild<QAction *>(QStringLiteral("actionDelete"))->trigger();
        QStringList names;
        for (int i = 0; i < w.tree()->topLevelItem(0)->childCount(); ++i)
            names.append(w.tree()->topLevelItem(0)->child(i)->text(0));
        QCOMPARE(names, (QStringList { "H1", "P", "LumaRail", "P" }));
        button(w, "toolButton_Publish")->click();
    });
    QCOMPARE(code, 0);
    // A delete with no insertion still publishes with code 0, but the result is -1 because no new
    // number was given.
    QCOMPARE(result, -1);
    // With empty markup, saving only removes slider 1, the one div[int_id] selected, and keeps
    // slider 2.
    QCOMPARE(wizard.savePage(QString(), QString()), 0);
    const QByteArray page = readAll(path);
    QVERIFY(!page.contains("lumrow1"));
    QVERIFY(page.contains("lumrow2"));
}

// One page shows the same slider twice: deleting one would take the other's pictures. The
// wizard says why and keeps both.
void TestHtmlInserter::deletingAStillUsedSliderIsRefused()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/twice.html");
    const QByteArray slider = "<div class=\"lumrow1\"><img src=\"twice_files/lumr_images1/a.jpg\">"
                              "</div>\n";
    writeAll(path,
        "<html><head></head><body><p id=\"p\">x</p>\n" + slider + slider + "</body></html>\n");
    writeAll(dir.path() + QStringLiteral("/twice_files/lumr_images1/a.jpg"), "x");
    const QByteArray original = readAll(path);
    HtmlInserter wizard;
    int result = 5;
    QString warning;
    const int code = drive(wizard, path, &result, [&](HtmlInserter &w) {
        select(w, QStringLiteral("div[int_id]"));
        // The warning is modal: read and close it from inside its own event loop.
        QTimer poll;
        // trigger blocks inside the message box's own loop, so this 20 ms poll is what reads and
        // closes it. Without the poll the test would hang until the drive timeout.
        connect(&poll, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                warning = box->text();
                box->accept();
            }
        });
        poll.start(20);
        w.findChild<QAction *>(QStringLiteral("actionDelete"))->trigger();
        poll.stop();
        int sliders = 0;
        for (int i = 0; i < w.tree()->topLevelItem(0)->childCount(); ++i)
            sliders += w.tree()->topLevelItem(0)->child(i)->text(0) == QLatin1String("LumaRail");
        QCOMPARE(sliders, 2);
        button(w, "toolButton_Publish")->click();
    });
    QVERIFY2(warning.contains(QLatin1String("twice_files/lumr_images1")), qPrintable(warning));
    QVERIFY2(warning.contains(QLatin1String("slider 1 at line 3")), qPrintable(warning));
    QCOMPARE(code, 0);
    QCOMPARE(wizard.savePage(QString(), QString()), 0);
    // The refused delete leaves nothing to save, so the page stays byte for byte the same and the
    // shared picture is kept.
    QCOMPARE(readAll(path), original);
    QVERIFY(QFileInfo::exists(dir.path() + QStringLiteral("/twice_files/lumr_images1/a.jpg")));
}

void TestHtmlInserter::clickInThePageSelectsInTheTree()
{
    const QString path = copyPage(m_dir, QStringLiteral("large-div.html"));
    HtmlInserter wizard;
    int result = 0;
    drive(wizard, path, &result, [&](HtmlInserter &w) {
        auto *view = w.findChild<QWebView *>(QStringLiteral("webView"));
        // The view must be larger than the click point below so that (300, 200) falls inside #big.
        QVERIFY(view->width() > 320 && view->height() > 220);
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(300, 200));
        QTreeWidgetItem *current = w.tree()->currentItem();
        QVERIFY(current);
        // The click selects the same mark both in the tree, through MarkRole, and in the editor.
        QCOMPARE(current->data(0, HtmlInserter::MarkRole).toInt(),
            w.editor()->markForSelector(QStringLiteral("#big")));
        QCOMPARE(w.editor()->selected(), w.editor()->markForSelector(QStringLiteral("#big")));
    });
}

void TestHtmlInserter::unknownKindIsRefused()
{
    HtmlInserter wizard;
    int result = 0;
    // An unknown kind is refused with -3 before anything modal starts, so drive is not needed and
    // the wizard is never shown.
    QCOMPARE(wizard.pagePreInsert(
                 QStringLiteral("Nothing"), copyPage(m_dir, QStringLiteral("crlf.html")), &result),
        -3);
    QVERIFY(!wizard.isVisible());
}

QTEST_MAIN(TestHtmlInserter)
#include "tst_htmlinserter.moc"
