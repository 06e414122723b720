/*
 * Tests the preview pipeline. A PreviewController watches a Gallery's image list and settings,
 * runs a GalleryExport into a preview folder, and announces the page through loadRequested. A
 * PreviewPane shows that page, and the main window wires it all together. Each test gets a fresh
 * gallery and a zero-delay controller from init, fills the list with generated solid-colour JPEGs,
 * makes one change, and waits in nextPage until a page is announced and the controller is idle.
 * Re-rendering is judged by the exporter's picturesRendered count and by file modification times;
 * page content is checked by querying the loaded web frame with selectors and JavaScript.
 */
#include "core/gallery.h"
#include "core/localimage.h"
#include "export/galleryexport.h"
#include "ui/controllers/previewcontroller.h"
#include "ui/mainwindow.h"
#include "ui/projectcontext.h"
#include "ui/style/stylepanel.h"
#include "ui/views/previewpane.h"
#include "windowfixture.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>

using namespace Lumarail;

namespace {

// The URL the controller and pane report for an empty project, as the tests below assert.
const QUrl kBlank(QStringLiteral("about:blank"));

// Maps each regular file name in folder to its modification time. Subfolders are skipped because
// of QDir::Files, and a missing folder gives an empty hash.
QHash<QString, QDateTime> stamps(const QString &folder)
{
    QHash<QString, QDateTime> result;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
    for (const QFileInfo &info : files)
        result.insert(info.fileName(), info.lastModified());
    return result;
}

// Counts the entries of after whose time differs from before. A new file counts because
// before.value returns a null QDateTime for a missing key, but a deleted file does not, since only
// after is walked. Example: before {a:t1, b:t2} and after {a:t1, b:t3, c:t4} gives 2.
int written(const QHash<QString, QDateTime> &before, const QHash<QString, QDateTime> &after)
{
    int n = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        n += before.value(it.key()) != it.value() ? 1 : 0;
    return n;
}

// Copies the five template keys from the index-th entry of Gallery::readTemplates onto g. A
// failing QVERIFY here leaves only this helper, so the calling test goes on but is still marked
// failed.
void useSkin(Gallery &g, int index)
{
    const StringMapList skins = Gallery::readTemplates();
    QVERIFY(skins.size() > index);
    for (const char *key :
        { "ImageTemplateName", "ImageTemplate", "TemplateName", "color", "TemplateFont" }) {
        const QString k = QString::fromLatin1(key);
        g.setProperty(k, skins.at(index).value(k));
    }
}

} // namespace

// Each private slot is one Qt Test case; init and cleanup run around every one, initTestCase once
// before all.
class TestPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void triggerTable_data();
    void triggerTable();
    void cancelAndReplaceKeepsPictures();
    void lateFinishNeverLoadsOlderPage();
    void burstStartsOneRun();
    void loadedPageShowsProject();
    void refreshHoldsTheLastFrame();
    void widthsAndBrowser();
    void windowPreviewFollowsEditsAndUndo();

private:
    QString addPicture(const QColor &colour, const QSize &size = QSize(64, 48));
    void fill(int slides, const QSize &size = QSize(64, 48));
    // Waits for the controller's next announced page.
    bool nextPage(QSignalSpy &pages, int timeout = 30000);
    QString imagesFolder() const;

    // Created once for the whole run, so pictures and saved projects from earlier tests stay in
    // it.
    QTemporaryDir m_dir;
    // Numbers the picture files p0.jpg, p1.jpg and so on, so names stay unique across tests that
    // share m_dir.
    int m_pictures = 0;
    std::unique_ptr<Gallery> m_gallery;
    // Built with a raw pointer to m_gallery, which is why cleanup destroys it first.
    std::unique_ptr<PreviewController> m_controller;
};

