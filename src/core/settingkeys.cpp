#include "core/settingkeys.h"

#include "core/appinfo.h"
#include "core/catalogue.h"
#include "core/publishtype.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QLocale>
#include <QRegularExpression>

#include <limits>

namespace Lumarail {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("PublishType", text);
}

bool matches(const QString &text, const char *pattern)
{
    const QRegularExpression re(QString::fromLatin1(pattern));
    return re.match(text).hasMatch();
}

// Values from a file arrive as text, so every check reads the text a template would print.
QString textOf(const QVariant &value)
{
    return value.toString();
}

QString anything(const QVariant &)
{
    return QString();
}

QString boolValue(const QVariant &value)
{
    if (!value.isValid() || value.type() == QVariant::Bool || value.type() == QVariant::Int)
        return QString();
    static const QStringList words = { QString(), QStringLiteral("0"), QStringLiteral("1"),
        QStringLiteral("true"), QStringLiteral("false") };
    if (words.contains(textOf(value).trimmed().toLower()))
        return QString();
    return tr("not true or false");
}

std::optional<qlonglong> numberOf(const QVariant &value)
{
    bool ok = false;
    const qlonglong n = value.type() == QVariant::Bool ? qlonglong(value.toBool())
                                                       : textOf(value).trimmed().toLongLong(&ok);
    if (value.type() != QVariant::Bool && !ok)
        return std::nullopt;
    return n;
}

QString inRange(const QVariant &value, qlonglong low, qlonglong high)
{
    if (!value.isValid() || textOf(value).isEmpty())
        return QString();
    const auto n = numberOf(value);
    if (!n)
        return tr("not a whole number");
    if (*n < low || *n > high)
        return tr("not between %1 and %2").arg(low).arg(high);
    return QString();
}

