/*
 * Tests the share controller against an in-process fake service whose replies each test scripts,
 * plus one end-to-end run against a real service started as a Python process. A test stores the
 * service address and builds a gallery of generated pictures. It then calls prepare, which creates
 * a slider and may sign in through a waiting dialog, and then finish, which shares the slider and
 * opens its link. ModalAnswers polls for modal windows, answers them as a user would and records
 * their texts for the checks. Because init clears the settings and the token, no stored address
 * carries over from one test to the next.
 */
#include "core/gallery.h"
#include "core/imageimport.h"
#include "core/imagelistmodel.h"
#include "export/galleryexport.h"
#include "net/facebook.h"
#include "support/fakeshareservice.h"
#include "targets/standardtargets.h"
#include "ui/controllers/sharepublisher.h"
#include "ui/dialogs/facebookdlg.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QDirIterator>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Lumarail;

namespace {

using Request = FakeShareService::Request;

// Answers the modal windows that the flow opens, the way a user would, and keeps what they said.
class ModalAnswers : public QObject
{
public:
    // Text typed into input dialogs, one per dialog; none left cancels.
    QStringList typed;
    // Button clicked on message boxes; a box without that button is accepted instead, so an
    // information box with only OK still closes.
    QMessageBox::StandardButton questionAnswer = QMessageBox::Yes;
    // Close the waiting dialog once its authorisation button shows.
    bool closeWaitingDialog = false;

    // Texts of every message box seen, in order; tests compare these with the errors they expect.
    QStringList messages;
    // Labels of every input dialog seen, including those rejected because no typed text was left.
    QStringList prompts;
    // Counts distinct waiting dialogs; one dialog seen over many ticks counts once because of
    // m_lastWaiting.
    int waitingDialogs = 0;
    // Set only when both btAuth and lblPlease are visible within the dialog.
    bool sawAuthoriseButton = false;

    // The timer keeps firing inside the modal event loops that the code under test runs, which is
    // how answers reach dialogs opened in the middle of prepare or finish.
    ModalAnswers()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswers::answer);
        m_timer.start();
    }

private:
    // Runs every tick and does nothing when no modal widget is active, so ticks between dialogs
    // are harmless.
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // qobject_cast yields null for any other type, so each branch matches only its own kind of
        // window.
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            messages << box->text();
            if (box->button(questionAnswer))
                box->button(questionAnswer)->click();
            else
                box->accept();
        } else if (auto *input = qobject_cast<QInputDialog *>(modal)) {
            prompts << input->labelText();
            // With no text left the dialog is rejected; in noServiceConfigured the single address
            // answers the first prompt, and the second prompt is cancelled.
            if (typed.isEmpty()) {
                input->reject();
            } else {
                input->setTextValue(typed.takeFirst());
                input->accept();
            }
        } else if (auto *waiting = qobject_cast<FaceBookDlg *>(modal)) {
            // A QPointer becomes null once its dialog is deleted, so a later dialog counts again
            // even if it reuses the address.
            if (waiting != m_lastWaiting) {
                m_lastWaiting = waiting;
                ++waitingDialogs;
            }
            if (waiting->btAuth->isVisibleTo(waiting) && waiting->lblPlease->isVisibleTo(waiting))
                sawAuthoriseButton = true;
            // Closing here is what drives the give-up path checked in closingTheDialogGivesUp.
            if (closeWaitingDialog)
                waiting->close();
        }
    }

    QTimer m_timer;
    QPointer<FaceBookDlg> m_lastWaiting;
};

// Scripts a sign-in handshake. A request without the pending cookie gets an error that carries the
// authorise and status URLs, and sets token=pending. /status reports ready only from the
// readyAfter-th poll on. With the pending cookie, creation returns slider 42 and sets
// token=granted. With readyAfter 2, the first poll says false and the second says true, so polls
// ends at 2.
FakeShareService::Response signInThenCreate(
    const FakeShareService &service, const Request &request, int &polls, int readyAfter)
{
    if (request.path() == "/status")
        return FakeShareService::json(
            ++polls >= readyAfter ? "{\"ready\":true}" : "{\"ready\":false}");
    // The share call is matched before the cookie check, so it succeeds whatever token it sends;
    // tests check that token separately.
    if (request.query(QStringLiteral("call")) == QLatin1String("sliders_share"))
        return FakeShareService::json("{\"error\":\"\",\"link\":\""
            + service.url(QStringLiteral("/s/G/")).toEncoded() + "\"}");
    if (request.cookie("token") != "pending")
        return FakeShareService::json("{\"error\":\"sign in\",\"facebook_authorize\":\""
                + service.url(QStringLiteral("/authorize?code=1")).toEncoded()
                + "\",\"authorization_status\":\""
                + service.url(QStringLiteral("/status")).toEncoded() + "\"}",
            { "Set-Cookie: token=pending; Path=/" });
    return FakeShareService::json(
        "{\"error\":\"\",\"slider_id\":\"42\"}", { "Set-Cookie: token=granted; Path=/" });
}

