/*
 * Builds the main window of a slider editor (menus, toolbars, a thumbnail list, per-image text
 * editors, a live preview and a style panel) and wires them to one shared ProjectContext. The
 * window holds little logic of its own: file, image and publishing work is forwarded to
 * FileController, ImageController and PublishController, which all get the same context, settings,
 * thumbnail loader and prompter. The constructor's order matters: actions exist before the menus
 * and the central area use them, and widgets exist before wireModel and wirePreview connect them.
 * Settings are loaded before the recent-files menu is filled and an empty project is started. The
 * undo stack's index changes drive toolbar state, preview refreshes and the style panel; the
 * destructor cuts those links before teardown.
 */
#include "ui/mainwindow.h"

#include "core/appinfo.h"
#include "core/catalogue.h"
#include "core/gallery.h"
#include "core/utils.h"
#include "targets/secretstore.h"
#include "ui/controllers/filecontroller.h"
#include "ui/controllers/imagecontroller.h"
#include "ui/controllers/previewcontroller.h"
#include "ui/controllers/publishcontroller.h"
#include "ui/controllers/recovery.h"
#include "ui/controllers/thumbnails.h"
#include "ui/desktop.h"
#include "ui/dialogs/aboutdlg.h"
#include "ui/dialogs/propdlg.h"
#include "ui/projectcontext.h"
#include "ui/prompter.h"
#include "ui/style/stylepanel.h"
#include "ui/views/imageeditors.h"
#include "ui/views/imagelistitemdelegate.h"
#include "ui/views/imageview.h"
#include "ui/views/previewpane.h"
#include "ui/widgets/qplaintexteditex.h"
#include "ui/widgets/recentfilesmenu.h"
#include "ui/widgets/welcomelabel.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

