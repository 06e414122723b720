// Exports an arbitrary project file: its settings and its picture list come from the fuzzer,
// the pictures themselves are one tiny real picture ("@PIC@" in the input stands for its path)
// and one tiny broken one ("@BAD@"). The run always writes into a private folder and never
// uses the network. It must never crash, hang, write outside that folder or allocate without
// bound.
#include "core/gallery.h"
#include "export/galleryexport.h"
#include "targets/standardtargets.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct Environment
{
    Environment()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QGuiApplication(argc, argv);
        picture = dir.filePath(QStringLiteral("tiny.png"));
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(Qt::red);
        image.save(picture);
        broken = dir.filePath(QStringLiteral("broken.jpg"));
        QFile bad(broken);
        if (bad.open(QIODevice::WriteOnly))
            bad.write("\xff\xd8\xff\xe0 not really");
        project = dir.filePath(QStringLiteral("input.lumrp"));
        out = dir.filePath(QStringLiteral("out"));
    }
    int argc = 1;
    char name[8] = "fuzzer";
    char *argv[2] = { name, nullptr };
    QGuiApplication *app;
    QTemporaryDir dir;
    QString picture, broken, project, out;
};

// Everything the run wrote must be below the output folder.
void checkConfined(const Environment &env)
{
    QDirIterator it(env.dir.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path == env.picture || path == env.broken || path == env.project || path == env.out
            || path.startsWith(env.out + QLatin1Char('/')))
            continue;
        qFatal("export wrote outside its folder: %s", qPrintable(path));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Environment env;
    if (size == 0)
        return 0;
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    bytes.replace("@PIC@", env.picture.toUtf8());
    bytes.replace("@BAD@", env.broken.toUtf8());
    {
        QFile file(env.project);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    Lumarail::Gallery gallery;
    if (!gallery.load(env.project))
        return 0;
    // The first byte picks the publishing method; FTP and the sharing service would leave the
    // machine, so they are never chosen.
    static const char *const types[] = { "file", "joomla", "wordpress", "page" };
    gallery.setProperty(QStringLiteral("PublishType"), QString::fromLatin1(types[data[0] % 4]));
    gallery.setProperty(QStringLiteral("PublishPath"), env.out);
    QDir(env.out).removeRecursively();
    Lumarail::GalleryExport run(Lumarail::StandardTargets::instance());
    run.setRenderThreads(1);
    run.exportNow(&gallery);
    checkConfined(env);
    return 0;
}
