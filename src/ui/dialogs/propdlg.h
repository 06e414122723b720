#pragma once

#include "targets/ftplocation.h"

#include <QDialog>
#include <QPoint>
#include <QVariant>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMovie;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QToolBar;

namespace Lumarail {

class FtpManager;
class Gallery;
class Prompter;
class QLabelEx;

// Red border, tooltip and accessible description on a field whose entry cannot be stored.
void markInvalid(QWidget *field, const QString &reason);

// "ff8800", "#ff8800" and "red" all give a colour; anything else an invalid one.
QColor colorFromString(const QString &text);

// The properties dialog: the project settings that the style panel does not show, the
// publishing method with its destination, and the publish command. Opening pushes the
// project's settings into the widgets; Apply (or the close button) and Publish pull them back,
// Escape discards. Entries that the export could not use safely (page name, colours, sound
// file, service address) are marked at their field and not stored. The dialog owns the saved
// FTP locations and the recent destination lists, read by initialize() and written when it is
// destroyed. Window-modal and non-blocking: the result arrives through finished(int), 2 when
// the user asked to publish. Lives on the interface thread.
class PropDlg final : public QDialog
{
    Q_OBJECT

public:
    enum PropDlgType { Properties = 0, Publish = 1 };
    enum ChangeFlag { SettingsChanged = 1, ImagesChanged = 2 };
    static constexpr int MaxRecent = 10;

    // Writes one setting; a null value removes the key. The window passes one that records
    // undo steps.
    using PropertySetter = std::function<void(const QString &key, const QVariant &value)>;
    // Asks for a colour, preset with the current one; an invalid colour when cancelled.
    using ColourChooser = std::function<QColor(QWidget *parent, const QColor &current)>;

    explicit PropDlg(QWidget *parent = nullptr);
    ~PropDlg() override;

    // Once before the first open(): application settings, skins, FTP locations, fonts.
    void initialize();
    void open(Gallery *project, PropDlgType type, int = 0);

    // Pull; false when an entry was not stored because it is not acceptable (it is marked,
    // problem() says why).
    bool getProjSettings();
    void setProjSettings();

    int changeFlags() const { return m_changeFlags; }
    void clearChangeFlags() { m_changeFlags = 0; }
    PropDlgType type() const { return m_type; }

    // The first unacceptable entry, with its field (null when all entries are fine). Marks
    // every bad field and clears the marks of good ones.
    QString problem(QWidget **field = nullptr);

    void setPropertySetter(PropertySetter setter) { m_setter = std::move(setter); }
    // Called around a pull that changes anything, so the window makes it one undo step.
    void setGroupHooks(std::function<void(const QString &)> begin, std::function<void()> end);
    // File, folder choosers and messages; tests answer through their own.
    void setPrompter(Prompter *prompter);
    void setColourChooser(ColourChooser chooser) { m_colourChooser = std::move(chooser); }

    FtpLocationList &ftpLocations() { return m_ftpLocations; }
    FtpManager *ftpManager() const { return m_ftpManager; }
    QString defaultPublishFolder() const { return m_defaultFolder; }

    static void loadFonts(QComboBox *box);
    // The thumbnail size choices, then "Custom size".
    static QStringList thumbItems();

public slots:
    void publishGallery();
    QString selectPublishFolder();
    QString selectWordpressFolder();
    QString slotJoomlaFolder();
    void slotOpenHtml();
    void slotSelectSoundFile();
    void showFtpManager();
    void updateFtpList();
    void showPreview();
    void slotSSDelayChanged(int value);
    void slotSSDurationChanged(int value);
    void pageChanged(int page);
    void thumbResChanged(int index);
    void imageResChanged(int index);
    void selectImageColor();
    void selectTemplateColor();
    void selectPageColor();
    void imageColorChanged();
    void templateColorChanged();
    void pageColorChanged();
    void on_lvImageTmpl_currentRowChanged(int row);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildGeneralPage(QWidget *page);
    void buildImagesPage(QWidget *page);
    void buildPublishPage(QWidget *page);
    void wireEnabling();
    void retranslateUi();
    void updateWindowTitle();
    void scanTemplates();
    void scanEffects();
    void loadAppSettings();
    void saveAppSettings() const;
    QString selectFolder(const QString &start);
    void showError(const QString &text, int page, QWidget *focus);
    void setPublishButtonVisible();
    QString folderText(const QString &text) const;

public:
    // The form's widgets, named as the rest of the program names them.
    QToolBar *toolBar = nullptr;
    QAction *actGeneral = nullptr;
    QAction *actImages = nullptr;
    QAction *actPublish = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QPushButton *btnPublish = nullptr;
    QPushButton *btnClose = nullptr;

