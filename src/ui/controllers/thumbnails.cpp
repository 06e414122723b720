#include "ui/controllers/thumbnails.h"

#include "core/imagelistmodel.h"
#include "ui/dialogs/progressdlg.h"

#include <QMutexLocker>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace Lumarail {

Thumbnails::Thumbnails(ImageListModel *model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

Thumbnails::~Thumbnails()
{
    stop();
}

void Thumbnails::enqueue(const QList<ImageItemPtr> &items)
{
    {
        QMutexLocker lock(&m_mutex);
        for (const ImageItemPtr &item : items) {
            if (item && item->thumb().isNull())
                m_queue.append(item);
        }
    }
    start();
}

void Thumbnails::replaceQueue(const QList<ImageItemPtr> &items)
{
    {
        QMutexLocker lock(&m_mutex);
        m_queue.clear();
    }
    enqueue(items);
}

void Thumbnails::prioritise(const QList<ImageItemPtr> &items)
{
    QMutexLocker lock(&m_mutex);
    // Backwards, each to the front: the first given item ends up first.
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        const int at = m_queue.indexOf(*it);
        if (at > 0)
            m_queue.move(at, 0);
    }
}

void Thumbnails::clear()
{
    QMutexLocker lock(&m_mutex);
    m_queue.clear();
}

int Thumbnails::pending() const
{
    QMutexLocker lock(&m_mutex);
    return m_queue.size();
}

bool Thumbnails::isIdle() const
{
    QMutexLocker lock(&m_mutex);
    return m_queue.isEmpty() && m_busy == 0;
}

bool Thumbnails::isBroken(const ImageItem *item) const
{
    return item && m_broken.contains(item) && item->thumb().isNull();
}

void Thumbnails::stop()
{
    m_stop = true;
    m_pool.waitForDone();
    m_stop = false;
}

void Thumbnails::start()
{
    int spawn = 0;
    {
        QMutexLocker lock(&m_mutex);
        if (m_queue.isEmpty())
            return;
        spawn = std::min(m_pool.maxThreadCount() - int(m_busy), int(m_queue.size()));
        m_busy += std::max(spawn, 0);
    }
    for (int i = 0; i < spawn; ++i)
        m_pool.start([this] { runWorker(); });
}

ImageItemPtr Thumbnails::take()
{
    // Deciding to end and leaving the busy count happen under one lock, so start() never
    // counts on a worker that is on its way out.
    QMutexLocker lock(&m_mutex);
    if (m_stop || m_queue.isEmpty()) {
        --m_busy;
        return ImageItemPtr();
    }
    return m_queue.takeFirst();
}

void Thumbnails::runWorker()
{
    while (const ImageItemPtr item = take()) {
        if (!item->thumb().isNull())
            continue;
        item->createThumb(m_size);
        QMetaObject::invokeMethod(
            this, [this, item] { finished(item); }, Qt::QueuedConnection);
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isIdle())
                emit idle();
        },
        Qt::QueuedConnection);
}

void Thumbnails::finished(const ImageItemPtr &item)
{
    if (item->thumb().isNull())
        m_broken.insert(item.data());
    else
        m_broken.remove(item.data());
    m_model->itemChanged(item);
}

bool Thumbnails::completeMissing(const QList<ImageItemPtr> &items, ProgressDlg *dialog)
{
    QList<ImageItemPtr> work;
    for (const ImageItemPtr &item : items) {
        if (item && item->thumb().isNull())
            work.append(item);
    }
    if (work.isEmpty())
        return true;

    struct Shared
    {
        QMutex mutex;
        QList<ImageItemPtr> queue;
        std::atomic_bool cancel { false };
        std::atomic_int running { 0 };
    };
    auto shared = std::make_shared<Shared>();
    shared->queue = work;
    const int total = work.size();
    const QSize size = m_size;

    QThreadPool pool;
    const int workers = std::min(std::max(1, QThread::idealThreadCount()), total);
    pool.setMaxThreadCount(workers);
    shared->running = workers;
    for (int i = 0; i < workers; ++i) {
        pool.start([this, shared, size, dialog] {
            for (;;) {
                ImageItemPtr item;
                {
                    QMutexLocker lock(&shared->mutex);
                    if (shared->cancel || shared->queue.isEmpty())
                        break;
                    item = shared->queue.takeFirst();
                }
                if (!item->thumb().isNull())
                    continue;
                item->createThumb(size);
                QMetaObject::invokeMethod(
                    this, [this, item] { finished(item); }, Qt::QueuedConnection);
            }
            if (--shared->running == 0 && !shared->cancel)
                QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
        });
    }

    QTimer timer;
    timer.setInterval(250);
    connect(&timer, &QTimer::timeout, dialog, [shared, total, dialog] {
        int left;
        {
            QMutexLocker lock(&shared->mutex);
            left = shared->queue.size();
        }
        // Items a worker is making count as done.
        dialog->progress(total - left, total);
    });
    const auto cancelled
        = connect(dialog->ui.btnCancel, &QPushButton::clicked, dialog, [shared, dialog] {
              shared->cancel = true;
              dialog->reject();
          });
    dialog->ui.lblStep->setText(tr("Loading image thumbnails"));
    dialog->progress(0, total);
    timer.start();
    const int result = dialog->exec();
    timer.stop();
    disconnect(cancelled);
    if (result != QDialog::Accepted)
        shared->cancel = true;
    pool.waitForDone();
    return !shared->cancel;
}

} // namespace Lumarail
