/*
 * Drives a MainWindow through each way of publishing a gallery: a saved HTML file, downloadable
 * packages, FTP, insertion into an existing page and a sharing service. For each one it checks the
 * files, requests, prompts and opened URLs that result. Every window is built with the shared
 * ScriptedPrompter, so questions are answered from scripted lists and recorded (starts, informs)
 * instead of being shown. QDesktopServices is routed to the open slot, so m_opened collects what
 * the window asks the desktop to open. Modal wizards and progress dialogs are driven through hooks
 * that queue zero-delay timers, which run once the dialog is up.
 */
#include "core/appinfo.h"
#include "core/gallery.h"
#include "htmleditor/htmlinserter.h"
#include "htmleditor/pageeditor.h"
#include "support/fakeftpserver.h"
#include "support/fakeshareservice.h"
#include "ui/controllers/publishcontroller.h"
#include "ui/controllers/thumbnails.h"
#include "ui/desktop.h"
#include "ui/dialogs/progressdlg.h"
#include "ui/dialogs/propdlg.h"
#include "ui/mainwindow.h"
#include "ui/projectcontext.h"
#include "windowfixture.h"

#include <QAction>
#include <QDesktopServices>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>

using namespace Lumarail;

class TestPublishing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void saveHtmlOnEmptyProjectDoesNothing();
    void saveHtml();
    void publishToPackages_data();
    void publishToPackages();
    void failureShowsEngineText();
    void publishToFtp();
    void publishIntoPage();
    void cancelledPageWizardChangesNothing();
    void publishToSharingService();
    void cancellingThumbnailsStartsNoExport();

private:
    std::unique_ptr<MainWindow> makeWindow(int pictures);

    // Holds the QSettings files for the whole run and outlives every test, while init only clears
    // their contents.
    QTemporaryDir m_settingsDir;
    // Recreated in init and dropped in cleanup, so each test's pictures and outputs land in a
    // fresh folder that is then deleted.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Handed by pointer to every window, and reassigned in init so that scripted answers and
    // recorded questions start empty for each test.
    ScriptedPrompter m_prompter;
    // Filled by the open slot with the URLs the window passed to the desktop.
    QList<QUrl> m_opened;

public slots:
    // The desktop's file handler, for what the window opens.
    void open(const QUrl &url) { m_opened.append(url); }
};

