/*
 * Fixes each run's parameters and starts it: prepare() cancels and waits for any run still going,
 * copies the project into a snapshot with the overrides applied, sanitises its settings and fills
 * m_job. The public entry points then either start the thread, whose run() hands m_job to
 * ExportJob::run and keeps the result, or call run() directly on the caller's thread. The job
 * points at m_cancel, so cancel() and the destructor stop the worker through that shared flag.
 */
#include "export/galleryexport.h"

#include "core/appinfo.h"
#include "core/catalogue.h"
#include "core/gallery.h"
#include "core/publishtype.h"
#include "core/utils.h"
#include "export/templating.h"

#include <QDebug>

namespace Lumarail {

GalleryExport::GalleryExport(std::shared_ptr<const TargetFactory> targets)
    : m_targets(std::move(targets))
    , m_templatesRoot(Catalogue::templatesRoot())
{
    // Read once here and handed to every run's job.
    m_fonts = Catalogue::readFonts();
}

GalleryExport::~GalleryExport()
{
    // The worker must have stopped before the preview folder it may still be writing into is
    // removed.
    m_cancel = true;
    wait();
    if (!m_previewFolder.isEmpty())
        removeDir(m_previewFolder);
}

QString GalleryExport::evalScript(QScriptEngine *engine, const QString &fileName)
{
    return Lumarail::evalScript(engine, fileName);
}

void GalleryExport::prepare(const Gallery *gallery, ExportMode mode)
{
    if (isRunning()) {
        m_cancel = true;
        wait();
    }
    ExportJob::Params job;
    job.mode = mode;
    job.snapshot = ExportSnapshot::take(*gallery);
    // Overrides change only the snapshot, so the user's project is left as it was.
    for (auto it = m_overrides.cbegin(); it != m_overrides.cend(); ++it)
        job.snapshot.settings.insert(it.key(), it.value());
    // The project may have come from anywhere; the checks of opening it apply to every run.
    m_warnings = PublishType::sanitize(job.snapshot.settings);
    job.targets = m_targets;
    job.templatesRoot = m_templatesRoot;
    job.fonts = m_fonts;
    job.renderThreads = m_renderThreads;
    job.cancelled = &m_cancel;
    if (mode == ExportMode::Preview) {
        // For example, 40 slides with a limit of 10 keep the first 10, and previewOf records 40.
        if (job.snapshot.slides.size() > ExportJob::PreviewSlides) {
            job.previewOf = job.snapshot.slides.size();
            job.snapshot.slides = job.snapshot.slides.mid(0, ExportJob::PreviewSlides);
        }
        job.previewFolder = m_previewFolder;
        // publishPreview() has just set m_job.renderPictures, so it is read before m_job is
        // replaced at the end.
        job.renderPictures = m_job.renderPictures;
        job.pictureCache = &m_pictureCache;
    } else {
        job.serviceToken = m_serviceToken;
        job.ftpPassword = m_ftpPassword;
        job.serviceSliderId = m_serviceSliderId;
    }
    // These run on whichever thread the job runs on.
    job.progress = [this](int value) { emit exportProgress(value); };
    job.step = [this](const QString &text) { emit exportStep(text); };
    job.item = [this](const QString &path) { emit processItem(path); };
    m_job = std::move(job);
    // The flag is cleared only after the wait above, so the cancel sent to the previous run cannot
    // stop this one.
    m_result = ExportJob::Result();
    m_cancel = false;
}

void GalleryExport::publishFacebook(const Gallery *gallery, const QString &token, long sliderId)
{
    // Kept even without a gallery; later ordinary runs read these values.
    m_serviceToken = token;
    m_serviceSliderId = sliderId;
    if (!gallery)
        return;
    prepare(gallery, ExportMode::Publish);
    start(InheritPriority);
}

void GalleryExport::publishPreview(const Gallery *gallery, bool renderPictures)
{
    // Made once and reused by every preview run; the destructor removes it.
    if (m_previewFolder.isEmpty())
        m_previewFolder = createTmpDir() + QLatin1Char('/');
    qDebug().noquote() << QStringLiteral("preview path:") << m_previewFolder;
    if (!gallery)
        return;
    m_job.renderPictures = renderPictures;
    prepare(gallery, ExportMode::Preview);
    start(InheritPriority);
}

bool GalleryExport::exportNow(const Gallery *gallery)
{
    if (!gallery)
        return false;
    prepare(gallery, ExportMode::Publish);
    // Blocks until the job finishes; no signals cross threads here.
    run();
    return m_result.succeeded;
}

void GalleryExport::cancel()
{
    m_cancel = true;
}

QString GalleryExport::head() const
{
    return QStringLiteral("<!-- Start %1 HEAD section -->\n%2\n<!-- End %1 HEAD section -->\n")
        .arg(organisationName(), m_result.params.value(QStringLiteral("HEAD")).toString());
}

QString GalleryExport::body() const
{
    return QStringLiteral("<!-- Start %1 BODY section -->\n%2\n<!-- End %1 BODY section -->\n")
        .arg(organisationName(), m_result.params.value(QStringLiteral("BODY")).toString());
}

void GalleryExport::run()
{
    m_result = ExportJob::run(m_job);
}

} // namespace Lumarail
