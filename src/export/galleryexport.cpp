#include "export/galleryexport.h"

#include "core/appinfo.h"
#include "core/catalogue.h"
#include "core/gallery.h"
#include "core/publishtype.h"
#include "core/utils.h"
#include "export/fileprocessor.h"
#include "export/imagerenderer.h"
#include "export/packagescript.h"
#include "export/scriptwatchdog.h"
#include "export/templatefilter.h"
#include "export/templating.h"
#include "net/facebook.h"
#include "targets/facebookfilemanager.h"
#include "targets/ftplocation.h"
#include "targets/ftptarget.h"
#include "targets/localfilemanager.h"
#include "targets/zipfilemanager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QUrl>

namespace Lumarail {

GalleryExport::GalleryExport()
    : m_templatesRoot(Catalogue::templatesRoot())
{
    m_fonts = Catalogue::readFonts();
}

GalleryExport::~GalleryExport()
{
    m_cancel = true;
    wait();
    if (!m_previewFolder.isEmpty())
        removeDir(m_previewFolder);
}

QString GalleryExport::evalScript(QScriptEngine *engine, const QString &fileName)
{
    return Lumarail::evalScript(engine, fileName);
}

void GalleryExport::prepare(const Gallery *gallery)
{
    m_snapshot = ExportSnapshot::take(*gallery);
    for (auto it = m_overrides.cbegin(); it != m_overrides.cend(); ++it)
        m_snapshot.settings.insert(it.key(), it.value());
    // The project may have come from anywhere; the checks of opening it apply to every run.
    m_warnings = PublishType::sanitize(m_snapshot.settings);
    m_failed = false;
    m_succeeded = false;
    m_cancel = false;
    m_errorString.clear();
    m_mainFile.clear();
}

void GalleryExport::publishFacebook(const Gallery *gallery, const QString &token, long sliderId)
{
    m_serviceToken = token;
    m_serviceSliderId = sliderId;
    if (!gallery)
        return;
    prepare(gallery);
    start(InheritPriority);
}

void GalleryExport::publishPreview(const Gallery *gallery, bool renderPictures)
{
    if (m_previewFolder.isEmpty())
        m_previewFolder = createTmpDir() + QLatin1Char('/');
    m_renderPictures = renderPictures;
    qDebug().noquote() << QStringLiteral("preview path:") << m_previewFolder;
    if (!gallery)
        return;
    prepare(gallery);
    start(InheritPriority);
}

bool GalleryExport::exportNow(const Gallery *gallery)
{
    if (!gallery)
        return false;
    prepare(gallery);
    run();
    return m_succeeded;
}

void GalleryExport::cancel()
{
    m_cancel = true;
}

QString GalleryExport::head() const
{
    return QStringLiteral("<!-- Start %1 HEAD section -->\n%2\n<!-- End %1 HEAD section -->\n")
        .arg(organisationName(), m_params.value(QStringLiteral("HEAD")).toString());
}

QString GalleryExport::body() const
{
    return QStringLiteral("<!-- Start %1 BODY section -->\n%2\n<!-- End %1 BODY section -->\n")
        .arg(organisationName(), m_params.value(QStringLiteral("BODY")).toString());
}

void GalleryExport::emitProgress(int value)
{
    emit exportProgress(value);
}

FileManagerPtr GalleryExport::createTarget(const QString &publishType, QString &error)
{
    const QString app = appName().toLower();
    if (!m_previewFolder.isEmpty())
        return FileManagerPtr(new LocalFileManager);
    if (publishType == QLatin1String("joomla")) {
        m_outputRoot += QStringLiteral("mod_%1%2.zip/").arg(app, m_gallerySuffix);
        m_mainFile = m_outputRoot.left(m_outputRoot.size() - 1);
        FileManagerPtr target(new ZipFileManager(m_outputRoot));
        m_outputRoot += QStringLiteral("mod_%1/").arg(app);
        m_params.insert(QStringLiteral("enginePathForHTML"),
            QStringLiteral("modules/mod_%1%2/%3")
                .arg(
                    app, m_gallerySuffix, m_params.value(QStringLiteral("enginePath")).toString()));
        return target;
    }
    if (publishType == QLatin1String("wordpress")) {
        m_outputRoot += app + QStringLiteral(".zip/");
        m_mainFile = m_outputRoot.left(m_outputRoot.size() - 1);
        FileManagerPtr target(new ZipFileManager(m_outputRoot));
        const QString engine = app + QStringLiteral("/install");
        m_params.insert(QStringLiteral("enginePathForHTML"), QStringLiteral("%URL%"));
        m_params.insert(QStringLiteral("enginePath"), engine);
        m_params.insert(QStringLiteral("imagesPath"), engine + QStringLiteral("/images"));
        m_params.insert(QStringLiteral("thumbPath"), engine + QStringLiteral("/thumbnails"));
        m_params.insert(QStringLiteral("tooltipsPath"), engine + QStringLiteral("/tooltips"));
        m_gallerySuffix = QStringLiteral("%ID%");
        return target;
    }
    if (publishType == QLatin1String("ftp")) {
        QUrl url = m_snapshot.settings.value(QStringLiteral("FtpServer")).toUrl();
        if (!url.isValid() || url.host().isEmpty()) {
            error = tr("Choose an FTP location to publish the slider to.");
            return FileManagerPtr();
        }
        // Passwords are stored enciphered; the client needs the plain one.
        const QString stored = url.password(QUrl::FullyDecoded);
        if (!stored.isEmpty())
            url.setPassword(decrypt(stored), QUrl::DecodedMode);
        if (!m_outputRoot.startsWith(QLatin1Char('/')))
            m_outputRoot.prepend(QLatin1Char('/'));
        // A cancel must also end a wait for the server, not only the loop between files.
        return createFtpTarget(url, &m_cancel);
    }
    if (publishType == QLatin1String("facebook")) {
        const QUrl service = FaceBook::configuredService();
        error = FaceBook::checkService(service);
        if (!error.isEmpty())
            return FileManagerPtr();
        // The service gets the slider's own layout; the user's local folder names are none of
        // its business.
        m_outputRoot.clear();
        auto *client = new FaceBook(m_serviceToken, service);
        FileManagerPtr target(new FacebookFileManager(client, m_serviceSliderId));
        client->setParent(target.data());
        return target;
    }
    return FileManagerPtr(new LocalFileManager);
}

void GalleryExport::run()
{
    const SettingsMap &project = m_snapshot.settings;
    m_pathTable.clear();
    m_params = project;
    m_progress = 0;
    m_target.reset();

    const bool preview = !m_previewFolder.isEmpty();
    const QString publishType = preview ? QStringLiteral("preview")
                                        : project.value(QStringLiteral("PublishType")).toString();
    m_params.insert(QStringLiteral("Created"), ExportParams::creditPhrase());
    m_params.insert(QStringLiteral("PublishType"), publishType);
    m_params.insert(QStringLiteral("HELP"), ExportParams::helpText());
    QString name = project.value(QStringLiteral("GalleryName")).toString();
    if (name.isEmpty())
        name = appName();
    m_params.insert(QStringLiteral("GalleryName"), name);
    m_params.insert(QStringLiteral("GalleryKeywords"), name);
    m_params.insert(QStringLiteral("GalleryTitle"), name);
    m_params.insert(QStringLiteral("GalleryDesc"), name);

    m_gallerySuffix = m_params.value(QStringLiteral("GallerySuffix")).toString();
    if (m_gallerySuffix.isEmpty())
        m_gallerySuffix = QStringLiteral("1");
    m_destinations = m_pathTable;

    QString publishPath = project.value(QStringLiteral("PublishPath")).toString();
    publishPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    m_outputRoot = publishPath;
    if (!m_outputRoot.endsWith(QLatin1Char('/')))
        m_outputRoot += QLatin1Char('/');

    const ExportFolders folders = ExportParams::folders(
        project.value(QStringLiteral("PublishIndex")).toString(), m_gallerySuffix);
    m_params.insert(QStringLiteral("enginePath"), folders.enginePath);
    m_params.insert(QStringLiteral("enginePathForHTML"), folders.enginePathForHTML);
    m_params.insert(QStringLiteral("imagesPath"), folders.imagesPath);
    m_params.insert(QStringLiteral("thumbPath"), folders.thumbPath);
    m_params.insert(QStringLiteral("tooltipsPath"), folders.tooltipsPath);

    // A step stopped by the cancel flag (a script aborted half-way) is a cancelled run, not a
    // failed one.
    const auto fail = [this](const QString &error) {
        m_target.reset();
        if (m_cancel)
            return;
        m_errorString = error;
        m_failed = true;
    };
    const ScriptWatchdog::CancelScope cancelScripts(&m_cancel);

    if (!preview && publishType != QLatin1String("ftp") && publishType != QLatin1String("facebook")
        && publishPath.trimmed().isEmpty()) {
        // An empty folder would make the output root the file system's root.
        fail(tr("Choose a folder to publish the slider to."));
        return;
    }

    // Refused before the target exists, so a refused run leaves the destination untouched.
    const QString inputError = checkInputs();
    if (!inputError.isEmpty()) {
        fail(inputError);
        return;
    }

    QString targetError;
    FileManagerPtr target = createTarget(publishType, targetError);
    if (!target) {
        fail(targetError);
        return;
    }
    if (preview) {
        m_params.insert(QStringLiteral("GallerySuffix"), QStringLiteral("1"));
        m_gallerySuffix = QStringLiteral("1");
        m_outputRoot = m_previewFolder;
    }
    if (publishType == QLatin1String("file") || publishType == QLatin1String("page") || preview) {
        m_mainFile = m_outputRoot + project.value(QStringLiteral("PublishIndex")).toString();
        if (publishType == QLatin1String("page"))
            m_mainFile = project.value(QStringLiteral("PublishFileName")).toString();
    }
    m_target = target;
    emitProgress(0);
    emit exportStep(QStringLiteral("Exporting engine"));

    m_params.insert(QStringLiteral("sound"), ExportParams::soundName(project));
    m_pathTable.insert(QStringLiteral("enginePath"), m_params.value(QStringLiteral("enginePath")));
    m_params.insert(QStringLiteral("GallerySuffix"), m_gallerySuffix);
    m_params.insert(QStringLiteral("ImageCount"), m_snapshot.slides.size());
    // Where the package script finds the caption fonts the slider serves itself.
    m_params.insert(QStringLiteral("fontsPath"), Catalogue::fontsFolder());
    // Preview pictures are named after their source, not their place in the list, so they
    // stay valid across reorders and are rendered again only when stale.
    m_imageNames = preview ? m_pictureCache.names(m_snapshot.slides)
                           : ExportParams::imageFileNames(m_snapshot.slides);
    QVariantList imageList = ExportParams::imageList(m_snapshot.slides, m_imageNames);
    // The preview renders only what its view needs.
    if (preview)
        m_params.insert(QStringLiteral("ResponsiveImages"), false);
    m_variants = planVariants(imageList);
    m_params.insert(QStringLiteral("ImageList"), imageList);

    PackageScript script(m_params, m_fonts);
    m_destinations = m_pathTable;
    QString error
        = script.run(m_templatesRoot, project.value(QStringLiteral("ImageTemplate")).toString());
    if (!error.isEmpty()) {
        fail(error);
        return;
    }
    m_params = script.params();
    if (!renderFragments(script))
        return;

    FileProcessor::Run files;
    files.target = m_target.data();
    files.templatesRoot = m_templatesRoot;
    files.outputRoot = m_outputRoot;
    files.pathTable = m_pathTable;
    files.destinations = &m_destinations;
    files.parameters = &m_params;
    files.gallerySuffix = m_gallerySuffix;
    files.cancelled = &m_cancel;
    files.progress = &m_progress;
    files.itemStarted = [this](const QString &path) { emit processItem(path); };
    files.progressed = [this](int value) { emitProgress(value); };
    FileProcessor processor(files);
    if (!processor.processFiles(script.files(), 30)) {
        fail(processor.errorString());
        return;
    }

    m_picturesRendered = 0;
    if (!m_cancel && (!preview || m_renderPictures)) {
        const RenderSettings settings = RenderSettings::from(project, m_params);
        const QString imagesDir
            = m_outputRoot + m_params.value(QStringLiteral("imagesPath")).toString();
        const QString thumbsDir
            = m_outputRoot + m_params.value(QStringLiteral("thumbPath")).toString();
        const QString tooltipsDir
            = m_outputRoot + m_params.value(QStringLiteral("tooltipsPath")).toString();
        QList<SlideSnapshot> slides = m_snapshot.slides;
        QStringList names = m_imageNames;
        if (preview) {
            slides.clear();
            names.clear();
            const QList<int> stale
                = m_pictureCache.stale(m_imageNames, settings, imagesDir, tooltipsDir);
            for (const int i : stale) {
                const SlideSnapshot &slide = m_snapshot.slides.at(i);
                // An unreadable picture would end the run at its slide and leave every later
                // slide without a picture; the preview shows the others instead.
                if (!QImageReader(slide.path).canRead()) {
                    qDebug().noquote() << QStringLiteral("preview: can't load image") << slide.path;
                    continue;
                }
                slides.append(slide);
                names.append(m_imageNames.at(i));
            }
            // Until they are written completely they are not to be trusted.
            m_pictureCache.forget(names);
        }
        emit exportStep(QStringLiteral("Exporting images"));
        ImageRenderer::Run images;
        images.target = m_target.data();
        images.cancelled = &m_cancel;
        images.progress = &m_progress;
        images.itemStarted = [this](const QString &path) { emit processItem(path); };
        images.progressed = [this](int value) { emitProgress(value); };
        images.threads = m_renderThreads;
        ImageRenderer renderer(images, settings);
        // The preview writes no extra sizes, and renders only some of the slides.
        if (!renderer.processImages(slides, names, 70, imagesDir, thumbsDir, tooltipsDir,
                preview ? QList<SlideVariants>() : m_variants)) {
            fail(renderer.errorString());
            return;
        }
        if (!m_cancel) {
            m_picturesRendered = slides.size();
            if (preview)
                m_pictureCache.markRendered(names, settings);
        }
    }
    if (!m_cancel && publishType == QLatin1String("joomla") && !addModuleFolders())
        return;
    if (m_cancel) {
        // Unfinished: an archive is discarded and the previous package stays.
        m_target.reset();
        return;
    }
    if (!m_target->finish()) {
        fail(m_target->errorString());
        return;
    }
    m_succeeded = true;
    m_target.reset();
}

QString GalleryExport::checkInputs() const
{
    const SettingsMap &project = m_snapshot.settings;
    if (m_snapshot.slides.size() > Gallery::MaxSlides)
        return tr("The project has %1 pictures; a slider can have at most %2.")
            .arg(m_snapshot.slides.size())
            .arg(Gallery::MaxSlides);

    // Only a skin of the catalogue may run its script.
    const QString skinsRoot = m_templatesRoot + QStringLiteral("backgnd/");
    const QString skin = project.value(QStringLiteral("ImageTemplate")).toString();
    const QString skinName = skin.startsWith(skinsRoot) && skin.endsWith(QLatin1Char('/'))
        ? skin.mid(skinsRoot.size(), skin.size() - skinsRoot.size() - 1)
        : QString();
    // (A missing script of a catalogue folder is reported by the script run itself.)
    static const QRegularExpression folderName(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!folderName.match(skinName).hasMatch())
        return fileError(tr("The skin is not one of the installed skins"), skin);

    // A preview shows what it can while a picture is missing; a real export must not lose it.
    const bool preview = !m_previewFolder.isEmpty();
    for (const SlideSnapshot &slide : m_snapshot.slides) {
        if (m_cancel || preview)
            break;
        if (!QFileInfo(slide.path).isFile())
            return QStringLiteral("%1: %2").arg(tr("Can't load image"), slide.path);
    }

    if (!ExportParams::soundName(project).isEmpty()) {
        QString reason;
        if (!PublishType::isAudioFile(
                project.value(QStringLiteral("SoundFileName")).toString(), &reason))
            return reason;
    }
    return QString();
}

QList<SlideVariants> GalleryExport::planVariants(QVariantList &imageList) const
{
    // The page offers exactly the files the rendering writes, so both come from one plan, made
    // from the pictures' stored sizes before the page is written.
    QList<SlideVariants> plan;
    const RenderSettings settings = RenderSettings::from(m_snapshot.settings, m_params);
    const auto numbers = [](const QList<int> &list) {
        QVariantList out;
        for (const int n : list)
            out.append(n);
        return out;
    };
    for (int i = 0; i < m_snapshot.slides.size() && i < imageList.size(); ++i) {
        const SlideVariants variants
            = ImageRenderer::planVariants(m_snapshot.slides.at(i), m_imageNames.value(i), settings);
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

bool GalleryExport::addModuleFolders()
{
    // The module's manifest lists the picture folders, and the site's installer refuses a
    // package that lacks a listed folder; without tooltips or thumbnails they would be missing.
    for (const char *key : { "imagesPath", "thumbPath", "tooltipsPath" }) {
        if (!m_target->mkpath(m_outputRoot + m_params.value(QLatin1String(key)).toString())) {
            m_errorString = m_target->errorString();
            m_failed = true;
            m_target.reset();
            return false;
        }
    }
    return true;
}

bool GalleryExport::renderFragments(PackageScript &script)
{
    TemplateFilter filter;
    filter.setVars(m_params);
    const QVariantMap noDestinations;
    const struct
    {
        QString path;
        const char *key;
    } fragments[] = { { m_templatesRoot + script.headPath(), "HEAD" },
        { m_templatesRoot + script.bodyPath(), "BODY" } };
    for (const auto &fragment : fragments) {
        QVariant data = readFile(fragment.path, "UTF-8");
        const Filter::FileContext ctx { QString(), QString(), m_params, m_destinations };
        if (!filter.process(ctx, data)) {
            m_target.reset();
            if (m_cancel)
                return false; // the script was stopped by the cancel flag
            m_errorString = QStringLiteral("Error processing file ") + fragment.path
                + QStringLiteral(":\n") + filter.errorString();
            m_failed = true;
            return false;
        }
        m_params.insert(QLatin1String(fragment.key), data.toString());
    }
    return true;
}

} // namespace Lumarail
