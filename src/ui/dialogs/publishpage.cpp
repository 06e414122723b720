/*
 * Builds the properties dialog's Publish page and moves the project's publish settings between it
 * and its widgets. The constructor lays out one radio per publishing method in a scrolled grid,
 * each with its destination controls and a note, and puts the slider number and the
 * open-after-publish option below the scroll area. It then ties each control's enabled state to
 * the checked radio. declareRows gives the settings form a check row for the preview option and
 * one custom row over the destination keys. That row's push sets the radios and fields from the
 * settings and remembers them; its pull is destination(), which turns the checked method into a
 * PublishChoice, has publishDestination build the common keys, then adds the FTP location and the
 * Joomla format.
 */
#include "ui/dialogs/publishpage.h"

#include "core/publishdestination.h"
#include "core/publishtype.h"
#include "core/settingkeys.h"
#include "ui/binding/settingsform.h"
#include "ui/dialogs/pagebuilding.h"
#include "ui/widgets/fieldmark.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Lumarail {

PublishPage::PublishPage(PublishFields &fields, const FtpLocationList *locations, QWidget *parent)
    : QWidget(parent)
    , m_f(fields)
    , m_locations(locations)
{
    // Only the method rows scroll: the outer layout holds the scroll area and, added at the end,
    // the row of shared options, which therefore stays visible however tall the methods get.
    QWidget *page = this;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget(scroll);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    // Three columns: 0 is an indent under the radios, at least 24 pixels wide; 1 takes the spare
    // width for destination fields and notes; 2 holds the browse buttons and help links.
    auto *grid = new QGridLayout(inner);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(0, 24);
    int row = 0;
    // A note goes under its method's fields and spans from column 1 to the right edge. Its font is
    // nine tenths of the label's own size, and it takes a whole row.
    const auto note = [&](QLabel *label) {
        label->setWordWrap(true);
        QFont small = label->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        label->setFont(small);
        grid->addWidget(label, row++, 1, 1, 2);
    };
    // A method's radio, with optional controls beside it and its help link at the right.
    const auto method = [&](QRadioButton *radio, QLabel *help, QLayout *beside = nullptr) {
        // With controls beside it, the radio shares a horizontal line with them across columns 0
        // and 1, and the controls take that line's stretch; alone, the radio spans the same two
        // columns. Either way the help label, when there is one, goes right-aligned into column 2,
        // and the row advances once.
        if (beside) {
            auto *line = new QHBoxLayout;
            line->addWidget(radio);
            line->addSpacing(12);
            line->addLayout(beside, 1);
            grid->addLayout(line, row, 0, 1, 2);
        } else {
            grid->addWidget(radio, row, 0, 1, 2);
        }
        if (help)
            grid->addWidget(help, row, 2, Qt::AlignRight);
        ++row;
    };
    // All browse buttons share the same open icon and text and differ only in object name; each
    // caller places its button in column 2.
    const auto browse = [&](const char *name) {
        auto *button = named(
            new QPushButton(QIcon(QStringLiteral(":/toolbar/open.svg")), tr("Browse..."), inner),
            name);
        return button;
    };

    grid->addWidget(named(new QLabel(tr("Publishing method:"), inner), "label_4"), row++, 0, 1, 3);

    m_f.rbPublishToFolder
        = named(new QRadioButton(tr("Publish to folder:"), inner), "rbPublishToFolder");
    m_f.rbPublishToFolder->setChecked(true);
    m_f.lblHelpFolder = helpLabel(inner, "lblHelpFolder", QStringLiteral("publishfolder"));
    auto *index = new QHBoxLayout;
    m_f.label_3 = named(new QLabel(tr("Index file name"), inner), "label_3");
    // index.html is only the preset for a fresh page; a push replaces it with the project's
    // PublishIndex, even when that is empty.
    m_f.edIndexName = named(new QLineEdit(QStringLiteral("index.html"), inner), "edIndexName");
    m_f.edIndexName->setAccessibleName(tr("Index file name"));
    index->addStretch(1);
    index->addWidget(m_f.label_3);
    index->addWidget(m_f.edIndexName, 1);
    method(m_f.rbPublishToFolder, m_f.lblHelpFolder, index);
    m_f.edPublishFolder = named(new QComboBox(inner), "edPublishFolder");
    m_f.edPublishFolder->setEditable(true);
    // The recent folders hold at most MaxRecent entries, and NoInsert keeps typing from adding
    // entries, so only code adds to the list.
    m_f.edPublishFolder->setMaxCount(MaxRecent);
    m_f.edPublishFolder->setInsertPolicy(QComboBox::NoInsert);
    m_f.edPublishFolder->setAccessibleName(tr("Folder"));
    m_f.btnBrowseFolder = browse("btnBrowseFolder");
    grid->addWidget(m_f.edPublishFolder, row, 1);
    grid->addWidget(m_f.btnBrowseFolder, row++, 2);

    m_f.rbPublishToFtp
        = named(new QRadioButton(tr("Publish to FTP server"), inner), "rbPublishToFtp");
    m_f.lblHelpFtp = helpLabel(inner, "lblHelpFtp", QStringLiteral("publish"));
    method(m_f.rbPublishToFtp, m_f.lblHelpFtp);
    auto *ftp = new QHBoxLayout;
    m_f.cbFtp = named(new QComboBox(inner), "cbFtp");
    m_f.cbFtp->setAccessibleName(tr("FTP location"));
    m_f.btnFtpManager = named(new QPushButton(tr("Edit..."), inner), "btnFtpManager");
    m_f.label = named(new QLabel(tr("FTP Folder"), inner), "label");
    m_f.edFtpFolder = named(new QLineEdit(inner), "edFtpFolder");
    m_f.edFtpFolder->setAccessibleName(tr("FTP Folder"));
    ftp->addWidget(m_f.cbFtp, 1);
    ftp->addWidget(m_f.label);
    ftp->addWidget(m_f.edFtpFolder, 1);
    grid->addLayout(ftp, row, 1);
    grid->addWidget(m_f.btnFtpManager, row++, 2);
    m_f.lblFtpNote = named(new QLabel(tr("Write the name of the folder where your gallery will be "
                                         "situated on the server. Notice that you should specify "
                                         "this field, otherwise your gallery will be uploaded into "
                                         "root folder of your server!"),
                               inner),
        "lblFtpNote");
    note(m_f.lblFtpNote);

    m_f.rbPublishToPage = named(new QRadioButton(tr("Insert to page"), inner), "rbPublishToPage");
    m_f.lblHelpPage = helpLabel(inner, "lblHelpPage", QStringLiteral("pageinsert"));
    method(m_f.rbPublishToPage, m_f.lblHelpPage);
    m_f.cbPageInsert = named(new QComboBox(inner), "cbPageInsert");
    m_f.cbPageInsert->setEditable(true);
    m_f.cbPageInsert->setInsertPolicy(QComboBox::NoInsert);
    m_f.cbPageInsert->setAccessibleName(tr("Page"));
    m_f.btnHtmlOpen = browse("btnHtmlOpen");
    grid->addWidget(m_f.cbPageInsert, row, 1);
    grid->addWidget(m_f.btnHtmlOpen, row++, 2);
    m_f.lblOpenHtmlNote
        = named(new QLabel(tr("Open your HTML page. Click inside the page to select "
                              "where you want your gallery to appear, then click "
                              "\"Insert Before\"."),
                    inner),
            "lblOpenHtmlNote");
    note(m_f.lblOpenHtmlNote);

    m_f.rbPublishToWordpress
        = named(new QRadioButton(tr("Wordpress Slider"), inner), "rbPublishToWordpress");
    m_f.lblHelpWordpress = helpLabel(inner, "lblHelpWordpress", QString());
    method(m_f.rbPublishToWordpress, m_f.lblHelpWordpress);
    m_f.cbWordpress = named(new QComboBox(inner), "cbWordpress");
    m_f.cbWordpress->setEditable(true);
    m_f.cbWordpress->setMaxCount(MaxRecent);
    m_f.cbWordpress->setInsertPolicy(QComboBox::NoInsert);
    m_f.cbWordpress->setAccessibleName(tr("Wordpress folder"));
    m_f.btnBrowseWordpress = browse("btnBrowseWordpress");
    grid->addWidget(m_f.cbWordpress, row, 1);
    grid->addWidget(m_f.btnBrowseWordpress, row++, 2);
    m_f.lblWordpress
        = named(new QLabel(tr("To create Wordpress plugin slider select folder where you "
                              "want save it and click \"Publish\" button"),
                    inner),
            "lblWordpress");
    note(m_f.lblWordpress);

    m_f.rbPublishToJoomla
        = named(new QRadioButton(tr("Joomla! module"), inner), "rbPublishToJoomla");
    m_f.lblHelpJoomla = helpLabel(inner, "lblHelpJoomla", QString());
    // The Joomla version radios sit on the method's own line, as the controls beside its radio.
    auto *versionsRow = new QHBoxLayout;
    m_f.rb15 = named(new QRadioButton(tr("Joomla 1.5"), inner), "rb15");
    m_f.rb25 = named(new QRadioButton(tr("Joomla 2.5"), inner), "rb25");
    versionsRow->addWidget(m_f.rb15);
    versionsRow->addWidget(m_f.rb25);
    versionsRow->addStretch(1);
    method(m_f.rbPublishToJoomla, m_f.lblHelpJoomla, versionsRow);
    m_f.edJoomlaFolder = named(new QLineEdit(inner), "edJoomlaFolder");
    m_f.edJoomlaFolder->setAccessibleName(tr("Joomla folder"));
    m_f.btnBrowseJoomla = browse("btnBrowseJoomla");
    grid->addWidget(m_f.edJoomlaFolder, row, 1);
    grid->addWidget(m_f.btnBrowseJoomla, row++, 2);
    m_f.lblJoomlaTooltip = named(new QLabel(tr("To create Gallery module or plugin select folder "
                                               "where you want to save it and click \"Publish\" "
                                               "button."),
                                     inner),
        "lblJoomlaTooltip");
    note(m_f.lblJoomlaTooltip);

    m_f.rbFaceBook = named(new QRadioButton(tr("Share on the web"), inner), "rbFaceBook");
    auto *share = new QHBoxLayout;
    m_f.edShareService = named(new QLineEdit(inner), "edShareService");
    m_f.edShareService->setPlaceholderText(QStringLiteral("https://share.example.org"));
    m_f.edShareService->setAccessibleName(tr("Address of the sharing service"));
    share->addWidget(new QLabel(tr("Service"), inner));
    share->addWidget(m_f.edShareService, 1);
    // Sharing has no help label, so column 2 of its row stays empty.
    method(m_f.rbFaceBook, nullptr, share);
    m_f.lblShareNote = named(new QLabel(tr("The slider is uploaded to this sharing service, which "
                                           "returns its link."),
                                 inner),
        "lblShareNote");
    note(m_f.lblShareNote);

    // The method radios and the Joomla versions share one parent, so each set needs a group.
    auto *methods = new QButtonGroup(this);
    // The six method radios form one exclusive set, so once one is checked, choosing another
    // unchecks it.
    for (QRadioButton *radio : { m_f.rbPublishToFolder, m_f.rbPublishToFtp, m_f.rbPublishToPage,
             m_f.rbPublishToWordpress, m_f.rbPublishToJoomla, m_f.rbFaceBook })
        methods->addButton(radio);
    auto *versions = new QButtonGroup(this);
    versions->addButton(m_f.rb15);
    versions->addButton(m_f.rb25);
    // Checked again now that the groups exist, so a fresh page opens with the folder method and
    // Joomla 1.5 until settings are pushed.
    m_f.rbPublishToFolder->setChecked(true);
    m_f.rb15->setChecked(true);

    auto *bottom = new QHBoxLayout;
    m_f.lblSliderID = named(new QLabel(tr("Slider ID"), inner), "lblSliderID");
    m_f.spbSliderID = named(new QSpinBox(inner), "spbSliderID");
    // Slider numbers run from 1 to 1000, and the spin box clamps anything outside that range, so a
    // pushed 0 shows as 1.
    m_f.spbSliderID->setRange(1, 1000);
    m_f.spbSliderID->setAccessibleName(tr("Slider ID"));
    m_f.cbOpenAfterPublish
        = named(new QCheckBox(tr("Open web-page after publishing"), inner), "cbOpenAfterPublish");
    m_f.cbOpenAfterPublish->setChecked(true);
    bottom->addWidget(m_f.lblSliderID);
    bottom->addWidget(m_f.spbSliderID);
    bottom->addSpacing(20);
    bottom->addWidget(m_f.cbOpenAfterPublish);
    bottom->addStretch(1);
    // Below the methods, outside the scrolled part: it concerns every method.
    bottom->setContentsMargins(9, 4, 9, 0);
    outer->addLayout(bottom);
    // The empty row after the last note takes all spare height, which keeps the methods packed at
    // the top of the scroll area.
    grid->setRowStretch(row, 1);
    // Called last, because it needs every widget above to exist.
    wireEnabling();
}

