/*
 * Holds the open project's settings and slides and keeps its modified flag. The constructor ties
 * the list model's layout, row and text-edit signals to setModified(true), and setProperty sets
 * the flag only when a value really changes. Defaults come from the setting rows plus the first
 * skin of the catalogue. save and load run a ProjectFile over the whole object and copy its
 * messages back.
 */
#include "core/gallery.h"

#include "core/projectfile.h"
#include "core/settingkeys.h"

namespace Lumarail {

Gallery::Gallery(QObject *parent)
    : QObject(parent)
{
    // Sorting and moving slides announce themselves as layout changes, so they too mark the
    // project modified.
    connect(&m_images, &QAbstractItemModel::layoutChanged, this, &Gallery::changed);
    connect(&m_images, &QAbstractItemModel::rowsInserted, this, &Gallery::rowsChanged);
    connect(&m_images, &QAbstractItemModel::rowsRemoved, this, &Gallery::rowsChanged);
    // The index overload alone means a text edit; the repaint overloads emit only dataChanged, so
    // a finished thumbnail leaves the flag alone.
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
    return pictureFitKeys();
}

SettingsMap Gallery::settingsOfOlderProjects()
{
    SettingsMap older;
    // Only rows flagged fillInOlderProjects take part, each with its missingValue rather than the
    // new-project default.
    for (const SettingRow &keyRow : settingRows()) {
        if (keyRow.fillInOlderProjects)
            older.insert(keyRow.key, keyRow.missingValue);
    }
    return older;
}

QStringList Gallery::optionalKeys()
{
    return settingKeysFrom(SettingOrigin::Optional);
}

QString Gallery::defaultPageLanguage()
{
    return settingRow(Keys::PageLang)->newValue.toString();
}

namespace {

// Code names only the settings of the table, so a misspelt key fails at once instead of making
// a setting no template reads. A project file may carry other keys: they are kept, and may be
// named at run time (the command line's --set checks that the project has them first).
void checkKey(const QString &key, const SettingsMap &settings)
{
    // The assertion exists only in debug builds; Q_UNUSED keeps release builds from warning about
    // both parameters.
    Q_ASSERT_X(isSettingKey(key) || settings.contains(key), "Gallery",
        qPrintable(QStringLiteral("not a setting: %1").arg(key)));
    Q_UNUSED(key)
    Q_UNUSED(settings)
}

} // namespace

QVariant Gallery::getProperty(const QString &key) const
{
    checkKey(key, m_settings);
    return m_settings.value(key);
}

void Gallery::setProperty(const QString &key, const QVariant &value)
{
    checkKey(key, m_settings);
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
    // Removing the rows marks the project modified through rowsRemoved, so setModified(false) has
    // to come last. An empty list removes nothing and emits nothing.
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
    return settingKeysFrom(SettingOrigin::Skin);
}

void Gallery::applySkin(const QMap<QString, QString> &skin)
{
    // Each key goes through setProperty, so only differing values mark the project modified; a key
    // the skin lacks becomes an empty string.
    for (const QString &key : skinKeys())
        setProperty(key, skin.value(key));
}

void Gallery::setupDefaultSettings()
{
    setupDefaultSettings(readTemplates());
}

void Gallery::setupDefaultSettings(const StringMapList &skins)
{
    // Keys of other origins, such as the optional ones, are left out entirely, and the modified
    // flag is not touched here.
    m_settings.clear();
    // Without a catalogue the skin's settings stay absent.
    const QMap<QString, QString> skin = skins.isEmpty() ? QMap<QString, QString>() : skins.first();
    for (const SettingRow &keyRow : settingRows()) {
        if (keyRow.origin == SettingOrigin::Default)
            m_settings.insert(keyRow.key, keyRow.newValue);
        else if (keyRow.origin == SettingOrigin::Skin && !skins.isEmpty())
            m_settings.insert(keyRow.key, skin.value(keyRow.key));
    }
}

bool Gallery::save(const QString &path)
{
    ProjectFile file(*this);
    const bool saved = file.save(path);
    // Copied after every attempt, success or not, so the message always belongs to the last save
    // or load.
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
