/*
 * Tests the main window of the slide project editor. Each test builds a MainWindow that takes its
 * questions, file choices and messages from a ScriptedPrompter. Before an action, tests load the
 * prompter with paths, answers and yes values; afterwards they read back the questions and informs
 * it collected. initTestCase sends settings and data folders to places of this program's own. init
 * clears the settings, creates four pictures named pic00 to pic03 in a fresh temporary folder,
 * resets the prompter and removes leftover recovery files. Tests then drive window actions and
 * compare listState strings, the undo stack, the modified flag, recent files and the recovery
 * files.
 */
#include "core/appinfo.h"
#include "core/gallery.h"
#include "core/localimage.h"
#include "ui/controllers/filecontroller.h"
#include "ui/controllers/imagecontroller.h"
#include "ui/controllers/recovery.h"
#include "ui/controllers/thumbnails.h"
#include "ui/mainwindow.h"
#include "ui/projectcontext.h"
#include "ui/views/imageeditors.h"
#include "ui/views/imageview.h"
#include "ui/widgets/qplaintexteditex.h"
#include "ui/widgets/recentfilesmenu.h"
#include "windowfixture.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QFileOpenEvent>
#include <QFrame>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>

using namespace Lumarail;

namespace {

// What a user sees of the list: titles in order, with rotation and texts where set.
QString listState(const MainWindow &window)
{
    // Builds one entry per item in list order. For example, pic01 rotated by 90 with the
    // description Sunset gives "pic01@90|Sunset".
    QStringList parts;
    for (const ImageItemPtr &item : window.context()->images()->items()) {
        QString part = item->title();
        // An angle of 0 is left out, so an unrotated item shows only its texts.
        if (item->rotation().angle())
            part += QStringLiteral("@%1").arg(item->rotation().angle());
        // The texts appear in a fixed order (description, link, target), and empty ones are
        // skipped.
        for (const QString &text : { item->description(), item->userUrl(), item->userTarget() }) {
            if (!text.isEmpty())
                part += QLatin1Char('|') + text;
        }
        parts.append(part);
    }
    // Items are joined with commas, for example "pic00,pic01@90"; an empty project gives an empty
    // string.
    return parts.join(QLatin1Char(','));
}

void selectRows(MainWindow &window, const QList<int> &rows)
{
    // Rows are turned into items first, because the context selects by item.
    QList<ImageItemPtr> items;
    for (int row : rows)
        items.append(window.context()->images()->item(row));
    window.context()->selectItems(items);
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsEmpty();
    void addImages_data();
    void addImages();
    void statusAndToolbar_data();
    void statusAndToolbar();
    void deleteAllShowsHelp();
    void undoRedo_data();
    void undoRedo();
    void saveAs_data();
    void saveAs();
    void failedSaveKeepsWork();
    void openFailureShowsReason();
    void openShowsReplacedSettings();
    void recentList();
    void closeQuery_data();
    void closeQuery();
    void drop_data();
    void drop();
    void recursiveFolderReportsSkipped();
    void fileOpenRequests_data();
    void fileOpenRequests();
    void keyboard();
    void accessibleNames();
    void recovery();
    void recoveryDeclined();
    void placeholderAndThumbnails();

private:
    // The window gets the test's prompter, so every dialog it would show is answered from
    // m_prompter instead.
    std::unique_ptr<MainWindow> makeWindow();

    // Holds both settings formats for the whole test case.
    QTemporaryDir m_settingsDir;
    // Recreated by init, so every test gets new pictures and saved files never carry over.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Replaced in init, so scripted answers and recorded messages never leak between tests.
    ScriptedPrompter m_prompter;
    // The four picture paths, in the order makePictures returned them.
    QStringList m_pictures;
};

void TestMainWindow::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    applyIdentity();
    // A data folder of this test's own: test programs run in parallel, each with recovery files.
    QCoreApplication::setApplicationName(QStringLiteral("lumarail-tst_mainwindow"));
    // Native and INI user settings both go to the temporary folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
}

void TestMainWindow::init()
{
    // Clears the recent files and other settings left by the previous test; recentList relies on
    // starting empty.
    QSettings().clear();
    m_dir = std::make_unique<QTemporaryDir>();
    m_pictures = makePictures(QDir(m_dir->path()), 4);
    m_prompter = ScriptedPrompter();
    // Removes leftover recovery files, so offerRecovery finds only the files the current test
    // creates.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QStringLiteral("/recovery"))
        .removeRecursively();
}

void TestMainWindow::cleanup()
{
    // Deletes the pictures and the saved projects of the finished test.
    m_dir.reset();
}

std::unique_ptr<MainWindow> TestMainWindow::makeWindow()
{
    auto window = std::make_unique<MainWindow>(nullptr, Qt::WindowFlags(), &m_prompter);
    return window;
}

