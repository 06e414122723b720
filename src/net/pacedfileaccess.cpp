#include "net/pacedfileaccess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace Lumarail {

namespace {

QString localPath(const QUrl &url)
{
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    return url.toLocalFile();
}

} // namespace

PacedFileAccess::PacedFileAccess(QObject *parent)
    : QNetworkAccessManager(parent)
{
    m_pace.setSingleShot(true);
    connect(&m_pace, &QTimer::timeout, this, &PacedFileAccess::deliverNext);
}

PacedFileAccess::~PacedFileAccess() = default;

QNetworkReply *PacedFileAccess::createRequest(
    Operation op, const QNetworkRequest &request, QIODevice *outgoingData)
{
    const QString scheme = request.url().scheme();
    const bool local = scheme == QLatin1String("file") || scheme == QLatin1String("qrc");
    if (!local || op != GetOperation)
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    auto *reply = new PacedFileReply(request, this);
    m_waiting.emplace_back(reply);
    if (!m_pace.isActive())
        m_pace.start(0);
    return reply;
}

void PacedFileAccess::deliverNext()
{
    QElapsedTimer spent;
    spent.start();
    // Small files (pictures) go out together until the turn has taken its share of the
    // interface thread; a file that kept the engine busy (a page, a style sheet, the script
    // that starts the page's layout) ends the turn. Replies deleted or aborted while waiting
    // are skipped.
    while (!m_waiting.empty() && spent.elapsed() < TurnBudget) {
        const QPointer<PacedFileReply> reply = m_waiting.front();
        m_waiting.pop_front();
        if (!reply || reply->isFinished())
            continue;
        const qint64 before = spent.elapsed();
        reply->deliver();
        if (spent.elapsed() - before >= SlowFile)
            break;
    }
    // What the engine read schedules its layout at once; a short pause puts the next turn
    // behind that layout instead of back to back with it.
    if (!m_waiting.empty())
        m_pace.start(LayoutPause);
}

PacedFileReply::PacedFileReply(const QNetworkRequest &request, QObject *parent)
    : QNetworkReply(parent)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::GetOperation);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void PacedFileReply::deliver()
{
    const QString path = localPath(url());
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return fail(ContentNotFoundError, tr("%1 does not exist").arg(url().toDisplayString()));
    if (info.isDir())
        return fail(
            ContentOperationNotPermittedError, tr("%1 is a folder").arg(url().toDisplayString()));
    if (info.size() > PacedFileAccess::MaxFileSize)
        return fail(ContentAccessDenied, tr("%1 is too large").arg(url().toDisplayString()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(ContentAccessDenied, file.errorString());
    // The size is checked again on the read: the file may have grown since.
    m_content = file.read(PacedFileAccess::MaxFileSize + 1);
    if (m_content.size() > PacedFileAccess::MaxFileSize) {
        m_content.clear();
        return fail(ContentAccessDenied, tr("%1 is too large").arg(url().toDisplayString()));
    }
    setHeader(QNetworkRequest::ContentLengthHeader, m_content.size());
    setHeader(QNetworkRequest::LastModifiedHeader, info.lastModified());
    emit metaDataChanged();
    if (!m_content.isEmpty()) {
        emit downloadProgress(m_content.size(), m_content.size());
        emit readyRead();
    }
    setFinished(true);
    emit finished();
}

void PacedFileReply::fail(NetworkError code, const QString &reason)
{
    setError(code, reason);
    emit errorOccurred(code);
    setFinished(true);
    emit finished();
}

void PacedFileReply::abort()
{
    if (isFinished())
        return;
    m_content.clear();
    fail(OperationCanceledError, tr("Operation canceled"));
}

qint64 PacedFileReply::bytesAvailable() const
{
    return m_content.size() - m_offset + QNetworkReply::bytesAvailable();
}

qint64 PacedFileReply::readData(char *data, qint64 maxSize)
{
    if (m_offset >= m_content.size())
        return isFinished() ? -1 : 0;
    const qint64 count = std::min<qint64>(maxSize, m_content.size() - m_offset);
    // The engine may probe with an empty buffer; memcpy must never see its null pointer.
    if (count <= 0)
        return 0;
    std::memcpy(data, m_content.constData() + m_offset, size_t(count));
    m_offset += count;
    return count;
}

} // namespace Lumarail
