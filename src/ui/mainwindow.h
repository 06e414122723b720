#pragma once

#include "ui/appsettings.h"

#include <QItemSelection>
#include <QMainWindow>

#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QToolBar;

namespace Lumarail {

class FileController;
class Gallery;
class ImageController;
class ImageEditors;
class ImageView;
class PreviewController;
class PropDlg;
class RecentFilesMenu;
class PreviewPane;
class ProjectContext;
class Prompter;
class PublishController;
class QImageListItemDelegate;
class Recovery;
class StylePanel;
class Thumbnails;

// The program's single window. It builds the panels and the controllers and wires them to the
// shared project context; what an action does lives in the controllers. The slots below are
// the window's public operations and forward to them.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // prompter answers the window's questions; the window asks with standard dialogs when none
    // is given. It must outlive the window.
    explicit MainWindow(
        QWidget *parent = nullptr, Qt::WindowFlags flags = {}, Prompter *prompter = nullptr);
    ~MainWindow() override;

    ProjectContext *context() const { return m_context; }
    Gallery *gallery() const;
    Thumbnails *thumbnails() const { return m_thumbnails; }
    FileController *files() const { return m_files; }
    ImageController *imagesController() const { return m_images; }
    PublishController *publisher() const { return m_publisher; }
    // The properties dialog, made and initialised on first use and kept.
    PropDlg *propDlg();
    Recovery *recovery() const { return m_recovery; }
    ImageView *imageView() const { return videoListView; }
    ImageEditors *imageEditors() const { return m_editors; }
    QLabel *statusLabel() const { return m_statusLabel; }
    // Where the live preview pane goes, and the style panel's frame.
    QWidget *previewArea() const { return m_previewArea; }
    PreviewController *preview() const { return m_preview; }
    PreviewPane *previewPane() const { return m_previewPane; }
    StylePanel *stylePanel() const { return m_stylePanel; }
    QFrame *propertiesPanel() const { return frProperties; }
    QProgressBar *statusProgress() const { return m_statusProgress; }
    AppSettings &settings() { return m_settings; }

    // Opens a project named on the command line (exact suffix "lumrp") and offers to restore
    // the changes a crashed run left behind.
    void start(const QStringList &arguments);
    // Offers the recovery file of a run that ended without saving; true when restored.
    bool offerRecovery();

    bool openProject(const QString &path) { return loadGallery(path); }

    // Installed on the application object: file-open requests of the desktop for projects.
    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void newGallery();
    void loadGallery();
    bool loadGallery(const QString &path);
    void saveGallery();
    void saveAsGallery();
    bool closeQuery();
    void addImages();
    void addImagesFolder();
    void addImages(const QStringList &paths);
    void addImagesFromPath(const QString &folder);
    void deleteSelected();
    void rotateCW();
    void rotateCCW();
    void publishGallery();
    void showProp();
    void on_actSaveHTML_triggered();
    void propDlgFinished(int result);
    void runUpdateImages();
    void topItemChanged(const QModelIndex &index);
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void rowsInserted();
    void rowsMoved();
    void imageItemChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void itemDoubleClicked(const QModelIndex &index);
    void updateToolbar();
    void updateMainWindowTitle();
    void loadAppSettings();
    void saveAppSettings();
    void showHelp();
    void showAbout();

signals:
    // The preview should be made again; withImages when the slide pictures are stale.
    void previewRefreshRequested(bool withImages);

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createActions();
    void createMenus();
    void createCentralArea();
    void createStatusBar();
    void wirePreview();
    void wireModel();
    void projectReplaced();
    void editTitle();
    void openPropDlg(int type);

public:
    // The form's actions and widgets, named as elsewhere in the program.
    QAction *actNewGallery = nullptr;
    QAction *actLoadGallery = nullptr;
    QAction *actSaveGallery = nullptr;
    QAction *actSaveAsGallery = nullptr;
    QAction *actExit = nullptr;
    QAction *actProp = nullptr;
    QAction *actPublish = nullptr;
    QAction *actSaveHTML = nullptr;
    QAction *actAddImages = nullptr;
    QAction *actAddImagesFolder = nullptr;
    QAction *actDeleteImages = nullptr;
    QAction *actRotateCW = nullptr;
    QAction *actRotateCCW = nullptr;
    QAction *actHelp = nullptr;
    QAction *actAbout = nullptr;
    QAction *actUndo = nullptr;
    QAction *actRedo = nullptr;
    QAction *actMoveLeft = nullptr;
    QAction *actMoveRight = nullptr;
    QAction *actEditTitle = nullptr;
    QAction *actRecursive = nullptr;
    QMenu *menuGallery = nullptr;
    QMenu *menuEdit = nullptr;
    QMenu *menuImages = nullptr;
    QMenu *menuOptions = nullptr;
    QMenu *menuHelp = nullptr;
    RecentFilesMenu *menuRecent = nullptr;
    QToolBar *mainToolBar = nullptr;
    QToolBar *imagesToolBar = nullptr;
    QLabel *lblHelp = nullptr;
    QFrame *centralFrame = nullptr;
    QFrame *frameImages = nullptr;
    ImageView *videoListView = nullptr;
    QSplitter *splitter = nullptr;
    QFrame *frameWebView = nullptr;
    QFrame *frProperties = nullptr;

private:
    std::unique_ptr<Prompter> m_ownPrompter;
    Prompter *m_prompter;
    AppSettings m_settings;
    ProjectContext *m_context;
    Thumbnails *m_thumbnails;
    FileController *m_files;
    ImageController *m_images;
    PublishController *m_publisher;
    Recovery *m_recovery;
    QImageListItemDelegate *m_listDelegate = nullptr;
    QImageListItemDelegate *m_mapperDelegate = nullptr;
    ImageEditors *m_editors = nullptr;
    QWidget *m_previewArea = nullptr;
    PreviewController *m_preview = nullptr;
    PreviewPane *m_previewPane = nullptr;
    StylePanel *m_stylePanel = nullptr;
    PropDlg *m_propDlg = nullptr;
    QLabel *m_statusLabel = nullptr;
    QProgressBar *m_statusProgress = nullptr;
};

} // namespace Lumarail