void TestMainWindow::startsEmpty()
{
    auto window = makeWindow();
    QVERIFY(window->windowTitle().endsWith(QStringLiteral("New Slider")));
    QVERIFY(!window->lblHelp->isHidden());
    QVERIFY(window->centralFrame->isHidden());
    QCOMPARE(window->statusLabel()->text(), QStringLiteral("0 items"));
    // Each of these actions needs content or a selection, so it must start disabled; the object
    // name tells which one failed.
    for (QAction *action : { window->actSaveGallery, window->actSaveAsGallery, window->actPublish,
             window->actSaveHTML, window->actDeleteImages, window->actRotateCW, window->actUndo })
        QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
    QVERIFY(!window->context()->isModified());
    // The properties can be edited before there is anything to publish.
    QVERIFY(window->actProp->isEnabled());
}

void TestMainWindow::addImages_data()
{
    QTest::addColumn<QList<int>>("first");
    QTest::addColumn<QList<int>>("second");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("undoSteps");
    QTest::newRow("two batches") << QList<int> { 0, 1 } << QList<int> { 2, 3 } << 4 << 2;
    // The second batch adds nothing, so it pushes no undo step: two items, one step.
    QTest::newRow("duplicates only") << QList<int> { 0, 1 } << QList<int> { 1, 0 } << 2 << 1;
    // A path repeated within one batch is added once.
    QTest::newRow("duplicate within a batch") << QList<int> { 0, 0, 1 } << QList<int> {} << 2 << 1;
    // After {0}, the batch {0, 3} adds only picture 3: two items in two steps.
    QTest::newRow("some new") << QList<int> { 0 } << QList<int> { 0, 3 } << 2 << 2;
}

void TestMainWindow::addImages()
{
    QFETCH(QList<int>, first);
    QFETCH(QList<int>, second);
    QFETCH(int, count);
    QFETCH(int, undoSteps);
    auto window = makeWindow();
    // Turns picture indexes into paths from m_pictures.
    const auto paths = [this](const QList<int> &indexes) {
        QStringList list;
        for (int i : indexes)
            list.append(m_pictures.at(i));
        return list;
    };
    window->addImages(paths(first));
    window->addImages(paths(second));
    QCOMPARE(window->context()->images()->count(), count);
    QCOMPARE(window->context()->undoStack()->count(), undoSteps);
    QVERIFY(window->context()->isModified());
    // Titles come from the file names; the first image is selected.
    QCOMPARE(window->context()->images()->item(0)->title(),
        QFileInfo(m_pictures.at(first.first())).completeBaseName());
    QCOMPARE(window->context()->selectedRows(), QList<int> { 0 });
    QVERIFY(window->lblHelp->isHidden());
    QVERIFY(!window->centralFrame->isHidden());
}

void TestMainWindow::statusAndToolbar_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("status");
    QTest::newRow("none") << QList<int> {} << QStringLiteral("4 items");
    QTest::newRow("all") << QList<int> { 0, 1, 2, 3 } << QStringLiteral("4 of 4 items selected");
    QTest::newRow("one") << QList<int> { 2 } << QStringLiteral("1 of 4 items selected");
    QTest::newRow("two") << QList<int> { 0, 3 } << QStringLiteral("2 of 4 items selected");
}

void TestMainWindow::statusAndToolbar()
{
    QFETCH(QList<int>, selected);
    QFETCH(QString, status);
    auto window = makeWindow();
    window->addImages(m_pictures);
    if (selected.isEmpty()) {
        // The window keeps a selection whenever it can; reach the empty one behind its back.
        const QSignalBlocker blocker(window->context()->selection());
        // With signals blocked, the window never hears of the cleared selection, so the toolbar is
        // refreshed by hand.
        window->context()->selection()->clearSelection();
        window->updateToolbar();
    } else {
        selectRows(*window, selected);
    }
    QCOMPARE(window->statusLabel()->text(), status);
    // Deleting and rotating need a selection; Save HTML only needs items.
    QCOMPARE(window->actDeleteImages->isEnabled(), !selected.isEmpty());
    QCOMPARE(window->actRotateCW->isEnabled(), !selected.isEmpty());
    QVERIFY(window->actSaveHTML->isEnabled());
}

void TestMainWindow::deleteAllShowsHelp()
{
    auto window = makeWindow();
    window->addImages(m_pictures);
    selectRows(*window, { 0, 1, 2, 3 });
    window->deleteSelected();
    QCOMPARE(window->context()->images()->count(), 0);
    QVERIFY(!window->lblHelp->isHidden());
    QVERIFY(window->centralFrame->isHidden());
    QVERIFY(!window->actSaveGallery->isEnabled());
    QVERIFY(!window->actPublish->isEnabled());
    QCOMPARE(window->statusLabel()->text(), QStringLiteral("0 items"));
    // One undo restores all four images and hides the help again.
    window->context()->undoStack()->undo();
    QCOMPARE(window->context()->images()->count(), 4);
    QVERIFY(window->lblHelp->isHidden());
}

