/*
 * Saves a gallery's settings and slide list as an XML project and reads them back from three
 * formats. Versions 2.0 and 2.5 are plain XML; version 1.0 is a compressed stream inflated a few
 * kilobytes at a time as the XML reader asks for more. load sniffs the first bytes to pick a path
 * and clears the gallery before reading into it. Afterwards it fills keys the file lacks with the
 * values older projects had, then sanitizes the publish settings. save builds the whole document
 * in memory before writing it. Every reader refuses slides beyond Gallery::MaxSlides through
 * roomForSlide, which makes load discard everything read.
 */
#include "core/projectfile.h"

#include "core/gallery.h"
#include "core/localimage.h"
#include "core/publishtype.h"
#include "core/safefile.h"
#include "core/settingkeys.h"
#include "core/settingtext.h"
#include "core/utils.h"
#include "core/zipreader2.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QRegularExpression>
#include <QTextCodec>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Lumarail {

namespace {

// Root element of version 2.x files; load skips any other top-level element.
const QString kRoot = QStringLiteral("Tamsrook");

QString trGallery(const char *text)
{
    // Messages keep the context of the class the user sees them from.
    return QCoreApplication::translate("Gallery", text);
}

// QString::arg fills every %2, so the limit appears in both places.
QString tooManySlides(const QString &path)
{
    return QCoreApplication::translate(
        "Gallery", "%1 holds more than %2 pictures; a slider can have at most %2.")
        .arg(path)
        .arg(Gallery::MaxSlides);
}

QString settingText(const QVariant &value)
{
    return SettingText::toText(value);
}

// A map becomes one element with a child per entry whose value converts to text; other entries are
// dropped. Any other value is written as its text form.
void writeSetting(QXmlStreamWriter &writer, const QString &key, const QVariant &value)
{
    if (value.type() == QVariant::Map) {
        const QVariantMap map = value.toMap();
        writer.writeStartElement(key);
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it.value().canConvert<QString>())
                writer.writeTextElement(it.key(), it.value().toString());
        }
        writer.writeEndElement();
        return;
    }
    writer.writeTextElement(key, settingText(value));
}

// Only ASCII names pass; "Image Width" (space) or "2x" (leading digit) fail.
bool isXmlName(const QString &key)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$"));
    return re.match(key).hasMatch();
}

// Version 1.0 files are fed to the XML reader as they inflate.
QXmlStreamReader::TokenType xmlReadNext(QXmlStreamReader &reader, QZipReader2 &inflater)
{
    // Only a premature end, meaning the buffered bytes ran out, pulls more data: up to 4096
    // further inflated bytes are appended and the token is read again. Any other error or token is
    // returned as is; Invalid means the inflater can give no more.
    for (;;) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (!reader.hasError() || reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return token;
        if (inflater.atEnd() || inflater.hasError())
            return QXmlStreamReader::Invalid;
        const QByteArray more = inflater.read(4096, 4096);
        // An empty read while the inflater is still running just tries again.
        if (more.isEmpty() && (inflater.atEnd() || inflater.hasError()))
            return QXmlStreamReader::Invalid;
        reader.addData(more);
    }
}

// Consumes the rest of the element whose start tag was just read, nested ones included, and stops
// after its end tag. A self-closing element ends at once because its EndElement comes next.
void skip10(QXmlStreamReader &reader, QZipReader2 &inflater)
{
    int depth = 0;
    while (!reader.atEnd()
        || (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && !inflater.atEnd()
            && !inflater.hasError())) {
        const QXmlStreamReader::TokenType token = xmlReadNext(reader, inflater);
        if (token == QXmlStreamReader::Invalid)
            return;
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 0)
                return;
            --depth;
        }
    }
}

// Keeps loops going while tokens remain, or while the reader only ran out of buffered data and the
// inflater can still supply more.
bool stillReading(const QXmlStreamReader &reader, const QZipReader2 &inflater)
{
    if (!reader.atEnd())
        return true;
    return reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && !inflater.atEnd()
        && !inflater.hasError();
}

} // namespace

