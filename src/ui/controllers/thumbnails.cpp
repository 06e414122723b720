/*
 * Stands between the window and UpdateThreadContext. Queue operations pass straight to the
 * context, start creates and runs its threads only when something is queued, and each
 * thumbnailReady result updates m_broken, the set of items whose attempt left no thumbnail.
 * completeMissing is separate: it runs a LoadThumbsThread over the items without thumbnails inside
 * the dialog's exec loop, then updates m_broken and the model for each of them.
 */
#include "ui/controllers/thumbnails.h"

#include "core/imagelistmodel.h"
#include "core/thumbnails/loadthumbsthread.h"
#include "ui/dialogs/progressdlg.h"

#include <QPushButton>

namespace Lumarail {

Thumbnails::Thumbnails(ImageListModel *model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
    m_queue.setModel(model);
    connect(&m_queue, &UpdateThreadContext::thumbnailReady, this, &Thumbnails::finished);
    connect(&m_queue, &UpdateThreadContext::idle, this, &Thumbnails::idle);
}

Thumbnails::~Thumbnails()
{
    // Stops the workers before the queue member is destroyed.
    stop();
}

void Thumbnails::enqueue(const QList<ImageItemPtr> &items)
{
    m_queue.enqueue(items);
    start();
}

void Thumbnails::replaceQueue(const QList<ImageItemPtr> &items)
{
    m_queue.clearUpdates();
    enqueue(items);
}

void Thumbnails::prioritise(const QList<ImageItemPtr> &items)
{
    m_queue.prioritize(items);
}

void Thumbnails::clear()
{
    m_queue.clearUpdates();
}

void Thumbnails::stop()
{
    m_queue.stopThreads();
}

void Thumbnails::start()
{
    // With nothing queued, no threads are created.
    if (m_queue.queuedCount() == 0)
        return;
    m_queue.createThreads(m_size, m_workerCount);
    m_queue.runThreads();
}

int Thumbnails::pending() const
{
    return m_queue.queuedCount();
}

bool Thumbnails::isIdle() const
{
    return m_queue.queuedCount() == 0 && !m_queue.isRunning();
}

bool Thumbnails::isBroken(const ImageItem *item) const
{
    // An item counts as broken only while it still has no thumbnail, so a later success clears it
    // even before finished() runs.
    return item && m_broken.contains(item) && item->thumb().isNull();
}

void Thumbnails::finished(const ImageItemPtr &item)
{
    // Keyed by the raw pointer; a thumbnail made later removes the item from the set.
    if (item->thumb().isNull())
        m_broken.insert(item.data());
    else
        m_broken.remove(item.data());
}

bool Thumbnails::completeMissing(const QList<ImageItemPtr> &items, ProgressDlg *dialog)
{
    QList<ImageItemPtr> work;
    for (const ImageItemPtr &item : items) {
        // Null items, and items that already have a thumbnail, are left out.
        if (item && item->thumb().isNull())
            work.append(item);
    }
    if (work.isEmpty())
        return true;

    LoadThumbsThread loader(work, m_size);
    connect(&loader, &LoadThumbsThread::progress, dialog, &ProgressDlg::progress);
    // The loader's end closes the dialog, which ends exec() below.
    connect(&loader, &QThread::finished, dialog, &QDialog::accept);
    const auto cancel = connect(
        dialog->ui.btnCancel, &QPushButton::clicked, dialog, [&loader] { loader.cancel(); });
    dialog->ui.lblStep->setText(tr("Loading image thumbnails"));
    dialog->progress(0, work.size());
    loader.start();
    dialog->exec();
    disconnect(cancel);
    // After a cancel, or when the dialog closes some other way, the loader is waited for before it
    // is destroyed.
    if (loader.isRunning()) {
        loader.cancel();
        loader.wait();
    }
    // The loader reports to nobody while it runs; the list learns of the results now.
    for (const ImageItemPtr &item : qAsConst(work)) {
        finished(item);
        m_model->itemChanged(item);
    }
    // A loader result of 0 is reported as a cancel.
    return loader.result() != 0;
}

} // namespace Lumarail
