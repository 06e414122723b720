#include "export/imagerenderer.h"

#include "core/osimage.h"
#include "core/publishtype.h"
#include "core/rotate.h"
#include "core/settingkeys.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <QPainter>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <cmath>
#include <memory>
#include <vector>
#include <webp/encode.h>

namespace Lumarail {

namespace {

QColor colourOf(const QVariant &value)
{
    if (value.type() == QVariant::Color)
        return value.value<QColor>();
    return QColor(value.toString());
}

QByteArray encodeAs(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        return QByteArray();
    return bytes;
}

// Qt takes a PNG quality q as zlib level (100 - q) * 9 / 91. Its default, level 6, took most of
// an export of PNG slides; level 4 takes a third of that time for files within one percent of
// the size (smaller for photographs, whose noise defeats level 6's longer searches).
constexpr int pngZlibLevel = 4;
constexpr int pngQuality = 100 - (pngZlibLevel * 91 + 8) / 9;
static_assert((100 - pngQuality) * 9 / 91 == pngZlibLevel);

QByteArray encode(const QImage &image, bool png, int quality)
{
    return encodeAs(image, png ? "png" : "jpeg", png ? pngQuality : quality);
}

QImage flattened(const QImage &image, const QColor &colour)
{
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(colour);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

// Paints the watermark as it appears on a slide of image size ÷ scale, so that a picture at twice
// the slide size carries it at twice the size, in the same place.
void paintWatermark(QImage &image, bool png, const RenderSettings &s, double scale)
{
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(png ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const QSize slideSize(
        int(std::lround(image.width() / scale)), int(std::lround(image.height() / scale)));
    const QPoint at = ImageRenderer::watermarkPosition(slideSize, s);
    QPainter painter(&image);
    painter.scale(scale, scale);
    if (scale != 1.0)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(s.watermarkOpacity);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (s.watermarkType == 2) {
        painter.drawImage(at, s.watermarkImage);
    } else {
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(s.watermarkFont);
        painter.setPen(s.watermarkColor);
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(s.watermarkBackground);
        painter.drawText(QPoint(at.x(), at.y() + s.watermarkAscent), s.watermarkText);
    }
    painter.end();
}

QSize scaledToWidth(const QSize &size, int width)
{
    return QSize(width, qMax(1, int(std::lround(double(size.height()) * width / size.width()))));
}

// Widths offered below the slide's own: a phone, a tablet in portrait, a small laptop.
constexpr int smallerWidths[] = { 480, 768, 1200 };

// Needed decoding scale for one fit: the painted area should get at least two source pixels
// per output pixel in each direction.
double neededScale(const QSize &source, const QSize &target, const RenderSettings &s)
{
    if (target.isEmpty() || source.isEmpty())
        return 1.0;
    const OSImage::FillGeometry g
        = OSImage::fillGeometry(source, target, s.shrink, s.stretch, s.keepAspect);
    if (g.sourceRegion.isEmpty())
        return 1.0;
    return qMax(2.0 * g.drawn.width() / g.sourceRegion.width(),
        2.0 * g.drawn.height() / g.sourceRegion.height());
}

QString tr(const char *text)
{
    return QCoreApplication::translate("GalleryExport", text);
}

} // namespace

RenderSettings RenderSettings::from(const SettingsMap &project, const SettingsMap &parameters)
{
    RenderSettings s;
    // An absent key reads as a loaded project without it would have it.
    const auto p = [&project](QLatin1String key) { return settingValue(project, key); };
    const auto q = [&parameters](QLatin1String key) { return settingValue(parameters, key); };
    s.images = q(Keys::Images).toBool();
    s.thumbnails = q(Keys::Thumbnails).toBool();
    s.showTooltips = q(Keys::ShowTooltips).toBool();

    int w = p(Keys::ImageWidth).toInt(), h = p(Keys::ImageHeight).toInt();
    // Full-width sliders span the page and full-screen ones the whole screen: a picture at the
    // slide size would be enlarged well past its pixels there.
    const int wide = p(Keys::SizeStyle).toInt() == 2 ? 1920
        : p(Keys::fullWidth).toBool()                ? 1600
                                                     : 0;
    if (w > 0 && w < wide) {
        h = int(std::lround(std::lround(double(h) * wide) / double(w)));
        w = wide;
    }
    // The settings are capped when a run starts; the full-width enlargement can still grow a
    // very flat slide's height, so the decoded canvas is bounded here as well.
    s.slideSize = QSize(qMin(w, PublishType::MaxSlideSide), qMin(h, PublishType::MaxSlideSide));

    // A zero tooltip side follows the slide's aspect ratio; a zero slide side cannot give one,
    // so the tooltip is then square.
    const int iw = p(Keys::ImageWidth).toInt(), ih = p(Keys::ImageHeight).toInt();
    int tw = p(Keys::ThumbWidth).toInt(), th = p(Keys::ThumbHeight).toInt();
    if (tw == 0)
        tw = ih != 0 ? iw * th / ih : th;
    if (th == 0)
        th = iw != 0 ? ih * tw / iw : tw;
    s.tooltipSize = tw > 0 && th > 0
        ? QSize(qMin(tw, PublishType::MaxThumbSide), qMin(th, PublishType::MaxThumbSide))
        : QSize();

    s.keepAspect = p(Keys::ImageAspectRatio).toBool();
    s.shrink = p(Keys::ImageShrink2).toBool();
    s.stretch = p(Keys::ImageStretch).toBool();
    const QString fillName = q(Keys::ImageFillColor).toString();
    s.fill = fillName.isEmpty() ? QColor(Qt::transparent) : colourOf(q(Keys::ImageFillColor));
    if (!s.fill.isValid())
        s.fill = Qt::transparent;
    // JPEG has no transparency; without a fill colour the margins become white.
    s.flatten = s.fill.isValid() && s.fill.alpha() == 255 ? s.fill : QColor(Qt::white);
    const QVariant responsive = q(Keys::ResponsiveImages);
    s.responsive = !responsive.isValid() || responsive.toString().isEmpty() || responsive.toBool();
    s.quality = qBound(0, p(Keys::ImageQuality).toInt(), 100);

    s.watermarkType = p(Keys::WatermarkType).toInt();
    s.watermarkText = p(Keys::WatermarkText).toString();
    if (s.watermarkType == 1 && s.watermarkText.isEmpty())
        s.watermarkType = 0;
    s.watermarkOpacity = p(Keys::WatermarkOpacity).toInt() / 100.0;
    s.watermarkAlign = p(Keys::WatermarkAlign).toInt();
    s.watermarkX = p(Keys::WatermarkX).toInt();
    s.watermarkY = p(Keys::WatermarkY).toInt();
    s.watermarkColor = colourOf(p(Keys::WatermarkColor));
    if (!s.watermarkColor.isValid())
        s.watermarkColor = Qt::black;
    s.watermarkBackground = Qt::transparent;
    if (p(Keys::WatermarkHaveBgColor).toBool()) {
        const QColor bg = colourOf(p(Keys::WatermarkBgColor));
        if (bg.isValid())
            s.watermarkBackground = bg;
    }
    if (s.watermarkType == 1) {
        const QVariant fontValue = p(Keys::WatermarkFont);
        if (fontValue.type() == QVariant::Font)
            s.watermarkFont = fontValue.value<QFont>();
        else if (!fontValue.toString().isEmpty())
            s.watermarkFont.fromString(fontValue.toString());
        const QFontMetrics metrics(s.watermarkFont);
        const QRect bounds = metrics.tightBoundingRect(s.watermarkText);
        s.watermarkSize
            = QSize(bounds.right() - bounds.left() + 1, bounds.bottom() - bounds.top() + 1);
        s.watermarkAscent = metrics.ascent();
    } else if (s.watermarkType == 2) {
        OSImage picture;
        if (picture.load(p(Keys::WatermarkImage).toString())) {
            s.watermarkImage = picture.toImage();
            s.watermarkSize = s.watermarkImage.size();
        } else {
            s.watermarkType = 0;
        }
    } else {
        s.watermarkType = 0;
    }
    return s;
}

ImageRenderer::ImageRenderer(Run run, RenderSettings settings)
    : m_run(std::move(run))
    , m_settings(std::move(settings))
{}

int ImageRenderer::workerCount(int requested)
{
    if (requested > 0)
        return requested;
    bool ok = false;
    const int fromEnv = qEnvironmentVariableIntValue("LUMARAIL_EXPORT_THREADS", &ok);
    if (ok && fromEnv > 0)
        return fromEnv;
    return qMax(1, QThread::idealThreadCount());
}

QImage ImageRenderer::loadForRendering(
    const QString &path, int rotation, const RenderSettings &settings)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!OSImage::withinPixelBudget(stored))
        return QImage();
    if (reader.format() == "jpeg" && stored.isValid() && !stored.isEmpty()) {
        const bool storedSideways
            = reader.transformation() & QImageIOHandler::TransformationRotate90;
        QSize finalSize = storedSideways ? stored.transposed() : stored;
        if (rotation == 90 || rotation == 270)
            finalSize.transpose();
        double scale = 0.0; // nothing to paint: any scale proves the picture can be read
        if (settings.images) {
            scale = settings.slideSize.isEmpty()
                ? 1.0
                : neededScale(finalSize, settings.slideSize, settings);
        }
        if (settings.wantsTooltips()) {
            RenderSettings tooltip = settings;
            tooltip.shrink = false;
            tooltip.stretch = true;
            scale = qMax(scale, neededScale(finalSize, settings.tooltipSize, tooltip));
        }
        int eighths = 1;
        while (eighths < 8 && eighths < scale * 8.0)
            ++eighths;
        if (eighths < 8) {
            // libjpeg rounds scaled sizes up; asking for exactly that size avoids a second
            // resampling inside the reader.
            reader.setScaledSize(
                QSize((stored.width() * eighths + 7) / 8, (stored.height() * eighths + 7) / 8));
        }
    }
    QImage image = reader.read();
    if (image.isNull())
        return image;
    OSImage picture(image);
    Rotate r;
    r.setAngle(rotation);
    picture.rotate(r);
    return picture.toImage();
}

QPoint ImageRenderer::watermarkPosition(const QSize &image, const RenderSettings &s)
{
    const int align = s.watermarkAlign;
    const QSize wm = s.watermarkSize;
    int x = 0, y = 0;
    if (align & Qt::AlignLeft)
        x = s.watermarkX;
    else if (align & Qt::AlignHCenter)
        x = (image.width() - wm.width()) / 2 + s.watermarkX;
    else if (align & Qt::AlignRight)
        x = image.width() - (wm.width() + s.watermarkX);
    if (align & Qt::AlignTop)
        y = s.watermarkY;
    else if (align & Qt::AlignVCenter)
        y = (image.height() - wm.height()) / 2 + s.watermarkY;
    else if (align & Qt::AlignBottom)
        y = image.height() - (wm.height() + s.watermarkY);
    return QPoint(x, y);
}

RenderedSlide ImageRenderer::renderSlide(const SlideSnapshot &slide, const QString &name,
    const RenderSettings &s, const SlideVariants &variants)
{
    RenderedSlide out;
    const QSize declared = QImageReader(slide.path).size();
    if (declared.isValid() && !OSImage::withinPixelBudget(declared)) {
        out.error = QStringLiteral("%1: %2").arg(tr("The picture is too large (%1 x %2 pixels)")
                                                     .arg(declared.width())
                                                     .arg(declared.height()),
            slide.path);
        return out;
    }
    const QImage picture = loadForRendering(slide.path, slide.rotation, s);
    if (picture.isNull()) {
        out.error = QStringLiteral("%1: %2").arg(tr("Can't load image"), slide.path);
        return out;
    }
    const bool png = name.endsWith(QStringLiteral(".png"));
    if (s.images) {
        const QSize size = slideImageSize(picture.size(), s);
        QImage image = size.isEmpty()
            ? picture
            : OSImage(picture).scaledFill(
                size, s.fill, s.shrink, s.stretch, s.keepAspect, OSImage::HighQuality, slide.focus);
        if (image.hasAlphaChannel() && !png)
            image = flattened(image, s.flatten);
        if (s.watermarkType == 1 || s.watermarkType == 2)
            paintWatermark(image, png, s, 1.0);
        out.slide = encode(image, png, s.quality);
        if (out.slide.isEmpty()) {
            out.error = QStringLiteral("%1: %2").arg(tr("Can't encode image"), slide.path);
            return out;
        }
        QImage tip;
        if (s.wantsTooltips()) {
            tip = OSImage(picture).scaledFill(s.tooltipSize, Qt::transparent, false, true,
                s.keepAspect, OSImage::LowQuality, slide.focus);
            const QImage encoded = png ? tip : flattened(tip, s.flatten);
            out.tooltip = encode(encoded, png, s.quality);
        }
        if (!renderVariants(out, picture, image, tip, name, s, variants, slide.focus))
            out.error = QStringLiteral("%1: %2").arg(tr("Can't encode image"), slide.path);
    }
    return out;
}

bool ImageRenderer::renderVariants(RenderedSlide &out, const QImage &picture, const QImage &slide,
    const QImage &tooltip, const QString &name, const RenderSettings &s,
    const SlideVariants &variants, const QPointF &focus)
{
    const bool png = name.endsWith(QStringLiteral(".png"));
    const auto add
        = [&](QList<VariantFile> &files, const QImage &image, int width, int base, bool withBase) {
              if (withBase) {
                  const QByteArray bytes = encode(image, png, s.quality);
                  if (bytes.isEmpty())
                      return false;
                  files.append({ variantName(name, width, base, false), bytes });
              }
              if (variants.webp) {
                  const QByteArray bytes = ImageRenderer::encodeWebp(image, s.quality);
                  if (bytes.isEmpty())
                      return false;
                  files.append({ variantName(name, width, base, true), bytes });
              }
              return true;
          };
    // Everything below the slide's own width comes from the finished slide; the double size
    // is fitted again from the decoded picture, which was read large enough for it.
    const int base = slide.width();
    for (const int width : variants.widths) {
        QImage image;
        if (width == base) {
            image = slide;
        } else if (width < base) {
            image = slide.scaled(scaledToWidth(slide.size(), width), Qt::IgnoreAspectRatio,
                Qt::SmoothTransformation);
        } else {
            image = OSImage(picture).scaledFill(scaledToWidth(slide.size(), width), s.fill,
                s.shrink, s.stretch, s.keepAspect, OSImage::HighQuality, focus);
            if (image.hasAlphaChannel() && !png)
                image = flattened(image, s.flatten);
            if (s.watermarkType == 1 || s.watermarkType == 2)
                paintWatermark(image, png, s, double(width) / base);
        }
        if (!add(out.slideVariants, image, width, base, width != base))
            return false;
    }
    if (tooltip.isNull())
        return true;
    const int tipBase = tooltip.width();
    for (const int width : variants.tooltipWidths) {
        QImage image = tooltip;
        if (width != tipBase) {
            image = OSImage(picture).scaledFill(scaledToWidth(tooltip.size(), width),
                Qt::transparent, false, true, s.keepAspect, OSImage::HighQuality, focus);
        }
        if (!png)
            image = flattened(image, s.flatten);
        if (!add(out.tooltipVariants, image, width, tipBase, width != tipBase))
            return false;
    }
    return true;
}

SlideVariants ImageRenderer::planVariants(
    const SlideSnapshot &slide, const QString &name, const RenderSettings &s)
{
    SlideVariants v;
    if (!s.responsive || !s.images || s.slideSize.isEmpty())
        return v;
    QImageReader reader(slide.path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return v;
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    if (slide.rotation == 90 || slide.rotation == 270)
        size.transpose();
    const QSize base = slideImageSize(size, s);
    if (base.isEmpty())
        return v;
    v.webp = !name.endsWith(QStringLiteral(".png"));
    const int width = base.width();
    v.width = width;
    for (const int w : smallerWidths) {
        if (w < width)
            v.widths.append(w);
    }
    v.widths.append(width);
    // Twice the slide size only from a picture with the pixels for it: an enlarged copy would
    // cost bytes and show nothing more.
    const auto hasPixelsFor = [&](const QSize &target, bool shrink, bool stretch) {
        const OSImage::FillGeometry g
            = OSImage::fillGeometry(size, target, shrink, stretch, s.keepAspect);
        return !g.drawn.isEmpty() && g.sourceRegion.width() >= 2 * g.drawn.width()
            && g.sourceRegion.height() >= 2 * g.drawn.height();
    };
    if (hasPixelsFor(base, s.shrink, s.stretch))
        v.widths.append(2 * width);
    if (!s.tooltipSize.isEmpty()) {
        v.tooltipWidths.append(s.tooltipSize.width());
        if (hasPixelsFor(s.tooltipSize, false, true))
            v.tooltipWidths.append(2 * s.tooltipSize.width());
    }
    return v;
}

QSize ImageRenderer::slideImageSize(const QSize &picture, const RenderSettings &s)
{
    QSize size = s.slideSize;
    // A fitted picture is written without the margins around it: the page frames it on the
    // skin's own background, where bars baked into a JPEG would clash with the controls.
    if (!size.isEmpty() && s.keepAspect && s.shrink) {
        const QSize drawn
            = OSImage::fillGeometry(picture, size, s.shrink, s.stretch, s.keepAspect).drawn;
        if (!drawn.isEmpty())
            size = drawn.boundedTo(size);
    }
    return size;
}

QString ImageRenderer::variantName(const QString &name, int width, int baseWidth, bool webp)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString suffix = webp ? QStringLiteral(".webp") : dot < 0 ? QString() : name.mid(dot);
    if (width == baseWidth)
        return stem + suffix;
    return stem + QLatin1Char('-') + QString::number(width) + suffix;
}

QByteArray ImageRenderer::encodeWebp(const QImage &image, int jpegQuality)
{
    if (image.isNull())
        return QByteArray();
    WebPConfig config;
    if (!WebPConfigInit(&config))
        return QByteArray();
    config.quality = float(webpQuality(jpegQuality));
    // Qt's image plugin encodes with libwebp's default effort (4), which made the WebP copies
    // most of an export's time. Effort 2 takes about 60 percent of that at the same quality
    // number, for files a few percent larger (bench/picture_quality shows both).
    config.method = webpMethod;
    WebPPicture picture;
    if (!WebPPictureInit(&picture))
        return QByteArray();
    picture.width = image.width();
    picture.height = image.height();
    int imported = 0;
    // Flattened slides are 32-bit already: libwebp reads their bytes as they lie in memory (B,
    // G, R, padding on a little-endian machine), which spares a converted copy of each.
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN && image.format() == QImage::Format_RGB32) {
        imported = WebPPictureImportBGRX(&picture, image.constBits(), int(image.bytesPerLine()));
    } else {
        const bool alpha = image.hasAlphaChannel();
        const QImage pixels
            = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        const uint8_t *bits = pixels.constBits();
        const int stride = int(pixels.bytesPerLine());
        imported = alpha ? WebPPictureImportRGBA(&picture, bits, stride)
                         : WebPPictureImportRGB(&picture, bits, stride);
    }
    QByteArray bytes;
    if (imported) {
        WebPMemoryWriter writer;
        WebPMemoryWriterInit(&writer);
        picture.writer = WebPMemoryWrite;
        picture.custom_ptr = &writer;
        if (WebPEncode(&config, &picture))
            bytes = QByteArray(reinterpret_cast<const char *>(writer.mem), int(writer.size));
        WebPMemoryWriterClear(&writer);
    }
    WebPPictureFree(&picture);
    return bytes;
}

