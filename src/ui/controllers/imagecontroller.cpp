#include "ui/controllers/imagecontroller.h"

#include "core/gallery.h"
#include "core/localimage.h"
#include "core/osimage.h"
#include "ui/appsettings.h"
#include "ui/controllers/thumbnails.h"
#include "ui/controllers/undocommands.h"
#include "ui/projectcontext.h"
#include "ui/prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QUndoStack>
#include <QWidget>

#include <algorithm>

namespace Lumarail {

namespace {

// Tests only the lower-cased extension in the form "*.ext" against the list, so "IMG.JPG" matches
// "*.jpg"; the patterns must be given in that lower-case form.
bool matchesPattern(const QString &fileName, const QStringList &patterns)
{
    const QString pattern = QStringLiteral("*.") + QFileInfo(fileName).suffix().toLower();
    return patterns.contains(pattern);
}

void scanInto(const QDir &dir, const QStringList &patterns, bool recursive,
    ImageController::FolderScan &scan, int depth)
{
    // Files are sorted by name, ignoring case, and each one ends up either as a picture or in the
    // skipped list.
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files) {
        const QString path = dir.path() + QLatin1Char('/') + file.fileName();
        if (matchesPattern(file.fileName(), patterns))
            scan.images.append(path);
        else
            scan.skipped.append(path);
    }
    // Linked folders are not followed, so a link to a parent cannot make the walk endless.
    static constexpr int MaxDepth = 32;
    if (!recursive || depth >= MaxDepth)
        return;
    // Sub-folders are walked after this folder's own files, which puts a folder's pictures before
    // those of its children. The walk descends at most 32 levels below the starting folder.
    const QFileInfoList folders = dir.entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &folder : folders)
        scanInto(QDir(dir.path() + QLatin1Char('/') + folder.fileName()), patterns, true, scan,
            depth + 1);
}

} // namespace

ImageController::DropPlan ImageController::planDrop(
    const QList<QUrl> &urls, const QStringList &patterns)
{
    // URLs that are not local files are ignored.
    DropPlan plan;
    for (const QUrl &url : urls) {
        if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
            continue;
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        // The first project file wins: pictures gathered so far are dropped and later URLs are not
        // looked at, but folders already collected stay. Dropping [folderA, pic.jpg, show.lumrp,
        // b.png] gives folders [folderA], no images and project show.lumrp.
        if (info.isFile() && info.suffix().toLower() == QLatin1String("lumrp")) {
            plan.project = path;
            plan.images.clear();
            break;
        }
        if (info.isDir())
            plan.folders.append(path);
        else if (info.isFile() && matchesPattern(path, patterns))
            plan.images.append(path);
    }
    return plan;
}

ImageController::FolderScan ImageController::scanFolder(
    const QString &folder, const QStringList &patterns, bool recursive)
{
    FolderScan scan;
    // Separators become '/' and trailing slashes are removed, while a lone "/" is kept, so
    // "C:\pics\" is scanned as "C:/pics" and every returned path uses '/'.
    QString path = QDir::fromNativeSeparators(folder);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    scanInto(QDir(path), patterns, recursive, scan, 0);
    return scan;
}

ImageController::ImageController(ProjectContext *context, AppSettings *settings,
    Thumbnails *thumbnails, Prompter *prompter, QWidget *window)
    : QObject(window)
    , m_context(context)
    , m_settings(settings)
    , m_thumbnails(thumbnails)
    , m_prompter(prompter)
    , m_window(window)
    , m_patterns(OSImage::imageDecodersFilters())
{}

void ImageController::addImages()
{
    // The dialog filter lists every pattern in one entry, such as "Images (*.jpg *.png)".
    const QString filter
        = QStringLiteral("%1 (%2)").arg(tr("Images"), m_patterns.join(QLatin1Char(' ')));
    const QStringList files = m_prompter->openFiles(
        m_window, tr("Select one or more images to open"), m_settings->lastImagesPath, filter);
    if (files.isEmpty())
        return;
    // The folder of the first chosen file becomes the starting place for the next dialog.
    m_settings->lastImagesPath = QFileInfo(files.first()).absolutePath();
    addImages(files);
}

void ImageController::addImagesFolder()
{
    const QString folder
        = m_prompter->folder(m_window, tr("Select folder with images"), m_settings->lastImagesPath);
    if (folder.isEmpty())
        return;
    addImagesFromPath(folder);
    m_settings->lastImagesPath = folder;
}

int ImageController::addImages(const QStringList &paths)
{
    ImageListModel *model = m_context->images();
    QList<ImageItemPtr> items;
    QStringList seen;
    for (const QString &path : paths) {
        // Skips paths the list already holds as well as repeats within this call, so adding the
        // same file twice makes one slide.
        if (model->findItemByFilename(path) >= 0 || seen.contains(path))
            continue;
        seen.append(path);
        auto *image = new LocalImage(path);
        // The title is the name without its last extension, so "beach.day.jpg" gets "beach.day".
        image->setTitle(QFileInfo(path).completeBaseName());
        items.append(ImageItemPtr(image));
    }
    if (items.isEmpty())
        return 0;
    Thumbnails *thumbnails = m_thumbnails;
    // All new slides form a single undo step. The command gets a callback that queues thumbnails
    // for the items it adds; it captures the Thumbnails pointer rather than the controller.
    m_context->undoStack()->push(new AddImagesCommand(model, items,
        [thumbnails](const QList<ImageItemPtr> &added) { thumbnails->enqueue(added); }));
    emit imagesAdded();
    return items.size();
}

