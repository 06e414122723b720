/*
 * Drives the FTP location manager dialog the way a user would. Before each test, init stores two
 * locations, Home (user "me", port 2121) and Work (no user, port 21), with their passwords kept in
 * the password store under a temporary settings folder, and opens a fresh dialog on that list;
 * cleanup destroys the dialog. Tests type into child widgets found by object name, switch rows or
 * press buttons to commit the edits, then inspect the list and the stored passwords. Connection
 * tests point a location at a FakeFtpServer or PyFtpServer and read the resulting message boxes
 * through a MessageBoxCatcher.
 */
#include "core/appinfo.h"
#include "net/fingerprint.h"
#include "support/fakeftpserver.h"
#include "support/ftpservers.h"
#include "ui/ftpmanager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Lumarail;

namespace {

// A saved location; its password is kept where the program keeps passwords.
FtpLocation location(const QString &name, const QString &host, int port, const QString &user,
    const QString &password)
{
    // Builds the location field by field. The password never goes into the URL; it is stored under
    // the key serverUrl() derives from host, port and user.
    FtpLocation result;
    result.name = name;
    result.url.setHost(host);
    result.url.setPort(port);
    // DecodedMode stores the user name exactly as given, with no percent-decoding.
    result.url.setUserName(user, QUrl::DecodedMode);
    // Saved before there was a choice of method.
    result.method = FtpMethod::Plain;
    QString error;
    // The call runs inside init, so qFatal ends the whole test program rather than a single test.
    if (!storeFtpPassword(result.serverUrl(), password, &error))
        qFatal("cannot keep a password: %s", qPrintable(error));
    return result;
}

QString storedPassword(const FtpLocation &location)
{
    QString password;
    // A failed lookup yields "?", a value no test stores, so it can never match an expected
    // password.
    return storedFtpPassword(location.serverUrl(), &password) ? password : QStringLiteral("?");
}

// Accepts the next message box and keeps its text (and its informative text); a question is
// answered with yes when answerYes is set.
class MessageBoxCatcher : public QObject
{
public:
    // Polls every 20 ms because a message box runs its own modal event loop while the code that
    // opened it waits; the timer keeps firing inside that loop and closes the box, letting that
    // code continue.
    MessageBoxCatcher()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // qobject_cast skips any modal widget that is not a message box, for example another
            // dialog.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                texts << box->text();
                details << box->informativeText();
                // Only a box that has a Yes button is clicked yes, and only when answerYes is set;
                // every other box is closed with accept().
                if (QAbstractButton *yes = box->button(QMessageBox::Yes); yes && answerYes)
                    yes->click();
                else
                    box->accept();
            }
        });
        // Polling starts in the constructor, so the catcher must exist before the click that opens
        // the box.
        m_timer.start();
    }
    QStringList texts;
    QStringList details;
    bool answerYes = false;

private:
    QTimer m_timer;
};

// Replaces the text as a user would (the field is marked modified); insert() also takes text
// that key clicks cannot produce.
void typeInto(QLineEdit *edit, const QString &text)
{
    // Clearing through a key event and inserting the new text both count as user edits, so the
    // field ends up marked modified, as the dialog expects of typed input.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    edit->insert(text);
    // If this fails, QVERIFY returns only from this helper; the failure is still recorded, but the
    // calling test carries on.
    QVERIFY(edit->isModified());
}

} // namespace

class TestFtpManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showingListsLocationsAndSelectsTheFirst();
    void untouchedPasswordKeepsTheStoredOne();
    void editsReachTheListOnRowChange();
    void serverSchemeIsDropped_data();
    void serverSchemeIsDropped();
    void incompleteNewRowDisappears_data();
    void incompleteNewRowDisappears();
    void newRowWithServerOnlyKeepsTheDefaultName();
    void completeNewRowIsAppended();
    void deleteRemovesAndLoadsTheNextRow();
    void testButtonReportsTheOutcome_data();
    void testButtonReportsTheOutcome();
    void passwordFollowsTheLocation();
    void methodChoice();
    void testConfirmsAndKeepsTheFingerprint();
    void testRefusesClearTextFallBack();

