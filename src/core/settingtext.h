#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace Lumarail {

// The one rule for turning typed text (a project file's element, a --set value, a dialog
// field) into a setting's value, and back.
namespace SettingText {

// Converts `text` to the kind of value `current` holds. "true" and "false" (any case) are
// bools for every key, since a key with a number default may also hold a bool (`fullWidth`).
// A number key takes only whole numbers; a bool key also "1" and "0". Anything else is kept
// as text. Empty when the text does not fit the key's kind.
[[nodiscard]] std::optional<QVariant> fromText(const QVariant &current, const QString &text);

// The text a setting is written as: bools as "true"/"false", colours as "#rrggbb".
QString toText(const QVariant &value);

} // namespace SettingText
} // namespace Lumarail
