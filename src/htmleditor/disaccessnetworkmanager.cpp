/*
 * Lets only GET requests for local files through and logs each as passed. Any other request is
 * logged as refused and replaced by a GET of an empty URL, which fails without contacting a
 * server.
 */
#include "htmleditor/disaccessnetworkmanager.h"

#include <QDebug>
#include <QNetworkRequest>
#include <QUrl>

namespace Lumarail {

QNetworkReply *DisAccessNetworkManager::createRequest(
    Operation op, const QNetworkRequest &request, QIODevice *outgoingData)
{
    const QUrl url = request.url();
    if (url.isLocalFile() && op == GetOperation) {
        m_passed.append(url.toString());
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    }
    m_refused.append(url.toString());
    qDebug().noquote() << QStringLiteral("skipping") << url.toString() << url.scheme();
    return QNetworkAccessManager::createRequest(GetOperation, QNetworkRequest(QUrl()));
}

} // namespace Lumarail