int ImageController::addImagesFromPath(const QString &folder)
{
    // Whether sub-folders are included comes from the application settings.
    const FolderScan scan = scanFolder(folder, m_patterns, m_settings->addFoldersRecursively);
    const int added = addImages(scan.images);
    if (!scan.skipped.isEmpty()) {
        // At most ten skipped paths are named; with 13 skipped, ten names are listed followed by
        // "and 3 more.".
        static constexpr int Listed = 10;
        QStringList names;
        for (const QString &path : scan.skipped.mid(0, Listed))
            names.append(QDir::toNativeSeparators(path));
        QString text = tr(
            "%n file(s) in %1 are not pictures and were skipped:", nullptr, scan.skipped.size())
                           .arg(QDir::toNativeSeparators(folder));
        text += QLatin1Char('\n') + names.join(QLatin1Char('\n'));
        if (scan.skipped.size() > Listed)
            text += QLatin1Char('\n') + tr("and %n more.", nullptr, scan.skipped.size() - Listed);
        m_prompter->inform(m_window, text);
    }
    return added;
}

void ImageController::deleteSelected()
{
    const QList<int> rows = m_context->selectedRows();
    if (rows.isEmpty())
        return;
    // Pushing onto the undo stack carries out the removal. The selection then moves to the row
    // where the first removed slide was, or to the new last row: removing rows 3 and 4 of five
    // leaves three and selects row 2.
    m_context->undoStack()->push(new RemoveImagesCommand(m_context->images(), rows));
    ImageListModel *model = m_context->images();
    if (model->count() > 0) {
        const int next = std::min(rows.first(), model->count() - 1);
        m_context->selectItems({ model->item(next) });
    }
}

void ImageController::setFocusPoint(int row, const QPointF &point)
{
    ImageListModel *model = m_context->images();
    if (row < 0 || row >= model->count())
        return;
    const ImageItemPtr item = model->item(row);
    // Setting the point a slide already has adds no undo step.
    if (item->focus() == point)
        return;
    m_context->undoStack()->push(new FocusCommand(model, item, point));
}

void ImageController::rotate(bool clockwise)
{
    const QList<ImageItemPtr> items = m_context->selectedItems();
    if (items.isEmpty())
        return;
    m_context->undoStack()->push(new RotateCommand(m_context->images(), items, clockwise));
}

void ImageController::moveSelected(int delta)
{
    ImageListModel *model = m_context->images();
    const QList<int> rows = m_context->selectedRows();
    // Only the sign of delta matters; each call moves slides by one place.
    if (rows.isEmpty() || delta == 0)
        return;
    const QList<ImageItemPtr> before = model->items();
    QList<ImageItemPtr> after = before;
    QVector<bool> selected(after.size(), false);
    for (int row : rows)
        selected[row] = true;
    // Each selected slide swaps with an unselected neighbour; a block at the edge stays.
    if (delta < 0) {
        // Going forward from index 1, a selected slide swaps with an unselected slide before it,
        // and its selected mark moves with it. Selecting rows {1,2} of A B C D E gives B C A D E.
        // Rows {0,1} have no unselected slide ahead of them, so nothing moves.
        for (int i = 1; i < after.size(); ++i) {
            if (selected[i] && !selected[i - 1]) {
                after.swapItemsAt(i, i - 1);
                std::swap(selected[i], selected[i - 1]);
            }
        }
    } else {
        // The walk runs backwards so that a selected block moving towards the end shifts one place
        // as a whole.
        for (int i = after.size() - 2; i >= 0; --i) {
            if (selected[i] && !selected[i + 1]) {
                after.swapItemsAt(i, i + 1);
                std::swap(selected[i], selected[i + 1]);
            }
        }
    }
    // When nothing could move, no undo step is recorded.
    if (after == before)
        return;
    m_context->undoStack()->push(new ReorderCommand(model, before, after, false));
}

void ImageController::moveRows(const QModelIndexList &rows, const QModelIndex &before)
{
    ImageListModel *model = m_context->images();
    const QList<ImageItemPtr> old = model->items();
    // The modified flag is saved before the model moves the rows itself, so a drop that changes
    // nothing can put the flag back.
    const bool wasModified = m_context->isModified();
    // A single row, or no row at all, uses the single-index overload; rows.value(0) gives an
    // invalid index on an empty list.
    if (rows.size() < 2)
        model->move(rows.value(0), before);
    else
        model->move(rows, before);
    const QList<ImageItemPtr> now = model->items();
    if (now != old)
        m_context->undoStack()->push(new ReorderCommand(model, old, now, true));
    else
        m_context->gallery()->setModified(wasModified); // a drop in place changes nothing
}

void ImageController::editText(const QModelIndex &index, const QString &text)
{
    ImageListModel *model = m_context->images();
    const ImageItemPtr item = model->item(index.row());
    if (!item)
        return;
    // The current text is read through EditRole for the same row and column, and unchanged text
    // adds no undo step.
    const QString old
        = model->data(model->index(index.row(), index.column()), Qt::EditRole).toString();
    if (old == text)
        return;
    m_context->undoStack()->push(new EditTextCommand(model, item, index.column(), old, text));
}

} // namespace Lumarail