QString intValue(const QVariant &value)
{
    return inRange(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

QString percent(const QVariant &value)
{
    return inRange(value, 0, 100);
}

QString slideSide(const QVariant &value)
{
    return inRange(value, 0, PublishType::MaxSlideSide);
}

QString thumbSide(const QVariant &value)
{
    return inRange(value, 0, PublishType::MaxThumbSide);
}

QString colourValue(const QVariant &value)
{
    if (value.type() == QVariant::Color)
        return value.value<QColor>().isValid() ? QString() : tr("not a colour");
    return SettingRules::colourOrEmpty(value);
}

QString fontValue(const QVariant &value)
{
    if (value.type() == QVariant::Font || value.canConvert<QString>() || !value.isValid())
        return QString();
    return tr("not a font");
}

QString oneOf(const QVariant &value, const QStringList &choices)
{
    if (!value.isValid() || choices.contains(textOf(value)))
        return QString();
    return tr("not one of %1").arg(choices.join(QStringLiteral(", ")));
}

QString captionPosition(const QVariant &value)
{
    return oneOf(value,
        { QStringLiteral("topRight"), QStringLiteral("topLeft"), QStringLiteral("bottomRight"),
            QStringLiteral("bottomLeft"), QStringLiteral("center") });
}

QString tooltipPosition(const QVariant &value)
{
    return oneOf(value, { QStringLiteral("top"), QStringLiteral("bottom") });
}

QString joomlaVersion(const QVariant &value)
{
    return oneOf(value, { QStringLiteral("1.5"), QStringLiteral("2.5") });
}

QString publishType(const QVariant &value)
{
    return oneOf(value, QStringList(PublishType::all()) << QString());
}

// The first sizes: 0 boxed, 1 full width, 2 full screen.
QString sizeStyle(const QVariant &value)
{
    return inRange(value, 0, 2);
}

// The page's language attribute; the package script puts "en" in place of anything else.
QString pageLanguage(const QVariant &value)
{
    if (!value.isValid() || matches(textOf(value), "^[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*$"))
        return QString();
    return tr("not a language tag");
}

QString systemPageLanguage()
{
    const QString name = QLocale::system().bcp47Name();
    // The "C" locale of a bare system names no language.
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("c"))
        return QStringLiteral("en");
    return name;
}

QVector<SettingRow> buildTable()
{
    using T = SettingType;
    using O = SettingOrigin;
    using P = SettingPictures;
    const QVariant none;
    QVector<SettingRow> t;
    // Rows whose new and missing values are the same: a loaded project lacking the key gets the
    // new project's value, because loading starts from the defaults.
    const auto row = [&t](QLatin1String key, T type, O origin, const QVariant &value,
                         SettingValidator check, P pictures = P::None) {
        t.append({ key, type, origin, value, value, false, pictures, check });
    };
    const auto add
        = [&row](QLatin1String key, T type, const QVariant &value, SettingValidator check,
              P pictures = P::None) { row(key, type, O::Default, value, check, pictures); };
    // Settings that projects written before them lack: those projects keep their look.
    const auto older = [&t](QLatin1String key, T type, const QVariant &value,
                           const QVariant &missing, SettingValidator check) {
        t.append({ key, type, O::Default, value, missing, true, P::None, check });
    };
    const auto optional
        = [&row, &none](QLatin1String key, T type, SettingValidator check, P pictures = P::None) {
              row(key, type, O::Optional, none, check, pictures);
          };

    add(Keys::Images, T::Bool, true, boolValue);
    // What the shipped catalogue's first skin brings; a new project takes the catalogue's.
    row(Keys::ImageTemplateName, T::Text, O::Skin, QStringLiteral("Utter"), anything);
    row(Keys::ImageTemplate, T::Path, O::Skin, Catalogue::skinsFolder() + QStringLiteral("utter/"),
        anything);
    row(Keys::TemplateName, T::Text, O::Skin, QStringLiteral("utter"), anything);
    row(Keys::color, T::Colour, O::Skin, QStringLiteral("#ffffff"), SettingRules::colourOrEmpty);
    row(Keys::TemplateFont, T::Text, O::Skin, QStringLiteral("Montserrat"), anything);
    add(Keys::PublishPreview, T::Bool, true, boolValue);
    add(Keys::PublishPath, T::Path, QString(), anything);
    add(Keys::AutoPlay, T::Bool, true, boolValue);
    add(Keys::Thumbnails, T::Bool, false, boolValue);
    add(Keys::Controls, T::Bool, true, boolValue);
    add(Keys::PlayPause, T::Bool, true, boolValue);
    add(Keys::ieSupport, T::Bool, true, boolValue);
    // Touch users expect to swipe.
    add(Keys::enableTouch, T::Bool, true, boolValue);
    add(Keys::RelativePath, T::Bool, false, boolValue);
    add(Keys::Captions, T::Bool, true, boolValue);
    older(Keys::PhoneCaptions, T::Bool, true, false, boolValue);
    older(Keys::PageLang, T::Text, systemPageLanguage(), QStringLiteral("en"), pageLanguage);
    add(Keys::descriptionPos, T::Choice, QStringLiteral("bottomLeft"), captionPosition);
    add(Keys::CaptionsEffect, T::Text, QStringLiteral("slide"), anything);
    add(Keys::ThumbWidth, T::Pixels, 0, thumbSide, P::Render);
    add(Keys::ThumbHeight, T::Pixels, 48, thumbSide, P::Render);
    add(Keys::ThumbQuality, T::Percent, 90, percent);
    add(Keys::ImageWidth, T::Pixels, 640, slideSide, P::Fit);
    add(Keys::ImageHeight, T::Pixels, 360, slideSide, P::Fit);
    add(Keys::ImageQuality, T::Percent, 90, percent, P::Render);
    add(Keys::ImageFillColor, T::Colour, QStringLiteral("#FFFFFF"), colourValue, P::Render);
    add(Keys::ImageAspectRatio, T::Bool, true, boolValue, P::Fit);
    // Before ImageStretch: the image-affecting keys have always been listed in this order.
    add(Keys::ImageShrink2, T::Bool, false, boolValue, P::Fit);
    add(Keys::ImageStretch, T::Bool, true, boolValue, P::Fit);
    add(Keys::ImageEffect, T::Text, QStringLiteral("kenburns"), SettingRules::effectName);
    add(Keys::SoundEnable, T::Bool, false, boolValue);
    add(Keys::SoundFileName, T::Path, QString(), anything);
    add(Keys::SlideshowDelay, T::Int, 60, intValue);
    add(Keys::SlideshowDuration, T::Int, 20, intValue);
    add(Keys::HtmlCharset, T::Text, QStringLiteral("UTF-8"), anything);
    add(Keys::WatermarkOpacity, T::Percent, 80, percent, P::Render);
    add(Keys::WatermarkColor, T::Colour, QColor(81, 66, 66), colourValue, P::Render);
    add(Keys::WatermarkHaveBgColor, T::Bool, true, boolValue, P::Render);
    // Absent means no background box, as it always has.
    t.append({ Keys::WatermarkBgColor, T::Colour, O::Default, QStringLiteral("#ffffff"), QString(),
        false, P::Render, colourValue });
    add(Keys::WatermarkAlign, T::Int, int(Qt::AlignRight | Qt::AlignBottom), intValue, P::Render);
    add(Keys::PublishIndex, T::Text, PublishType::defaultPublishIndex(),
        SettingRules::publishIndex);
    add(Keys::JoomlaType, T::Choice, QStringLiteral("2.5"), joomlaVersion);
    add(Keys::ShowBullets, T::Bool, true, boolValue);
    add(Keys::showHover, T::Bool, true, boolValue);
    // The main window writes a bool here, the properties dialog 0 or 1.
    add(Keys::fullWidth, T::Bool, 0, boolValue, P::Render);
    add(Keys::noFrame, T::Bool, false, boolValue);
    add(Keys::ShowTooltips, T::Bool, true, boolValue);
    add(Keys::TooltipPos, T::Choice, QStringLiteral("bottom"), tooltipPosition);
    add(Keys::GallerySuffix, T::Text, PublishType::defaultSuffix(), SettingRules::suffix);
    add(Keys::GalleryKeywords, T::Text, QString(), anything);
    add(Keys::GalleryName, T::Text, QString(), anything);
    add(Keys::GalleryTitle, T::Text, QString(), anything);
    add(Keys::GalleryDesc, T::Text, QString(), anything);
    add(Keys::StopOnHover, T::Bool, false, boolValue);
    add(Keys::OneLoop, T::Bool, false, boolValue);
    // Smaller, double and WebP pictures beside each slide; the caption font served by the
    // slider itself rather than imported from the font's host. Projects without the keys get
    // the same.
    add(Keys::ResponsiveImages, T::Bool, true, boolValue, P::Render);
    add(Keys::FontImport, T::Bool, false, boolValue);
    add(Keys::AppName, T::Text, appName(), SettingRules::appName);
    add(Keys::AppVersion, T::Text, appVersion(), SettingRules::appVersion);
    add(Keys::AppUrlS, T::Text, organisationName(), SettingRules::appUrl);

    // Keys the export reads that a project carries only when they were set.
    optional(Keys::SizeStyle, T::Int, sizeStyle, P::Render);
    // Absent: the skin decides; 1 (or a flag) the bar fades out when full.
    optional(Keys::progress, T::Int, intValue);
    // Absent: the skin's page colour.
    optional(Keys::PageBgColor, T::Colour, colourValue);
    // Absent or 0: no watermark; 1 text, 2 picture.
    optional(Keys::WatermarkType, T::Int, intValue, P::Render);
    optional(Keys::WatermarkText, T::Text, anything, P::Render);
    optional(Keys::WatermarkFont, T::Font, fontValue, P::Render);
    optional(Keys::WatermarkImage, T::Path, anything, P::Render);
    optional(Keys::WatermarkX, T::Int, intValue, P::Render);
    optional(Keys::WatermarkY, T::Int, intValue, P::Render);
    // Where the last publishing went.
    row(Keys::PublishType, T::Choice, O::Publishing, none, publishType);
    row(Keys::PublishFileName, T::Path, O::Publishing, none, anything);
    row(Keys::FtpIndex, T::Int, O::Publishing, none, intValue);
    row(Keys::FtpServer, T::Url, O::Publishing, none, anything);
    row(Keys::ImageShrink, T::Bool, O::Obsolete, none, boolValue);
    // The colours a skin offers, comma-separated.
    row(Keys::TemplateColors, T::Text, O::Catalogue, none, anything);

    for (SettingRow &keyRow : t) {
        keyRow.guardsOutput = keyRow.key == Keys::GallerySuffix || keyRow.key == Keys::PublishIndex
            || keyRow.key == Keys::ImageEffect || keyRow.key == Keys::color
            || keyRow.key == Keys::AppName || keyRow.key == Keys::AppVersion
            || keyRow.key == Keys::AppUrlS;
    }
    return t;
}

} // namespace

