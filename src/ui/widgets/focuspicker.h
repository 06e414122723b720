#pragma once

#include <QLabel>
#include <QPointF>

namespace Lumarail {

// The current slide's thumbnail, on which a click (or the arrow keys) picks the point that
// every crop of the slide keeps in view. The point is shown as a small ring.
class FocusPicker : public QLabel
{
    Q_OBJECT

public:
    explicit FocusPicker(QWidget *parent = nullptr);

    void setFocusPoint(const QPointF &point);
    QPointF focusPoint() const { return m_point; }

signals:
    // A point the user picked, as fractions of the picture's width and height.
    void picked(const QPointF &point);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Where the picture is drawn inside the label.
    QRectF pictureRect() const;

    QPointF m_point { 0.5, 0.5 };
};

} // namespace Lumarail
