/*
 * Draws each slide as its decoration image centred in its cell, over a rounded blue highlight when
 * the cell is hovered or selected, or as a red dashed warning box when the broken check reports
 * the row. It also stores editor values back into the image list. setModelData first reads the
 * text through editorText, then either passes changed text to the edit handler or writes the model
 * itself. Both hooks are optional std::function members that are set after construction.
 */
#include "ui/views/imagelistitemdelegate.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QMetaProperty>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace Lumarail {

// Without a given size, sizeHint reports the largest QSize for every index.
QImageListItemDelegate::QImageListItemDelegate(QObject *parent)
    : QImageListItemDelegate(parent, QSize(2147483647, 2147483647))
{}

QImageListItemDelegate::QImageListItemDelegate(QObject *parent, const QSize &itemSize)
    : QItemDelegate(parent)
    , m_itemSize(itemSize)
{}

QSize QImageListItemDelegate::sizeHint(
    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(option)
    Q_UNUSED(index)
    return m_itemSize;
}

void QImageListItemDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    if (hasClipping())
        painter->setClipRect(option.rect, Qt::IntersectClip);

    QPixmap pixmap;
    const QVariant decoration = index.data(Qt::DecorationRole);
    // Only a QImage or QPixmap decoration is drawn; any other value leaves the pixmap null.
    if (decoration.canConvert<QImage>() && decoration.userType() == QMetaType::QImage)
        pixmap = QPixmap::fromImage(decoration.value<QImage>());
    else if (decoration.userType() == QMetaType::QPixmap)
        pixmap = decoration.value<QPixmap>();

    // The picture area is the option's decorationSize, centred in the cell minus a 3-pixel margin.
    const QRect inner = option.rect.adjusted(3, 3, -3, -3);
    const QRect area
        = QStyle::alignedRect(option.direction, Qt::AlignCenter, option.decorationSize, inner);

    const bool hovered = option.state & QStyle::State_MouseOver;
    if ((option.state & QStyle::State_Selected) || hovered) {
        const QRect r = option.rect;
        // The highlight is inset by 2 pixels and shrunk by 3, so a cell spanning x 0 to 119 gets a
        // highlight from 2 to 118.
        const QRectF highlight(
            r.left() + 2, r.top() + 2, r.right() - r.left() - 3, r.bottom() - r.top() - 3);
        painter->setRenderHint(QPainter::Antialiasing, true);
        QPainterPath path;
        path.addRoundedRect(highlight, 4, 4, Qt::AbsoluteSize);
        painter->setPen(QColor(182, 230, 251));
        // Hovered cells get the stronger tint, so hovering stays visible over a selected cell.
        painter->setBrush(hovered ? QColor(232, 246, 253) : QColor(246, 251, 253));
        painter->drawPath(path);
        painter->setRenderHint(QPainter::Antialiasing, false);
    }

    // A broken row gets the warning box even if it still has a decoration.
    const bool broken = m_brokenCheck && m_brokenCheck(index);
    if (broken) {
        paintBroken(painter, area);
    } else if (!pixmap.isNull() && !area.isEmpty()) {
        // Thumbnails are made at the screen's pixel density; draw them at their logical size.
        const qreal ratio = option.widget ? option.widget->devicePixelRatioF() : 1.0;
        // A 200x200 thumbnail in a 100x100 area on a ratio-2 screen becomes 100x100 logical; an
        // 80x80 one is smaller than the area and keeps its own size.
        if (ratio > 1.0 && (pixmap.width() > area.width() || pixmap.height() > area.height()))
            pixmap.setDevicePixelRatio(ratio);
        const QSize logical = pixmap.size() / pixmap.devicePixelRatio();
        const QRect picture = QStyle::alignedRect(option.direction, Qt::AlignCenter, logical, area);
        painter->setPen(QColor(191, 191, 191));
        painter->setBrush(Qt::NoBrush);
        // A grey frame hugs the picture, starting 2 pixels above and to the left of it.
        painter->drawRect(QRect(QPoint(picture.left() - 2, picture.top() - 2),
            QPoint(picture.right() + 1, picture.bottom() + 1)));
        painter->drawPixmap(picture, pixmap);
    }
    // Restoring undoes the clip, pen, brush and render hints set above, so the next cell starts
    // clean.
    painter->restore();
}

void QImageListItemDelegate::paintBroken(QPainter *painter, const QRect &area) const
{
    // A slide whose picture is gone or unreadable must not look like one still loading.
    const QRect box = area.adjusted(8, 14, -8, -14);
    painter->setPen(QPen(QColor(200, 60, 50), 1, Qt::DashLine));
    painter->setBrush(QColor(253, 240, 238));
    painter->drawRect(box);
    painter->setPen(QPen(QColor(200, 60, 50), 2));
    const QPoint c(box.center().x(), box.top() + 14);
    painter->drawLine(c + QPoint(-8, -8), c + QPoint(8, 8));
    painter->drawLine(c + QPoint(-8, 8), c + QPoint(8, -8));
    QFont font = painter->font();
    font.setPixelSize(11);
    painter->setFont(font);
    painter->setPen(QColor(120, 30, 25));
    painter->drawText(box.adjusted(2, 28, -2, -2),
        Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, tr("Picture missing or unreadable"));
}

QString QImageListItemDelegate::editorText(QWidget *editor, int column)
{
    // For the target column the combo's current text is taken, whether it was picked from the list
    // or typed.
    if (column == 3) {
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            return combo->currentText();
    }
    const QMetaProperty user = editor->metaObject()->userProperty();
    // Other editors are read through their user property; an editor without one yields an empty
    // string.
    if (user.isValid())
        return user.read(editor).toString();
    return QString();
}

void QImageListItemDelegate::setModelData(
    QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    // With a handler set, the model is never written here, and unchanged text is skipped, so a
    // focus change alone records nothing.
    if (m_editHandler) {
        const QString text = editorText(editor, index.column());
        if (text != index.data(Qt::EditRole).toString())
            m_editHandler(index, text);
        return;
    }
    // Without a handler, the target combo stores its text directly and every other column uses the
    // stock behaviour.
    if (index.column() == 3) {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
    }
    QItemDelegate::setModelData(editor, model, index);
}

} // namespace Lumarail
