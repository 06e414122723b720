/*
 * Tests how the command-line export gets an FTP password, against a FakeFtpServer run inside this
 * test process. Each test stores or embeds credentials, builds a project with project() and runs
 * "export" through exportTo(). It then checks the PASS or USER commands the server recorded and
 * the program's standard error. The process must be started by keyring_session.sh with
 * LUMARAIL_TEST_KEYRING set to running or none; initTestCase rejects any other value and draws the
 * two pictures every project uses. storeFtpPassword and encrypt are called here directly, so
 * stored passwords take the form the command line reads.
 */
#include "core/appinfo.h"
#include "core/gallery.h"
#include "support/fakeftpserver.h"
#include "targets/ftplocation.h"

#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Lumarail;

// The command line's FTP password, run by keyring_session.sh with a keyring started for the
// test (LUMARAIL_TEST_KEYRING=running) and without any ("none"). This program stores as the
// command line reads: same keyring entries, same settings file.
class TestCliSecrets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void keptPasswordPublishes();
    void oldProjectPublishesWithItsPassword();
    void anonymousLoginAsksNoKeyring();

private:
    // code stays -1 when exportTo times out, and exportTo sets -2 for a crash, so neither passes a
    // check for 0.
    struct Result
    {
        int code = -1;
        QString err;
    };
    // Runs an export while this program's event loop serves the FTP server.
    Result exportTo(const QString &project);
    QString project(const QUrl &server);

    QTemporaryDir m_dir;
    // Counts project() calls, giving each its own file: p1.lumrp, p2.lumrp and so on.
    int m_projects = 0;
};

void TestCliSecrets::initTestCase()
{
    applyIdentity();
    const QString mode = qEnvironmentVariable("LUMARAIL_TEST_KEYRING");
    QVERIFY2(mode == QLatin1String("running") || mode == QLatin1String("none"),
        "run by keyring_session.sh running|none");
    QVERIFY(m_dir.isValid());
    for (const char *name : { "a.jpg", "b.jpg" }) {
        QImage picture(320, 200, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(m_dir.filePath(QLatin1String(name))));
    }
}

// Returns an empty string if any step fails, which every caller checks. The child "new" run has 60
// seconds to finish.
QString TestCliSecrets::project(const QUrl &server)
{
    const QString path = m_dir.filePath(QStringLiteral("p%1.lumrp").arg(++m_projects));
    QProcess make;
    make.start(QStringLiteral(LUMARAIL_PROGRAM),
        { QStringLiteral("new"), path, m_dir.filePath(QStringLiteral("a.jpg")),
            m_dir.filePath(QStringLiteral("b.jpg")) });
    if (!make.waitForFinished(60000) || make.exitCode() != 0)
        return QString();
    Gallery gallery;
    if (!gallery.load(path))
        return QString();
    gallery.setProperty(QStringLiteral("PublishType"), QStringLiteral("ftp"));
    gallery.setProperty(QStringLiteral("PublishPath"), QStringLiteral("/www"));
    // The saved text is searched for exactly this element below, then rewritten with the real
    // server URL.
    gallery.setProperty(QStringLiteral("FtpServer"), QStringLiteral("SERVER"));
    if (!gallery.save(path))
        return QString();
    // Written as text: this version would leave an older project's password out.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    file.close();
    // Fails if Gallery saved the element in another form, since the byte replace would then miss
    // it.
    if (!bytes.contains("<FtpServer>SERVER</FtpServer>"))
        return QString();
    // The URL's text, with any user name and password the caller set, is HTML-escaped so
    // characters such as & stay valid XML text.
    bytes.replace("<FtpServer>SERVER</FtpServer>",
        "<FtpServer>" + server.toString().toHtmlEscaped().toUtf8() + "</FtpServer>");
    // Reopening the same QFile with Truncate replaces the whole file with the edited bytes.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

TestCliSecrets::Result TestCliSecrets::exportTo(const QString &project)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Dropping this variable keeps an inherited value from changing which password the program
    // sends.
    env.remove(QStringLiteral("LUMARAIL_FTP_PASSWORD"));
    p.setProcessEnvironment(env);
    QEventLoop loop;
    connect(&p, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
        &QEventLoop::quit);
    // The loop ends on whichever comes first: the process finishing or 120 seconds passing.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    p.start(QStringLiteral(LUMARAIL_PROGRAM), { QStringLiteral("export"), project });
    loop.exec();
    Result r;
    // Still running means the timer ended the loop; the process is killed and code keeps -1.
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("timed out");
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

void TestCliSecrets::keptPasswordPublishes()
{
    FakeFtpServer server;
    server.password = QStringLiteral("kept by the manager");
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(server.port());
    url.setUserName(QStringLiteral("maker"));
    QString error;
    // The project's URL below carries no password, so the export must find this stored one to send
    // the right PASS.
    QVERIFY2(storeFtpPassword(url, server.password, &error), qPrintable(error));
    const QString path = project(url);
    QVERIFY(!path.isEmpty());

    const Result r = exportTo(path);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(server.commandsOf({ QStringLiteral("PASS") }),
        QStringList { QStringLiteral("PASS kept by the manager") });
    // Counts each "No keyring" on standard error; the expected count depends on how
    // keyring_session.sh started the test.
    const int notices = r.err.count(QStringLiteral("No keyring"));
    if (qEnvironmentVariable("LUMARAIL_TEST_KEYRING") == QLatin1String("running")) {
        QVERIFY2(notices == 0, qPrintable(r.err));
    } else {
        // Said once, on standard error, with where the password is kept instead.
        QVERIFY2(notices == 1, qPrintable(r.err));
        QVERIFY(r.err.contains(QStringLiteral("lumarail: warning: No keyring")));
    }
}

void TestCliSecrets::oldProjectPublishesWithItsPassword()
{
    FakeFtpServer server;
    server.password = QStringLiteral("enciphered long ago");
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(server.port());
    url.setUserName(QStringLiteral("veteran"));
    // The encrypt() output goes in as the URL's password in decoded mode, and the server must
    // still receive the plain text.
    url.setPassword(encrypt(server.password), QUrl::DecodedMode);
    const QString path = project(url);
    QVERIFY(!path.isEmpty());
    const Result r = exportTo(path);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(server.commandsOf({ QStringLiteral("PASS") }),
        QStringList { QStringLiteral("PASS enciphered long ago") });
}

void TestCliSecrets::anonymousLoginAsksNoKeyring()
{
    FakeFtpServer server;
    // No user name and no password are set.
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(server.port());
    const QString path = project(url);
    QVERIFY(!path.isEmpty());
    const Result r = exportTo(path);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Any mention of "keyring" on standard error fails, in either keyring mode.
    QVERIFY2(!r.err.contains(QStringLiteral("keyring")), qPrintable(r.err));
    // Exactly one USER command, naming anonymous, is expected.
    QCOMPARE(server.commandsOf({ QStringLiteral("USER") }),
        QStringList { QStringLiteral("USER anonymous") });
}

QTEST_GUILESS_MAIN(TestCliSecrets)
#include "tst_clisecrets.moc"
