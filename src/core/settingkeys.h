#pragma once

#include <QLatin1String>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

namespace Lumarail {

using SettingsMap = QMap<QString, QVariant>;

// The names of the project settings. They are also the names the template packages read, so
// they are spelled exactly as the packages spell them (some in lower camel case). Constant
// expressions: usable from any static initialiser without an order problem.
namespace Keys {
#define LUMARAIL_SETTING_KEY(name) constexpr QLatin1String name(#name, int(sizeof(#name)) - 1);
LUMARAIL_SETTING_KEY(Images)
LUMARAIL_SETTING_KEY(ImageTemplateName)
LUMARAIL_SETTING_KEY(ImageTemplate)
LUMARAIL_SETTING_KEY(TemplateName)
LUMARAIL_SETTING_KEY(color)
LUMARAIL_SETTING_KEY(TemplateFont)
LUMARAIL_SETTING_KEY(PublishPreview)
LUMARAIL_SETTING_KEY(PublishPath)
LUMARAIL_SETTING_KEY(AutoPlay)
LUMARAIL_SETTING_KEY(Thumbnails)
LUMARAIL_SETTING_KEY(Controls)
LUMARAIL_SETTING_KEY(PlayPause)
LUMARAIL_SETTING_KEY(ieSupport)
LUMARAIL_SETTING_KEY(enableTouch)
LUMARAIL_SETTING_KEY(RelativePath)
LUMARAIL_SETTING_KEY(Captions)
LUMARAIL_SETTING_KEY(PhoneCaptions)
LUMARAIL_SETTING_KEY(PageLang)
LUMARAIL_SETTING_KEY(descriptionPos)
LUMARAIL_SETTING_KEY(CaptionsEffect)
LUMARAIL_SETTING_KEY(ThumbWidth)
LUMARAIL_SETTING_KEY(ThumbHeight)
LUMARAIL_SETTING_KEY(ThumbQuality)
LUMARAIL_SETTING_KEY(ImageWidth)
LUMARAIL_SETTING_KEY(ImageHeight)
LUMARAIL_SETTING_KEY(ImageQuality)
LUMARAIL_SETTING_KEY(ImageFillColor)
LUMARAIL_SETTING_KEY(ImageAspectRatio)
LUMARAIL_SETTING_KEY(ImageStretch)
LUMARAIL_SETTING_KEY(ImageShrink2)
LUMARAIL_SETTING_KEY(ImageEffect)
LUMARAIL_SETTING_KEY(SoundEnable)
LUMARAIL_SETTING_KEY(SoundFileName)
LUMARAIL_SETTING_KEY(SlideshowDelay)
LUMARAIL_SETTING_KEY(SlideshowDuration)
LUMARAIL_SETTING_KEY(HtmlCharset)
LUMARAIL_SETTING_KEY(WatermarkOpacity)
LUMARAIL_SETTING_KEY(WatermarkColor)
LUMARAIL_SETTING_KEY(WatermarkHaveBgColor)
LUMARAIL_SETTING_KEY(WatermarkBgColor)
LUMARAIL_SETTING_KEY(WatermarkAlign)
LUMARAIL_SETTING_KEY(PublishIndex)
LUMARAIL_SETTING_KEY(JoomlaType)
LUMARAIL_SETTING_KEY(ShowBullets)
LUMARAIL_SETTING_KEY(showHover)
LUMARAIL_SETTING_KEY(fullWidth)
LUMARAIL_SETTING_KEY(noFrame)
LUMARAIL_SETTING_KEY(ShowTooltips)
LUMARAIL_SETTING_KEY(TooltipPos)
LUMARAIL_SETTING_KEY(GallerySuffix)
LUMARAIL_SETTING_KEY(GalleryKeywords)
LUMARAIL_SETTING_KEY(GalleryName)
LUMARAIL_SETTING_KEY(GalleryTitle)
LUMARAIL_SETTING_KEY(GalleryDesc)
LUMARAIL_SETTING_KEY(StopOnHover)
LUMARAIL_SETTING_KEY(OneLoop)
LUMARAIL_SETTING_KEY(ResponsiveImages)
LUMARAIL_SETTING_KEY(FontImport)
LUMARAIL_SETTING_KEY(AppName)
LUMARAIL_SETTING_KEY(AppVersion)
LUMARAIL_SETTING_KEY(AppUrlS)
LUMARAIL_SETTING_KEY(SizeStyle)
LUMARAIL_SETTING_KEY(progress)
LUMARAIL_SETTING_KEY(PageBgColor)
LUMARAIL_SETTING_KEY(WatermarkType)
LUMARAIL_SETTING_KEY(WatermarkText)
LUMARAIL_SETTING_KEY(WatermarkFont)
LUMARAIL_SETTING_KEY(WatermarkImage)
LUMARAIL_SETTING_KEY(WatermarkX)
LUMARAIL_SETTING_KEY(WatermarkY)
LUMARAIL_SETTING_KEY(PublishType)
LUMARAIL_SETTING_KEY(PublishFileName)
LUMARAIL_SETTING_KEY(FtpIndex)
LUMARAIL_SETTING_KEY(FtpServer)
LUMARAIL_SETTING_KEY(ImageShrink)
LUMARAIL_SETTING_KEY(TemplateColors)
#undef LUMARAIL_SETTING_KEY
} // namespace Keys

// What a setting holds. Values are still converted on read: a file gives text for every kind.
enum class SettingType {
    Bool,
    Int,
    Pixels, // a length in pixels, 0 meaning "not set"
    Percent, // 0 to 100
    Text,
    Choice, // one of a few fixed texts
    Colour,
    Font,
    Path, // a file or folder on the user's disk or the FTP server
    Url,
};

// Where a new project's value comes from.
enum class SettingOrigin {
    Default, // written by the defaults of a new project
    Skin, // copied from the first skin of the catalogue (the shipped one's value in the row)
    Optional, // absent until the user sets it; the export reads it
    Publishing, // absent until a destination is chosen for publishing
    Obsolete, // read from old files only, converted and removed by the loader
    // Declared by the skin catalogue for each skin, not by the user: a project carries it only
    // where a whole catalogue entry was copied into it, and no part reads it from a project.
    Catalogue,
};

// How a setting bears on the rendered slide and tooltip pictures.
enum class SettingPictures {
    None,
    Fit, // how a picture is fitted into the slide: every picture must be fitted again
    Render, // how pictures are painted or encoded: they are rendered again
};

// Returns an empty text when the value is acceptable, else the reason.
using SettingValidator = QString (*)(const QVariant &value);

struct SettingRow
{
    QLatin1String key;
    SettingType type;
    SettingOrigin origin;
    // What a new project gets. For skin settings: what the shipped catalogue's first skin gives.
    QVariant newValue;
    // What the output uses when a loaded project lacks the key. Differs from newValue where
    // older projects keep their look, and where the export has always read an absent key
    // differently from the new-project value.
    QVariant missingValue;
    // True when the loader puts missingValue into a project whose file lacks the key, so that
    // the dialogs and the output see it there too.
    bool fillInOlderProjects;
    // Whether a change makes already rendered slide or tooltip pictures stale.
    SettingPictures pictures;
    SettingValidator validate;
    // The value becomes part of a file or folder name or lands verbatim in a page, style sheet,
    // script, manifest or PHP file: one that fails the validator is put back to newValue when
    // a project is opened and when an export starts.
    bool guardsOutput = false;

    bool isInNewProject() const { return origin == SettingOrigin::Default; }
};

// Every project setting, in the order a new project writes them.
const QVector<SettingRow> &settingRows();
// The row of a key, null for a name that is not a setting.
const SettingRow *settingRow(const QString &key);
bool isSettingKey(const QString &key);

// The value a reader uses: the stored one, or the row's missingValue when the key is absent.
QVariant settingValue(const SettingsMap &settings, const QLatin1String &key);

// The keys of the rows with the given property, in table order.
QStringList settingKeysFrom(SettingOrigin origin);
// Keys of the Fit rows (the project's image-affecting keys).
QStringList pictureFitKeys();
// Keys of every row whose change makes rendered pictures stale (Fit and Render).
QStringList pictureAffectingKeys();

// The checks a value of a file or the command line must pass where it becomes a file name, a
// folder name or text inside a page, style sheet, script, manifest or PHP file.
namespace SettingRules {
QString suffix(const QVariant &value);
QString publishIndex(const QVariant &value);
QString effectName(const QVariant &value);
QString colourOrEmpty(const QVariant &value);
QString appName(const QVariant &value);
QString appVersion(const QVariant &value);
QString appUrl(const QVariant &value);
} // namespace SettingRules

} // namespace Lumarail
