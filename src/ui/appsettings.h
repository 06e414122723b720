#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

namespace Lumarail {

// One typed key of the per-user application settings, declared once with its default.
template <typename T>
struct Setting
{
    const char *key;
    T defaultValue;

    T read(const QSettings &store) const
    {
        return store.value(QLatin1String(key), QVariant::fromValue(defaultValue))
            .template value<T>();
    }
    void write(QSettings &store, const T &value) const
    {
        store.setValue(QLatin1String(key), QVariant::fromValue(value));
    }
};

// The window's per-user settings (not the project's): geometry, recent files, last folders,
// the sharing token and the window's own options. Read once at start and written at the end;
// lives on the interface thread. The token is kept in the keyring (SecretStore), the rest in
// the settings file.
struct AppSettings
{
    static constexpr int MaxRecentFiles = 5;

    static const Setting<int> Width;
    static const Setting<int> Height;
    static const Setting<int> Maximized;
    static const Setting<QString> LastImagesPath;
    static const Setting<QString> LastProjectPath;
    static const Setting<QString> LastExportPath;
    // Where older versions kept the sharing token in plain text; it is in the keyring now.
    static const Setting<QString> Token;
    static const Setting<bool> AddFoldersRecursively;

    int width = 0;
    int height = 0;
    bool maximized = false;
    QStringList recentFiles; // most recent first
    QString lastImagesPath;
    QString lastProjectPath;
    QString lastExportPath;
    // Read from the keyring when first needed (readToken()): asking at every start could make
    // a locked keyring prompt users who never share.
    QString token;
    bool tokenRead = false;
    // The token as the keyring holds it, so that an unchanged one is not written again.
    QString keptToken;
    bool addFoldersRecursively = false;

    // Missing folders become the user's pictures and documents folders; a missing size the
    // given one.
    static AppSettings load(const QSize &defaultSize);
    void save() const;
    // Reads the token once; later calls keep what the program holds.
    void readToken();

    // The recent list after opening or saving path: path in front, no duplicates, at most five.
    static QStringList withRecent(QStringList list, const QString &path);
};

} // namespace Lumarail