const QVector<SettingRow> &settingRows()
{
    // Built on first use, not during static initialisation.
    static const QVector<SettingRow> table = buildTable();
    return table;
}

const SettingRow *settingRow(const QString &key)
{
    for (const SettingRow &keyRow : settingRows()) {
        if (keyRow.key == key)
            return &keyRow;
    }
    return nullptr;
}

bool isSettingKey(const QString &key)
{
    return settingRow(key) != nullptr;
}

QVariant settingValue(const SettingsMap &settings, const QLatin1String &key)
{
    const auto it = settings.constFind(key);
    if (it != settings.constEnd())
        return it.value();
    const SettingRow *keyRow = settingRow(key);
    Q_ASSERT_X(keyRow, "settingValue", "not a setting");
    return keyRow ? keyRow->missingValue : QVariant();
}

QStringList settingKeysFrom(SettingOrigin origin)
{
    QStringList keys;
    for (const SettingRow &keyRow : settingRows()) {
        if (keyRow.origin == origin)
            keys.append(keyRow.key);
    }
    return keys;
}

QStringList pictureFitKeys()
{
    QStringList keys;
    for (const SettingRow &keyRow : settingRows()) {
        if (keyRow.pictures == SettingPictures::Fit)
            keys.append(keyRow.key);
    }
    return keys;
}

