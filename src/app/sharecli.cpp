#include "app/sharecli.h"

#include "core/gallery.h"
#include "core/imagelistmodel.h"
#include "core/settingkeys.h"
#include "net/facebook.h"
#include "targets/facebookfilemanager.h"
#include "targets/secretstore.h"

#include <QProcess>
#include <QTextStream>

#include <atomic>
#include <csignal>

namespace Lumarail {
namespace Cli {

namespace {

std::atomic_bool g_interrupted { false };

void onInterrupt(int)
{
    g_interrupted = true;
}

// The command line runs on the offscreen platform, which opens nothing; the desktop's opener
// is asked directly. The address goes as one argument, never through a shell.
void openInBrowser(const QUrl &address)
{
#ifdef Q_OS_MACOS
    const QString opener = QStringLiteral("open");
#else
    const QString opener = QStringLiteral("xdg-open");
#endif
    QProcess::startDetached(opener, { address.toString(QUrl::FullyEncoded) });
}

} // namespace

ShareRun::ShareRun(const QString &serviceOption, QTextStream &err)
    : m_err(err)
{
    if (!serviceOption.isEmpty())
        FaceBook::setServiceForProcess(QUrl(serviceOption, QUrl::StrictMode));
    m_configError = FaceBook::checkService(FaceBook::configuredService());
    m_token = qEnvironmentVariable("LUMARAIL_SHARE_TOKEN");
    m_tokenFromEnvironment = !m_token.isEmpty();
}

int ShareRun::createSlider(const Gallery &gallery)
{
    // The slider is created on the service before the export; a picture the export would
    // fail on must stop the run first, or an empty slider stays behind.
    const QString unreadable = FacebookFileManager::unreadablePicture(gallery);
    if (!unreadable.isEmpty()) {
        m_err << "lumarail: " << unreadable << "\n";
        return 1;
    }
    const int count = gallery.images().count();
    const bool thumbnails = gallery.getProperty(Keys::Thumbnails).toBool()
        || gallery.getProperty(Keys::ShowTooltips).toBool();
    if (count > 40 || (count > 20 && thumbnails))
        m_err << "lumarail: notice: a shared slider holds 20 images with thumbnails or 40 "
                 "images without thumbnails.\n";

    // Read only for a run that shares: every export makes a ShareRun.
    if (!m_tokenFromEnvironment)
        m_token = readShareToken();
    FaceBook client(m_token);
    client.setWaiterFactory([this] {
        auto waiter = std::make_unique<FaceBookLoopWaiter>();
        waiter->onAuthorisation = [this](const QUrl &address) {
            m_err << "lumarail: authorise publishing in your browser: "
                  << address.toString(QUrl::FullyEncoded) << "\n"
                  << "lumarail: waiting for the authorisation (Ctrl-C gives up)...\n";
            m_err.flush();
        };
        waiter->onOpenBrowser = [](const QUrl &address) { openInBrowser(address); };
        waiter->interrupted = [] { return g_interrupted.load(); };
        return waiter;
    });

    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    struct sigaction oldInt = {};
    struct sigaction oldTerm = {};
    g_interrupted = false;
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);
    const QString id = client.newSlider();
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);

    if (g_interrupted) {
        m_err << "lumarail: publishing cancelled\n";
        return 130;
    }
    bool ok = false;
    m_sliderId = id.toLong(&ok);
    if (id.isEmpty() || !ok || m_sliderId <= 0) {
        const QString reason = client.errorString();
        m_err << "lumarail: Cannot create slider. "
              << (reason.isEmpty() ? QStringLiteral("The sharing service gave no reason.") : reason)
              << "\n";
        return 1;
    }
    m_token = client.token();
    // A script's own token stays out of the user's settings.
    QString error;
    if (!m_tokenFromEnvironment && !writeShareToken(m_token, &error))
        m_err << "lumarail: warning: " << error << "\n";
    return 0;
}

int ShareRun::share(QTextStream &out)
{
    FaceBook client(m_token);
    if (m_token.isEmpty() || !client.sliders_share(m_sliderId)) {
        m_err << "lumarail: Slider was created but cannot share it. " << client.errorString()
              << "\n";
        return 1;
    }
    // Only a web address is printed; anything else could carry terminal escapes or start a
    // program when clicked.
    const QUrl link = client.sharedLink();
    if (link.isEmpty()) {
        m_err << "lumarail: the slider was shared, but the sharing service returned an "
                 "unusable link: "
              << FaceBook::displayText(client.replyMap().value(QStringLiteral("link")).toString())
              << "\n";
        return 1;
    }
    out << link.toString(QUrl::FullyEncoded) << "\n";
    return 0;
}

} // namespace Cli
} // namespace Lumarail
