#pragma once

#include <QLabel>

namespace Lumarail {

// A label that reports clicks (colour swatches, the maker's name in the about box).
class QLabelEx : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    void clicked();
    void dblclicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

} // namespace Lumarail
