#pragma once

#include "core/catalogue.h"
#include "core/imagelistmodel.h"

#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariant>

namespace Lumarail {

using SettingsMap = QMap<QString, QVariant>;

// The open project: the settings map with its defaults, the slide list and the modified flag.
// Lives on the interface thread; an export run copies the settings when it starts.
class Gallery : public QObject
{
    Q_OBJECT

public:
    // The largest project file we read; anything bigger is not a project of ours.
    static constexpr qint64 MaxProjectFileSize = 64 * 1024 * 1024;
    // The most slides a project may hold: far above any real slider, low enough that the page,
    // the style sheet and the pictures of an export stay small. A file with more is refused.
    static constexpr int MaxSlides = 1000;

    explicit Gallery(QObject *parent = nullptr);
    ~Gallery() override;

    static QStringList sizePresets();
    // The settings a skin of the catalogue brings with it (name, folder, colour, font).
    static QStringList skinKeys();
    static QStringList imageAffectingKeys();

    QVariant getProperty(const QString &key) const;
    void setProperty(const QString &key, const QVariant &value);

    ImageListModel &images() { return m_images; }
    const ImageListModel &images() const { return m_images; }
    SettingsMap &settings() { return m_settings; }
    const SettingsMap &settings() const { return m_settings; }

    bool isModified() const { return m_modified; }
    void setModified(bool modified);

    void reset();
    void setupDefaultSettings();
    // The defaults with the given skin catalogue instead of the shipped one.
    void setupDefaultSettings(const StringMapList &skins);
    static StringMapList readTemplates();
    // Settings added after projects were first saved, with the values that keep such a project
    // as it was when it is opened (new projects get the defaults instead).
    static SettingsMap settingsOfOlderProjects();
    // Keys the export reads that a project carries only when the user set them (no default).
    static QStringList optionalKeys();
    // The page language of new projects: the user's locale, English without one.
    static QString defaultPageLanguage();
    // Takes the skin's own settings (skinKeys()) from a catalogue entry.
    void applySkin(const QMap<QString, QString> &skin);

    // Writes a version 2.5 project atomically: the old file stays intact until the new one is
    // complete. False (with errorString()) when nothing was written.
    bool save(const QString &path);
    // Reads a version 2.5, 2.0 or 1.0 project. False when the file cannot be read or is not a
    // project; the project is then reset. A file that parses only partly loads what it could and
    // leaves the reader's message in loadMessage() for the user.
    bool load(const QString &path);

    QString errorString() const { return m_errorString; }
    QString loadMessage() const { return m_loadMessage; }
    // Settings of the last loaded file that were not acceptable and fell back to their
    // defaults; the project still opened.
    QStringList loadWarnings() const { return m_loadWarnings; }

public slots:
    void changed();

signals:
    void modifiedChanged(bool modified);

private slots:
    void rowsChanged(const QModelIndex &parent, int start, int end);
    void itemChanged(const QModelIndex &index);

private:
    ImageListModel m_images;
    SettingsMap m_settings;
    bool m_modified = false;
    QString m_errorString;
    QString m_loadMessage;
    QStringList m_loadWarnings;
};

} // namespace Lumarail
