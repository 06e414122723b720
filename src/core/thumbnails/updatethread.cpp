#include "core/thumbnails/updatethread.h"

#include "core/thumbnails/processlist.h"

namespace Lumarail {

UpdateThread::UpdateThread(QObject *parent)
    : QThread(parent)
{}

void UpdateThread::startWork()
{
    m_stop.store(false);
    start();
}

void UpdateThread::run()
{
    if (!m_context)
        return;
    for (;;) {
        const ImageItemPtr item = m_context->getItem();
        // An item taken just as the stop comes is dropped: it stays without a thumbnail and
        // the next scan of the list queues it again.
        if (!item || m_stop.load())
            break;
        if (!item->thumb().isNull())
            continue;
        item->createThumb(m_size);
        m_context->itemProcessed(item);
    }
}

} // namespace Lumarail
