#include "core/thumbnails/updatethread.h"

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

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
#ifdef Q_OS_LINUX
    // Background work: on a machine with few cores, decoding must not take the processor from
    // the interface thread while the user scrolls or types. (Qt's thread priorities do nothing
    // under Linux's normal scheduling; a higher nice value of this thread alone does.)
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10);
#endif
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
