/*
 * Builds the setting overrides that aim an export at an existing page's folder and file, and
 * checks whether the page's base name can stand at the start of the slider's addresses.
 */
#include "htmleditor/pageinsertion.h"

#include "core/settingkeys.h"
#include "export/exportparams.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace Lumarail {
namespace PageInsertion {

QVariantMap exportSettings(const QString &pagePath, int number)
{
    const QFileInfo page(pagePath);
    QVariantMap settings;
    settings.insert(Keys::PublishType, QStringLiteral("page"));
    settings.insert(Keys::PublishPath, page.absolutePath());
    settings.insert(Keys::PublishIndex, page.fileName());
    settings.insert(Keys::PublishFileName, page.absoluteFilePath());
    // The gallery suffix is the slider number, but never below 1: a number of 0 or -1 gives "1",
    // and 7 gives "7".
    settings.insert(Keys::GallerySuffix, QString::number(qMax(number, 1)));
    return settings;
}

QString pageNameProblem(const QString &pagePath)
{
    const QString name = QFileInfo(pagePath).fileName();
    const QString base = ExportParams::pageBaseName(name);
    if (base.isEmpty() || base.startsWith(QLatin1Char('.')))
        return QCoreApplication::translate("PageInsertion",
            "The page's name %1 starts with a dot; the slider's folder would be hidden.")
            .arg(name);
    for (const QChar c : base) {
        // Control characters below 0x20 are shown by their code point, a tab as "U+0009", so the
        // message stays readable; DEL and the listed characters are shown as they are.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("\"'<>&#?%\\").contains(c))
            return QCoreApplication::translate("PageInsertion",
                "The page's name %1 holds the character %2, which cannot be part of the slider's "
                "addresses. Rename the page first.")
                .arg(name,
                    c.unicode() < 0x20
                        ? QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))
                        : QString(c));
    }
    return QString();
}

} // namespace PageInsertion
} // namespace Lumarail