// A missing file yields a marker instead of empty bytes, so it cannot match an existing empty
// file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Blocks in a local event loop until the reply finishes or 30 s pass; a reply with an error yields
// the "<failed>" marker, so the comparison reports a mismatch.
QByteArray fetch(const QUrl &url)
{
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body
        = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray("<failed>");
    delete reply;
    return body;
}

} // namespace

// Each private slot is one test case; QtTest runs init before every one.
class TestSharePublisher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void authorisationWithTheDialog();
    void closingTheDialogGivesUp();
    void imageLimitQuestion_data();
    void imageLimitQuestion();
    void noServiceConfigured();
    void refusalAndShareFailureAreReported();
    void windowFlowEndToEnd();
    void missingPictureCreatesNoSlider();

private:
    // Returns count picture paths in the shared folder and creates only the files not there yet,
    // so later tests reuse earlier pictures; the hue is i*7 mod 360, e.g. picture1 gets 7 and
    // picture52 wraps to 4.
    QStringList pictures(int count);
    // One folder for the whole run, shared by every test.
    QTemporaryDir m_dir;
    QWidget m_window;
    // The standard message boxes, answered by ModalAnswers.
    Prompter m_prompter;
    // Token handed to prepare; init empties it, so only the tests that set it start with one.
    QString m_token;
};

void TestSharePublisher::initTestCase()
{
    // Standard paths point into a test location, so the runs do not touch the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // Removed so a value from the calling environment cannot affect the runs.
    qunsetenv("LUMARAIL_SHARE_SERVICE");
}

void TestSharePublisher::init()
{
    // Drops the service address stored by the previous test; noServiceConfigured relies on
    // starting without one.
    QSettings().clear();
    m_token.clear();
}

QStringList TestSharePublisher::pictures(int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = m_dir.filePath(QStringLiteral("picture%1.png").arg(i));
        if (!QFile::exists(path)) {
            QImage image(32, 18, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 7 % 360, 200, 200));
            image.save(path);
        }
        paths << path;
    }
    return paths;
}

void TestSharePublisher::authorisationWithTheDialog()
{
    FakeShareService service;
    int polls = 0;
    // readyAfter 2: the first status poll reports not ready and the second reports ready, which
    // QCOMPARE(polls, 2) confirms.
    service.script = [&](const Request &r) { return signInThenCreate(service, r, polls, 2); };
    SharePublisher::storeService(service.url().toString());
    Gallery gallery;
    gallery.reset();
    ImageImport::addPictures(gallery.images(), pictures(3));
    gallery.setProperty(QStringLiteral("PublishPreview"), true);

    SharePublisher publisher(&m_window, &m_prompter);
    QList<QUrl> opened;
    // No browser opens; the list records the authorise page first and the shared link later.
    publisher.openPage = [&opened](const QUrl &url) { opened << url; };
    // Created before prepare so its timer is running when prepare opens its dialogs.
    ModalAnswers answers;
    QVERIFY(publisher.prepare(gallery, m_token));
    QCOMPARE(publisher.sliderId(), 42L);
    QCOMPARE(publisher.token(), QStringLiteral("granted"));
    QCOMPARE(polls, 2);
    QVERIFY(answers.sawAuthoriseButton);
    QCOMPARE(opened, QList<QUrl>({ service.url(QStringLiteral("/authorize?code=1")) }));
    QVERIFY(answers.messages.isEmpty());

    // The export would run here; then the slider is shared and its link opened.
    QCOMPARE(publisher.finish(gallery), service.url(QStringLiteral("/s/G/")).toString());
    // The share request carried the granted cookie that the creation reply set.
    QCOMPARE(service.requests.last().cookie("token"), QByteArray("granted"));
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.last(), service.url(QStringLiteral("/s/G/")));
}

