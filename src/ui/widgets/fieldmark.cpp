/*
 * Marks a field as invalid with a dynamic property, a red border style sheet, a tooltip and an
 * accessible description.
 */
#include "ui/widgets/fieldmark.h"

#include <QString>
#include <QVariant>
#include <QWidget>

namespace Lumarail {

namespace {
const char *const kInvalid = "invalid";
}

void markInvalid(QWidget *field, const QString &reason)
{
    const bool invalid = !reason.isEmpty();
    // Nothing changes when the mark and the reason already match, so repeated checks do not reset
    // the style sheet.
    if (field->property(kInvalid).toBool() == invalid && field->toolTip() == reason)
        return;
    field->setProperty(kInvalid, invalid);
    const QString kind = QString::fromLatin1(field->metaObject()->className());
    field->setStyleSheet(
        invalid ? QStringLiteral("%1 { border: 2px solid #c0392b; }").arg(kind) : QString());
    field->setToolTip(reason);
    field->setAccessibleDescription(reason);
}

bool isMarkedInvalid(const QWidget *field)
{
    return field->property(kInvalid).toBool();
}

} // namespace Lumarail
