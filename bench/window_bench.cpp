// Drives the main window for bench/window.sh.
//   window_bench make FOLDER COUNT       writes COUNT photo-like 1600x1200 JPEGs
//   window_bench first-paint PROJECT     start to the window's first paint, project open
//   window_bench add FOLDER              adds every JPEG of FOLDER to an open window and
//                                        reports the longest gap between ticks of a 10 ms
//                                        timer until the thumbnails are made
// With LUMARAIL_BENCH_TRACE set, "add" writes every event that took 2 ms or more and every gap
// of 30 ms or more to standard error, with the time since the start, to show what a stall is
// made of.
#include "core/appinfo.h"
#include "core/imagelistmodel.h"
#include "ui/controllers/thumbnails.h"
#include "ui/mainwindow.h"
#include "ui/projectcontext.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QNetworkReply>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <ctime>

using namespace Lumarail;

namespace {

// Processor time of the calling thread, which a busy machine does not inflate.
qint64 threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

QElapsedTimer &sinceStart()
{
    static QElapsedTimer timer;
    return timer;
}

bool tracing()
{
    static const bool on = qEnvironmentVariableIsSet("LUMARAIL_BENCH_TRACE");
    return on;
}

// The receiver's class and, for a network reply, the file it reads; taken before the event is
// delivered, which may delete the receiver.
QByteArray describe(QObject *receiver)
{
    QByteArray text = receiver->metaObject()->className();
    if (const auto *reply = qobject_cast<QNetworkReply *>(receiver))
        text += ' ' + reply->url().fileName().toUtf8();
    return text;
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

// Times every top-level event delivery, to tell work done on the interface thread apart from
// time it waited for a processor on a busy machine.
class TimingApplication : public QApplication
{
public:
    using QApplication::QApplication;
    qint64 longestEvent = 0;
    int longestType = 0;
    qint64 longestEventCpu = 0;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth++ > 0) {
            const bool result = QApplication::notify(receiver, event);
            --m_depth;
            return result;
        }
        QElapsedTimer timer;
        timer.start();
        const qint64 cpu = threadCpuMs();
        const int type = event->type();
        const QByteArray what = tracing() ? describe(receiver) : QByteArray();
        const bool result = QApplication::notify(receiver, event);
        const qint64 spent = timer.nsecsElapsed() / 1000000;
        longestEventCpu = std::max(longestEventCpu, threadCpuMs() - cpu);
        if (tracing() && spent >= 2)
            fprintf(stderr, "at %lld ms: event type %d to %s took %lld ms\n",
                sinceStart().elapsed(), type, what.constData(), spent);
        if (spent > longestEvent) {
            longestEvent = spent;
            longestType = type;
        }
        --m_depth;
        return result;
    }

private:
    int m_depth = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    keepPictureBuffers(); // as the program does
    sinceStart().start();
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("make") && argc == 4)
        return makePictures(QString::fromLocal8Bit(argv[2]), atoi(argv[3]));

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    TimingApplication app(argc, argv);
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

    if (mode == QLatin1String("add") && (argc == 3 || argc == 4)) {
        const QDir folder(QString::fromLocal8Bit(argv[2]));
        QStringList paths;
        for (const QString &name :
            folder.entryList({ QStringLiteral("*.jpg") }, QDir::Files, QDir::Name))
            paths.append(folder.filePath(name));
        MainWindow window;
        // An optional third argument: thumbnail workers (0, the default, is one per processor
        // thread).
        if (argc == 4)
            window.thumbnails()->setWorkerCount(atoi(argv[3]));
        window.show();
        QElapsedTimer clock;
        QList<qint64> gaps;
        qint64 lastTick = -1;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            if (lastTick >= 0) {
                longest = std::max(longest, now - lastTick);
                if (tracing() && now - lastTick >= 30)
                    fprintf(stderr, "at %lld ms: gap of %lld ms\n", sinceStart().elapsed(),
                        now - lastTick);
                gaps.append(now - lastTick);
            }
            lastTick = now;
        });
        qint64 addTime = 0;
        qint64 addCpu = 0;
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
            const qint64 cpu = threadCpuMs();
            window.addImages(paths);
            addTime = add.elapsed();
            addCpu = threadCpuMs() - cpu;
        });
        clock.start();
        ticker.start();
        app.exec();
        window.thumbnails()->stop();
        int made = 0;
        for (const ImageItemPtr &item : window.context()->images()->items())
            made += item->thumb().isNull() ? 0 : 1;
        out << "pictures " << paths.size() << ", thumbnails " << made << "\n";
        out << "add call " << addTime << " ms (" << addCpu << " ms processor), add and thumbnails "
            << total - 200 << " ms\n";
        std::sort(gaps.begin(), gaps.end());
        if (!gaps.isEmpty())
            out << "ticks " << gaps.size() << ", median gap " << gaps.at(gaps.size() / 2)
                << " ms, 99th percentile " << gaps.at(gaps.size() * 99 / 100) << " ms\n";
        out << "longest single event " << app.longestEvent << " ms (type " << app.longestType
            << "), most processor time in one event " << app.longestEventCpu << " ms\n";
        out << "longest stall " << longest << " ms\n";
        return made == paths.size() ? 0 : 1;
    }
    fprintf(stderr, "usage: window_bench make FOLDER COUNT | first-paint PROJECT | add FOLDER\n");
    return 2;
}
