#pragma once

#include "targets/ftplocation.h"
#include "ui/binding/settingsform.h"
#include "ui/dialogs/generalpage.h"
#include "ui/dialogs/imagespage.h"
#include "ui/dialogs/publishpage.h"
#include "ui/widgets/colorfield.h"
#include "ui/widgets/fieldmark.h"

#include <QDialog>
#include <QPoint>
#include <QVariant>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QPushButton;
class QStackedWidget;
class QToolBar;

namespace Lumarail {

class FtpManager;
class Gallery;
class Prompter;

// The properties dialog: the project settings that the style panel does not show, the
// publishing method with its destination, and the publish command. Opening pushes the
// project's settings into the widgets; Apply (or the close button) and Publish pull them back,
// Escape discards. Entries that the export could not use safely (page name, colours, sound
// file, service address) are marked at their field and not stored. The dialog owns the saved
// FTP locations and the recent destination lists, read by initialize() and written when it is
// destroyed. Window-modal and non-blocking: the result arrives through finished(int), 2 when
// the user asked to publish. Lives on the interface thread.
class PropDlg final : public QDialog,
                      public GeneralFields,
                      public ImagesFields,
                      public PublishFields
{
    Q_OBJECT

public:
    enum PropDlgType { Properties = 0, Publish = 1 };
    enum ChangeFlag { SettingsChanged = 1, ImagesChanged = 2 };
    static constexpr int MaxRecent = PublishPage::MaxRecent;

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
    void setColourChooser(ColourChooser chooser);

    FtpLocationList &ftpLocations() { return m_ftpLocations; }
    FtpManager *ftpManager() const { return m_ftpManager; }
    QString defaultPublishFolder() const { return m_defaultFolder; }

    static void loadFonts(QComboBox *box);
    // The thumbnail size choices, then "Custom size".
    static QStringList thumbItems();
    // The rows binding the project's settings to the pages' fields.
    const SettingsForm &form() const { return m_form; }

public slots:
    void publishGallery();
    QString selectPublishFolder();
    QString selectWordpressFolder();
    QString slotJoomlaFolder();
    void slotOpenHtml();
    void slotSelectSoundFile();
    void showFtpManager();
    void updateFtpList();
    void pageChanged(int page);
    // The page colour's swatch follows its text.
    void pageColorChanged();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void wireActions();
    void retranslateUi();
    void updateWindowTitle();
    void loadAppSettings();
    void saveAppSettings() const;
    QString selectFolder(const QString &start);
    void showError(const QString &text, int page, QWidget *focus);
    void showProblemAt(const QString &reason, QWidget *field);
    // Application state kept beside the project's settings: the sharing service.
    void storeAppState();
    void rememberRecent();
    void setPublishButtonVisible();

public:
    // The frame's widgets; the pages' widgets come with their fields.
    QToolBar *toolBar = nullptr;
    QAction *actGeneral = nullptr;
    QAction *actImages = nullptr;
    QAction *actPublish = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QPushButton *btnPublish = nullptr;
    QPushButton *btnClose = nullptr;

private:
    QPoint m_savedPos;
    PropDlgType m_type = Properties;
    Gallery *m_project = nullptr;
    QString m_defaultFolder;
    int m_changeFlags = 0;
    FtpLocationList m_ftpLocations;
    FtpManager *m_ftpManager = nullptr;
    GeneralPage *m_general = nullptr;
    ImagesPage *m_images = nullptr;
    PublishPage *m_publish = nullptr;
    SettingsForm m_form;
    bool m_initialized = false;
    bool m_pushing = false;
    PropertySetter m_setter;
    std::function<void(const QString &)> m_beginGroup;
    std::function<void()> m_endGroup;
    std::unique_ptr<Prompter> m_ownPrompter;
    Prompter *m_prompter = nullptr;
};

} // namespace Lumarail
