/*
 * Wraps the sharing service's client around one publish run. prepare checks the service address,
 * warns about the image limits, checks that the pictures can be read and creates a slider, keeping
 * the token the client ends with. finish then shares that slider, so both calls must be made on
 * the same object. ensureService keeps asking for an address until the service check passes, and
 * stores it in QSettings.
 */
#include "ui/controllers/sharepublisher.h"

#include "core/gallery.h"
#include "core/imagelistmodel.h"
#include "core/settingkeys.h"
#include "net/facebook.h"
#include "targets/facebookfilemanager.h"
#include "ui/desktop.h"
#include "ui/dialogs/facebookdlg.h"
#include "ui/prompter.h"

#include <QInputDialog>
#include <QSettings>

namespace Lumarail {

SharePublisher::SharePublisher(QWidget *window, Prompter *prompter)
    : QObject(window)
    , openPage([](const QUrl &url) { openUrl(url.toString(QUrl::FullyEncoded)); })
    , m_window(window)
    , m_prompter(prompter)
{}

SharePublisher::~SharePublisher() = default;

QString SharePublisher::storedService()
{
    return QSettings().value(QStringLiteral("ShareService")).toString();
}

void SharePublisher::storeService(const QString &address)
{
    QSettings().setValue(QStringLiteral("ShareService"), address.trimmed());
}

bool SharePublisher::ensureService()
{
    // An empty problem string means the configured service passed the check.
    QString problem = FaceBook::checkService(FaceBook::configuredService());
    if (problem.isEmpty())
        return true;
    // When the environment variable is set, the setting is not used, so the check fails without
    // asking.
    if (!qEnvironmentVariableIsEmpty("LUMARAIL_SHARE_SERVICE")) {
        // The environment wins over the setting, so asking would not help.
        m_lastError = problem;
        m_prompter->inform(m_window, problem);
        return false;
    }
    // The address is asked where it is needed, and kept for the next time.
    QString address = storedService();
    // Each address the user accepts is checked again; the dialog starts from the last entry, and a
    // cancel or a blank entry returns false with lastError empty.
    while (!problem.isEmpty()) {
        bool ok = false;
        address = QInputDialog::getText(m_window, tr("Sharing service"),
            problem + QStringLiteral("\n\n") + tr("Address of the sharing service:"),
            QLineEdit::Normal, address, &ok)
                      .trimmed();
        if (!ok || address.isEmpty())
            return false;
        problem = FaceBook::checkService(QUrl(address, QUrl::StrictMode));
    }
    storeService(address);
    return true;
}

bool SharePublisher::prepare(const Gallery &gallery, const QString &token)
{
    m_sliderId = 0;
    m_token = token;
    m_lastError.clear();
    if (!ensureService())
        return false;
    const int count = gallery.images().count();
    const bool thumbnails = gallery.getProperty(Keys::Thumbnails).toBool()
        || gallery.getProperty(Keys::ShowTooltips).toBool();
    // For example, 30 images with thumbnails or tooltips prompt a question, 30 without them do
    // not, and 41 always do.
    if (count > 40 || (count > 20 && thumbnails)) {
        if (!m_prompter->askYes(m_window,
                tr("Notice that you're able to share on Facebook 20 images with thumbnails or "
                   "40 images without thumbnails.\nDo you want to continue?")))
            return false;
    }

    // Checked before anything is created on the service.
    const QString unreadable = FacebookFileManager::unreadablePicture(gallery);
    if (!unreadable.isEmpty()) {
        m_lastError = unreadable;
        m_prompter->inform(m_window, m_lastError);
        return false;
    }

    FaceBook client(m_token);
    // Each time the client has to wait, it gets a new FaceBookDlg that opens pages with the same
    // openPage.
    client.setWaiterFactory([this] {
        auto dialog = std::make_unique<FaceBookDlg>(m_window);
        dialog->openPage = openPage;
        return dialog;
    });
    const QString id = client.newSlider();
    bool ok = false;
    const long number = id.toLong(&ok);
    // Taken even when creation fails, because the caller stores token() on either path.
    m_token = client.token();
    // The id must parse as a number above zero; for example, "abc" or "0" gives the failure
    // message.
    if (id.isEmpty() || !ok || number <= 0) {
        m_lastError = tr("Cannot create slider.\n") + client.errorString();
        m_prompter->inform(m_window, m_lastError);
        return false;
    }
    m_sliderId = number;
    return true;
}

QString SharePublisher::finish(const Gallery &gallery)
{
    // With no token or no slider it returns empty without a message, and lastError is left as it
    // was.
    if (m_token.isEmpty() || m_sliderId <= 0)
        return QString();
    FaceBook client(m_token);
    if (!client.sliders_share(m_sliderId)) {
        m_lastError
            = tr("Slider was created but cannot share on FaceBook.\n") + client.errorString();
        m_prompter->inform(m_window, m_lastError);
        return QString();
    }
    const QString link = client.replyMap().value(QStringLiteral("link")).toString();
    const QUrl url(link, QUrl::StrictMode);
    // Only a web page is opened, whatever the service answered.
    if (gallery.getProperty(Keys::PublishPreview).toBool()
        && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
        && openPage)
        openPage(url);
    // The link is returned whether or not it was opened.
    return link;
}

} // namespace Lumarail
