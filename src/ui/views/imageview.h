#pragma once

#include <QListView>
#include <QPersistentModelIndex>

#include <functional>

namespace Lumarail {

class ImageListModel;

// The thumbnail list of the project's slides. It reorders slides by dragging them to an
// insertion point that it computes and paints itself, and reports the item at its top-left
// corner after every scroll so that the visible thumbnails are made first.
class ImageView : public QListView
{
    Q_OBJECT

public:
    // Where dragged rows go: the rows and the row they are put before (invalid: the end).
    using MoveHandler = std::function<void(const QModelIndexList &rows, const QModelIndex &before)>;

    explicit ImageView(QWidget *parent = nullptr);

    void setModel(ImageListModel *model);
    // By default a drop moves the rows in the model itself; the window routes it through its
    // undo history instead.
    void setMoveHandler(MoveHandler handler) { m_moveHandler = std::move(handler); }

    // The insertion mark for a point in viewport coordinates; also stores the insert index.
    QRect findInsertionPoint(const QPoint &point);
    QModelIndex insertIndex() const { return m_insertIndex; }
    QRect insertMark() const { return m_insertMark; }
    QModelIndex topIndex() const { return m_topIndex; }

signals:
    void topItemChanged(const QModelIndex &index);

protected:
    void scrollContentsBy(int dx, int dy) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void moveRows(const QModelIndexList &rows, const QModelIndex &before);

    QPersistentModelIndex m_topIndex;
    QPersistentModelIndex m_insertIndex;
    QRect m_insertMark;
    MoveHandler m_moveHandler;
};

} // namespace Lumarail
