// Reading and writing project files (versions 2.5, 2.0 and the compressed 1.0).
#include "core/gallery.h"
#include "core/localimage.h"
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
#include <QSaveFile>
#include <QTextCodec>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Lumarail {

namespace {

const QString kRoot = QStringLiteral("Tamsrook");

QString settingText(const QVariant &value)
{
    return SettingText::toText(value);
}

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

bool isXmlName(const QString &key)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$"));
    return re.match(key).hasMatch();
}

// Version 1.0 files are fed to the XML reader as they inflate.
QXmlStreamReader::TokenType xmlReadNext(QXmlStreamReader &reader, QZipReader2 &inflater)
{
    for (;;) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (!reader.hasError() || reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return token;
        if (inflater.atEnd() || inflater.hasError())
            return QXmlStreamReader::Invalid;
        const QByteArray more = inflater.read(4096, 4096);
        if (more.isEmpty() && (inflater.atEnd() || inflater.hasError()))
            return QXmlStreamReader::Invalid;
        reader.addData(more);
    }
}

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

bool stillReading(const QXmlStreamReader &reader, const QZipReader2 &inflater)
{
    if (!reader.atEnd())
        return true;
    return reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && !inflater.atEnd()
        && !inflater.hasError();
}

} // namespace

bool Gallery::save(const QString &path)
{
    m_errorString.clear();
    if (path.isEmpty()) {
        m_errorString = tr("No file name was given.");
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_errorString = tr("Can't write the file %1: %2").arg(path, file.errorString());
        return false;
    }
    QXmlStreamWriter writer(&file);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(4);
    writer.writeStartDocument();
    writer.writeStartElement(kRoot);
    writer.writeStartElement(QStringLiteral("Gallery"));
    writer.writeAttribute(QStringLiteral("version"), QStringLiteral("2.5"));
    writer.writeStartElement(QStringLiteral("Settings"));
    for (auto it = m_settings.cbegin(); it != m_settings.cend(); ++it) {
        // A key that is no XML name would make the whole file unreadable; leave it out.
        if (isXmlName(it.key()))
            writeSetting(writer, it.key(), it.value());
    }
    writer.writeEndElement();

    const bool relative = m_settings.value(QStringLiteral("RelativePath")).toBool();
    writer.writeStartElement(QStringLiteral("Images"));
    writer.writeAttribute(QStringLiteral("RelativePath"),
        relative ? QStringLiteral("true") : QStringLiteral("false"));
    const QString base = relative ? QFileInfo(path).absolutePath() : QString();
    for (const ImageItemPtr &item : m_images.items()) {
        writer.writeStartElement(QStringLiteral("Image"));
        item->save(writer, base);
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    if (writer.hasError() || !file.commit()) {
        m_errorString = tr("Can't write the file %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool Gallery::load(const QString &path)
{
    m_errorString.clear();
    m_loadMessage.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_errorString = tr("Can't open the file %1: %2").arg(path, file.errorString());
        return false;
    }
    if (file.size() > MaxProjectFileSize) {
        m_errorString = tr("%1 is too large to be a project file.").arg(path);
        return false;
    }

    m_images.removeRows(0, m_images.count());
    setupDefaultSettings();
    const SettingsMap older = settingsOfOlderProjects();
    for (auto it = older.cbegin(); it != older.cend(); ++it)
        m_settings.remove(it.key());
    const auto keepOlderLook = [this, &older]() {
        for (auto it = older.cbegin(); it != older.cend(); ++it) {
            if (!m_settings.contains(it.key()))
                m_settings.insert(it.key(), it.value());
        }
    };
    setModified(false);

    const QByteArray head = file.peek(24);
    QTextCodec *codec = textEncoding(head);
    QString start = codec ? codec->toUnicode(head) : QString::fromLatin1(head);
    if (start.startsWith(QChar(0xFEFF)))
        start.remove(0, 1);

    if (!start.startsWith(QStringLiteral("<?xml"))) {
        const bool ok = loadGallery10(file);
        if (!ok) {
            m_errorString = tr("%1 is not a project file or is damaged.").arg(path);
            m_images.removeRows(0, m_images.count());
            setupDefaultSettings();
        } else {
            keepOlderLook();
        }
        setModified(false);
        return ok;
    }

    QXmlStreamReader reader(&file);
    const QString projectFolder = QFileInfo(path).absolutePath();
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
    if (reader.hasError())
        m_loadMessage = reader.errorString();

    const QString shrinkKey = QStringLiteral("ImageShrink");
    if (m_settings.value(shrinkKey).toBool()
        && !m_settings.value(QStringLiteral("ImageStretch")).toBool())
        setProperty(QStringLiteral("ImageShrink2"), true);
    m_settings.remove(shrinkKey);
    keepOlderLook();
    setModified(false);
    return true;
}

void Gallery::storeSetting25(const QString &key, const QString &text)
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

bool Gallery::loadGallery25(QXmlStreamReader &reader, const QString &projectFolder)
{
    static const QRegularExpression schemeOrDrive(QStringLiteral("^\\w+:"));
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
                storeSetting25(key, text);
            }
        } else if (reader.name() == QLatin1String("Images")) {
            const bool relative = reader.attributes().value(QStringLiteral("RelativePath"))
                == QLatin1String("true");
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
                if (relative && !schemeOrDrive.match(location).hasMatch())
                    location = QDir::cleanPath(QDir(projectFolder).absoluteFilePath(location));
                if (isLocalFile(location)) {
                    auto item = ImageItemPtr(new LocalImage(location));
                    item->load(reader);
                    m_images.insert(item);
                } else {
                    xmlSkipElement(reader);
                }
            }
        } else {
            xmlSkipElement(reader);
        }
    }
    return true;
}