void TestPreview::initTestCase()
{
    // Redirects standard locations to test folders so the run does not touch the user's real ones.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

void TestPreview::init()
{
    m_gallery = std::make_unique<Gallery>();
    m_gallery->reset();
    m_controller = std::make_unique<PreviewController>(m_gallery.get());
    // No debounce, so a change starts its refresh at the next flush; burstStartsOneRun raises it
    // to test merging.
    m_controller->setDelay(0);
    // List edits reach the controller through this watch: the add, delete, title and move cases of
    // triggerTable call nothing on the controller themselves.
    m_controller->watch(&m_gallery->images());
}

void TestPreview::cleanup()
{
    // Controller first, since it still points at the gallery.
    m_controller.reset();
    m_gallery.reset();
}

// Writes a solid-colour JPEG at quality 95 into m_dir and returns its path. The colour is what
// loadedPageShowsProject later samples to tell which picture a slide shows.
QString TestPreview::addPicture(const QColor &colour, const QSize &size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    const QString path = m_dir.filePath(QStringLiteral("p%1.jpg").arg(m_pictures++));
    img.save(path, "JPEG", 95);
    return path;
}

// Slide i gets hue i*17 and the title "Slide i". For example, slide 3 has hue 51, and the title
// format is what loadedPageShowsProject parses back with mid(6).
void TestPreview::fill(int slides, const QSize &size)
{
    for (int i = 0; i < slides; ++i) {
        auto item
            = ImageItemPtr(new LocalImage(addPicture(QColor::fromHsv(i * 17, 220, 220), size)));
        item->setTitle(QStringLiteral("Slide %1").arg(i));
        m_gallery->images().insert(item);
    }
}

// True once at least one loadRequested has arrived since the call and the controller is neither
// running nor pending, plus a 20 ms pause for queued signals. Each wait has its own timeout, so a
// call can take up to twice the timeout before returning false.
bool TestPreview::nextPage(QSignalSpy &pages, int timeout)
{
    const int before = pages.count();
    if (!QTest::qWaitFor([&] { return pages.count() > before; }, timeout))
        return false;
    // Let any late notification of a replaced run arrive too.
    if (!QTest::qWaitFor(
            [&] { return !m_controller->isRunning() && !m_controller->isPending(); }, timeout))
        return false;
    QTest::qWait(20);
    return true;
}

// Joins the exporter's preview folder and its imagesPath parameter as plain strings, adding no
// separator.
QString TestPreview::imagesFolder() const
{
    const GalleryExport *run = m_controller->exporter();
    return run->previewFolder() + run->parameters().value(QStringLiteral("imagesPath")).toString();
}

// Columns: the change to make, the pictures flag the refresh it starts must carry, and how many
// pictures it must actually rewrite. Example: adding two slides asks for pictures and rewrites 2,
// while reopening the same project asks for pictures but rewrites 0.
void TestPreview::triggerTable_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("pictures");
    QTest::addColumn<int>("rendered");
    // A refresh that asks for pictures renders only the stale ones.
    QTest::newRow("open a project") << "open" << true << 0;
    QTest::newRow("slides added") << "add" << true << 2;
    QTest::newRow("slide deleted") << "delete" << false << 0;
    QTest::newRow("title edited") << "title" << false << 0;
    QTest::newRow("slides reordered") << "move" << false << 0;
    QTest::newRow("slide rotated") << "rotate" << true << 1;
    QTest::newRow("skin chosen") << "skin" << false << 0;
    QTest::newRow("effect chosen") << "effect" << false << 0;
    QTest::newRow("colour chosen") << "color" << false << 0;
    QTest::newRow("font chosen") << "font" << false << 0;
    QTest::newRow("slide size edited") << "size" << true << 12;
    QTest::newRow("full width switched") << "fullWidth" << true << 12;
    QTest::newRow("properties changed") << "properties" << true << 12;
}

