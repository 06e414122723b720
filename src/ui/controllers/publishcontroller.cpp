/*
 * Runs one publish of the project. saveHtml and publish both end in propDlgFinished, which calls
 * run() and then emits runFinished. run reads the project's publish type and adds steps for some
 * types: for the sharing service it creates the slider first through SharePublisher; for an
 * existing page it checks the page and lets HtmlInserter record where the slider goes; for FTP it
 * finds or asks for the password. It then stops the thumbnail workers, completes missing
 * thumbnails and runs GalleryExport under one modal ProgressDlg, and afterwards reads the export's
 * state to pick the outcome, save the page, open the preview and share. m_lastError holds the
 * message of the latest failure.
 */
#include "ui/controllers/publishcontroller.h"

#include "core/appinfo.h"
#include "core/gallery.h"
#include "core/publishdestination.h"
#include "core/settingkeys.h"
#include "export/galleryexport.h"
#include "htmleditor/htmlinserter.h"
#include "htmleditor/pageeditor.h"
#include "htmleditor/pageinsertion.h"
#include "targets/ftplocation.h"
#include "targets/standardtargets.h"
#include "ui/appsettings.h"
#include "ui/controllers/sharepublisher.h"
#include "ui/controllers/thumbnails.h"
#include "ui/desktop.h"
#include "ui/dialogs/progressdlg.h"
#include "ui/projectcontext.h"
#include "ui/prompter.h"

#include <QFileInfo>
#include <QPushButton>
#include <QUndoStack>
#include <QWidget>
#include <QtDebug>

#include <memory>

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
    // An empty gallery returns at once, before any file is asked for.
    if (gallery->images().count() == 0)
        return Outcome::NothingToDo;
    // The proposal is the folder used last, a slash, the lower-cased application name and ".html".
    const QString proposed = m_settings->lastExportPath + QLatin1Char('/') + appName().toLower()
        + QStringLiteral(".html");
    const QString file = m_prompter->saveFile(m_window, tr("Select file for export"), proposed,
        tr("HTML pages (*.html *.htm);;All files(*.*)"));
    // An empty name from the prompter ends the call with nothing changed.
    if (file.isEmpty())
        return Outcome::NothingToDo;
    const QFileInfo info(file);
    // Remembered so that the next proposal starts in this folder.
    m_settings->lastExportPath = info.absolutePath();
    QUndoStack *undo = m_context->undoStack();
    // The destination settings go into one macro, so a single undo step reverts all of them.
    undo->beginMacro(tr("Choose the page to save"));
    PublishChoice choice;
    choice.type = QStringLiteral("file");
    choice.location = info.absolutePath();
    choice.index = info.fileName();
    // The chosen folder and page name become the settings of a "file" destination; each key is
    // then set through the context, inside the macro.
    const SettingsMap to = publishDestination(choice, gallery->settings()).settings();
    for (auto it = to.cbegin(); it != to.cend(); ++it)
        m_context->setProperty(it.key(), it.value());
    undo->endMacro();
    // Passes the publish result straight on, so saving HTML runs the export without showing the
    // properties dialog.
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
    // Any other result returns without running and without emitting runFinished.
    if (result != 2)
        return Outcome::NothingToDo;
    const Outcome outcome = run();
    // Emitted whatever the outcome of run() was.
    emit runFinished();
    return outcome;
}

