/*
 * Turns a folder or a list of paths into new slides, appending each as a LocalImage titled after
 * its file.
 */
#include "core/imageimport.h"

#include "core/imagelistmodel.h"
#include "core/localimage.h"
#include "core/osimage.h"

#include <QDir>
#include <QFileInfo>

namespace Lumarail {
namespace ImageImport {

QStringList picturesInFolder(const QString &folder)
{
    QDir dir(folder);
    dir.setNameFilters(OSImage::imageDecodersFilters());
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    QStringList paths;
    // Yields names only, so each is joined to the folder path as it was given, not made absolute.
    const QStringList names = dir.entryList();
    for (const QString &name : names)
        paths.append(dir.path() + QLatin1Char('/') + name);
    return paths;
}

QList<ImageItemPtr> addPictures(ImageListModel &list, const QStringList &paths)
{
    QList<ImageItemPtr> added;
    QStringList seen;
    for (const QString &path : paths) {
        // Exact string matches only: the same file written another way is added again.
        if (list.findItemByFilename(path) >= 0 || seen.contains(path))
            continue;
        seen.append(path);
        auto item = ImageItemPtr(new LocalImage(path));
        item->setTitle(QFileInfo(path).completeBaseName());
        list.insert(item);
        added.append(item);
    }
    return added;
}

} // namespace ImageImport
} // namespace Lumarail