// Each row first builds a baseline of 12 rendered slides and records the page's and pictures'
// times, then makes one change and checks what the next refresh did.
void TestPreview::triggerTable()
{
    QFETCH(QString, action);
    QFETCH(bool, pictures);
    QFETCH(int, rendered);
    QSignalSpy pages(m_controller.get(), &PreviewController::loadRequested);
    QSignalSpy started(m_controller.get(), &PreviewController::refreshStarted);
    fill(12);
    m_controller->projectLoaded();
    QVERIFY(nextPage(pages));
    QCOMPARE(m_controller->exporter()->picturesRendered(), 12);
    const QString images = imagesFolder();
    const QString page = m_controller->pageUrl().toLocalFile();
    const QHash<QString, QDateTime> before = stamps(images);
    QCOMPARE(before.size(), 12);
    const QDateTime pageBefore = QFileInfo(page).lastModified();
    // Only refreshes caused by the change below are inspected.
    started.clear();
    QTest::qWait(20);

    ImageListModel &list = m_gallery->images();
    Gallery &g = *m_gallery;
    if (action == QLatin1String("open")) {
        // Saving and reloading leaves every picture unchanged, which is why this row expects
        // nothing rendered.
        const QString file = m_dir.filePath(QStringLiteral("project.lumrp"));
        QVERIFY2(g.save(file), qPrintable(g.errorString()));
        QVERIFY(g.load(file));
        m_controller->projectLoaded();
    } else if (action == QLatin1String("add")) {
        list.insert(ImageItemPtr(new LocalImage(addPicture(Qt::red))));
        list.insert(ImageItemPtr(new LocalImage(addPicture(Qt::blue))));
    } else if (action == QLatin1String("delete")) {
        list.removeRows(3, 1);
    } else if (action == QLatin1String("title")) {
        list.setData(list.index(2), QStringLiteral("Renamed"));
    } else if (action == QLatin1String("move")) {
        list.move(list.index(0), list.index(5));
    } else if (action == QLatin1String("rotate")) {
        // Rotation is copied, turned and set back on the item, and the controller is told
        // directly, unlike the list edits above that reach it through watch.
        Rotate r = list.item(4)->rotation();
        r.rotateCW(Rotate::Rotate90);
        list.item(4)->setRotate(r);
        m_controller->slidesRotated();
    } else if (action == QLatin1String("skin")) {
        // useSkin sets five properties, but the controller is told of the single key
        // ImageTemplate.
        useSkin(g, 1);
        m_controller->settingChanged(QStringLiteral("ImageTemplate"));
    } else if (action == QLatin1String("effect")) {
        g.setProperty(QStringLiteral("ImageEffect"), QStringLiteral("fade"));
        m_controller->settingChanged(QStringLiteral("ImageEffect"));
    } else if (action == QLatin1String("color")) {
        g.setProperty(QStringLiteral("color"), QStringLiteral("#336699"));
        m_controller->settingChanged(QStringLiteral("color"));
    } else if (action == QLatin1String("font")) {
        g.setProperty(QStringLiteral("TemplateFont"), QStringLiteral("Georgia"));
        m_controller->settingChanged(QStringLiteral("TemplateFont"));
    } else if (action == QLatin1String("size")) {
        g.setProperty(QStringLiteral("ImageWidth"), 480);
        m_controller->settingChanged(QStringLiteral("ImageWidth"));
    } else if (action == QLatin1String("fullWidth")) {
        g.setProperty(QStringLiteral("fullWidth"), true);
        m_controller->settingChanged(QStringLiteral("fullWidth"));
    } else if (action == QLatin1String("properties")) {
        g.setProperty(QStringLiteral("ImageQuality"), 60);
        m_controller->propertiesChanged();
    }
    QVERIFY(nextPage(pages));
    QVERIFY(started.count() >= 1);
    // The last refresh counts, in case the change started more than one.
    QCOMPARE(started.last().at(0).toBool(), pictures);
    QCOMPARE(pages.last().at(0).toUrl(), m_controller->pageUrl());
    QVERIFY(QFileInfo(page).lastModified() > pageBefore);
    // The exporter's count and the number of changed files on disk must both equal the expected
    // value, so a count that is right but not backed by files still fails.
    QCOMPARE(m_controller->exporter()->picturesRendered(), rendered);
    QCOMPARE(written(before, stamps(images)), rendered);
}

