#pragma once

#include <QSize>
#include <QThread>

#include <atomic>

namespace Lumarail {

class ProcessList;

// One thumbnail worker: takes items from its ProcessList until the list runs dry or it is
// asked to stop, and makes each missing thumbnail as a QImage on its own thread.
class UpdateThread final : public QThread
{
    Q_OBJECT

public:
    explicit UpdateThread(QObject *parent = nullptr);

    void setContext(ProcessList *context) { m_context = context; }
    ProcessList *context() const { return m_context; }
    void setThumbnailSize(const QSize &size) { m_size = size; }
    QSize thumbnailSize() const { return m_size; }

    // Clears the stop flag, then starts the thread if it is not running. Clearing it here and
    // not in run() means a stop requested right after the start is never lost.
    void startWork();
    // Asks the worker to finish after the thumbnail it is making; does not wait.
    void requestStop() { m_stop.store(true); }
    bool stopRequested() const { return m_stop.load(); }

protected:
    void run() override;

private:
    ProcessList *m_context = nullptr;
    std::atomic_bool m_stop { false };
    QSize m_size { -1, -1 };
};

} // namespace Lumarail