void TestMainWindow::undoRedo_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("after");
    QTest::newRow("add") << QStringLiteral("add") << QStringLiteral("pic00,pic01,pic02,pic03");
    QTest::newRow("delete two") << QStringLiteral("delete") << QStringLiteral("pic00,pic02");
    // Rows 1 and 3 are turned. A counter-clockwise turn shows as 270, not -90.
    QTest::newRow("rotate right") << QStringLiteral("rotateCW")
                                  << QStringLiteral("pic00,pic01@90,pic02,pic03@90");
    QTest::newRow("rotate left") << QStringLiteral("rotateCCW")
                                 << QStringLiteral("pic00,pic01@270,pic02,pic03@270");
    // The move tests use three pictures; the selected row 1 trades places with its neighbour.
    QTest::newRow("move right") << QStringLiteral("moveRight")
                                << QStringLiteral("pic00,pic02,pic01");
    QTest::newRow("move left") << QStringLiteral("moveLeft") << QStringLiteral("pic01,pic00,pic02");
    // Rows 1 and 3 are moved before row 0 and keep their relative order.
    QTest::newRow("drag two to the front")
        << QStringLiteral("drag") << QStringLiteral("pic01,pic03,pic00,pic02");
    QTest::newRow("title") << QStringLiteral("title") << QStringLiteral("pic00,Beach,pic02");
    QTest::newRow("description") << QStringLiteral("description")
                                 << QStringLiteral("pic00,pic01|Sunset,pic02");
    QTest::newRow("link") << QStringLiteral("link")
                          << QStringLiteral("pic00,pic01|https://example.org,pic02");
    QTest::newRow("target") << QStringLiteral("target")
                            << QStringLiteral("pic00,pic01|frameX,pic02");
}

void TestMainWindow::undoRedo()
{
    QFETCH(QString, operation);
    QFETCH(QString, after);
    auto window = makeWindow();
    const QString path = m_dir->filePath(QStringLiteral("saved.lumrp"));
    // For "add", an empty project is saved first, so the saved state is an empty list.
    if (operation == QLatin1String("add")) {
        m_prompter.paths = QStringList { path };
        window->saveAsGallery();
    } else {
        // Delete, rotate and drag need four pictures; every other operation uses the first three.
        window->addImages(operation == QLatin1String("delete")
                    || operation.startsWith(QLatin1String("rotate"))
                    || operation == QLatin1String("drag")
                ? m_pictures
                : m_pictures.mid(0, 3));
        m_prompter.paths = QStringList { path };
        window->saveAsGallery();
        // Saving marks the current undo index as clean, which is why a single undo below returns
        // to an unmodified project.
        QVERIFY(!window->context()->isModified());
    }
    const QString before = listState(*window);
    ImageEditors *editors = window->imageEditors();
    if (operation == QLatin1String("add")) {
        window->addImages(m_pictures);
    } else if (operation == QLatin1String("delete")) {
        selectRows(*window, { 1, 3 });
        window->deleteSelected();
    } else if (operation == QLatin1String("rotateCW") || operation == QLatin1String("rotateCCW")) {
        selectRows(*window, { 1, 3 });
        // The ternary only chooses which of the two rotate methods to call.
        operation == QLatin1String("rotateCW") ? window->rotateCW() : window->rotateCCW();
    } else if (operation == QLatin1String("moveRight")) {
        selectRows(*window, { 1 });
        window->actMoveRight->trigger();
    } else if (operation == QLatin1String("moveLeft")) {
        selectRows(*window, { 1 });
        window->actMoveLeft->trigger();
    } else if (operation == QLatin1String("drag")) {
        ImageListModel *model = window->context()->images();
        // The indexes of the moved rows and the row they are dropped on, as a drag in the view
        // would pass them.
        window->imagesController()->moveRows(
            { model->index(1, 0), model->index(3, 0) }, model->index(0, 0));
    } else if (operation != QLatin1String("add")) {
        // Edits arrive through the editors, as a user types them.
        selectRows(*window, { 1 });
        if (operation == QLatin1String("title"))
            editors->edTitle->setText(QStringLiteral("Beach"));
        else if (operation == QLatin1String("description"))
            editors->pteDescription->setPlainText(QStringLiteral("Sunset"));
        else if (operation == QLatin1String("link"))
            editors->leUrl->setText(QStringLiteral("https://example.org"));
        else
            editors->cbTarget->setEditText(QStringLiteral("frameX"));
        // The comparison below expects the typed value to be applied once the editors submit.
        editors->submit();
    }
    QCOMPARE(listState(*window), after);
    QVERIFY(window->context()->isModified());
    QVERIFY(window->actUndo->isEnabled());

    window->actUndo->trigger();
    QCOMPARE(listState(*window), before);
    // Undo lands on the clean index set by the save.
    QVERIFY2(!window->context()->isModified(), "undo back to the saved state is unmodified");

    window->actRedo->trigger();
    QCOMPARE(listState(*window), after);
    QVERIFY(window->context()->isModified());
}