namespace Lumarail {

namespace {

// Maps a short name to an SVG in the toolbar resource folder, e.g. "undo" becomes
// ":/toolbar/undo.svg".
QIcon toolbarIcon(const char *name)
{
    return QIcon(QStringLiteral(":/toolbar/%1.svg").arg(QLatin1String(name)));
}

} // namespace

// When no prompter is passed, the window makes and owns one, so every controller always gets a
// non-null prompter. The controllers get the address of m_settings here, but loadAppSettings fills
// it only later in the body.
MainWindow::MainWindow(QWidget *parent, Qt::WindowFlags flags, Prompter *prompter)
    : QMainWindow(parent, flags)
    , m_ownPrompter(prompter ? nullptr : new Prompter)
    , m_prompter(prompter ? prompter : m_ownPrompter.get())
    , m_context(new ProjectContext(this))
    , m_thumbnails(new Thumbnails(m_context->images(), this))
    , m_files(new FileController(m_context, &m_settings, m_thumbnails, m_prompter, this))
    , m_images(new ImageController(m_context, &m_settings, m_thumbnails, m_prompter, this))
    , m_publisher(new PublishController(m_context, &m_settings, m_thumbnails, m_prompter, this))
    , m_recovery(new Recovery(m_context, this))
{
    setObjectName(QStringLiteral("MainWindowClass"));
    // The window gets a fixed English (US) locale, which child widgets inherit for number and text
    // formatting.
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    setAcceptDrops(true);
    resize(937, 551);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    // Bundled fonts are registered before any widget is built, so fonts named later can resolve to
    // them.
    for (const QString &file : Catalogue::fontFiles())
        QFontDatabase::addApplicationFont(file);

    // Each step uses what the previous ones made. Menus and toolbars take the actions, the central
    // area adds actions to the list view, and wireModel and wirePreview connect widgets that must
    // already exist.
    createActions();
    createMenus();
    createCentralArea();
    createStatusBar();
    wireModel();
    wirePreview();

    // Where no keyring answers, the user is told once where passwords are kept instead.
    SecretStore::setNoticeHandler([this](const QString &text) { statusBar()->showMessage(text); });
    // This must follow createActions because it sets the check state of actRecursive. newGallery
    // runs last, when every connection is in place, so the empty project reaches the toolbar,
    // title and preview through the normal signals.
    loadAppSettings();
    menuRecent->setFiles(m_settings.recentFiles);
    newGallery();
}

// The destructor stops the thumbnail work and saves the window geometry. It also clears the
// keyring notice handler, whose lambda captures this window.
MainWindow::~MainWindow()
{
    // The context clears its undo stack as it goes; the panel and the preview must not hear
    // of that while the window's widgets are being torn down.
    disconnect(m_context->undoStack(), nullptr, m_stylePanel, nullptr);
    disconnect(m_context->undoStack(), nullptr, m_preview, nullptr);
    disconnect(m_context->images(), nullptr, m_preview, nullptr);
    m_thumbnails->stop();
    saveAppSettings();
    SecretStore::setNoticeHandler(nullptr);
}

Gallery *MainWindow::gallery() const
{
    return m_context->gallery();
}

void MainWindow::createActions()
{
    // Helper for building an action. A null icon or slot skips that step, so actions that need a
    // lambda or a non-member slot are connected by hand afterwards. Every action is parented to
    // the window.
    const auto make = [this](QAction *&action, const char *name, const QString &text,
                          const char *icon, void (MainWindow::*slot)()) {
        action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        if (icon)
            action->setIcon(toolbarIcon(icon));
        if (slot)
            connect(action, &QAction::triggered, this, slot);
    };
    make(actNewGallery, "actNewGallery", tr("New Project"), "document", &MainWindow::newGallery);
    actNewGallery->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    // qOverload<> picks the no-argument loadGallery; the overload taking a path returns bool and
    // cannot serve as a void slot.
    make(actLoadGallery, "actLoadGallery", tr("Open Project..."), "file",
        qOverload<>(&MainWindow::loadGallery));
    actLoadGallery->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    make(actSaveGallery, "actSaveGallery", tr("Save Project"), "save", &MainWindow::saveGallery);
    actSaveGallery->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    make(
        actSaveAsGallery, "actSaveAsGallery", tr("Save as..."), "save", &MainWindow::saveAsGallery);
    actSaveAsGallery->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    // Exit is made without a slot and connected to QWidget::close, so it goes through closeEvent
    // and its unsaved-changes check. QuitRole lets Qt move it into the application menu on macOS.
    make(actExit, "actExit", tr("Exit"), nullptr, nullptr);
    actExit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    actExit->setMenuRole(QAction::QuitRole);
    connect(actExit, &QAction::triggered, this, &QWidget::close);
    make(actProp, "actProp", tr("Properties"), "prop", &MainWindow::showProp);
    actProp->setToolTip(tr("Slider options and publishing destination"));
    make(actPublish, "actPublish", tr("Publish"), "publish", &MainWindow::publishGallery);
    actPublish->setToolTip(tr("Choose where to publish the slider, then publish it"));
    make(actSaveHTML, "actSaveHTML", tr("Save HTML"), "savedisk",
        &MainWindow::on_actSaveHTML_triggered);
    actSaveHTML->setToolTip(tr("Save as HTML file"));
    make(actAddImages, "actAddImages", tr("Add images..."), "add",
        qOverload<>(&MainWindow::addImages));
    actAddImages->setToolTip(tr("Add images to slider"));
    make(actAddImagesFolder, "actAddImagesFolder", tr("Add images from folder..."), "add_folder",
        &MainWindow::addImagesFolder);
    make(actDeleteImages, "actDeleteImages", tr("Delete selected"), "delete",
        &MainWindow::deleteSelected);
    actDeleteImages->setToolTip(tr("Delete selected images"));
    actDeleteImages->setShortcut(QKeySequence::Delete);
    make(actRotateCW, "actRotateCW", tr("Rotate right"), "rotate_cw", &MainWindow::rotateCW);
    actRotateCW->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    make(actRotateCCW, "actRotateCCW", tr("Rotate left"), "rotate_ccw", &MainWindow::rotateCCW);
    actRotateCCW->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    make(actHelp, "actHelp", tr("Help"), "help", &MainWindow::showHelp);
    actHelp->setShortcut(QKeySequence(QStringLiteral("F1")));
    // AboutRole lets Qt place About in the platform's application menu where there is one.
    make(actAbout, "actAbout", tr("About"), nullptr, &MainWindow::showAbout);
    actAbout->setMenuRole(QAction::AboutRole);

    // These actions come from the undo stack, so their enabled state and their "Undo …"/"Redo …"
    // text follow the stack by themselves.
    QUndoStack *undo = m_context->undoStack();
    actUndo = undo->createUndoAction(this, tr("Undo"));
    actUndo->setObjectName(QStringLiteral("actUndo"));
    actUndo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    actUndo->setIcon(toolbarIcon("undo"));
    actRedo = undo->createRedoAction(this, tr("Redo"));
    actRedo->setObjectName(QStringLiteral("actRedo"));
    actRedo->setShortcuts(
        { QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y")) });
    actRedo->setIcon(toolbarIcon("redo"));

    // The move actions need an argument, so they get no slot in make. Lambdas pass -1 (left) or +1
    // (right) to moveSelected, with m_images as context so the connection dies with the
    // controller.
    make(actMoveLeft, "actMoveLeft", tr("Move left"), "move_left", nullptr);
    actMoveLeft->setShortcuts({ QKeySequence(QStringLiteral("Ctrl+Shift+Left")),
        QKeySequence(QStringLiteral("Ctrl+Shift+Up")) });
    connect(actMoveLeft, &QAction::triggered, m_images, [this] { m_images->moveSelected(-1); });
    make(actMoveRight, "actMoveRight", tr("Move right"), "move_right", nullptr);
    actMoveRight->setShortcuts({ QKeySequence(QStringLiteral("Ctrl+Shift+Right")),
        QKeySequence(QStringLiteral("Ctrl+Shift+Down")) });
    connect(actMoveRight, &QAction::triggered, m_images, [this] { m_images->moveSelected(1); });
    make(actEditTitle, "actEditTitle", tr("Edit title"), nullptr, &MainWindow::editTitle);
    actEditTitle->setShortcut(QKeySequence(QStringLiteral("F2")));
    // The checkbox only mirrors its state into m_settings. When loadAppSettings calls setChecked,
    // toggled writes the same value back, which is harmless.
    make(actRecursive, "actRecursive", tr("Include sub-folders"), nullptr, nullptr);
    actRecursive->setCheckable(true);
    actRecursive->setToolTip(tr("Adding a folder also adds the pictures in its sub-folders"));
    connect(actRecursive, &QAction::toggled, this,
        [this](bool on) { m_settings.addFoldersRecursively = on; });
}

void MainWindow::createMenus()
{
    // Separators that would end up adjacent or at an edge are collapsed by Qt when items are
    // hidden.
    menuGallery = menuBar()->addMenu(tr("&Slider"));
    menuGallery->setObjectName(QStringLiteral("menuGallery"));
    menuGallery->setSeparatorsCollapsible(true);
    menuGallery->addAction(actNewGallery);
    menuGallery->addAction(actLoadGallery);
    // The recent-files menu keeps at most AppSettings::MaxRecentFiles entries. A chosen entry goes
    // straight to FileController::openRecent without passing through the window.
    menuRecent = new RecentFilesMenu(tr("Open recent"), AppSettings::MaxRecentFiles, menuGallery);
    menuRecent->setObjectName(QStringLiteral("menuRecent"));
    menuRecent->setIcon(toolbarIcon("open"));
    menuGallery->addMenu(menuRecent);
    connect(menuRecent, &RecentFilesMenu::fileChosen, m_files, &FileController::openRecent);
    menuGallery->addAction(actSaveGallery);
    menuGallery->addAction(actSaveAsGallery);
    menuGallery->addSeparator();
    // Properties appears both here and in the Options menu; both entries are the same action, so
    // their state always agrees.
    menuGallery->addAction(actProp);
    menuGallery->addSeparator();
    menuGallery->addAction(actSaveHTML);
    menuGallery->addAction(actPublish);
    menuGallery->addSeparator();
    menuGallery->addAction(actExit);

    menuEdit = menuBar()->addMenu(tr("&Edit"));
    menuEdit->setObjectName(QStringLiteral("menuEdit"));
    menuEdit->addAction(actUndo);
    menuEdit->addAction(actRedo);
    menuEdit->addSeparator();
    menuEdit->addAction(actEditTitle);

    menuImages = menuBar()->addMenu(tr("&Images"));
    menuImages->setObjectName(QStringLiteral("menuImages"));
    menuImages->addAction(actAddImages);
    menuImages->addAction(actAddImagesFolder);
    menuImages->addAction(actRecursive);
    menuImages->addAction(actDeleteImages);
    menuImages->addSeparator();
    menuImages->addAction(actRotateCW);
    menuImages->addAction(actRotateCCW);
    menuImages->addSeparator();
    menuImages->addAction(actMoveLeft);
    menuImages->addAction(actMoveRight);

    menuOptions = menuBar()->addMenu(tr("&Options"));
    menuOptions->setObjectName(QStringLiteral("menuOptions"));
    menuOptions->addAction(actProp);

    menuHelp = menuBar()->addMenu(tr("&Help"));
    menuHelp->setObjectName(QStringLiteral("menuHelp"));
    menuHelp->addAction(actHelp);
    menuHelp->addSeparator();
    menuHelp->addAction(actAbout);

    mainToolBar = new QToolBar(tr("Main toolbar"), this);
    mainToolBar->setObjectName(QStringLiteral("mainToolBar"));
    mainToolBar->setMovable(false);
    mainToolBar->setFloatable(false);
    mainToolBar->setIconSize(QSize(48, 48));
    mainToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    mainToolBar->setFont(QFont(QStringLiteral("Roboto Condensed"), 22));
    mainToolBar->addAction(actNewGallery);
    mainToolBar->addAction(actLoadGallery);
    mainToolBar->addAction(actSaveGallery);
    mainToolBar->addSeparator();
    mainToolBar->addAction(actAddImages);
    mainToolBar->addAction(actSaveHTML);
    mainToolBar->addAction(actPublish);
    mainToolBar->addSeparator();
    mainToolBar->addAction(actUndo);
    mainToolBar->addAction(actRedo);
    // Only Add images and Save HTML show their text beside the icon; the others stay icon-only.
    // The cast is checked because widgetForAction returns a generic widget.
    for (QAction *action : { actAddImages, actSaveHTML }) {
        if (auto *button = qobject_cast<QToolButton *>(mainToolBar->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    addToolBar(Qt::TopToolBarArea, mainToolBar);
}

// The central area has two states that updateToolbar swaps by item count. The welcome label shows
// when the project is empty, and centralFrame shows otherwise. centralFrame holds a fixed
// 140-pixel image column and a splitter with the preview plus editors on one side and the style
// panel on the other.
void MainWindow::createCentralArea()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    auto *centralLayout = new QHBoxLayout(central);
    centralLayout->setContentsMargins(3, 3, 3, 3);
    centralLayout->setSpacing(3);

    lblHelp = new WelcomeLabel(central);
    lblHelp->setObjectName(QStringLiteral("lblHelp"));
    centralLayout->addWidget(lblHelp);

    centralFrame = new QFrame(central);
    centralFrame->setObjectName(QStringLiteral("centralFrame"));
    centralFrame->setMinimumWidth(200);
    auto *frameLayout = new QHBoxLayout(centralFrame);
    frameLayout->setContentsMargins(3, 3, 3, 3);
    frameLayout->setSpacing(3);
    centralLayout->addWidget(centralFrame);

    frameImages = new QFrame(centralFrame);
    frameImages->setObjectName(QStringLiteral("frameImages"));
    frameImages->setFrameShape(QFrame::StyledPanel);
    frameImages->setFixedWidth(140);
    auto *imagesLayout = new QVBoxLayout(frameImages);
    imagesLayout->setContentsMargins(3, 3, 3, 3);
    imagesLayout->setSpacing(3);
    imagesToolBar = new QToolBar(tr("Images toolbar"), frameImages);
    imagesToolBar->setObjectName(QStringLiteral("imagesToolBar"));
    imagesToolBar->setStyleSheet(QStringLiteral("border:none;"));
    imagesToolBar->setFloatable(false);
    imagesToolBar->setIconSize(QSize(16, 16));
    imagesToolBar->addAction(actAddImages);
    imagesToolBar->addAction(actDeleteImages);
    imagesToolBar->addSeparator();
    imagesToolBar->addAction(actRotateCW);
    imagesToolBar->addAction(actRotateCCW);
    imagesLayout->addWidget(imagesToolBar);

    videoListView = new ImageView(frameImages);
    videoListView->setObjectName(QStringLiteral("videoListView"));
    // The list's own keys act only while the list has the focus, so that Delete and the
    // move keys still edit text in the editors.
    for (QAction *action : { actDeleteImages, actMoveLeft, actMoveRight }) {
        // WidgetWithChildrenShortcut limits these shortcuts to the list and its children; adding
        // them to the list is what makes them reachable there.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        videoListView->addAction(action);
    }
    imagesLayout->addWidget(videoListView);
    frameLayout->addWidget(frameImages);

    splitter = new QSplitter(Qt::Horizontal, centralFrame);
    splitter->setObjectName(QStringLiteral("splitter"));
    frameWebView = new QFrame(splitter);
    frameWebView->setObjectName(QStringLiteral("frameWebView"));
    auto *webLayout = new QVBoxLayout(frameWebView);
    webLayout->setContentsMargins(0, 0, 0, 0);
    webLayout->setSpacing(3);
    // The preview pane sits in its own area with a minimum of 320×200, so the splitter cannot
    // squeeze it away.
    m_previewArea = new QWidget(frameWebView);
    m_previewArea->setObjectName(QStringLiteral("previewArea"));
    m_previewArea->setAccessibleName(tr("Preview"));
    m_previewArea->setMinimumSize(320, 200);
    auto *previewLayout = new QVBoxLayout(m_previewArea);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    webLayout->addWidget(m_previewArea, 1);
    m_editors = new ImageEditors(frameWebView);
    // Made after the editors so that Tab goes from the title on through the editors.
    m_previewPane = new PreviewPane(m_previewArea);
    m_previewPane->setObjectName(QStringLiteral("previewPane"));
    previewLayout->addWidget(m_previewPane);
    webLayout->addWidget(m_editors);
    splitter->addWidget(frameWebView);

    frProperties = new QFrame(splitter);
    frProperties->setObjectName(QStringLiteral("frProperties"));
    frProperties->setMinimumWidth(310);
    auto *propLayout = new QVBoxLayout(frProperties);
    propLayout->setContentsMargins(3, 3, 3, 3);
    m_stylePanel = new StylePanel(gallery(), frProperties);
    m_stylePanel->setObjectName(QStringLiteral("stylePanel"));
    propLayout->addWidget(m_stylePanel, 1);
    // The Advanced button stands in for actProp. A click triggers the action, and its enabled
    // state is copied now and again on every changed signal, since changed fires only on later
    // changes.
    auto *btProperties = new QPushButton(toolbarIcon("prop"), tr("Advanced"), frProperties);
    btProperties->setObjectName(QStringLiteral("btProperties"));
    btProperties->setIconSize(QSize(48, 48));
    btProperties->setEnabled(actProp->isEnabled());
    btProperties->setToolTip(actProp->toolTip());
    btProperties->setAccessibleName(tr("Advanced properties"));
    connect(btProperties, &QPushButton::clicked, actProp, &QAction::trigger);
    connect(actProp, &QAction::changed, btProperties,
        [this, btProperties] { btProperties->setEnabled(actProp->isEnabled()); });
    propLayout->addWidget(btProperties);
    splitter->addWidget(frProperties);
    // Only the preview side (index 0) stretches, so extra width goes to the preview while the
    // properties keep their 310-pixel minimum.
    splitter->setStretchFactor(0, 1);
    frameLayout->addWidget(splitter, 1);

    setTabOrder(videoListView, m_editors->edTitle);
    // Moving the title took it out of the editors' own order; the address still follows it.
    setTabOrder(m_editors->edTitle, m_editors->leUrl);
    // Tab leaves the description editor for the Advanced button rather than wandering into the
    // style panel.
    setTabOrder(m_editors->pteDescription, btProperties);

    // The window starts in the empty state. updateToolbar swaps these as soon as the item count is
    // known.
    lblHelp->show();
    centralFrame->hide();
    setCentralWidget(central);
}

void MainWindow::createStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    // The style sheet removes Qt's default frame around status bar items.
    statusBar()->setStyleSheet(QStringLiteral("QStatusBar::item {border-style:none;}"));
    m_statusLabel = new QLabel(statusBar());
    m_statusLabel->setObjectName(QStringLiteral("lblStatus"));
    m_statusLabel->setIndent(style()->pixelMetric(QStyle::PM_LayoutLeftMargin));
    statusBar()->addWidget(m_statusLabel);
    // The progress bar is a permanent widget, so temporary status messages do not push it out. It
    // starts hidden with a 0–100 range.
    m_statusProgress = new QProgressBar(statusBar());
    m_statusProgress->setMaximumSize(170, 19);
    m_statusProgress->setRange(0, 100);
    m_statusProgress->hide();
    statusBar()->addPermanentWidget(m_statusProgress);
}

// The list view, the editors and the controllers share one model and the context's selection
// model, so a selection made in any of them is seen by all.
void MainWindow::wireModel()
{
    ImageListModel *model = m_context->images();
    // Thumbnails are requested at the icon size times the device pixel ratio so they stay sharp on
    // dense screens; e.g. a 96×96 icon size at ratio 2 asks for 192×192 pixels.
    const qreal ratio = devicePixelRatioF();
    // The placeholder is drawn for items whose thumbnail has not arrived yet.
    model->setPlaceholder(toolbarIcon("itemicon").pixmap(videoListView->iconSize()));
    videoListView->setModel(model);
    videoListView->setSelectionModel(m_context->selection());
    // The list delegate asks the thumbnail loader whether an item's picture is broken, so the list
    // can mark it.
    m_listDelegate = new QImageListItemDelegate(this, videoListView->gridSize());
    m_listDelegate->setBrokenCheck([this](const QModelIndex &index) {
        return m_thumbnails->isBroken(m_context->images()->item(index.row()).data());
    });
    videoListView->setItemDelegate(m_listDelegate);
    // Drag-reordering in the view does not touch the model directly; it is handed to
    // ImageController::moveRows.
    videoListView->setMoveHandler([this](const QModelIndexList &rows, const QModelIndex &before) {
        m_images->moveRows(rows, before);
    });
    m_thumbnails->setThumbnailSize(videoListView->iconSize() * ratio);

    // The editors get their own delegate, whose edit handler sends typed text to
    // ImageController::editText instead of writing it straight into the model.
    m_mapperDelegate = new QImageListItemDelegate(this);
    m_mapperDelegate->setEditHandler(
        [this](const QModelIndex &index, const QString &text) { m_images->editText(index, text); });
    m_editors->setModel(model, m_mapperDelegate);

    QItemSelectionModel *selection = m_context->selection();
    connect(selection, &QItemSelectionModel::selectionChanged, this, &MainWindow::selectionChanged);
    // Changing the current row also moves the editors to that row, so they always edit the current
    // item.
    connect(selection, &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex &current) { m_editors->setCurrentRow(current.row()); });
    connect(m_editors, &ImageEditors::focusPicked, m_images, &ImageController::setFocusPoint);
    connect(videoListView, &ImageView::topItemChanged, this, &MainWindow::topItemChanged);
    connect(videoListView, &QAbstractItemView::doubleClicked, this, &MainWindow::itemDoubleClicked);
    // Model signals feed the window. An insertion may need a first selection, a removal only
    // changes counts, a reorder refreshes the preview without pictures, and a data change is
    // checked against the selection.
    connect(model, &QAbstractItemModel::rowsInserted, this, &MainWindow::rowsInserted);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &MainWindow::updateToolbar);
    connect(model, &ImageListModel::orderChanged, this, &MainWindow::rowsMoved);
    connect(model, &QAbstractItemModel::dataChanged, this, &MainWindow::imageItemChanged);

    connect(
        m_context, &ProjectContext::currentFileChanged, this, &MainWindow::updateMainWindowTitle);
    connect(m_context, &ProjectContext::projectReset, this, &MainWindow::projectReplaced);
    connect(m_files, &FileController::recentFilesChanged, this,
        [this] { menuRecent->setFiles(m_settings.recentFiles); });
    // Text still being typed in an editor is committed before a save, so it is not left out of the
    // file.
    connect(m_files, &FileController::aboutToSave, m_editors, &ImageEditors::submit);
    // New images need their pictures rendered, so the refresh asks for pictures (true).
    connect(m_images, &ImageController::imagesAdded, this, [this] {
        updateToolbar();
        emit previewRefreshRequested(true);
    });
    // Every edit, undo and redo moves the stack index, so the toolbar re-reads counts and
    // selection after each one.
    connect(m_context->undoStack(), &QUndoStack::indexChanged, this, &MainWindow::updateToolbar);
    connect(m_publisher, &PublishController::runFinished, this, &MainWindow::updateToolbar);
}

void MainWindow::wirePreview()
{
    m_preview = new PreviewController(gallery(), this);
    // Added, removed and moved slides and edited texts are followed by the controller itself.
    m_preview->watch(m_context->images());
    m_previewPane->setController(m_preview);
    connect(this, &MainWindow::previewRefreshRequested, m_preview,
        &PreviewController::runUpdatePreview);
    // Every edit, undo and redo passes the undo stack. Asking for pictures costs little: only
    // the slides whose pictures went stale (a rotation, a new size) are rendered.
    connect(m_context->undoStack(), &QUndoStack::indexChanged, m_preview,
        [this] { m_preview->runUpdatePreview(true); });

    // Style panel changes go through the context's setProperty. The group hooks wrap a series of
    // changes in one undo macro, so a single undo reverts them together.
    m_stylePanel->setPropertySetter(
        [this](const QString &key, const QVariant &value) { m_context->setProperty(key, value); });
    m_stylePanel->setGroupHooks(
        [this](const QString &text) { m_context->undoStack()->beginMacro(text); },
        [this] { m_context->undoStack()->endMacro(); });
    // The panel's second argument tells whether the change affects rendered pictures. Only then
    // does the preview render them again.
    connect(m_stylePanel, &StylePanel::settingChanged, m_preview,
        [this](const QString &, bool pictures) { m_preview->runUpdatePreview(pictures); });
    connect(m_stylePanel, &StylePanel::helpRequested, this, &MainWindow::showHelp);
    // The panel shows the project after it was replaced, and after undo and redo.
    connect(m_context, &ProjectContext::projectReset, m_stylePanel, &StylePanel::extractProperties);
    connect(m_context->undoStack(), &QUndoStack::indexChanged, m_stylePanel,
        &StylePanel::extractProperties);
}

void MainWindow::start(const QStringList &arguments)
{
    // Restored work is unsaved: a project named on the command line replaces it only when the
    // user lets it go.
    if (offerRecovery() && !closeQuery())
        return;
    // Index 0 is the program itself, so index 1 is the first argument. Only an existing file with
    // the project suffix is loaded; anything else is ignored.
    if (arguments.size() > 1) {
        const QFileInfo info(arguments.at(1));
        if (info.isFile() && info.suffix() == FileController::suffix())
            loadGallery(info.absoluteFilePath());
    }
}

// Returns true only when an orphaned recovery file was found, the user chose to restore it and it
// loaded. The orphan is discarded in every case once found, whether restored, declined or failed
// to load.
bool MainWindow::offerRecovery()
{
    const QString orphan = m_recovery->findOrphan();
    if (orphan.isEmpty())
        return false;
    const QString original = Recovery::originalPath(orphan);
    // An empty original path means the lost work was never saved, so the prompt names "a new
    // slider" instead of a file.
    const QString name = original.isEmpty() ? tr("a new slider") : QFileInfo(original).fileName();
    const bool restore = m_prompter->askYes(this,
        tr("%1 was not closed properly and %2 had changes that were not saved.\nDo you want "
           "to restore them?")
            .arg(appName(), name));
    bool restored = false;
    if (restore && m_context->load(orphan)) {
        // The restored project takes the original file's path, so Save writes there and not to the
        // recovery file.
        m_context->setCurrentFile(original);
        // The restored changes are not saved anywhere yet.
        m_context->undoStack()->resetClean();
        // The thumbnail queue is rebuilt from the restored items, because the ones queued for the
        // previous project no longer apply.
        m_thumbnails->replaceQueue(m_context->images()->items());
        updateMainWindowTitle();
        restored = true;
    } else if (restore) {
        m_prompter->inform(this, m_context->errorString());
    }
    m_recovery->discardOrphan();
    return restored;
}

// Runs when the context replaces the whole project. It clears the editors' old thumbnail, selects
// the first image if there is one, and asks for a full preview refresh with pictures.
void MainWindow::projectReplaced()
{
    m_editors->setThumbnail(QImage());
    updateToolbar();
    updateMainWindowTitle();
    if (m_context->images()->count() > 0)
        m_context->selectItems({ m_context->images()->item(0) });
    emit previewRefreshRequested(true);
}

// These members only forward to the controllers, so the actions and the event handlers below can
// bind to MainWindow.
void MainWindow::newGallery()
{
    m_files->newGallery();
}
void MainWindow::loadGallery()
{
    m_files->loadGallery();
}
bool MainWindow::loadGallery(const QString &path)
{
    return m_files->loadGallery(path);
}
void MainWindow::saveGallery()
{
    m_files->saveGallery();
}
void MainWindow::saveAsGallery()
{
    m_files->saveAsGallery();
}
// A true result means the current project may be left; closeEvent, start, dropEvent and
// eventFilter all go ahead only on true.
bool MainWindow::closeQuery()
{
    return m_files->closeQuery();
}
void MainWindow::addImages()
{
    m_images->addImages();
}
void MainWindow::addImagesFolder()
{
    m_images->addImagesFolder();
}
void MainWindow::addImages(const QStringList &paths)
{
    m_images->addImages(paths);
}
void MainWindow::addImagesFromPath(const QString &folder)
{
    m_images->addImagesFromPath(folder);
}
void MainWindow::deleteSelected()
{
    m_images->deleteSelected();
}
void MainWindow::rotateCW()
{
    m_images->rotateCW();
}
void MainWindow::rotateCCW()
{
    m_images->rotateCCW();
}
// Publish opens the properties dialog on its publishing page instead of publishing at once.
void MainWindow::publishGallery()
{
    openPropDlg(PropDlg::Publish);
}
void MainWindow::on_actSaveHTML_triggered()
{
    m_publisher->saveHtml();
}
void MainWindow::propDlgFinished(int result)
{
    m_publisher->propDlgFinished(result);
    // The dialog wrote its values through the undo stack, so the panel re-reads them here to show
    // what was applied.
    m_stylePanel->extractProperties();
    // The pull went through the undo stack, which already asked for a refresh; the flags make
    // sure pictures are rendered again when an image setting changed.
    if (m_propDlg && m_propDlg->changeFlags() != 0) {
        // ImagesChanged among the flags makes the refresh render pictures; any other non-zero
        // flags refresh without them. The flags are cleared so the next close starts from zero.
        m_preview->runUpdatePreview((m_propDlg->changeFlags() & PropDlg::ImagesChanged) != 0);
        m_propDlg->clearChangeFlags();
    }
}
void MainWindow::runUpdateImages()
{
    m_thumbnails->start();
}

void MainWindow::showProp()
{
    openPropDlg(PropDlg::Properties);
}

// The dialog is built on first use and kept for the window's lifetime. Its setter, hooks and
// finished connection are therefore set up exactly once.
PropDlg *MainWindow::propDlg()
{
    if (!m_propDlg) {
        m_propDlg = new PropDlg(this);
        m_propDlg->setObjectName(QStringLiteral("propDlg"));
        m_propDlg->setPrompter(m_prompter);
        m_propDlg->initialize();
        // One undo step per apply; removed keys go through the same command.
        m_propDlg->setPropertySetter([this](const QString &key, const QVariant &value) {
            m_context->setProperty(key, value);
        });
        m_propDlg->setGroupHooks(
            [this](const QString &text) { m_context->undoStack()->beginMacro(text); },
            [this] { m_context->undoStack()->endMacro(); });
        connect(m_propDlg, &QDialog::finished, this, &MainWindow::propDlgFinished);
    }
    return m_propDlg;
}

void MainWindow::openPropDlg(int type)
{
    // Editor text is committed first, so the dialog reads a gallery that includes it.
    m_editors->submit();
    propDlg()->open(gallery(), PropDlg::PropDlgType(type));
}

// With no images, there is no title to edit and the shortcut does nothing.
void MainWindow::editTitle()
{
    if (m_context->images()->count() == 0)
        return;
    m_editors->edTitle->setFocus(Qt::ShortcutFocusReason);
    m_editors->edTitle->selectAll();
}

// When thumbnails are still pending, this works out which items are visible from the top item down
// and moves them to the front of the queue. Example: grid 120×100, viewport 250×330, top item at y
// = -20 gives columns = 250/120 = 2 and rows = (330 - 1 + 100 + 20)/100 = 4, so 8 items from the
// top row are prioritised, capped at the last item.
void MainWindow::topItemChanged(const QModelIndex &index)
{
    if (!index.isValid() || m_thumbnails->pending() == 0)
        return;
    const QSize grid = videoListView->gridSize();
    const QSize viewport = videoListView->viewport()->size();
    // std::max keeps at least one column when the viewport is narrower than one grid cell.
    const int columns = std::max(1, viewport.width() / grid.width());
    const int rows
        = (viewport.height() - 1 + grid.height() - videoListView->visualRect(index).top())
        / grid.height();
    const int last = std::min(index.row() + columns * rows - 1, m_context->images()->count() - 1);
    QList<ImageItemPtr> visible;
    for (int row = index.row(); row <= last; ++row)
        visible.append(m_context->images()->item(row));
    m_thumbnails->prioritise(visible);
}

// While items exist, a deselection that leaves nothing selected is undone by selecting the
// still-valid ranges again, so the selection cannot be emptied by clicking. Ranges made invalid by
// removed rows are not restored.
void MainWindow::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    Q_UNUSED(selected)
    QItemSelectionModel *selection = m_context->selection();
    if (!selection->hasSelection() && m_context->images()->count() > 0 && !deselected.isEmpty()) {
        // A click into empty space keeps the previous selection.
        QItemSelection still;
        for (const QItemSelectionRange &range : deselected) {
            if (range.isValid())
                still.append(range);
        }
        if (!still.isEmpty())
            selection->select(still, QItemSelectionModel::Select);
    }
    updateToolbar();
}

// The first insertion into a project with no selection selects row 0 and makes it current.
// NoUpdate keeps setCurrentIndex from changing the selection a second time.
void MainWindow::rowsInserted()
{
    if (!m_context->selection()->hasSelection() && m_context->images()->count() > 0) {
        const QModelIndex first = m_context->images()->index(0, 0);
        m_context->selection()->select(first, QItemSelectionModel::Select);
        m_context->selection()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    }
    updateToolbar();
}

void MainWindow::rowsMoved()
{
    emit previewRefreshRequested(false);
}

// Only the first changed row is checked. A change starting on an unselected row neither updates
// the toolbar nor refreshes the preview.
void MainWindow::imageItemChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    Q_UNUSED(bottomRight)
    if (m_context->selection()->isSelected(m_context->images()->index(topLeft.row(), 0))) {
        updateToolbar();
        emit previewRefreshRequested(false);
    }
}