// save and load both work on this gallery's settings and image list.
ProjectFile::ProjectFile(Gallery &gallery)
    : m_gallery(gallery)
    , m_settings(gallery.settings())
    , m_images(gallery.images())
{}

bool ProjectFile::save(const QString &path)
{
    m_errorString.clear();
    if (path.isEmpty()) {
        m_errorString = trGallery("No file name was given.");
        return false;
    }
    // Built in memory first: the writer swallows its device's errors, the file reports them.
    QByteArray document;
    QXmlStreamWriter writer(&document);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(4);
    writer.writeStartDocument();
    writer.writeStartElement(kRoot);
    writer.writeStartElement(QStringLiteral("Gallery"));
    // load reads this version through loadGallery25.
    writer.writeAttribute(QStringLiteral("version"), QStringLiteral("2.5"));
    writer.writeStartElement(QStringLiteral("Settings"));
    for (auto it = m_settings.cbegin(); it != m_settings.cend(); ++it) {
        // A key that is no XML name would make the whole file unreadable; leave it out.
        if (!isXmlName(it.key()))
            continue;
        // Older versions kept the FTP password here, enciphered under a key the program
        // carries: anyone given the file could read it. It lives in the keyring now.
        if (it.key() == Keys::FtpServer) {
            QUrl server = it.value().toUrl();
            if (!server.password().isEmpty()) {
                server.setPassword(QString());
                writeSetting(writer, it.key(), server.toString());
                continue;
            }
        }
        writeSetting(writer, it.key(), it.value());
    }
    writer.writeEndElement();

    // The attribute, not the setting, tells loadGallery25 whether to resolve paths against the
    // project's folder. base is that folder, and is empty when paths are absolute.
    const bool relative = m_settings.value(Keys::RelativePath).toBool();
    writer.writeStartElement(Keys::Images);
    writer.writeAttribute(
        Keys::RelativePath, relative ? QStringLiteral("true") : QStringLiteral("false"));
    const QString base = relative ? QFileInfo(path).absolutePath() : QString();
    for (const ImageItemPtr &item : m_images.items()) {
        writer.writeStartElement(QStringLiteral("Image"));
        item->save(writer, base);
        writer.writeEndElement();
    }
    // Closes Images, Gallery and the root, in that order.
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    // Replaces the old project only once the new one is completely on the disk. A new project
    // file is as readable as any document the user saves (the umask decides).
    QString reason;
    if (!writeFileSafely(path, document, &reason, 0666)) {
        m_errorString = trGallery("Can't write the file %1: %2").arg(path, reason);
        return false;
    }
    return true;
}