void TestPreview::cancelAndReplaceKeepsPictures()
{
    // Big enough that rendering takes a while.
    fill(8, QSize(2400, 1800));
    QSignalSpy pages(m_controller.get(), &PreviewController::loadRequested);
    QSignalSpy started(m_controller.get(), &PreviewController::refreshStarted);
    // The exporter object is kept across runs: the same pointer is checked after the replacement
    // has finished.
    GalleryExport *run = m_controller->exporter();
    QSignalSpy images(run, &GalleryExport::exportStep);
    m_controller->runUpdatePreview(true);
    m_controller->flush();
    QVERIFY(m_controller->isRunning());
    QTRY_VERIFY(images.count() >= 2); // "Exporting images" announced: pictures in progress

    // A change that needs no pictures arrives: the running refresh is cancelled at once...
    m_controller->runUpdatePreview(false);
    // Cancelling happens inside runUpdatePreview itself, before any flush.
    QVERIFY(run->isCancelled());
    // ...and its replacement still renders the pictures the cancelled one did not finish.
    m_controller->flush();
    QCOMPARE(started.count(), 2);
    // The replacement was requested without pictures, yet its refreshStarted carries true.
    QCOMPARE(started.at(1).at(0).toBool(), true);
    QVERIFY(nextPage(pages));
    QCOMPARE(pages.count(), 1); // the cancelled run's late finish loaded nothing
    QVERIFY(run->isSucceeded());
    // All 8 pictures exist in the end, the ones the cancelled run finished and the ones its
    // replacement rendered.
    QCOMPARE(stamps(imagesFolder()).size(), 8);
}

void TestPreview::lateFinishNeverLoadsOlderPage()
{
    // Pictures of 1600 by 1200 keep the run busy long enough for the removal to land while it is
    // running.
    fill(6, QSize(1600, 1200));
    QSignalSpy pages(m_controller.get(), &PreviewController::loadRequested);
    m_controller->runUpdatePreview(true);
    m_controller->flush();
    QVERIFY(m_controller->isRunning());
    // The last slide goes while the run is busy: the view must end on the empty page, also
    // after the cancelled run's finished() has come through.
    m_gallery->images().removeRows(0, 6);
    m_controller->flush();
    QCOMPARE(pages.count(), 1);
    QCOMPARE(pages.last().at(0).toUrl(), kBlank);
    // 300 ms gives the cancelled run's finish time to come through before the count is checked
    // again.
    QTest::qWait(300);
    QCOMPARE(pages.count(), 1);
    QCOMPARE(m_controller->currentUrl(), kBlank);
}

void TestPreview::burstStartsOneRun()
{
    fill(3);
    QSignalSpy pages(m_controller.get(), &PreviewController::loadRequested);
    m_controller->projectLoaded();
    QVERIFY(nextPage(pages));
    // From here on, changes wait 150 ms before starting a refresh.
    m_controller->setDelay(150);
    QSignalSpy started(m_controller.get(), &PreviewController::refreshStarted);
    // 200 ms exceeds the 150 ms delay, so the next change comes after a quiet spell.
    QTest::qWait(200);
    // Typing into a spin box: the first change after a quiet spell starts at once, the four
    // that follow 40 ms apart start one refresh after the last of them.
    for (int width = 500; width < 505; ++width) {
        m_gallery->setProperty(QStringLiteral("ImageWidth"), width);
        m_controller->settingChanged(QStringLiteral("ImageWidth"));
        QTest::qWait(40);
        QCOMPARE(started.count(), 1);
    }
    QCOMPARE(started.at(0).at(0).toBool(), true);
    QVERIFY(nextPage(pages));
    QCOMPARE(started.count(), 2);
    QCOMPARE(started.at(1).at(0).toBool(), true);
    // The delayed run exports the last value typed, 504, not one of the earlier widths.
    QCOMPARE(
        m_controller->exporter()->parameters().value(QStringLiteral("ImageWidth")).toInt(), 504);
    // Several requests in one turn of the event loop make a single run.
    QTest::qWait(200);
    m_controller->slideTextsChanged();
    m_controller->slidesRotated();
    m_controller->slideTextsChanged();
    QVERIFY(nextPage(pages));
    QCOMPARE(started.count(), 3);
    // The merged run asks for pictures because one of the merged requests, the rotation, does, as
    // the rotate row of triggerTable shows.
    QCOMPARE(started.at(2).at(0).toBool(), true);
}