private:
    // Finds a widget by object name. A renamed widget gives nullptr, and the test crashes where it
    // uses the result.
    template <typename T>
    T *child(const char *name)
    {
        return m_dialog->findChild<T *>(QLatin1String(name));
    }

    // Must live for the whole test case, because initTestCase points the native user settings at
    // it.
    QTemporaryDir m_settingsDir;
    // The dialog edits this list through the pointer passed to setLocations. It is declared before
    // m_dialog, so it is destroyed after the dialog.
    FtpLocationList m_locations;
    std::unique_ptr<FtpManager> m_dialog;
};

void TestFtpManager::initTestCase()
{
    // Test mode sends QStandardPaths to test locations, away from the user's real data.
    QStandardPaths::setTestModeEnabled(true);
    applyIdentity();
    // A name of its own keeps this program's stored passwords and settings apart from other test
    // programs.
    QCoreApplication::setApplicationName(QStringLiteral("lumarail-tst_ftpmanager"));
    // Where passwords go when no keyring answers.
    QVERIFY(m_settingsDir.isValid());
    // Passwords stored in settings, when no keyring answers, land in the temporary folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
}

void TestFtpManager::init()
{
    // Rebuilt before every test, so each test starts from the same two locations and stores both
    // passwords again.
    m_locations = { location(QStringLiteral("Home"), QStringLiteral("home.example"), 2121,
                        QStringLiteral("me"), QStringLiteral("first pw")),
        location(QStringLiteral("Work"), QStringLiteral("work.example"), 21, QString(),
            QStringLiteral("second pw")) };
    m_dialog = std::make_unique<FtpManager>();
    m_dialog->setLocations(&m_locations);
    m_dialog->show();
}

void TestFtpManager::cleanup()
{
    // Destroys the dialog after each test; m_locations keeps whatever the dialog committed, until
    // init replaces it.
    m_dialog.reset();
}

void TestFtpManager::showingListsLocationsAndSelectsTheFirst()
{
    auto *list = child<QListWidget>("ftpListWidget");
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("FTP Location Manager"));
    // The initial dialog size is checked exactly.
    QCOMPARE(m_dialog->size(), QSize(682, 440));
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(1)->text(), QStringLiteral("Work"));
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(child<QLineEdit>("edLocationName")->text(), QStringLiteral("Home"));
    QCOMPARE(child<QLineEdit>("edFtp")->text(), QStringLiteral("home.example"));
    QCOMPARE(child<QLineEdit>("edPort")->text(), QStringLiteral("2121"));
    QCOMPARE(child<QLineEdit>("edUser")->text(), QStringLiteral("me"));
    // The password field shows twelve spaces rather than the stored value. "first pw" has eight
    // characters, so the field does not even reveal its length.
    QCOMPARE(child<QLineEdit>("edPassw")->text(), QString(12, QLatin1Char(' ')));
    QCOMPARE(child<QLineEdit>("edPassw")->echoMode(), QLineEdit::Password);
    auto *passive = child<QCheckBox>("cbPassive");
    QVERIFY(passive->isChecked());
    // Passive mode is shown ticked but cannot be changed.
    QVERIFY(!passive->isEnabled());
}

void TestFtpManager::untouchedPasswordKeepsTheStoredOne()
{
    const FtpLocationList before = m_locations;
    auto *list = child<QListWidget>("ftpListWidget");
    // Leaving the row and returning commits it. With nothing typed, not even the password
    // placeholder, the list must stay exactly as it was.
    list->setCurrentRow(1);
    list->setCurrentRow(0);
    m_dialog->accept();
    QCOMPARE(m_locations, before);
}

void TestFtpManager::editsReachTheListOnRowChange()
{
    typeInto(child<QLineEdit>("edUser"), QStringLiteral("someone"));
    typeInto(child<QLineEdit>("edPassw"), QStringLiteral("n\u00e9w secret"));
    // Text that is not a port number ends as port 21, as the check below shows.
    typeInto(child<QLineEdit>("edPort"), QStringLiteral("not a port"));
    typeInto(child<QLineEdit>("edLocationName"), QStringLiteral("   "));
    // Moving to another row commits every edit made to Home.
    child<QListWidget>("ftpListWidget")->setCurrentRow(1);
    const FtpLocation &home = m_locations.at(0);
    QCOMPARE(home.name, QStringLiteral("Home")); // a blank name is ignored
    QCOMPARE(home.url.userName(), QStringLiteral("someone"));
    QCOMPARE(home.url.port(), 21);
    // The new password is kept for the location's new account, never in the list.
    QCOMPARE(storedPassword(home), QStringLiteral("n\u00e9w secret"));
    // The URL in the list never carries the password.
    QVERIFY(home.url.password().isEmpty());
    QCOMPARE(child<QLineEdit>("edLocationName")->text(), QStringLiteral("Work"));
}

