/*
 * Joins a message and the path it concerns into one file message.
 */
#include "core/filemanager.h"

namespace Lumarail {

QString fileError(const QString &text, const QString &path)
{
    return QStringLiteral("%1\n%2").arg(text, path);
}

} // namespace Lumarail