QStringList pictureAffectingKeys()
{
    QStringList keys;
    for (const SettingRow &keyRow : settingRows()) {
        if (keyRow.pictures != SettingPictures::None)
            keys.append(keyRow.key);
    }
    return keys;
}

namespace SettingRules {

// An empty suffix means the default. Otherwise a short run of letters, digits, "_" and "-", or
// the WordPress placeholder: it becomes part of CSS class names, folder names, a PHP module
// name and an XML manifest.
QString suffix(const QVariant &value)
{
    const QString t = textOf(value);
    if (t.isEmpty() || PublishType::isValidSuffix(t))
        return QString();
    return tr("not a slider id of letters, digits, \"_\" and \"-\"");
}

QString publishIndex(const QVariant &value)
{
    // An empty page name would write into the folder itself.
    if (PublishType::isValidPublishIndex(textOf(value)))
        return QString();
    return tr("not a page name ending in .html");
}

QString effectName(const QVariant &value)
{
    if (PublishType::isValidEffectName(textOf(value)))
        return QString();
    return tr("not an effect name");
}

QString colourOrEmpty(const QVariant &value)
{
    const QString t = textOf(value);
    if (t.isEmpty() || PublishType::isValidColour(t))
        return QString();
    return tr("not a colour");
}

QString appName(const QVariant &value)
{
    if (matches(textOf(value), "^[A-Za-z0-9][A-Za-z0-9 ._-]{0,63}$"))
        return QString();
    return tr("not a program name");
}

QString appVersion(const QVariant &value)
{
    if (matches(textOf(value), "^[A-Za-z0-9][A-Za-z0-9._-]{0,31}$"))
        return QString();
    return tr("not a version");
}

QString appUrl(const QVariant &value)
{
    if (matches(textOf(value), "^[A-Za-z0-9][A-Za-z0-9.-]{0,252}$"))
        return QString();
    return tr("not a domain name");
}

} // namespace SettingRules
} // namespace Lumarail