void TestMainWindow::saveAs_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("file");
    // A missing suffix gets .lumrp appended.
    QTest::newRow("no suffix") << QStringLiteral("a") << QStringLiteral("a.lumrp");
    // A .lumrp suffix in any letter case is accepted and kept.
    QTest::newRow("upper-case suffix") << QStringLiteral("a.LUMRP") << QStringLiteral("a.LUMRP");
    // Any other suffix stays, and .lumrp is added after it.
    QTest::newRow("other suffix") << QStringLiteral("a.txt") << QStringLiteral("a.txt.lumrp");
}

void TestMainWindow::saveAs()
{
    QFETCH(QString, answer);
    QFETCH(QString, file);
    auto window = makeWindow();
    window->addImages(m_pictures.mid(0, 1));
    m_prompter.paths = QStringList { m_dir->filePath(answer) };
    window->saveAsGallery();
    const QString expected = m_dir->filePath(file);
    QVERIFY(QFile::exists(expected));
    QCOMPARE(window->context()->currentFile(), expected);
    QVERIFY(!window->context()->isModified());
    // The gallery name is the saved file's complete base name: "a" for a.LUMRP, but "a.txt" for
    // a.txt.lumrp.
    QCOMPARE(window->gallery()->getProperty(QStringLiteral("GalleryName")).toString(),
        QFileInfo(expected).completeBaseName());
    QVERIFY(window->windowTitle().endsWith(QStringLiteral(" - a")));
    QCOMPARE(window->files()->recentFiles(), QStringList { expected });
}

void TestMainWindow::failedSaveKeepsWork()
{
    auto window = makeWindow();
    window->addImages(m_pictures.mid(0, 2));
    // The folder does not exist, so the save fails.
    m_prompter.paths = QStringList { m_dir->filePath(QStringLiteral("missing-folder/p.lumrp")) };
    window->saveAsGallery();
    // The failure is reported once, naming the path. The project stays modified and unnamed, and
    // it does not enter the recent list.
    QCOMPARE(m_prompter.informs.size(), 1);
    QVERIFY2(m_prompter.informs.first().contains(QStringLiteral("missing-folder")),
        qPrintable(m_prompter.informs.first()));
    QVERIFY(window->context()->isModified());
    QVERIFY(window->context()->currentFile().isEmpty());
    QVERIFY(window->files()->recentFiles().isEmpty());
    QVERIFY(window->windowTitle().endsWith(QStringLiteral("New Slider")));
}

void TestMainWindow::openFailureShowsReason()
{
    auto window = makeWindow();
    const QString broken = m_dir->filePath(QStringLiteral("broken.lumrp"));
    // LUMARAIL_TEST_DATA is a path given at build time; the broken project is copied so the test
    // works on a file of its own.
    QVERIFY(
        QFile::copy(QStringLiteral(LUMARAIL_TEST_DATA "/projects/not-a-project.lumrp"), broken));
    m_prompter.paths = QStringList { broken };
    // Without an argument, loadGallery asks the prompter for the path.
    window->loadGallery();
    QCOMPARE(m_prompter.informs.size(), 1);
    QVERIFY(!m_prompter.informs.first().isEmpty());
    QCOMPARE(window->context()->images()->count(), 0);
    QVERIFY(window->context()->currentFile().isEmpty());
    QVERIFY(window->files()->recentFiles().isEmpty());
    QVERIFY(window->windowTitle().endsWith(QStringLiteral("New Slider")));
}

void TestMainWindow::openShowsReplacedSettings()
{
    // A project that names a page the program refuses to write opens with the default name,
    // and the user is told so.
    const QString file = m_dir->filePath(QStringLiteral("odd.lumrp"));
    {
        ProjectContext writer;
        writer.reset();
        // Writes the refused page name straight into the saved project, bypassing any check in the
        // window.
        writer.gallery()->setProperty(QStringLiteral("PublishIndex"), QStringLiteral(".htaccess"));
        QVERIFY(writer.save(file));
    }
    auto window = makeWindow();
    QVERIFY(window->loadGallery(file));
    QCOMPARE(m_prompter.informs.size(), 1);
    QVERIFY2(m_prompter.informs.first().contains(QStringLiteral("PublishIndex")),
        qPrintable(m_prompter.informs.first()));
    QCOMPARE(window->gallery()->getProperty(QStringLiteral("PublishIndex")).toString(),
        QStringLiteral("lumarail.html"));
}