// A local file URL is turned into a plain path before opening; any other URL is passed on as its
// string.
void MainWindow::itemDoubleClicked(const QModelIndex &index)
{
    const ImageItemPtr item = m_context->images()->item(index.row());
    if (item)
        openFile(QUrl(item->url()).isLocalFile() ? QUrl(item->url()).toLocalFile() : item->url());
}

// Actions needing a project are enabled when there is at least one item, and actions acting on a
// selection also need one selected. The status text uses %n plurals; e.g. 5 items with 2 selected
// reads "2 of 5 items selected". The editors' thumbnail changes only when exactly one item is
// selected.
void MainWindow::updateToolbar()
{
    const int n = m_context->images()->count();
    const QList<int> rows = m_context->selectedRows();
    const int s = rows.size();
    for (QAction *action : { actPublish, actSaveHTML, actSaveGallery, actSaveAsGallery })
        action->setEnabled(n > 0);
    for (QAction *action :
        { actDeleteImages, actRotateCW, actRotateCCW, actMoveLeft, actMoveRight })
        action->setEnabled(n > 0 && s > 0);
    actEditTitle->setEnabled(n > 0);
    if (s == 0)
        m_statusLabel->setText(tr("%n items", nullptr, n));
    else
        m_statusLabel->setText(tr("%1 of %n items selected", nullptr, n).arg(s));
    if (s == 1)
        m_editors->setThumbnail(m_context->images()->item(rows.first())->thumb());
    lblHelp->setVisible(n == 0);
    centralFrame->setVisible(n > 0);
}

