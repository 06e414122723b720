#include "htmleditor/pageinsertion.h"

#include <QFileInfo>

namespace Lumarail {
namespace PageInsertion {

QVariantMap exportSettings(const QString &pagePath, int number)
{
    const QFileInfo page(pagePath);
    QVariantMap settings;
    settings.insert(QStringLiteral("PublishType"), QStringLiteral("page"));
    settings.insert(QStringLiteral("PublishPath"), page.absolutePath());
    settings.insert(QStringLiteral("PublishIndex"), page.fileName());
    settings.insert(QStringLiteral("PublishFileName"), page.absoluteFilePath());
    settings.insert(QStringLiteral("GallerySuffix"), QString::number(qMax(number, 1)));
    return settings;
}

} // namespace PageInsertion
} // namespace Lumarail
