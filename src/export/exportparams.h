#pragma once

#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Lumarail {

class Gallery;
using SettingsMap = QMap<QString, QVariant>;

// What an export run knows about one slide. Taken on the interface thread when a run starts, so
// the worker never reads the project while the user edits it.
struct SlideSnapshot
{
    QString location; // file path or URL of the picture
    QString path; // local file path
    QString name; // file name without folder and last suffix
    QString title;
    QString description;
    QString link;
    QString target;
    int rotation = 0; // degrees
    QPointF focus { 0.5, 0.5 }; // what crops keep in view, as fractions of the picture
};

// The project as one export run sees it.
struct ExportSnapshot
{
    SettingsMap settings;
    QList<SlideSnapshot> slides;

    static ExportSnapshot take(const Gallery &gallery);
};

// Folder names of one run, relative to the output root.
struct ExportFolders
{
    QString enginePath;
    QString enginePathForHTML;
    QString imagesPath;
    QString thumbPath;
    QString tooltipsPath;
};

namespace ExportParams {

QString creditPhrase();
QString helpText();

// "%1_files/lumr_engine%2" and its siblings for base = PublishIndex up to its first ".".
ExportFolders folders(const QString &publishIndex, const QString &suffix);
// A page's whole name without its extension: "index.de.html" gives "index.de".
QString pageBaseName(const QString &pageFileName);
// The folders of a slider put into an existing page, named after the page's whole base name,
// so that "index.html" and "index.de.html" never share one.
ExportFolders pageFolders(const QString &pageFileName, const QString &suffix);

// One image file name per slide, in slide order (normalised base, ".png" or ".jpg", counters
// for collisions).
QStringList imageFileNames(const QList<SlideSnapshot> &slides);

// The ImageList parameter: one record per slide.
QVariantList imageList(const QList<SlideSnapshot> &slides, const QStringList &names);

// The normalised sound file name, or empty when no sound plays.
QString soundName(const SettingsMap &settings);

} // namespace ExportParams
} // namespace Lumarail
