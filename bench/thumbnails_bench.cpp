// Makes list thumbnails of the given pictures through the background worker pool, the way the
// window does after pictures are added, writes each as a JPEG into OUT_FOLDER (as a command-line
// thumbnailer would) and prints the time it took.
// Usage: thumbnails_bench SIZE OUT_FOLDER FILE...   (SIZE like 100x100)

#include "core/appinfo.h"
#include "core/localimage.h"
#include "core/thumbnails/updatethreadcontext.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

using namespace Lumarail;

int main(int argc, char **argv)
{
    keepPictureBuffers(); // as the program does
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout), err(stderr);
    const QStringList sides = args.value(1).split(QLatin1Char('x'));
    if (args.size() < 4 || sides.size() != 2) {
        err << "usage: thumbnails_bench SIZE OUT_FOLDER FILE...\n";
        return 2;
    }
    const QSize size(sides.at(0).toInt(), sides.at(1).toInt());
    const QDir folder(args.at(2));
    QDir().mkpath(folder.path());

    QElapsedTimer clock;
    clock.start();
    QList<ImageItemPtr> items;
    for (int i = 3; i < args.size(); ++i)
        items.append(ImageItemPtr(new LocalImage(args.at(i))));
    UpdateThreadContext pool;
    int failed = 0;
    QObject::connect(
        &pool, &UpdateThreadContext::thumbnailReady, &app, [&](const ImageItemPtr &item) {
            const QImage thumb = item->thumb();
            const QString name = QFileInfo(item->url()).completeBaseName() + QStringLiteral(".jpg");
            if (thumb.isNull() || !thumb.save(folder.filePath(name), "JPEG", 75))
                ++failed;
        });
    QObject::connect(&pool, &UpdateThreadContext::idle, &app, &QCoreApplication::quit);
    pool.createThreads(size);
    pool.enqueue(items);
    pool.runThreads();
    app.exec();
    out << items.size() << " thumbnails on " << pool.threadCount() << " workers in "
        << clock.elapsed() << " ms, " << failed << " failed\n";
    return failed == 0 ? 0 : 1;
}
