#pragma once

#include "core/imageitem.h"

#include <QObject>
#include <QString>
#include <QVariant>

class QItemSelectionModel;
class QUndoStack;

namespace Lumarail {

class Gallery;
class ImageListModel;

// What the window's panels share: the open project, the selection over its image list, the
// file it came from and the undo history of its changes. Owned by the main window; lives on the
// interface thread. The undo stack's clean state and the project's modified flag are kept equal
// here, so a panel only has to push its commands.
class ProjectContext final : public QObject
{
    Q_OBJECT

public:
    explicit ProjectContext(QObject *parent = nullptr);
    ~ProjectContext() override;

    Gallery *gallery() const { return m_gallery; }
    ImageListModel *images() const;
    QItemSelectionModel *selection() const { return m_selection; }
    QUndoStack *undoStack() const { return m_undo; }

    QString currentFile() const { return m_currentFile; }
    void setCurrentFile(const QString &path);
    bool isModified() const;

    // The selected items in list order, and the selected rows ascending.
    QList<ImageItemPtr> selectedItems() const;
    QList<int> selectedRows() const;
    // Selects exactly these items (those still in the list); the first becomes current.
    void selectItems(const QList<ImageItemPtr> &items);

    // A change of one project setting, undoable; nothing happens when the value is the same.
    void setProperty(const QString &key, const QVariant &value, const QString &text = QString());

    // A fresh project with the defaults, no file and no history.
    void reset();
    // Reads a project file. On failure the project is reset and errorString() says why.
    bool load(const QString &path);
    // Writes the project; on success the history becomes clean and the file is current. On
    // failure nothing else changes (the project stays modified) and errorString() says why.
    bool save(const QString &path);
    QString errorString() const { return m_errorString; }

signals:
    void currentFileChanged(const QString &path);
    void modifiedChanged(bool modified);
    // The project was replaced as a whole (new or opened).
    void projectReset();

private:
    void cleanChanged(bool clean);

    Gallery *m_gallery;
    QItemSelectionModel *m_selection;
    QUndoStack *m_undo;
    QString m_currentFile;
    QString m_errorString;
};

} // namespace Lumarail
