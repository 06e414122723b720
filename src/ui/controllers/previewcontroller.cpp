#include "ui/controllers/previewcontroller.h"

#include "core/gallery.h"
#include "core/imagelistmodel.h"
#include "core/settingkeys.h"
#include "export/galleryexport.h"
#include "targets/standardtargets.h"

#include <QDebug>

namespace Lumarail {

PreviewController::PreviewController(Gallery *gallery, QObject *parent)
    : QObject(parent)
    , m_gallery(gallery)
    , m_exporter(std::make_unique<GalleryExport>(StandardTargets::instance()))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PreviewController::startRefresh);
    // Queued even though the exporter object lives here: finished() is emitted on its thread.
    connect(m_exporter.get(), &QThread::finished, this, &PreviewController::refreshPreview,
        Qt::QueuedConnection);
}

PreviewController::~PreviewController()
{
    m_timer.stop();
    m_exporter->cancel();
    m_exporter->wait();
}

bool PreviewController::isRunning() const
{
    return m_exporter->isRunning();
}

bool PreviewController::settingAffectsPictures(const QString &key)
{
    const SettingRow *keyRow = settingRow(key);
    return keyRow && keyRow->pictures != SettingPictures::None;
}

void PreviewController::settingChanged(const QString &key)
{
    runUpdatePreview(settingAffectsPictures(key));
}

void PreviewController::watch(ImageListModel *model)
{
    if (!model)
        return;
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { slidesAdded(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { slidesDeleted(); });
    connect(model, &QAbstractItemModel::rowsMoved, this, [this] { slidesMoved(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { runUpdatePreview(true); });
    connect(model, &ImageListModel::orderChanged, this, [this] { slidesMoved(); });
    connect(model, qOverload<const QModelIndex &>(&ImageListModel::itemChanged), this,
        [this] { slideTextsChanged(); });
}

void PreviewController::runUpdatePreview(bool renderPictures)
{
    qDebug().noquote() << QStringLiteral("runUpdatePreview:")
                       << (renderPictures ? QStringLiteral("true") : QStringLiteral("false"));
    m_pendingPictures = m_pendingPictures || renderPictures;
    // A running refresh is out of date now; stop it at its next file or slide. Its need for
    // pictures passes to the next run.
    if (m_exporter->isRunning()) {
        m_pendingPictures = m_pendingPictures || m_exporter->rendersPictures();
        m_exporter->cancel();
    }
    const bool quiet = !m_sinceRequest.isValid() || m_sinceRequest.elapsed() >= m_delay;
    m_sinceRequest.start();
    // A start already queued for this turn of the event loop takes this change along.
    if (m_timer.isActive() && m_timer.interval() == 0)
        return;
    m_timer.start(quiet ? 0 : m_delay);
}

void PreviewController::flush()
{
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    startRefresh();
}

void PreviewController::startRefresh()
{
    bool pictures = m_pendingPictures;
    if (m_exporter->isRunning()) {
        pictures = pictures || m_exporter->rendersPictures();
        m_exporter->cancel();
        m_exporter->wait();
    }
    ++m_generation;
    if (!m_gallery || m_gallery->images().count() == 0) {
        m_pendingPictures = false;
        announce(QUrl(QStringLiteral("about:blank")));
        return;
    }
    m_pendingPictures = false;
    m_runs.push_back(m_generation);
    m_exporter->publishPreview(m_gallery, pictures);
    emit refreshStarted(pictures);
}

void PreviewController::refreshPreview()
{
    if (m_runs.empty())
        return;
    const quint64 generation = m_runs.front();
    m_runs.pop_front();
    // A replaced run was cancelled; the exporter's flags already belong to its successor.
    if (generation != m_generation)
        return;
    // The user is not told; the view shows whatever page the folder holds.
    if (m_exporter->isFailed())
        qDebug().noquote() << QStringLiteral("preview failed:") << m_exporter->errorString();
    announce(pageUrl());
}

QUrl PreviewController::pageUrl() const
{
    if (!m_gallery || m_exporter->previewFolder().isEmpty())
        return QUrl();
    return QUrl::fromLocalFile(
        m_exporter->previewFolder() + m_gallery->getProperty(Keys::PublishIndex).toString());
}

void PreviewController::announce(const QUrl &url)
{
    m_currentUrl = url;
    emit loadRequested(url);
}

} // namespace Lumarail