int ImageRenderer::webpQuality(int jpegQuality)
{
    // Measured on the demo photographs at 960 x 540 (bench/picture_quality): at the JPEG's own
    // quality number the WebP copy is within 0.4 dB PSNR and 0.005 SSIM of the JPEG, at about
    // 60 percent of its size; a lower number loses fine texture that SSIM sees. Qt's JPEG default
    // is 75.
    return qBound(1, jpegQuality < 0 ? 75 : jpegQuality, 99);
}

namespace {

// Results of the slides in flight, handed from the workers to the writing thread.
struct Pipeline
{
    QMutex mutex;
    QWaitCondition ready;
    std::vector<std::unique_ptr<RenderedSlide>> results;
    std::atomic_bool stop { false };
};

class SlideJob final : public QRunnable
{
public:
    SlideJob(Pipeline &pipeline, int index, const SlideSnapshot &slide, const QString &name,
        const RenderSettings &settings, const SlideVariants &variants)
        : m_pipeline(pipeline)
        , m_index(index)
        , m_slide(slide)
        , m_name(name)
        , m_settings(settings)
        , m_variants(variants)
    {
        setAutoDelete(true);
    }

    void run() override
    {
        auto result = std::make_unique<RenderedSlide>();
        if (!m_pipeline.stop)
            *result = ImageRenderer::renderSlide(m_slide, m_name, m_settings, m_variants);
        QMutexLocker locker(&m_pipeline.mutex);
        m_pipeline.results[size_t(m_index)] = std::move(result);
        m_pipeline.ready.wakeAll();
    }

private:
    Pipeline &m_pipeline;
    const int m_index;
    const SlideSnapshot m_slide;
    const QString m_name;
    const RenderSettings &m_settings;
    const SlideVariants m_variants;
};

} // namespace

