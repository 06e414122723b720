#pragma once

#include "core/imageitem.h"

#include <QList>
#include <QStringList>

namespace Lumarail {

class ImageListModel;

// Adding pictures to a project, shared by the main window and the command line.
namespace ImageImport {

// The plain files of a folder whose names match the readable picture types (any letter case),
// sorted by name without regard to case; not recursive.
QStringList picturesInFolder(const QString &folder);

// Appends a slide per path that the list does not hold yet, titled with the file's name
// without its last suffix. Returns the new items.
QList<ImageItemPtr> addPictures(ImageListModel &list, const QStringList &paths);

} // namespace ImageImport
} // namespace Lumarail
