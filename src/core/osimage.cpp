/*
 * Decodes pictures upright from files, or wraps ready images, then rotates them and paints them
 * into fixed-size slides. The file loaders ask QImageReader for the stored size before decoding,
 * so an oversized picture is refused before its pixels are allocated. loadFitting also has the
 * decoder scale while reading. scaledFill lays a slide out in two steps: fillGeometry picks the
 * source region and drawn size from the flags, then focusOffset places that region before QPainter
 * paints it centred on a filled background.
 */
#include "core/osimage.h"

#include "core/rotate.h"

#include <QColor>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

#include <cmath>

namespace Lumarail {

bool OSImage::load(const QString &path)
{
    QImageReader reader(path);
    // Phones store most photos sideways with an orientation tag; show them upright.
    reader.setAutoTransform(true);
    if (!withinPixelBudget(reader.size())) {
        m_image = QImage();
        return false;
    }
    m_image = reader.read();
    return !m_image.isNull();
}

// Both sides are widened to 64 bits before multiplying, so a declared 50000 x 50000 canvas gives
// 2.5e9 instead of overflowing int. Exactly 10000 x 10000 is still allowed.
bool OSImage::withinPixelBudget(const QSize &size)
{
    return size.isValid() && !size.isEmpty()
        && qint64(size.width()) * qint64(size.height()) <= MaxPixels;
}

bool OSImage::loadFitting(const QString &path, const QSize &box)
{
    // Cleared first so every refusal below leaves the object null. A box with a zero or negative
    // side means no limit and falls back to load and its pixel budget.
    m_image = QImage();
    if (box.width() <= 0 || box.height() <= 0)
        return load(path);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isValid()) {
        // The box applies to the upright picture; the decoder scales the stored one.
        const bool sideways = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize upright = sideways ? stored.transposed() : stored;
        // Example: a 4000 x 3000 picture stored sideways is 3000 x 4000 upright; fitted into 200 x
        // 200 it becomes 150 x 200, which is transposed back to 200 x 150 for the decoder.
        if (upright.width() > box.width() || upright.height() > box.height()) {
            QSize fitted = fitInside(upright, box).expandedTo(QSize(1, 1));
            if (sideways)
                fitted.transpose();
            reader.setScaledSize(fitted);
        }
        // Only the JPEG decoder really scales while decoding (down to an eighth per side);
        // other decoders build the whole picture first.
        const qint64 decoded
            = qint64(stored.width()) * stored.height() / (reader.format() == "jpeg" ? 64 : 1);
        // Example: a 12000 x 9000 JPEG counts 108 million / 64, about 1.7 million, and loads; a
        // PNG of the same size counts 108 million and is refused.
        if (decoded > maxThumbSourcePixels)
            return false;
    }
    m_image = reader.read();
    return !m_image.isNull();
}

bool OSImage::load(const QImage &image)
{
    m_image = image;
    return !m_image.isNull();
}

QImage OSImage::scaled(const QSize &size, Qt::AspectRatioMode mode, QualityMode quality) const
{
    return m_image.scaled(
        size, mode, quality == HighQuality ? Qt::SmoothTransformation : Qt::FastTransformation);
}

void OSImage::rotate(const Rotate &rotation)
{
    if (m_image.isNull() || rotation.angle() == 0)
        return;
    m_image = m_image.transformed(QTransform().rotate(rotation.angle()), Qt::SmoothTransformation);
}

QSize OSImage::fitInside(const QSize &size, const QSize &box)
{
    const qint64 w = size.width(), h = size.height(), bw = box.width(), bh = box.height();
    if (w <= 0 || h <= 0)
        return QSize(0, 0);
    // Tries the full box height first. Example: 4000 x 3000 into 200 x 200 gives 266 wide, too
    // wide, so the result is 200 x 150.
    const qint64 candidate = bh * w / h;
    if (candidate <= bw)
        return QSize(int(candidate), int(bh));
    return QSize(int(bw), int(bw * h / w));
}

OSImage::FillGeometry OSImage::fillGeometry(const QSize &sourceSize, const QSize &target,
    bool shrinkLarge, bool stretchSmall, bool keepAspect)
{
    const int sw = sourceSize.width(), sh = sourceSize.height();
    const int tw = target.width(), th = target.height();
    FillGeometry g { sourceSize, sourceSize };
    // Without aspect, the whole source is stretched over the target. With shrinkLarge, it is
    // fitted inside when larger, or always when stretchSmall is also set, else drawn at its own
    // size. With only stretchSmall, it is cropped to the target's shape and fills it, e.g. 4000 x
    // 3000 into 800 x 800 uses a 3000 x 3000 region. With neither, a 1:1 crop of at most the
    // target size is used.
    if (!keepAspect) {
        g.drawn = target;
    } else if (shrinkLarge) {
        if (sw > tw || sh > th || stretchSmall)
            g.drawn = fitInside(sourceSize, target);
    } else if (stretchSmall) {
        g.sourceRegion = fitInside(target, sourceSize);
        g.drawn = target;
    } else {
        g.sourceRegion = QSize(qMin(sw, tw), qMin(sh, th));
    }
    return g;
}

QImage OSImage::scaledFill(const QSize &size, const QColor &fill, bool shrinkLarge,
    bool stretchSmall, bool keepAspect, QualityMode quality, const QPointF &focus) const
{
    if (m_image.isNull())
        return QImage();
    const int sw = m_image.width(), sh = m_image.height();
    const int tw = size.width(), th = size.height();
    if (tw <= 0 || th <= 0)
        return QImage();

    const FillGeometry geometry
        = fillGeometry(QSize(sw, sh), QSize(tw, th), shrinkLarge, stretchSmall, keepAspect);
    const QSize source = geometry.sourceRegion;
    const QSize drawn = geometry.drawn;

    QImage result(tw, th, QImage::Format_ARGB32);
    result.fill(fill);

    const int dx = qMax((tw - drawn.width()) / 2, 0);
    const int dy = qMax((th - drawn.height()) / 2, 0);
    const QRect target(dx, dy, tw - 2 * dx, th - 2 * dy);
    const QRect from(focusOffset(sw, source.width(), focus.x()),
        focusOffset(sh, source.height(), focus.y()), source.width(), source.height());

    QPainter painter(&result);
    // HighQuality is QPainter::SmoothPixmapTransform; LowQuality leaves that bit off, so scaling
    // is not smoothed.
    painter.setRenderHints(QPainter::RenderHints(int(quality)));
    painter.drawImage(target, m_image, from);
    painter.end();
    return result;
}

int OSImage::focusOffset(int source, int part, qreal focus)
{
    if (part >= source)
        return (source - part) / 2;
    // The centre keeps the integer arithmetic it always had, so unchanged slides stay identical.
    if (!(focus >= 0.0 && focus <= 1.0) || qFuzzyCompare(focus, 0.5))
        return (source - part) / 2;
    // Example: source 4000, part 3000, focus 0.8 gives 1700, bounded to 1000; focus 0.2 gives
    // -700, bounded to 0.
    const qreal start = focus * source - part / 2.0;
    return qBound(0, int(std::lround(start)), source - part);
}

QStringList OSImage::imageDecodersFilters()
{
    QStringList filters;
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (const QByteArray &format : formats) {
        const QString filter = QStringLiteral("*.") + QString::fromLatin1(format).toLower();
        if (!filters.contains(filter))
            filters.append(filter);
    }
    return filters;
}

} // namespace Lumarail
