#pragma once

#include "core/filemanager.h"
#include "export/exportparams.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QSize>

#include <atomic>
#include <functional>

namespace Lumarail {

// What the rendering of one run needs to know, read once from the project's settings and the
// parameters the package scripts handed back.
struct RenderSettings
{
    bool images = true;
    bool thumbnails = false;
    bool showTooltips = false;
    QSize slideSize; // after the full-width enlargement; empty: pictures keep their own size
    QSize tooltipSize; // empty: no tooltip pictures
    bool keepAspect = true;
    bool shrink = false;
    bool stretch = true;
    QColor fill; // invalid means transparent
    QColor flatten; // what JPEG slides are flattened onto
    int quality = -1;
    // Extra widths and WebP copies beside the base pictures (ResponsiveImages, on unless false).
    bool responsive = true;

    int watermarkType = 0; // 0 none, 1 text, 2 picture
    QString watermarkText;
    QFont watermarkFont;
    QColor watermarkColor;
    QColor watermarkBackground; // transparent when none
    QImage watermarkImage;
    QSize watermarkSize;
    int watermarkAscent = 0;
    double watermarkOpacity = 0.5;
    int watermarkAlign = 66;
    int watermarkX = 0;
    int watermarkY = 0;

    static RenderSettings from(const SettingsMap &project, const SettingsMap &parameters);
    bool wantsTooltips() const { return (showTooltips || thumbnails) && !tooltipSize.isEmpty(); }
};

// The picture files written for one slide beside its base slide and tooltip pictures: the widths
// offered (ascending, the base width among them) and whether each also comes as WebP.
struct SlideVariants
{
    int width = 0; // of the base slide picture
    QList<int> widths;
    QList<int> tooltipWidths;
    bool webp = false;

    bool isEmpty() const { return widths.size() < 2 && tooltipWidths.size() < 2 && !webp; }
};

// One encoded file of a slide beside its base picture.
struct VariantFile
{
    QString name;
    QByteArray bytes;
};

// The encoded pictures of one slide, or the reason it failed.
struct RenderedSlide
{
    QByteArray slide;
    QByteArray tooltip;
    QList<VariantFile> slideVariants;
    QList<VariantFile> tooltipVariants;
    QString error;
};

// Renders slide and tooltip pictures. Slides are decoded, fitted and encoded on a pool of
// worker threads and written through the target in slide order on the calling thread, so names,
// order and output do not depend on the number of workers.
class ImageRenderer
{
public:
    struct Run
    {
        FileManager *target = nullptr;
        const std::atomic_bool *cancelled = nullptr;
        std::function<void(const QString &)> itemStarted;
        // The share of this stage's own work done so far, 0 to 1.
        std::function<void(double)> progressed;
        int threads = 0; // 0: one per processor thread, or LUMARAIL_EXPORT_THREADS
    };

    ImageRenderer(Run run, RenderSettings settings);

    bool processImages(const QList<SlideSnapshot> &slides, const QStringList &names,
        const QString &imagesDir, const QString &thumbsDir, const QString &tooltipsDir,
        const QList<SlideVariants> &variants = {});
    QString errorString() const { return m_errorString; }

    // Everything that happens to one slide before it is written; thread-safe.
    static RenderedSlide renderSlide(const SlideSnapshot &slide, const QString &name,
        const RenderSettings &settings, const SlideVariants &variants = {});

    // The extra files of a slide, from its picture's stored size alone (read before the page
    // is written, which offers them): smaller widths for phones, twice the slide size when the
    // picture has the pixels for it, and WebP copies.
    // PNG slides get no WebP copy: lossless WebP costs seconds a picture to encode.
    static SlideVariants planVariants(
        const SlideSnapshot &slide, const QString &name, const RenderSettings &settings);
    // The size of a slide's base picture for a picture of the given (upright) size.
    static QSize slideImageSize(const QSize &picture, const RenderSettings &settings);
    // "name.jpg" at width 480 is "name-480.jpg"; the base width keeps the name; WebP copies
    // take the ".webp" suffix. Base names never hold a "-", so these cannot meet another slide's.
    static QString variantName(const QString &name, int width, int baseWidth, bool webp);
    // The WebP quality that matches a JPEG quality in perceived detail.
    static int webpQuality(int jpegQuality);
    // The WebP copy of a slide picture at the quality webpQuality() picks; empty on failure.
    static QByteArray encodeWebp(const QImage &image, int jpegQuality);
    // libwebp's encoding effort (0 fastest to 6 smallest) for the copies.
    static constexpr int webpMethod = 2;
    // Loads a picture upright and turned by rotation, decoding JPEGs at the smallest M/8 scale
    // that keeps at least twice the resolution every requested fit paints.
    static QImage loadForRendering(
        const QString &path, int rotation, const RenderSettings &settings);
    static QPoint watermarkPosition(const QSize &image, const RenderSettings &settings);
    static int workerCount(int requested);

private:
    static bool renderVariants(RenderedSlide &out, const QImage &picture, const QImage &slide,
        const QImage &tooltip, const QString &name, const RenderSettings &settings,
        const SlideVariants &variants, const QPointF &focus);
    bool writeVariants(const QList<VariantFile> &files, const QString &folder);

    Run m_run;
    RenderSettings m_settings;
    QString m_errorString;
};

} // namespace Lumarail