void TestMainWindow::recentList()
{
    auto window = makeWindow();
    // The Recent menu stays hidden while the list is empty.
    QVERIFY(!window->menuRecent->menuAction()->isVisible());
    QStringList files;
    {
        ProjectContext writer;
        writer.reset();
        // Six copies of the same empty project, so only the order of loading matters.
        for (int i = 0; i < 6; ++i) {
            files.append(m_dir->filePath(QStringLiteral("p%1.lumrp").arg(i)));
            QVERIFY(writer.save(files.last()));
        }
    }
    for (const QString &file : files)
        QVERIFY(window->loadGallery(file));
    // Only five entries are kept, newest first, so p0 drops out.
    QCOMPARE(window->files()->recentFiles(),
        (QStringList { files[5], files[4], files[3], files[2], files[1] }));
    QVERIFY(window->menuRecent->menuAction()->isVisible());
    const QList<QAction *> actions = window->menuRecent->actions();
    // The menu shows an accelerator number and the file name; the full path is stored in the
    // action's data.
    QCOMPARE(actions.first()->text(), QStringLiteral("&1 p5.lumrp"));
    QCOMPARE(actions.first()->data().toString(), files[5]);
    // Reopening moves the file to the front without adding a second entry.
    QVERIFY(window->loadGallery(files[3]));
    QCOMPARE(window->files()->recentFiles().first(), files[3]);
    QCOMPARE(window->files()->recentFiles().size(), 5);
    // A file that failed to open stays in the list.
    QFile::remove(files[4]);
    // The file was removed, so loading fails.
    QVERIFY(!window->loadGallery(files[4]));
    QVERIFY(window->files()->recentFiles().contains(files[4]));
    // Opening from the menu asks nothing for an unmodified project.
    actions.at(1)->trigger();
    // The project is unmodified, so no save question is asked.
    QCOMPARE(m_prompter.questions.size(), 0);
    // The list survives a restart.
    window.reset();
    // A new window reads the same list back from the settings.
    auto again = makeWindow();
    QCOMPARE(again->files()->recentFiles().size(), 5);
}

void TestMainWindow::closeQuery_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("hasFile");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("saveAsAnswer");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("modifiedAfter");
    // answer is the reply to the save question, and saveAsAnswer is the name chosen if a Save As
    // follows (empty for cancel). result is what closeQuery returns, and modifiedAfter is the
    // expected modified flag.
    QTest::newRow("unmodified asks nothing")
        << false << false << int(Prompter::Cancel) << QString() << true << false;
    // No allows the close, but the work stays unsaved, so the project remains modified.
    QTest::newRow("no discards") << true << false << int(Prompter::No) << QString() << true << true;
    QTest::newRow("cancel keeps") << true << true << int(Prompter::Cancel) << QString() << false
                                  << true;
    QTest::newRow("yes saves to the file")
        << true << true << int(Prompter::Yes) << QString() << true << false;
    QTest::newRow("yes, save as chosen")
        << true << false << int(Prompter::Yes) << QStringLiteral("n.lumrp") << true << false;
    QTest::newRow("yes, save as cancelled keeps")
        << true << false << int(Prompter::Yes) << QString() << false << true;
    // The folder "none" does not exist, so the save fails and the close is refused.
    QTest::newRow("yes, save fails keeps")
        << true << false << int(Prompter::Yes) << QStringLiteral("none/n.lumrp") << false << true;
}

void TestMainWindow::closeQuery()
{
    QFETCH(bool, modified);
    QFETCH(bool, hasFile);
    QFETCH(int, answer);
    QFETCH(QString, saveAsAnswer);
    QFETCH(bool, result);
    QFETCH(bool, modifiedAfter);
    auto window = makeWindow();
    window->addImages(m_pictures.mid(0, 1));
    if (hasFile) {
        m_prompter.paths = QStringList { m_dir->filePath(QStringLiteral("f.lumrp")) };
        window->saveAsGallery();
    }
    // A second image makes the project modified. An unsaved, unmodified project is reached by
    // marking the undo stack clean.
    if (modified)
        window->addImages(m_pictures.mid(1, 1));
    else if (!hasFile)
        window->context()->undoStack()->setClean();
    m_prompter.questions.clear();
    m_prompter.answers = { Prompter::Answer(answer) };
    m_prompter.paths.clear();
    if (!saveAsAnswer.isEmpty())
        m_prompter.paths = QStringList { m_dir->filePath(saveAsAnswer) };
    QCOMPARE(window->closeQuery(), result);
    // The save question is asked only when there is something to lose.
    QCOMPARE(m_prompter.questions.size(), modified ? 1 : 0);
    QCOMPARE(window->context()->isModified(), modifiedAfter);
    // Closing the window asks the same and keeps it open on refusal.
    if (!result) {
        // When closeQuery refused, close() is answered with Cancel and must leave the window open.
        m_prompter.answers = { Prompter::Cancel };
        QVERIFY(!window->close());
    }
}

