#pragma once

class QString;
class QWidget;

namespace Lumarail {

// Red border, tooltip and accessible description on a field whose entry cannot be stored; an
// empty reason clears the mark.
void markInvalid(QWidget *field, const QString &reason);
bool isMarkedInvalid(const QWidget *field);

} // namespace Lumarail
