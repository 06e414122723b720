/*
 * Holds the undo commands for the project's edits. Each command keeps what it needs to go both
 * ways: the old and new value, the removed rows with their items, the order before and after, or
 * the turn direction. They change the Gallery or the ImageListModel directly, and their texts are
 * translated in the "UndoCommands" context. Commands that look items up by pointer skip items no
 * longer in the model.
 */
#include "ui/controllers/undocommands.h"

#include "core/gallery.h"
#include "core/imagelistmodel.h"

#include <QCoreApplication>

#include <algorithm>

namespace Lumarail {

namespace {

QString trText(const char *text)
{
    return QCoreApplication::translate("UndoCommands", text);
}

} // namespace

// Without a text, the command is named "Change" followed by the key.
SetPropertyCommand::SetPropertyCommand(
    Gallery *gallery, const QString &key, const QVariant &value, const QString &text)
    : QUndoCommand(text.isEmpty() ? trText("Change %1").arg(key) : text)
    , m_gallery(gallery)
    , m_key(key)
    , m_old(gallery->settings().value(key))
    , m_new(value)
    , m_hadOld(gallery->settings().contains(key))
{}

void SetPropertyCommand::undo()
{
    // m_hadOld tells a stored value from an absent key, so undo removes a key the command added.
    if (m_hadOld)
        m_gallery->setProperty(m_key, m_old);
    else
        m_gallery->settings().remove(m_key);
}

void SetPropertyCommand::redo()
{
    // A null value removes the key (the project then uses what it does without it).
    if (m_new.isNull()) {
        // The project is marked modified only when a key was actually removed.
        if (m_gallery->settings().remove(m_key) > 0)
            m_gallery->setModified(true);
        return;
    }
    m_gallery->setProperty(m_key, m_new);
}

AddImagesCommand::AddImagesCommand(ImageListModel *model, const QList<ImageItemPtr> &items,
    std::function<void(const QList<ImageItemPtr> &)> added)
    : m_model(model)
    , m_items(items)
    , m_added(std::move(added))
{
    setText(items.size() == 1 ? trText("Add image") : trText("Add %1 images").arg(items.size()));
}

void AddImagesCommand::undo()
{
    QList<int> rows;
    for (const ImageItemPtr &item : qAsConst(m_items)) {
        // Looked up by pointer; items no longer in the model are skipped.
        const int row = m_model->items().indexOf(item);
        if (row >= 0)
            rows.append(row);
    }
    // Rows are removed from the highest down so the lower rows keep their numbers; for rows 2 and
    // 5, row 5 goes first.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : qAsConst(rows))
        m_model->removeRows(row, 1);
}

void AddImagesCommand::redo()
{
    for (const ImageItemPtr &item : qAsConst(m_items))
        m_model->insert(item);
    // The callback receives the items after every insertion, redos included.
    if (m_added)
        m_added(m_items);
}

RemoveImagesCommand::RemoveImagesCommand(ImageListModel *model, const QList<int> &rows)
    : m_model(model)
{
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    // Sorted and made unique; for example, rows {4, 2, 4, 9} in a model of 5 keep 2 and 4, because
    // 9 is out of range.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (int row : qAsConst(sorted)) {
        if (row >= 0 && row < model->count())
            m_removed.append(qMakePair(row, model->item(row)));
    }
    setText(m_removed.size() == 1 ? trText("Delete image")
                                  : trText("Delete %1 images").arg(m_removed.size()));
}

QList<ImageItemPtr> RemoveImagesCommand::items() const
{
    QList<ImageItemPtr> items;
    for (const auto &entry : m_removed)
        items.append(entry.second);
    return items;
}

void RemoveImagesCommand::undo()
{
    // Ascending, so every item lands on the row it had.
    for (const auto &entry : qAsConst(m_removed))
        m_model->insertAt(entry.first, entry.second);
}

void RemoveImagesCommand::redo()
{
    // Runs of adjacent rows go in one removal each, the highest run first, so the rows still to
    // remove keep their numbers.
    int i = m_removed.size() - 1;
    while (i >= 0) {
        const int last = m_removed.at(i).first;
        int first = last;
        while (i > 0 && m_removed.at(i - 1).first == first - 1) {
            --i;
            first = m_removed.at(i).first;
        }
        m_model->removeRows(first, last - first + 1);
        --i;
    }
}

ReorderCommand::ReorderCommand(ImageListModel *model, const QList<ImageItemPtr> &before,
    const QList<ImageItemPtr> &after, bool alreadyApplied)
    : QUndoCommand(trText("Move images"))
    , m_model(model)
    , m_before(before)
    , m_after(after)
    , m_skipRedo(alreadyApplied)
{}

void ReorderCommand::undo()
{
    m_model->setOrder(m_before);
}

void ReorderCommand::redo()
{
    // QUndoStack::push calls redo at once; when the model already shows the new order, that first
    // call is skipped, and later redos apply it.
    if (m_skipRedo) {
        m_skipRedo = false;
        return;
    }
    m_model->setOrder(m_after);
}

RotateCommand::RotateCommand(
    ImageListModel *model, const QList<ImageItemPtr> &items, bool clockwise)
    : QUndoCommand(clockwise ? trText("Rotate right") : trText("Rotate left"))
    , m_model(model)
    , m_items(items)
    , m_clockwise(clockwise)
{}

void RotateCommand::turn(bool clockwise)
{
    for (const ImageItemPtr &item : qAsConst(m_items)) {
        // Each item turns by one step, and undo turns it one step back the other way.
        Rotate rotation = item->rotation();
        if (clockwise)
            rotation.rotateCW(1);
        else
            rotation.rotateCCW(1);
        item->setRotate(rotation);
        m_model->itemChanged(item);
    }
}

void RotateCommand::undo()
{
    turn(!m_clockwise);
}

void RotateCommand::redo()
{
    turn(m_clockwise);
}

EditTextCommand::EditTextCommand(ImageListModel *model, const ImageItemPtr &item, int column,
    const QString &oldText, const QString &newText)
    : m_model(model)
    , m_item(item)
    , m_column(column)
    , m_old(oldText)
    , m_new(newText)
{
    static const char *const names[]
        = { "Edit title", "Edit description", "Edit link", "Edit link target" };
    // Out-of-range columns are clamped, so below 0 reads "Edit title" and above 3 reads "Edit link
    // target".
    setText(trText(names[qBound(0, column, 3)]));
}

void EditTextCommand::apply(const QString &text)
{
    // The row is looked up on every apply, because the item may have moved since the edit.
    const int row = m_model->items().indexOf(m_item);
    if (row >= 0)
        m_model->setData(m_model->index(row, m_column), text, Qt::EditRole);
}

void EditTextCommand::undo()
{
    apply(m_old);
}

void EditTextCommand::redo()
{
    apply(m_new);
}

FocusCommand::FocusCommand(ImageListModel *model, const ImageItemPtr &item, const QPointF &point)
    : QUndoCommand(trText("Set focal point"))
    , m_model(model)
    , m_item(item)
    , m_old(item->focus())
    , m_new(point)
{}

void FocusCommand::apply(const QPointF &point)
{
    m_item->setFocus(point);
    m_model->itemChanged(m_item);
}

void FocusCommand::undo()
{
    apply(m_old);
}

void FocusCommand::redo()
{
    apply(m_new);
}

} // namespace Lumarail