bool ProjectFile::load(const QString &path)
{
    m_errorString.clear();
    m_loadMessage.clear();
    m_loadWarnings.clear();
    m_tooManySlides = false;
    QFile file(path);
    // A file that cannot be opened, or is too large, is refused before anything is cleared, so the
    // current project stays.
    if (!file.open(QIODevice::ReadOnly)) {
        m_errorString = trGallery("Can't open the file %1: %2").arg(path, file.errorString());
        return false;
    }
    if (file.size() > Gallery::MaxProjectFileSize) {
        m_errorString = trGallery("%1 is too large to be a project file.").arg(path);
        return false;
    }

    // From here the gallery is reset: no slides and default settings. Keys introduced after older
    // projects are removed, so keepOlderLook can give a file lacking them the older values.
    m_images.removeRows(0, m_images.count());
    m_gallery.setupDefaultSettings();
    // Settings added after a project was written keep the look that project had.
    const SettingsMap older = Gallery::settingsOfOlderProjects();
    for (auto it = older.cbegin(); it != older.cend(); ++it)
        m_settings.remove(it.key());
    const auto keepOlderLook = [this, &older]() {
        for (auto it = older.cbegin(); it != older.cend(); ++it) {
            if (!m_settings.contains(it.key()))
                m_settings.insert(it.key(), it.value());
        }
    };
    m_gallery.setModified(false);

    // Sniffs the first 24 bytes. They are decoded with the codec textEncoding finds, or read as
    // Latin-1 without one, and a byte-order mark is dropped.
    const QByteArray head = file.peek(24);
    QTextCodec *codec = textEncoding(head);
    QString start = codec ? codec->toUnicode(head) : QString::fromLatin1(head);
    if (start.startsWith(QChar(0xFEFF)))
        start.remove(0, 1);

    // Anything not starting with an XML declaration is taken as version 1.0, including an XML file
    // written without one. A failure there resets the gallery again.
    if (!start.startsWith(QStringLiteral("<?xml"))) {
        const bool ok = loadGallery10(file) && !m_tooManySlides;
        if (!ok) {
            m_errorString = m_tooManySlides
                ? tooManySlides(path)
                : trGallery("%1 is not a project file or is damaged.").arg(path);
            m_images.removeRows(0, m_images.count());
            m_gallery.setupDefaultSettings();
        } else {
            keepOlderLook();
            checkLoadedSettings();
        }
        m_gallery.setModified(false);
        return ok;
    }

    QXmlStreamReader reader(&file);
    const QString projectFolder = QFileInfo(path).absolutePath();
    // The outer loop finds the root element; the inner loop handles each Gallery child by its
    // version. raiseError makes atEnd true, so an unsupported version ends both loops.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() != kRoot) {
            xmlSkipElement(reader);
            continue;
        }
        while (!reader.atEnd()) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (token == QXmlStreamReader::EndElement)
                break;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (reader.name() != QLatin1String("Gallery")) {
                xmlSkipElement(reader);
                continue;
            }
            const QString version = reader.attributes().value(QStringLiteral("version")).toString();
            if (version == QLatin1String("2.0")) {
                loadGallery20(reader);
            } else if (version == QLatin1String("2.5")) {
                loadGallery25(reader, projectFolder);
            } else {
                reader.raiseError(QStringLiteral("%1: %2").arg(
                    QCoreApplication::translate("Gallery", "Unsupported project version"),
                    version));
            }
        }
    }
    // Too many slides discards the whole load. Any other reader error keeps what was read, reports
    // it through m_loadMessage and still returns true.
    if (m_tooManySlides) {
        m_errorString = tooManySlides(path);
        m_images.removeRows(0, m_images.count());
        m_gallery.setupDefaultSettings();
        m_gallery.setModified(false);
        return false;
    }
    if (reader.hasError())
        m_loadMessage = reader.errorString();

    // Older files carried ImageShrink; it survives as ImageShrink2 only when stretching was off.
    // Example: shrink true with stretch false sets ImageShrink2; shrink true with stretch true
    // does not. The old key is removed either way.
    const QString shrinkKey = Keys::ImageShrink;
    if (m_settings.value(shrinkKey).toBool() && !m_settings.value(Keys::ImageStretch).toBool())
        m_gallery.setProperty(Keys::ImageShrink2, true);
    m_settings.remove(shrinkKey);
    keepOlderLook();
    checkLoadedSettings();
    m_gallery.setModified(false);
    return true;
}

// raiseError stops the reader, and the flag lets load tell this refusal from a damaged file.
bool ProjectFile::roomForSlide(QXmlStreamReader &reader)
{
    if (m_images.count() < Gallery::MaxSlides)
        return true;
    m_tooManySlides = true;
    reader.raiseError(QStringLiteral("too many pictures"));
    return false;
}

void ProjectFile::checkLoadedSettings()
{
    // The skin is not replaced here: an export refuses a skin outside the catalogue, and the
    // command line names it.
    m_loadWarnings += PublishType::sanitize(m_settings);
}

