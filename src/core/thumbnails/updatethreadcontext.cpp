#include "core/thumbnails/updatethreadcontext.h"

#include "core/imagelistmodel.h"
#include "core/thumbnails/updatethread.h"

#include <QMutexLocker>
#include <QSet>

#include <algorithm>

namespace Lumarail {

UpdateThreadContext::UpdateThreadContext(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<ImageItemPtr>();
}

UpdateThreadContext::~UpdateThreadContext()
{
    stopThreads();
}

ImageItemPtr UpdateThreadContext::getItem()
{
    QMutexLocker locker(&m_mutex);
    if (m_queue.isEmpty())
        return {};
    return m_queue.takeFirst();
}

void UpdateThreadContext::itemProcessed(const ImageItemPtr &item)
{
    // Runs on a worker; hand over to the interface thread. Posted with this object as the
    // context, so the call is dropped if the context is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, item] {
            if (m_model)
                m_model->itemChanged(item);
            emit thumbnailReady(item);
        },
        Qt::QueuedConnection);
}

void UpdateThreadContext::setModel(ImageListModel *model)
{
    m_model = model;
}

ImageListModel *UpdateThreadContext::model() const
{
    return m_model;
}

void UpdateThreadContext::createThreads(const QSize &size, int count)
{
    if (!m_workers.isEmpty())
        return;
    if (count <= 0)
        count = std::max(1, QThread::idealThreadCount());
    for (int i = 0; i < count; ++i) {
        auto worker = QSharedPointer<UpdateThread>::create();
        worker->setThumbnailSize(size);
        worker->setContext(this);
        connect(worker.data(), &QThread::finished, this, &UpdateThreadContext::workerFinished,
            Qt::QueuedConnection);
        m_workers.append(worker);
    }
}

void UpdateThreadContext::enqueue(const QList<ImageItemPtr> &items)
{
    QMutexLocker locker(&m_mutex);
    for (const ImageItemPtr &item : items) {
        if (item && item->thumb().isNull())
            m_queue.append(item);
    }
}

void UpdateThreadContext::prioritize(const QList<ImageItemPtr> &items)
{
    if (items.isEmpty())
        return;
    QSet<ImageItem *> wanted;
    for (const ImageItemPtr &item : items)
        wanted.insert(item.data());
    QMutexLocker locker(&m_mutex);
    // A stable partition keeps both the visible rows and the rest in their queued order.
    std::stable_partition(m_queue.begin(), m_queue.end(),
        [&wanted](const ImageItemPtr &item) { return wanted.contains(item.data()); });
}

int UpdateThreadContext::queuedCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_queue.size();
}

void UpdateThreadContext::runThreads()
{
    if (queuedCount() == 0)
        return;
    m_active = true;
    for (const auto &worker : qAsConst(m_workers)) {
        worker->setContext(this);
        worker->startWork();
    }
}

void UpdateThreadContext::stopThreads()
{
    m_active = false;
    for (const auto &worker : qAsConst(m_workers))
        worker->requestStop();
    for (const auto &worker : qAsConst(m_workers))
        worker->wait();
}

void UpdateThreadContext::clearUpdates()
{
    QMutexLocker locker(&m_mutex);
    m_queue.clear();
}

bool UpdateThreadContext::isRunning() const
{
    return std::any_of(m_workers.cbegin(), m_workers.cend(),
        [](const QSharedPointer<UpdateThread> &worker) { return worker->isRunning(); });
}

void UpdateThreadContext::workerFinished()
{
    // A worker that found the queue empty may still have been running when an item was
    // appended, so start() was a no-op for it; start the pool again for such items.
    if (m_active && queuedCount() > 0) {
        runThreads();
        return;
    }
    // Every worker reports its end; only the last one of an active run announces idle.
    if (m_active && !isRunning()) {
        m_active = false;
        if (queuedCount() == 0)
            emit idle();
    }
}

} // namespace Lumarail
