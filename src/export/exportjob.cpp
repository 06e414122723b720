#include "export/exportjob.h"

#include "core/appinfo.h"
#include "core/catalogue.h"
#include "core/gallery.h"
#include "core/publishtype.h"
#include "core/settingkeys.h"
#include "core/utils.h"
#include "export/fileprocessor.h"
#include "export/packagescript.h"
#include "export/previewpicturecache.h"
#include "export/scriptwatchdog.h"
#include "export/templatefilter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include <cmath>

namespace Lumarail {

namespace {

QString tr(const char *source)
{
    return QCoreApplication::translate("Lumarail::GalleryExport", source);
}

// The progress scale: the page, style and engine files take the first 30 %, the pictures
// the rest.
constexpr double FilesShare = 30;
constexpr double PicturesShare = 70;

} // namespace

ExportJob::ExportJob(const Params &params)
    : m_in(params)
{}

ExportJob::Result ExportJob::run(const Params &params)
{
    ExportJob job(params);
    return job.execute();
}

bool ExportJob::cancelled() const
{
    return m_in.cancelled && *m_in.cancelled;
}

// A step stopped by the cancel flag (a script aborted half-way) is a cancelled run, not a
// failed one. Always false, for `return fail(...)`.
bool ExportJob::fail(const QString &error)
{
    m_target.reset();
    if (cancelled())
        return false;
    m_out.errorString = error;
    m_out.failed = true;
    return false;
}

void ExportJob::reportProgress(double share)
{
    if (m_in.progress)
        m_in.progress(int(std::lround(share)));
}

ExportJob::Result ExportJob::execute()
{
    const SettingsMap &project = m_in.snapshot.settings;
    const bool preview = m_in.mode == ExportMode::Preview;
    QVariantMap &params = m_out.params;
    params = project;
    params.insert(QStringLiteral("Created"), ExportParams::creditPhrase());
    params.insert(
        Keys::PublishType, preview ? QStringLiteral("preview") : project.value(Keys::PublishType));
    QString help = ExportParams::helpText();
    if (preview && m_in.previewOf > m_in.snapshot.slides.size())
        help = tr("The preview shows the first %1 of the %2 slides.")
                   .arg(m_in.snapshot.slides.size())
                   .arg(m_in.previewOf)
            + QStringLiteral("<br>") + help;
    params.insert(QStringLiteral("HELP"), help);
    QString name = project.value(Keys::GalleryName).toString();
    if (name.isEmpty())
        name = appName();
    for (const QLatin1String &key :
        { Keys::GalleryName, Keys::GalleryKeywords, Keys::GalleryTitle, Keys::GalleryDesc })
        params.insert(key, name);

    m_layout = PublishLayout::of(m_in.mode, project, m_in.previewFolder);
    for (auto it = m_layout.folders.cbegin(); it != m_layout.folders.cend(); ++it)
        params.insert(it.key(), it.value());
    m_out.outputRoot = m_layout.outputRoot;

    const ScriptWatchdog::CancelScope cancelScripts(m_in.cancelled);
    if (!m_layout.error.isEmpty()) {
        fail(m_layout.error);
        return m_out;
    }
    // Refused before the target exists, so a refused run leaves the destination untouched.
    const QString inputError = checkInputs();
    if (!inputError.isEmpty()) {
        fail(inputError);
        return m_out;
    }
    if (!m_in.targets) {
        fail(tr("No output target is available."));
        return m_out;
    }
    TargetRequest request;
    request.kind = m_layout.kind;
    request.archiveRoot = m_layout.archiveRoot;
    request.folder = m_layout.outputRoot;
    request.server = project.value(Keys::FtpServer).toUrl();
    request.password = m_in.ftpPassword;
    request.serviceToken = m_in.serviceToken;
    request.serviceSliderId = m_in.serviceSliderId;
    request.cancelled = m_in.cancelled;
    QString targetError;
    m_target = m_in.targets->create(request, &targetError);
    if (!m_target) {
        fail(targetError);
        return m_out;
    }
    m_out.mainFile = m_layout.mainFile;
    reportProgress(0);
    if (m_in.step)
        m_in.step(QStringLiteral("Exporting engine"));

    params.insert(QStringLiteral("sound"), ExportParams::soundName(project));
    m_pathTable.insert(QStringLiteral("enginePath"), params.value(QStringLiteral("enginePath")));
    params.insert(Keys::GallerySuffix, m_layout.suffix);
    params.insert(QStringLiteral("ImageCount"), m_in.snapshot.slides.size());
    // Where the package script finds the caption fonts the slider serves itself.
    params.insert(QStringLiteral("fontsPath"), Catalogue::fontsFolder());
    // Preview pictures are named after their source, not their place in the list, so they
    // stay valid across reorders and are rendered again only when stale.
    m_imageNames = preview && m_in.pictureCache
        ? m_in.pictureCache->names(m_in.snapshot.slides)
        : ExportParams::imageFileNames(m_in.snapshot.slides);
    QVariantList imageList = ExportParams::imageList(m_in.snapshot.slides, m_imageNames);
    // The preview renders only what its view needs.
    if (preview)
        params.insert(Keys::ResponsiveImages, false);
    m_variants = planVariants(imageList);
    params.insert(QStringLiteral("ImageList"), imageList);

    PackageScript script(params, m_in.fonts);
    m_destinations = m_pathTable;
    const QString error
        = script.run(m_in.templatesRoot, project.value(Keys::ImageTemplate).toString());
    if (!error.isEmpty()) {
        fail(error);
        return m_out;
    }
    params = script.params();
    if (!renderFragments(script))
        return m_out;

    FileProcessor::Run files;
    files.target = m_target.data();
    files.templatesRoot = m_in.templatesRoot;
    files.outputRoot = m_layout.outputRoot;
    files.pathTable = m_pathTable;
    files.destinations = m_destinations;
    files.parameters = params;
    files.gallerySuffix = m_layout.suffix;
    files.cancelled = m_in.cancelled;
    files.itemStarted = m_in.item;
    files.progressed = [this](double done) { reportProgress(FilesShare * done); };
    // Pages go last: a run that fails before its end leaves the published page as it was.
    files.keepReferringFiles = true;
    FileProcessor processor(files);
    if (!processor.processFiles(script.files())) {
        fail(processor.errorString());
        return m_out;
    }

    if (!cancelled() && (!preview || m_in.renderPictures) && !renderPictures())
        return m_out;
    if (!cancelled() && m_layout.kind == TargetRequest::Kind::Zip
        && params.value(Keys::PublishType) == QLatin1String("joomla") && !addModuleFolders())
        return m_out;
    if (!cancelled() && !processor.writeKept()) {
        fail(processor.errorString());
        return m_out;
    }
    if (cancelled()) {
        // Unfinished: an archive is discarded and the previous package stays.
        m_target.reset();
        return m_out;
    }
    if (!m_target->finish()) {
        fail(m_target->errorString());
        return m_out;
    }
    m_out.succeeded = true;
    m_target.reset();
    return m_out;
}

bool ExportJob::renderPictures()
{
    const bool preview = m_in.mode == ExportMode::Preview;
    const QVariantMap &params = m_out.params;
    const RenderSettings settings = RenderSettings::from(m_in.snapshot.settings, params);
    const QString root = m_layout.outputRoot;
    const QString imagesDir = root + params.value(QStringLiteral("imagesPath")).toString();
    const QString thumbsDir = root + params.value(QStringLiteral("thumbPath")).toString();
    const QString tooltipsDir = root + params.value(QStringLiteral("tooltipsPath")).toString();
    QList<SlideSnapshot> slides = m_in.snapshot.slides;
    QStringList names = m_imageNames;
    PreviewPictureCache *cache = preview ? m_in.pictureCache : nullptr;
    if (cache) {
        slides.clear();
        names.clear();
        const QList<int> stale = cache->stale(m_imageNames, settings, imagesDir, tooltipsDir);
        for (const int i : stale) {
            const SlideSnapshot &slide = m_in.snapshot.slides.at(i);
            // An unreadable picture would end the run at its slide and leave every later slide
            // without a picture; the preview shows the others instead.
            if (!QImageReader(slide.path).canRead()) {
                qDebug().noquote() << QStringLiteral("preview: can't load image") << slide.path;
                continue;
            }
            slides.append(slide);
            names.append(m_imageNames.at(i));
        }
        // Until they are written completely they are not to be trusted.
        cache->forget(names);
    }
    if (m_in.step)
        m_in.step(QStringLiteral("Exporting images"));
    ImageRenderer::Run images;
    images.target = m_target.data();
    images.cancelled = m_in.cancelled;
    images.itemStarted = m_in.item;
    images.progressed = [this](double done) { reportProgress(FilesShare + PicturesShare * done); };
    images.threads = m_in.renderThreads;
    ImageRenderer renderer(images, settings);
    // The preview writes no extra sizes, and renders only some of the slides.
    if (!renderer.processImages(slides, names, imagesDir, thumbsDir, tooltipsDir,
            preview ? QList<SlideVariants>() : m_variants))
        return fail(renderer.errorString());
    if (!cancelled()) {
        m_out.picturesRendered = slides.size();
        if (cache)
            cache->markRendered(names, settings);
    }
    return true;
}

QString ExportJob::checkInputs() const
{
    const SettingsMap &project = m_in.snapshot.settings;
    if (m_in.snapshot.slides.size() > Gallery::MaxSlides)
        return tr("The project has %1 pictures; a slider can have at most %2.")
            .arg(m_in.snapshot.slides.size())
            .arg(Gallery::MaxSlides);

    // Only a skin of the catalogue may run its script.
    const QString skinsRoot = m_in.templatesRoot + QStringLiteral("backgnd/");
    const QString skin = project.value(Keys::ImageTemplate).toString();
    const QString skinName = skin.startsWith(skinsRoot) && skin.endsWith(QLatin1Char('/'))
        ? skin.mid(skinsRoot.size(), skin.size() - skinsRoot.size() - 1)
        : QString();
    // (A missing script of a catalogue folder is reported by the script run itself.)
    static const QRegularExpression folderName(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!folderName.match(skinName).hasMatch())
        return fileError(tr("The skin is not one of the installed skins"), skin);

    // A preview shows what it can while a picture is missing; a real export must not lose it.
    if (m_in.mode == ExportMode::Publish) {
        for (const SlideSnapshot &slide : m_in.snapshot.slides) {
            if (cancelled())
                break;
            if (!QFileInfo(slide.path).isFile())
                return QStringLiteral("%1: %2").arg(tr("Can't load image"), slide.path);
        }
    }

    if (!ExportParams::soundName(project).isEmpty()) {
        QString reason;
        if (!PublishType::isAudioFile(project.value(Keys::SoundFileName).toString(), &reason))
            return reason;
    }
    return QString();
}

QList<SlideVariants> ExportJob::planVariants(QVariantList &imageList) const
{
    // The page offers exactly the files the rendering writes, so both come from one plan, made
    // from the pictures' stored sizes before the page is written.
    QList<SlideVariants> plan;
    const RenderSettings settings = RenderSettings::from(m_in.snapshot.settings, m_out.params);
    const auto numbers = [](const QList<int> &list) {
        QVariantList out;
        for (const int n : list)
            out.append(n);
        return out;
    };
    for (int i = 0; i < m_in.snapshot.slides.size() && i < imageList.size(); ++i) {
        const SlideVariants variants = ImageRenderer::planVariants(
            m_in.snapshot.slides.at(i), m_imageNames.value(i), settings);
        plan.append(variants);
        QVariantMap record = imageList.at(i).toMap();
        record.insert(QStringLiteral("width"), variants.width);
        record.insert(QStringLiteral("widths"), numbers(variants.widths));
        record.insert(QStringLiteral("tipWidth"), settings.tooltipSize.width());
        record.insert(QStringLiteral("tipWidths"), numbers(variants.tooltipWidths));
        record.insert(QStringLiteral("webp"), variants.webp);
        imageList[i] = record;
    }
    return plan;
}

bool ExportJob::addModuleFolders()
{
    // The module's manifest lists the picture folders, and the site's installer refuses a
    // package that lacks a listed folder; without tooltips or thumbnails they would be missing.
    for (const char *key : { "imagesPath", "thumbPath", "tooltipsPath" }) {
        if (!m_target->mkpath(
                m_layout.outputRoot + m_out.params.value(QLatin1String(key)).toString()))
            return fail(m_target->errorString());
    }
    return true;
}

bool ExportJob::renderFragments(PackageScript &script)
{
    QVariantMap &params = m_out.params;
    TemplateFilter filter;
    filter.setVars(params);
    filter.setIncludeRoot(m_in.templatesRoot);
    const struct
    {
        QString path;
        const char *key;
    } fragments[] = { { m_in.templatesRoot + script.headPath(), "HEAD" },
        { m_in.templatesRoot + script.bodyPath(), "BODY" } };
    for (const auto &fragment : fragments) {
        QVariant data = readFile(fragment.path, "UTF-8");
        const Filter::FileContext ctx { QString(), QString(), params, m_destinations };
        if (!filter.process(ctx, data))
            return fail(QStringLiteral("Error processing file ") + fragment.path
                + QStringLiteral(":\n") + filter.errorString());
        params.insert(QLatin1String(fragment.key), data.toString());
    }
    return true;
}

} // namespace Lumarail
