// Loads arbitrary bytes as a project file (all three versions are reached through the same
// entry point): it must never crash, hang or allocate without bound.
#include "core/gallery.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

struct Environment
{
    Environment()
        : app(argc, argv)
    {
        path = dir.filePath(QStringLiteral("input.lumrp"));
    }
    int argc = 1;
    char name[8] = "fuzzer";
    char *argv[2] = { name, nullptr };
    QCoreApplication app;
    QTemporaryDir dir;
    QString path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Environment env;
    QFile file(env.path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    Lumarail::Gallery gallery;
    gallery.load(env.path);
    return 0;
}
