#pragma once

#include "core/imageitem.h"
#include "core/thumbnails/updatethreadcontext.h"

#include <QObject>
#include <QSet>
#include <QSize>

namespace Lumarail {

class ImageListModel;
class ProgressDlg;

// The window's side of the thumbnail workers: it queues the slides that lack a list thumbnail,
// lets the visible ones go first, stops the workers around a publish run and completes the
// missing thumbnails under a progress dialog. Pictures are decoded on worker threads only;
// finished items reach the list model on the interface thread.
class Thumbnails final : public QObject
{
    Q_OBJECT

public:
    explicit Thumbnails(ImageListModel *model, QObject *parent = nullptr);
    ~Thumbnails() override;

    // The size thumbnails are made at; fixed once the first work was queued.
    void setThumbnailSize(const QSize &size) { m_size = size; }
    QSize thumbnailSize() const { return m_size; }
    // Workers of the background pool; 0 is one per processor thread.
    void setWorkerCount(int count) { m_workerCount = count; }

    // Appends the items that still lack a thumbnail and starts the workers.
    void enqueue(const QList<ImageItemPtr> &items);
    // The queue becomes these items (those without a thumbnail), in this order.
    void replaceQueue(const QList<ImageItemPtr> &items);
    // Moves these queued items to the front, in the given order.
    void prioritise(const QList<ImageItemPtr> &items);
    void clear();
    // Asks the workers to stop and waits for them; queued items stay queued.
    void stop();
    // Starts the workers again if anything is queued.
    void start();

    int pending() const;
    // Nothing queued and no worker busy.
    bool isIdle() const;
    // The worker tried this picture and could not make a thumbnail from it.
    bool isBroken(const ImageItem *item) const;

    // Makes the missing thumbnails of these items under the dialog, which shows progress and
    // can cancel. False when cancelled.
    bool completeMissing(const QList<ImageItemPtr> &items, ProgressDlg *dialog);

signals:
    void idle();

private:
    void finished(const ImageItemPtr &item);

    ImageListModel *m_model;
    UpdateThreadContext m_queue;
    QSize m_size { 100, 100 };
    int m_workerCount = 0;
    QSet<const ImageItem *> m_broken;
};

} // namespace Lumarail