void TestPublishing::initTestCase()
{
    // Keeps QStandardPaths away from the user's real folders, so it has to be on before anything
    // resolves a standard path.
    QStandardPaths::setTestModeEnabled(true);
    applyIdentity();
    // A data folder of this test's own: test programs run in parallel, each with recovery files.
    QCoreApplication::setApplicationName(QStringLiteral("lumarail-tst_publishing"));
    // Redirects user-scope native settings into m_settingsDir, so the test and the window both
    // read and write settings only there.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    // Any file URL handed to QDesktopServices::openUrl now calls this object's open slot instead
    // of launching a viewer, and the name must match that public slot.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

void TestPublishing::init()
{
    // Drops settings left by a previous test, such as the share service address and token.
    QSettings().clear();
    m_dir = std::make_unique<QTemporaryDir>();
    m_prompter = ScriptedPrompter();
    m_opened.clear();
}

void TestPublishing::cleanup()
{
    // Deleting the QTemporaryDir removes everything the test wrote; each test's window has already
    // been destroyed when its test function returned.
    m_dir.reset();
}

// Builds a window that prompts through m_prompter and holds the given number of generated pictures
// from a photos subfolder; 0 gives an empty project.
std::unique_ptr<MainWindow> TestPublishing::makeWindow(int pictures)
{
    auto window = std::make_unique<MainWindow>(nullptr, Qt::WindowFlags(), &m_prompter);
    window->publisher()->setRenderThreads(1);
    const QString folder = m_dir->filePath(QStringLiteral("photos"));
    QDir().mkpath(folder);
    window->addImages(makePictures(QDir(folder), pictures));
    return window;
}

// With no pictures, saveHtml returns NothingToDo without asking for a file name and without
// marking the project modified.
void TestPublishing::saveHtmlOnEmptyProjectDoesNothing()
{
    auto window = makeWindow(0);
    QCOMPARE(window->publisher()->saveHtml(), PublishController::Outcome::NothingToDo);
    QVERIFY(m_prompter.starts.isEmpty());
    QVERIFY(!window->context()->isModified());
}

void TestPublishing::saveHtml()
{
    auto window = makeWindow(3);
    const QString out = m_dir->filePath(QStringLiteral("site"));
    QDir().mkpath(out);
    window->settings().lastExportPath = out;
    // The scripted answer (show.html) differs from the proposed name, so the proposal recorded in
    // starts can be told apart from the chosen path.
    m_prompter.paths = QStringList { out + QStringLiteral("/show.html") };
    QCOMPARE(window->publisher()->saveHtml(), PublishController::Outcome::Succeeded);
    // The proposed name is the program's name in the last export folder.
    QCOMPARE(m_prompter.starts, QStringList { out + QStringLiteral("/lumarail.html") });
    QVERIFY(m_prompter.informs.isEmpty());
    QVERIFY(QFile::exists(out + QStringLiteral("/show.html")));
    // Next to the chosen page a second page is written, named howto- plus the page's name.
    QVERIFY(QFile::exists(out + QStringLiteral("/howto-show.html")));
    Gallery *gallery = window->gallery();
    // The chosen destination is recorded in the gallery as type file, the folder and the index
    // name.
    QCOMPARE(
        gallery->getProperty(QStringLiteral("PublishType")).toString(), QStringLiteral("file"));
    QCOMPARE(gallery->getProperty(QStringLiteral("PublishPath")).toString(), out);
    QCOMPARE(gallery->getProperty(QStringLiteral("PublishIndex")).toString(),
        QStringLiteral("show.html"));
    // With "PublishPreview" on, the instructions page is opened.
    QCOMPARE(
        m_opened, QList<QUrl> { QUrl::fromLocalFile(out + QStringLiteral("/howto-show.html")) });
    // Every picture got its thumbnail first; the workers run again afterwards.
    for (const ImageItemPtr &item : window->context()->images()->items())
        QVERIFY(!item->thumb().isNull());
    // The choice of page is one undoable step.
    window->context()->undoStack()->undo();
    QCOMPARE(gallery->getProperty(QStringLiteral("PublishPath")).toString(), QString());
}

void TestPublishing::publishToPackages_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("package");
    // Each row pairs a publish type with the package file it must leave in the publish folder.
    QTest::newRow("wordpress") << QStringLiteral("wordpress") << QStringLiteral("lumarail.zip");
    QTest::newRow("joomla") << QStringLiteral("joomla") << QStringLiteral("mod_lumarail1.zip");
}

void TestPublishing::publishToPackages()
{
    QFETCH(QString, type);
    QFETCH(QString, package);
    auto window = makeWindow(2);
    Gallery *gallery = window->gallery();
    gallery->setProperty(QStringLiteral("PublishType"), type);
    gallery->setProperty(QStringLiteral("PublishPath"), m_dir->path());
    // Preview is on, yet the check at the end expects nothing opened for packages.
    gallery->setProperty(QStringLiteral("PublishPreview"), true);
    // Publish opens the dialog on its Publish page with the project's method and folder.
    window->actPublish->trigger();
    PropDlg *dialog = window->propDlg();
    QVERIFY(dialog->isVisible());
    // Index 2 of the stacked widget is the Publish page that the action must land on.
    QCOMPARE(dialog->stackedWidget->currentIndex(), 2);
    dialog->btnPublish->click();
    // Clicking Publish both publishes and closes the dialog.
    QVERIFY(!dialog->isVisible());
    QCOMPARE(gallery->getProperty(QStringLiteral("PublishType")).toString(), type);
    // On failure, prints whatever the window reported so the cause is visible.
    QVERIFY2(m_prompter.informs.isEmpty(), qPrintable(m_prompter.informs.join(QLatin1Char('\n'))));
    // A size over 1000 bytes rules out a missing or empty archive.
    QVERIFY(QFileInfo(m_dir->filePath(package)).size() > 1000);
    // Packages are not opened.
    QVERIFY(m_opened.isEmpty());
}

