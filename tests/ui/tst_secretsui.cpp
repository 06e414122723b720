/*
 * Exercises how the window handles FTP passwords and the sharing token: they must reach the server
 * when publishing but stay out of saved projects, and out of the settings file when a keyring is
 * present. Each test builds a MainWindow whose questions m_prompter answers and records, and talks
 * to a local FakeFtpServer whose recorded commands show which password was sent. keyring() splits
 * the expectations: with a keyring, secrets are absent from the settings file, and without one
 * that file must be owner-only (0600). Older formats are written by hand to check that they still
 * work and are then moved out.
 */
#include "core/appinfo.h"
#include "core/gallery.h"
#include "support/fakeftpserver.h"
#include "targets/ftplocation.h"
#include "targets/secretstore.h"
#include "ui/appsettings.h"
#include "ui/controllers/publishcontroller.h"
#include "ui/dialogs/propdlg.h"
#include "ui/ftpmanager.h"
#include "ui/mainwindow.h"
#include "windowfixture.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Lumarail;

// Passwords and the sharing token in the window, run by keyring_session.sh with a keyring
// started for the test (LUMARAIL_TEST_KEYRING=running) and without any ("none").
class TestSecretsUi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fallbackIsToldOnceInTheWindow();
    void savedLocationPublishesAndStaysOutOfFiles();
    void oldProjectPublishesAndIsSavedWithoutPassword();
    void askedWhenNoPasswordIsKept();
    void olderSecretsLeaveTheSettingsFileAtStart();

private:
    bool keyring() const { return qEnvironmentVariable("LUMARAIL_TEST_KEYRING") == "running"; }
    std::unique_ptr<MainWindow> makeWindow(int pictures);
    static QByteArray settingsBytes();
    static int settingsMode();
    // The "FtpServer" text of a saved project.
    static QString savedFtpServer(const QByteArray &project);

    QTemporaryDir m_settingsDir;
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedPrompter m_prompter;
};

void TestSecretsUi::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    applyIdentity();
    QCoreApplication::setApplicationName(QStringLiteral("lumarail-tst_secretsui"));
    QVERIFY(m_settingsDir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    // Fails the whole run unless a known mode is set, since the tests branch on it.
    const QString mode = qEnvironmentVariable("LUMARAIL_TEST_KEYRING");
    QVERIFY2(mode == QLatin1String("running") || mode == QLatin1String("none"),
        "run by keyring_session.sh running|none");
}

void TestSecretsUi::init()
{
    QSettings().clear();
    m_dir = std::make_unique<QTemporaryDir>();
    m_prompter = ScriptedPrompter();
}

void TestSecretsUi::cleanup()
{
    m_dir.reset();
}

std::unique_ptr<MainWindow> TestSecretsUi::makeWindow(int pictures)
{
    auto window = std::make_unique<MainWindow>(nullptr, Qt::WindowFlags(), &m_prompter);
    window->publisher()->setRenderThreads(1);
    const QString folder = m_dir->filePath(QStringLiteral("photos"));
    QDir().mkpath(folder);
    window->addImages(makePictures(QDir(folder), pictures));
    return window;
}

