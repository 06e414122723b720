/*
 * Runs the built program as a child process against a FakeShareService on a local port, then
 * checks its exit code, standard output and standard error against what the scripted service
 * replied. initTestCase makes one project from a generated picture, which the tests share through
 * m_project. start launches the export with a token and a config folder inside the temporary
 * folder. run waits for the child while this thread's event loop lets the fake service answer.
 * Each test installs a script keyed on the request's "call" query item, then reads
 * service.requests to see which calls the program made and in what order.
 */
#include "support/fakeshareservice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// "lumarail export --type facebook" against a scripted service: what the service says reaches
// the terminal only in a safe form, a cancel ends an upload at once, and the local checks run
// before anything is created on the service.

namespace {

using Request = FakeShareService::Request;
using Response = FakeShareService::Response;

// What run collected from one child.
struct Result
{
    // Stays -1 when the wait timed out and becomes -2 after a crash, so neither can match an exit
    // code a test compares against.
    int code = -1;
    QByteArray out;
    QByteArray err;
    qint64 msecs = 0;
};

// The bytes that must never reach a terminal from the service: C0 controls but the line
// feed, DEL, C1 controls (in UTF-8) and the bidirectional controls.
QString unsafeIn(const QByteArray &bytes)
{
    // The bytes are decoded first, so a C1 control is seen as U+0080..U+009F; an invalid UTF-8
    // byte decodes to U+FFFD, which passes.
    const QString text = QString::fromUtf8(bytes);
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // On the first offending unit, returns its code for the failure message; for example, ESC
        // (0x1b) gives "U+001b" because of the width of 4, base 16 and zero fill.
        if ((u < 0x20 && u != '\n') || (u >= 0x7f && u < 0xa0) || u == 0x061c || u == 0x200e
            || u == 0x200f || (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069))
            return QStringLiteral("U+%1").arg(u, 4, 16, QLatin1Char('0'));
    }
    // A null string, so callers test isEmpty() for "nothing unsafe".
    return QString();
}

QByteArray jsonObject(const QJsonObject &object)
{
    // Compact keeps the reply on one line; control characters in the strings are written as JSON
    // escapes, so it is the program's decoding that turns them back into raw bytes.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString callOf(const Request &request)
{
    // The service's method name travels in the query string; an absent item gives an empty string,
    // which matches none of the names the scripts compare with.
    return request.query(QStringLiteral("call"));
}

} // namespace

class TestShareCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void serviceErrorsReachTheTerminalSafely_data();
    void serviceErrorsReachTheTerminalSafely();
    void onlyAWebLinkIsPrinted_data();
    void onlyAWebLinkIsPrinted();
    void interruptEndsASlowUpload();
    void missingPictureCreatesNothing();

private:
    QProcess *start(const FakeShareService &service, const QString &project);
    Result run(const FakeShareService &service, const QString &project);

    // Holds the pictures, the projects and the child's config folder for the whole test run, and
    // is removed with the test object.
    QTemporaryDir m_dir;
    // Set once in initTestCase; every export test except missingPictureCreatesNothing uses this
    // project.
    QString m_project;
};

void TestShareCli::initTestCase()
{
    // Every later test needs this project, so a failure here stops the run before any export is
    // tried.
    QVERIFY(m_dir.isValid());
    const QString pictures = m_dir.filePath(QStringLiteral("pics"));
    QVERIFY(QDir().mkpath(pictures));
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 90));
    QVERIFY(image.save(pictures + QStringLiteral("/one.jpg")));
    m_project = m_dir.filePath(QStringLiteral("shared.lumrp"));
    QProcess p;
    // LUMARAIL_PROGRAM must be a string literal macro for QStringLiteral; "new" builds a project
    // from the folder's pictures.
    p.start(QStringLiteral(LUMARAIL_PROGRAM), { QStringLiteral("new"), m_project, pictures });
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitCode(), 0);
}

