/*
 * Lists the publishing methods and checks settings and sound files before they reach exported
 * pages. Each text check is an anchored regular expression, so a value passes only if all of it
 * fits the pattern. isAudioFile checks the extension and then the first bytes of the file.
 * sanitize goes through the checked setting rows, the page colour and the four size keys, changes
 * each value that fails, and returns one warning per change.
 */
#include "core/publishtype.h"

#include "core/appinfo.h"
#include "core/settingkeys.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace Lumarail {
namespace PublishType {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("PublishType", text);
}

// Builds a new expression on each call. The other checks keep a static one.
bool matches(const QString &text, const char *pattern)
{
    const QRegularExpression re(QString::fromLatin1(pattern));
    return re.match(text).hasMatch();
}

// A value of the settings map as the text a template would print.
QString textOf(const QVariant &value)
{
    return value.toString();
}

} // namespace

QStringList all()
{
    return { QStringLiteral("file"), QStringLiteral("ftp"), QStringLiteral("page"),
        QStringLiteral("joomla"), QStringLiteral("wordpress"), QStringLiteral("facebook") };
}

bool isKnown(const QString &type)
{
    return all().contains(type);
}

QString wordpressSuffix()
{
    return QStringLiteral("%ID%");
}

QString defaultSuffix()
{
    return QStringLiteral("1");
}

QString defaultPublishIndex()
{
    return appName().toLower() + QStringLiteral(".html");
}

bool isValidSuffix(const QString &suffix)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{1,32}$"));
    // "%ID%" is accepted by equality, since "%" is not in the character class. For example,
    // "slider_2" passes and "my slider" fails.
    return suffix == wordpressSuffix() || re.match(suffix).hasMatch();
}

bool isValidPublishIndex(const QString &name)
{
    // No "/", "\", ":", quotes, "<", "&", "$" or control characters: the name is printed into
    // HTML attributes, a JavaScript-free iframe page, an XML manifest and PHP strings, and the
    // package language reads "$" as the start of a variable.
    static const QRegularExpression re(
        QStringLiteral("^[\\p{L}\\p{N}_-][\\p{L}\\p{N} _.-]{0,120}\\.html?$"),
        QRegularExpression::CaseInsensitiveOption);
    // The first character must be a letter, digit, "_" or "-", so ".x.html" and " x.html" fail.
    // "My page.HTM" passes because matching ignores case. The longest accepted name is 1 + 120 + 5
    // = 126 characters.
    return re.match(name).hasMatch();
}

QString pageNameFor(const QString &type, const QString &publishIndex)
{
    if (type == QLatin1String("joomla"))
        return QStringLiteral("index.html");
    return publishIndex;
}

bool isValidEffectName(const QString &name)
{
    return matches(name, "^[A-Za-z0-9_-]{1,64}$");
}

bool isValidColour(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        "^(#[0-9a-fA-F]{3}|#[0-9a-fA-F]{6}|[a-zA-Z]{1,32}"
        "|rgba?\\(\\s*[0-9]{1,3}(\\s*,\\s*[0-9]{1,3}){2}(\\s*,\\s*[0-9.]{1,6})?\\s*\\))$"));
    // Accepts "#fff", "#a0b1c2", "teal" and "rgba(0, 0, 0, 0.5)". A third argument is optional
    // after the first three numbers. Other CSS forms fail.
    return re.match(text).hasMatch();
}

bool flag(const QVariant &value)
{
    if (value.type() == QVariant::String) {
        const QString text = value.toString();
        return !text.isEmpty() && text != QLatin1String("0")
            && text.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    }
    if (value.type() == QVariant::Bool)
        return value.toBool();
    return value.toDouble() != 0;
}

