#pragma once

#include "core/filemanager.h"
#include "export/exportparams.h"
#include "export/previewpicturecache.h"

#include <QThread>
#include <QVariantMap>

#include <atomic>

class QScriptEngine;

namespace Lumarail {

class Gallery;
class PackageScript;

// One export of the open project to one destination, run on its own thread: fixes the export
// parameters and folders, picks the output target for the publish type, runs the package
// scripts, writes the page, style and module files and renders the pictures. The same object
// serves the live preview ("preview" runs into a private temporary folder). The project is
// copied when a run starts; the worker never reads it while the user edits.
class GalleryExport : public QThread
{
    Q_OBJECT

public:
    GalleryExport();
    ~GalleryExport() override;

    // Starts an ordinary export of any publish type; token and slider id serve the sharing
    // service only.
    void publishFacebook(
        const Gallery *gallery, const QString &token = QString(), long sliderId = 0);
    void publishPreview(const Gallery *gallery, bool renderPictures);
    // Runs one export on the calling thread (the command line and tests use this).
    bool exportNow(const Gallery *gallery);

    bool isFailed() const { return m_failed; }
    bool isSucceeded() const { return m_succeeded; }
    bool isCancelled() const { return m_cancel; }
    QString errorString() const { return m_errorString; }
    QString head() const;
    QString body() const;
    QVariantMap parameters() const { return m_params; }
    QString outputRoot() const { return m_outputRoot; }
    QString previewFolder() const { return m_previewFolder; }
    bool rendersPictures() const { return m_renderPictures; }
    // Slides whose pictures the last run rendered (a preview renders only stale ones).
    int picturesRendered() const { return m_picturesRendered; }
    // The page or package a finished run produced (empty for targets without one).
    QString mainFile() const { return m_mainFile; }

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
    void prepare(const Gallery *gallery);
    FileManagerPtr createTarget(const QString &publishType, QString &error);
    bool renderFragments(PackageScript &script);
    bool addModuleFolders();
    void emitProgress(int value);

    QVariantMap m_fonts;
    QVariantMap m_params;
    QVariantMap m_pathTable;
    QVariantMap m_destinations;
    QString m_templatesRoot;
    QString m_outputRoot;
    QStringList m_imageNames;
    ExportSnapshot m_snapshot;
    FileManagerPtr m_target;
    std::atomic_bool m_cancel { false };
    double m_progress = 0;
    QString m_errorString;
    QString m_gallerySuffix;
    std::atomic_bool m_failed { false };
    std::atomic_bool m_succeeded { false };
    QString m_serviceToken;
    long m_serviceSliderId = 0;
    QString m_previewFolder;
    bool m_renderPictures = false;
    PreviewPictureCache m_pictureCache;
    int m_picturesRendered = 0;
    int m_renderThreads = 0;
    QString m_mainFile;
};

} // namespace Lumarail
