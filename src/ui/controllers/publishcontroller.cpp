#include "ui/controllers/publishcontroller.h"

#include "core/appinfo.h"
#include "core/gallery.h"
#include "export/galleryexport.h"
#include "ui/appsettings.h"
#include "ui/controllers/thumbnails.h"
#include "ui/desktop.h"
#include "ui/dialogs/progressdlg.h"
#include "ui/projectcontext.h"
#include "ui/prompter.h"

#include <QFileInfo>
#include <QPushButton>
#include <QUndoStack>
#include <QWidget>

namespace Lumarail {

PublishController::PublishController(ProjectContext *context, AppSettings *settings,
    Thumbnails *thumbnails, Prompter *prompter, QWidget *window)
    : QObject(window)
    , m_context(context)
    , m_settings(settings)
    , m_thumbnails(thumbnails)
    , m_prompter(prompter)
    , m_window(window)
{}

PublishController::Outcome PublishController::saveHtml()
{
    Gallery *gallery = m_context->gallery();
    if (gallery->images().count() == 0)
        return Outcome::NothingToDo;
    const QString proposed = m_settings->lastExportPath + QLatin1Char('/') + appName().toLower()
        + QStringLiteral(".html");
    const QString file = m_prompter->saveFile(m_window, tr("Select file for export"), proposed,
        tr("HTML pages (*.html *.htm);;All files(*.*)"));
    if (file.isEmpty())
        return Outcome::NothingToDo;
    const QFileInfo info(file);
    m_settings->lastExportPath = info.absolutePath();
    QUndoStack *undo = m_context->undoStack();
    undo->beginMacro(tr("Choose the page to save"));
    m_context->setProperty(QStringLiteral("PublishIndex"), info.fileName());
    m_context->setProperty(QStringLiteral("PublishFileName"), info.absoluteFilePath());
    m_context->setProperty(QStringLiteral("PublishPath"), info.absolutePath());
    m_context->setProperty(QStringLiteral("PublishType"), QStringLiteral("file"));
    undo->endMacro();
    return propDlgFinished(2);
}

PublishController::Outcome PublishController::publish()
{
    // The properties dialog, where the method and destination are chosen, arrives with its own
    // work; until then Publish uses what the project holds.
    return propDlgFinished(2);
}

PublishController::Outcome PublishController::propDlgFinished(int result)
{
    if (result != 2)
        return Outcome::NothingToDo;
    const Outcome outcome = run();
    emit runFinished();
    return outcome;
}

PublishController::Outcome PublishController::run()
{
    m_lastError.clear();
    Gallery *gallery = m_context->gallery();
    const QString type = gallery->getProperty(QStringLiteral("PublishType")).toString();
    if (type == QLatin1String("page") || type == QLatin1String("facebook")) {
        // Nothing is changed or started for a method this version cannot serve.
        m_prompter->inform(m_window,
            type == QLatin1String("page")
                ? tr("Inserting the slider into an existing page is not available in this "
                     "version yet.")
                : tr("Publishing to the sharing service is not available in this version yet."));
        return Outcome::Unavailable;
    }

    ProgressDlg dialog(m_window);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (m_dialogHook)
        m_dialogHook(&dialog);
    m_thumbnails->stop();

    if (!m_thumbnails->completeMissing(gallery->images().items(), &dialog)) {
        m_thumbnails->start();
        return Outcome::Cancelled;
    }

    GalleryExport engine;
    engine.setRenderThreads(m_renderThreads);
    dialog.ui.lblStep->clear();
    dialog.ui.lblCurr->clear();
    dialog.ui.progressBar->setValue(0);
    connect(
        &engine, &GalleryExport::exportProgress, dialog.ui.progressBar, &QProgressBar::setValue);
    connect(&engine, &GalleryExport::exportStep, dialog.ui.lblStep, &QLabel::setText);
    connect(&engine, &GalleryExport::processItem, dialog.ui.lblCurr, &QLabel::setText);
    connect(dialog.ui.btnCancel, &QPushButton::pressed, &engine, &GalleryExport::cancel,
        Qt::DirectConnection);
    connect(&engine, &QThread::finished, &dialog, &QDialog::reject);
    engine.publishFacebook(gallery, m_settings->token, 0);
    dialog.exec();
    if (engine.isRunning()) {
        engine.cancel();
        engine.wait();
    }

    Outcome outcome = Outcome::Cancelled;
    if (engine.isFailed()) {
        m_lastError = engine.errorString();
        m_prompter->inform(m_window, m_lastError);
        outcome = Outcome::Failed;
    } else if (engine.isSucceeded()) {
        outcome = Outcome::Succeeded;
        if (gallery->getProperty(QStringLiteral("PublishPreview")).toBool()
            && type == QLatin1String("file")) {
            openFile(gallery->getProperty(QStringLiteral("PublishPath")).toString()
                + QStringLiteral("/howto-")
                + gallery->getProperty(QStringLiteral("PublishIndex")).toString());
        }
    }
    m_thumbnails->start();
    return outcome;
}

} // namespace Lumarail
