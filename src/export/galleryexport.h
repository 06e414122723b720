#pragma once

#include "core/targetfactory.h"
#include "export/exportjob.h"
#include "export/previewpicturecache.h"

#include <QThread>
#include <QVariantMap>

#include <atomic>
#include <memory>

class QScriptEngine;

namespace Lumarail {

class Gallery;

// Runs exports of the open project on its own thread (or on the caller's), one at a time: an
// ordinary export to the project's destination, or the live preview into a private temporary
// folder that lives as long as this object. The project is copied when a run starts; the
// worker never reads it while the user edits. The run itself is an ExportJob; the output
// targets come from the factory the program hands in.
class GalleryExport : public QThread
{
    Q_OBJECT

public:
    explicit GalleryExport(std::shared_ptr<const TargetFactory> targets);
    ~GalleryExport() override;

    // Starts an ordinary export of any publish type; token and slider id serve the sharing
    // service only. A run still going is cancelled and waited for first.
    void publishFacebook(
        const Gallery *gallery, const QString &token = QString(), long sliderId = 0);
    // The FTP password for the following ordinary runs (looked up by the caller); null for
    // none.
    void setFtpPassword(const QString &password) { m_ftpPassword = password; }
    // Starts a preview run; cancels and waits for a run still going first, so that no run's
    // copy of the project is replaced under it.
    void publishPreview(const Gallery *gallery, bool renderPictures);
    // Runs one ordinary export on the calling thread (the command line and tests use this).
    bool exportNow(const Gallery *gallery);

    bool isFailed() const { return m_result.failed; }
    bool isSucceeded() const { return m_result.succeeded; }
    bool isCancelled() const { return m_cancel; }
    QString errorString() const { return m_result.errorString; }
    // Settings of the last run that were not acceptable and were replaced by their defaults.
    QStringList warnings() const { return m_warnings; }
    QString head() const;
    QString body() const;
    QVariantMap parameters() const { return m_result.params; }
    QString outputRoot() const { return m_result.outputRoot; }
    QString previewFolder() const { return m_previewFolder; }
    ExportMode mode() const { return m_job.mode; }
    bool rendersPictures() const { return m_job.renderPictures; }
    // Slides whose pictures the last run rendered (a preview renders only stale ones).
    int picturesRendered() const { return m_result.picturesRendered; }
    // The page or package a finished run produced (empty for targets without one).
    QString mainFile() const { return m_result.mainFile; }

    // Settings that replace the project's own for the following runs (the page insertion
    // names the page's folder and the new slider's number this way, without editing the
    // user's project).
    void setSettingOverrides(const QVariantMap &overrides) { m_overrides = overrides; }

    // Where the template packages are read from; ":/templates/" unless a test changes it.
    void setTemplatesRoot(const QString &root) { m_templatesRoot = root; }
    QString templatesRoot() const { return m_templatesRoot; }
    // Worker threads for the pictures; 0 picks one per processor thread.
    void setRenderThreads(int threads) { m_renderThreads = threads; }

    // The same as the member of that name, for scripts run in another engine.
    static QString evalScript(QScriptEngine *engine, const QString &fileName);

signals:
    void exportProgress(int value);
    void exportStep(const QString &text);
    void processItem(const QString &path);

public slots:
    void cancel();

protected:
    void run() override;

private:
    // Cancels and waits for a running export, then fixes the next run's parameters.
    void prepare(const Gallery *gallery, ExportMode mode);

    std::shared_ptr<const TargetFactory> m_targets;
    QVariantMap m_fonts;
    QString m_templatesRoot;
    QVariantMap m_overrides;
    int m_renderThreads = 0;
    QString m_serviceToken;
    QString m_ftpPassword;
    long m_serviceSliderId = 0;
    QString m_previewFolder;
    PreviewPictureCache m_pictureCache;
    std::atomic_bool m_cancel { false };
    ExportJob::Params m_job;
    ExportJob::Result m_result;
    QStringList m_warnings;
};

} // namespace Lumarail