// Empty text for a key that is neither Int nor Bool keeps its current value, or adds the key with
// a null value when it is absent.
void ProjectFile::storeSetting25(const QString &key, const QString &text)
{
    const QVariant current = m_settings.value(key);
    if (text.isEmpty() && current.type() != QVariant::Int && current.type() != QVariant::Bool) {
        if (!m_settings.contains(key))
            m_settings.insert(key, QVariant());
        return;
    }
    // Files are read leniently, as they always were: text that does not fit a number or bool
    // key reads as 0 or false.
    if (const auto value = SettingText::fromText(current, text))
        m_settings.insert(key, *value);
    else if (current.type() == QVariant::Int)
        m_settings.insert(key, text.toInt());
    else
        m_settings.insert(key, false);
}

bool ProjectFile::loadGallery25(QXmlStreamReader &reader, const QString &projectFolder)
{
    // Matches a URL scheme or a drive letter, such as "file:" or "C:"; such locations are never
    // resolved against the project folder.
    static const QRegularExpression schemeOrDrive(QStringLiteral("^\\w+:"));
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // An end tag reached here closes the Gallery element.
        if (token == QXmlStreamReader::EndElement)
            return true;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("Settings")) {
            while (!reader.atEnd()) {
                const QXmlStreamReader::TokenType t = reader.readNext();
                if (t == QXmlStreamReader::EndElement)
                    break;
                if (t != QXmlStreamReader::StartElement)
                    continue;
                const QString key = reader.name().toString();
                const QString text = reader.readElementText();
                // A reader error ends the whole Gallery, keeping what was read so far.
                if (reader.hasError())
                    return true;
                storeSetting25(key, text);
            }
        } else if (reader.name() == Keys::Images) {
            const bool relative
                = reader.attributes().value(Keys::RelativePath) == QLatin1String("true");
            while (!reader.atEnd()) {
                const QXmlStreamReader::TokenType t = reader.readNext();
                if (t == QXmlStreamReader::EndElement)
                    break;
                if (t != QXmlStreamReader::StartElement)
                    continue;
                if (reader.name() != QLatin1String("Image")) {
                    xmlSkipElement(reader);
                    continue;
                }
                // Checked before the slide is read, so the slide that would exceed the limit is
                // never created.
                if (!roomForSlide(reader))
                    return true;
                // Children before "url" are skipped.
                bool haveUrl = false;
                QString location;
                while (!reader.atEnd()) {
                    const QXmlStreamReader::TokenType c = reader.readNext();
                    if (c == QXmlStreamReader::EndElement)
                        break; // the Image ended without a url
                    if (c != QXmlStreamReader::StartElement)
                        continue;
                    if (reader.name() == QLatin1String("url")) {
                        location = reader.readElementText();
                        haveUrl = !reader.hasError();
                        break;
                    }
                    xmlSkipElement(reader);
                }
                if (!haveUrl)
                    continue;
                // Example: with the project in /proj/show, "../pics/a.jpg" becomes
                // /proj/pics/a.jpg.
                if (relative && !schemeOrDrive.match(location).hasMatch())
                    location = QDir::cleanPath(QDir(projectFolder).absoluteFilePath(location));
                // A picture that is not where the project says keeps its slide, texts and
                // place; the list shows it as missing and an export names it.
                auto item = ImageItemPtr(new LocalImage(location));
                item->setMissing(!isLocalFile(location));
                // The reader stands just after the url element when the item reads the rest of the
                // Image.
                item->load(reader);
                m_images.insert(item);
            }
        } else {
            xmlSkipElement(reader);
        }
    }
    return true;
}

