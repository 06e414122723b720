#pragma once

#include "core/thumbnails/processlist.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QSize>

namespace Lumarail {

class ImageListModel;
class UpdateThread;

// The background thumbnail queue and its pool of workers. Owned by the interface thread (the
// window's context object); workers take items through getItem() on their own threads. A
// finished thumbnail reaches the list model, and the thumbnailReady signal, as a queued call
// on the interface thread, because the model's item list belongs to that thread.
class UpdateThreadContext final : public QObject, public ProcessList
{
    Q_OBJECT

public:
    explicit UpdateThreadContext(QObject *parent = nullptr);
    ~UpdateThreadContext() override;

    ImageItemPtr getItem() override;
    void itemProcessed(const ImageItemPtr &item) override;

    // Creates the pool once: `count` workers (0 means one per processor thread) making
    // thumbnails of at most `size`. Later calls keep the existing pool.
    void createThreads(const QSize &size, int count = 0);
    bool hasThreads() const { return !m_workers.isEmpty(); }
    int threadCount() const { return m_workers.size(); }

    // Appends the items that still lack a thumbnail, in order.
    void enqueue(const QList<ImageItemPtr> &items);
    // Moves the queued ones among `items` to the front, keeping their order, so the rows the
    // user is looking at get their thumbnails first. Items not queued are ignored.
    void prioritize(const QList<ImageItemPtr> &items);
    int queuedCount() const;

    void setModel(ImageListModel *model);
    ImageListModel *model() const;

    // Starts every idle worker when there is queued work; running workers keep running.
    void runThreads();
    // Asks every worker to stop and waits, without a time limit, until all have finished.
    void stopThreads();
    // Empties the queue (a new project); a thumbnail already being made is not interrupted.
    void clearUpdates();
    bool isRunning() const;

signals:
    // On the interface thread, after the model was told.
    void thumbnailReady(const Lumarail::ImageItemPtr &item);
    // Every worker has ended and the queue is empty.
    void idle();

private:
    void workerFinished();

    mutable QMutex m_mutex; // guards m_queue only
    QList<ImageItemPtr> m_queue;
    QList<QSharedPointer<UpdateThread>> m_workers;
    QPointer<ImageListModel> m_model;
    // Between runThreads and stopThreads; a worker that ends while items are still queued is
    // then started again.
    bool m_active = false;
};

} // namespace Lumarail

Q_DECLARE_METATYPE(Lumarail::ImageItemPtr)
