/*
 * Builds the gallery properties dialog from three pages in a stack, switched by an exclusive
 * toolbar action group, and moves values between its widgets and the project. setProjSettings
 * pushes the project's settings into the widgets through m_form; getProjSettings pulls the changed
 * ones back and writes them through m_setter between the begin and end group hooks. problem()
 * checks the entries, marks bad fields and returns the first reason; closing or publishing stops
 * while it reports one. Recent folders, recent pages and FTP locations live in the application
 * QSettings, loaded on the first initialize() and saved by the destructor only after that.
 */
#include "ui/dialogs/propdlg.h"

#include "core/appinfo.h"
#include "core/catalogue.h"
#include "core/gallery.h"
#include "core/publishtype.h"
#include "core/settingkeys.h"
#include "core/utils.h"
#include "htmleditor/pageinsertion.h"
#include "net/facebook.h"
#include "ui/controllers/sharepublisher.h"
#include "ui/dialogs/pagebuilding.h"
#include "ui/ftpmanager.h"
#include "ui/prompter.h"
#include "ui/widgets/fontchooser.h"
#include "ui/widgets/qlabelex.h"
#include "ui/widgets/skinlist.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <climits>

namespace Lumarail {

namespace {

// Moves text to the top of the box after removing every entry equal to it under cs, so duplicates
// never build up; a max of 0 or less means no cap. E.g. max 3 with a, b, c and text b: b is
// removed (a, c), then inserted first, giving b, a, c.
void insertRecent(QComboBox *box, const QString &text, int max, Qt::CaseSensitivity cs)
{
    // An empty entry would end the list when it is read back, losing the rest.
    if (text.trimmed().isEmpty())
        return;
    // Walks from the end so that removing an item does not shift the indices still to visit.
    for (int i = box->count() - 1; i >= 0; --i) {
        if (box->itemText(i).compare(text, cs) == 0)
            box->removeItem(i);
    }
    // A full box would not take the new item: drop the oldest first.
    if (max > 0 && box->count() >= max)
        box->removeItem(box->count() - 1);
    box->insertItem(0, text);
    // Trims any surplus left when the box already held more than max before this call.
    while (max > 0 && box->count() > max)
        box->removeItem(box->count() - 1);
    box->setCurrentIndex(0);
}

// Appends the values under keys 0, 1, 2 and so on in stored order, stopping at the first missing
// or empty value or once the box holds MaxRecent items.
void readRecent(QSettings &settings, const QString &group, QComboBox *box)
{
    settings.beginGroup(group);
    for (int i = 0; i < PropDlg::MaxRecent && box->count() < PropDlg::MaxRecent; ++i) {
        const QString value = settings.value(QString::number(i)).toString();
        if (value.isEmpty())
            break;
        box->addItem(value);
    }
    settings.endGroup();
}

// The group is removed first so that keys beyond the new count, left from a longer list, are not
// read back later; then at most MaxRecent items go under keys from 0 up.
void writeRecent(QSettings &settings, const QString &group, const QComboBox *box)
{
    settings.remove(group);
    settings.beginGroup(group);
    for (int i = 0; i < qMin(box->count(), PropDlg::MaxRecent); ++i)
        settings.setValue(QString::number(i), box->itemText(i));
    settings.endGroup();
}

} // namespace

// An x of INT_MAX in m_savedPos means no position is remembered yet; m_prompter uses the owned
// prompter until setPrompter swaps it.
PropDlg::PropDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_savedPos(INT_MAX, INT_MAX)
    , m_ownPrompter(std::make_unique<Prompter>())
    , m_prompter(m_ownPrompter.get())
{
    setObjectName(QStringLiteral("PropDlgClass"));
    // Child widgets inherit this locale, so number display and parsing do not follow the system's.
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // Writes one setting to the open project: a null value removes the key, marking the project
    // modified only if something was actually removed, and any other value goes through
    // setProperty. Does nothing while no project is set.
    m_setter = [this](const QString &key, const QVariant &value) {
        if (!m_project)
            return;
        if (value.isNull()) {
            if (m_project->settings().remove(key) > 0)
                m_project->setModified(true);
        } else {
            m_project->setProperty(key, value);
        }
    };

    auto *top = new QVBoxLayout(this);
    top->setSpacing(0);
    toolBar = named(new QToolBar(this), "toolBar");
    toolBar->setIconSize(QSize(48, 48));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    top->addWidget(toolBar);

    stackedWidget = named(new QStackedWidget(this), "stackedWidget");
    // Each page is handed this dialog as the fields it builds into, so the widget pointers used in
    // this file are set by the page constructors.
    m_general = named(new GeneralPage(*this), "stackedWidgetPage1");
    m_images = named(new ImagesPage(*this), "stackedWidgetPage3");
    m_publish = named(new PublishPage(*this, &m_ftpLocations), "stackedWidgetPage4");
    stackedWidget->addWidget(m_general);
    stackedWidget->addWidget(m_images);
    stackedWidget->addWidget(m_publish);
    // Each page registers its rows with m_form, which push and pull later use to move values
    // between widgets and settings.
    m_general->declareRows(m_form);
    m_images->declareRows(m_form);
    m_publish->declareRows(m_form);
    top->addWidget(stackedWidget, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnPublish = named(
        new QPushButton(QIcon(QStringLiteral(":/toolbar/publish.svg")), tr("Publish"), this),
        "btnPublish");
    btnPublish->setIconSize(QSize(24, 24));
    btnPublish->setDefault(true);
    btnClose
        = named(new QPushButton(QIcon(QStringLiteral(":/toolbar/save.svg")), tr("Apply"), this),
            "btnClose");
    btnClose->setIconSize(QSize(24, 24));
    buttons->addWidget(btnPublish);
    buttons->addWidget(btnClose);
    buttons->addSpacing(style()->pixelMetric(QStyle::PM_LayoutRightMargin));
    top->addSpacing(6);
    top->addLayout(buttons);

    auto *group = new QActionGroup(this);
    group->setExclusive(true);
    // The captured page index must match the order of addWidget above: 0 general, 1 images, 2
    // publish.
    const auto addPage = [&](QAction *&action, const char *name, const char *icon, int page) {
        action = new QAction(QIcon(QString::fromLatin1(icon)), QString(), this);
        action->setObjectName(QLatin1String(name));
        action->setCheckable(true);
        group->addAction(action);
        toolBar->addAction(action);
        connect(action, &QAction::triggered, this,
            [this, page] { stackedWidget->setCurrentIndex(page); });
    };
    addPage(actGeneral, "actGeneral", ":/toolbar/info.svg", 0);
    addPage(actImages, "actImages", ":/toolbar/skins.svg", 1);
    addPage(actPublish, "actPublish", ":/toolbar/publish.svg", 2);

    // Written to both folder boxes now so they are not blank before the recent lists load;
    // loadAppSettings writes it again when a list comes back empty.
    m_defaultFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
        + QDir::separator() + appName();
    m_publish->setDefaultFolder(m_defaultFolder);
    edPublishFolder->setEditText(QDir::toNativeSeparators(m_defaultFolder));
    cbWordpress->setEditText(QDir::toNativeSeparators(m_defaultFolder));

    // Runs after every widget exists, since it connects to them and sets their texts.
    wireActions();
    retranslateUi();
    resize(720, 720);
}

// Saves only after initialize() has loaded the settings; otherwise writeRecent would replace the
// stored lists with empty boxes.
PropDlg::~PropDlg()
{
    if (m_initialized)
        saveAppSettings();
}

// Starts in the documents folder when start is empty; returns an empty string on cancel, otherwise
// the folder with native separators.
QString PropDlg::selectFolder(const QString &start)
{
    const QString from = start.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QDir::separator()
        : start;
    const QString answer = m_prompter->folder(this, tr("Browse for folder"), from);
    return answer.isEmpty() ? QString() : QDir::toNativeSeparators(answer);
}

QString PropDlg::selectPublishFolder()
{
    const QString folder = selectFolder(edPublishFolder->currentText());
    if (!folder.isEmpty())
        edPublishFolder->setEditText(folder);
    return folder;
}

QString PropDlg::selectWordpressFolder()
{
    const QString folder = selectFolder(cbWordpress->currentText());
    if (!folder.isEmpty())
        cbWordpress->setEditText(folder);
    return folder;
}

QString PropDlg::slotJoomlaFolder()
{
    const QString folder = selectFolder(edJoomlaFolder->text());
    if (!folder.isEmpty())
        edJoomlaFolder->setText(folder);
    return folder;
}

// The typed path is the starting point; a cancelled dialog leaves the box as it was.
void PropDlg::slotOpenHtml()
{
    const QString text = cbPageInsert->currentText().trimmed();
    const QString start = text.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QDir::separator()
        : text;
    const QString file = m_prompter->openFile(
        this, tr("Select one html page to open"), start, tr("HTML (*.html *.htm)"));
    if (!file.isEmpty())
        cbPageInsert->setEditText(file);
}

void PropDlg::slotSelectSoundFile()
{
    const QString text = edSoundFileName->text().trimmed();
    const QString start = text.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QDir::separator()
        : text;
    const QString file
        = m_prompter->openFile(this, tr("Select one audio file"), start, tr("Audio (*.mp3)"));
    if (!file.isEmpty())
        edSoundFileName->setText(file);
}

// Rebuilds the names from m_ftpLocations with signals blocked, then reselects the old text by
// exact, case-sensitive match; if that location was removed, findText gives -1 and the box ends
// with nothing selected.
void PropDlg::updateFtpList()
{
    const QString current = cbFtp->currentText();
    const QSignalBlocker blocker(cbFtp);
    cbFtp->clear();
    for (const FtpLocation &location : qAsConst(m_ftpLocations))
        cbFtp->addItem(location.name);
    cbFtp->setCurrentIndex(cbFtp->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Made on first use and kept; it edits m_ftpLocations through the pointer, so the names are
// rebuilt after its modal run.
void PropDlg::showFtpManager()
{
    if (!m_ftpManager) {
        m_ftpManager = new FtpManager(this);
        m_ftpManager->setLocations(&m_ftpLocations);
    }
    m_ftpManager->exec();
    updateFtpList();
}

// Any page other than 0 or 1 checks the Publish action.
void PropDlg::showError(const QString &text, int page, QWidget *focus)
{
    m_prompter->inform(this, text);
    if (page == 0)
        actGeneral->setChecked(true);
    else if (page == 1)
        actImages->setChecked(true);
    else
        actPublish->setChecked(true);
    stackedWidget->setCurrentIndex(page);
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

// Each box is cleared first because readRecent appends and caps by the box's own count.
void PropDlg::loadAppSettings()
{
    QSettings settings;
    m_ftpLocations = readFtpLocations(settings);
    edPublishFolder->clear();
    readRecent(settings, QStringLiteral("RecentPublish"), edPublishFolder);
    cbPageInsert->clear();
    readRecent(settings, QStringLiteral("RecentPageInsert"), cbPageInsert);
    cbWordpress->clear();
    readRecent(settings, QStringLiteral("RecentPublishWordpress"), cbWordpress);
    if (edPublishFolder->count() == 0)
        edPublishFolder->setEditText(QDir::toNativeSeparators(m_defaultFolder));
    if (cbWordpress->count() == 0)
        cbWordpress->setEditText(QDir::toNativeSeparators(m_defaultFolder));
}

void PropDlg::saveAppSettings() const
{
    QSettings settings;
    writeFtpLocations(settings, m_ftpLocations);
    writeRecent(settings, QStringLiteral("RecentPublish"), edPublishFolder);
    writeRecent(settings, QStringLiteral("RecentPageInsert"), cbPageInsert);
    writeRecent(settings, QStringLiteral("RecentPublishWordpress"), cbWordpress);
}

void PropDlg::updateWindowTitle()
{
    setWindowTitle(m_type == Publish ? tr("Publish gallery") : tr("Gallery properties"));
}

void PropDlg::setGroupHooks(std::function<void(const QString &)> begin, std::function<void()> end)
{
    m_beginGroup = std::move(begin);
    m_endGroup = std::move(end);
}

void PropDlg::setPrompter(Prompter *prompter)
{
    m_prompter = prompter ? prompter : m_ownPrompter.get();
}

// A FontChooser fills itself; any other combo box is refilled from the catalogue with signals
// blocked, so clearing it sends no selection changes.
void PropDlg::loadFonts(QComboBox *box)
{
    if (auto *fonts = qobject_cast<FontChooser *>(box)) {
        fonts->fill();
        return;
    }
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItems(Catalogue::fontNames(Catalogue::readFonts()));
}

// Shown on every page in publish mode, otherwise only while the Publish page (index 2) is current.
void PropDlg::setPublishButtonVisible()
{
    btnPublish->setVisible(m_type == Publish || stackedWidget->currentIndex() == 2);
}

void PropDlg::pageChanged(int page)
{
    // The toolbar follows pages made current from code too (a message sending the user to a
    // field on another page).
    QAction *const actions[] = { actGeneral, actImages, actPublish };
    if (page >= 0 && page < 3 && actions[page])
        actions[page]->setChecked(true);
    setPublishButtonVisible();
}

// Runs every check in a fixed order and passes each field to markInvalid with its reason, or an
// empty one when it passes. Fields whose option is off, or which are empty, get an empty reason.
// The first failing field in this order and its reason are returned, with *field set when given;
// an empty string means all passed.
QString PropDlg::problem(QWidget **field)
{
    QString first;
    QWidget *firstField = nullptr;
    const auto check = [&](QWidget *widget, const QString &reason) {
        markInvalid(widget, reason);
        if (!reason.isEmpty() && !firstField) {
            first = reason;
            firstField = widget;
        }
    };

    QString reason;
    const QString index = edIndexName->text().trimmed();
    if (rbPublishToFolder->isChecked() && !index.isEmpty()
        && !PublishType::isValidPublishIndex(index))
        reason = tr("The page name must be a plain file name ending in .html or .htm, made of "
                    "letters, digits, spaces, \"_\", \"-\" and \".\".");
    check(edIndexName, reason);

    reason.clear();
    const QString page = cbPageInsert->currentText().trimmed();
    if (rbPublishToPage->isChecked() && !page.isEmpty())
        reason = PageInsertion::pageNameProblem(page);
    check(cbPageInsert, reason);

    const QString colourReason
        = tr("Enter a colour such as #3366cc, 3366cc, rgb(51, 102, 204) or a colour name.");
    reason.clear();
    if (cbImageColor->isChecked() && !acceptableColour(colourText(edImageColor->text())))
        reason = colourReason;
    check(edImageColor, reason);

    reason.clear();
    const QString skinColour = colourText(edTemplateColor->text());
    if (!skinColour.isEmpty() && !acceptableColour(skinColour))
        reason = colourReason;
    check(edTemplateColor, reason);

    reason.clear();
    if (!cbPageColorDefault->isChecked()
        && !colorFromString(edPageColor->text().trimmed()).isValid())
        reason = colourReason;
    check(edPageColor, reason);

    reason.clear();
    const QString sound = edSoundFileName->text().trimmed();
    // isAudioFile writes its reason through the pointer; its return value is not used here.
    if (cbSound->isChecked() && !sound.isEmpty())
        PublishType::isAudioFile(sound, &reason);
    check(edSoundFileName, reason);

    reason.clear();
    const QString service = edShareService->text().trimmed();
    if (rbFaceBook->isChecked() && !service.isEmpty())
        reason = FaceBook::checkService(QUrl(service, QUrl::StrictMode));
    check(edShareService, reason);

    if (field)
        *field = firstField;
    return first;
}

void PropDlg::wireActions()
{
    connect(stackedWidget, &QStackedWidget::currentChanged, this, &PropDlg::pageChanged);
    connect(btnBrowseFolder, &QPushButton::clicked, this, &PropDlg::selectPublishFolder);
    connect(btnBrowseWordpress, &QPushButton::clicked, this, &PropDlg::selectWordpressFolder);
    connect(btnBrowseJoomla, &QPushButton::clicked, this, &PropDlg::slotJoomlaFolder);
    connect(btnHtmlOpen, &QPushButton::clicked, this, &PropDlg::slotOpenHtml);
    connect(btnSelectSoundFile, &QPushButton::clicked, this, &PropDlg::slotSelectSoundFile);
    connect(btnFtpManager, &QPushButton::clicked, this, &PropDlg::showFtpManager);
    connect(btnPublish, &QPushButton::clicked, this, &PropDlg::publishGallery);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    // Bad entries are marked as they are typed, not only when the dialog closes.
    const auto recheck = [this] {
        if (!m_pushing)
            problem();
    };
    for (QLineEdit *edit : { edIndexName, edImageColor, edTemplateColor, edPageColor,
             edSoundFileName, edShareService })
        connect(edit, &QLineEdit::textChanged, this, recheck);
    connect(cbPageInsert, &QComboBox::editTextChanged, this, recheck);
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *> { cbImageColor,
             cbPageColorDefault, cbSound, rbPublishToFolder, rbPublishToPage, rbFaceBook })
        connect(button, &QAbstractButton::toggled, this, recheck);
}

void PropDlg::retranslateUi()
{
    actGeneral->setText(tr("General"));
    actImages->setText(tr("Images"));
    actPublish->setText(tr("Publish"));
    for (QLabel *help : { lblHelpFolder, lblHelpFtp, lblHelpPage, lblHelpWordpress, lblHelpJoomla })
        help->setText(substLink(help->text()));
}

void PropDlg::setColourChooser(ColourChooser chooser)
{
    for (ColorField *field : { imageColour, templateColour, pageColour })
        field->setChooser(chooser);
}

void PropDlg::pageColorChanged()
{
    pageColour->repaint();
}

// The presets followed by Custom size, which is therefore always the last item.
QStringList PropDlg::thumbItems()
{
    return GeneralPage::thumbPresets() << tr("Custom size");
}

// App settings load only on the first call; skins, fonts and the FTP names are refreshed on every
// call.
void PropDlg::initialize()
{
    if (!m_initialized) {
        loadAppSettings();
        m_initialized = true;
    }
    m_images->refresh();
    updateFtpList();
}

// A null project is ignored and leaves the dialog as it was; the third argument is unused.
void PropDlg::open(Gallery *project, PropDlgType type, int)
{
    if (!project)
        return;
    m_project = project;
    m_type = type;
    setProjSettings();
    updateWindowTitle();
    if (type == Publish) {
        actPublish->setChecked(true);
        stackedWidget->setCurrentIndex(2);
    } else {
        actGeneral->setChecked(true);
        stackedWidget->setCurrentIndex(0);
    }
    setPublishButtonVisible();
    if (type == Publish)
        btnPublish->setFocus();
    // Restores the position stored at the last accepted close.
    if (m_savedPos.x() != INT_MAX && m_savedPos != pos())
        move(m_savedPos);
    // Window-modal blocks only the parent window, and show() returns at once, unlike exec().
    setWindowModality(Qt::WindowModal);
    show();
    if (type == Publish)
        btnPublish->setFocus();
}

// Uses the last page that contains the field, and page 0 when none does.
void PropDlg::showProblemAt(const QString &reason, QWidget *field)
{
    int page = 0;
    for (int i = 0; i < stackedWidget->count(); ++i) {
        if (stackedWidget->widget(i)->isAncestorOf(field))
            page = i;
    }
    showError(reason, page, field);
}

// An accepted close stores the position and calls reject(), so a plain close ends with the
// Rejected result, while publishGallery ends with done(2).
void PropDlg::closeEvent(QCloseEvent *event)
{
    if (!getProjSettings()) {
        // Closing would drop what the user typed without a word: say why and stay.
        QWidget *field = nullptr;
        const QString reason = problem(&field);
        event->ignore();
        if (field)
            showProblemAt(reason, field);
        return;
    }
    m_savedPos = pos();
    event->accept();
    reject();
}

// Returns true when no project is set. Otherwise m_form.pull lists the changed keys and values;
// m_changeFlags is reset so it describes only this pull, and each key adds ImagesChanged or
// SettingsChanged, e.g. one image key and one other key give both flags. All changes go through
// m_setter between the group hooks. The pull and write happen whatever problem() reports; only the
// final check decides the result.
bool PropDlg::getProjSettings()
{
    if (!m_project)
        return true;
    problem();
    const QList<QPair<QString, QVariant>> changes = m_form.pull(m_project->settings());
    m_changeFlags = 0;
    const QStringList imageKeys = Gallery::imageAffectingKeys();
    for (const auto &change : changes)
        m_changeFlags |= imageKeys.contains(change.first) ? ImagesChanged : SettingsChanged;
    if (!changes.isEmpty()) {
        if (m_beginGroup)
            m_beginGroup(tr("Change properties"));
        for (const auto &change : changes)
            m_setter(change.first, change.second);
        if (m_endGroup)
            m_endGroup();
    }
    storeAppState();
    return problem().isEmpty();
}

// m_pushing covers only the push, so the recheck slots stay quiet; a single problem() then marks
// the loaded values before settle() runs.
void PropDlg::setProjSettings()
{
    if (!m_project)
        return;
    m_pushing = true;
    m_form.push(m_project->settings());
    edShareService->setText(SharePublisher::storedService());
    m_pushing = false;
    problem();
    m_form.settle();
}

// Stored only while Facebook is chosen and the field is not marked invalid, so a rejected address
// never replaces the stored one.
void PropDlg::storeAppState()
{
    if (rbFaceBook->isChecked() && !isMarkedInvalid(edShareService))
        SharePublisher::storeService(edShareService->text());
}

// The publish folder goes first with native separators and a case-sensitive duplicate check. The
// Wordpress folder is added only when no entry matches it ignoring case (MatchFixedString), so an
// existing entry keeps its place. The page box gets max 0, no cap here, though writeRecent stores
// at most MaxRecent.
void PropDlg::rememberRecent()
{
    const QString folder = QDir::toNativeSeparators(edPublishFolder->currentText());
    insertRecent(edPublishFolder, folder, MaxRecent, Qt::CaseSensitive);
    const QString wordpress = cbWordpress->currentText();
    if (cbWordpress->findText(wordpress, Qt::MatchFixedString) < 0)
        insertRecent(cbWordpress, wordpress, MaxRecent, Qt::CaseInsensitive);
    insertRecent(cbPageInsert, cbPageInsert->currentText(), 0, Qt::CaseSensitive);
}

// Applies the settings, then stops at the first invalid field. The file, joomla and wordpress
// types need a folder: if the path setting is empty, the matching browser opens and a cancel ends
// the publish. A missing image template sends the user to the skin list on the Images page;
// success records the recent entries and ends with result 2.
void PropDlg::publishGallery()
{
    getProjSettings();
    QWidget *field = nullptr;
    const QString reason = problem(&field);
    if (!reason.isEmpty()) {
        showProblemAt(reason, field);
        return;
    }
    const QString type
        = m_project ? m_project->getProperty(Keys::PublishType).toString() : QString();
    const bool needsFolder = type == QLatin1String("file") || type == QLatin1String("joomla")
        || type == QLatin1String("wordpress");
    if (needsFolder && m_project->getProperty(Keys::PublishPath).toString().isEmpty()) {
        QString folder;
        if (type == QLatin1String("file"))
            folder = selectPublishFolder();
        else if (type == QLatin1String("joomla"))
            folder = slotJoomlaFolder();
        else
            folder = selectWordpressFolder();
        if (folder.isEmpty())
            return;
        // The browser only fills the widget; this second pull copies the chosen folder into the
        // project before the template check.
        getProjSettings();
    }
    if (m_project && !m_project->settings().contains(Keys::ImageTemplate)) {
        showError(tr("Select template for images"), 1, lvImageTmpl);
        return;
    }
    rememberRecent();
    done(2);
}

} // namespace Lumarail
