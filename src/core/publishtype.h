#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Lumarail {

using SettingsMap = QMap<QString, QVariant>;

// The publishing methods and the rules for the settings that name files, folders and page
// content. A project file is untrusted input: everything it says about where files go or what
// text lands verbatim in a page, style sheet, script, manifest or PHP file passes these checks
// when it is opened and again when an export starts. The properties dialog and the command
// line use the same rules for what the user types.
namespace PublishType {

// "file", "ftp", "page", "joomla", "wordpress", "facebook".
QStringList all();
bool isKnown(const QString &type);

// The placeholder the WordPress plugin replaces by the slider's id when it installs it.
QString wordpressSuffix();
QString defaultSuffix(); // "1"
QString defaultPublishIndex(); // the application name in lower case + ".html"

// A short run of letters, digits, "_" and "-", or the WordPress placeholder. It becomes part
// of CSS class names, folder names, a PHP module name and an XML manifest.
bool isValidSuffix(const QString &suffix);
// A bare file name (no folder, no leading dot) ending in ".html" or ".htm", made of letters,
// digits, spaces, "_", "-" and ".". It names the page and, up to its first dot, the folders.
bool isValidPublishIndex(const QString &name);
// The page name a publishing method requires: a Joomla module's page is its folder's
// "index.html", which the module manifest lists. Other types keep the given name.
QString pageNameFor(const QString &type, const QString &publishIndex);
// A folder name of the effect catalogue, and nothing that could leave it.
bool isValidEffectName(const QString &name);
// "#rgb", "#rrggbb", "rgb(...)"/"rgba(...)" with numbers, or a plain colour word: what the
// style sheets may contain where a colour goes.
bool isValidColour(const QString &text);

// The same reading of a yes/no setting as the package scripts use: text "", "0" and "false"
// (any case) are false; numbers are true unless 0.
bool flag(const QVariant &value);

// True for a regular file of a known audio type (by its extension, confirmed by the first
// bytes) of sensible size; otherwise false with the reason. Only such a file is published as
// the slider's sound: the setting may name any file on the disk.
bool isAudioFile(const QString &path, QString *reason = nullptr);
constexpr qint64 MaxSoundFileSize = 200LL * 1024 * 1024;

// Largest slide side and tooltip side in pixels; larger values are capped.
constexpr int MaxSlideSide = 8192;
constexpr int MaxThumbSide = 2048;

// Puts every checked setting that is not acceptable back to its default (or caps it) and
// returns one warning per change. Safe values, also of other types than the default's, are
// left exactly as they are.
QStringList sanitize(SettingsMap &settings);

} // namespace PublishType
} // namespace Lumarail
