/*
 * Converts setting values between text and QVariant: fromText shapes text after the type of the
 * value already held, and toText writes the text form back, with bools as "true" or "false" and
 * colours as lowercase hex.
 */
#include "core/settingtext.h"

#include <QColor>
#include <QFont>
#include <QUrl>

namespace Lumarail {
namespace SettingText {

std::optional<QVariant> fromText(const QVariant &current, const QString &text)
{
    // The words true and false, in any case and with spaces around them, become a bool whatever
    // type current has, so an Int setting given "TRUE" ends up holding true.
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("true"))
        return QVariant(true);
    if (word == QLatin1String("false"))
        return QVariant(false);
    switch (int(current.type())) {
    case QMetaType::Int: {
        bool ok = false;
        // Text that is not a whole int in range, such as "12px" or "99999999999", gives no value.
        const int number = text.trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
        return QVariant(number);
    }
    case QMetaType::Bool:
        if (word == QLatin1String("1"))
            return QVariant(true);
        if (word == QLatin1String("0"))
            return QVariant(false);
        return std::nullopt;
    // Every other type, an invalid current included, keeps the text exactly as given, with spaces
    // and case untouched.
    default:
        return QVariant(text);
    }
}

QString toText(const QVariant &value)
{
    if (!value.isValid())
        return QString();
    switch (int(value.type())) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QColor:
        // Alpha is dropped: the result is "#rrggbb".
        return value.value<QColor>().name(QColor::HexRgb).toLower();
    case QMetaType::QFont:
        return value.value<QFont>().toString();
    case QMetaType::QUrl:
        return value.toUrl().toString();
    default:
        return value.toString();
    }
}

} // namespace SettingText
} // namespace Lumarail