QProcess *TestShareCli::start(const FakeShareService &service, const QString &project)
{
    // Parented to the test object, so it is freed with it even when a test returns early before
    // its delete.
    auto *p = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The token comes from the environment, so nothing is written to the user's settings.
    env.insert(QStringLiteral("LUMARAIL_SHARE_TOKEN"), QStringLiteral("tok"));
    // The child's settings go to a folder inside m_dir, so a run neither reads nor changes the
    // user's own configuration.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    // Extra diagnostics would break the exact comparisons of standard error.
    env.remove(QStringLiteral("LUMARAIL_DEBUG"));
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(LUMARAIL_PROGRAM),
        { QStringLiteral("export"), project, QStringLiteral("--type"), QStringLiteral("facebook"),
            QStringLiteral("--service"), service.url().toString() });
    // The child is only starting; the caller must keep the event loop turning, or the fake service
    // in this thread never answers.
    return p;
}

// Runs the command while this thread's event loop serves the fake service.
Result TestShareCli::run(const FakeShareService &service, const QString &project)
{
    QProcess *p = start(service, project);
    QElapsedTimer clock;
    clock.start();
    Result r;
    // qWaitFor spins the event loop while waiting; a blocking waitForFinished would starve the
    // fake service, and the child would hang on its first request.
    if (!QTest::qWaitFor([p] { return p->state() == QProcess::NotRunning; }, 120000)) {
        // On a time-out, code stays -1 and err reads "timed out", so the test's comparisons fail
        // with a readable value.
        p->kill();
        p->waitForFinished();
        r.err = "timed out";
        return r;
    }
    r.msecs = clock.elapsed();
    // A crash gives -2 instead of a meaningless exit code.
    r.code = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -2;
    // QProcess keeps the child's output buffered after it ends, so it can be read after the wait.
    r.out = p->readAllStandardOutput();
    r.err = p->readAllStandardError();
    delete p;
    return r;
}

void TestShareCli::serviceErrorsReachTheTerminalSafely_data()
{
    // The reply is sent for every request, but the program is expected to stop after the first.
    QTest::addColumn<QByteArray>("reply"); // the answer to sliders_new
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("location");
    // The whole of standard error, compared exactly.
    QTest::addColumn<QString>("expected"); // on standard error
    const QString replacement = QString(QChar(QChar::ReplacementCharacter));
    // Each ESC and the CR come out as U+FFFD while the printable text stays, so the reply cannot
    // erase the error line and paint a green "published OK" in its place.
    QTest::newRow("escape sequences fake a success")
        << jsonObject({ { QStringLiteral("error"),
               QStringLiteral("\u001b[2K\r\u001b[1A\u001b[32mpublished OK\u001b[0m") } })
        << 200 << QByteArray()
        << QStringLiteral("lumarail: Cannot create slider. %1[2K%1%1[1A%1[32mpublished OK%1[0m\n")
               .arg(replacement);
    // An OSC 8 terminal hyperlink ended by BEL, and a right-to-left override before "again"; all
    // of them are replaced with U+FFFD, which leaves the hidden address visible as plain text.
    QTest::newRow("terminal link") << jsonObject({ { QStringLiteral("error"),
        QStringLiteral("Please \u001b]8;;https://evil.example/\u0007sign in\u001b]8;;\u0007 "
                       "\u202eagain") } })
                                   << 200 << QByteArray()
                                   << QStringLiteral("lumarail: Cannot create slider. Please "
                                                     "%1]8;;https://evil.example/%1sign in%1]8;;%1 "
                                                     "%1again\n")
                                          .arg(replacement);
    // A success reply whose id is not a positive whole number is still a failure, and the id is
    // quoted in the message.
    QTest::newRow("slider id 12abc")
        << QByteArray("{\"error\":\"\",\"slider_id\":\"12abc\"}") << 200 << QByteArray()
        << QStringLiteral("lumarail: Cannot create slider. The sharing service's reply names the "
                          "slider id \"12abc\", which is not a positive whole number.\n");
    // A 302 is not followed; its Location is echoed with the ESC replaced, so the redirect target
    // stays readable without painting the terminal.
    QTest::newRow("redirect")
        << QByteArray("<html>moved</html>") << 302
        << QByteArray("https://login.example.org/\x1b[31mx")
        << QStringLiteral("lumarail: Cannot create slider. The sharing service answered with a "
                          "redirect (HTTP 302) to https://login.example.org/%1[31mx, which is "
                          "not followed; check the service address.\n")
               .arg(replacement);
}

