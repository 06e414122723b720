#pragma once

#include <QLatin1String>
#include <QWidget>

#include <initializer_list>

class QAbstractButton;
class QLabel;

namespace Lumarail {

template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A help link to the maker's site; `fragment` picks the section.
QLabel *helpLabel(QWidget *parent, const char *name, const QString &fragment);

// Widgets in `on` are enabled while `source` is checked, those in `off` while it is not.
void followCheck(QObject *owner, QAbstractButton *source, std::initializer_list<QWidget *> on,
    std::initializer_list<QWidget *> off = {});

} // namespace Lumarail