// Version 2.0 stores each setting as raw text, skipping empty ones, and reads slides through
// loadImageItem.
bool ProjectFile::loadGallery20(QXmlStreamReader &reader)
{
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement)
            return true;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("Settings")) {
            while (!reader.atEnd()) {
                const QXmlStreamReader::TokenType t = reader.readNext();
                if (t == QXmlStreamReader::EndElement)
                    break;
                if (t != QXmlStreamReader::StartElement)
                    continue;
                const QString key = reader.name().toString();
                const QString text = reader.readElementText();
                if (reader.hasError())
                    return true;
                // Stored as strings, whatever type the setting's default has.
                if (!text.isEmpty())
                    m_settings.insert(key, text);
            }
        } else if (reader.name() == Keys::Images) {
            while (!reader.atEnd()) {
                const QXmlStreamReader::TokenType t = reader.readNext();
                if (t == QXmlStreamReader::EndElement)
                    break;
                if (t != QXmlStreamReader::StartElement)
                    continue;
                if (reader.name() != QLatin1String("Image")) {
                    xmlSkipElement(reader);
                    continue;
                }
                if (!roomForSlide(reader))
                    return true;
                const ImageItemPtr item = loadImageItem(reader);
                if (item) {
                    item->setMissing(!isLocalFile(item->url()));
                    m_images.insert(item);
                }
            }
        } else {
            xmlSkipElement(reader);
        }
    }
    return true;
}

// Children before the first non-empty Path are skipped. After it, Title, UserUrl and Rotate are
// read, and anything else, including a second Path, is skipped. Returns null for an Image without
// a usable Path.
ImageItemPtr ProjectFile::loadImageItem(QXmlStreamReader &reader)
{
    ImageItemPtr item;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement)
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = reader.name();
        if (!item) {
            if (name == QLatin1String("Path")) {
                const QString path = reader.readElementText();
                if (!path.isEmpty())
                    item.reset(new LocalImage(path));
            } else {
                xmlSkipElement(reader);
            }
            continue;
        }
        if (name == QLatin1String("Title")) {
            item->setTitle(reader.readElementText());
        } else if (name == QLatin1String("UserUrl")) {
            item->setUserUrl(reader.readElementText());
        } else if (name == QLatin1String("Rotate")) {
            Rotate r;
            // The stored angle is set directly here, whereas version 1.0 applies rotateCW to a
            // fresh Rotate.
            r.setAngle(reader.readElementText().toInt());
            item->setRotate(r);
        } else {
            xmlSkipElement(reader);
        }
    }
    return item;
}

