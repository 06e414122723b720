#include "ui/ftpmanager.h"

#include "net/qftp.h"
#include "ui_ftpmanager.h"

#include <QMessageBox>
#include <QSignalBlocker>

namespace Lumarail {

FtpManager::FtpManager(QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui_FtpManagerClass>())
{
    ui->setupUi(this);
    resize(682, 363);
    connect(ui->ftpListWidget, &QListWidget::currentRowChanged, this, &FtpManager::locationChanged);
    connect(ui->btnTestFtp, &QPushButton::clicked, this, &FtpManager::testLocation);
    connect(ui->btnNewFtp, &QPushButton::clicked, this, &FtpManager::newLocation);
    connect(ui->btnDeleteFtp, &QPushButton::clicked, this, &FtpManager::deleteLocation);
    connect(ui->btnClose, &QPushButton::clicked, this, &FtpManager::accept);
}

FtpManager::~FtpManager() = default;

void FtpManager::showEvent(QShowEvent *event)
{
    {
        const QSignalBlocker blocker(ui->ftpListWidget);
        ui->ftpListWidget->clear();
        if (m_locations) {
            for (const FtpLocation &location : qAsConst(*m_locations))
                ui->ftpListWidget->addItem(location.name);
        }
    }
    m_row = -1;
    if (ui->ftpListWidget->count() > 0)
        ui->ftpListWidget->setCurrentRow(0);
    else
        locationChanged(-1);
    QDialog::showEvent(event);
}

void FtpManager::locationChanged(int row)
{
    updateLocation(true);
    // Dropping an unfinished new row may have moved the chosen one.
    if (row >= 0)
        row = ui->ftpListWidget->currentRow();
    m_row = row;
    const int saved = m_locations ? m_locations->size() : 0;
    if (row >= 0 && row < saved) {
        m_current = m_locations->at(row);
    } else {
        m_current = FtpLocation();
        if (row >= 0) {
            m_current.name = tr("New location");
            m_current.url.setPort(21);
        }
    }
    fillFields();
}

void FtpManager::fillFields()
{
    ui->edLocationName->setText(m_current.name);
    ui->edFtp->setText(m_current.url.host());
    ui->edPort->setText(QString::number(m_current.url.port()));
    ui->cbPassive->setChecked(true);
    ui->edUser->setText(m_current.url.userName(QUrl::FullyDecoded));
    // The stored password is never shown; untouched blanks keep it.
    ui->edPassw->setText(QString(12, QLatin1Char(' ')));
    for (QLineEdit *edit : { ui->edLocationName, ui->edFtp, ui->edPort, ui->edUser, ui->edPassw })
        edit->setModified(false);
}

void FtpManager::updateLocation(bool removeIncomplete)
{
    if (m_row < 0 || !m_locations)
        return;
    if (ui->edLocationName->isModified() && !ui->edLocationName->text().trimmed().isEmpty())
        m_current.name = ui->edLocationName->text();
    if (ui->edFtp->isModified())
        m_current.url.setHost(ftpHostFromInput(ui->edFtp->text()));
    if (ui->edPort->isModified())
        m_current.url.setPort(ftpPortFromInput(ui->edPort->text()));
    if (ui->edUser->isModified())
        m_current.url.setUserName(ui->edUser->text(), QUrl::DecodedMode);
    if (ui->edPassw->isModified())
        m_current.url.setPassword(encrypt(ui->edPassw->text()), QUrl::DecodedMode);
    m_current.passive = true;

    QListWidget *list = ui->ftpListWidget;
    const QSignalBlocker blocker(list);
    if (m_row < m_locations->size()) {
        if (QListWidgetItem *item = list->item(m_row))
            item->setText(m_current.name);
        (*m_locations)[m_row] = m_current;
    } else if (!m_current.name.isEmpty() && !m_current.url.host().isEmpty()) {
        m_locations->append(m_current);
        m_row = m_locations->size() - 1;
        if (list->count() <= m_row)
            list->addItem(m_current.name);
        else
            list->item(m_row)->setText(m_current.name);
    } else if (removeIncomplete) {
        delete list->takeItem(m_row);
        m_row = -1;
    }
}

void FtpManager::newLocation()
{
    ui->ftpListWidget->addItem(tr("New location"));
    ui->ftpListWidget->setCurrentRow(ui->ftpListWidget->count() - 1);
}

void FtpManager::deleteLocation()
{
    if (m_row < 0)
        return;
    if (m_locations && m_row < m_locations->size())
        m_locations->removeAt(m_row);
    {
        const QSignalBlocker blocker(ui->ftpListWidget);
        delete ui->ftpListWidget->takeItem(m_row);
    }
    m_row = -1;
    locationChanged(ui->ftpListWidget->currentRow());
}

void FtpManager::testLocation()
{
    if (!m_testClient) {
        m_testClient = new QFtp(this);
        connect(m_testClient, &QFtp::done, this, &FtpManager::ftpDone);
    }
    updateLocation(false);
    const QString user = m_current.url.userName(QUrl::FullyDecoded);
    m_testClient->connectToHost(m_current.url.host(), quint16(m_current.url.port(21)));
    m_testClient->login(
        user.isEmpty() ? QString() : user, decrypt(m_current.url.password(QUrl::FullyDecoded)));
    m_testClient->close();
}

void FtpManager::ftpDone(bool error)
{
    if (!m_testClient)
        return;
    QFtp *client = m_testClient;
    m_testClient = nullptr;
    client->deleteLater();
    const QString text = error
        ? QStringLiteral("%1\n%2").arg(
            QStringLiteral("Unable to connect to the FTP server"), client->errorString())
        : tr("Connection ok");
    QMessageBox::information(this, QString(), text, QMessageBox::Ok);
}

void FtpManager::accept()
{
    updateLocation(true);
    QDialog::accept();
}

} // namespace Lumarail

#include "moc_ftpmanager.cpp"