void TestShareCli::serviceErrorsReachTheTerminalSafely()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QFETCH(QByteArray, location);
    QFETCH(QString, expected);
    FakeShareService service;
    // Every request gets the same answer; the lambda holds the fetched columns by reference, which
    // stays valid because run returns before they go out of scope.
    service.script = [&](const Request &) {
        Response r = FakeShareService::json(reply);
        r.status = status;
        // Only the redirect row has a Location; the others send no such header.
        if (!location.isEmpty())
            r.headers << "Location: " + location;
        return r;
    };
    const Result r = run(service, m_project);
    QCOMPARE(r.code, 1);
    QCOMPARE(QString::fromUtf8(r.err), expected);
    // Checked apart from the expected text, and names the first offending code point if any
    // slipped through.
    QVERIFY2(unsafeIn(r.err).isEmpty(), qPrintable(unsafeIn(r.err)));
    QVERIFY(r.out.isEmpty());
    // One request only: after the failed sliders_new the program makes no retry and no further
    // call.
    QCOMPARE(service.requests.size(), 1);
}

void TestShareCli::onlyAWebLinkIsPrinted_data()
{
    QTest::addColumn<QString>("link");
    // Expected standard output; empty means the program refuses the link and prints nothing.
    QTest::addColumn<QByteArray>("out"); // empty: refused
    QTest::newRow("https") << QStringLiteral("https://s.share.example.org/71")
                           << QByteArray("https://s.share.example.org/71\n");
    // A javascript: or file: link, and an https link hidden behind an OSC 8 sequence, are all
    // refused; only the plain https link is printed, followed by a newline.
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << QByteArray();
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << QByteArray();
    QTest::newRow("escape sequence")
        << QStringLiteral("\u001b]8;;https://evil.example/\u0007https://s.share.example.org/71")
        << QByteArray();
}

void TestShareCli::onlyAWebLinkIsPrinted()
{
    QFETCH(QString, link);
    QFETCH(QByteArray, out);
    FakeShareService service;
    // sliders_new gives id 71 and sliders_share gives the link under test; every other call,
    // uploads among them, succeeds with an empty error.
    service.script = [&](const Request &request) {
        if (callOf(request) == QLatin1String("sliders_new"))
            return FakeShareService::json("{\"error\":\"\",\"slider_id\":\"71\"}");
        if (callOf(request) == QLatin1String("sliders_share"))
            return FakeShareService::json(jsonObject(
                { { QStringLiteral("error"), QString() }, { QStringLiteral("link"), link } }));
        return FakeShareService::json("{\"error\":\"\"}");
    };
    const Result r = run(service, m_project);
    QCOMPARE(r.out, out);
    // Exit 0 only when the link was printed; a refused link exits with 1.
    QCOMPARE(r.code, out.isEmpty() ? 1 : 0);
    QVERIFY2(unsafeIn(r.err).isEmpty(), qPrintable(unsafeIn(r.err)));
    // The refusal comes after sharing succeeded, and the message says so.
    if (out.isEmpty())
        QVERIFY2(r.err.contains("the slider was shared, but the sharing service returned an "
                                "unusable link"),
            r.err.constData());
    // The font compressor's progress lines stay out of the output.
    QVERIFY2(!r.err.contains("Compressed"), r.err.constData());
    // At least four requests: sliders_new, sliders_share and at least two calls between them.
    QVERIFY(service.requests.size() > 3);
    // The link is judged only after sharing, and nothing is called after sliders_share.
    QCOMPARE(callOf(service.requests.last()), QStringLiteral("sliders_share"));
}