void TestPreview::loadedPageShowsProject()
{
    // The pane is never shown here; the page still loads, so the frame can be queried.
    PreviewPane pane;
    pane.resize(1000, 700);
    pane.setController(m_controller.get());
    QSignalSpy loaded(&pane, &PreviewPane::loadFinished);
    QSignalSpy pages(m_controller.get(), &PreviewController::loadRequested);
    // Skin 0 is set before the slides are added, so the first page is built with it.
    useSkin(*m_gallery, 0);
    fill(5);
    m_controller->projectLoaded();
    QVERIFY(nextPage(pages));
    QTRY_VERIFY_WITH_TIMEOUT(
        !loaded.isEmpty() && pane.currentUrl() == m_controller->pageUrl(), 20000);
    QTRY_VERIFY(loaded.last().at(0).toBool());

    // The pane's view, page and main frame are looked up again on each call.
    const auto frame = [&pane] { return pane.view()->page()->mainFrame(); };
    const auto titles = [&] {
        QStringList result;
        const QWebElementCollection slides
            = frame()->findAllElements(QStringLiteral("li.slide img"));
        for (const QWebElement &img : slides)
            result.append(img.attribute(QStringLiteral("alt")));
        return result;
    };
    QCOMPARE(titles(),
        QStringList({ QStringLiteral("Slide 0"), QStringLiteral("Slide 1"),
            QStringLiteral("Slide 2"), QStringLiteral("Slide 3"), QStringLiteral("Slide 4") }));
    // The computed background of the first row's list is used as a fingerprint of the active
    // skin's style sheet.
    const QString skinBackground = QStringLiteral(
        "getComputedStyle(document.querySelector('.lumrow1 > ul')).backgroundColor");
    const QString first = frame()->evaluateJavaScript(skinBackground).toString();
    QVERIFY(!first.isEmpty());

    // Reordered: titles follow, and every slide still shows its own picture.
    m_gallery->images().move(m_gallery->images().index(0), m_gallery->images().index(4));
    loaded.clear();
    QVERIFY(nextPage(pages));
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 20000);
    const QStringList order = titles();
    QStringList listOrder;
    for (const ImageItemPtr &item : m_gallery->images().items())
        listOrder.append(item->title());
    QCOMPARE(order, listOrder);
    QCOMPARE(order.first(), QStringLiteral("Slide 1"));
    const QWebElementCollection imgs = frame()->findAllElements(QStringLiteral("li.slide img"));
    const QDir pageFolder = QFileInfo(m_controller->pageUrl().toLocalFile()).dir();
    for (int i = 0; i < imgs.count(); ++i) {
        // mid(6) drops the six characters of "Slide " to get the slide number, e.g. "Slide 3"
        // gives 3 and so hue 51.
        const int slide = order.at(i).mid(6).toInt();
        const QImage shown(pageFolder.filePath(imgs.at(i).attribute(QStringLiteral("src"))));
        QVERIFY(!shown.isNull());
        const QColor want = QColor::fromHsv(slide * 17, 220, 220);
        // The centre pixel is sampled, and a hue difference of up to 8 is allowed for JPEG loss in
        // the source and rendered pictures.
        const QColor got = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        QVERIFY2(qAbs(got.hue() - want.hue()) <= 8, qPrintable(order.at(i)));
    }

    // Another skin: its own style sheet is what the page uses now.
    useSkin(*m_gallery, 1);
    m_controller->settingChanged(QStringLiteral("ImageTemplate"));
    loaded.clear();
    QVERIFY(nextPage(pages));
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 20000);
    const QString second = frame()->evaluateJavaScript(skinBackground).toString();
    QVERIFY2(second != first, qPrintable(first + QStringLiteral(" / ") + second));
    QCOMPARE(frame()->findAllElements(QStringLiteral("li.slide")).count(), 5);

    // A new slide size renders the pictures again under the same names: the engine shows the
    // new files, not the copies it read for the last page.
    const QString firstPicture = QStringLiteral(
        "(function () { var i = document.querySelector('li.slide img');"
        " return i.getAttribute('src') + ' ' + i.naturalWidth + 'x' + i.naturalHeight; })()");
    const QString before = frame()->evaluateJavaScript(firstPicture).toString();
    const int width = m_gallery->getProperty(QStringLiteral("ImageWidth")).toInt();
    const int height = m_gallery->getProperty(QStringLiteral("ImageHeight")).toInt();
    QVERIFY2(before.endsWith(QStringLiteral(" %1x%2").arg(width).arg(height)), qPrintable(before));
    // Integer halves, e.g. 640 by 480 becomes 320 by 240.
    m_gallery->setProperty(QStringLiteral("ImageWidth"), width / 2);
    m_gallery->setProperty(QStringLiteral("ImageHeight"), height / 2);
    m_controller->settingChanged(QStringLiteral("ImageWidth"));
    loaded.clear();
    QVERIFY(nextPage(pages));
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 20000);
    const QString after = frame()->evaluateJavaScript(firstPicture).toString();
    // The same src with the new natural size shows the engine read the rewritten file rather than
    // the copy it read for the previous page.
    QCOMPARE(after.section(QLatin1Char(' '), 0, 0), before.section(QLatin1Char(' '), 0, 0));
    QCOMPARE(
        after.section(QLatin1Char(' '), 1), QStringLiteral("%1x%2").arg(width / 2).arg(height / 2));
}

