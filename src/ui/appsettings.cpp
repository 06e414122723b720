#include "ui/appsettings.h"

#include "targets/ftplocation.h"
#include "targets/secretstore.h"

#include <QSize>
#include <QStandardPaths>
#include <QtDebug>

namespace Lumarail {

const Setting<int> AppSettings::Width { "MainWindow.Width", 0 };
const Setting<int> AppSettings::Height { "MainWindow.Height", 0 };
const Setting<int> AppSettings::Maximized { "MainWindow.Maximized", 0 };
const Setting<QString> AppSettings::LastImagesPath { "LastImagesPath", QString() };
const Setting<QString> AppSettings::LastProjectPath { "LastProjectPath", QString() };
const Setting<QString> AppSettings::LastExportPath { "LastExportPath", QString() };
const Setting<QString> AppSettings::Token { "token", QString() };
const Setting<bool> AppSettings::AddFoldersRecursively { "AddFoldersRecursively", false };

namespace {

const QString RecentGroup = QStringLiteral("RecentFiles");

QString orDefault(const QString &value, QStandardPaths::StandardLocation location)
{
    return value.isEmpty() ? QStandardPaths::writableLocation(location) : value;
}

} // namespace

AppSettings AppSettings::load(const QSize &defaultSize)
{
    QSettings store;
    AppSettings s;
    s.width = store.value(QLatin1String(Width.key), defaultSize.width()).toInt();
    s.height = store.value(QLatin1String(Height.key), defaultSize.height()).toInt();
    s.maximized = Maximized.read(store) != 0;
    store.beginGroup(RecentGroup);
    for (int i = 0; i < MaxRecentFiles; ++i) {
        const QString path = store.value(QString::number(i)).toString();
        if (!path.isEmpty())
            s.recentFiles.append(path);
    }
    store.endGroup();
    s.lastImagesPath = orDefault(LastImagesPath.read(store), QStandardPaths::PicturesLocation);
    s.lastProjectPath = orDefault(LastProjectPath.read(store), QStandardPaths::DocumentsLocation);
    s.lastExportPath = orDefault(LastExportPath.read(store), QStandardPaths::DocumentsLocation);
    // Secrets that an older version left in the settings file move to the keyring at once.
    if (store.contains(QLatin1String(Token.key)))
        s.readToken();
    moveOldFtpPasswords(store);
    s.addFoldersRecursively = AddFoldersRecursively.read(store);
    return s;
}

void AppSettings::save() const
{
    QSettings store;
    Width.write(store, width);
    Height.write(store, height);
    Maximized.write(store, maximized ? 1 : 0);
    store.beginGroup(RecentGroup);
    for (int i = 0; i < recentFiles.size() && i < MaxRecentFiles; ++i)
        store.setValue(QString::number(i), recentFiles.at(i));
    store.endGroup();
    LastImagesPath.write(store, lastImagesPath);
    LastProjectPath.write(store, lastProjectPath);
    LastExportPath.write(store, lastExportPath);
    QString error;
    if (tokenRead && token != keptToken && !writeShareToken(token, &error))
        qWarning().noquote() << error;
    AddFoldersRecursively.write(store, addFoldersRecursively);
}

void AppSettings::readToken()
{
    if (tokenRead)
        return;
    token = readShareToken();
    keptToken = token;
    tokenRead = true;
}

QStringList AppSettings::withRecent(QStringList list, const QString &path)
{
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > MaxRecentFiles)
        list.removeLast();
    return list;
}

} // namespace Lumarail
