#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace Lumarail {

struct AppSettings;
class GalleryExport;
class ProgressDlg;
class ProjectContext;
class Prompter;
class Thumbnails;

// "Save HTML" and "Publish": completes the missing thumbnails, runs one export of the project
// under a modal progress dialog with cancel, reports a failure and opens the result.
class PublishController final : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { NothingToDo, Unavailable, Cancelled, Failed, Succeeded };

    PublishController(ProjectContext *context, AppSettings *settings, Thumbnails *thumbnails,
        Prompter *prompter, QWidget *window);

    // Asks for the page file and publishes into its folder.
    Outcome saveHtml();
    // Publishes with the project's own publishing method and destination.
    Outcome publish();
    // The properties dialog's result: 2 means "publish".
    Outcome propDlgFinished(int result);

    // Called with each new progress dialog before it is shown (tests drive it from here).
    void setDialogHook(std::function<void(ProgressDlg *)> hook) { m_dialogHook = std::move(hook); }
    // Export worker threads for pictures; 0 is one per processor thread.
    void setRenderThreads(int threads) { m_renderThreads = threads; }
    QString lastError() const { return m_lastError; }

signals:
    // After every run, successful or not (the window refreshes what the run may have changed).
    void runFinished();

private:
    Outcome run();

    ProjectContext *m_context;
    AppSettings *m_settings;
    Thumbnails *m_thumbnails;
    Prompter *m_prompter;
    QWidget *m_window;
    std::function<void(ProgressDlg *)> m_dialogHook;
    int m_renderThreads = 0;
    QString m_lastError;
};

} // namespace Lumarail