void TestPreview::refreshHoldsTheLastFrame()
{
    PreviewPane pane;
    pane.resize(1000, 700);
    // Shown and exposed, so the view's update state and the page's CSS animation can be checked.
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.setController(m_controller.get());
    QSignalSpy loaded(&pane, &PreviewPane::loadFinished);
    QSignalSpy pages(m_controller.get(), &PreviewController::loadRequested);
    fill(3);
    m_controller->projectLoaded();
    QVERIFY(nextPage(pages));
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty() && loaded.last().at(0).toBool(), 20000);
    QWebFrame *frame = pane.view()->page()->mainFrame();
    const QString animation = QStringLiteral(
        "getComputedStyle(document.querySelector('li.slide')).webkitAnimationName");
    // The autoplay runs on a loaded page.
    const QString running = frame->evaluateJavaScript(animation).toString();
    QVERIFY2(!running.isEmpty() && running != QLatin1String("none"), qPrintable(running));
    QVERIFY(pane.view()->updatesEnabled());

    // From the start of a refresh the view keeps its last frame and the old page stands
    // still; the new page is shown, its autoplay running, once it has loaded.
    bool heldAtStart = false;
    QString stillAtStart;
    // Records the pane's state at the moment the refresh starts. The pane is the connection's
    // context, so the connection goes when the pane is destroyed at the end of this test.
    connect(m_controller.get(), &PreviewController::refreshStarted, &pane, [&] {
        heldAtStart = !pane.view()->updatesEnabled();
        stillAtStart = frame->evaluateJavaScript(animation).toString();
    });
    loaded.clear();
    // Renaming a slide goes through the watched list model, so no controller call is needed.
    m_gallery->images().setData(m_gallery->images().index(1), QStringLiteral("Renamed"));
    QVERIFY(nextPage(pages));
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 20000);
    QVERIFY(heldAtStart);
    QCOMPARE(stillAtStart, QStringLiteral("none"));
    QVERIFY(pane.view()->updatesEnabled());
    // After loading, the same animation runs again as before the refresh.
    QCOMPARE(frame->evaluateJavaScript(animation).toString(), running);
    QVERIFY(!frame->findFirstElement(QStringLiteral("li.slide img[alt=Renamed]")).isNull());
}

void TestPreview::widthsAndBrowser()
{
    PreviewPane pane;
    pane.resize(1200, 800);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QList<QUrl> opened;
    // Records each URL instead of opening it, and reports success.
    pane.setUrlOpener([&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
    // Finds a tool button by its visible text, or returns null so the QVERIFY below fails.
    const auto button = [&pane](const QString &text) {
        const QList<QToolButton *> buttons = pane.findChildren<QToolButton *>();
        for (QToolButton *b : buttons)
            if (b->text() == text)
                return b;
        return static_cast<QToolButton *>(nullptr);
    };
    QToolButton *phone = button(QStringLiteral("Phone"));
    QToolButton *tablet = button(QStringLiteral("Tablet"));
    QToolButton *full = button(QStringLiteral("Full"));
    QToolButton *browser = button(QStringLiteral("Open in browser"));
    QVERIFY(phone && tablet && full && browser);
    QVERIFY(!phone->accessibleName().isEmpty());

    phone->click();
    QTRY_COMPARE(pane.view()->width(), 375);
    tablet->click();
    QTRY_COMPARE(pane.view()->width(), 768);
    QVERIFY(tablet->isChecked() && !phone->isChecked());
    full->click();
    // The Full preset follows the pane, which is 1200 wide here.
    QTRY_VERIFY(pane.view()->width() > 1000);

    // Nothing to open while the page is empty.
    QVERIFY(!browser->isEnabled());
    QVERIFY(!pane.openInBrowser());
    // The file is never created; only the URL handed to the opener is checked.
    const QUrl page = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("page.html")));
    pane.load(page);
    QVERIFY(browser->isEnabled());
    browser->click();
    QCOMPARE(opened, QList<QUrl>({ page }));
    // Loading the blank page disables the button again.
    pane.load(kBlank);
    QVERIFY(!browser->isEnabled());
}

