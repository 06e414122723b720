// Compares the slide pictures the export writes with the picture they come from: for each photo,
// the slide fitted without loss is the reference, and the JPEG at the project's quality and the
// WebP at the quality the export picks for it (and at a few others) are measured against it by
// SSIM (on luma, 8x8 windows) and PSNR, with their sizes; "qtwebp" is Qt's WebP plugin at
// libwebp's default effort, for comparison with the export's encoder. Prints one line per format
// and the means, and the encoding time of each. Usage: picture_quality WIDTHxHEIGHT JPEG_QUALITY
// PHOTO...
#include "core/osimage.h"
#include "export/imagerenderer.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QTextStream>

#include <cmath>
#include <map>

using namespace Lumarail;

namespace {

QByteArray encode(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

// Converts to RGB32 and weights each pixel by 0.299 red, 0.587 green and 0.114 blue, giving one
// value in 0..255 per pixel in row-major order; pure red, for example, gives 0.299 * 255 ≈ 76.2.
std::vector<double> luma(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    std::vector<double> y(size_t(rgb.width()) * size_t(rgb.height()));
    for (int j = 0; j < rgb.height(); ++j) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(j));
        for (int i = 0; i < rgb.width(); ++i)
            y[size_t(j) * size_t(rgb.width()) + size_t(i)]
                = 0.299 * qRed(line[i]) + 0.587 * qGreen(line[i]) + 0.114 * qBlue(line[i]);
    }
    return y;
}

// Scores 8x8 luma windows stepped by 4 pixels both ways, so each window overlaps its neighbours by
// half, and averages the per-window scores. Both images are read with a's width and height, so b
// must have the same size.
double ssim(const QImage &a, const QImage &b)
{
    const std::vector<double> x = luma(a), y = luma(b);
    const int w = a.width(), h = a.height(), n = 8;
    // Stabilising constants for 8-bit values: c1 = 2.55² ≈ 6.50 and c2 = 7.65² ≈ 58.52, which keep
    // flat, dark windows from dividing by nearly zero.
    const double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
    double total = 0;
    int windows = 0;
    // The bound keeps every window inside the picture; a height of 100 gives window rows starting
    // at 0, 4, …, 92, which is 24 rows.
    for (int j = 0; j + n <= h; j += n / 2) {
        for (int i = 0; i + n <= w; i += n / 2) {
            double mx = 0, my = 0;
            for (int v = 0; v < n; ++v)
                for (int u = 0; u < n; ++u) {
                    mx += x[size_t(j + v) * size_t(w) + size_t(i + u)];
                    my += y[size_t(j + v) * size_t(w) + size_t(i + u)];
                }
            mx /= n * n;
            my /= n * n;
            double vx = 0, vy = 0, cov = 0;
            for (int v = 0; v < n; ++v)
                for (int u = 0; u < n; ++u) {
                    const double dx = x[size_t(j + v) * size_t(w) + size_t(i + u)] - mx;
                    const double dy = y[size_t(j + v) * size_t(w) + size_t(i + u)] - my;
                    vx += dx * dx;
                    vy += dy * dy;
                    cov += dx * dy;
                }
            // Sample variances and covariance divide by 63 (n² − 1), not by 64.
            vx /= n * n - 1;
            vy /= n * n - 1;
            cov /= n * n - 1;
            // The SSIM of one window; two identical windows score exactly 1.
            total += ((2 * mx * my + c1) * (2 * cov + c2))
                / ((mx * mx + my * my + c1) * (vx + vy + c2));
            ++windows;
        }
    }
    // A picture smaller than 8 pixels in either direction has no window and counts as a perfect 1.
    return windows ? total / windows : 1.0;
}

// Compares all three colour channels of every pixel; b is read with a's dimensions.
double psnr(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int j = 0; j < x.height(); ++j) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(j));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(j));
        for (int i = 0; i < x.width(); ++i) {
            const double dr = qRed(p[i]) - qRed(q[i]), dg = qGreen(p[i]) - qGreen(q[i]),
                         db = qBlue(p[i]) - qBlue(q[i]);
            sum += dr * dr + dg * dg + db * db;
        }
    }
    // The mean squared error per channel value, over width × height × 3 values.
    const double mse = sum / (3.0 * x.width() * x.height());
    // Identical pictures have no error and are reported as 99 dB in place of infinity; an mse of
    // 6.5 gives 10 · log10(65025 / 6.5) ≈ 40.0 dB.
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