void TestSharePublisher::closingTheDialogGivesUp()
{
    FakeShareService service;
    int polls = 0;
    // readyAfter 1000 keeps the status from ever turning ready here, so closing the dialog is the
    // only way out.
    service.script = [&](const Request &r) { return signInThenCreate(service, r, polls, 1000); };
    SharePublisher::storeService(service.url().toString());
    Gallery gallery;
    gallery.reset();
    ImageImport::addPictures(gallery.images(), pictures(1));

    SharePublisher publisher(&m_window, &m_prompter);
    publisher.openPage = [](const QUrl &) {};
    ModalAnswers answers;
    answers.closeWaitingDialog = true;
    QVERIFY(!publisher.prepare(gallery, m_token));
    QCOMPARE(
        answers.messages, QStringList({ QStringLiteral("Cannot create slider.\nCancelled.") }));
    // Only checks that at least one waiting dialog appeared.
    QVERIFY(answers.waitingDialogs >= 1);
    QCOMPARE(publisher.sliderId(), 0L);
}

void TestSharePublisher::imageLimitQuestion_data()
{
    // Rows: 21 pictures without tooltips give no question; 21 with tooltips ask; 41 ask even
    // without tooltips. Thumbnails are off in every row.
    QTest::addColumn<int>("images");
    QTest::addColumn<bool>("tooltips");
    QTest::addColumn<bool>("asks");
    QTest::newRow("21 without thumbnails") << 21 << false << false;
    QTest::newRow("21 with tooltips") << 21 << true << true;
    QTest::newRow("41 without thumbnails") << 41 << false << true;
}

void TestSharePublisher::imageLimitQuestion()
{
    QFETCH(int, images);
    QFETCH(bool, tooltips);
    QFETCH(bool, asks);
    FakeShareService service;
    service.script = [](const Request &) {
        return FakeShareService::json("{\"error\":\"\",\"slider_id\":\"7\"}");
    };
    SharePublisher::storeService(service.url().toString());
    Gallery gallery;
    gallery.reset();
    ImageImport::addPictures(gallery.images(), pictures(images));
    gallery.setProperty(QStringLiteral("Thumbnails"), false);
    gallery.setProperty(QStringLiteral("ShowTooltips"), tooltips);

    SharePublisher publisher(&m_window, &m_prompter);
    ModalAnswers answers;
    // Cancel on the question makes prepare fail before any request is sent.
    answers.questionAnswer = QMessageBox::Cancel;
    // prepare succeeds exactly in the rows that ask nothing.
    QCOMPARE(publisher.prepare(gallery, m_token), !asks);
    QCOMPARE(answers.messages.size(), asks ? 1 : 0);
    if (asks)
        QVERIFY(answers.messages.first().contains(QLatin1String("Do you want to continue?")));
    // Cancel means no slider is created at all.
    QCOMPARE(service.requests.size(), asks ? 0 : 1);
}

void TestSharePublisher::noServiceConfigured()
{
    // No storeService call here, so the cleared settings leave the publisher without an address.
    FakeShareService service;
    service.script = [](const Request &) {
        return FakeShareService::json("{\"error\":\"\",\"slider_id\":\"9\"}");
    };
    Gallery gallery;
    gallery.reset();
    ImageImport::addPictures(gallery.images(), pictures(1));
    SharePublisher publisher(&m_window, &m_prompter);

    {
        // Plain http across the internet is refused and asked again; cancelling ends it.
        ModalAnswers answers;
        // Only one text: the plain-http address answers the first prompt and is refused, and the
        // second prompt, which mentions https, finds nothing and is rejected.
        answers.typed = QStringList({ QStringLiteral("http://share.example.org") });
        QVERIFY(!publisher.prepare(gallery, m_token));
        QCOMPARE(answers.prompts.size(), 2);
        QVERIFY(answers.prompts.at(0).contains(QLatin1String("No sharing service is configured")));
        QVERIFY(answers.prompts.at(1).contains(QLatin1String("https")));
        QVERIFY(SharePublisher::storedService().isEmpty());
        QVERIFY(service.requests.isEmpty());
    }
    {
        ModalAnswers answers;
        // The fake service's address is accepted at the first prompt, stored, and used to create
        // slider 9.
        answers.typed = QStringList({ service.url().toString() });
        QVERIFY(publisher.prepare(gallery, m_token));
        QCOMPARE(publisher.sliderId(), 9L);
        QCOMPARE(SharePublisher::storedService(), service.url().toString());
    }
}

