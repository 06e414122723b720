/*
 * Runs a one-off pool of UpdateThread workers over a fixed queue inside this thread's own event
 * loop. Workers pull items through getItem() under m_mutex, and a 250 ms timer reports progress
 * from how far the queue has shrunk. Each worker's finished signal is queued to this loop, which
 * exits with 1 once no worker runs; cancel() exits it with 0. Either way, run() then stops and
 * waits for every worker before storing the result.
 */
#include "core/thumbnails/loadthumbsthread.h"

#include "core/thumbnails/updatethread.h"

#include <QMutexLocker>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace Lumarail {

LoadThumbsThread::LoadThumbsThread(const QList<ImageItemPtr> &items, const QSize &size)
    : m_size(size)
{
    for (const ImageItemPtr &item : items) {
        if (item)
            m_queue.append(item);
    }
}

// Ends the loop and waits for run() to return, so no worker still uses this object as its context
// once its members are destroyed.
LoadThumbsThread::~LoadThumbsThread()
{
    cancel();
    wait();
}

ImageItemPtr LoadThumbsThread::getItem()
{
    QMutexLocker locker(&m_mutex);
    if (m_queue.isEmpty())
        return {};
    return m_queue.takeFirst();
}

void LoadThumbsThread::itemProcessed(const ImageItemPtr &)
{
    // The caller refreshes the whole list after the run.
}

int LoadThumbsThread::queuedCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_queue.size();
}

void LoadThumbsThread::run()
{
    // Reset first, so result() reads 0 for the whole run; an empty queue counts as finished work
    // and starts no worker.
    m_result.store(0);
    m_stopping.store(false);
    if (queuedCount() == 0) {
        m_result.store(1);
        return;
    }
    // Objects made here live on this thread, so their slots run in this thread's event loop.
    QObject receiver;
    // The pool is built on the first run only and reused by later runs.
    if (m_workers.isEmpty()) {
        const int count
            = m_workerCount > 0 ? m_workerCount : std::max(1, QThread::idealThreadCount());
        for (int i = 0; i < count; ++i) {
            auto worker = QSharedPointer<UpdateThread>::create();
            worker->setContext(this);
            worker->setThumbnailSize(m_size);
            m_workers.append(worker);
        }
    }
    for (const auto &worker : qAsConst(m_workers)) {
        QObject::connect(
            worker.data(), &QThread::finished, &receiver, [this] { threadFinished(); },
            Qt::QueuedConnection);
    }
    m_total.store(queuedCount());
    m_lastProgress = -1;

    QTimer timer;
    timer.setInterval(250);
    QObject::connect(&timer, &QTimer::timeout, &receiver, [this] { timeout(); });
    for (const auto &worker : qAsConst(m_workers))
        worker->startWork();
    timer.start();

    // Returns the code given to exit(): 1 from threadFinished, 0 from cancel().
    const int code = exec();

    for (const auto &worker : qAsConst(m_workers))
        worker->requestStop();
    m_stopping.store(true);
    for (const auto &worker : qAsConst(m_workers))
        worker->wait();
    timer.stop();
    if (code == 1)
        emit progress(m_total.load(), m_total.load());
    m_result.store(code);
}

void LoadThumbsThread::timeout()
{
    // Items taken by a worker but not finished count as done.
    const int total = m_total.load();
    // Example: 40 queued at the start and 28 left gives 12 of 40.
    const int value = std::max(m_lastProgress, total - queuedCount());
    m_lastProgress = value;
    emit progress(value, total);
}

void LoadThumbsThread::threadFinished()
{
    const bool allDone = std::none_of(m_workers.cbegin(), m_workers.cend(),
        [](const QSharedPointer<UpdateThread> &worker) { return worker->isRunning(); });
    if (allDone)
        exit(1);
}

} // namespace Lumarail
