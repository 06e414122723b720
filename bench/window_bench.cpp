// Drives the main window for bench/window.sh.
//   window_bench make FOLDER COUNT       writes COUNT photo-like 1600x1200 JPEGs
//   window_bench first-paint PROJECT     start to the window's first paint, project open
//   window_bench add FOLDER              adds every JPEG of FOLDER to an open window and
//                                        reports the longest gap between ticks of a 10 ms
//                                        timer until the thumbnails are made
#include "core/appinfo.h"
#include "core/imagelistmodel.h"
#include "ui/controllers/thumbnails.h"
#include "ui/mainwindow.h"
#include "ui/projectcontext.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

using namespace Lumarail;

namespace {

QElapsedTimer &sinceStart()
{
    static QElapsedTimer timer;
    return timer;
}

int makePictures(const QString &folder, int count)
{
    QDir().mkpath(folder);
    QRandomGenerator random(42);
    for (int i = 0; i < count; ++i) {
        QImage image(1600, 1200, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 0, 1200);
        sky.setColorAt(0, QColor::fromHsv(int(random.bounded(360)), 120, 230));
        sky.setColorAt(1, QColor::fromHsv(int(random.bounded(360)), 200, 90));
        painter.fillRect(image.rect(), sky);
        for (int s = 0; s < 40; ++s) {
            painter.setBrush(QColor::fromHsv(int(random.bounded(360)), 150, 200, 160));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QPointF(random.bounded(1600), random.bounded(1200)),
                random.bounded(40, 300), random.bounded(40, 300));
        }
        painter.end();
        // Sensor-like noise, so that the JPEG has a photograph's size and decoding cost.
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int n = int(random.bounded(17)) - 8;
                const QRgb p = line[x];
                line[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255),
                    qBound(0, qBlue(p) + n, 255));
            }
        }
        if (!image.save(
                QStringLiteral("%1/photo%2.jpg").arg(folder).arg(i, 4, 10, QLatin1Char('0')), "JPG",
                90))
            return 1;
    }
    return 0;
}

// Records the first paint of the window.
class PaintWatch : public QObject
{
public:
    qint64 firstPaint = -1;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && firstPaint < 0) {
            firstPaint = sinceStart().elapsed();
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    sinceStart().start();
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("make") && argc == 4)
        return makePictures(QString::fromLocal8Bit(argv[2]), atoi(argv[3]));

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    applyIdentity();
    QTextStream out(stdout);

    if (mode == QLatin1String("first-paint") && argc == 3) {
        MainWindow window;
        PaintWatch watch;
        window.installEventFilter(&watch);
        window.loadGallery(QString::fromLocal8Bit(argv[2]));
        window.show();
        app.exec();
        window.thumbnails()->stop();
        out << "first paint " << watch.firstPaint << " ms\n";
        return watch.firstPaint < 0 ? 1 : 0;
    }

    if (mode == QLatin1String("add") && argc == 3) {
        const QDir folder(QString::fromLocal8Bit(argv[2]));
        QStringList paths;
        for (const QString &name :
            folder.entryList({ QStringLiteral("*.jpg") }, QDir::Files, QDir::Name))
            paths.append(folder.filePath(name));
        MainWindow window;
        window.show();
        QElapsedTimer clock;
        qint64 lastTick = -1;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            if (lastTick >= 0)
                longest = std::max(longest, now - lastTick);
            lastTick = now;
        });
        qint64 addTime = 0;
        qint64 total = 0;
        QObject::connect(window.thumbnails(), &Thumbnails::idle, &app, [&] {
            if (window.thumbnails()->isIdle()
                && window.context()->images()->count() == paths.size()) {
                total = clock.elapsed();
                app.quit();
            }
        });
        QTimer::singleShot(200, &window, [&] {
            QElapsedTimer add;
            add.start();
            window.addImages(paths);
            addTime = add.elapsed();
        });
        clock.start();
        ticker.start();
        app.exec();
        window.thumbnails()->stop();
        int made = 0;
        for (const ImageItemPtr &item : window.context()->images()->items())
            made += item->thumb().isNull() ? 0 : 1;
        out << "pictures " << paths.size() << ", thumbnails " << made << "\n";
        out << "add call " << addTime << " ms, add and thumbnails " << total - 200 << " ms\n";
        out << "longest stall " << longest << " ms\n";
        return made == paths.size() ? 0 : 1;
    }
    fprintf(stderr, "usage: window_bench make FOLDER COUNT | first-paint PROJECT | add FOLDER\n");
    return 2;
}