PublishController::Outcome PublishController::run()
{
    // Cleared first, so a run that ends in a cancel leaves lastError() empty.
    m_lastError.clear();
    Gallery *gallery = m_context->gallery();
    // Only "facebook", "page" and "ftp" add steps; any other type goes straight to the thumbnails
    // and the export.
    const QString type = gallery->getProperty(Keys::PublishType).toString();
    // The sharing service: the slider is created before the export and shared after it.
    const bool shared = type == QLatin1String("facebook");
    SharePublisher share(m_window, m_prompter);
    if (shared) {
        // The stored token is read into the settings before the slider is created with it.
        m_settings->readToken();
        const bool created = share.prepare(*gallery, m_settings->token);
        // The service may have renewed the token, also on the way to a refusal.
        m_settings->token = share.token();
        if (!created) {
            m_lastError = share.lastError();
            // An empty message means the user cancelled; otherwise the user was already told why.
            return m_lastError.isEmpty() ? Outcome::Cancelled : Outcome::Failed;
        }
    }

    // Into an existing page: the wizard records where the slider goes (or only removes old
    // ones); the export then writes next to the page and the wizard splices the slider in.
    std::unique_ptr<HtmlInserter> wizard;
    // Read for every type, but used only when the type is "page".
    const QString pagePath = gallery->getProperty(Keys::PublishFileName).toString();
    // Stays -1 unless the wizard writes a slider number into it.
    int number = -1;
    if (type == QLatin1String("page")) {
        // A missing path, or one that is not a regular file, such as a folder, stops the run with
        // a message.
        if (pagePath.isEmpty() || !QFileInfo(pagePath).isFile()) {
            m_lastError = tr("Choose the page to insert the slider into.");
            m_prompter->inform(m_window, m_lastError);
            return Outcome::Failed;
        }
        const QString nameProblem = PageInsertion::pageNameProblem(pagePath);
        if (!nameProblem.isEmpty()) {
            m_lastError = nameProblem;
            m_prompter->inform(m_window, m_lastError);
            return Outcome::Failed;
        }
        wizard = std::make_unique<HtmlInserter>(m_window);
        // When a hook is set, it sees the wizard before pagePreInsert shows anything.
        if (m_wizardHook)
            m_wizardHook(wizard.get());
        // Any nonzero answer from the wizard is taken as a cancel.
        if (wizard->pagePreInsert(QStringLiteral("LumaRail"), pagePath, &number) != 0)
            return Outcome::Cancelled;
        // A negative number means no slider goes in: the page is saved with an empty body and
        // head, and no export runs.
        if (number < 0)
            return savePage(wizard.get(), QString(), QString()) ? Outcome::Succeeded
                                                                : Outcome::Failed;
    }

    // Looked up now and handed to the run only: the project never holds the password.
    QString ftpPassword;
    if (type == QLatin1String("ftp")) {
        const QUrl server = gallery->getProperty(Keys::FtpServer).toUrl();
        QString error;
        // A failed lookup is only logged; the password stays null and may still be asked for
        // below.
        if (!storedFtpPassword(server, &ftpPassword, &error))
            qWarning().noquote() << error;
        const QString user = server.userName(QUrl::FullyDecoded);
        // The user is asked only when nothing is stored (null, not merely empty) and the server
        // address has both a user and a host; a null answer cancels the run.
        if (ftpPassword.isNull() && !user.isEmpty() && !server.host().isEmpty()) {
            ftpPassword = m_prompter->password(
                m_window, tr("Password of %1 at %2:").arg(user, server.host()));
            if (ftpPassword.isNull())
                return Outcome::Cancelled;
        }
    }

    // The same dialog serves the thumbnail step and then the export.
    ProgressDlg dialog(m_window);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (m_dialogHook)
        m_dialogHook(&dialog);
    // Stopped before the thumbnails are completed; every return after this point starts them
    // again.
    m_thumbnails->stop();

    // A cancel during the thumbnail step ends the run before the export is set up.
    if (!m_thumbnails->completeMissing(gallery->images().items(), &dialog)) {
        m_thumbnails->start();
        return Outcome::Cancelled;
    }

    GalleryExport engine(StandardTargets::instance());
    engine.setRenderThreads(m_renderThreads);
    engine.setFtpPassword(ftpPassword);
    if (wizard)
        engine.setSettingOverrides(PageInsertion::exportSettings(pagePath, number));
    dialog.ui.lblStep->clear();
    dialog.ui.lblCurr->clear();
    dialog.ui.progressBar->setValue(0);
    // The export thread reports through these signals, and the dialog's widgets show the progress.
    connect(
        &engine, &GalleryExport::exportProgress, dialog.ui.progressBar, &QProgressBar::setValue);
    connect(&engine, &GalleryExport::exportStep, dialog.ui.lblStep, &QLabel::setText);
    connect(&engine, &GalleryExport::processItem, dialog.ui.lblCurr, &QLabel::setText);
    // A direct connection, so cancel() is called as soon as the button is pressed.
    connect(dialog.ui.btnCancel, &QPushButton::pressed, &engine, &GalleryExport::cancel,
        Qt::DirectConnection);
    // When the thread ends, the dialog is rejected and exec() returns.
    connect(&engine, &QThread::finished, &dialog, &QDialog::reject);
    // The export starts here; the slider id is 0 unless the sharing step created one.
    engine.publishFacebook(gallery, m_settings->token, shared ? share.sliderId() : 0);
    dialog.exec();
    // The dialog can close while the export still runs; the engine is cancelled and waited for
    // before it goes out of scope.
    if (engine.isRunning()) {
        engine.cancel();
        engine.wait();
    }

    // An export that neither failed nor succeeded counts as cancelled.
    Outcome outcome = Outcome::Cancelled;
    if (engine.isFailed()) {
        m_lastError = engine.errorString();
        m_prompter->inform(m_window, m_lastError);
        outcome = Outcome::Failed;
    } else if (engine.isSucceeded()) {
        outcome = Outcome::Succeeded;
        const bool preview = gallery->getProperty(Keys::PublishPreview).toBool();
        const QString shown = publishedPreviewFile(gallery->settings());
        // In page mode the page is saved with the export's body and head; the preview opens only
        // when that save succeeds or no page is involved.
        if (wizard && !savePage(wizard.get(), engine.body(), engine.head()))
            outcome = Outcome::Failed;
        else if (preview && !shown.isEmpty())
            openFile(shown);
        // Shares only after a successful export and with a token; an empty link from finish()
        // means sharing failed.
        if (shared && !m_settings->token.isEmpty() && share.finish(*gallery).isEmpty()) {
            m_lastError = share.lastError();
            outcome = Outcome::Failed;
        }
    }
    m_thumbnails->start();
    return outcome;
}

bool PublishController::savePage(HtmlInserter *wizard, const QString &body, const QString &head)
{
    // A save result of 0 is success; otherwise the editor's message is kept and shown.
    if (wizard->editor()->save(body, head) == 0)
        return true;
    m_lastError = wizard->editor()->errorString();
    m_prompter->inform(m_window, m_lastError);
    return false;
}

} // namespace Lumarail