    // General
    QCheckBox *cbFullWidth = nullptr;
    QCheckBox *cbShowHover = nullptr;
    QCheckBox *cbUseControls = nullptr;
    QCheckBox *cbPausePlay = nullptr;
    QCheckBox *cbUseCaptions = nullptr;
    QGroupBox *grDescriptionPos = nullptr;
    QRadioButton *rbBottomRight = nullptr;
    QRadioButton *rbBottomLeft = nullptr;
    QRadioButton *rbCenter = nullptr;
    QRadioButton *rbTopLeft = nullptr;
    QRadioButton *rbTopRight = nullptr;
    QCheckBox *cbNoFrame = nullptr;
    QGroupBox *gbNav = nullptr;
    QComboBox *cbBullPosition = nullptr;
    QCheckBox *cbTooltips = nullptr;
    QGroupBox *gbSize = nullptr;
    QComboBox *cbThumbRes = nullptr;
    QSpinBox *edThumbWidth = nullptr;
    QSpinBox *edThumbHeight = nullptr;
    QLineEdit *edGalleryName = nullptr;
    QCheckBox *cbAutoPlay = nullptr;
    QCheckBox *cbOneLoop = nullptr;
    QCheckBox *cbPageColorDefault = nullptr;
    QLabelEx *lblPageColor = nullptr;
    QLineEdit *edPageColor = nullptr;
    QCheckBox *cbSound = nullptr;
    QLineEdit *edSoundFileName = nullptr;
    QPushButton *btnSelectSoundFile = nullptr;
    QCheckBox *cbRelative = nullptr;
    QLabelEx *lblTemplateColor = nullptr;
    QLineEdit *edTemplateColor = nullptr;
    QCheckBox *cbIESupport = nullptr;
    QCheckBox *cbTouch = nullptr;
    QCheckBox *cbResponsive = nullptr;
    QCheckBox *cbFontImport = nullptr;

    // Images
    QListWidget *lvImageTmpl = nullptr;
    QGroupBox *gbWatermark = nullptr;
    QCheckBox *cbWmk = nullptr;
    QLabel *lblWmkText = nullptr;
    QLineEdit *edWmk = nullptr;
    QLabel *lblWmkImage = nullptr;
    QLineEdit *edWmkImage = nullptr;
    QPushButton *btAdvanced = nullptr;
    QComboBox *cbImageRes = nullptr;
    QSpinBox *sbImageWidth = nullptr;
    QSpinBox *sbImageHeight = nullptr;
    QCheckBox *cbAspectRatio = nullptr;
    QCheckBox *cbStretchSmall = nullptr;
    QCheckBox *cbShrinkLarge = nullptr;
    QSlider *trImageQ = nullptr;
    QLabel *label_14 = nullptr;
    QComboBox *cbImageTemplate = nullptr;
    QLabel *lblPreview = nullptr;
    QSlider *hsSSDelay = nullptr;
    QLabel *lblSSDelay = nullptr;
    QSlider *hsSSDuration = nullptr;
    QLabel *lblSSDuration = nullptr;
    QCheckBox *cbImageColor = nullptr;
    QLabelEx *lblImageColor = nullptr;
    QLineEdit *edImageColor = nullptr;
    QComboBox *cbFont = nullptr;

    // Publish
    QRadioButton *rbPublishToFolder = nullptr;
    QComboBox *edPublishFolder = nullptr;
    QPushButton *btnBrowseFolder = nullptr;
    QLabel *label_3 = nullptr;
    QLineEdit *edIndexName = nullptr;
    QRadioButton *rbPublishToFtp = nullptr;
    QLabel *label = nullptr;
    QLineEdit *edFtpFolder = nullptr;
    QLabel *lblFtpNote = nullptr;
    QComboBox *cbFtp = nullptr;
    QPushButton *btnFtpManager = nullptr;
    QRadioButton *rbPublishToPage = nullptr;
    QComboBox *cbPageInsert = nullptr;
    QPushButton *btnHtmlOpen = nullptr;
    QLabel *lblOpenHtmlNote = nullptr;
    QRadioButton *rbPublishToWordpress = nullptr;
    QComboBox *cbWordpress = nullptr;
    QPushButton *btnBrowseWordpress = nullptr;
    QLabel *lblWordpress = nullptr;
    QRadioButton *rbPublishToJoomla = nullptr;
    QRadioButton *rb15 = nullptr;
    QRadioButton *rb25 = nullptr;
    QLineEdit *edJoomlaFolder = nullptr;
    QPushButton *btnBrowseJoomla = nullptr;
    QLabel *lblJoomlaTooltip = nullptr;
    QRadioButton *rbFaceBook = nullptr;
    QLineEdit *edShareService = nullptr;
    QLabel *lblShareNote = nullptr;
    QLabel *lblSliderID = nullptr;
    QSpinBox *spbSliderID = nullptr;
    QCheckBox *cbOpenAfterPublish = nullptr;
    QLabel *lblHelpFolder = nullptr;
    QLabel *lblHelpFtp = nullptr;
    QLabel *lblHelpPage = nullptr;
    QLabel *lblHelpWordpress = nullptr;
    QLabel *lblHelpJoomla = nullptr;

private:
    QPoint m_savedPos;
    PropDlgType m_type = Properties;
    Gallery *m_project = nullptr;
    QString m_defaultFolder;
    int m_changeFlags = 0;
    FtpLocationList m_ftpLocations;
    FtpManager *m_ftpManager = nullptr;
    QMovie *m_movie = nullptr;
    bool m_initialized = false;
    bool m_pushing = false;
    PropertySetter m_setter;
    std::function<void(const QString &)> m_beginGroup;
    std::function<void()> m_endGroup;
    std::unique_ptr<Prompter> m_ownPrompter;
    Prompter *m_prompter = nullptr;
    ColourChooser m_colourChooser;
};

} // namespace Lumarail