bool ProjectFile::loadGallery10(QFile &file)
{
    // The file is inflated bit by bit: the first chunk is fed now, and xmlReadNext adds more
    // whenever the reader runs dry.
    QZipReader2 inflater(&file, 4096);
    QXmlStreamReader reader;
    reader.addData(inflater.read(4096, 4096));

    // A missing attribute reads as an empty string, false or 0.
    const auto attr = [](const QXmlStreamAttributes &a, const char *name) {
        return a.value(QString::fromLatin1(name)).toString();
    };
    const auto flag = [&attr](const QXmlStreamAttributes &a, const char *name) {
        return attr(a, name) == QLatin1String("true");
    };
    const auto number = [&attr](const QXmlStreamAttributes &a, const char *name) {
        return attr(a, name).toInt();
    };

    while (stillReading(reader, inflater)) {
        const QXmlStreamReader::TokenType token = xmlReadNext(reader, inflater);
        if (token == QXmlStreamReader::Invalid)
            break;
        // Only "galery" elements are read, at any depth; everything else is passed over token by
        // token.
        if (token != QXmlStreamReader::StartElement || reader.name() != QLatin1String("galery"))
            continue;
        while (stillReading(reader, inflater)) {
            const QXmlStreamReader::TokenType t = xmlReadNext(reader, inflater);
            if (t == QXmlStreamReader::Invalid || t == QXmlStreamReader::EndElement)
                break;
            if (t != QXmlStreamReader::StartElement)
                continue;
            if (reader.name() == QLatin1String("property")) {
                const QXmlStreamAttributes a = reader.attributes();
                SettingsMap &s = m_settings;
                // An attribute the file does not have keeps the setting's default.
                const auto put
                    = [&s, &a](QLatin1String key, const char *name, const QVariant &value) {
                          if (a.hasAttribute(QString::fromLatin1(name)))
                              s.insert(key, value);
                      };
                put(Keys::GalleryName, "Name", attr(a, "Name"));
                // ExportType chooses both the publish type and which folder attribute is read. A
                // missing or zero value gives "file" and ExportFolder; ExportType="1" gives "ftp"
                // and ExportFtpFolder.
                const bool ftp = number(a, "ExportType") != 0;
                s.insert(Keys::PublishType, ftp ? QStringLiteral("ftp") : QStringLiteral("file"));
                const char *folderAttr = ftp ? "ExportFtpFolder" : "ExportFolder";
                put(Keys::PublishPath, folderAttr, attr(a, folderAttr));
                put(Keys::PublishIndex, "ExportIndexName", attr(a, "ExportIndexName"));
                put(Keys::PublishPreview, "OpenAfterExport", flag(a, "OpenAfterExport"));
                put(Keys::ImageWidth, "ImageSizeX", number(a, "ImageSizeX"));
                put(Keys::ImageHeight, "ImageSizeY", number(a, "ImageSizeY"));
                put(Keys::ThumbWidth, "ThumbnailSizeX", number(a, "ThumbnailSizeX"));
                put(Keys::ThumbHeight, "ThumbnailSizeY", number(a, "ThumbnailSizeY"));
                put(Keys::ImageQuality, "ImageQuality", number(a, "ImageQuality"));
                put(Keys::ThumbQuality, "ThumbQuality", number(a, "ThumbQuality"));
                put(Keys::WatermarkText, "Watermark", attr(a, "Watermark"));
                put(Keys::AutoPlay, "AutoPlay", flag(a, "AutoPlay"));
                put(Keys::SoundFileName, "SoundFileName", attr(a, "SoundFileName"));
                put(Keys::SoundEnable, "SoundEnable", flag(a, "SoundEnable"));
                put(Keys::SlideshowDelay, "SlideshowDelay", number(a, "SlideshowDelay"));
                put(Keys::SlideshowDuration, "SlideshowDuration", number(a, "SlideshowDuration"));
                put(Keys::ShowBullets, "ShowBullets", flag(a, "ShowBullets"));
                // These four get fixed values for every version 1.0 file, whatever its attributes.
                s.insert(Keys::color, QString(QLatin1String("")));
                s.insert(Keys::fullWidth, 0);
                s.insert(Keys::showHover, true);
                s.insert(Keys::noFrame, false);
                put(Keys::ShowTooltips, "ShowTooltips", flag(a, "ShowTooltips"));
                put(Keys::TooltipPos, "TooltipPos", attr(a, "TooltipPos"));
                // Consumes the property's content and its end tag.
                skip10(reader, inflater);
            } else if (reader.name() == QLatin1String("images")) {
                while (stillReading(reader, inflater)) {
                    const QXmlStreamReader::TokenType c = xmlReadNext(reader, inflater);
                    if (c == QXmlStreamReader::Invalid || c == QXmlStreamReader::EndElement)
                        break;
                    if (c != QXmlStreamReader::StartElement)
                        continue;
                    if (reader.name() == QLatin1String("img")) {
                        const QXmlStreamAttributes a = reader.attributes();
                        const QString path = attr(a, "path");
                        // An img with an empty path creates no slide and does not count against
                        // the limit.
                        if (!path.isEmpty() && !roomForSlide(reader))
                            break;
                        if (!path.isEmpty()) {
                            auto *item = new LocalImage(path);
                            item->setMissing(!isLocalFile(path));
                            item->setTitle(attr(a, "info"));
                            Rotate r;
                            // The rotate attribute is applied as a clockwise turn from zero.
                            r.rotateCW(number(a, "rotate"));
                            item->setRotate(r);
                            m_images.insert(item);
                        }
                    }
                    // Runs after every child start tag, so each child's rest and end tag are
                    // consumed before the next one.
                    skip10(reader, inflater);
                }
            } else {
                skip10(reader, inflater);
            }
        }
    }
    // A truncated stream leaves a premature-end error and returns false, as does the
    // too-many-slides error.
    return !reader.hasError();
}

} // namespace Lumarail
