/*
 * Scales images in nine parts. The margins cut the source into corners, edges and a centre, and
 * each part is drawn into the matching part of a transparent canvas of the target size, so corners
 * keep their pixels and only the edges and the centre stretch. ResizeFilter stores its width,
 * height and margins in an options map and replaces an image value with the scaled copy.
 */
#include "export/resizefilter.h"

#include <QPainter>

namespace Lumarail {

QImage scaled(const QImage &image, const QSize &size, const QRect &margins)
{
    // A null image or an empty target size gives a null image rather than an empty canvas.
    if (image.isNull() || size.isEmpty())
        return QImage();
    // Palette and one-bit formats cannot be painted on; those are scaled in full colour.
    QImage::Format format = image.format();
    switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        format = QImage::Format_ARGB32;
        break;
    default:
        break;
    }
    QImage result(size, format);
    // The canvas starts transparent, so any area that no part covers stays empty.
    result.fill(Qt::transparent);

    // Example: margins of 10 on every side, a 100x50 source and a 200x80 target. The top edge maps
    // source (10,0,80,10) to target (10,0,180,10) and stretches only across; the centre maps
    // (10,10,80,30) to (10,10,180,60).
    const int l = margins.left(), t = margins.top(), r = margins.right(), b = margins.bottom();
    const int tw = size.width(), th = size.height();
    const int sw = image.width(), sh = image.height();
    const struct
    {
        QRect target;
        QRect source;
    } parts[] = {
        { { 0, 0, l, t }, { 0, 0, l, t } },
        { { l, 0, tw - l - r, t }, { l, 0, sw - l - r, t } },
        { { tw - r, 0, r, t }, { sw - r, 0, r, t } },
        { { 0, t, l, th - t - b }, { 0, t, l, sh - t - b } },
        { { l, t, tw - l - r, th - t - b }, { l, t, sw - l - r, sh - t - b } },
        { { tw - r, t, r, th - t - b }, { sw - r, t, r, sh - t - b } },
        { { 0, th - b, l, b }, { 0, sh - b, l, b } },
        { { l, th - b, tw - l - r, b }, { l, sh - b, sw - l - r, b } },
        { { tw - r, th - b, r, b }, { sw - r, sh - b, r, b } },
    };

    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Source mode copies each part's pixels, alpha included, instead of blending them over the
    // transparent fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const auto &part : parts) {
        // QPainter reads an empty source rectangle as "to the image's edge", which would paint
        // the wrong pixels; an empty part has nothing to draw anyway.
        if (part.target.isEmpty() || part.source.isEmpty())
            continue;
        painter.drawImage(part.target, image, part.source);
    }
    return result;
}

ResizeFilter::ResizeFilter(int width, int height, const QRect &margins)
{
    m_options.insert(QStringLiteral("width"), width);
    m_options.insert(QStringLiteral("height"), height);
    m_options.insert(QStringLiteral("margins"), margins);
}

bool ResizeFilter::process(const FileContext &ctx, QVariant &data)
{
    Q_UNUSED(ctx)
    if (data.userType() != QMetaType::QImage)
        return false;
    const int width = m_options.value(QStringLiteral("width")).toInt();
    const int height = m_options.value(QStringLiteral("height")).toInt();
    // A zero or negative width or height leaves the image as it is, yet the data still counts as
    // handled.
    if (width > 0 && height > 0)
        data = scaled(data.value<QImage>(), QSize(width, height),
            m_options.value(QStringLiteral("margins")).toRect());
    return true;
}

} // namespace Lumarail
