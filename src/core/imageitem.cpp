/*
 * Reads and writes one slide's project-file elements and keeps its thumbnail, date, size, rotation
 * and missing flag behind a mutex. save writes the url, then only the non-empty texts, a non-zero
 * rotation and a chosen focus. load walks the children up to the enclosing end element.
 * setThumbnail stores thumbnail, date and size under one lock, so a reader never gets one without
 * the others.
 */
#include "core/imageitem.h"

#include "core/utils.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTransform>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace Lumarail {

namespace {

QString localPath(const QString &location)
{
    // Only file: URLs are converted, tolerating unescaped characters; any other text comes back as
    // it is.
    if (location.startsWith(QStringLiteral("file://")))
        return QUrl(location, QUrl::TolerantMode).toLocalFile();
    return location;
}

} // namespace

ImageItem::ImageItem(const QString &url)
    : m_url(url)
{}

ImageItem::~ImageItem() = default;

void ImageItem::save(QXmlStreamWriter &writer, const QString &baseFolder) const
{
    QString location = m_url;
    // Matches a leading word and colon, as in a URL scheme or a Windows drive letter.
    static const QRegularExpression schemeOrDrive(QStringLiteral("^\\w+:"));
    // A missing picture keeps the form the project would give it if it were there, so a
    // project that is moved with its pictures finds them again.
    const bool missingLocal = isMissing() && QDir::isAbsolutePath(location)
        && !schemeOrDrive.match(location).hasMatch();
    if (isLocalFile(location) || missingLocal) {
        const QString absolute = QFileInfo(localPath(location)).absoluteFilePath();
        // With baseFolder "/proj" a picture at "/proj/img/a.jpg" is written as "img/a.jpg"; paths
        // outside the folder get ".." steps.
        location = baseFolder.isEmpty() ? absolute : QDir(baseFolder).relativeFilePath(absolute);
    }
    writer.writeTextElement(QStringLiteral("url"), location);
    if (!m_title.isEmpty())
        writer.writeTextElement(QStringLiteral("title"), m_title);
    if (!m_description.isEmpty())
        writer.writeTextElement(QStringLiteral("description"), m_description);
    if (!m_userUrl.isEmpty())
        writer.writeTextElement(QStringLiteral("userurl"), m_userUrl);
    if (!m_userTarget.isEmpty())
        writer.writeTextElement(QStringLiteral("usertarget"), m_userTarget);
    const int angle = rotation().angle();
    if (angle != 0)
        writer.writeTextElement(QStringLiteral("rotate"), QString::number(angle));
    // Written only when chosen, after everything older readers know: they skip it.
    if (hasFocus()) {
        // Four significant digits each: a focus of (0.33333, 0.5) is written "0.3333,0.5".
        writer.writeTextElement(QStringLiteral("focus"),
            QStringLiteral("%1,%2").arg(m_focus.x(), 0, 'g', 4).arg(m_focus.y(), 0, 'g', 4));
    }
}

void ImageItem::setFocus(const QPointF &focus)
{
    // A focus of (1.4, NaN) becomes (1.0, 0.5).
    const auto fraction = [](qreal v) { return std::isfinite(v) ? qBound(0.0, v, 1.0) : 0.5; };
    m_focus = QPointF(fraction(focus.x()), fraction(focus.y()));
}

bool ImageItem::load(QXmlStreamReader &reader)
{
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // readElementText consumes a known child's end tag, so the first end element reached here
        // is taken as the enclosing element's.
        if (token == QXmlStreamReader::EndElement)
            break;
        if (token == QXmlStreamReader::StartElement && !loadElement(reader))
            xmlSkipElement(reader);
    }
    // Characters between children are ignored; only a reader error makes the result false.
    return !reader.hasError();
}

bool ImageItem::loadElement(QXmlStreamReader &reader)
{
    // No case for url: m_url is const and set only by the constructor.
    const QStringRef name = reader.name();
    if (name == QLatin1String("title")) {
        m_title = reader.readElementText();
    } else if (name == QLatin1String("description")) {
        m_description = reader.readElementText();
    } else if (name == QLatin1String("userurl")) {
        m_userUrl = reader.readElementText();
    } else if (name == QLatin1String("usertarget")) {
        m_userTarget = reader.readElementText();
    } else if (name == QLatin1String("focus")) {
        const QStringList parts = reader.readElementText().split(QLatin1Char(','));
        bool okX = false, okY = false;
        const qreal x = parts.value(0).trimmed().toDouble(&okX);
        const qreal y = parts.value(1).trimmed().toDouble(&okY);
        // A damaged value keeps the centre rather than a point nobody chose.
        if (parts.size() == 2 && okX && okY)
            setFocus(QPointF(x, y));
    } else if (name == QLatin1String("rotate")) {
        Rotate r;
        // Text that is not an integer reads as angle 0.
        r.setAngle(reader.readElementText().toInt());
        setRotate(r);
    } else {
        // False tells load to skip this element.
        return false;
    }
    return true;
}

QString ImageItem::imageUrl(const QSize &size) const
{
    // The base class ignores the requested size and returns the stored address.
    Q_UNUSED(size)
    return m_url;
}

void ImageItem::setRotate(const Rotate &rotation)
{
    QMutexLocker locker(&m_lock);
    m_rotation = rotation;
}

QImage ImageItem::thumb() const
{
    QMutexLocker locker(&m_lock);
    if (m_thumbnail.isNull())
        return QImage();
    if (m_rotation.angle() == 0)
        return m_thumbnail;
    // The rotated copy is made anew on every call, while the lock is held.
    return m_thumbnail.transformed(
        QTransform().rotate(m_rotation.angle()), Qt::SmoothTransformation);
}

QImage ImageItem::rawThumb() const
{
    QMutexLocker locker(&m_lock);
    return m_thumbnail;
}

Rotate ImageItem::rotation() const
{
    QMutexLocker locker(&m_lock);
    return m_rotation;
}

QDateTime ImageItem::date() const
{
    QMutexLocker locker(&m_lock);
    return m_date;
}

qint64 ImageItem::size() const
{
    QMutexLocker locker(&m_lock);
    return m_size;
}

bool ImageItem::isMissing() const
{
    QMutexLocker locker(&m_lock);
    return m_missing;
}

void ImageItem::setMissing(bool missing)
{
    QMutexLocker locker(&m_lock);
    m_missing = missing;
}

void ImageItem::setThumbnail(const QImage &thumb, const QDateTime &date, qint64 size)
{
    QMutexLocker locker(&m_lock);
    m_thumbnail = thumb;
    m_date = date;
    m_size = size;
}

} // namespace Lumarail