// sync flushes pending writes, so the bytes read reflect every earlier setValue; a missing file
// gives an empty array.
QByteArray TestSecretsUi::settingsBytes()
{
    QSettings().sync();
    QFile file(QSettings().fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns -1 when the settings file does not exist, otherwise its permission bits.
int TestSecretsUi::settingsMode()
{
    struct stat info = {};
    if (::stat(QFile::encodeName(QSettings().fileName()).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

QString TestSecretsUi::savedFtpServer(const QByteArray &project)
{
    // Captures the text of the first FtpServer element, or an empty string when there is none.
    const QRegularExpression element(QStringLiteral("<FtpServer>([^<]*)</FtpServer>"));
    return element.match(QString::fromUtf8(project)).captured(1);
}

void TestSecretsUi::fallbackIsToldOnceInTheWindow()
{
    FakeFtpServer server;
    auto window = makeWindow(2);
    // Starting needs no secret, so no keyring is asked (a locked one would prompt).
    QVERIFY(!SecretStore::usingFile());
    QVERIFY(window->statusBar()->currentMessage().isEmpty());
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(server.port());
    url.setUserName(QStringLiteral("maker"));
    Gallery *gallery = window->gallery();
    gallery->setProperty(QStringLiteral("PublishType"), QStringLiteral("ftp"));
    gallery->setProperty(QStringLiteral("FtpServer"), url);
    gallery->setProperty(QStringLiteral("PublishPath"), QStringLiteral("/www"));
    // Publishing looks the password up.
    QCOMPARE(window->publisher()->publish(), PublishController::Outcome::Succeeded);
    const QString message = window->statusBar()->currentMessage();
    // With a keyring there is nothing to tell.
    if (keyring()) {
        QVERIFY2(message.isEmpty(), qPrintable(message));
        return;
    }
    // Without one, the status bar names the fallback and the settings file's path.
    QVERIFY2(message.contains(QStringLiteral("No keyring")), qPrintable(message));
    QVERIFY(message.contains(QSettings().fileName()));
    window->statusBar()->clearMessage();
    // A second publish after clearing the message shows nothing, so the fallback is told only once
    // in this window.
    QCOMPARE(window->publisher()->publish(), PublishController::Outcome::Succeeded);
    QVERIFY(window->statusBar()->currentMessage().isEmpty());
}

void TestSecretsUi::savedLocationPublishesAndStaysOutOfFiles()
{
    const QString password = QStringLiteral("typed-in-the-manager");
    FakeFtpServer server;
    server.password = password;
    FtpLocationList locations;
    {
        // The user adds a location in the manager and types its password.
        FtpManager manager;
        manager.setLocations(&locations);
        manager.show();
        manager.findChild<QPushButton *>(QStringLiteral("btnNewFtp"))->click();
        // Selects the existing text first, so the field ends up holding only the typed text.
        const auto type = [&](const char *field, const QString &text) {
            auto *edit = manager.findChild<QLineEdit *>(QLatin1String(field));
            edit->selectAll();
            QTest::keyClicks(edit, text);
        };
        // Plain FTP: the fake server has no TLS.
        auto *method = manager.findChild<QComboBox *>(QStringLiteral("cbMethod"));
        method->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, so the signal is raised by hand the way a
        // user's pick would raise it.
        QMetaObject::invokeMethod(method, "activated", Q_ARG(int, 2));
        type("edLocationName", QStringLiteral("Site"));
        type("edFtp", QStringLiteral("127.0.0.1"));
        type("edPort", QString::number(server.port()));
        type("edUser", QStringLiteral("maker"));
        type("edPassw", password);
        manager.findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
    }
    // Closing the manager leaves one Plain location whose URL carries no password.
    QCOMPARE(locations.size(), 1);
    QCOMPARE(locations.at(0).method, FtpMethod::Plain);
    QVERIFY(locations.at(0).url.password().isEmpty());
    {
        // The QSettings object is destroyed at the closing brace, which writes the list out before
        // the window reads it.
        QSettings settings;
        writeFtpLocations(settings, locations);
    }

    auto window = makeWindow(2);
    window->actPublish->trigger();
    PropDlg *dialog = window->propDlg();
    dialog->rbPublishToFtp->setChecked(true);
    dialog->cbFtp->setCurrentIndex(0);
    dialog->edFtpFolder->setText(QStringLiteral("/www"));
    dialog->btnPublish->click();
    QVERIFY2(m_prompter.informs.isEmpty(), qPrintable(m_prompter.informs.join(QLatin1Char('\n'))));
    // No password question was asked, and the server got the typed password in exactly one PASS
    // command.
    QVERIFY(m_prompter.passwordQuestions.isEmpty());
    QCOMPARE(server.commandsOf({ QStringLiteral("PASS") }),
        QStringList { QStringLiteral("PASS ") + password });

    const QString project = m_dir->filePath(QStringLiteral("site.lumrp"));
    QVERIFY(window->gallery()->save(project));
    QFile file(project);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.contains(password.toUtf8()));
    const QUrl saved(savedFtpServer(bytes));
    QCOMPARE(saved.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(saved.userName(), QStringLiteral("maker"));
    // Neither plain nor enciphered: no password part at all.
    QVERIFY2(saved.password().isEmpty(), qPrintable(saved.toString()));

    const QByteArray settings = settingsBytes();
    QVERIFY(!settings.contains("Password"));
    // With a keyring the password is absent from the settings file; without one the file is
    // owner-only.
    if (keyring())
        QVERIFY(!settings.contains(password.toUtf8()));
    else
        QCOMPARE(settingsMode(), 0600);
}

void TestSecretsUi::oldProjectPublishesAndIsSavedWithoutPassword()
{
    const QString password = QStringLiteral("from-an-old-project");
    FakeFtpServer server;
    server.password = password;
    // A project as older versions saved it: the password enciphered in "FtpServer".
    const QString enciphered = encrypt(password);
    const QString oldServer = QStringLiteral("ftp://olduser:%1@127.0.0.1:%2")
                                  .arg(QString::fromLatin1(QUrl::toPercentEncoding(enciphered)),
                                      QString::number(server.port()));
    const QString project = m_dir->filePath(QStringLiteral("old.lumrp"));
    {
        auto window = makeWindow(2);
        Gallery *gallery = window->gallery();
        gallery->setProperty(QStringLiteral("PublishType"), QStringLiteral("ftp"));
        gallery->setProperty(QStringLiteral("PublishPath"), QStringLiteral("/www/old"));
        // The project is saved with a placeholder server, then the file's bytes are patched with
        // the old-style URL.
        gallery->setProperty(QStringLiteral("FtpServer"), QStringLiteral("PLACEHOLDER"));
        QVERIFY(gallery->save(project));
        QFile file(project);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        QVERIFY(bytes.contains("<FtpServer>PLACEHOLDER</FtpServer>"));
        bytes.replace("PLACEHOLDER", oldServer.toUtf8());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }

    auto window = makeWindow(0);
    // A fresh window opens the patched project.
    QVERIFY(window->openProject(project));
    const auto outcome = window->publisher()->publish();
    QVERIFY2(m_prompter.informs.isEmpty(), qPrintable(m_prompter.informs.join(QLatin1Char('\n'))));
    QCOMPARE(outcome, PublishController::Outcome::Succeeded);
    // The old password still publishes, without asking.
    QVERIFY(m_prompter.passwordQuestions.isEmpty());
    // The user name and the deciphered password from the old URL were sent.
    QCOMPARE(server.commandsOf({ QStringLiteral("USER"), QStringLiteral("PASS") }),
        (QStringList { QStringLiteral("USER olduser"), QStringLiteral("PASS ") + password }));

    const QString resaved = m_dir->filePath(QStringLiteral("resaved.lumrp"));
    QVERIFY(window->gallery()->save(resaved));
    QFile file(resaved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The resaved project holds the password in neither plain, enciphered nor percent-encoded
    // form, while the host, port and user are kept.
    QVERIFY(!bytes.contains(password.toUtf8()));
    QVERIFY(!bytes.contains(enciphered.toLatin1()));
    QVERIFY(!bytes.contains(QUrl::toPercentEncoding(enciphered)));
    const QUrl saved(savedFtpServer(bytes));
    QCOMPARE(saved.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(saved.port(), int(server.port()));
    QCOMPARE(saved.userName(), QStringLiteral("olduser"));
    QVERIFY2(saved.password().isEmpty(), qPrintable(saved.toString()));
}

void TestSecretsUi::askedWhenNoPasswordIsKept()
{
    FakeFtpServer server;
    server.password = QStringLiteral("asked-for");
    auto window = makeWindow(2);
    Gallery *gallery = window->gallery();
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(server.port());
    url.setUserName(QStringLiteral("nobody-kept"));
    gallery->setProperty(QStringLiteral("PublishType"), QStringLiteral("ftp"));
    gallery->setProperty(QStringLiteral("FtpServer"), url);
    gallery->setProperty(QStringLiteral("PublishPath"), QStringLiteral("/www"));

    // Cancelling the question publishes nothing.
    m_prompter.passwords = QStringList { QString() };
    QCOMPARE(window->publisher()->publish(), PublishController::Outcome::Cancelled);
    // No connection was opened, and the single question named the user.
    QCOMPARE(server.connections, 0);
    QCOMPARE(m_prompter.passwordQuestions.size(), 1);
    QVERIFY(m_prompter.passwordQuestions.first().contains(QStringLiteral("nobody-kept")));

    m_prompter.passwords = QStringList { QStringLiteral("asked-for") };
    QCOMPARE(window->publisher()->publish(), PublishController::Outcome::Succeeded);
    QCOMPARE(server.commandsOf({ QStringLiteral("PASS") }),
        QStringList { QStringLiteral("PASS asked-for") });
    // The password typed for the question is not written into the gallery's server URL.
    QVERIFY(!gallery->getProperty(QStringLiteral("FtpServer"))
                 .toUrl()
                 .toString()
                 .contains(QStringLiteral("asked-for")));
}

void TestSecretsUi::olderSecretsLeaveTheSettingsFileAtStart()
{
    const QString enciphered = encrypt(QStringLiteral("old ftp pw"));
    {
        // Left by an older version: the token plain, the password enciphered.
        QSettings settings;
        settings.setValue(QStringLiteral("token"), QStringLiteral("old-plain-token"));
        settings.setValue(QStringLiteral("FtpList/1/Name"), QStringLiteral("Old"));
        settings.setValue(QStringLiteral("FtpList/1/Host"), QStringLiteral("old.example.org"));
        settings.setValue(QStringLiteral("FtpList/1/User"), QStringLiteral("veteran"));
        settings.setValue(QStringLiteral("FtpList/1/Password"), enciphered);
        settings.setValue(QStringLiteral("FtpList/size"), 1);
    }
    // World-readable on purpose, so that without a keyring the later check shows the start
    // tightened it to 0600.
    QFile::setPermissions(QSettings().fileName(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    {
        auto window = makeWindow(0);
        QCOMPARE(window->settings().token, QStringLiteral("old-plain-token"));
        // Changed inside the window; it is checked after this window is destroyed.
        window->settings().token = QStringLiteral("renewed-token");
        // Moved as the window started, before any dialog read the list.
        QVERIFY(!settingsBytes().contains(enciphered.toLatin1()));
    }
    const QByteArray bytes = settingsBytes();
    // The plain token entry is removed from the settings, while the location itself stays.
    QVERIFY(!QSettings().contains(QStringLiteral("token")));
    QVERIFY(!bytes.contains("Password"));
    QVERIFY(bytes.contains("old.example.org"));
    QUrl server;
    server.setHost(QStringLiteral("old.example.org"));
    server.setUserName(QStringLiteral("veteran"));
    QString password;
    // The moved password is found again by host and user.
    QVERIFY(storedFtpPassword(server, &password));
    QCOMPARE(password, QStringLiteral("old ftp pw"));
    if (keyring()) {
        QVERIFY(!bytes.contains("old-plain-token"));
        QVERIFY(!bytes.contains("renewed-token"));
        QVERIFY(!bytes.contains("old ftp pw"));
    } else {
        QCOMPARE(settingsMode(), 0600);
    }
    auto window = makeWindow(0);
    // A new window reads back the token changed in the earlier one, so that change was stored
    // where readToken looks.
    window->settings().readToken();
    QCOMPARE(window->settings().token, QStringLiteral("renewed-token"));
}

QTEST_MAIN(TestSecretsUi)
#include "tst_secretsui.moc"
