#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace Lumarail {

class FaceBook;
class Gallery;

// The window's publishing to the sharing service, around the export that the publish
// controller runs: before it, make sure a service is configured, warn about the image limit
// and create the slider (with the waiting dialog while the user authorises); after it, share
// the slider and open its link. The token lives in the application settings ("token"), the
// service address in "ShareService". Runs on the user interface thread.
class SharePublisher : public QObject
{
    Q_OBJECT

public:
    explicit SharePublisher(QWidget *window);
    ~SharePublisher() override;

    // False ends the run; the user has been told why (or cancelled).
    bool prepare(const Gallery &gallery);
    QString token() const { return m_token; }
    long sliderId() const { return m_sliderId; }
    // After a successful export: shares the slider and, with "PublishPreview", opens the link.
    // Returns the link, or an empty string when sharing failed (the user was told).
    QString finish(const Gallery &gallery);

    // How pages are opened (the waiting dialog's and the link); the desktop's browser unless a
    // test replaces it.
    std::function<void(const QUrl &)> openPage;

    static QString storedService();
    static void storeService(const QString &address);

private:
    bool ensureService();

    QWidget *m_window;
    QString m_token;
    long m_sliderId = 0;
};

} // namespace Lumarail
