#pragma once

#include "targets/ftplocation.h"

#include <QVariant>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace Lumarail {

class SettingsForm;

// The widgets of the properties dialog's Publish page.
struct PublishFields
{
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
};

// Publish: the publishing method, its destination and the options every method shares.
class PublishPage final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MaxRecent = 10;

    // Builds the widgets into `fields`, which must outlive the page; `locations` are the
    // saved FTP locations the FTP choice lists.
    PublishPage(PublishFields &fields, const FtpLocationList *locations, QWidget *parent = nullptr);

    // Where a folder method publishes when its folder is left empty.
    void setDefaultFolder(const QString &folder) { m_defaultFolder = folder; }
    void declareRows(SettingsForm &form);
    // Where the output goes, as the fields say: method, folder, index page, page file and the
    // method's own settings. Fields marked invalid give nothing.
    QMap<QString, QVariant> destination() const;

private:
    void wireEnabling();

    PublishFields &m_f;
    const FtpLocationList *m_locations;
    QString m_defaultFolder;
    // The project's settings as last shown: a page chosen without a file name keeps its index.
    QMap<QString, QVariant> m_pushed;
};

} // namespace Lumarail
