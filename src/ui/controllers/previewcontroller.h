#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <memory>

namespace Lumarail {

class Gallery;
class GalleryExport;
class ImageListModel;

// Keeps the live preview of the open project current. A change after a quiet spell starts a
// refresh at once (on the next turn of the event loop, so a handler can finish its edits);
// changes that follow within the delay (typing, dragging a spin box) start one refresh about
// 150 ms after the last of them, while a run already going is cancelled at once. A run is an export
// of publish type "preview" into the exporter's private folder, rendering only the slide pictures
// that went stale; when it ends the page is announced through loadRequested(). Lives on the
// interface thread; the run itself is on the exporter's thread.
class PreviewController final : public QObject
{
    Q_OBJECT

public:
    explicit PreviewController(Gallery *gallery, QObject *parent = nullptr);
    ~PreviewController() override;

    // Asks for a refresh. renderPictures says whether the change can make slide pictures stale;
    // it is kept across coalesced and cancelled requests until a run with pictures starts.
    void runUpdatePreview(bool renderPictures);
    // Starts the pending refresh now instead of after the delay (nothing when none is pending).
    void flush();

    // The refresh triggers of the window, each with its pictures flag.
    void projectCreated() { runUpdatePreview(false); }
    void projectLoaded() { runUpdatePreview(true); }
    void slidesAdded() { runUpdatePreview(true); }
    void slidesDeleted() { runUpdatePreview(false); }
    void slideTextsChanged() { runUpdatePreview(false); }
    void slidesMoved() { runUpdatePreview(false); }
    void slidesRotated() { runUpdatePreview(true); }
    void propertiesChanged() { runUpdatePreview(true); }
    // A project setting changed through Gallery::setProperty: slide size, its fitting and the
    // full-width layout change the pictures; skin, effect, colour, font and the rest do not.
    void settingChanged(const QString &key);
    static bool settingAffectsPictures(const QString &key);

    // Follows the slide list by itself: added rows need pictures, removed and moved rows and
    // edited texts do not. Rotations and settings still come through the calls above.
    void watch(ImageListModel *model);

    void setDelay(int ms) { m_delay = ms; }
    int delay() const { return m_delay; }
    bool isPending() const { return m_timer.isActive(); }
    bool isRunning() const;
    GalleryExport *exporter() const { return m_exporter.get(); }
    // The page last announced: the preview page, or about:blank for an empty project.
    QUrl currentUrl() const { return m_currentUrl; }
    // Set the page path the way the exporter's folder and the project's index name it.
    QUrl pageUrl() const;

signals:
    void loadRequested(const QUrl &url);
    // A run started; `pictures` tells whether it checks the slide pictures.
    void refreshStarted(bool pictures);

private:
    void startRefresh();
    void refreshPreview();
    void announce(const QUrl &url);

    QPointer<Gallery> m_gallery;
    std::unique_ptr<GalleryExport> m_exporter;
    QTimer m_timer;
    int m_delay = 150;
    QElapsedTimer m_sinceRequest;
    bool m_pendingPictures = false;
    // Each request outcome (a run started, or about:blank shown) gets a new generation; a run's
    // finished() loads its page only if no newer outcome came since, so a cancelled run's late
    // notification never loads an older page over a newer one.
    quint64 m_generation = 0;
    std::deque<quint64> m_runs; // generations of the runs started and not yet reported
    QUrl m_currentUrl;
};

} // namespace Lumarail
