#include "core/gallery.h"

#include "core/appinfo.h"
#include "core/projectfile.h"

#include <QColor>
#include <QLocale>

namespace Lumarail {

Gallery::Gallery(QObject *parent)
    : QObject(parent)
{
    connect(&m_images, &QAbstractItemModel::layoutChanged, this, &Gallery::changed);
    connect(&m_images, &QAbstractItemModel::rowsInserted, this, &Gallery::rowsChanged);
    connect(&m_images, &QAbstractItemModel::rowsRemoved, this, &Gallery::rowsChanged);
    connect(&m_images, qOverload<const QModelIndex &>(&ImageListModel::itemChanged), this,
        &Gallery::itemChanged);
}

Gallery::~Gallery() = default;

QStringList Gallery::sizePresets()
{
    return { QStringLiteral("960x360"), QStringLiteral("960x300"), QStringLiteral("830x360"),
        QStringLiteral("640x360"), QStringLiteral("320x240"), QStringLiteral("480x360"),
        QStringLiteral("640x480"), QStringLiteral("800x600"), QStringLiteral("1024x768") };
}

QStringList Gallery::imageAffectingKeys()
{
    return { QStringLiteral("ImageWidth"), QStringLiteral("ImageHeight"),
        QStringLiteral("ImageAspectRatio"), QStringLiteral("ImageShrink2"),
        QStringLiteral("ImageStretch") };
}

SettingsMap Gallery::settingsOfOlderProjects()
{
    // Keys that projects written before them do not carry; such a project keeps the look it had.
    return { { QStringLiteral("PhoneCaptions"), false },
        { QStringLiteral("PageLang"), QStringLiteral("en") } };
}

QStringList Gallery::optionalKeys()
{
    return { QStringLiteral("SizeStyle"), QStringLiteral("progress"), QStringLiteral("PageBgColor"),
        QStringLiteral("WatermarkType"), QStringLiteral("WatermarkText"),
        QStringLiteral("WatermarkFont"), QStringLiteral("WatermarkImage"),
        QStringLiteral("WatermarkX"), QStringLiteral("WatermarkY") };
}

QString Gallery::defaultPageLanguage()
{
    const QString name = QLocale::system().bcp47Name();
    // The "C" locale of a bare system names no language.
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("c"))
        return QStringLiteral("en");
    return name;
}

QVariant Gallery::getProperty(const QString &key) const
{
    return m_settings.value(key);
}

void Gallery::setProperty(const QString &key, const QVariant &value)
{
    if (m_settings.value(key) == value)
        return;
    m_settings.insert(key, value);
    setModified(true);
}

void Gallery::setModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

void Gallery::changed()
{
    setModified(true);
}

void Gallery::rowsChanged(const QModelIndex &parent, int start, int end)
{
    Q_UNUSED(parent)
    Q_UNUSED(start)
    Q_UNUSED(end)
    setModified(true);
}

void Gallery::itemChanged(const QModelIndex &index)
{
    Q_UNUSED(index)
    setModified(true);
}

void Gallery::reset()
{
    m_images.removeRows(0, m_images.count());
    setupDefaultSettings();
    setModified(false);
}

StringMapList Gallery::readTemplates()
{
    return Catalogue::readSkins();
}

QStringList Gallery::skinKeys()
{
    return { QStringLiteral("ImageTemplateName"), QStringLiteral("ImageTemplate"),
        QStringLiteral("TemplateName"), QStringLiteral("color"), QStringLiteral("TemplateFont") };
}

void Gallery::applySkin(const QMap<QString, QString> &skin)
{
    for (const QString &key : skinKeys())
        setProperty(key, skin.value(key));
}

void Gallery::setupDefaultSettings()
{
    setupDefaultSettings(readTemplates());
}

void Gallery::setupDefaultSettings(const StringMapList &skins)
{
    SettingsMap &s = m_settings;
    s.clear();
    s.insert(QStringLiteral("Images"), true);
    if (!skins.isEmpty()) {
        const QMap<QString, QString> &first = skins.first();
        for (const QString &key : skinKeys())
            s.insert(key, first.value(key));
    }
    const auto set = [&s](const char *key, const QVariant &value) {
        s.insert(QString::fromLatin1(key), value);
    };
    set("PublishPreview", true);
    set("PublishPath", QString());
    set("AutoPlay", true);
    set("Thumbnails", false);
    set("Controls", true);
    set("PlayPause", true);
    set("ieSupport", true);
    // Touch users expect to swipe.
    set("enableTouch", true);
    set("RelativePath", false);
    set("Captions", true);
    set("PhoneCaptions", true);
    set("PageLang", defaultPageLanguage());
    set("descriptionPos", QStringLiteral("bottomLeft"));
    set("CaptionsEffect", QStringLiteral("slide"));
    set("ThumbWidth", 0);
    set("ThumbHeight", 48);
    set("ThumbQuality", 90);
    set("ImageWidth", 640);
    set("ImageHeight", 360);
    set("ImageQuality", 90);
    set("ImageFillColor", QStringLiteral("#FFFFFF"));
    set("ImageAspectRatio", true);
    set("ImageStretch", true);
    set("ImageShrink2", false);
    set("ImageEffect", QStringLiteral("kenburns"));
    set("SoundEnable", false);
    set("SoundFileName", QString());
    set("SlideshowDelay", 60);
    set("SlideshowDuration", 20);
    set("HtmlCharset", QStringLiteral("UTF-8"));
    set("WatermarkOpacity", 80);
    set("WatermarkColor", QColor(81, 66, 66));
    set("WatermarkHaveBgColor", true);
    set("WatermarkBgColor", QStringLiteral("#ffffff"));
    set("WatermarkAlign", int(Qt::AlignRight | Qt::AlignBottom));
    set("PublishIndex", appName().toLower() + QStringLiteral(".html"));
    set("JoomlaType", QStringLiteral("2.5"));
    set("ShowBullets", true);
    set("showHover", true);
    set("fullWidth", 0);
    set("noFrame", false);
    set("ShowTooltips", true);
    set("TooltipPos", QStringLiteral("bottom"));
    set("GallerySuffix", QStringLiteral("1"));
    set("GalleryKeywords", QString());
    set("GalleryName", QString());
    set("GalleryTitle", QString());
    set("GalleryDesc", QString());
    set("StopOnHover", false);
    set("OneLoop", false);
    // Smaller, double and WebP pictures beside each slide; the caption font served by the
    // slider itself rather than imported from the font's host. Projects without the keys get
    // the same.
    set("ResponsiveImages", true);
    set("FontImport", false);
    set("AppName", appName());
    set("AppVersion", appVersion());
    set("AppUrlS", organisationName());
}

bool Gallery::save(const QString &path)
{
    ProjectFile file(*this);
    const bool saved = file.save(path);
    m_errorString = file.errorString();
    return saved;
}

bool Gallery::load(const QString &path)
{
    ProjectFile file(*this);
    const bool loaded = file.load(path);
    m_errorString = file.errorString();
    m_loadMessage = file.loadMessage();
    m_loadWarnings = file.loadWarnings();
    return loaded;
}

} // namespace Lumarail
