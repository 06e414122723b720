#pragma once

#include "core/targetfactory.h"
#include "export/exportparams.h"
#include "export/imagerenderer.h"
#include "export/publishlayout.h"

#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>

namespace Lumarail {

class PackageScript;
class PreviewPictureCache;

// One export, start to end, on the calling thread: parameters in, result out. The export
// thread, the command line and the tests all run exports through this.
class ExportJob
{
public:
    struct Params
    {
        // The project as the run sees it (already checked; the user may edit the original).
        ExportSnapshot snapshot;
        ExportMode mode = ExportMode::Publish;
        std::shared_ptr<const TargetFactory> targets;
        QString templatesRoot; // ends in "/"
        QVariantMap fonts; // the font catalogue
        // Preview only: the private folder (ending in "/"), whether pictures are rendered
        // at all, and the cache that keeps pictures across runs (borrowed).
        QString previewFolder;
        bool renderPictures = true;
        PreviewPictureCache *pictureCache = nullptr;
        // The project's slide count when the preview shows only the first slides of it.
        int previewOf = 0;
        // The FTP password looked up for this run; it never enters the project.
        QString ftpPassword;
        // The sharing service's session and the slider to replace.
        QString serviceToken;
        long serviceSliderId = 0;
        int renderThreads = 0; // 0: one per processor thread
        const std::atomic_bool *cancelled = nullptr; // borrowed; may be null

        std::function<void(int)> progress; // 0 to 100
        std::function<void(const QString &)> step;
        std::function<void(const QString &)> item;
    };

    struct Result
    {
        bool succeeded = false;
        // False for a cancelled run, which is neither.
        bool failed = false;
        QString errorString;
        // The run's parameters, with the "HEAD" and "BODY" fragments.
        QVariantMap params;
        QString outputRoot;
        QString mainFile;
        // Slides whose pictures the run rendered (a preview renders only stale ones).
        int picturesRendered = 0;
    };

    static Result run(const Params &params);

    // The preview shows at most this many slides: the web view lays out a page on the interface
    // thread in one piece, and its first layout grows with the slides (up to 50 ms for 40 on
    // two processor threads, 40 to 60 ms for 60; adding 500 pictures held the window for 33 to
    // 43 ms with 40, 29 to 31 ms with 24), while a page of hundreds would hold it for a second.
    static constexpr int PreviewSlides = 24;

private:
    explicit ExportJob(const Params &params);
    Result execute();
    bool fail(const QString &error);
    bool cancelled() const;
    QString checkInputs() const;
    QList<SlideVariants> planVariants(QVariantList &imageList) const;
    bool renderFragments(PackageScript &script);
    bool renderPictures();
    bool addModuleFolders();
    void reportProgress(double share);

    const Params &m_in;
    Result m_out;
    PublishLayout m_layout;
    FileManagerPtr m_target;
    QVariantMap m_pathTable;
    QVariantMap m_destinations;
    QStringList m_imageNames;
    QList<SlideVariants> m_variants;
};

} // namespace Lumarail
