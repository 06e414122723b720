#pragma once

#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QHBoxLayout;
class QToolButton;
class QWebView;

namespace Lumarail {

class PreviewController;

// The live preview: a web view showing the page the preview controller announces, buttons that
// narrow it to a phone's or a tablet's width so the responsive layout can be checked in place,
// and a button that opens the page in the user's default browser (the embedded engine is old;
// a current browser shows what visitors will see).
class PreviewPane final : public QWidget
{
    Q_OBJECT

public:
    enum Width { Phone = 375, Tablet = 768, Full = 0 };

    explicit PreviewPane(QWidget *parent = nullptr);
    ~PreviewPane() override;

    // Loads every page the controller announces.
    void setController(PreviewController *controller);
    void load(const QUrl &url);
    QUrl currentUrl() const { return m_url; }
    QWebView *view() const { return m_view; }

    void setPreviewWidth(Width width);
    Width previewWidth() const { return m_width; }

    // Shows the current page in the default browser; false when there is none to show.
    bool openInBrowser();
    // Replaces the desktop's URL handler (tests).
    void setUrlOpener(std::function<bool(const QUrl &)> opener) { m_opener = std::move(opener); }

signals:
    void loadFinished(bool ok);

private:
    void updateActions();
    // From the start of a refresh to its page's load: the view shows its last picture and
    // the page's animations stop.
    void holdPage();
    void releasePage();
    static constexpr int MaxHoldMs = 10000;

    QWebView *m_view = nullptr;
    QHBoxLayout *m_row = nullptr;
    QButtonGroup *m_widths = nullptr;
    QToolButton *m_browser = nullptr;
    QUrl m_url;
    Width m_width = Full;
    std::function<bool(const QUrl &)> m_opener;
    QTimer m_hold;
};

} // namespace Lumarail