void TestFtpManager::serverSchemeIsDropped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("host");
    QTest::newRow("lower case") << QStringLiteral("ftp://files.example")
                                << QStringLiteral("files.example");
    // Surrounding spaces and a scheme in any letter case are removed.
    QTest::newRow("mixed case") << QStringLiteral(" FtP://files.example ")
                                << QStringLiteral("files.example");
    QTest::newRow("without") << QStringLiteral("files.example") << QStringLiteral("files.example");
}

void TestFtpManager::serverSchemeIsDropped()
{
    QFETCH(QString, typed);
    QFETCH(QString, host);
    typeInto(child<QLineEdit>("edFtp"), typed);
    m_dialog->accept();
    // accept() commits the current row before the host is read.
    QCOMPARE(m_locations.at(0).url.host(), host);
}

void TestFtpManager::incompleteNewRowDisappears_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("byClose");
    // byClose chooses how the new row is left: through the Close button, or by selecting row 0.
    QTest::newRow("nothing typed, other row") << QString() << QString() << false;
    QTest::newRow("name only, other row") << QStringLiteral("Named") << QString() << false;
    QTest::newRow("nothing typed, closed") << QString() << QString() << true;
}

void TestFtpManager::incompleteNewRowDisappears()
{
    QFETCH(QString, name);
    QFETCH(QString, server);
    QFETCH(bool, byClose);
    auto *list = child<QListWidget>("ftpListWidget");
    // The new row is appended after the two saved ones, selected, and filled with a placeholder
    // name and port 21.
    child<QPushButton>("btnNewFtp")->click();
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->currentRow(), 2);
    QCOMPARE(child<QLineEdit>("edLocationName")->text(), QStringLiteral("New location"));
    QCOMPARE(child<QLineEdit>("edPort")->text(), QStringLiteral("21"));
    // The default name is only a placeholder: it must be typed to count.
    typeInto(child<QLineEdit>("edLocationName"), name);
    // None of these rows gets a server, so every one of them is incomplete.
    if (!server.isEmpty())
        typeInto(child<QLineEdit>("edFtp"), server);
    if (byClose)
        child<QPushButton>("btnClose")->click();
    else
        list->setCurrentRow(0);
    // The incomplete row is never added to the list, and it disappears from the list widget as
    // well.
    QCOMPARE(m_locations.size(), 2);
    QCOMPARE(list->count(), 2);
    if (!byClose)
        QCOMPARE(child<QLineEdit>("edLocationName")->text(), QStringLiteral("Home"));
}

void TestFtpManager::newRowWithServerOnlyKeepsTheDefaultName()
{
    child<QPushButton>("btnNewFtp")->click();
    typeInto(child<QLineEdit>("edFtp"), QStringLiteral("srv"));
    child<QPushButton>("btnClose")->click();
    // A server alone is enough: the placeholder name becomes the saved name.
    QCOMPARE(m_locations.size(), 3);
    QCOMPARE(m_locations.last().name, QStringLiteral("New location"));
    QCOMPARE(m_locations.last().url.host(), QStringLiteral("srv"));
    QCOMPARE(m_locations.last().url.port(), 21);
}

