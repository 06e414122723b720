/*
 * Tests ProjectContext, which keeps an image list, a selection over it, a gallery's properties and
 * an undo stack together. The selection is held by item rather than by row, so reordering the list
 * moves the selected rows along with their items. Property edits made through setProperty push
 * undo steps, and the modified flag is the undo stack's clean state: save marks the current step
 * clean, and undoing past it marks the project modified again. A failed save leaves everything as
 * it was, while a failed load resets to an empty project and emits projectReset once.
 */
#include "core/gallery.h"
#include "core/localimage.h"
#include "ui/projectcontext.h"

#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

using namespace Lumarail;

class TestProjectContext : public QObject
{
    Q_OBJECT

private slots:
    // Test mode points QStandardPaths at test locations, so these runs stay out of the user's own
    // folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void selectionFollowsItems()
    {
        ProjectContext context;
        // Inserted in this order, "a" to "d" take rows 0 to 3.
        for (const char *name : { "a", "b", "c", "d" })
            context.images()->insert(ImageItemPtr(new LocalImage(QLatin1String(name))));
        const ImageItemPtr b = context.images()->item(1);
        const ImageItemPtr d = context.images()->item(3);
        // The items are given out of row order; both getters return them sorted by row, so d at
        // row 3 and b at row 1 give rows {1, 3} and items {b, d}.
        context.selectItems({ d, b });
        QCOMPARE(context.selectedRows(), (QList<int> { 1, 3 }));
        QCOMPARE(context.selectedItems(), (QList<ImageItemPtr> { b, d }));
        // A new order keeps the same items selected.
        QList<ImageItemPtr> order = context.images()->items();
        // Reversing a b c d gives d c b a, which moves d to row 0 and b to row 2.
        std::reverse(order.begin(), order.end());
        QVERIFY(context.images()->setOrder(order));
        // The selection followed the items: rows {0, 2}, and the items listed in that row order, d
        // before b.
        QCOMPARE(context.selectedRows(), (QList<int> { 0, 2 }));
        QCOMPARE(context.selectedItems(), (QList<ImageItemPtr> { d, b }));
    }

    void undoCleanStateIsTheModifiedFlag()
    {
        ProjectContext context;
        // reset() gives a fresh project whose undo stack starts out clean.
        context.reset();
        QVERIFY(!context.isModified());
        // The old value is kept as text, so the comparison after undo works whatever type the
        // default holds.
        const QString before
            = context.gallery()->getProperty(QStringLiteral("ImageWidth")).toString();
        context.setProperty(QStringLiteral("ImageWidth"), 777);
        QVERIFY(context.isModified());
        // Undo returns to the clean index, so the flag drops again.
        context.undoStack()->undo();
        QVERIFY(!context.isModified());
        QCOMPARE(context.gallery()->getProperty(QStringLiteral("ImageWidth")).toString(), before);
        context.undoStack()->redo();
        QVERIFY(context.isModified());
        QCOMPARE(context.gallery()->getProperty(QStringLiteral("ImageWidth")).toInt(), 777);
        // The same value again is no change and no step.
        context.setProperty(QStringLiteral("ImageWidth"), 777);
        // Only the first set of 777 pushed a step; undo and redo moved within it and added
        // nothing.
        QCOMPARE(context.undoStack()->count(), 1);
    }

    void saveMakesCleanAndUndoAfterSaveModifies()
    {
        QTemporaryDir dir;
        ProjectContext context;
        context.reset();
        // The spy is made after reset(), so it counts only what save() emits.
        QSignalSpy files(&context, &ProjectContext::currentFileChanged);
        context.setProperty(QStringLiteral("ImageWidth"), 500);
        const QString path = dir.filePath(QStringLiteral("p.lumrp"));
        QVERIFY(context.save(path));
        QVERIFY(!context.isModified());
        QCOMPARE(context.currentFile(), path);
        // The path changed once, from empty to the saved file.
        QCOMPARE(files.count(), 1);
        // The clean index now sits at the saved step, so stepping off it with undo marks the
        // project modified and redo returns to it.
        context.undoStack()->undo();
        QVERIFY(context.isModified());
        context.undoStack()->redo();
        QVERIFY(!context.isModified());
    }

    void failedSaveKeepsEverything()
    {
        QTemporaryDir dir;
        ProjectContext context;
        context.reset();
        context.setProperty(QStringLiteral("ImageWidth"), 500);
        // The folders do not exist inside the temporary directory, so the write fails.
        QVERIFY(!context.save(dir.filePath(QStringLiteral("no/such/folder/p.lumrp"))));
        QVERIFY(!context.errorString().isEmpty());
        QVERIFY(context.isModified());
        // A path that could not be written is not adopted as the current file.
        QVERIFY(context.currentFile().isEmpty());
        QVERIFY(!context.undoStack()->isClean());
    }

    void failedLoadResetsWithReason_data()
    {
        QTest::addColumn<QString>("file");
        // A relative name that does not exist.
        QTest::newRow("missing") << QStringLiteral("does-not-exist.lumrp");
        // A file that exists but does not hold a project.
        QTest::newRow("not a project")
            << QStringLiteral(LUMARAIL_TEST_DATA "/projects/not-a-project.lumrp");
    }

    void failedLoadResetsWithReason()
    {
        QFETCH(QString, file);
        ProjectContext context;
        context.reset();
        // The project is filled with an image and an undo step first, so the test can show that
        // the failed load clears both.
        context.images()->insert(ImageItemPtr(new LocalImage(QStringLiteral("x.jpg"))));
        context.setProperty(QStringLiteral("ImageWidth"), 500);
        // The spy is made after the setup, so it counts only the reset caused by the failed load.
        QSignalSpy resets(&context, &ProjectContext::projectReset);
        QVERIFY(!context.load(file));
        QVERIFY(!context.errorString().isEmpty());
        QCOMPARE(context.images()->count(), 0);
        QVERIFY(!context.isModified());
        QCOMPARE(context.undoStack()->count(), 0);
        QVERIFY(context.currentFile().isEmpty());
        QCOMPARE(resets.count(), 1);
    }

    void loadClearsHistory()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.lumrp"));
        {
            ProjectContext writer;
            writer.reset();
            writer.images()->insert(ImageItemPtr(
                new LocalImage(QStringLiteral(LUMARAIL_TEST_DATA "/pictures/wide.jpg"))));
            QVERIFY(writer.save(path));
        }
        ProjectContext context;
        context.reset();
        // This undo step exists before the load, so a count of zero afterwards shows that the load
        // cleared the history.
        context.setProperty(QStringLiteral("ImageWidth"), 500);
        QVERIFY(context.load(path));
        QCOMPARE(context.images()->count(), 1);
        QCOMPARE(context.undoStack()->count(), 0);
        QVERIFY(!context.isModified());
        QCOMPARE(context.currentFile(), path);
    }
};

QTEST_MAIN(TestProjectContext)
#include "tst_projectcontext.moc"
