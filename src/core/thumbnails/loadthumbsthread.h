#pragma once

#include "core/thumbnails/processlist.h"

#include <QList>
#include <QMutex>
#include <QSharedPointer>
#include <QSize>
#include <QThread>

#include <atomic>

namespace Lumarail {

class UpdateThread;

// Makes every missing thumbnail of a fixed list before a publish run, on its own pool of
// workers, with a progress report every 250 ms. The caller starts it, shows a progress dialog
// and calls quit() (or cancel()) to stop early; result() then tells whether all work was done.
//
// The timer and the check for finished workers live on the loader's own thread, so the loader
// ends even while the interface thread is blocked (for example in wait()); progress() reaches
// receivers on the interface thread as queued signals.
class LoadThumbsThread final : public QThread, public ProcessList
{
    Q_OBJECT

public:
    LoadThumbsThread(const QList<ImageItemPtr> &items, const QSize &size);
    ~LoadThumbsThread() override;

    ImageItemPtr getItem() override;
    void itemProcessed(const ImageItemPtr &item) override;

    // Workers to create on the first run; 0 (the default) means one per processor thread.
    void setWorkerCount(int count) { m_workerCount = count; }
    // 1 when every item was processed, 0 when cancelled or not run to the end.
    int result() const { return m_result.load(); }
    int total() const { return m_total.load(); }
    // Ends the run early with result 0; safe from any thread, also before the run begins.
    void cancel() { exit(0); }
    // The run has ended its event loop and told its workers to stop (they may still be
    // finishing the thumbnail in hand).
    bool isStopping() const { return m_stopping.load(); }

signals:
    void progress(int value, int total);

protected:
    void run() override;

private:
    void threadFinished();
    void timeout();
    int queuedCount() const;

    mutable QMutex m_mutex; // guards m_queue only
    QList<ImageItemPtr> m_queue;
    QList<QSharedPointer<UpdateThread>> m_workers;
    const QSize m_size;
    int m_workerCount = 0;
    std::atomic_int m_result { 0 };
    std::atomic_int m_total { 0 };
    std::atomic_bool m_stopping { false };
    int m_lastProgress = -1;
};

} // namespace Lumarail