void TestMainWindow::drop_data()
{
    QTest::addColumn<QStringList>(
        "entries"); // picture index, "folder", "project", "PROJECT", "text", "web"
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("projectOpened");
    QTest::newRow("pictures") << QStringList { QStringLiteral("0"), QStringLiteral("1") }
                              << QStringLiteral("pic00,pic01") << false;
    QTest::newRow("other files and web addresses are ignored")
        << QStringList { QStringLiteral("text"), QStringLiteral("0"), QStringLiteral("web") }
        << QStringLiteral("pic00") << false;
    // The folder's pictures are added first, even though the folder was dropped after picture 0.
    QTest::newRow("folder added at once, then pictures")
        << QStringList { QStringLiteral("0"), QStringLiteral("folder") }
        << QStringLiteral("sub00,sub01,pic00") << false;
    // The opened project replaces everything: neither pic00, dropped before it, nor pic01, dropped
    // after it, remains.
    QTest::newRow("project replaces, pictures before it dropped")
        << QStringList { QStringLiteral("0"), QStringLiteral("project"), QStringLiteral("1") }
        << QStringLiteral("pic03") << true;
    QTest::newRow("upper-case project suffix opens by drop")
        << QStringList { QStringLiteral("PROJECT") } << QStringLiteral("pic03") << true;
}

void TestMainWindow::drop()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, expected);
    QFETCH(bool, projectOpened);
    const QDir dir(m_dir->path());
    // Pictures named sub00 and sub01 go into a subfolder, for the folder entry.
    makePictures(QDir(m_dir->filePath(QStringLiteral("folder"))), 0);
    QDir().mkpath(m_dir->filePath(QStringLiteral("folder")));
    makePictures(QDir(m_dir->filePath(QStringLiteral("folder"))), 2, QStringLiteral("sub"));
    const QString project = m_dir->filePath(QStringLiteral("other.lumrp"));
    {
        ProjectContext writer;
        writer.reset();
        // The item pointer takes the new LocalImage.
        auto *image = new LocalImage(m_pictures.at(3));
        image->setTitle(QStringLiteral("pic03"));
        writer.images()->insert(ImageItemPtr(image));
        QVERIFY(writer.save(project));
        // A copy with an upper-case name and suffix, for the PROJECT entry.
        QFile::copy(project, m_dir->filePath(QStringLiteral("UPPER.LUMRP")));
    }
    QList<QUrl> urls;
    for (const QString &entry : entries) {
        if (entry == QLatin1String("folder"))
            urls.append(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("folder"))));
        else if (entry == QLatin1String("project"))
            urls.append(QUrl::fromLocalFile(project));
        else if (entry == QLatin1String("PROJECT"))
            urls.append(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("UPPER.LUMRP"))));
        else if (entry == QLatin1String("text"))
            urls.append(
                QUrl::fromLocalFile(writeFile(m_dir->filePath(QStringLiteral("notes.txt")), "x")));
        else if (entry == QLatin1String("web"))
            urls.append(QUrl(QStringLiteral("https://example.org/a.jpg")));
        else
            urls.append(QUrl::fromLocalFile(m_pictures.at(entry.toInt())));
    }
    auto window = makeWindow();
    // A No is ready for any question the drop raises, such as whether to save pictures added
    // before the project is opened.
    m_prompter.answers = { Prompter::No };
    QMimeData data;
    data.setUrls(urls);
    // The window must accept the drag enter, as during a real drag, before it is given the drop.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    QCOMPARE(listState(*window), expected);
    QCOMPARE(!window->context()->currentFile().isEmpty(), projectOpened);
}

void TestMainWindow::recursiveFolderReportsSkipped()
{
    const QString root = m_dir->filePath(QStringLiteral("tree"));
    makePictures(QDir(root), 0);
    // The tree holds top00 in the root, a00 in A and deep00 in b/deeper, with two files that are
    // not pictures beside them.
    QDir().mkpath(root + QStringLiteral("/b/deeper"));
    QDir().mkpath(root + QStringLiteral("/A"));
    makePictures(QDir(root), 1, QStringLiteral("top"));
    makePictures(QDir(root + QStringLiteral("/b/deeper")), 1, QStringLiteral("deep"));
    makePictures(QDir(root + QStringLiteral("/A")), 1, QStringLiteral("a"));
    writeFile(root + QStringLiteral("/readme.txt"), "x");
    writeFile(root + QStringLiteral("/A/clip.mov"), "x");

    const auto scanned = [&](bool recursive) {
        QStringList names;
        // Only *.jpg files match. Without recursion, only the root folder is read.
        for (const QString &path :
            ImageController::scanFolder(root, { QStringLiteral("*.jpg") }, recursive).images)
            names.append(QFileInfo(path).completeBaseName());
        return names.join(QLatin1Char(','));
    };
    QCOMPARE(scanned(false), QStringLiteral("top00"));
    // The expected order: root pictures first, then A, then b/deeper.
    QCOMPARE(scanned(true), QStringLiteral("top00,a00,deep00"));

    auto window = makeWindow();
    window->actRecursive->setChecked(true);
    window->addImagesFromPath(root);
    QCOMPARE(listState(*window), QStringLiteral("top00,a00,deep00"));
    // A single message lists the files that were skipped, from every level of the tree.
    QCOMPARE(m_prompter.informs.size(), 1);
    QVERIFY(m_prompter.informs.first().contains(QStringLiteral("readme.txt")));
    QVERIFY(m_prompter.informs.first().contains(QStringLiteral("clip.mov")));
    // One step undoes the whole folder.
    window->context()->undoStack()->undo();
    QCOMPARE(window->context()->images()->count(), 0);
}