void PublishPage::wireEnabling()
{
    // Every method's controls follow its own radio; the shared controls follow whichever
    // radio is checked.
    followCheck(this, m_f.rbPublishToFolder,
        { m_f.edPublishFolder, m_f.btnBrowseFolder, m_f.label_3, m_f.edIndexName });
    followCheck(this, m_f.rbPublishToFtp,
        { m_f.label, m_f.edFtpFolder, m_f.lblFtpNote, m_f.cbFtp, m_f.btnFtpManager });
    followCheck(
        this, m_f.rbPublishToPage, { m_f.cbPageInsert, m_f.btnHtmlOpen, m_f.lblOpenHtmlNote });
    followCheck(this, m_f.rbPublishToJoomla,
        { m_f.edJoomlaFolder, m_f.btnBrowseJoomla, m_f.lblJoomlaTooltip, m_f.rb15, m_f.rb25 });
    followCheck(this, m_f.rbPublishToWordpress,
        { m_f.cbWordpress, m_f.btnBrowseWordpress, m_f.lblWordpress });
    followCheck(this, m_f.rbFaceBook, { m_f.edShareService, m_f.lblShareNote });
    // The shared options do not apply to every method. Opening the page afterwards is off for FTP,
    // Joomla and Wordpress, and the slider number is off for page insertion, Wordpress and
    // sharing. For example, Wordpress disables both, while the folder method enables both.
    const auto shared = [this] {
        const bool noOpen = m_f.rbPublishToFtp->isChecked() || m_f.rbPublishToJoomla->isChecked()
            || m_f.rbPublishToWordpress->isChecked();
        const bool noId = m_f.rbPublishToPage->isChecked() || m_f.rbPublishToWordpress->isChecked()
            || m_f.rbFaceBook->isChecked();
        m_f.cbOpenAfterPublish->setEnabled(!noOpen);
        m_f.spbSliderID->setEnabled(!noId);
        m_f.lblSliderID->setEnabled(!noId);
    };
    // A switch toggles two radios, the one left and the one chosen, so this runs twice. Since it
    // only reads which radio is checked now, both runs give the same result.
    for (QRadioButton *radio : { m_f.rbPublishToFolder, m_f.rbPublishToFtp, m_f.rbPublishToPage,
             m_f.rbPublishToJoomla, m_f.rbPublishToWordpress, m_f.rbFaceBook })
        connect(radio, &QRadioButton::toggled, this, shared);
    // Applies the state of the radio checked at construction, as no toggle has happened yet.
    shared();
}

