#include "../net/fakeftpserver.h"
#include "core/appinfo.h"
#include "core/gallery.h"
#include "ui/controllers/publishcontroller.h"
#include "ui/controllers/thumbnails.h"
#include "ui/desktop.h"
#include "ui/dialogs/progressdlg.h"
#include "ui/mainwindow.h"
#include "ui/projectcontext.h"
#include "windowfixture.h"

#include <QAction>
#include <QDesktopServices>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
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
    void unavailableMethodsChangeNothing_data();
    void unavailableMethodsChangeNothing();
    void publishToFtp();
    void cancellingThumbnailsStartsNoExport();

private:
    std::unique_ptr<MainWindow> makeWindow(int pictures);

    QTemporaryDir m_settingsDir;
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedPrompter m_prompter;
    QList<QUrl> m_opened;

public slots:
    // The desktop's file handler, for what the window opens.
    void open(const QUrl &url) { m_opened.append(url); }
};

void TestPublishing::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    applyIdentity();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

void TestPublishing::init()
{
    QSettings().clear();
    m_dir = std::make_unique<QTemporaryDir>();
    m_prompter = ScriptedPrompter();
    m_opened.clear();
}

void TestPublishing::cleanup()
{
    m_dir.reset();
}

std::unique_ptr<MainWindow> TestPublishing::makeWindow(int pictures)
{
    auto window = std::make_unique<MainWindow>(nullptr, Qt::WindowFlags(), &m_prompter);
    window->publisher()->setRenderThreads(1);
    const QString folder = m_dir->filePath(QStringLiteral("photos"));
    QDir().mkpath(folder);
    window->addImages(makePictures(QDir(folder), pictures));
    return window;
}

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
    m_prompter.paths = QStringList { out + QStringLiteral("/show.html") };
    QCOMPARE(window->publisher()->saveHtml(), PublishController::Outcome::Succeeded);
    // The proposed name is the program's name in the last export folder.
    QCOMPARE(m_prompter.starts, QStringList { out + QStringLiteral("/lumarail.html") });
    QVERIFY(m_prompter.informs.isEmpty());
    QVERIFY(QFile::exists(out + QStringLiteral("/show.html")));
    QVERIFY(QFile::exists(out + QStringLiteral("/howto-show.html")));
    Gallery *gallery = window->gallery();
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
    gallery->setProperty(QStringLiteral("PublishPreview"), true);
    window->actPublish->trigger();
    QVERIFY2(m_prompter.informs.isEmpty(), qPrintable(m_prompter.informs.join(QLatin1Char('\n'))));
    QVERIFY(QFileInfo(m_dir->filePath(package)).size() > 1000);
    // Packages are not opened.
    QVERIFY(m_opened.isEmpty());
}

void TestPublishing::failureShowsEngineText()
{
    auto window = makeWindow(1);
    const QString blocker = writeFile(m_dir->filePath(QStringLiteral("plain-file")), "x");
    Gallery *gallery = window->gallery();
    gallery->setProperty(QStringLiteral("PublishType"), QStringLiteral("file"));
    gallery->setProperty(QStringLiteral("PublishPath"), blocker + QStringLiteral("/inside"));
    QCOMPARE(window->publisher()->publish(), PublishController::Outcome::Failed);
    QCOMPARE(m_prompter.informs, QStringList { window->publisher()->lastError() });
    QVERIFY(!window->publisher()->lastError().isEmpty());
    QVERIFY(m_opened.isEmpty());
}

void TestPublishing::unavailableMethodsChangeNothing_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("page") << QStringLiteral("page");
    QTest::newRow("sharing service") << QStringLiteral("facebook");
}

void TestPublishing::unavailableMethodsChangeNothing()
{
    QFETCH(QString, type);
    auto window = makeWindow(1);
    Gallery *gallery = window->gallery();
    gallery->setProperty(QStringLiteral("PublishType"), type);
    gallery->setProperty(QStringLiteral("PublishPath"), m_dir->filePath(QStringLiteral("out")));
    window->context()->undoStack()->setClean();
    gallery->setModified(false);
    const SettingsMap before = gallery->settings();
    QCOMPARE(window->publisher()->publish(), PublishController::Outcome::Unavailable);
    QCOMPARE(m_prompter.informs.size(), 1);
    QVERIFY(m_prompter.informs.first().contains(QStringLiteral("not available in this version")));
    QCOMPARE(gallery->settings(), before);
    QVERIFY(!window->context()->isModified());
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("out"))));
}

void TestPublishing::publishToFtp()
{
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
    const QString index = QStringLiteral("/www/show/")
        + gallery->getProperty(QStringLiteral("PublishIndex")).toString();
    QVERIFY2(server.files.contains(index), qPrintable(server.files.keys().join(QLatin1Char(' '))));
    int pictures = 0;
    for (const QString &path : server.files.keys())
        pictures += path.endsWith(QLatin1String(".jpg")) ? 1 : 0;
    QVERIFY(pictures >= 2);
    QVERIFY(m_opened.isEmpty());
}

void TestPublishing::cancellingThumbnailsStartsNoExport()
{
    auto window = std::make_unique<MainWindow>(nullptr, Qt::WindowFlags(), &m_prompter);
    // Large pictures, so that making their thumbnails takes a while.
    const QString folder = m_dir->filePath(QStringLiteral("large"));
    QDir().mkpath(folder);
    const QStringList pictures
        = makePictures(QDir(folder), 8, QStringLiteral("big"), QSize(3000, 2000));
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
    window->publisher()->setDialogHook([&step](ProgressDlg *dialog) {
        QTimer::singleShot(0, dialog, [dialog, &step] {
            step = dialog->ui.lblStep->text();
            dialog->ui.btnCancel->click();
        });
    });
    QCOMPARE(window->publisher()->publish(), PublishController::Outcome::Cancelled);
    QCOMPARE(step, QStringLiteral("Loading image thumbnails"));
    QVERIFY(m_prompter.informs.isEmpty());
    QVERIFY(!QFileInfo::exists(out));
}

QTEST_MAIN(TestPublishing)
#include "tst_publishing.moc"