void TestFtpManager::completeNewRowIsAppended()
{
    auto *list = child<QListWidget>("ftpListWidget");
    child<QPushButton>("btnNewFtp")->click();
    typeInto(child<QLineEdit>("edLocationName"), QStringLiteral("Third"));
    typeInto(child<QLineEdit>("edFtp"), QStringLiteral("ftp://third.example"));
    typeInto(child<QLineEdit>("edPort"), QStringLiteral("2100"));
    typeInto(child<QLineEdit>("edUser"), QStringLiteral("u3"));
    typeInto(child<QLineEdit>("edPassw"), QStringLiteral("pw3"));
    // A second new row first commits the finished one.
    child<QPushButton>("btnNewFtp")->click();
    // Three locations, but four rows: the finished one was committed, and a new empty row was
    // added after it.
    QCOMPARE(m_locations.size(), 3);
    QCOMPARE(list->count(), 4);
    QCOMPARE(list->item(2)->text(), QStringLiteral("Third"));
    // The second new row sits at row 3 and is selected.
    QCOMPARE(list->currentRow(), 3);
    const FtpLocation &third = m_locations.at(2);
    QCOMPARE(third.url.host(), QStringLiteral("third.example"));
    QCOMPARE(third.url.port(), 2100);
    QCOMPARE(third.url.userName(), QStringLiteral("u3"));
    QCOMPARE(storedPassword(third), QStringLiteral("pw3"));
    QVERIFY(third.url.password().isEmpty());
    QVERIFY(third.passive);
    // Leaving the still empty row 3 discards it, so only the three committed rows remain.
    list->setCurrentRow(2);
    QCOMPARE(list->count(), 3);
    QCOMPARE(child<QLineEdit>("edFtp")->text(), QStringLiteral("third.example"));
}

void TestFtpManager::deleteRemovesAndLoadsTheNextRow()
{
    auto *list = child<QListWidget>("ftpListWidget");
    // Deletes the current row, Home. Work moves up to row 0 and its fields are loaded.
    child<QPushButton>("btnDeleteFtp")->click();
    QCOMPARE(m_locations.size(), 1);
    QCOMPARE(m_locations.first().name, QStringLiteral("Work"));
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(child<QLineEdit>("edLocationName")->text(), QStringLiteral("Work"));
    child<QPushButton>("btnDeleteFtp")->click();
    QVERIFY(m_locations.isEmpty());
    QCOMPARE(list->count(), 0);
    // With no rows left, the editors are emptied.
    QCOMPARE(child<QLineEdit>("edLocationName")->text(), QString());
    // Nothing left to delete.
    child<QPushButton>("btnDeleteFtp")->click();
    QVERIFY(m_locations.isEmpty());
}

void TestFtpManager::testButtonReportsTheOutcome_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    // On failure, the message chains the outcome, the login failure, and the server's own reply.
    QTest::newRow("accepted") << QStringLiteral("right pw") << QStringLiteral("Connection ok");
    QTest::newRow("refused") << QStringLiteral("wrong pw")
                             << QStringLiteral("Unable to connect to the FTP server\n"
                                               "Login failed:\nLogin incorrect.");
}

void TestFtpManager::testButtonReportsTheOutcome()
{
    QFETCH(QString, password);
    QFETCH(QString, message);
    FakeFtpServer server;
    server.password = QStringLiteral("right pw");
    // The server and port point at the local fake server. The user "me" comes from the Home row,
    // which is left untouched.
    typeInto(child<QLineEdit>("edFtp"), QStringLiteral("127.0.0.1"));
    typeInto(child<QLineEdit>("edPort"), QString::number(server.port()));
    typeInto(child<QLineEdit>("edPassw"), password);
    MessageBoxCatcher catcher;
    child<QPushButton>("btnTestFtp")->click();
    // QTRY keeps the event loop running for up to 10 s, so the login can proceed and the catcher's
    // timer can close the box.
    QTRY_COMPARE_WITH_TIMEOUT(catcher.texts.size(), 1, 10000);
    QCOMPARE(catcher.texts.first(), message);
    // Only the USER and PASS commands are compared: the user from the row, and the password
    // exactly as typed.
    QCOMPARE(server.commandsOf({ QStringLiteral("USER"), QStringLiteral("PASS") }),
        (QStringList { QStringLiteral("USER me"), QStringLiteral("PASS ") + password }));
    // The test commits the edits.
    QCOMPARE(m_locations.first().url.host(), QStringLiteral("127.0.0.1"));
    // Pressing Test commits the server and port to the list.
    QCOMPARE(m_locations.first().url.port(), int(server.port()));
}