QMap<QString, QVariant> PublishPage::destination() const
{
    // Destinations are kept trimmed and with forward slashes; on Windows, " C:\out " becomes
    // "C:/out".
    const auto folderText
        = [](const QString &text) { return QDir::fromNativeSeparators(text.trimmed()); };
    PublishChoice choice;
    choice.defaultFolder = QDir::fromNativeSeparators(m_defaultFolder);
    // Read for every method, including those whose spin box is disabled.
    choice.sliderNumber = m_f.spbSliderID->value();
    if (m_f.rbPublishToFolder->isChecked()) {
        // Only the index name and the page file are checked for marks; the other methods' fields
        // go through as typed.
        if (isMarkedInvalid(m_f.edIndexName))
            return {};
        choice.type = QStringLiteral("file");
        choice.location = folderText(m_f.edPublishFolder->currentText());
        choice.index = m_f.edIndexName->text().trimmed();
    } else if (m_f.rbPublishToFtp->isChecked()) {
        choice.type = QStringLiteral("ftp");
        // The FTP folder is a path on the server, but it gets the same trimming and slash
        // conversion as a local folder.
        choice.location = folderText(m_f.edFtpFolder->text());
    } else if (m_f.rbPublishToPage->isChecked()) {
        if (isMarkedInvalid(m_f.cbPageInsert))
            return {};
        choice.type = QStringLiteral("page");
        choice.location = folderText(m_f.cbPageInsert->currentText());
    } else if (m_f.rbPublishToJoomla->isChecked()) {
        choice.type = QStringLiteral("joomla");
        choice.location = folderText(m_f.edJoomlaFolder->text());
    } else if (m_f.rbPublishToWordpress->isChecked()) {
        choice.type = QStringLiteral("wordpress");
        choice.location = folderText(m_f.cbWordpress->currentText());
    } else if (m_f.rbFaceBook->isChecked()) {
        // Sharing has no folder, and the service address does not go into this map.
        choice.type = QStringLiteral("facebook");
    } else {
        // With no method checked there is nothing to publish, so the result is empty.
        return {};
    }
    // The common keys come from publishDestination, built from the choice and the settings last
    // pushed into the page.
    SettingsMap out = publishDestination(choice, m_pushed).settings();
    // What only the dialog knows: the saved FTP location and the module's format.
    if (choice.type == QLatin1String("ftp")) {
        // currentIndex is -1 when no location is chosen. The index is stored as it is, but the
        // server address only for a row that exists among the saved locations: with two saved, row
        // 1 stores both keys, while -1 stores only FtpIndex -1.
        const int row = m_f.cbFtp->currentIndex();
        out.insert(Keys::FtpIndex, row);
        if (row >= 0 && row < m_locations->size())
            out.insert(Keys::FtpServer, m_locations->at(row).serverUrl());
    } else if (choice.type == QLatin1String("joomla")) {
        // Anything other than 2.5 being checked is written as 1.5.
        out.insert(Keys::JoomlaType,
            m_f.rb25->isChecked() ? QStringLiteral("2.5") : QStringLiteral("1.5"));
    }
    return out;
}

