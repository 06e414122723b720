/*
 * Fills the about dialog from its generated form. The title, logo text, version and credits come
 * from the program's name and version. The organisation label is styled as a link and, when
 * clicked, opens the address in the help shortcut file from the resources folder.
 */
#include "ui/dialogs/aboutdlg.h"

#include "core/appinfo.h"
#include "core/utils.h"
#include "ui/desktop.h"

#include <QIcon>

namespace Lumarail {

AboutDlg::AboutDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    ui.setupUi(this);
    setWindowTitle(QStringLiteral("%1 %2").arg(appName(), appVersion()));
    ui.lblLogo->setPixmap(QIcon(QStringLiteral(":/gallery.svg")).pixmap(QSize(128, 128)));
    ui.lblLogo->setAccessibleName(tr("%1 logo").arg(appName()));
    ui.lblNotice->setText(tr("Accessible slideshows from your photographs"));
    // Blue and underlined in the active and inactive states, the company label looks like a link.
    // It reacts through QLabelEx::clicked, not through rich text.
    QPalette palette = ui.lblCompany->palette();
    palette.setColor(QPalette::Active, QPalette::WindowText, QColor(0, 0, 255));
    palette.setColor(QPalette::Inactive, QPalette::WindowText, QColor(0, 0, 255));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(123, 127, 127));
    ui.lblCompany->setPalette(palette);
    QFont font = ui.lblCompany->font();
    font.setUnderline(true);
    ui.lblCompany->setFont(font);
    ui.lblCompany->setText(QCoreApplication::organizationName());
    ui.lblCompany->setToolTip(tr("Open the %1 web site").arg(appName()));
    const QString mail = QStringLiteral("support@") + organisationName();
    // The address is HTML-escaped because it goes into rich text, both as the mailto target and as
    // the shown text.
    ui.lblMailto->setText(
        tr("Questions and ideas: <a href=\"mailto:%1\">%1</a>").arg(mail.toHtmlEscaped()));
    ui.lblVersion->setText(tr("Version") + QStringLiteral(": ") + appVersion());
    ui.label->setText(tr("%1 is made with Qt. Icons drawn for %1.").arg(appName()));
    connect(ui.lblCompany, &QLabelEx::clicked, this, &AboutDlg::companyClicked);
    connect(ui.btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutDlg::companyClicked()
{
    openUrlFile(getResourcesPath() + QStringLiteral("/help.url"));
}

} // namespace Lumarail