void TestFtpManager::passwordFollowsTheLocation()
{
    FakeFtpServer server;
    server.password = QStringLiteral("first pw");
    // A copy keeps the old host and port, so the old password key can be looked up after the
    // change.
    const FtpLocation before = m_locations.first();
    // Another server and port, the password untouched: the kept one logs in there.
    typeInto(child<QLineEdit>("edFtp"), QStringLiteral("127.0.0.1"));
    typeInto(child<QLineEdit>("edPort"), QString::number(server.port()));
    MessageBoxCatcher catcher;
    child<QPushButton>("btnTestFtp")->click();
    QTRY_COMPARE_WITH_TIMEOUT(catcher.texts.size(), 1, 10000);
    QCOMPARE(catcher.texts.first(), QStringLiteral("Connection ok"));
    QCOMPARE(server.commandsOf({ QStringLiteral("PASS") }),
        QStringList { QStringLiteral("PASS first pw") });
    // The untouched password moved to the key for the new host and port.
    QCOMPARE(storedPassword(m_locations.first()), QStringLiteral("first pw"));
    // No location logs in to the old account any more.
    QVERIFY(storedPassword(before).isNull());
    // A deleted location's password goes with it.
    const FtpLocation moved = m_locations.first();
    // Deletes Home, now at its new address, and with it the password kept there.
    child<QPushButton>("btnDeleteFtp")->click();
    QVERIFY(storedPassword(moved).isNull());
    // Work's password is unaffected by both the move and the deletion.
    QCOMPARE(storedPassword(m_locations.first()), QStringLiteral("second pw"));
}

void TestFtpManager::methodChoice()
{
    auto *method = child<QComboBox>("cbMethod");
    auto *warning = child<QLabel>("lblClearText");
    // A saved plain location says what plain FTP means.
    QCOMPARE(method->currentIndex(), 2);
    QVERIFY(warning->isVisible());
    QCOMPARE(child<QLabel>("lblScheme")->text(), QStringLiteral("ftp://"));

    // A new location is encrypted; the warning goes.
    child<QPushButton>("btnNewFtp")->click();
    // A new row starts on index 0, the encrypted method.
    QCOMPARE(method->currentIndex(), 0);
    QVERIFY(!warning->isVisible());
    QCOMPARE(child<QLineEdit>("edPort")->text(), QStringLiteral("21"));
    QCOMPARE(child<QLabel>("lblScheme")->text(), QStringLiteral("ftps://"));
    typeInto(child<QLineEdit>("edLocationName"), QStringLiteral("Secure"));
    typeInto(child<QLineEdit>("edFtp"), QStringLiteral("sftp://secure.example"));
    // SFTP brings its own default port, as long as the port was left at the old default.
    QTest::keyClick(method, Qt::Key_Down);
    // A key press changes the selection as a user would, so the combo emits activated. The default
    // port 21 then becomes 22 for SFTP.
    QCOMPARE(method->currentIndex(), 1);
    QCOMPARE(child<QLineEdit>("edPort")->text(), QStringLiteral("22"));
    QCOMPARE(child<QLabel>("lblScheme")->text(), QStringLiteral("sftp://"));
    QVERIFY(!warning->isVisible());
    // Changing rows commits the new row as the third location.
    child<QListWidget>("ftpListWidget")->setCurrentRow(0);
    QCOMPARE(m_locations.size(), 3);
    QCOMPARE(m_locations.last().method, FtpMethod::Sftp);
    QCOMPARE(m_locations.last().url.host(), QStringLiteral("secure.example"));
    QCOMPARE(m_locations.last().url.port(), 22);
    QCOMPARE(m_locations.last().serverUrl().scheme(), QStringLiteral("sftp"));

    // A port the user chose stays when the method changes.
    child<QListWidget>("ftpListWidget")->setCurrentRow(0);
    // The key press moves Home from plain (2) to SFTP (1). Home's port 2121 was chosen by the
    // user, so it is not replaced by 22.
    QTest::keyClick(method, Qt::Key_Up);
    QCOMPARE(method->currentIndex(), 1);
    QCOMPARE(child<QLineEdit>("edPort")->text(), QStringLiteral("2121"));
    // Close commits Home's new method together with its unchanged port.
    child<QPushButton>("btnClose")->click();
    QCOMPARE(m_locations.first().method, FtpMethod::Sftp);
    QCOMPARE(m_locations.first().url.port(), 2121);
}

