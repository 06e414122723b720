#pragma once

#include "core/imageitem.h"
#include "core/rotate.h"

#include <QList>
#include <QUndoCommand>
#include <QVariant>

#include <functional>

namespace Lumarail {

class Gallery;
class ImageListModel;

// The undoable changes of a project. Items are held by shared pointer and found again by
// identity, so a command still applies after other commands moved them.

class SetPropertyCommand final : public QUndoCommand
{
public:
    SetPropertyCommand(Gallery *gallery, const QString &key, const QVariant &value,
        const QString &text = QString());
    void undo() override;
    void redo() override;

private:
    Gallery *m_gallery;
    QString m_key;
    QVariant m_old;
    QVariant m_new;
    bool m_hadOld;
};

class AddImagesCommand final : public QUndoCommand
{
public:
    // added runs after every redo with the items that are in the list again.
    AddImagesCommand(ImageListModel *model, const QList<ImageItemPtr> &items,
        std::function<void(const QList<ImageItemPtr> &)> added = {});
    void undo() override;
    void redo() override;

private:
    ImageListModel *m_model;
    QList<ImageItemPtr> m_items;
    std::function<void(const QList<ImageItemPtr> &)> m_added;
};

class RemoveImagesCommand final : public QUndoCommand
{
public:
    RemoveImagesCommand(ImageListModel *model, const QList<int> &rows);
    void undo() override;
    void redo() override;
    QList<ImageItemPtr> items() const;

private:
    ImageListModel *m_model;
    QList<QPair<int, ImageItemPtr>> m_removed; // ascending rows
};

// A new order of the whole list (drag, keyboard move). The first redo is skipped when the
// caller already applied the order.
class ReorderCommand final : public QUndoCommand
{
public:
    ReorderCommand(ImageListModel *model, const QList<ImageItemPtr> &before,
        const QList<ImageItemPtr> &after, bool alreadyApplied);
    void undo() override;
    void redo() override;

private:
    ImageListModel *m_model;
    QList<ImageItemPtr> m_before;
    QList<ImageItemPtr> m_after;
    bool m_skipRedo;
};

class RotateCommand final : public QUndoCommand
{
public:
    RotateCommand(ImageListModel *model, const QList<ImageItemPtr> &items, bool clockwise);
    void undo() override;
    void redo() override;

private:
    void turn(bool clockwise);

    ImageListModel *m_model;
    QList<ImageItemPtr> m_items;
    bool m_clockwise;
};

// A text of one slide: column 0 title, 1 description, 2 link, 3 link target.
class EditTextCommand final : public QUndoCommand
{
public:
    EditTextCommand(ImageListModel *model, const ImageItemPtr &item, int column,
        const QString &oldText, const QString &newText);
    void undo() override;
    void redo() override;

private:
    void apply(const QString &text);

    ImageListModel *m_model;
    ImageItemPtr m_item;
    int m_column;
    QString m_old;
    QString m_new;
};

// The point of one slide's picture that crops keep in view.
class FocusCommand final : public QUndoCommand
{
public:
    FocusCommand(ImageListModel *model, const ImageItemPtr &item, const QPointF &point);
    void undo() override;
    void redo() override;

private:
    void apply(const QPointF &point);

    ImageListModel *m_model;
    ImageItemPtr m_item;
    QPointF m_old;
    QPointF m_new;
};

} // namespace Lumarail
