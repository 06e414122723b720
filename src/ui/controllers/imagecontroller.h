#pragma once

#include "core/imageitem.h"

#include <QModelIndexList>
#include <QObject>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace Lumarail {

struct AppSettings;
class ProjectContext;
class Prompter;
class Thumbnails;

// Adding, deleting, rotating, reordering and captioning slides. Every change goes onto the
// project's undo stack.
class ImageController final : public QObject
{
    Q_OBJECT

public:
    // What one drop onto the window asks for, in the order it is carried out: folders are
    // added, then either the project file opens (the pictures are dropped) or the pictures
    // are added.
    struct DropPlan
    {
        QStringList folders;
        QStringList images;
        QString project;
    };
    static DropPlan planDrop(const QList<QUrl> &urls, const QStringList &patterns);

    // What a folder holds for the list: its pictures (sorted by name, without regard to case,
    // a folder's own pictures before those of its sub-folders) and the files it passed over.
    struct FolderScan
    {
        QStringList images;
        QStringList skipped;
    };
    static FolderScan scanFolder(
        const QString &folder, const QStringList &patterns, bool recursive);

    ImageController(ProjectContext *context, AppSettings *settings, Thumbnails *thumbnails,
        Prompter *prompter, QWidget *window);

    QStringList patterns() const { return m_patterns; }

    void addImages();
    void addImagesFolder();
    // Adds the files not yet in the list as one undoable step; returns how many were added.
    int addImages(const QStringList &paths);
    int addImagesFromPath(const QString &folder);
    void deleteSelected();
    // The point of the slide in the row that crops keep in view (fractions of the picture).
    void setFocusPoint(int row, const QPointF &point);
    void rotateCW() { rotate(true); }
    void rotateCCW() { rotate(false); }
    // Moves the selected slides one place towards the start (-1) or the end (+1).
    void moveSelected(int delta);
    // Puts these rows, in list order, before the given row (invalid: at the end).
    void moveRows(const QModelIndexList &rows, const QModelIndex &before);
    void editText(const QModelIndex &index, const QString &text);

signals:
    void imagesAdded();

private:
    void rotate(bool clockwise);

    ProjectContext *m_context;
    AppSettings *m_settings;
    Thumbnails *m_thumbnails;
    Prompter *m_prompter;
    QWidget *m_window;
    QStringList m_patterns;
};

} // namespace Lumarail
