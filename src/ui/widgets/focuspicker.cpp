/*
 * Lets the user pick a point on the label's pixmap, as fractions of its width and height. Clicks
 * and arrow keys both work on the picture's rectangle from pictureRect(), go through the clamping
 * in setFocusPoint() and emit picked. Setting the point from code only repaints. Without a pixmap,
 * clicks and keys go to QLabel and no ring is drawn.
 */
#include "ui/widgets/focuspicker.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace Lumarail {

FocusPicker::FocusPicker(QWidget *parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    setToolTip(tr("Click the part of the picture that must stay in view when the slide is "
                  "cropped; arrow keys move the point"));
}

void FocusPicker::setFocusPoint(const QPointF &point)
{
    // Each coordinate is kept within 0..1: (1.2, -0.1) becomes (1, 0).
    m_point = QPointF(std::clamp(point.x(), 0.0, 1.0), std::clamp(point.y(), 0.0, 1.0));
    update();
}

QRectF FocusPicker::pictureRect() const
{
    const QPixmap shown = pixmap(Qt::ReturnByValue);
    if (shown.isNull())
        return QRectF();
    // This is the device-independent size: a 200x100 pixmap at ratio 2 takes 100x50 on screen. The
    // rectangle is centred the same way the label draws it.
    const QSizeF size = QSizeF(shown.size()) / shown.devicePixelRatioF();
    return QStyle::alignedRect(layoutDirection(), alignment(), size.toSize(), contentsRect());
}

void FocusPicker::mousePressEvent(QMouseEvent *event)
{
    const QRectF area = pictureRect();
    if (event->button() != Qt::LeftButton || area.isEmpty() || !area.contains(event->pos())) {
        QLabel::mousePressEvent(event);
        return;
    }
    // A click at x 150, in a picture that starts at 100 and is 200 wide, gives 0.25.
    const QPointF point((event->pos().x() - area.left()) / area.width(),
        (event->pos().y() - area.top()) / area.height());
    setFocusPoint(point);
    emit picked(m_point);
}

void FocusPicker::keyPressEvent(QKeyEvent *event)
{
    if (pictureRect().isEmpty()) {
        QLabel::keyPressEvent(event);
        return;
    }
    QPointF step;
    switch (event->key()) {
    case Qt::Key_Left:
        step = QPointF(-0.05, 0);
        break;
    case Qt::Key_Right:
        step = QPointF(0.05, 0);
        break;
    case Qt::Key_Up:
        step = QPointF(0, -0.05);
        break;
    case Qt::Key_Down:
        step = QPointF(0, 0.05);
        break;
    default:
        QLabel::keyPressEvent(event);
        return;
    }
    // Twenty presses cross the whole picture. At an edge the point stays clamped, but picked is
    // still emitted.
    setFocusPoint(m_point + step);
    emit picked(m_point);
}

void FocusPicker::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    const QRectF area = pictureRect();
    if (area.isEmpty())
        return;
    const QPointF centre(
        area.left() + m_point.x() * area.width(), area.top() + m_point.y() * area.height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Dark under light, so the ring shows on any picture.
    painter.setPen(QPen(QColor(0, 0, 0, 170), 3));
    painter.drawEllipse(centre, 4.5, 4.5);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawEllipse(centre, 4.5, 4.5);
    if (hasFocus()) {
        painter.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
        // The frame is inset by half a pixel so the one-pixel dotted line falls on whole pixels.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

} // namespace Lumarail