void TestPublishing::failureShowsEngineText()
{
    auto window = makeWindow(1);
    // A plain file sits where a folder is needed. PublishPath points beneath it, so the output
    // folder cannot be created.
    const QString blocker = writeFile(m_dir->filePath(QStringLiteral("plain-file")), "x");
    Gallery *gallery = window->gallery();
    gallery->setProperty(QStringLiteral("PublishType"), QStringLiteral("file"));
    gallery->setProperty(QStringLiteral("PublishPath"), blocker + QStringLiteral("/inside"));
    QCOMPARE(window->publisher()->publish(), PublishController::Outcome::Failed);
    // The single message shown is exactly the controller's lastError, and that text must not be
    // empty.
    QCOMPARE(m_prompter.informs, QStringList { window->publisher()->lastError() });
    QVERIFY(!window->publisher()->lastError().isEmpty());
    QVERIFY(m_opened.isEmpty());
}

namespace {

// A minimal page whose intro paragraph gives the wizard an element to insert after. It is also the
// expected content of an untouched page and of the backup.
const QByteArray HomePage
    = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Home</title>"
      "</head>\n<body>\n<h1>Home</h1>\n<p id=\"intro\">Hello.</p>\n</body></html>\n";

// Yields an empty array for a missing or unreadable file, so comparisons fail instead of aborting.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Drives the wizard once it shows the page: presses the named buttons after selecting the
// element; a wizard still open afterwards is cancelled.
std::function<void(HtmlInserter *)> wizardSteps(const QString &selector, QStringList buttons)
{
    return [selector, buttons](HtmlInserter *wizard) {
        // Calling the hook only queues the steps, and the zero-delay timer runs them once events
        // are processed again with the wizard showing.
        QTimer::singleShot(0, wizard, [wizard, selector, buttons] {
            // Waits up to 30 seconds for the page to load. If it never loads, no button is pressed
            // and the wizard is only rejected.
            if (QTest::qWaitFor([wizard] { return wizard->editor()->isLoaded(); }, 30000)) {
                // Selects the tree item marked for the element the selector names, so InsertAfter
                // acts on that element.
                wizard->tree()->setCurrentItem(
                    wizard->itemForMark(wizard->editor()->markForSelector(selector)));
                for (const QString &name : buttons)
                    wizard->findChild<QToolButton *>(name)->click();
            }
            // A wizard still showing is rejected so that publish() can return instead of waiting.
            if (wizard->isVisible())
                wizard->reject();
        });
    };
}

} // namespace

void TestPublishing::publishIntoPage()
{
    auto window = makeWindow(2);
    const QString site = m_dir->filePath(QStringLiteral("site"));
    QDir().mkpath(site);
    const QString page = site + QStringLiteral("/home.html");
    writeFile(page, HomePage);
    Gallery *gallery = window->gallery();
    gallery->setProperty(QStringLiteral("PublishType"), QStringLiteral("page"));
    gallery->setProperty(QStringLiteral("PublishFileName"), page);
    // A snapshot of the gallery settings, compared at the end to show that publishing into a page
    // leaves them as they were.
    const SettingsMap before = gallery->settings();
    window->publisher()->setWizardHook(wizardSteps(QStringLiteral("#intro"),
        { QStringLiteral("toolButton_InsertAfter"), QStringLiteral("toolButton_Publish") }));
    QCOMPARE(window->publisher()->publish(), PublishController::Outcome::Succeeded);
    QVERIFY2(m_prompter.informs.isEmpty(), qPrintable(m_prompter.informs.join(QLatin1Char('\n'))));
    const QByteArray saved = fileBytes(page);
    // The inserted block starts right after the intro paragraph's closing tag.
    QVERIFY(saved.contains("<p id=\"intro\">Hello.</p><!-- Start "));
    QVERIFY(saved.contains("class=\"lumrow1 "));
    QVERIFY(saved.contains("href=\"home_files/lumr_engine1/style.css\""));
    // The original page is kept byte for byte as a .bak copy beside it.
    QCOMPARE(fileBytes(page + QStringLiteral(".bak")), HomePage);
    // Supporting files go into a folder named after the page, with numbered engine and images
    // subfolders.
    QVERIFY(QFile::exists(site + QStringLiteral("/home_files/lumr_engine1/style.css")));
    QVERIFY(QFileInfo(site + QStringLiteral("/home_files/lumr_images1")).isDir());
    // The page is opened, and the project's own settings stay as they were.
    QCOMPARE(m_opened, QList<QUrl> { QUrl::fromLocalFile(page) });
    QCOMPARE(gallery->settings(), before);
}