bool ImageRenderer::processImages(const QList<SlideSnapshot> &slides, const QStringList &names,
    const QString &imagesDir, const QString &thumbsDir, const QString &tooltipsDir,
    const QList<SlideVariants> &variants)
{
    FileManager *target = m_run.target;
    if (m_settings.thumbnails && !target->mkpath(thumbsDir)) {
        m_errorString = target->errorString();
        return false;
    }
    const int count = slides.size();
    if (count == 0)
        return true;

    Pipeline pipeline;
    pipeline.results.resize(size_t(count));
    QThreadPool pool;
    const int workers = workerCount(m_run.threads);
    pool.setMaxThreadCount(workers);
    // Keep only a few decoded pictures in memory at a time.
    const int window = workers * 2;
    int submitted = 0;
    const auto submit = [&]() {
        while (submitted < qMin(count, window)) {
            pool.start(new SlideJob(pipeline, submitted, slides.at(submitted),
                names.value(submitted), m_settings, variants.value(submitted)));
            ++submitted;
        }
    };
    submit();

    bool ok = true;
    bool imagesFolderMade = false;
    for (int i = 0; i < count; ++i) {
        if (m_run.cancelled && *m_run.cancelled)
            break;
        if (m_run.itemStarted)
            m_run.itemStarted(slides.at(i).location);
        std::unique_ptr<RenderedSlide> result;
        {
            QMutexLocker locker(&pipeline.mutex);
            while (!pipeline.results[size_t(i)])
                pipeline.ready.wait(&pipeline.mutex);
            result = std::move(pipeline.results[size_t(i)]);
        }
        if (submitted < count) {
            pool.start(new SlideJob(pipeline, submitted, slides.at(submitted),
                names.value(submitted), m_settings, variants.value(submitted)));
            ++submitted;
        }
        if (!result->error.isEmpty()) {
            m_errorString = result->error;
            ok = false;
            break;
        }
        if (m_settings.images) {
            if (!imagesFolderMade) {
                if (!target->mkpath(imagesDir)) {
                    m_errorString = target->errorString();
                    ok = false;
                    break;
                }
                imagesFolderMade = true;
            }
            const QString name = names.value(i);
            if (!target->putfile(QStringLiteral("%1/%2").arg(imagesDir, name), result->slide)) {
                m_errorString = target->errorString();
                ok = false;
                break;
            }
            if (!result->tooltip.isEmpty()) {
                target->mkpath(tooltipsDir);
                if (!target->putfile(
                        QStringLiteral("%1/%2").arg(tooltipsDir, name), result->tooltip)) {
                    m_errorString = target->errorString();
                    ok = false;
                    break;
                }
            }
            if (!writeVariants(result->slideVariants, imagesDir)
                || !writeVariants(result->tooltipVariants, tooltipsDir)) {
                ok = false;
                break;
            }
        }
        if (m_run.progressed)
            m_run.progressed(double(i + 1) / count);
    }
    pipeline.stop = true;
    pool.waitForDone();
    return ok;
}

bool ImageRenderer::writeVariants(const QList<VariantFile> &files, const QString &folder)
{
    for (const VariantFile &file : files) {
        if (!m_run.target->putfile(QStringLiteral("%1/%2").arg(folder, file.name), file.bytes)) {
            m_errorString = m_run.target->errorString();
            return false;
        }
    }
    return true;
}

} // namespace Lumarail