void TestFtpManager::testConfirmsAndKeepsTheFingerprint()
{
    TestCertificate certificate;
    // make() returns an error text, which is empty on success.
    const QString made = certificate.make();
    QVERIFY2(made.isEmpty(), qPrintable(made));
    PyFtpServer server;
    const QString why = server.start(QStringLiteral("me"), QStringLiteral("pw"), 300, &certificate);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // A folder in the server root gives the listing shown after login a name the test can look
    // for.
    QVERIFY(QDir(server.root()).mkpath(QStringLiteral("old-site")));
    child<QComboBox>("cbMethod")->setCurrentIndex(0);
    // setCurrentIndex does not emit activated. The signal is raised by hand so that the dialog
    // handles the choice of TLS as it would a user's choice.
    QMetaObject::invokeMethod(child<QComboBox>("cbMethod"), "activated", Q_ARG(int, 0));
    typeInto(child<QLineEdit>("edFtp"), QStringLiteral("127.0.0.1"));
    typeInto(child<QLineEdit>("edPort"), QString::number(server.port()));
    typeInto(child<QLineEdit>("edPassw"), QStringLiteral("pw"));

    // Declined: nothing is kept.
    {
        MessageBoxCatcher catcher;
        child<QPushButton>("btnTestFtp")->click();
        QTRY_COMPARE_WITH_TIMEOUT(catcher.texts.size(), 1, 20000);
        QVERIFY(catcher.texts.first().contains(QStringLiteral("does not trust")));
        QVERIFY(catcher.details.first().contains(formatFingerprint(certificate.digest())));
        // Waits for the test to finish, then gives a second box 200 ms to appear. After a decline,
        // none may.
        QTRY_VERIFY(!m_dialog->isTesting());
        QTest::qWait(200);
        QCOMPARE(catcher.texts.size(), 1);
        QVERIFY(m_locations.first().fingerprint.isEmpty());
    }
    // Confirmed: kept with the location, and the test goes on to log in and list.
    MessageBoxCatcher catcher;
    catcher.answerYes = true;
    child<QPushButton>("btnTestFtp")->click();
    // A new catcher counts from zero: the fingerprint question, answered yes, and then the result
    // box.
    QTRY_COMPARE_WITH_TIMEOUT(catcher.texts.size(), 2, 20000);
    QCOMPARE(catcher.texts.at(1), QStringLiteral("Connection ok"));
    // After login the result lists the server's folders, so it must name old-site.
    QVERIFY2(catcher.details.at(1).contains(QStringLiteral("old-site")),
        qPrintable(catcher.details.at(1)));
    // The accepted fingerprint is kept in the same format as shown in the question.
    QCOMPARE(m_locations.first().fingerprint, formatFingerprint(certificate.digest()));
    QCOMPARE(m_locations.first().method, FtpMethod::Tls);
    QVERIFY(child<QLabel>("lblFingerprint")->text().contains(m_locations.first().fingerprint));
}

void TestFtpManager::testRefusesClearTextFallBack()
{
    // The fake server offers no TLS, while the row is set to the encrypted method.
    FakeFtpServer server;
    server.password = QStringLiteral("pw");
    child<QComboBox>("cbMethod")->setCurrentIndex(0);
    QMetaObject::invokeMethod(child<QComboBox>("cbMethod"), "activated", Q_ARG(int, 0));
    typeInto(child<QLineEdit>("edFtp"), QStringLiteral("127.0.0.1"));
    typeInto(child<QLineEdit>("edPort"), QString::number(server.port()));
    typeInto(child<QLineEdit>("edPassw"), QStringLiteral("pw"));
    MessageBoxCatcher catcher;
    child<QPushButton>("btnTestFtp")->click();
    QTRY_COMPARE_WITH_TIMEOUT(catcher.texts.size(), 1, 20000);
    QVERIFY2(catcher.texts.first().startsWith(QStringLiteral(
                 "Unable to connect to the FTP server\nConnecting to host failed:\nThe server "
                 "does not offer TLS")),
        qPrintable(catcher.texts.first()));
    // No USER or PASS command reached the server, so no credentials were sent in clear text.
    QVERIFY(server.commandsOf({ QStringLiteral("USER"), QStringLiteral("PASS") }).isEmpty());
}

QTEST_MAIN(TestFtpManager)
#include "tst_ftpmanager.moc"