void MainWindow::updateMainWindowTitle()
{
    const QString file = m_context->currentFile();
    // baseName drops the folder and everything from the first dot, e.g. "/a/trip.v2.ext" shows as
    // "trip".
    const QString name = file.isEmpty() ? tr("New Slider") : QFileInfo(file).baseName();
    setWindowTitle(QStringLiteral("%1 %2 - %3").arg(appName(), appVersion(), name));
}

void MainWindow::loadAppSettings()
{
    // The size set in the constructor is passed to load, and the width and height it returns are
    // then applied. The maximized state is added after the resize, so un-maximizing returns to the
    // saved size.
    m_settings = AppSettings::load(size());
    resize(m_settings.width, m_settings.height);
    if (m_settings.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    actRecursive->setChecked(m_settings.addFoldersRecursively);
}

void MainWindow::saveAppSettings()
{
    // normalGeometry holds the unmaximized size, so a maximized window still saves its normal
    // width and height. geometry is used only when normalGeometry is not valid.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    m_settings.width = normal.width();
    m_settings.height = normal.height();
    m_settings.maximized = isMaximized();
    m_settings.save();
}

void MainWindow::showHelp()
{
    // Help opens the help.url file found in the resources folder.
    openUrlFile(getResourcesPath() + QStringLiteral("/help.url"));
}

void MainWindow::showAbout()
{
    AboutDlg dialog(this);
    dialog.exec();
}

// Closing is refused when closeQuery returns false, e.g. when the user cancels leaving unsaved
// changes.
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (closeQuery())
        event->accept();
    else
        event->ignore();
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag carrying URLs is accepted here; sorting the URLs into folders, a project or images
    // happens on drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

// Dropped folders are added in every case. A dropped project is then loaded instead of any dropped
// images, but only once closeQuery agrees. The drop is accepted even when the user cancels.
void MainWindow::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls())
        return;
    const ImageController::DropPlan plan
        = ImageController::planDrop(event->mimeData()->urls(), m_images->patterns());
    for (const QString &folder : plan.folders)
        m_images->addImagesFromPath(folder);
    if (!plan.project.isEmpty()) {
        if (closeQuery())
            loadGallery(plan.project);
    } else if (!plan.images.isEmpty()) {
        m_images->addImages(plan.images);
    }
    event->acceptProposedAction();
}

// FileOpen events (how the platform hands over a file opened from outside) are consumed when the
// suffix, compared in lower case, is the project's, even if the user cancels. Every other event
// goes to the base class.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FileOpen) {
        const QString file = static_cast<QFileOpenEvent *>(event)->file();
        if (QFileInfo(file).suffix().toLower() == FileController::suffix()) {
            if (closeQuery())
                loadGallery(file);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace Lumarail