// Running totals for one format over all photos; they are divided by count when printed.
struct Sum
{
    double ssim = 0, psnr = 0, bytes = 0, ms = 0;
    int count = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() < 4) {
        out << "usage: picture_quality WIDTHxHEIGHT JPEG_QUALITY PHOTO...\n";
        return 2;
    }
    const QSize size(args.at(1).section(QLatin1Char('x'), 0, 0).toInt(),
        args.at(1).section(QLatin1Char('x'), 1, 1).toInt());
    const int quality = args.at(2).toInt();
    // The export's WebP quality for this JPEG quality; the list of formats also tries 10 and 5
    // below it and 5 above it.
    const int chosen = ImageRenderer::webpQuality(quality);
    RenderSettings settings;
    settings.slideSize = size;
    std::map<QString, Sum> sums;
    const QStringList formats { QStringLiteral("jpeg %1").arg(quality),
        QStringLiteral("webp %1").arg(chosen - 10), QStringLiteral("webp %1").arg(chosen - 5),
        QStringLiteral("webp %1").arg(chosen), QStringLiteral("webp %1").arg(chosen + 5),
        QStringLiteral("qtwebp %1").arg(chosen) };
    for (int i = 3; i < args.size(); ++i) {
        const QImage picture = ImageRenderer::loadForRendering(args.at(i), 0, settings);
        if (picture.isNull()) {
            out << "cannot read " << args.at(i) << "\n";
            return 1;
        }
        // The lossless fit with white margins is the reference for every format, so the scores
        // measure only the encoding and not the scaling.
        const QImage reference
            = OSImage(picture).scaledFill(size, Qt::white, false, true, true, OSImage::HighQuality);
        for (const QString &f : formats) {
            const QString format = f.section(QLatin1Char(' '), 0, 0);
            // Each entry is "format quality", split at the space into the writer name and its
            // quality.
            const int q = f.section(QLatin1Char(' '), 1, 1).toInt();
            // WebP through the export's own encoder (its effort), the others through Qt's.
            QElapsedTimer timer;
            timer.start();
            // Only the encoding is timed; decoding and scoring come after the timer is read.
            const QByteArray bytes = format == QLatin1String("webp")
                ? ImageRenderer::encodeWebp(reference, q)
                : format == QLatin1String("qtwebp")
                ? encode(reference, "webp", q)
                : encode(reference, format.toLatin1().constData(), q);
            const double ms = timer.nsecsElapsed() / 1e6;
            // The format is detected from the encoded bytes, so the same decoder call serves JPEG
            // and WebP.
            const QImage decoded = QImage::fromData(bytes);
            Sum &s = sums[f];
            s.ms += ms;
            s.ssim += ssim(reference, decoded);
            s.psnr += psnr(reference, decoded);
            s.bytes += bytes.size();
            ++s.count;
        }
    }
    out << "means over " << (args.size() - 3) << " photos at " << args.at(1)
        << " (reference: the slide fitted without loss):\n";
    // Each photo adds one sample to every format, so count equals the number of photos for every
    // entry printed here.
    for (const QString &f : formats) {
        const Sum &s = sums[f];
        // The label is left-aligned in nine columns, and sizes are given as mean KiB per photo.
        out << QStringLiteral("  %1%2  SSIM %3  PSNR %4 dB  %5 KiB  %6 ms%7\n")
                   .arg(f, -9)
                   .arg(QString())
                   .arg(s.ssim / s.count, 0, 'f', 4)
                   .arg(s.psnr / s.count, 0, 'f', 2)
                   .arg(s.bytes / s.count / 1024, 0, 'f', 1)
                   .arg(s.ms / s.count, 0, 'f', 1)
                   .arg(f == QStringLiteral("webp %1").arg(chosen) ? QStringLiteral("  <- written")
                                                                   : QString());
    }
    return 0;
}