bool isAudioFile(const QString &path, QString *reason)
{
    const auto refuse = [reason](const QString &text) {
        if (reason)
            *reason = text;
        return false;
    };
    const QFileInfo info(path);
    // The checks run from cheapest to dearest, and the file is opened only after its name and size
    // pass.
    if (!info.exists())
        return refuse(tr("The sound file does not exist:\n%1").arg(path));
    if (!info.isFile())
        return refuse(tr("The sound file is not a regular file:\n%1").arg(path));
    if (info.size() > MaxSoundFileSize)
        return refuse(tr("The sound file is too large:\n%1").arg(path));
    const QString suffix = info.suffix().toLower();
    static const QStringList suffixes = { QStringLiteral("mp3"), QStringLiteral("ogg"),
        QStringLiteral("oga"), QStringLiteral("opus"), QStringLiteral("wav"),
        QStringLiteral("flac"), QStringLiteral("m4a"), QStringLiteral("aac") };
    if (!suffixes.contains(suffix))
        return refuse(tr("The sound file is not an audio file (MP3, Ogg, Opus, WAV, FLAC, M4A or "
                         "AAC):\n%1")
                          .arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(tr("Can't open the sound file:\n%1").arg(path));
    // A file shorter than a signature makes at() compare a shorter slice, so the match fails
    // instead of reading past the end.
    const QByteArray head = file.read(12);
    const auto at = [&head](int offset, const char *magic) {
        return head.mid(offset, int(qstrlen(magic))) == QByteArray(magic);
    };
    // Requires 0xFF followed by a byte with its three high bits set. Both MP3 frames and AAC
    // frames start this way.
    const bool frameSync
        = head.size() >= 2 && uchar(head[0]) == 0xFF && (uchar(head[1]) & 0xE0) == 0xE0;
    bool ok = false;
    if (suffix == QLatin1String("mp3"))
        ok = at(0, "ID3") || frameSync;
    else if (suffix == QLatin1String("aac"))
        ok = at(0, "ID3") || (frameSync && (uchar(head[1]) & 0xF6) == 0xF0);
    else if (suffix == QLatin1String("wav"))
        ok = at(0, "RIFF") && at(8, "WAVE");
    else if (suffix == QLatin1String("flac"))
        ok = at(0, "fLaC");
    else if (suffix == QLatin1String("m4a"))
        ok = at(4, "ftyp");
    else
        ok = at(0, "OggS");
    if (!ok)
        return refuse(tr("The sound file does not contain audio of its type:\n%1").arg(path));
    return true;
}

QStringList sanitize(SettingsMap &settings)
{
    QStringList warnings;
    // The rejected value is quoted only up to 80 characters, so a long text cannot flood the
    // warning.
    const auto replace = [&](const QString &key, const QVariant &fallback) {
        warnings.append(tr("The setting %1 has a value that is not allowed (\"%2\"); using \"%3\".")
                            .arg(key, textOf(settings.value(key)).left(80), textOf(fallback)));
        settings.insert(key, fallback);
    };
    for (const SettingRow &keyRow : settingRows()) {
        if (!keyRow.guardsOutput || !settings.contains(keyRow.key))
            continue;
        const QVariant value = settings.value(keyRow.key);
        if (value.type() == QVariant::Color || value.type() == QVariant::Font)
            continue; // made by the program itself, never from a file
        // A non-empty result from validate means the value is refused. The row's newValue then
        // replaces it, whatever type the old value had.
        if (!keyRow.validate(value).isEmpty())
            replace(keyRow.key, keyRow.newValue);
    }

    // No colour means the skin's default page colour.
    const QString background = Keys::PageBgColor;
    // An empty text is left alone, and a refused text is removed rather than replaced, so the
    // skin's colour applies.
    if (settings.contains(background) && settings.value(background).type() != QVariant::Color
        && !textOf(settings.value(background)).isEmpty()
        && !isValidColour(textOf(settings.value(background)))) {
        warnings.append(tr("The setting %1 has a value that is not allowed (\"%2\"); using the "
                           "skin's page colour.")
                            .arg(background, textOf(settings.value(background)).left(80)));
        settings.remove(background);
    }

    // Sizes: 0 (or less) means "not set"; anything huge would cost memory per picture.
    const auto size = [&](const QString &key, int max) {
        const QVariant value = settings.value(key);
        // A bool, or text that is not a whole number, is left unchanged. For example, "10000" for
        // ImageWidth becomes 8192 and "-5" becomes 0, each with a warning.
        if (!value.isValid() || value.type() == QVariant::Bool)
            return;
        bool ok = false;
        const qlonglong n = value.toString().trimmed().toLongLong(&ok);
        if (!ok)
            return;
        if (n < 0)
            replace(key, 0);
        else if (n > max)
            replace(key, max);
    };
    size(Keys::ImageWidth, MaxSlideSide);
    size(Keys::ImageHeight, MaxSlideSide);
    size(Keys::ThumbWidth, MaxThumbSide);
    size(Keys::ThumbHeight, MaxThumbSide);
    return warnings;
}

} // namespace PublishType
} // namespace Lumarail
