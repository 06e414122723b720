/*
 * Edits the shared list of saved FTP locations: a list view of their names, fields for the chosen
 * one, and a connection test on a worker thread. m_row and m_current hold the location on screen.
 * Each change of row first writes the edited fields back into the list through updateLocation,
 * then loads the new row. A new row joins the list only once it has a name and a host. Passwords
 * are handled apart from the list and follow each saved location's server as it is edited or
 * deleted; a test that meets an untrusted certificate or host key asks the user to accept its
 * fingerprint and tests again.
 */
#include "ui/ftpmanager.h"

#include "ui_ftpmanager.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QThread>

#include <memory>

namespace Lumarail {

// The rows of cbMethod.
static FtpMethod methodOfRow(int row)
{
    // Rows 1 and 2 are SFTP and plain FTP, and every other row, -1 included, means TLS.
    // rowOfMethod is the inverse, so both must follow the combo's order.
    return row == 1 ? FtpMethod::Sftp : (row == 2 ? FtpMethod::Plain : FtpMethod::Tls);
}

static int rowOfMethod(FtpMethod method)
{
    return method == FtpMethod::Sftp ? 1 : (method == FtpMethod::Plain ? 2 : 0);
}

FtpManager::FtpManager(QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui_FtpManagerClass>())
{
    ui->setupUi(this);
    // Taller than the old 363 pixels: the method, the fingerprint and the warning need rows.
    resize(682, 440);
    // Each selection first saves the row being left, then loads the new one.
    connect(ui->ftpListWidget, &QListWidget::currentRowChanged, this, &FtpManager::locationChanged);
    connect(ui->btnTestFtp, &QPushButton::clicked, this, &FtpManager::testLocation);
    connect(ui->btnNewFtp, &QPushButton::clicked, this, &FtpManager::newLocation);
    connect(ui->btnDeleteFtp, &QPushButton::clicked, this, &FtpManager::deleteLocation);
    // Close goes through accept(), which writes the row on screen back before closing.
    connect(ui->btnClose, &QPushButton::clicked, this, &FtpManager::accept);
    // activated fires only for the user's choices, so fillFields setting the row is not taken as a
    // change of method.
    connect(
        ui->cbMethod, QOverload<int>::of(&QComboBox::activated), this, &FtpManager::methodChanged);
}

FtpManager::~FtpManager() = default;

void FtpManager::showEvent(QShowEvent *event)
{
    {
        // Rebuilding without signals keeps clear() and addItem() from reaching locationChanged,
        // which would write the old fields into the list.
        const QSignalBlocker blocker(ui->ftpListWidget);
        ui->ftpListWidget->clear();
        if (m_locations) {
            for (const FtpLocation &location : qAsConst(*m_locations))
                ui->ftpListWidget->addItem(location.name);
        }
    }
    // Forgetting the previous showing's row lets the selection below load without writing anything
    // back. An empty list emits no row change, so it gets blank fields directly.
    m_row = -1;
    if (ui->ftpListWidget->count() > 0)
        ui->ftpListWidget->setCurrentRow(0);
    else
        locationChanged(-1);
    QDialog::showEvent(event);
}

void FtpManager::locationChanged(int row)
{
    // m_row still names the row being left; it is written back, and a new row without a name or
    // host is dropped.
    updateLocation(true);
    // Dropping an unfinished new row may have moved the chosen one.
    if (row >= 0)
        row = ui->ftpListWidget->currentRow();
    m_row = row;
    const int saved = m_locations ? m_locations->size() : 0;
    // A row past the saved ones is a new entry, blank apart from its name and the default port of
    // the default method; row -1 leaves everything blank.
    if (row >= 0 && row < saved) {
        m_current = m_locations->at(row);
    } else {
        m_current = FtpLocation();
        if (row >= 0) {
            m_current.name = tr("New location");
            m_current.url.setPort(ftpDefaultPort(m_current.method));
        }
    }
    fillFields();
}

void FtpManager::fillFields()
{
    ui->edLocationName->setText(m_current.name);
    ui->edFtp->setText(m_current.url.host());
    // A blank location has no port, which QUrl reports as -1.
    ui->edPort->setText(QString::number(m_current.url.port()));
    ui->cbPassive->setChecked(true);
    ui->edUser->setText(m_current.url.userName(QUrl::FullyDecoded));
    // The stored password is never shown; untouched blanks keep it.
    ui->edPassw->setText(QString(12, QLatin1Char(' ')));
    // Clears every modified flag, so updateLocation copies only what the user edits after this
    // fill; the twelve blanks therefore count as untouched.
    for (QLineEdit *edit : { ui->edLocationName, ui->edFtp, ui->edPort, ui->edUser, ui->edPassw })
        edit->setModified(false);
    ui->cbMethod->setCurrentIndex(rowOfMethod(m_current.method));
    m_methodModified = false;
    showMethod();
}

void FtpManager::methodChanged(int index)
{
    const FtpMethod method = methodOfRow(index);
    if (method == m_current.method)
        return;
    // A port still at the old method's default follows the method.
    bool ok = false;
    // An empty or unreadable port counts as the default too. For example, the TLS default switches
    // to the SFTP default, while a port the user chose otherwise stays.
    const int port = ui->edPort->text().trimmed().toInt(&ok);
    if (!ok || port == ftpDefaultPort(m_current.method)) {
        ui->edPort->setText(QString::number(ftpDefaultPort(method)));
        // Marked modified so that updateLocation stores the new port.
        ui->edPort->setModified(true);
    }
    m_current.method = method;
    // A certificate and a host key are different things: what was confirmed no longer holds.
    m_current.fingerprint.clear();
    m_methodModified = true;
    showMethod();
}

void FtpManager::showMethod()
{
    ui->lblScheme->setText(ftpMethodScheme(m_current.method) + QStringLiteral("://"));
    ui->lblClearText->setVisible(m_current.method == FtpMethod::Plain);
    // The fingerprint line appears only once one is confirmed, and it is escaped for the label's
    // rich text.
    ui->lblFingerprint->setVisible(!m_current.fingerprint.isEmpty());
    ui->lblFingerprint->setText(
        tr("Confirmed fingerprint: %1").arg(m_current.fingerprint.toHtmlEscaped()));
}

void FtpManager::updateLocation(bool removeIncomplete)
{
    // There is nothing to write without a chosen row or a list.
    if (m_row < 0 || !m_locations)
        return;
    const bool wasSaved = m_row < m_locations->size();
    // The server as saved before these edits, so a kept password can follow the location to its
    // new address.
    const QUrl before = wasSaved ? m_locations->at(m_row).serverUrl() : QUrl();
    // Blanking the name keeps the previous one.
    if (ui->edLocationName->isModified() && !ui->edLocationName->text().trimmed().isEmpty())
        m_current.name = ui->edLocationName->text();
    if (ui->edFtp->isModified())
        m_current.url.setHost(ftpHostFromInput(ui->edFtp->text()));
    if (ui->edPort->isModified())
        m_current.url.setPort(ftpPortFromInput(ui->edPort->text(), m_current.method));
    if (ui->edUser->isModified())
        m_current.url.setUserName(ui->edUser->text(), QUrl::DecodedMode);
    m_current.passive = true;

    QListWidget *list = ui->ftpListWidget;
    const QSignalBlocker blocker(list);
    // Signals are blocked so that renaming, adding or removing items does not re-enter
    // locationChanged. A saved row is overwritten in place.
    if (m_row < m_locations->size()) {
        if (QListWidgetItem *item = list->item(m_row))
            item->setText(m_current.name);
        (*m_locations)[m_row] = m_current;
    } else if (!m_current.name.isEmpty() && !m_current.url.host().isEmpty()) {
        // The complete new entry goes to the end of the list, and m_row becomes its index there.
        m_locations->append(m_current);
        m_row = m_locations->size() - 1;
        if (list->count() <= m_row)
            list->addItem(m_current.name);
        else
            list->item(m_row)->setText(m_current.name);
    } else if (removeIncomplete) {
        // Only when asked: a test passes false, so a half-filled entry stays on screen for further
        // editing.
        delete list->takeItem(m_row);
        m_row = -1;
    }
    // A new entry has no earlier server, so only a typed password is stored for it.
    if (m_row >= 0 && m_row < m_locations->size())
        keepPassword(wasSaved ? before : QUrl());
}

void FtpManager::keepPassword(const QUrl &before)
{
    // The password goes to the keyring, never into the list, the settings or a project.
    FtpLocationList others = *m_locations;
    // The password calls get every other location, without this one.
    others.removeAt(m_row);
    const QUrl server = m_current.serverUrl();
    QString error;
    bool ok = true;
    if (ui->edPassw->isModified()) {
        // The flag is cleared only on success, so a failed store is tried again at the next save.
        ok = storeFtpPassword(server, ui->edPassw->text(), &error);
        if (ok)
            ui->edPassw->setModified(false);
    } else if (!before.isEmpty()) {
        // An untouched password is moved from the address saved before to the current one.
        ok = moveFtpPassword(before, server, others, &error);
    }
    // A failure is reported, but the location itself stays as written.
    if (!ok)
        QMessageBox::warning(this, QString(), tr("The password could not be kept.\n%1").arg(error));
}

void FtpManager::newLocation()
{
    // Only a placeholder item: selecting it loads blank fields, and it becomes a location once it
    // is given a name and a host.
    ui->ftpListWidget->addItem(tr("New location"));
    ui->ftpListWidget->setCurrentRow(ui->ftpListWidget->count() - 1);
}

void FtpManager::deleteLocation()
{
    if (m_row < 0)
        return;
    // A saved location leaves the list and its password is forgotten; an unsaved new row only
    // loses its item.
    if (m_locations && m_row < m_locations->size()) {
        const QUrl server = m_locations->at(m_row).serverUrl();
        m_locations->removeAt(m_row);
        QString error;
        if (!forgetFtpPassword(server, *m_locations, &error))
            QMessageBox::warning(
                this, QString(), tr("The password could not be removed.\n%1").arg(error));
    }
    {
        const QSignalBlocker blocker(ui->ftpListWidget);
        delete ui->ftpListWidget->takeItem(m_row);
    }
    // Cleared first so locationChanged does not write the deleted entry's fields back; it then
    // loads whichever row is now current.
    m_row = -1;
    locationChanged(ui->ftpListWidget->currentRow());
}

void FtpManager::testLocation()
{
    // One test at a time; the button also stays disabled until testFinished.
    if (m_testing)
        return;
    // A typed password is tested even when the location is not complete enough to keep it.
    const bool typed = ui->edPassw->isModified();
    // Read before updateLocation, which may store the password and clear the flag.
    const QString typedPassword = ui->edPassw->text();
    // false keeps an incomplete new row, so it can be tested before it is complete.
    updateLocation(false);
    QUrl url = m_current.serverUrl();
    QString password = typedPassword;
    QString error;
    // A stored password that cannot be read is reported, and the test still runs.
    if (!typed && !storedFtpPassword(url, &password, &error))
        QMessageBox::warning(this, QString(), error);
    url.setPassword(password, QUrl::DecodedMode);
    m_testing = true;
    ui->btnTestFtp->setEnabled(false);
    // The check blocks its thread (SFTP) or runs its own event loop (FTP); the dialog stays
    // responsive meanwhile.
    auto result = std::make_shared<FtpCheck>();
    // The url and the shared result are copied into the thread's function. The result lives until
    // both the thread and the finished handler are done with it.
    QThread *thread
        = QThread::create([url, result] { *result = checkFtpLocation(url, QString()); });
    // If the dialog is gone when the thread finishes, the result is dropped; otherwise
    // testFinished runs on the dialog's thread.
    QPointer<FtpManager> self(this);
    connect(thread, &QThread::finished, this, [self, result] {
        if (self)
            self->testFinished(*result);
    });
    // The thread object deletes itself once it has finished.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void FtpManager::testFinished(const FtpCheck &check)
{
    m_testing = false;
    ui->btnTestFtp->setEnabled(true);
    // An untrusted certificate or host key needs the user's consent. After Yes, the fingerprint
    // goes to the location on screen and, if that is saved, to its list entry, and the test
    // repeats. No, the default, ends the test without a message.
    if (!check.unconfirmedFingerprint.isEmpty()) {
        QMessageBox box(QMessageBox::Question, QString(),
            tr("This system does not trust the server's %1.")
                .arg(m_current.method == FtpMethod::Sftp ? tr("host key") : tr("certificate")),
            QMessageBox::Yes | QMessageBox::No, this);
        box.setInformativeText(
            tr("Its SHA-256 fingerprint is\n%1\n\nTrust it only if it matches the fingerprint "
               "the server's owner gave you. It is then kept with the location, and a server "
               "that shows another one is refused.")
                .arg(check.unconfirmedFingerprint));
        box.setDefaultButton(QMessageBox::No);
        box.exec();
        if (box.clickedButton() != box.button(QMessageBox::Yes))
            return;
        m_current.fingerprint = check.unconfirmedFingerprint;
        if (m_locations && m_row >= 0 && m_row < m_locations->size())
            (*m_locations)[m_row].fingerprint = m_current.fingerprint;
        showMethod();
        // m_testing is already false, so this starts a new test.
        testLocation();
        return;
    }
    QMessageBox box(QMessageBox::Information, QString(),
        check.ok ? tr("Connection ok")
                 : QStringLiteral("%1\n%2").arg(
                     QStringLiteral("Unable to connect to the FTP server"), check.error),
        QMessageBox::Ok, this);
    if (check.ok) {
        QStringList names = check.names;
        const int count = names.size();
        // Example: 15 names show the first 12 and "...", while the count in the text stays 15.
        if (count > 12) {
            names = names.mid(0, 12);
            names << QStringLiteral("...");
        }
        box.setInformativeText(count == 0 ? tr("The folder is empty.")
                                          : tr("The folder holds %n entries: %1", nullptr, count)
                                                .arg(names.join(QStringLiteral(", "))));
    }
    box.exec();
}

void FtpManager::accept()
{
    // Writes back the location on screen, dropping it if incomplete, before the dialog closes.
    updateLocation(true);
    QDialog::accept();
}

} // namespace Lumarail

#include "moc_ftpmanager.cpp"
