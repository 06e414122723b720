/*
 * Lays out the slides in icon mode as 100-pixel thumbnails on a 120-pixel grid and replaces the
 * stock drop handling with its own. During a drag from the view itself, findInsertionPoint turns
 * the pointer into an insert index and a one-pixel-wide mark that paintEvent draws. The drop then
 * moves the selected rows before that index, through the move handler if one is set and otherwise
 * through ImageListModel::move. Each scroll that brings a different item to the top-left corner is
 * announced through topItemChanged.
 */
#include "ui/views/imageview.h"

#include "core/imagelistmodel.h"

#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QPainter>
#include <QStyleOption>

namespace Lumarail {

ImageView::ImageView(QWidget *parent)
    : QListView(parent)
{
    // Hover delivers State_MouseOver to the delegate, and mouse tracking feeds button-less moves
    // to mouseMoveEvent for the cursor change.
    viewport()->setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    // The slide list: one column of square thumbnails that the user reorders by dragging.
    setAccessibleName(tr("Slides"));
    setAccessibleDescription(
        tr("The pictures of the slider in order. Ctrl+Shift+Left and Right move the selected "
           "pictures, Delete removes them, F2 edits the title."));
    setFrameShape(QFrame::NoFrame);
    setDragEnabled(true);
    // The stock drop indicator is off because paintEvent draws this view's own mark.
    setDropIndicatorShown(false);
    setDragDropOverwriteMode(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setIconSize(QSize(100, 100));
    setTextElideMode(Qt::ElideNone);
    setMovement(QListView::Free);
    setResizeMode(QListView::Adjust);
    setSpacing(6);
    setGridSize(QSize(120, 120));
    setViewMode(QListView::IconMode);
    setUniformItemSizes(true);
    setWordWrap(true);
    setSelectionRectVisible(true);
    // One column of thumbnails: a horizontal bar would only take room from it.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ImageView::setModel(ImageListModel *model)
{
    QListView::setModel(model);
}

QRect ImageView::findInsertionPoint(const QPoint &point)
{
    QAbstractItemModel *itemModel = model();
    const QModelIndex at = indexAt(point);
    QModelIndex markItem;
    bool rightEdge = false;
    if (at.isValid()) {
        const QRect r = visualRect(at);
        // Over the right half of an item the rows go after it: for an item spanning x 0 to 119, x
        // 70 lands after it and x 40 before it. After the last row the index is invalid, which
        // means the end.
        if (point.x() > (r.left() + r.right()) / 2) {
            m_insertIndex = itemModel->index(at.row() + 1, 0);
            markItem = at;
            rightEdge = true;
        } else {
            m_insertIndex = at;
            markItem = at;
        }
    } else {
        // Over empty space: the first item after the pointer in reading order.
        QModelIndex j = indexAt(QPoint(0, 0));
        while (j.isValid()) {
            const QRect r = visualRect(j);
            // The walk stops at the first item that starts below the pointer, or whose line the
            // pointer is in and that ends to its right.
            if (point.y() < r.top() || (point.y() < r.bottom() && point.x() < r.right()))
                break;
            j = itemModel->index(j.row() + 1, 0);
        }
        m_insertIndex = j;
        // With no such item the rows go to the end and the mark follows the last row; before the
        // first row, before is -1, so the mark item is invalid and no mark is drawn.
        const int before = j.isValid() ? j.row() - 1 : itemModel->rowCount() - 1;
        markItem = itemModel->index(before, 0);
        rightEdge = true;
    }
    QRect mark;
    if (markItem.isValid()) {
        mark = visualRect(markItem);
        // The mark collapses to the item's right or left edge, giving a rect one pixel wide.
        if (rightEdge)
            mark.setLeft(mark.right());
        else
            mark.setRight(mark.left());
    }
    m_insertMark = mark;
    return mark;
}

void ImageView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    const QModelIndex top = indexAt(QPoint(0, 0));
    // The signal fires only when the top item changes, not on every scroll step within one item.
    if (top.isValid() && top != QModelIndex(m_topIndex)) {
        m_topIndex = top;
        emit topItemChanged(top);
    }
}

void ImageView::dragMoveEvent(QDragMoveEvent *event)
{
    QListView::dragMoveEvent(event);
    // Only drags that start in this view get a mark; outside drags are left to the base class.
    if (event->source() == this) {
        findInsertionPoint(event->pos());
        viewport()->update();
    }
}

void ImageView::dragLeaveEvent(QDragLeaveEvent *event)
{
    QListView::dragLeaveEvent(event);
    m_insertMark = QRect();
    viewport()->update();
}

void ImageView::moveRows(const QModelIndexList &rows, const QModelIndex &before)
{
    // A handler takes over completely, and the model is not touched here.
    if (m_moveHandler) {
        m_moveHandler(rows, before);
        return;
    }
    auto *images = qobject_cast<ImageListModel *>(model());
    if (!images)
        return;
    // One row, or none, goes through the single-index move; more rows go through the list
    // overload.
    if (rows.size() < 2)
        images->move(rows.value(0), before);
    else
        images->move(rows, before);
}

void ImageView::dropEvent(QDropEvent *event)
{
    // An ImageListModel is required even when a move handler is set; other drops reach only the
    // base class.
    if (event->source() == this
        && (event->dropAction() == Qt::MoveAction || dragDropMode() == InternalMove)
        && qobject_cast<ImageListModel *>(model())) {
        findInsertionPoint(event->pos());
        QModelIndexList rows;
        for (const QModelIndex &index : selectedIndexes()) {
            if (index.column() == 0)
                rows.append(index);
        }
        // The selection holds the rows in the order they were picked; the list keeps them in
        // list order, which is what a user sees being dragged.
        std::sort(rows.begin(), rows.end(),
            [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
        moveRows(rows, m_insertIndex);
        event->accept();
        // Copy, so that the base class does not remove the dragged rows afterwards.
        event->setDropAction(Qt::CopyAction);
    }
    // The base class still sees the event, and the mark is cleared after every drop.
    QListView::dropEvent(event);
    m_insertMark = QRect();
    viewport()->update();
}

void ImageView::mouseMoveEvent(QMouseEvent *event)
{
    // An open hand over an item shows that it can be dragged; elsewhere the plain arrow is shown.
    viewport()->setCursor(indexAt(event->pos()).isValid() ? Qt::OpenHandCursor : Qt::ArrowCursor);
    QListView::mouseMoveEvent(event);
}

void ImageView::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    // A cleared mark is a null QRect, whose right is its left minus one, so nothing is drawn
    // between drags.
    if (m_insertMark.right() >= m_insertMark.left()
        && m_insertMark.bottom() >= m_insertMark.top()) {
        QPainter painter(viewport());
        QStyleOption option;
        option.initFrom(this);
        option.rect = m_insertMark;
        style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemDrop, &option, &painter, this);
    }
}

} // namespace Lumarail
