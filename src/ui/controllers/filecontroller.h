#pragma once

#include <QObject>
#include <QStringList>

class QWidget;

namespace Lumarail {

struct AppSettings;
class ProjectContext;
class Prompter;
class Thumbnails;

// New, open, save, save as, the recent list and the question before the open project is
// discarded. Acts on the shared project context; asks through the prompter.
class FileController final : public QObject
{
    Q_OBJECT

public:
    static QString suffix() { return QStringLiteral("lumrp"); }
    static QString filter();

    FileController(ProjectContext *context, AppSettings *settings, Thumbnails *thumbnails,
        Prompter *prompter, QWidget *window);

    bool newGallery();
    // Asks for a file, then closeQuery, then opens it.
    void loadGallery();
    bool loadGallery(const QString &path);
    bool saveGallery();
    bool saveAsGallery();
    // True when the open project may be discarded: it is unmodified, or the user saved it or
    // chose not to. A save that fails or is cancelled keeps the project.
    bool closeQuery();
    void openRecent(const QString &path);

    QStringList recentFiles() const;

signals:
    // Before the project is written or discarded: panels with pending edits commit them.
    void aboutToSave();
    void recentFilesChanged();
    void projectOpened();

private:
    void addRecent(const QString &path);

    ProjectContext *m_context;
    AppSettings *m_settings;
    Thumbnails *m_thumbnails;
    Prompter *m_prompter;
    QWidget *m_window;
};

} // namespace Lumarail
