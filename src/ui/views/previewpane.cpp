#include "ui/views/previewpane.h"

#include "net/pacedfileaccess.h"
#include "ui/controllers/previewcontroller.h"

#include <QButtonGroup>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

namespace Lumarail {

PreviewPane::PreviewPane(QWidget *parent)
    : QWidget(parent)
    , m_opener([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    m_widths = new QButtonGroup(this);
    m_widths->setExclusive(true);
    const struct
    {
        Width width;
        const char *text;
        const char *tip;
    } widths[] = {
        { Phone, QT_TR_NOOP("Phone"),
            QT_TR_NOOP("Show the preview 375 pixels wide, like a phone") },
        { Tablet, QT_TR_NOOP("Tablet"),
            QT_TR_NOOP("Show the preview 768 pixels wide, like a tablet") },
        { Full, QT_TR_NOOP("Full"), QT_TR_NOOP("Show the preview as wide as the window") },
    };
    for (const auto &w : widths) {
        auto *button = new QToolButton(this);
        button->setText(tr(w.text));
        button->setToolTip(tr(w.tip));
        button->setAccessibleName(tr(w.tip));
        button->setCheckable(true);
        button->setChecked(w.width == m_width);
        m_widths->addButton(button, int(w.width));
        bar->addWidget(button);
    }
    connect(
        m_widths, &QButtonGroup::idClicked, this, [this](int id) { setPreviewWidth(Width(id)); });
    bar->addStretch(1);
    m_browser = new QToolButton(this);
    m_browser->setText(tr("Open in browser"));
    m_browser->setToolTip(tr("Show the preview in your default web browser"));
    m_browser->setAccessibleName(m_browser->toolTip());
    connect(m_browser, &QToolButton::clicked, this, [this] { openInBrowser(); });
    bar->addWidget(m_browser);

    m_view = new QWebView(this);
    m_view->setAccessibleName(tr("Slider preview"));
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    // The page's files reach the engine a few at a time, so that loading a refreshed preview
    // leaves room for the window's own work in between.
    m_view->page()->setNetworkAccessManager(new PacedFileAccess(m_view->page()));
    m_view->setUrl(QUrl(QStringLiteral("about:blank")));
    connect(m_view, &QWebView::loadFinished, this, [this](bool ok) {
        releasePage();
        emit loadFinished(ok);
    });
    // A refresh that never brings a page (its run cancelled for good) must not leave the view
    // frozen.
    m_hold.setSingleShot(true);
    m_hold.setInterval(MaxHoldMs);
    connect(&m_hold, &QTimer::timeout, this, &PreviewPane::releasePage);

    // Narrow widths centre the view with empty margins on both sides.
    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->addStretch(0);
    m_row->addWidget(m_view, 1);
    m_row->addStretch(0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addLayout(m_row, 1);
    updateActions();
}

PreviewPane::~PreviewPane()
{
    // The web view is deleted with the other children after this object is gone; a page still
    // loading then reports its end, which must not reach this object any more.
    m_hold.stop();
    disconnect(m_view, nullptr, this, nullptr);
}

void PreviewPane::setController(PreviewController *controller)
{
    if (!controller)
        return;
    connect(controller, &PreviewController::loadRequested, this, &PreviewPane::load);
    connect(controller, &PreviewController::refreshStarted, this, &PreviewPane::holdPage);
    if (controller->currentUrl().isValid())
        load(controller->currentUrl());
}

void PreviewPane::load(const QUrl &url)
{
    m_url = url;
    // Every refresh rewrites the page, style sheet and pictures under the same names: the
    // engine must read them anew instead of serving its cached copies. Emptied here and not
    // switched off, the cache still lets the slides and arrows that show the same picture
    // share one read of it.
    QWebSettings::clearMemoryCaches();
    // load() and not setUrl(): the same address is read again after every refresh.
    m_view->load(url);
    updateActions();
}

void PreviewPane::holdPage()
{
    m_hold.start();
    if (!m_view->updatesEnabled())
        return;
    // The slider's autoplay keeps the engine busy on every animation frame, which would take
    // the interface thread from the refresh that replaces the page anyway, and from the new
    // page while it loads. The view keeps showing its last frame until the new page is in;
    // the new page's autoplay starts from its beginning then.
    m_view->setUpdatesEnabled(false);
    static const QUrl still(QStringLiteral("data:text/css;charset=utf-8;base64,")
        + QString::fromLatin1(QByteArrayLiteral("*, *::before, *::after { animation-name: none "
                                                "!important; transition: none !important; }")
                                  .toBase64()));
    m_view->settings()->setUserStyleSheetUrl(still);
}

void PreviewPane::releasePage()
{
    m_hold.stop();
    m_view->settings()->setUserStyleSheetUrl(QUrl());
    m_view->setUpdatesEnabled(true);
}

void PreviewPane::setPreviewWidth(Width width)
{
    m_width = width;
    if (QAbstractButton *button = m_widths->button(int(width)))
        button->setChecked(true);
    if (width == Full) {
        m_view->setMinimumWidth(0);
        m_view->setMaximumWidth(QWIDGETSIZE_MAX);
        m_row->setStretch(0, 0);
        m_row->setStretch(2, 0);
    } else {
        m_view->setFixedWidth(int(width));
        m_row->setStretch(0, 1);
        m_row->setStretch(2, 1);
    }
}

bool PreviewPane::openInBrowser()
{
    if (!m_url.isLocalFile())
        return false;
    return m_opener && m_opener(m_url);
}

void PreviewPane::updateActions()
{
    m_browser->setEnabled(m_url.isLocalFile());
}

} // namespace Lumarail
