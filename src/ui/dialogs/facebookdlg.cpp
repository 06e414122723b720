/*
 * Implements the waiting dialog that a sharing client drives through the waiter interface it
 * derives from. showBusy shows it with only the busy bar. showAuthorisation stores the address and
 * reveals the prompt and the Authorize button, whose click opens that address again through
 * openPage. wait runs the dialog modally and reports whether it was accepted, while reject sets
 * the flag that isCancelled reports.
 */
#include "ui/dialogs/facebookdlg.h"

#include "core/appinfo.h"
#include "ui/desktop.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace Lumarail {

namespace {

// Our own sharing glyph (three joined dots), drawn when the toolbar picture is not built in.
QPixmap shareIcon()
{
    // A built-in picture wins and is scaled down to 24 pixels wide when it is larger; only without
    // it is the glyph painted on a transparent 24x24 pixmap.
    QPixmap icon(QStringLiteral(":/toolbar/facebook24.png"));
    if (!icon.isNull())
        return icon.width() > 24 ? icon.scaledToWidth(24, Qt::SmoothTransformation) : icon;
    icon = QPixmap(24, 24);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour(0x2f, 0x6f, 0xb5);
    painter.setPen(QPen(colour, 2));
    painter.drawLine(QPointF(7, 12), QPointF(17, 6));
    painter.drawLine(QPointF(7, 12), QPointF(17, 18));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    for (const QPointF &centre : { QPointF(6, 12), QPointF(18, 5.5), QPointF(18, 18.5) })
        painter.drawEllipse(centre, 3.5, 3.5);
    return icon;
}

} // namespace

// openPage defaults to the desktop browser: it gets the fully encoded URL text, which openUrl
// parses again.
FaceBookDlg::FaceBookDlg(QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , openPage([](const QUrl &url) { openUrl(url.toString(QUrl::FullyEncoded)); })
{
    setWindowTitle(QStringLiteral("%1 %2").arg(appName(), appVersion()));
    auto *icon = new QLabel(this);
    icon->setPixmap(shareIcon());
    icon->setMaximumWidth(24);
    lblPlease = new QLabel(tr("Please authorize on Facebook"), this);
    lblPlease->setObjectName(QStringLiteral("lblPlease"));
    lblPlease->setAlignment(Qt::AlignCenter);
    lblPlease->setWordWrap(true);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    // A range of 0 to 0 turns the bar into an endless busy animation, since no progress is known.
    progressBar->setRange(0, 0);
    progressBar->setTextVisible(false);
    progressBar->setAccessibleName(tr("Waiting for the sharing service"));
    btAuth = new QPushButton(tr("Authorize"), this);
    btAuth->setObjectName(QStringLiteral("btAuth"));
    connect(btAuth, &QPushButton::clicked, this, &FaceBookDlg::authClick);

    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(lblPlease, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(progressBar);
    layout->addWidget(btAuth, 0, Qt::AlignHCenter);
    resize(217, 97);
}

void FaceBookDlg::showBusy()
{
    lblPlease->hide();
    btAuth->hide();
    show();
}

void FaceBookDlg::showAuthorisation(const QUrl &address)
{
    m_address = address;
    lblPlease->show();
    btAuth->show();
}

void FaceBookDlg::openBrowser(const QUrl &address)
{
    // With openPage left empty, nothing is opened.
    if (openPage)
        openPage(address);
}

void FaceBookDlg::authClick()
{
    // Before showAuthorisation the address is empty, so the button does nothing.
    if (!m_address.isEmpty())
        openBrowser(m_address);
}

bool FaceBookDlg::wait()
{
    // Hiding first lets exec show the dialog again as a modal window, because showBusy may already
    // have made it visible. The result is true only when accept ended the wait.
    hide();
    return exec() == QDialog::Accepted;
}

void FaceBookDlg::accept()
{
    QDialog::accept();
}

void FaceBookDlg::reject()
{
    // Closing the dialog, Escape or the client's own time limit: the wait ends.
    m_cancelled = true;
    QDialog::reject();
}

void FaceBookDlg::finish()
{
    close();
}

} // namespace Lumarail