void PublishPage::declareRows(SettingsForm &form)
{
    // The preview option is a plain check row; everything else on the page is the one custom row
    // over the keys below.
    form.check(Keys::PublishPreview, m_f.cbOpenAfterPublish);
    // These keys are pushed and pulled together because the method decides what they mean.
    // PublishPath, for example, is the local folder for file and Wordpress and the server folder
    // for FTP.
    const QStringList keys { Keys::GallerySuffix, Keys::PublishType, Keys::PublishPath,
        Keys::PublishIndex, Keys::PublishFileName, Keys::FtpIndex, Keys::FtpServer,
        Keys::JoomlaType };
    const auto push = [this](const SettingsMap &s) {
        // Stored before any widget changes, so the next destination() works from these settings.
        m_pushed = s;
        const auto value = [&s](QLatin1String key) { return s.value(key); };
        // An unknown or missing type leaves the radios as they were; only the fields after this
        // chain are updated.
        const QString type = value(Keys::PublishType).toString();
        if (type == QLatin1String("file")) {
            m_f.rbPublishToFolder->setChecked(true);
            // Shown with native separators and converted back by destination(): "C:/out" appears
            // as "C:\out" on Windows.
            m_f.edPublishFolder->setEditText(
                QDir::toNativeSeparators(value(Keys::PublishPath).toString()));
        } else if (type == QLatin1String("ftp")) {
            m_f.rbPublishToFtp->setChecked(true);
            m_f.edFtpFolder->setText(value(Keys::PublishPath).toString());
            // A missing FtpIndex reads as 0. An index past the end of the current FTP choices
            // selects no location rather than a wrong one: 3 with two entries gives -1.
            const int row = value(Keys::FtpIndex).toInt();
            m_f.cbFtp->setCurrentIndex(row < m_f.cbFtp->count() ? row : -1);
        } else if (type == QLatin1String("page")) {
            m_f.rbPublishToPage->setChecked(true);
            // The page file comes from PublishFileName, not from PublishPath.
            m_f.cbPageInsert->setEditText(value(Keys::PublishFileName).toString());
        } else if (type == QLatin1String("joomla")) {
            m_f.rbPublishToJoomla->setChecked(true);
        } else if (type == QLatin1String("wordpress")) {
            m_f.rbPublishToWordpress->setChecked(true);
            m_f.cbWordpress->setEditText(
                QDir::toNativeSeparators(value(Keys::PublishPath).toString()));
        } else if (type == QLatin1String("facebook")) {
            m_f.rbFaceBook->setChecked(true);
        }
        // Filled whatever the type, so switching to Joomla later starts from the project's last
        // path.
        m_f.edJoomlaFolder->setText(value(Keys::PublishPath).toString());
        // Only an exact "1.5" selects 1.5; a missing or other value selects 2.5.
        if (value(Keys::JoomlaType).toString() == QLatin1String("1.5"))
            m_f.rb15->setChecked(true);
        else
            m_f.rb25->setChecked(true);
        // A missing key reads as 0, which the spin box's range shows as 1.
        m_f.spbSliderID->setValue(value(Keys::GallerySuffix).toInt());
        m_f.edIndexName->setText(value(Keys::PublishIndex).toString());
    };
    // A project that was never published gets the destination the page shows.
    form.custom(
        keys, push, [this] { return destination(); }, true);
}

} // namespace Lumarail