void TestPreview::windowPreviewFollowsEditsAndUndo()
{
    // ScriptedPrompter answers any dialogs the window asks, so the test never blocks on one.
    ScriptedPrompter prompter;
    MainWindow window(nullptr, {}, &prompter);
    window.resize(1300, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PreviewPane *pane = window.previewPane();
    QVERIFY(pane);
    const auto shownTitles = [pane] {
        QStringList result;
        const QWebElementCollection imgs
            = pane->view()->page()->mainFrame()->findAllElements(QStringLiteral("li.slide img"));
        for (const QWebElement &img : imgs)
            result.append(img.attribute(QStringLiteral("alt")));
        return result;
    };
    // No run going or due, and the view shows the last page announced, with a slide list
    // exactly when the project has slides.
    const auto settled = [&window, pane] {
        const int shown = pane->view()
                              ->page()
                              ->mainFrame()
                              ->findAllElements(QStringLiteral("li.slide"))
                              .count();
        const bool empty = window.context()->images()->count() == 0;
        return !window.preview()->isRunning() && !window.preview()->isPending()
            && pane->currentUrl() == window.preview()->currentUrl() && (shown == 0) == empty;
    };
    QCOMPARE(pane->currentUrl(), kBlank); // a new project has no page

    QTemporaryDir pictures;
    // makePictures comes from windowfixture.h and writes the 4 pictures into a temporary folder of
    // their own.
    window.addImages(makePictures(QDir(pictures.path()), 4));
    QTRY_VERIFY_WITH_TIMEOUT(settled() && shownTitles().size() == 4, 30000);

    // A skin chosen in the style panel is one undo step and shows in the preview.
    QUndoStack *undo = window.context()->undoStack();
    const int steps = undo->count();
    auto *skins = window.stylePanel()->findChild<QListWidget *>(QStringLiteral("lwTemplates"));
    QVERIFY(skins);
    const QString before
        = window.gallery()->getProperty(QStringLiteral("ImageTemplateName")).toString();
    // Picks row 1 unless it is already current, in which case row 2, so the choice always changes
    // the skin.
    const int other = skins->currentRow() == 1 ? 2 : 1;
    skins->setCurrentRow(other);
    // Choosing the skin adds exactly one step to the undo stack.
    QCOMPARE(undo->count(), steps + 1);
    const QString chosen = skins->item(other)->text();
    QCOMPARE(window.gallery()->getProperty(QStringLiteral("ImageTemplateName")).toString(), chosen);
    const QString script = QStringLiteral(
        "getComputedStyle(document.querySelector('.lumrow1 > ul')).backgroundColor");
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 30000);
    // A short pause after settling before the page's style is read.
    QTest::qWait(100);
    const QString chosenLook
        = pane->view()->page()->mainFrame()->evaluateJavaScript(script).toString();

    // Undo brings the old skin back in the project, the panel and the page.
    undo->undo();
    QCOMPARE(window.gallery()->getProperty(QStringLiteral("ImageTemplateName")).toString(), before);
    // The panel's selection follows the undo as well as the project property.
    QCOMPARE(skins->currentItem()->text(), before);
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 30000);
    // The page's look must differ from the chosen skin's, showing the old skin's page was rebuilt.
    QTRY_VERIFY_WITH_TIMEOUT(
        pane->view()->page()->mainFrame()->evaluateJavaScript(script).toString() != chosenLook,
        20000);

    // Deleting every slide leaves the empty page.
    window.context()->images()->removeRows(0, window.context()->images()->count());
    QTRY_COMPARE_WITH_TIMEOUT(pane->currentUrl(), kBlank, 20000);
}

// Creates the application and runs every private slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
