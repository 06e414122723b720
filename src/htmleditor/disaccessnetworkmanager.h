#pragma once

#include <QNetworkAccessManager>
#include <QStringList>

namespace Lumarail {

// Network access of the page wizard's view: files on this computer load (the page's own
// pictures and style sheets), every other request is turned into one that fails at once, so
// opening a page never contacts a server.
class DisAccessNetworkManager final : public QNetworkAccessManager
{
    Q_OBJECT

public:
    using QNetworkAccessManager::QNetworkAccessManager;

    // Addresses refused since the manager was made.
    QStringList refused() const { return m_refused; }
    QStringList passed() const { return m_passed; }

protected:
    QNetworkReply *createRequest(
        Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override;

private:
    QStringList m_refused;
    QStringList m_passed;
};

} // namespace Lumarail