void TestPublishing::cancelledPageWizardChangesNothing()
{
    auto window = makeWindow(1);
    const QString site = m_dir->filePath(QStringLiteral("site"));
    QDir().mkpath(site);
    const QString page = site + QStringLiteral("/home.html");
    writeFile(page, HomePage);
    Gallery *gallery = window->gallery();
    gallery->setProperty(QStringLiteral("PublishType"), QStringLiteral("page"));
    gallery->setProperty(QStringLiteral("PublishFileName"), page);
    window->publisher()->setWizardHook(wizardSteps(QStringLiteral("#intro"),
        { QStringLiteral("toolButton_InsertAfter"), QStringLiteral("toolButton_Cancel") }));
    QCOMPARE(window->publisher()->publish(), PublishController::Outcome::Cancelled);
    // After the cancel the page is unchanged and the site folder holds only home.html, with no
    // backup and no supporting folder.
    QCOMPARE(fileBytes(page), HomePage);
    QCOMPARE(
        QDir(site).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { "home.html" });
    QVERIFY(m_opened.isEmpty());
}

void TestPublishing::publishToFtp()
{
    // A local fake server that records uploads in files; it lives until the test ends.
    FakeFtpServer server;
    auto window = makeWindow(2);
    Gallery *gallery = window->gallery();
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(server.port());
    url.setUserName(QStringLiteral("maker"));
    gallery->setProperty(QStringLiteral("PublishType"), QStringLiteral("ftp"));
    gallery->setProperty(QStringLiteral("FtpServer"), url);
    gallery->setProperty(QStringLiteral("PublishPath"), QStringLiteral("/www/show"));
    QCOMPARE(window->publisher()->publish(), PublishController::Outcome::Succeeded);
    QVERIFY2(m_prompter.informs.isEmpty(), qPrintable(m_prompter.informs.join(QLatin1Char('\n'))));
    // Remote paths are the publish folder plus the index name that publishing stored in the
    // gallery.
    const QString index = QStringLiteral("/www/show/")
        + gallery->getProperty(QStringLiteral("PublishIndex")).toString();
    QVERIFY2(server.files.contains(index), qPrintable(server.files.keys().join(QLatin1Char(' '))));
    int pictures = 0;
    for (const QString &path : server.files.keys())
        pictures += path.endsWith(QLatin1String(".jpg")) ? 1 : 0;
    // Two pictures were added, so at least two .jpg files must have reached the server.
    QVERIFY(pictures >= 2);
    QVERIFY(m_opened.isEmpty());
}

