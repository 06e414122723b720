#pragma once

#include <QImage>
#include <QPointF>
#include <QStringList>

class QColor;

namespace Lumarail {

class Rotate;

// The picture wrapper through which slides are loaded, rotated and fitted. Pictures load upright:
// an EXIF orientation is applied on load, and the user's rotation comes on top of it. Used by
// one thread at a time.
class OSImage
{
public:
    // The values are the painter render hints passed on by scaledFill.
    enum QualityMode { HighQuality = 4, LowQuality = 16 };

    OSImage() = default;
    explicit OSImage(const QImage &image)
        : m_image(image)
    {}

    // Refuses (false) a picture above the pixel budget, or one whose size the reader cannot
    // tell, before decoding it.
    bool load(const QString &path);
    bool load(const QImage &image);
    // Loads the picture upright and no larger than `box`, keeping its aspect ratio; a picture
    // that already fits keeps its size. JPEGs are scaled while decoding, which is far cheaper
    // than decoding them whole. A picture that would still decode to more than
    // maxThumbSourcePixels is refused, so a hostile file cannot claim gigabytes for a thumbnail.
    bool loadFitting(const QString &path, const QSize &box);
    static constexpr qint64 maxThumbSourcePixels = qint64(100) * 1000 * 1000;

    // The most pixels a picture may have: a small file can declare a huge canvas, and every
    // pixel costs four bytes once decoded. Far above what cameras make.
    static constexpr qint64 MaxPixels = 100LL * 1000 * 1000;
    // True when a picture of this size (as the reader reports it) may be decoded.
    static bool withinPixelBudget(const QSize &size);

    bool isNull() const { return m_image.isNull(); }
    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    QSize size() const { return m_image.size(); }
    QImage toImage() const { return m_image; }
    const QImage &image() const { return m_image; }

    QImage scaled(const QSize &size, Qt::AspectRatioMode mode, QualityMode quality) const;
    void rotate(const Rotate &rotation);
    // When only part of the picture fits, the part is centred on `focus` (fractions of the
    // width and height, the centre by default) as far as the picture's edges allow.
    QImage scaledFill(const QSize &size, const QColor &fill, bool shrinkLarge, bool stretchSmall,
        bool keepAspect, QualityMode quality, const QPointF &focus = QPointF(0.5, 0.5)) const;
    // Where the used part of a source starts along one side.
    static int focusOffset(int source, int part, qreal focus);

    // Fits (w, h) inside (bw, bh) keeping the aspect ratio, with truncating integer arithmetic.
    static QSize fitInside(const QSize &size, const QSize &box);

    // Which part of a source of the given size scaledFill uses, and at what size it paints it.
    struct FillGeometry
    {
        QSize sourceRegion;
        QSize drawn;
    };
    static FillGeometry fillGeometry(const QSize &source, const QSize &target, bool shrinkLarge,
        bool stretchSmall, bool keepAspect);
    static QStringList imageDecodersFilters();

private:
    QImage m_image;
};

} // namespace Lumarail
