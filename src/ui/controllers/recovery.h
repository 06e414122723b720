#pragma once

#include <QLockFile>
#include <QObject>
#include <QTimer>

#include <memory>

namespace Lumarail {

class ProjectContext;

// Crash recovery: a few seconds after changes settle, a modified project is written to a
// recovery file in the user's data folder; a clean save, a new project or an orderly close
// removes it. Each running program owns its file through a lock, so a second window never
// offers the live file of the first; a file whose lock is stale was left by a crash.
class Recovery final : public QObject
{
    Q_OBJECT

public:
    explicit Recovery(ProjectContext *context, QObject *parent = nullptr);
    ~Recovery() override;

    void setDelay(int milliseconds) { m_timer.setInterval(milliseconds); }
    QString folder() const;
    QString file() const { return m_file; }

    // A recovery file left by a program that did not end properly, or empty. Claims it.
    QString findOrphan();
    // The project file the orphan was a copy of (empty for a never-saved project).
    static QString originalPath(const QString &recoveryFile);
    // Deletes the orphan found last, with its notes and lock (after it was restored or
    // declined).
    void discardOrphan();

    // Writes the recovery file now when the project is modified, removes it when not.
    bool writeNow();
    void remove();

private:
    void changed();

    ProjectContext *m_context;
    QTimer m_timer;
    QString m_file;
    std::unique_ptr<QLockFile> m_lock;
    QString m_orphan;
    std::unique_ptr<QLockFile> m_orphanLock;
};

} // namespace Lumarail