// Ctrl-C while the service takes its time over an upload ends the run at once, not after the
// 30-second time-out.
void TestShareCli::interruptEndsASlowUpload()
{
    FakeShareService service;
    // After sliders_new, every request stalls, so the first upload never gets an answer.
    service.script = [](const Request &request) {
        if (callOf(request) == QLatin1String("sliders_new"))
            return FakeShareService::json("{\"error\":\"\",\"slider_id\":\"8\"}");
        return FakeShareService::behaving(FakeShareService::Stall);
    };
    QProcess *p = start(service, m_project);
    // Waits until the latest recorded request is an upload, that is, until the program is waiting
    // on a reply that will never come.
    QVERIFY(QTest::qWaitFor(
        [&service] {
            return !service.requests.isEmpty()
                && callOf(service.requests.last()) == QLatin1String("upload");
        },
        60000));
    // The 200 ms pause lets the signal arrive after the upload request has been received, while
    // its reply is stalled.
    QTest::qWait(200);
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(p->processId()), SIGINT);
    // 40 s is longer than the program's 30-second time-out, so a program that ignored the signal
    // would still end here and fail on the time check below.
    QVERIFY(QTest::qWaitFor([p] { return p->state() == QProcess::NotRunning; }, 40000));
    // Measured from the signal, not from the start of the run.
    const qint64 msecs = clock.elapsed();
    qInfo("Ctrl-C to exit: %lld ms", msecs);
    const QByteArray err = p->readAllStandardError();
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    // 130 is 128 plus SIGINT's number 2, the usual exit code for an interrupted command.
    QCOMPARE(p->exitCode(), 130);
    QVERIFY2(err.endsWith("lumarail: export cancelled\n"), err.constData());
    // About 0.1 s of its own; the rest is the program's shutdown on a busy machine.
    QVERIFY2(msecs < 3000, QByteArray::number(msecs).constData());
    // No request follows the interrupt; the stalled upload is still the last one.
    QCOMPARE(callOf(service.requests.last()), QStringLiteral("upload"));
    delete p;
}

// A picture that cannot be read stops the run before the slider is created, so no empty
// slider stays behind on the service.
void TestShareCli::missingPictureCreatesNothing()
{
    // A project of its own, with two pictures, so one can be removed after the project is made
    // without harming m_project.
    const QString pictures = m_dir.filePath(QStringLiteral("gone"));
    QVERIFY(QDir().mkpath(pictures));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(pictures + QStringLiteral("/a.jpg")));
    QVERIFY(image.save(pictures + QStringLiteral("/b.jpg")));
    const QString project = m_dir.filePath(QStringLiteral("gone.lumrp"));
    QProcess p;
    p.start(QStringLiteral(LUMARAIL_PROGRAM), { QStringLiteral("new"), project, pictures });
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitCode(), 0);
    // The project still names b.jpg, which is now gone from the disk.
    QVERIFY(QFile::remove(pictures + QStringLiteral("/b.jpg")));

    FakeShareService service;
    // The script would allow creation; the test checks that the program never gets that far.
    service.script = [](const Request &request) {
        if (callOf(request) == QLatin1String("sliders_new"))
            return FakeShareService::json("{\"error\":\"\",\"slider_id\":\"9\"}");
        return FakeShareService::json("{\"error\":\"\"}");
    };
    const Result r = run(service, project);
    QCOMPARE(r.code, 1);
    QCOMPARE(QString::fromUtf8(r.err),
        QStringLiteral("lumarail: Can't load image: %1/b.jpg\n").arg(pictures));
    // No request at all: the pictures are checked before the service is contacted.
    QVERIFY(service.requests.isEmpty());
}

// QTEST_MAIN provides the application object whose event loop qWaitFor and the fake service's
// sockets need.
QTEST_MAIN(TestShareCli)
#include "tst_sharecli.moc"
