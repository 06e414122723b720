#pragma once

#include "core/imageitem.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

class QFile;
class QXmlStreamReader;

namespace Lumarail {

class Gallery;
class ImageListModel;

// Reads and writes the project file formats: version 2.5 (always written, atomically), 2.0
// and the compressed 1.0 (read). A file is untrusted input: its size, its number of slides and
// the settings that name files or reach the exported pages are bounded or checked here.
// Gallery::load and Gallery::save are the entry points the program uses.
class ProjectFile
{
public:
    explicit ProjectFile(Gallery &gallery);

    // False (with errorString()) when nothing was written; the old file is then intact.
    bool save(const QString &path);
    // False when the file cannot be read or is not a project; the project is then reset. A
    // file that parses only partly loads what it could and leaves the reader's message in
    // loadMessage().
    bool load(const QString &path);

    QString errorString() const { return m_errorString; }
    QString loadMessage() const { return m_loadMessage; }
    QStringList loadWarnings() const { return m_loadWarnings; }

private:
    bool loadGallery25(QXmlStreamReader &reader, const QString &projectFolder);
    bool loadGallery20(QXmlStreamReader &reader);
    bool loadGallery10(QFile &file);
    ImageItemPtr loadImageItem(QXmlStreamReader &reader);
    void storeSetting25(const QString &key, const QString &text);
    void checkLoadedSettings();
    // False (and the reader stopped) once the project holds Gallery::MaxSlides slides.
    bool roomForSlide(QXmlStreamReader &reader);

    Gallery &m_gallery;
    QMap<QString, QVariant> &m_settings;
    ImageListModel &m_images;
    QString m_errorString;
    QString m_loadMessage;
    QStringList m_loadWarnings;
    bool m_tooManySlides = false;
};

} // namespace Lumarail
