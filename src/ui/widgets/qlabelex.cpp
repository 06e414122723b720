/*
 * Emits clicked on every mouse release and dblclicked on every double click, whatever the button.
 */
#include "ui/widgets/qlabelex.h"

#include <QMouseEvent>

namespace Lumarail {

void QLabelEx::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    emit clicked();
}

void QLabelEx::mouseDoubleClickEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    emit dblclicked();
}

} // namespace Lumarail