void TestMainWindow::fileOpenRequests_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("consumed");
    QTest::newRow("project") << QStringLiteral("a.lumrp") << true;
    QTest::newRow("upper-case suffix") << QStringLiteral("B.LUMRP") << true;
    QTest::newRow("picture is left to others") << QStringLiteral("c.jpg") << false;
}

void TestMainWindow::fileOpenRequests()
{
    QFETCH(QString, name);
    QFETCH(bool, consumed);
    const QString path = m_dir->filePath(name);
    {
        ProjectContext writer;
        writer.reset();
        writer.images()->insert(ImageItemPtr(new LocalImage(m_pictures.at(2))));
        QVERIFY(writer.save(path));
    }
    auto window = makeWindow();
    QFileOpenEvent event(path);
    // The event is passed as if it were filtered from the application object, where file open
    // requests arrive. The return value tells whether the window took it.
    QCOMPARE(window->eventFilter(qApp, &event), consumed);
    QCOMPARE(window->context()->currentFile(), consumed ? path : QString());
    // A picture is left alone: nothing is loaded and no project is named.
    QCOMPARE(window->context()->images()->count(), consumed ? 1 : 0);
}

void TestMainWindow::keyboard()
{
    auto window = makeWindow();
    window->addImages(m_pictures.mid(0, 3));
    // Focus and key handling need a shown, exposed window.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    window->imageView()->setFocus();
    selectRows(*window, { 0 });
    // Tab goes from the list to the title editor and back round.
    QTest::keyClick(window->imageView(), Qt::Key_Tab);
    QTRY_VERIFY(window->imageEditors()->edTitle->hasFocus());
    QTest::keyClick(window->imageEditors()->edTitle, Qt::Key_Backtab);
    QTRY_VERIFY(window->imageView()->hasFocus());
    // Ctrl+Shift+Right moves the selected pic00 one place later.
    QTest::keyClick(window->imageView(), Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(listState(*window), QStringLiteral("pic01,pic00,pic02"));
    // Ctrl+Shift+Down also moves it one place later, now to the end.
    QTest::keyClick(window->imageView(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(listState(*window), QStringLiteral("pic01,pic02,pic00"));
    // Ctrl+Z undoes only the last move, and Ctrl+Shift+Z then redoes it.
    QTest::keyClick(window->imageView(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(listState(*window), QStringLiteral("pic01,pic00,pic02"));
    QTest::keyClick(window->imageView(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(listState(*window), QStringLiteral("pic01,pic02,pic00"));
    // Delete in the list removes the selected pic00.
    QTest::keyClick(window->imageView(), Qt::Key_Delete);
    QCOMPARE(listState(*window), QStringLiteral("pic01,pic02"));

    // F2 goes to the title; Delete there edits text and leaves the list alone.
    QTest::keyClick(window->imageView(), Qt::Key_F2);
    QTRY_VERIFY(window->imageEditors()->edTitle->hasFocus());
    // Here Delete acts on the title text only; the slide count stays at two.
    QTest::keyClick(window->imageEditors()->edTitle, Qt::Key_Delete);
    QCOMPARE(window->context()->images()->count(), 2);
    QTest::keyClicks(window->imageEditors()->edTitle, QStringLiteral("Harbour"));
    // Tab leaves the title, which applies the typed title to the selected slide, and moves on to
    // the link field.
    QTest::keyClick(window->imageEditors()->edTitle, Qt::Key_Tab);
    QCOMPARE(listState(*window).split(QLatin1Char(',')).last(), QStringLiteral("Harbour"));
    QTRY_VERIFY(window->imageEditors()->leUrl->hasFocus());
}

void TestMainWindow::accessibleNames()
{
    auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Every toolbar button, separators aside, must have an accessible name equal to its action's
    // icon text.
    for (QAction *action : window->mainToolBar->actions()) {
        if (action->isSeparator())
            continue;
        QWidget *button = window->mainToolBar->widgetForAction(action);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button);
        QVERIFY(iface);
        const QString name = iface->text(QAccessible::Name);
        QVERIFY2(!name.isEmpty(), qPrintable(action->objectName()));
        QCOMPARE(name, action->iconText());
    }
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(window->imageView());
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Slides"));
    QCOMPARE(QAccessible::queryAccessibleInterface(window->imageEditors()->pteDescription)
                 ->text(QAccessible::Name),
        QStringLiteral("Description"));
}

void TestMainWindow::recovery()
{
    const QString original = m_dir->filePath(QStringLiteral("trip.lumrp"));
    QString recoveryFile;
    {
        auto window = makeWindow();
        window->addImages(m_pictures.mid(0, 2));
        m_prompter.paths = QStringList { original };
        window->saveAsGallery();
        // A short delay, so the recovery file is written while the test waits.
        window->recovery()->setDelay(20);
        window->addImages(m_pictures.mid(2, 1));
        recoveryFile = window->recovery()->file();
        QTRY_VERIFY(QFile::exists(recoveryFile));
        // A crash leaves the file behind: keep a copy as the window's orderly end removes it.
        QVERIFY(QFile::copy(recoveryFile, recoveryFile + QStringLiteral(".crash")));
        // The settings file beside the project is copied as well; together they make up a
        // recovery.
        QVERIFY(QFile::copy(
            recoveryFile + QStringLiteral(".ini"), recoveryFile + QStringLiteral(".crash.ini")));
        // Saving cleanly removes it.
        window->saveGallery();
        // The clean save removed the recovery file.
        QVERIFY(!QFile::exists(recoveryFile));
        m_prompter.answers = { Prompter::No };
    }
    const QString crashed
        = QFileInfo(recoveryFile).absolutePath() + QStringLiteral("/recovery-999999.lumrp");
    // Renamed under another session's recovery name, together with its .ini file, next to the lock
    // written below.
    QVERIFY(QFile::rename(recoveryFile + QStringLiteral(".crash"), crashed));
    QVERIFY(QFile::rename(
        recoveryFile + QStringLiteral(".crash.ini"), crashed + QStringLiteral(".ini")));
    // The owner of the stale lock is gone.
    writeFile(crashed + QStringLiteral(".lock"),
        "999999\nlumarail\n" + QSysInfo::machineHostName().toUtf8() + "\n");

    auto window = makeWindow();
    // Accepts the recovery offer.
    m_prompter.yes = { true };
    QVERIFY(window->offerRecovery());
    QCOMPARE(m_prompter.questions.size(), 1);
    // The question names the project the recovery belongs to.
    QVERIFY(m_prompter.questions.first().contains(QStringLiteral("trip.lumrp")));
    QCOMPARE(listState(*window), QStringLiteral("pic00,pic01,pic02"));
    // The recovered work keeps its original path but is still modified, because it has not been
    // saved.
    QCOMPARE(window->context()->currentFile(), original);
    QVERIFY(window->context()->isModified());
    // After the restore, the recovery file is gone.
    QVERIFY(!QFile::exists(crashed));
    // Offered once only.
    QVERIFY(!window->offerRecovery());
}

void TestMainWindow::recoveryDeclined()
{
    auto first = makeWindow();
    // The folder is taken from a first window that is then closed, so the file written below
    // belongs to no open window.
    const QString folder = first->recovery()->folder();
    first.reset();
    const QString crashed = folder + QStringLiteral("/recovery-999998.lumrp");
    {
        ProjectContext writer;
        writer.reset();
        QVERIFY(writer.save(crashed));
    }
    auto window = makeWindow();
    m_prompter.yes = { false };
    // Declining returns false, deletes the file and leaves the new project empty and unmodified.
    QVERIFY(!window->offerRecovery());
    QCOMPARE(m_prompter.questions.size(), 1);
    QVERIFY(!QFile::exists(crashed));
    QVERIFY(!window->context()->isModified());
}

void TestMainWindow::placeholderAndThumbnails()
{
    auto window = makeWindow();
    // A .jpg name with content that is not a picture; gone.jpg is never created at all.
    const QString broken
        = writeFile(m_dir->filePath(QStringLiteral("broken.jpg")), "not a picture");
    const QString gone = m_dir->filePath(QStringLiteral("gone.jpg"));
    window->addImages({ m_pictures.at(0), broken, gone });
    ImageListModel *model = window->context()->images();
    // Waits until the thumbnail loader has finished all three items.
    QTRY_VERIFY(window->thumbnails()->isIdle());
    QTRY_VERIFY(!model->item(0)->thumb().isNull());
    QVERIFY(!window->thumbnails()->isBroken(model->item(0).data()));
    // Both an unreadable file and a missing one are marked broken.
    QTRY_VERIFY(window->thumbnails()->isBroken(model->item(1).data()));
    QTRY_VERIFY(window->thumbnails()->isBroken(model->item(2).data()));
    // The broken slides stay in the project.
    QCOMPARE(model->count(), 3);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