bool Gallery::loadGallery20(QXmlStreamReader &reader)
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
                if (!text.isEmpty())
                    m_settings.insert(key, text);
            }
        } else if (reader.name() == QLatin1String("Images")) {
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
                const ImageItemPtr item = loadImageItem(reader);
                if (item)
                    m_images.insert(item);
            }
        } else {
            xmlSkipElement(reader);
        }
    }
    return true;
}

ImageItemPtr Gallery::loadImageItem(QXmlStreamReader &reader)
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
            r.setAngle(reader.readElementText().toInt());
            item->setRotate(r);
        } else {
            xmlSkipElement(reader);
        }
    }
    return item;
}

bool Gallery::loadGallery10(QFile &file)
{
    QZipReader2 inflater(&file, 4096);
    QXmlStreamReader reader;
    reader.addData(inflater.read(4096, 4096));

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
                s.insert(QStringLiteral("GalleryName"), attr(a, "Name"));
                const bool ftp = number(a, "ExportType") != 0;
                s.insert(QStringLiteral("PublishType"),
                    ftp ? QStringLiteral("ftp") : QStringLiteral("file"));
                s.insert(QStringLiteral("PublishPath"),
                    attr(a, ftp ? "ExportFtpFolder" : "ExportFolder"));
                s.insert(QStringLiteral("PublishIndex"), attr(a, "ExportIndexName"));
                s.insert(QStringLiteral("PublishPreview"), flag(a, "OpenAfterExport"));
                s.insert(QStringLiteral("ImageWidth"), number(a, "ImageSizeX"));
                s.insert(QStringLiteral("ImageHeight"), number(a, "ImageSizeY"));
                s.insert(QStringLiteral("ThumbWidth"), number(a, "ThumbnailSizeX"));
                s.insert(QStringLiteral("ThumbHeight"), number(a, "ThumbnailSizeY"));
                s.insert(QStringLiteral("ImageQuality"), number(a, "ImageQuality"));
                s.insert(QStringLiteral("ThumbQuality"), number(a, "ThumbQuality"));
                s.insert(QStringLiteral("WatermarkText"), attr(a, "Watermark"));
                s.insert(QStringLiteral("AutoPlay"), flag(a, "AutoPlay"));
                s.insert(QStringLiteral("SoundFileName"), attr(a, "SoundFileName"));
                s.insert(QStringLiteral("SoundEnable"), flag(a, "SoundEnable"));
                s.insert(QStringLiteral("SlideshowDelay"), number(a, "SlideshowDelay"));
                s.insert(QStringLiteral("SlideshowDuration"), number(a, "SlideshowDuration"));
                s.insert(QStringLiteral("ShowBullets"), flag(a, "ShowBullets"));
                s.insert(QStringLiteral("color"), QString(QLatin1String("")));
                s.insert(QStringLiteral("fullWidth"), 0);
                s.insert(QStringLiteral("showHover"), true);
                s.insert(QStringLiteral("noFrame"), false);
                s.insert(QStringLiteral("ShowTooltips"), flag(a, "ShowTooltips"));
                s.insert(QStringLiteral("TooltipPos"), attr(a, "TooltipPos"));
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
                        if (!path.isEmpty()) {
                            auto *item = new LocalImage(path);
                            item->setTitle(attr(a, "info"));
                            Rotate r;
                            r.rotateCW(number(a, "rotate"));
                            item->setRotate(r);
                            m_images.insert(item);
                        }
                    }
                    skip10(reader, inflater);
                }
            } else {
                skip10(reader, inflater);
            }
        }
    }
    return !reader.hasError();
}

} // namespace Lumarail