void TestSharePublisher::refusalAndShareFailureAreReported()
{
    FakeShareService service;
    service.script
        = [](const Request &) { return FakeShareService::json("{\"error\":\"Quota exceeded\"}"); };
    SharePublisher::storeService(service.url().toString());
    m_token = QStringLiteral("t");
    Gallery gallery;
    gallery.reset();
    ImageImport::addPictures(gallery.images(), pictures(1));
    SharePublisher publisher(&m_window, &m_prompter);
    ModalAnswers answers;
    QVERIFY(!publisher.prepare(gallery, m_token));
    QCOMPARE(
        answers.messages, QStringList({ QStringLiteral("Cannot create slider.\nQuota exceeded") }));

    // Now only creation succeeds; the share call fails, so finish returns an empty link and
    // reports the server's text.
    service.script = [](const Request &r) {
        if (r.query(QStringLiteral("call")) == QLatin1String("sliders_new"))
            return FakeShareService::json("{\"error\":\"\",\"slider_id\":\"5\"}");
        return FakeShareService::json("{\"error\":\"Not today\"}");
    };
    // The same answers object stays active; clearing it leaves only the share failure to check.
    answers.messages.clear();
    QVERIFY(publisher.prepare(gallery, m_token));
    QCOMPARE(publisher.finish(gallery), QString());
    QCOMPARE(answers.messages,
        QStringList(
            { QStringLiteral("Slider was created but cannot share on FaceBook.\nNot today") }));
}

