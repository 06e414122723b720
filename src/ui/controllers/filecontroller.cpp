/*
 * Opens, saves and discards the gallery project on behalf of the window, asking the user through
 * the prompter and recording paths in the application settings. Every path that would replace or
 * close the project first goes through closeQuery, which emits aboutToSave so panels commit
 * pending edits before the modified flag is read. A successful open or save puts the file at the
 * top of the recent list and signals recentFilesChanged; an open also refills the thumbnail queue
 * and signals projectOpened.
 */
#include "ui/controllers/filecontroller.h"

#include "core/gallery.h"
#include "core/settingkeys.h"
#include "ui/appsettings.h"
#include "ui/controllers/thumbnails.h"
#include "ui/projectcontext.h"
#include "ui/prompter.h"

#include <QFileInfo>
#include <QWidget>

namespace Lumarail {

QString FileController::filter()
{
    // With the suffix shown in the header this yields "Image gallery (*.lumrp)".
    return tr("Image gallery (*.%1)").arg(suffix());
}

FileController::FileController(ProjectContext *context, AppSettings *settings,
    Thumbnails *thumbnails, Prompter *prompter, QWidget *window)
    : QObject(window)
    , m_context(context)
    , m_settings(settings)
    , m_thumbnails(thumbnails)
    , m_prompter(prompter)
    , m_window(window)
{}

QStringList FileController::recentFiles() const
{
    return m_settings->recentFiles;
}

void FileController::addRecent(const QString &path)
{
    m_settings->recentFiles = AppSettings::withRecent(m_settings->recentFiles, path);
    emit recentFilesChanged();
}

bool FileController::newGallery()
{
    // The thumbnails are cleared only after the user agreed to drop the current project.
    if (!closeQuery())
        return false;
    m_thumbnails->clear();
    m_context->reset();
    return true;
}

void FileController::loadGallery()
{
    const QString path
        = m_prompter->openFile(m_window, tr("Open Slider"), m_settings->lastProjectPath, filter());
    // A cancelled dialog returns before closeQuery, so the user is not asked about saving for
    // nothing.
    if (path.isEmpty())
        return;
    if (closeQuery())
        loadGallery(path);
}

bool FileController::loadGallery(const QString &path)
{
    if (path.isEmpty())
        return false;
    // Cleared before loading because a failed load also leaves a new, empty project.
    m_thumbnails->clear();
    if (!m_context->load(path)) {
        // The project is new and empty now; the user learns why the file did not open.
        m_prompter->inform(m_window, m_context->errorString());
        return false;
    }
    addRecent(path);
    // The load message and each warning go into a single prompt, one per line, and nothing is
    // shown when there are none.
    QStringList notes;
    const QString message = m_context->gallery()->loadMessage();
    if (!message.isEmpty())
        notes.append(message);
    // Settings that were refused and replaced: the user should know before publishing.
    notes += m_context->gallery()->loadWarnings();
    if (!notes.isEmpty())
        m_prompter->inform(m_window, notes.join(QLatin1Char('\n')));
    m_thumbnails->replaceQueue(m_context->gallery()->images().items());
    m_settings->lastProjectPath = QFileInfo(path).absolutePath();
    emit projectOpened();
    return true;
}

bool FileController::saveGallery()
{
    if (m_context->currentFile().isEmpty())
        return saveAsGallery();
    // Emitted before the path is read and the project written, so edits still held by panels are
    // saved too.
    emit aboutToSave();
    const QString path = m_context->currentFile();
    if (!m_context->save(path)) {
        m_prompter->inform(
            m_window, tr("The project was not saved.\n%1").arg(m_context->errorString()));
        return false;
    }
    addRecent(path);
    return true;
}

bool FileController::saveAsGallery()
{
    const QString start = m_context->currentFile().isEmpty() ? m_settings->lastProjectPath
                                                             : m_context->currentFile();
    QString path = m_prompter->saveFile(m_window, tr("Save Slider as..."), start, filter());
    if (path.isEmpty())
        return false;
    // Example: "trip" becomes "trip.lumrp", while "Trip.LUMRP" is kept as typed because the test
    // ignores case.
    if (!path.endsWith(suffix(), Qt::CaseInsensitive))
        path += QLatin1Char('.') + suffix();
    Gallery *gallery = m_context->gallery();
    const QString name = QFileInfo(path).completeBaseName();
    // `named` is true when the project has no name yet; it then takes the file's base name, so
    // "/home/pics/trip.lumrp" names it "trip".
    const bool named = gallery->getProperty(Keys::GalleryName).toString().isEmpty();
    if (named)
        gallery->setProperty(Keys::GalleryName, name);
    emit aboutToSave();
    if (!m_context->save(path)) {
        // Nothing was written: the project keeps its old name and file.
        if (named)
            gallery->settings().insert(Keys::GalleryName, QString());
        m_prompter->inform(
            m_window, tr("The project was not saved.\n%1").arg(m_context->errorString()));
        return false;
    }
    addRecent(path);
    m_settings->lastProjectPath = QFileInfo(path).absolutePath();
    return true;
}

bool FileController::closeQuery()
{
    // Emitted before isModified so that an edit still open in a panel counts as a change.
    emit aboutToSave();
    if (!m_context->isModified())
        return true;
    switch (m_prompter->askYesNoCancel(m_window, tr("Do you want to save the project?"))) {
    case Prompter::Yes:
        // The result of the save is returned, so a failed or cancelled save answers false and the
        // project is kept.
        return m_context->currentFile().isEmpty() ? saveAsGallery() : saveGallery();
    case Prompter::No:
        return true;
    case Prompter::Cancel:
        break;
    }
    return false;
}

void FileController::openRecent(const QString &path)
{
    if (closeQuery())
        loadGallery(path);
}

} // namespace Lumarail
