#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace Lumarail {

class FaceBook;
class Gallery;
class Prompter;

// The window's publishing to the sharing service, around the export that the publish
// controller runs: before it, make sure a service is configured, warn about the image limit
// and create the slider (with the waiting dialog while the user authorises); after it, share
// the slider and open its link. The caller keeps the token (the window's settings "token");
// the service address lives in the setting "ShareService". Questions and messages go through
// the window's prompter. Runs on the user interface thread.
class SharePublisher : public QObject
{
    Q_OBJECT

public:
    SharePublisher(QWidget *window, Prompter *prompter);
    ~SharePublisher() override;

    // Creates the slider with the stored token. False ends the run: the user cancelled, or was
    // told why (lastError()). The token may be renewed on the way.
    bool prepare(const Gallery &gallery, const QString &token);
    QString token() const { return m_token; }
    long sliderId() const { return m_sliderId; }
    // After a successful export: shares the slider and, with `PublishPreview`, opens the link.
    // Returns the link, or an empty string when sharing failed (the user was told).
    QString finish(const Gallery &gallery);
    // The message of the last failure, empty after a cancel.
    QString lastError() const { return m_lastError; }

    // How pages are opened (the waiting dialog's and the link); the desktop's browser unless a
    // test replaces it.
    std::function<void(const QUrl &)> openPage;

    static QString storedService();
    static void storeService(const QString &address);

private:
    bool ensureService();

    QWidget *m_window;
    Prompter *m_prompter;
    QString m_token;
    QString m_lastError;
    long m_sliderId = 0;
};

} // namespace Lumarail