// The window's flow against our own service run by gunicorn: create with a stored token,
// export through the service, share, and find every file at the link as a local export has it.
void TestSharePublisher::windowFlowEndToEnd()
{
    // Skipped where gunicorn is missing, since the runner needs it.
    if (!QFile::exists(QStringLiteral("/usr/bin/gunicorn")))
        QSKIP("gunicorn is not installed (scripts/install-deps.sh --tests)");
    const QString source = QStringLiteral(LUMARAIL_SOURCE_DIR);
    QTemporaryDir work;
    QProcess server;
    server.setProgram(QStringLiteral("/usr/bin/python3"));
    // The runner gets the work folder and the "alice:wonderland" argument; a token for alice is
    // issued below.
    server.setArguments({ source + QStringLiteral("/service/tests/servicerunner.py"), work.path(),
        QStringLiteral("alice:wonderland") });
    server.start();
    QVERIFY(server.waitForStarted());
    QString url;
    // Reads output lines until one starts with "URL ", waiting up to 60 s for each chunk; if
    // nothing arrives in time, url stays empty and the check below fails with the server's stderr.
    while (url.isEmpty() && server.waitForReadyRead(60000)) {
        while (server.canReadLine()) {
            const QString line = QString::fromUtf8(server.readLine()).trimmed();
            if (line.startsWith(QLatin1String("URL ")))
                url = line.mid(4);
        }
    }
    // The guard stops the server on every way out from here on, failed checks included: terminate
    // first, kill if it has not ended within 20 s.
    const auto stopServer = qScopeGuard([&server] {
        server.terminate();
        if (!server.waitForFinished(20000))
            server.kill();
    });
    QVERIFY2(!url.isEmpty(), server.readAllStandardError().constData());

    QProcess admin;
    admin.setWorkingDirectory(source + QStringLiteral("/service"));
    // Runs the service's lumashare module with the config in the work folder to issue a token for
    // alice; the trimmed stdout is the token.
    admin.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-m"), QStringLiteral("lumashare"), QStringLiteral("--config"),
            work.filePath(QStringLiteral("config.toml")), QStringLiteral("issue-token"),
            QStringLiteral("alice") });
    QVERIFY(admin.waitForFinished(60000));
    const QString token = QString::fromUtf8(admin.readAllStandardOutput()).trimmed();
    QVERIFY2(!token.isEmpty(), admin.readAllStandardError().constData());

    SharePublisher::storeService(url);
    m_token = token;
    Gallery gallery;
    gallery.reset();
    ImageImport::addPictures(gallery.images(),
        { QStringLiteral(LUMARAIL_TEST_DATA "/pictures/wide.jpg"),
            QStringLiteral(LUMARAIL_TEST_DATA "/pictures/alpha.png") });
    gallery.setProperty(QStringLiteral("ImageWidth"), 320);
    gallery.setProperty(QStringLiteral("ImageHeight"), 180);
    gallery.setProperty(QStringLiteral("PublishPreview"), true);

    // The same project exported into a local folder, for comparison.
    gallery.setProperty(QStringLiteral("PublishType"), QStringLiteral("file"));
    // A plain file export of the same gallery into work/local is the reference for the uploaded
    // files.
    gallery.setProperty(QStringLiteral("PublishPath"), work.filePath(QStringLiteral("local")));
    GalleryExport local(StandardTargets::instance());
    QVERIFY2(local.exportNow(&gallery), qPrintable(local.errorString()));

    gallery.setProperty(QStringLiteral("PublishType"), QStringLiteral("facebook"));
    SharePublisher publisher(&m_window, &m_prompter);
    QList<QUrl> opened;
    publisher.openPage = [&opened](const QUrl &u) { opened << u; };
    ModalAnswers answers;
    QVERIFY(publisher.prepare(gallery, m_token));
    // The export runs as a QThread; finished is connected before the start so its end cannot be
    // missed.
    GalleryExport run(StandardTargets::instance());
    QEventLoop loop;
    connect(&run, &QThread::finished, &loop, &QEventLoop::quit);
    run.publishFacebook(&gallery, publisher.token(), publisher.sliderId());
    loop.exec();
    QVERIFY2(run.isSucceeded(), qPrintable(run.errorString()));
    const QString link = publisher.finish(gallery);
    QVERIFY2(link.startsWith(url + QStringLiteral("/s/")), qPrintable(link));
    QCOMPARE(opened.last(), QUrl(link));
    QVERIFY(answers.messages.isEmpty());

    // PublishIndex names the page that the link itself serves, so that one file is fetched from
    // the bare link.
    const QString page = gallery.getProperty(QStringLiteral("PublishIndex")).toString();
    // The service keeps uploaded files under data/sliders/<id> in the work folder.
    const QString uploaded
        = work.filePath(QStringLiteral("data/sliders/%1").arg(publisher.sliderId()));
    QDirIterator it(
        work.filePath(QStringLiteral("local")), QDir::Files, QDirIterator::Subdirectories);
    int compared = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(work.filePath(QStringLiteral("local"))).relativeFilePath(path);
        // Files starting with howto- or iframe- are left out of the comparison.
        if (name.startsWith(QLatin1String("howto-")) || name.startsWith(QLatin1String("iframe-")))
            continue;
        // Each file is checked twice: as stored on the service's disk and as served over HTTP from
        // the link.
        QCOMPARE(readAll(uploaded + QLatin1Char('/') + name), readAll(path));
        QCOMPARE(fetch(QUrl(link + (name == page ? QString() : name))), readAll(path));
        ++compared;
    }
    // More than five files, so an export that wrote almost nothing fails.
    QVERIFY(compared > 5);
}

// The slider is created before the export: a picture that cannot be read stops the
// publication first, so no empty slider stays behind on the service.
void TestSharePublisher::missingPictureCreatesNoSlider()
{
    FakeShareService service;
    service.script = [](const Request &) {
        return FakeShareService::json("{\"error\":\"\",\"slider_id\":\"6\"}");
    };
    SharePublisher::storeService(service.url().toString());
    m_token = QStringLiteral("t");
    const QString gone = m_dir.filePath(QStringLiteral("gone.png"));
    QImage image(32, 18, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The picture is written so the import accepts it, then removed below so that loading fails
    // inside prepare.
    QVERIFY(image.save(gone));
    Gallery gallery;
    gallery.reset();
    ImageImport::addPictures(gallery.images(), pictures(1) << gone);
    QVERIFY(QFile::remove(gone));
    SharePublisher publisher(&m_window, &m_prompter);
    ModalAnswers answers;
    QVERIFY(!publisher.prepare(gallery, m_token));
    QCOMPARE(answers.messages, QStringList({ QStringLiteral("Can't load image: ") + gone }));
    // The failed load came before any request, so the service saw nothing.
    QVERIFY(service.requests.isEmpty());
    QCOMPARE(publisher.sliderId(), 0L);
}

QTEST_MAIN(TestSharePublisher)
#include "tst_sharepublisher.moc"