void TestPublishing::publishToSharingService()
{
    using Request = FakeShareService::Request;
    FakeShareService service;
    const QUrl link = service.url(QStringLiteral("/s/8/"));
    // Captured by reference, so setting it later changes how the script answers.
    bool refuse = false;
    // Answers by the call query: sliders_new refuses or returns slider 8 with a cookie that renews
    // the token, sliders_share returns the link, and any other call gets an empty error.
    service.script = [&](const Request &request) {
        const QString call = request.query(QStringLiteral("call"));
        if (call == QLatin1String("sliders_new") && refuse)
            return FakeShareService::json("{\"error\":\"No room left\"}");
        if (call == QLatin1String("sliders_new"))
            return FakeShareService::json(
                "{\"error\":\"\",\"slider_id\":\"8\"}", { "Set-Cookie: token=renewed; Path=/" });
        if (call == QLatin1String("sliders_share"))
            return FakeShareService::json("{\"error\":\"\",\"link\":\"" + link.toEncoded() + "\"}");
        return FakeShareService::json("{\"error\":\"\"}");
    };
    // Points the program at the fake service and stores the token that the first request must
    // carry.
    QSettings().setValue(QStringLiteral("ShareService"), service.url().toString());
    QSettings().setValue(QStringLiteral("token"), QStringLiteral("stored"));
    // http links are routed to open for this test only, and the guard unsets that handler on every
    // exit, including a failed check.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    const auto restore
        = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); });

    auto window = makeWindow(2);
    Gallery *gallery = window->gallery();
    gallery->setProperty(QStringLiteral("PublishType"), QStringLiteral("facebook"));
    gallery->setProperty(QStringLiteral("PublishPreview"), true);
    QCOMPARE(window->publisher()->publish(), PublishController::Outcome::Succeeded);
    QVERIFY2(m_prompter.informs.isEmpty(), qPrintable(m_prompter.informs.join(QLatin1Char('\n'))));

    // Create with the stored token, upload and share with the renewed one, open the link.
    const QList<Request> &requests = service.requests;
    // More than four requests means create, share and at least three uploads between them.
    QVERIFY(requests.size() > 4);
    QCOMPARE(requests.first().query(QStringLiteral("call")), QStringLiteral("sliders_new"));
    QCOMPARE(requests.first().cookie("token"), QByteArray("stored"));
    QCOMPARE(requests.last().query(QStringLiteral("call")), QStringLiteral("sliders_share"));
    QCOMPARE(requests.last().query(QStringLiteral("param")), QStringLiteral("8"));
    bool page = false;
    // Every request between the first and the last must be an upload to slider 8 carrying the
    // renewed cookie.
    for (int i = 1; i < requests.size() - 1; ++i) {
        QCOMPARE(requests.at(i).query(QStringLiteral("call")), QStringLiteral("upload"));
        QCOMPARE(requests.at(i).query(QStringLiteral("param")), QStringLiteral("8"));
        QCOMPARE(requests.at(i).cookie("token"), QByteArray("renewed"));
        // One upload's multipart body must hold a part whose whole value is the index page name.
        page = page
            || requests.at(i).body.contains("\r\n\r\n"
                + gallery->getProperty(QStringLiteral("PublishIndex")).toString().toUtf8()
                + "\r\n");
    }
    QVERIFY(page);
    QCOMPARE(m_opened, QList<QUrl> { link });
    // The renewed token is kept in the window's settings.
    QCOMPARE(window->settings().token, QStringLiteral("renewed"));

    // A refusal is reported with the service's words, and nothing is exported.
    refuse = true;
    const int before = requests.size();
    QCOMPARE(window->publisher()->publish(), PublishController::Outcome::Failed);
    // The message is a fixed first line followed by the service's own error text.
    QCOMPARE(
        m_prompter.informs, QStringList { QStringLiteral("Cannot create slider.\nNo room left") });
    // Only one more request, the refused create, so nothing is uploaded after a refusal.
    QCOMPARE(requests.size(), before + 1);
}

void TestPublishing::cancellingThumbnailsStartsNoExport()
{
    // Built directly instead of through makeWindow, so that thumbnail work can be stopped around
    // adding the pictures.
    auto window = std::make_unique<MainWindow>(nullptr, Qt::WindowFlags(), &m_prompter);
    // Large pictures, so that making their thumbnails takes a while.
    const QString folder = m_dir->filePath(QStringLiteral("large"));
    QDir().mkpath(folder);
    const QStringList pictures
        = makePictures(QDir(folder), 8, QStringLiteral("big"), QSize(3000, 2000));
    // Stopping before and after adding and then clearing leaves some pictures without thumbnails,
    // which the check below confirms, so publish still has thumbnails to make.
    window->thumbnails()->stop();
    window->addImages(pictures);
    window->thumbnails()->stop();
    window->thumbnails()->clear();
    int missing = 0;
    for (const ImageItemPtr &item : window->context()->images()->items())
        missing += item->thumb().isNull() ? 1 : 0;
    QVERIFY(missing > 0);

    const QString out = m_dir->filePath(QStringLiteral("out"));
    Gallery *gallery = window->gallery();
    gallery->setProperty(QStringLiteral("PublishType"), QStringLiteral("file"));
    gallery->setProperty(QStringLiteral("PublishPath"), out);
    QString step;
    // When publish shows its progress dialog, a zero-delay timer records the current step label
    // and presses Cancel.
    window->publisher()->setDialogHook([&step](ProgressDlg *dialog) {
        QTimer::singleShot(0, dialog, [dialog, &step] {
            step = dialog->ui.lblStep->text();
            dialog->ui.btnCancel->click();
        });
    });
    QCOMPARE(window->publisher()->publish(), PublishController::Outcome::Cancelled);
    // The cancel landed while thumbnails were still being made.
    QCOMPARE(step, QStringLiteral("Loading image thumbnails"));
    QVERIFY(m_prompter.informs.isEmpty());
    // The output folder was never created, so the export never began.
    QVERIFY(!QFileInfo::exists(out));
}

QTEST_MAIN(TestPublishing)
#include "tst_publishing.moc"
