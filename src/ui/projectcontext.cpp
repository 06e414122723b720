/*
 * Holds the open gallery, a selection model over its image list and an undo stack, and keeps the
 * stack's clean state and the gallery's modified flag equal through cleanChanged. Setting changes
 * go through setProperty as undoable commands. reset, load and save each leave the history clean,
 * the project unmodified and the current file updated; reset and a successful load also emit
 * projectReset. The selection helpers translate between model rows and item pointers.
 */
#include "ui/projectcontext.h"

#include "core/gallery.h"
#include "ui/controllers/undocommands.h"

#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QUndoStack>

#include <algorithm>

namespace Lumarail {

// The selection model is built over the gallery's own image list, so m_gallery must already exist;
// the member order in the header gives that.
ProjectContext::ProjectContext(QObject *parent)
    : QObject(parent)
    , m_gallery(new Gallery(this))
    , m_selection(new QItemSelectionModel(&m_gallery->images(), this))
    , m_undo(new QUndoStack(this))
{
    // Undoing or redoing to the clean index, or moving away from it, reaches the gallery's
    // modified flag through cleanChanged.
    connect(m_undo, &QUndoStack::cleanChanged, this, &ProjectContext::cleanChanged);
    // The gallery's own modified notifications are relayed, so panels only need to watch the
    // context.
    connect(m_gallery, &Gallery::modifiedChanged, this, &ProjectContext::modifiedChanged);
}

ProjectContext::~ProjectContext()
{
    // The commands hold items of the list; drop them before the list goes. Quietly: whoever
    // listens to the stack may be half torn down already (the window owns this context).
    const QSignalBlocker quiet(m_undo);
    m_undo->clear();
}

ImageListModel *ProjectContext::images() const
{
    return &m_gallery->images();
}

void ProjectContext::cleanChanged(bool clean)
{
    // Undoing back to the saved state makes the project unmodified again, and any step away
    // from it modified.
    m_gallery->setModified(!clean);
}

bool ProjectContext::isModified() const
{
    return m_gallery->isModified();
}

void ProjectContext::setCurrentFile(const QString &path)
{
    if (m_currentFile == path)
        return;
    m_currentFile = path;
    emit currentFileChanged(path);
}

QList<int> ProjectContext::selectedRows() const
{
    QList<int> rows;
    // selectedIndexes gives one index per selected cell. Only column 0 counts, and duplicates are
    // skipped, so indexes (2,0), (0,0), (2,1) give [0, 2] after the sort.
    for (const QModelIndex &index : m_selection->selectedIndexes()) {
        if (index.column() == 0 && !rows.contains(index.row()))
            rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

QList<ImageItemPtr> ProjectContext::selectedItems() const
{
    QList<ImageItemPtr> items;
    // The items follow ascending row order because selectedRows sorts.
    for (int row : selectedRows())
        items.append(images()->item(row));
    return items;
}

void ProjectContext::selectItems(const QList<ImageItemPtr> &items)
{
    QItemSelection selection;
    QModelIndex first;
    for (const ImageItemPtr &item : items) {
        // An item that is no longer in the list gives -1 and is skipped.
        const int row = images()->items().indexOf(item);
        if (row < 0)
            continue;
        const QModelIndex index = images()->index(row, 0);
        selection.select(index, index);
        if (!first.isValid())
            first = index;
    }
    // ClearAndSelect drops the previous selection, so an empty or all-stale list leaves nothing
    // selected. NoUpdate moves the current index without changing the selection just made.
    m_selection->select(selection, QItemSelectionModel::ClearAndSelect);
    if (first.isValid())
        m_selection->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
}

void ProjectContext::setProperty(const QString &key, const QVariant &value, const QString &text)
{
    // An equal value pushes no command, so the history and the modified flag stay as they were.
    if (m_gallery->getProperty(key) == value)
        return;
    m_undo->push(new SetPropertyCommand(m_gallery, key, value, text));
}

void ProjectContext::reset()
{
    // The history is cleared before the gallery is reset, so no command still refers to replaced
    // items. The modified flag is also cleared directly, so it ends up false whether or not the
    // stack's clean state changed.
    m_undo->clear();
    m_selection->clear();
    m_gallery->reset();
    m_undo->setClean();
    m_gallery->setModified(false);
    setCurrentFile(QString());
    emit projectReset();
}

bool ProjectContext::load(const QString &path)
{
    m_undo->clear();
    m_selection->clear();
    // On failure the gallery's message is kept, or a generic one is used. reset() does not touch
    // m_errorString, so the message survives it.
    if (!m_gallery->load(path)) {
        m_errorString = m_gallery->errorString();
        if (m_errorString.isEmpty())
            m_errorString = tr("%1 could not be opened as a project.").arg(path);
        reset();
        return false;
    }
    m_errorString.clear();
    m_undo->setClean();
    m_gallery->setModified(false);
    setCurrentFile(path);
    emit projectReset();
    return true;
}

bool ProjectContext::save(const QString &path)
{
    // A failed write leaves the history, the modified flag and the current file untouched.
    if (!m_gallery->save(path)) {
        m_errorString = m_gallery->errorString();
        return false;
    }
    m_errorString.clear();
    m_undo->setClean();
    m_gallery->setModified(false);
    setCurrentFile(path);
    return true;
}

} // namespace Lumarail
