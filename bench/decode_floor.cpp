// Decodes pictures exactly as the export does before it paints a slide (upright, JPEGs at the
// smallest M/8 scale the slide needs), one after another on one thread, and prints the processor
// time that took. No export can finish in less than this time divided by the processor threads
// it has, whatever it encodes afterwards. Usage: decode_floor WIDTHxHEIGHT PHOTO...
#include "export/imagerenderer.h"

#include <QCoreApplication>
#include <QTextStream>

#include <ctime>

using namespace Lumarail;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    const QStringList size = args.value(0).split(QLatin1Char('x'));
    if (args.size() < 2 || size.size() != 2) {
        out << "usage: decode_floor WIDTHxHEIGHT PHOTO...\n";
        return 2;
    }
    args.removeFirst();
    // The benchmark project's fit: shrink to the slide, keep the aspect, fill the margins, with
    // tooltip pictures (these need far less than the slide).
    RenderSettings settings;
    settings.slideSize = QSize(size.at(0).toInt(), size.at(1).toInt());
    settings.shrink = true;
    settings.stretch = false;
    settings.showTooltips = true;
    settings.tooltipSize = QSize(170, 96);
    const std::clock_t start = std::clock();
    qint64 pixels = 0;
    for (const QString &path : qAsConst(args)) {
        const QImage image = ImageRenderer::loadForRendering(path, 0, settings);
        if (image.isNull()) {
            out << "cannot read " << path << "\n";
            return 1;
        }
        pixels += qint64(image.width()) * image.height();
    }
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    out << QStringLiteral(
        "decoded %1 pictures (%2 megapixels after scaling) in %3 s of processor time\n")
               .arg(args.size())
               .arg(double(pixels) / 1e6, 0, 'f', 1)
               .arg(seconds, 0, 'f', 2);
    return 0;
}
