#include "ui/dialogs/propdlg.h"

#include "core/appinfo.h"
#include "core/catalogue.h"
#include "core/gallery.h"
#include "core/publishtype.h"
#include "core/utils.h"
#include "htmleditor/pageinsertion.h"
#include "net/facebook.h"
#include "ui/controllers/sharepublisher.h"
#include "ui/ftpmanager.h"
#include "ui/prompter.h"
#include "ui/widgets/qlabelex.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMovie>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <climits>

namespace Lumarail {

namespace {

enum SkinRole { TemplateRole = Qt::UserRole, NameRole, FontRole };

const char *const kInvalid = "invalid";

const QStringList &imageKeys()
{
    static const QStringList keys { QStringLiteral("ImageWidth"), QStringLiteral("ImageHeight"),
        QStringLiteral("ImageAspectRatio"), QStringLiteral("ImageShrink2"),
        QStringLiteral("ImageStretch") };
    return keys;
}

void setColor(QWidget *widget, const QColor &colour)
{
    Q_ASSERT(widget);
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(colour, Qt::SolidPattern));
    widget->setPalette(palette);
}

QLabelEx *makeColourBox(QWidget *parent, const QString &name, const QString &accessible)
{
    auto *box = new QLabelEx(parent);
    box->setObjectName(name);
    // Wider than high, so a white swatch does not pass for a check box.
    box->setFixedSize(28, 16);
    box->setFrameShape(QFrame::Box);
    box->setAutoFillBackground(true);
    box->setCursor(Qt::PointingHandCursor);
    box->setAccessibleName(accessible);
    box->setToolTip(QCoreApplication::translate("PropDlg", "Choose a colour"));
    return box;
}

template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel *helpLabel(QWidget *parent, const char *name, const QString &fragment)
{
    auto *label = named(new QLabel(parent), name);
    QString link = QStringLiteral("https://%1/help/?utm_source=lumarail_%os%&utm_medium=program"
                                  "&utm_campaign=%reg%_%ver%")
                       .arg(organisationName());
    if (!fragment.isEmpty())
        link += QLatin1Char('#') + fragment;
    label->setText(QStringLiteral("<a href=\"%1\"><img src=\":/toolbar/help.svg\" width=\"16\" "
                                  "height=\"16\"></a>")
                       .arg(link));
    label->setTextFormat(Qt::RichText);
    label->setOpenExternalLinks(true);
    label->setCursor(Qt::PointingHandCursor);
    label->setToolTip(QCoreApplication::translate("PropDlg", "Help and tutorial"));
    label->setAccessibleName(QCoreApplication::translate("PropDlg", "Help and tutorial"));
    return label;
}

// A colour as typed: six or three hexadecimal digits may come without their "#".
QString colourText(const QString &text)
{
    const QString t = text.trimmed();
    static const QRegularExpression bareHex(QStringLiteral("^([0-9a-fA-F]{3}|[0-9a-fA-F]{6})$"));
    return bareHex.match(t).hasMatch() ? QLatin1Char('#') + t : t;
}

// What may go into a style sheet where a colour goes, and is a colour at all.
bool acceptableColour(const QString &text)
{
    return PublishType::isValidColour(text)
        && (text.startsWith(QLatin1String("rgb")) || QColor::isValidColor(text));
}

void insertRecent(QComboBox *box, const QString &text, int max, Qt::CaseSensitivity cs)
{
    // An empty entry would end the list when it is read back, losing the rest.
    if (text.trimmed().isEmpty())
        return;
    for (int i = box->count() - 1; i >= 0; --i) {
        if (box->itemText(i).compare(text, cs) == 0)
            box->removeItem(i);
    }
    // A full box would not take the new item: drop the oldest first.
    if (max > 0 && box->count() >= max)
        box->removeItem(box->count() - 1);
    box->insertItem(0, text);
    while (max > 0 && box->count() > max)
        box->removeItem(box->count() - 1);
    box->setCurrentIndex(0);
}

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

void writeRecent(QSettings &settings, const QString &group, const QComboBox *box)
{
    settings.remove(group);
    settings.beginGroup(group);
    for (int i = 0; i < qMin(box->count(), PropDlg::MaxRecent); ++i)
        settings.setValue(QString::number(i), box->itemText(i));
    settings.endGroup();
}

// The two numbers of a "WxH" item; "?" reads as 0.
QPair<int, int> sizeOf(const QString &text)
{
    const int x = text.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive);
    if (x < 0)
        return { 0, 0 };
    return { text.left(x).toInt(), text.mid(x + 1).toInt() };
}

} // namespace

void markInvalid(QWidget *field, const QString &reason)
{
    const bool invalid = !reason.isEmpty();
    if (field->property(kInvalid).toBool() == invalid && field->toolTip() == reason)
        return;
    field->setProperty(kInvalid, invalid);
    const QString kind = QString::fromLatin1(field->metaObject()->className());
    field->setStyleSheet(
        invalid ? QStringLiteral("%1 { border: 2px solid #c0392b; }").arg(kind) : QString());
    field->setToolTip(reason);
    field->setAccessibleDescription(reason);
}

QColor colorFromString(const QString &text)
{
    QColor colour;
    if (!text.startsWith(QLatin1Char('#')))
        colour.setNamedColor(QLatin1Char('#') + text);
    if (!colour.isValid())
        colour.setNamedColor(text);
    return colour;
}

PropDlg::PropDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_savedPos(INT_MAX, INT_MAX)
    , m_ownPrompter(std::make_unique<Prompter>())
    , m_prompter(m_ownPrompter.get())
{
    setObjectName(QStringLiteral("PropDlgClass"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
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
    m_colourChooser = [](QWidget *parent, const QColor &current) {
        return QColorDialog::getColor(current, parent);
    };

    auto *top = new QVBoxLayout(this);
    top->setSpacing(0);
    toolBar = named(new QToolBar(this), "toolBar");
    toolBar->setIconSize(QSize(48, 48));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    top->addWidget(toolBar);

    stackedWidget = named(new QStackedWidget(this), "stackedWidget");
    auto *general = named(new QWidget, "stackedWidgetPage1");
    auto *images = named(new QWidget, "stackedWidgetPage3");
    auto *publish = named(new QWidget, "stackedWidgetPage4");
    buildGeneralPage(general);
    buildImagesPage(images);
    buildPublishPage(publish);
    stackedWidget->addWidget(general);
    stackedWidget->addWidget(images);
    stackedWidget->addWidget(publish);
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

    m_defaultFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
        + QDir::separator() + appName();
    edPublishFolder->setEditText(QDir::toNativeSeparators(m_defaultFolder));
    cbWordpress->setEditText(QDir::toNativeSeparators(m_defaultFolder));

    lblPreview->hide();
    scanEffects();

    gbWatermark->hide();
    cbWmk->setEnabled(true);
    cbWmk->setChecked(false);

    wireEnabling();
    retranslateUi();
    resize(720, 720);
}

PropDlg::~PropDlg()
{
    if (m_initialized)
        saveAppSettings();
}

void PropDlg::buildGeneralPage(QWidget *page)
{
    auto *layout = new QGridLayout(page);

    auto *behaviour = new QVBoxLayout;
    cbFullWidth = named(new QCheckBox(tr("Full width slider"), page), "cbFullWidth");
    cbShowHover = named(new QCheckBox(tr("Show Controls on hover"), page), "cbShowHover");
    cbUseControls = named(new QCheckBox(tr("Show Prev/Next buttons"), page), "cbUseControls");
    cbPausePlay = named(new QCheckBox(tr("Show Pause/Play button"), page), "cbPausePlay");
    cbUseCaptions = named(new QCheckBox(tr("Show descriptions"), page), "cbUseCaptions");
    for (QCheckBox *box : { cbFullWidth, cbShowHover, cbUseControls, cbPausePlay, cbUseCaptions })
        behaviour->addWidget(box);
    grDescriptionPos = named(new QGroupBox(tr("Description position"), page), "grDescriptionPos");
    auto *positions = new QGridLayout(grDescriptionPos);
    rbTopLeft = named(new QRadioButton(tr("Top left"), grDescriptionPos), "rbTopLeft");
    rbTopRight = named(new QRadioButton(tr("Top right"), grDescriptionPos), "rbTopRight");
    rbCenter = named(new QRadioButton(tr("Centre"), grDescriptionPos), "rbCenter");
    rbBottomLeft = named(new QRadioButton(tr("Bottom left"), grDescriptionPos), "rbBottomLeft");
    rbBottomRight = named(new QRadioButton(tr("Bottom right"), grDescriptionPos), "rbBottomRight");
    positions->addWidget(rbTopLeft, 0, 0);
    positions->addWidget(rbTopRight, 0, 2);
    positions->addWidget(rbCenter, 1, 1);
    positions->addWidget(rbBottomLeft, 2, 0);
    positions->addWidget(rbBottomRight, 2, 2);
    behaviour->addWidget(grDescriptionPos);
    cbNoFrame = named(new QCheckBox(tr("Remove frame and shadow"), page), "cbNoFrame");
    behaviour->addWidget(cbNoFrame);
    behaviour->addStretch(1);
    layout->addLayout(behaviour, 0, 0);

    auto *right = new QVBoxLayout;
    gbNav = named(new QGroupBox(tr("Show bullet navigation"), page), "gbNav");
    gbNav->setCheckable(true);
    auto *nav = new QHBoxLayout(gbNav);
    cbBullPosition = named(new QComboBox(gbNav), "cbBullPosition");
    cbBullPosition->addItems({ tr("Top"), tr("Bottom") });
    cbBullPosition->setAccessibleName(tr("Bullet position"));
    cbTooltips = named(new QCheckBox(tr("Thumbnail preview"), gbNav), "cbTooltips");
    nav->addWidget(cbBullPosition);
    nav->addWidget(cbTooltips);
    nav->addStretch(1);
    right->addWidget(gbNav);

    gbSize = named(new QGroupBox(tr("Thumbnails size"), page), "gbSize");
    gbSize->setMinimumHeight(79);
    auto *size = new QHBoxLayout(gbSize);
    cbThumbRes = named(new QComboBox(gbSize), "cbThumbRes");
    cbThumbRes->setToolTip(
        tr("? - value will be calculated automatically according to aspect ratio"));
    cbThumbRes->setAccessibleName(tr("Thumbnails size"));
    cbThumbRes->addItems(thumbItems());
    edThumbWidth = named(new QSpinBox(gbSize), "edThumbWidth");
    edThumbHeight = named(new QSpinBox(gbSize), "edThumbHeight");
    for (QSpinBox *box : { edThumbWidth, edThumbHeight })
        box->setToolTip(tr("0 - value will be calculated automatically according to aspect ratio"));
    edThumbWidth->setRange(0, 150);
    edThumbWidth->setSingleStep(5);
    edThumbWidth->setAccessibleName(tr("Thumbnail width"));
    edThumbHeight->setRange(0, 99);
    edThumbHeight->setAccessibleName(tr("Thumbnail height"));
    size->addWidget(cbThumbRes);
    size->addWidget(edThumbWidth);
    size->addWidget(named(new QLabel(QStringLiteral("x"), gbSize), "label_7"));
    size->addWidget(edThumbHeight);
    size->addStretch(1);
    right->addWidget(gbSize);

    auto *form = new QFormLayout;
    edGalleryName = named(new QLineEdit(page), "edGalleryName");
    form->addRow(named(new QLabel(tr("Slider title"), page), "label_2"), edGalleryName);
    right->addLayout(form);
    cbAutoPlay = named(new QCheckBox(tr("Auto play Slide Show"), page), "cbAutoPlay");
    cbAutoPlay->setChecked(true);
    cbOneLoop = named(new QCheckBox(tr("Stop slideshow after one loop"), page), "cbOneLoop");
    right->addWidget(cbAutoPlay);
    right->addWidget(cbOneLoop);

    auto *pageColour = new QHBoxLayout;
    cbPageColorDefault
        = named(new QCheckBox(tr("Use default page color"), page), "cbPageColorDefault");
    lblPageColor = makeColourBox(page, QStringLiteral("lblPageColor"), tr("Page colour"));
    edPageColor = named(new QLineEdit(page), "edPageColor");
    edPageColor->setMaxLength(11);
    edPageColor->setMaximumWidth(90);
    edPageColor->setAccessibleName(tr("Page colour"));
    pageColour->addWidget(cbPageColorDefault);
    pageColour->addStretch(1);
    pageColour->addWidget(lblPageColor);
    pageColour->addWidget(named(new QLabel(tr("Hex"), page), "label_18"));
    pageColour->addWidget(edPageColor);
    right->addLayout(pageColour);

    auto *templateColour = new QHBoxLayout;
    lblTemplateColor
        = makeColourBox(page, QStringLiteral("lblTemplateColor"), tr("Template colour"));
    edTemplateColor = named(new QLineEdit(page), "edTemplateColor");
    edTemplateColor->setMaxLength(11);
    edTemplateColor->setMaximumWidth(90);
    edTemplateColor->setAccessibleName(tr("Template colour"));
    templateColour->addWidget(named(new QLabel(tr("Template color"), page), "label_9"));
    templateColour->addStretch(1);
    templateColour->addWidget(lblTemplateColor);
    templateColour->addWidget(named(new QLabel(tr("Hex"), page), "label_8"));
    templateColour->addWidget(edTemplateColor);
    right->addLayout(templateColour);
    right->addStretch(1);
    layout->addLayout(right, 0, 1);

    auto *sound = new QHBoxLayout;
    cbSound = named(new QCheckBox(tr("Play audio file"), page), "cbSound");
    cbSound->setMinimumWidth(100);
    edSoundFileName = named(new QLineEdit(page), "edSoundFileName");
    edSoundFileName->setAccessibleName(tr("Audio file"));
    edSoundFileName->setEnabled(false);
    btnSelectSoundFile = named(new QPushButton(QStringLiteral("..."), page), "btnSelectSoundFile");
    btnSelectSoundFile->setAccessibleName(tr("Choose the audio file"));
    btnSelectSoundFile->setEnabled(false);
    sound->addWidget(cbSound);
    sound->addWidget(edSoundFileName, 1);
    sound->addWidget(btnSelectSoundFile);
    layout->addLayout(sound, 1, 0, 1, 2);

    auto *options = new QGridLayout;
    cbRelative
        = named(new QCheckBox(tr("Use relative paths to image in project"), page), "cbRelative");
    cbIESupport
        = named(new QCheckBox(tr("IE6-8 fallback (adds 4KB of Javascript)"), page), "cbIESupport");
    cbTouch = named(
        new QCheckBox(tr("Touch/swipe support (adds 2KB of Javascript) "), page), "cbTouch");
    cbResponsive
        = named(new QCheckBox(tr("Responsive pictures for phones and HiDPI screens"), page),
            "cbResponsive");
    cbResponsive->setToolTip(
        tr("Also writes smaller, double-size and WebP copies of every slide picture"));
    cbFontImport
        = named(new QCheckBox(tr("Load the caption font from its web host"), page), "cbFontImport");
    cbFontImport->setToolTip(tr("Unchecked, the slider carries the caption font itself"));
    options->addWidget(cbRelative, 0, 0);
    options->addWidget(cbResponsive, 0, 1);
    options->addWidget(cbIESupport, 1, 0);
    options->addWidget(cbFontImport, 1, 1);
    options->addWidget(cbTouch, 2, 0);
    layout->addLayout(options, 2, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(3, 1);
}

void PropDlg::buildImagesPage(QWidget *page)
{
    auto *layout = new QHBoxLayout(page);
    auto *skins = named(new QGroupBox(tr("Skins"), page), "groupBox_5");
    skins->setMaximumWidth(250);
    auto *skinsLayout = new QVBoxLayout(skins);
    lvImageTmpl = named(new QListWidget(skins), "lvImageTmpl");
    lvImageTmpl->setAccessibleName(tr("Skins"));
    lvImageTmpl->setViewMode(QListView::IconMode);
    // Wide enough to show a whole skin picture beside the parameters.
    lvImageTmpl->setIconSize(QSize(176, 100));
    lvImageTmpl->setTextElideMode(Qt::ElideRight);
    lvImageTmpl->setAutoScrollMargin(10);
    lvImageTmpl->setMovement(QListView::Static);
    lvImageTmpl->setResizeMode(QListView::Adjust);
    lvImageTmpl->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    skinsLayout->addWidget(lvImageTmpl);
    layout->addWidget(skins);
    connect(lvImageTmpl, &QListWidget::currentRowChanged, this,
        &PropDlg::on_lvImageTmpl_currentRowChanged);

    auto *right = new QVBoxLayout;
    gbWatermark = named(new QGroupBox(tr("Watermark"), page), "gbWatermark");
    auto *wmk = new QGridLayout(gbWatermark);
    cbWmk = named(new QCheckBox(tr("Watermark"), gbWatermark), "cbWmk");
    lblWmkText = named(new QLabel(tr("Text"), gbWatermark), "lblWmkText");
    edWmk = named(
        new QLineEdit(QStringLiteral("https://%1/").arg(organisationName()), gbWatermark), "edWmk");
    lblWmkImage = named(new QLabel(tr("Image"), gbWatermark), "lblWmkImage");
    edWmkImage = named(new QLineEdit(gbWatermark), "edWmkImage");
    edWmkImage->setReadOnly(true);
    btAdvanced = named(new QPushButton(tr("Advanced..."), gbWatermark), "btAdvanced");
    wmk->addWidget(cbWmk, 0, 0);
    wmk->addWidget(lblWmkText, 1, 0);
    wmk->addWidget(edWmk, 1, 1);
    wmk->addWidget(lblWmkImage, 2, 0);
    wmk->addWidget(edWmkImage, 2, 1);
    wmk->addWidget(btAdvanced, 0, 1, Qt::AlignRight);
    right->addWidget(gbWatermark);

    auto *params = named(new QGroupBox(tr("Parameters"), page), "groupBox");
    auto *grid = new QGridLayout(params);
    int row = 0;
    cbImageRes = named(new QComboBox(params), "cbImageRes");
    cbImageRes->addItems(Gallery::sizePresets() << tr("Custom size"));
    cbImageRes->setMaxVisibleItems(16);
    cbImageRes->setAccessibleName(tr("Image size"));
    sbImageWidth = named(new QSpinBox(params), "sbImageWidth");
    sbImageHeight = named(new QSpinBox(params), "sbImageHeight");
    // Larger slides would only exhaust memory when the pictures are made.
    sbImageWidth->setRange(0, PublishType::MaxSlideSide);
    sbImageHeight->setRange(0, PublishType::MaxSlideSide);
    sbImageWidth->setAccessibleName(tr("Slide width"));
    sbImageHeight->setAccessibleName(tr("Slide height"));
    sbImageWidth->setEnabled(false);
    sbImageHeight->setEnabled(false);
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(cbImageRes);
    sizeRow->addWidget(sbImageWidth);
    sizeRow->addWidget(named(new QLabel(QStringLiteral("x"), params), "label_12"));
    sizeRow->addWidget(sbImageHeight);
    sizeRow->addStretch(1);
    grid->addWidget(named(new QLabel(tr("Image size"), params), "label_11"), row, 0);
    grid->addLayout(sizeRow, row++, 1, 1, 2);

    cbAspectRatio = named(new QCheckBox(tr("Preserve aspect ratio"), params), "cbAspectRatio");
    cbAspectRatio->setChecked(true);
    cbStretchSmall = named(new QCheckBox(tr("Stretch small images"), params), "cbStretchSmall");
    cbShrinkLarge = named(new QCheckBox(tr("Shrink large images"), params), "cbShrinkLarge");
    cbShrinkLarge->setChecked(true);
    auto *fitting = new QHBoxLayout;
    fitting->addWidget(cbAspectRatio);
    fitting->addWidget(cbStretchSmall);
    fitting->addWidget(cbShrinkLarge);
    fitting->addStretch(1);
    grid->addLayout(fitting, row++, 0, 1, 3);

    trImageQ = named(new QSlider(Qt::Horizontal, params), "trImageQ");
    trImageQ->setRange(0, 100);
    trImageQ->setPageStep(10);
    trImageQ->setValue(80);
    trImageQ->setTickPosition(QSlider::TicksBelow);
    trImageQ->setAccessibleName(tr("Image quality"));
    label_14 = named(new QLabel(QStringLiteral("80"), params), "label_14");
    label_14->setMinimumWidth(32);
    connect(trImageQ, &QSlider::valueChanged, label_14, qOverload<int>(&QLabel::setNum));
    grid->addWidget(named(new QLabel(tr("Image quality"), params), "label_13"), row, 0);
    grid->addWidget(trImageQ, row, 1);
    grid->addWidget(label_14, row++, 2);

    cbImageTemplate = named(new QComboBox(params), "cbImageTemplate");
    cbImageTemplate->setAccessibleName(tr("Transition effect"));
    grid->addWidget(named(new QLabel(tr("Transition effect"), params), "label_5"), row, 0);
    grid->addWidget(cbImageTemplate, row++, 1, 1, 2);
    lblPreview = named(new QLabel(params), "lblPreview");
    lblPreview->setFixedHeight(90);
    lblPreview->setAlignment(Qt::AlignCenter);
    lblPreview->setAccessibleName(tr("Effect animation"));
    grid->addWidget(lblPreview, row++, 0, 1, 3);

    hsSSDelay = named(new QSlider(Qt::Horizontal, params), "hsSSDelay");
    hsSSDelay->setRange(5, 600);
    hsSSDelay->setTickInterval(5);
    hsSSDelay->setAccessibleName(tr("Delay between slides"));
    lblSSDelay = named(new QLabel(QStringLiteral("2,0 s"), params), "lblSSDelay");
    lblSSDelay->setMinimumWidth(40);
    grid->addWidget(named(new QLabel(tr("Delay between slides"), params), "label_17"), row, 0);
    grid->addWidget(hsSSDelay, row, 1);
    grid->addWidget(lblSSDelay, row++, 2);
    hsSSDuration = named(new QSlider(Qt::Horizontal, params), "hsSSDuration");
    hsSSDuration->setRange(1, 600);
    hsSSDuration->setSingleStep(1);
    hsSSDuration->setValue(20);
    hsSSDuration->setAccessibleName(tr("Effect duration"));
    lblSSDuration = named(new QLabel(QStringLiteral("2,0 s"), params), "lblSSDuration");
    lblSSDuration->setMinimumWidth(40);
    grid->addWidget(named(new QLabel(tr("Effect duration"), params), "lblSlideSpeed"), row, 0);
    grid->addWidget(hsSSDuration, row, 1);
    grid->addWidget(lblSSDuration, row++, 2);
    hsSSDelay->setValue(20);

    cbImageColor = named(new QCheckBox(params), "cbImageColor");
    cbImageColor->setChecked(true);
    cbImageColor->setAccessibleName(tr("Fill with a colour"));
    lblImageColor = makeColourBox(params, QStringLiteral("lblImageColor"), tr("Image fill color"));
    edImageColor = named(new QLineEdit(params), "edImageColor");
    edImageColor->setMaximumWidth(90);
    edImageColor->setAccessibleName(tr("Image fill color"));
    auto *fill = new QHBoxLayout;
    fill->addWidget(cbImageColor);
    fill->addWidget(named(new QLabel(tr("Image fill color"), params), "label_16"));
    fill->addWidget(lblImageColor);
    fill->addWidget(named(new QLabel(tr("Hex"), params), "label_6"));
    fill->addWidget(edImageColor);
    fill->addStretch(1);
    grid->addLayout(fill, row++, 0, 1, 3);

    cbFont = named(new QComboBox(params), "cbFont");
    cbFont->setAccessibleName(tr("Template font"));
    grid->addWidget(named(new QLabel(tr("Template font"), params), "label_10"), row, 0);
    grid->addWidget(cbFont, row++, 1, 1, 2);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    right->addWidget(params, 1);
    layout->addLayout(right, 1);
}

void PropDlg::buildPublishPage(QWidget *page)
{
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget(scroll);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    auto *grid = new QGridLayout(inner);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(0, 24);
    int row = 0;
    const auto note = [&](QLabel *label) {
        label->setWordWrap(true);
        QFont small = label->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        label->setFont(small);
        grid->addWidget(label, row++, 1, 1, 2);
    };
    // A method's radio, with optional controls beside it and its help link at the right.
    const auto method = [&](QRadioButton *radio, QLabel *help, QLayout *beside = nullptr) {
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
    const auto browse = [&](const char *name) {
        auto *button = named(
            new QPushButton(QIcon(QStringLiteral(":/toolbar/open.svg")), tr("Browse..."), inner),
            name);
        return button;
    };

    grid->addWidget(named(new QLabel(tr("Publishing method:"), inner), "label_4"), row++, 0, 1, 3);

    rbPublishToFolder
        = named(new QRadioButton(tr("Publish to folder:"), inner), "rbPublishToFolder");
    rbPublishToFolder->setChecked(true);
    lblHelpFolder = helpLabel(inner, "lblHelpFolder", QStringLiteral("publishfolder"));
    auto *index = new QHBoxLayout;
    label_3 = named(new QLabel(tr("Index file name"), inner), "label_3");
    edIndexName = named(new QLineEdit(QStringLiteral("index.html"), inner), "edIndexName");
    edIndexName->setAccessibleName(tr("Index file name"));
    index->addStretch(1);
    index->addWidget(label_3);
    index->addWidget(edIndexName, 1);
    method(rbPublishToFolder, lblHelpFolder, index);
    edPublishFolder = named(new QComboBox(inner), "edPublishFolder");
    edPublishFolder->setEditable(true);
    edPublishFolder->setMaxCount(MaxRecent);
    edPublishFolder->setInsertPolicy(QComboBox::NoInsert);
    edPublishFolder->setAccessibleName(tr("Folder"));
    btnBrowseFolder = browse("btnBrowseFolder");
    grid->addWidget(edPublishFolder, row, 1);
    grid->addWidget(btnBrowseFolder, row++, 2);

    rbPublishToFtp = named(new QRadioButton(tr("Publish to FTP server"), inner), "rbPublishToFtp");
    lblHelpFtp = helpLabel(inner, "lblHelpFtp", QStringLiteral("publish"));
    method(rbPublishToFtp, lblHelpFtp);
    auto *ftp = new QHBoxLayout;
    cbFtp = named(new QComboBox(inner), "cbFtp");
    cbFtp->setAccessibleName(tr("FTP location"));
    btnFtpManager = named(new QPushButton(tr("Edit..."), inner), "btnFtpManager");
    label = named(new QLabel(tr("FTP Folder"), inner), "label");
    edFtpFolder = named(new QLineEdit(inner), "edFtpFolder");
    edFtpFolder->setAccessibleName(tr("FTP Folder"));
    ftp->addWidget(cbFtp, 1);
    ftp->addWidget(label);
    ftp->addWidget(edFtpFolder, 1);
    grid->addLayout(ftp, row, 1);
    grid->addWidget(btnFtpManager, row++, 2);
    lblFtpNote = named(new QLabel(tr("Write the name of the folder where your gallery will be "
                                     "situated on the server. Notice that you should specify "
                                     "this field, otherwise your gallery will be uploaded into "
                                     "root folder of your server!"),
                           inner),
        "lblFtpNote");
    note(lblFtpNote);

    rbPublishToPage = named(new QRadioButton(tr("Insert to page"), inner), "rbPublishToPage");
    lblHelpPage = helpLabel(inner, "lblHelpPage", QStringLiteral("pageinsert"));
    method(rbPublishToPage, lblHelpPage);
    cbPageInsert = named(new QComboBox(inner), "cbPageInsert");
    cbPageInsert->setEditable(true);
    cbPageInsert->setInsertPolicy(QComboBox::NoInsert);
    cbPageInsert->setAccessibleName(tr("Page"));
    btnHtmlOpen = browse("btnHtmlOpen");
    grid->addWidget(cbPageInsert, row, 1);
    grid->addWidget(btnHtmlOpen, row++, 2);
    lblOpenHtmlNote = named(new QLabel(tr("Open your HTML page. Click inside the page to select "
                                          "where you want your gallery to appear, then click "
                                          "\"Insert Before\"."),
                                inner),
        "lblOpenHtmlNote");
    note(lblOpenHtmlNote);

    rbPublishToWordpress
        = named(new QRadioButton(tr("Wordpress Slider"), inner), "rbPublishToWordpress");
    lblHelpWordpress = helpLabel(inner, "lblHelpWordpress", QString());
    method(rbPublishToWordpress, lblHelpWordpress);
    cbWordpress = named(new QComboBox(inner), "cbWordpress");
    cbWordpress->setEditable(true);
    cbWordpress->setMaxCount(MaxRecent);
    cbWordpress->setInsertPolicy(QComboBox::NoInsert);
    cbWordpress->setAccessibleName(tr("Wordpress folder"));
    btnBrowseWordpress = browse("btnBrowseWordpress");
    grid->addWidget(cbWordpress, row, 1);
    grid->addWidget(btnBrowseWordpress, row++, 2);
    lblWordpress = named(new QLabel(tr("To create Wordpress plugin slider select folder where you "
                                       "want save it and click \"Publish\" button"),
                             inner),
        "lblWordpress");
    note(lblWordpress);

    rbPublishToJoomla = named(new QRadioButton(tr("Joomla! module"), inner), "rbPublishToJoomla");
    lblHelpJoomla = helpLabel(inner, "lblHelpJoomla", QString());
    auto *versionsRow = new QHBoxLayout;
    rb15 = named(new QRadioButton(tr("Joomla 1.5"), inner), "rb15");
    rb25 = named(new QRadioButton(tr("Joomla 2.5"), inner), "rb25");
    versionsRow->addWidget(rb15);
    versionsRow->addWidget(rb25);
    versionsRow->addStretch(1);
    method(rbPublishToJoomla, lblHelpJoomla, versionsRow);
    edJoomlaFolder = named(new QLineEdit(inner), "edJoomlaFolder");
    edJoomlaFolder->setAccessibleName(tr("Joomla folder"));
    btnBrowseJoomla = browse("btnBrowseJoomla");
    grid->addWidget(edJoomlaFolder, row, 1);
    grid->addWidget(btnBrowseJoomla, row++, 2);
    lblJoomlaTooltip = named(new QLabel(tr("To create Gallery module or plugin select folder "
                                           "where you want to save it and click \"Publish\" "
                                           "button."),
                                 inner),
        "lblJoomlaTooltip");
    note(lblJoomlaTooltip);

    rbFaceBook = named(new QRadioButton(tr("Share on the web"), inner), "rbFaceBook");
    auto *share = new QHBoxLayout;
    edShareService = named(new QLineEdit(inner), "edShareService");
    edShareService->setPlaceholderText(QStringLiteral("https://share.example.org"));
    edShareService->setAccessibleName(tr("Address of the sharing service"));
    share->addWidget(new QLabel(tr("Service"), inner));
    share->addWidget(edShareService, 1);
    method(rbFaceBook, nullptr, share);
    lblShareNote = named(new QLabel(tr("The slider is uploaded to this sharing service, which "
                                       "returns its link."),
                             inner),
        "lblShareNote");
    note(lblShareNote);

    // The method radios and the Joomla versions share one parent, so each set needs a group.
    auto *methods = new QButtonGroup(this);
    for (QRadioButton *radio : { rbPublishToFolder, rbPublishToFtp, rbPublishToPage,
             rbPublishToWordpress, rbPublishToJoomla, rbFaceBook })
        methods->addButton(radio);
    auto *versions = new QButtonGroup(this);
    versions->addButton(rb15);
    versions->addButton(rb25);
    rbPublishToFolder->setChecked(true);
    rb15->setChecked(true);

    auto *bottom = new QHBoxLayout;
    lblSliderID = named(new QLabel(tr("Slider ID"), inner), "lblSliderID");
    spbSliderID = named(new QSpinBox(inner), "spbSliderID");
    spbSliderID->setRange(1, 1000);
    spbSliderID->setAccessibleName(tr("Slider ID"));
    cbOpenAfterPublish
        = named(new QCheckBox(tr("Open web-page after publishing"), inner), "cbOpenAfterPublish");
    cbOpenAfterPublish->setChecked(true);
    bottom->addWidget(lblSliderID);
    bottom->addWidget(spbSliderID);
    bottom->addSpacing(20);
    bottom->addWidget(cbOpenAfterPublish);
    bottom->addStretch(1);
    // Below the methods, outside the scrolled part: it concerns every method.
    bottom->setContentsMargins(9, 4, 9, 0);
    outer->addLayout(bottom);
    grid->setRowStretch(row, 1);
}

void PropDlg::wireEnabling()
{
    const auto follow = [this](QAbstractButton *source, std::initializer_list<QWidget *> on,
                            std::initializer_list<QWidget *> off = {}) {
        const QList<QWidget *> enabled(on);
        const QList<QWidget *> disabled(off);
        const auto apply = [enabled, disabled](bool checked) {
            for (QWidget *w : enabled)
                w->setEnabled(checked);
            for (QWidget *w : disabled)
                w->setEnabled(!checked);
        };
        connect(source, &QAbstractButton::toggled, this, apply);
        apply(source->isChecked());
    };
    follow(cbAutoPlay, { cbOneLoop });
    follow(cbUseCaptions, { grDescriptionPos });
    follow(cbSound, { edSoundFileName, btnSelectSoundFile });
    follow(cbAspectRatio, { cbShrinkLarge, cbStretchSmall });
    follow(cbImageColor, { lblImageColor, edImageColor });
    follow(cbPageColorDefault, {}, { lblPageColor, edPageColor });
    follow(cbWmk, { lblWmkText, edWmk, lblWmkImage, edWmkImage, btAdvanced });
    // The method radios: every method's controls follow its own radio; the shared controls
    // follow whichever radio is checked.
    follow(rbPublishToFolder, { edPublishFolder, btnBrowseFolder, label_3, edIndexName });
    follow(rbPublishToFtp, { label, edFtpFolder, lblFtpNote, cbFtp, btnFtpManager });
    follow(rbPublishToPage, { cbPageInsert, btnHtmlOpen, lblOpenHtmlNote });
    follow(rbPublishToJoomla, { edJoomlaFolder, btnBrowseJoomla, lblJoomlaTooltip, rb15, rb25 });
    follow(rbPublishToWordpress, { cbWordpress, btnBrowseWordpress, lblWordpress });
    follow(rbFaceBook, { edShareService, lblShareNote });
    const auto shared = [this] {
        const bool noOpen = rbPublishToFtp->isChecked() || rbPublishToJoomla->isChecked()
            || rbPublishToWordpress->isChecked();
        const bool noId = rbPublishToPage->isChecked() || rbPublishToWordpress->isChecked()
            || rbFaceBook->isChecked();
        cbOpenAfterPublish->setEnabled(!noOpen);
        spbSliderID->setEnabled(!noId);
        lblSliderID->setEnabled(!noId);
    };
    for (QRadioButton *radio : { rbPublishToFolder, rbPublishToFtp, rbPublishToPage,
             rbPublishToJoomla, rbPublishToWordpress, rbFaceBook })
        connect(radio, &QRadioButton::toggled, this, shared);
    shared();

    connect(cbThumbRes, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &PropDlg::thumbResChanged);
    connect(cbImageRes, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &PropDlg::imageResChanged);
    connect(cbImageTemplate, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &PropDlg::showPreview);
    connect(hsSSDelay, &QSlider::valueChanged, this, &PropDlg::slotSSDelayChanged);
    connect(hsSSDuration, &QSlider::valueChanged, this, &PropDlg::slotSSDurationChanged);
    connect(stackedWidget, &QStackedWidget::currentChanged, this, &PropDlg::pageChanged);
    connect(lblImageColor, &QLabelEx::clicked, this, &PropDlg::selectImageColor);
    connect(lblTemplateColor, &QLabelEx::clicked, this, &PropDlg::selectTemplateColor);
    connect(lblPageColor, &QLabelEx::clicked, this, &PropDlg::selectPageColor);
    connect(edImageColor, &QLineEdit::textChanged, this, &PropDlg::imageColorChanged);
    connect(edTemplateColor, &QLineEdit::textChanged, this, &PropDlg::templateColorChanged);
    connect(edPageColor, &QLineEdit::textEdited, this, &PropDlg::pageColorChanged);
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

QStringList PropDlg::thumbItems()
{
    return { QStringLiteral("120x90"), QStringLiteral("100x100"), QStringLiteral("96x72"),
        QStringLiteral("64x48"), QStringLiteral("40x30"), QStringLiteral("32x24"),
        QStringLiteral("20x20"), QStringLiteral("120x?"), QStringLiteral("64x?"),
        QStringLiteral("?x90"), QStringLiteral("?x48"), tr("Custom size") };
}

void PropDlg::loadFonts(QComboBox *box)
{
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItems(Catalogue::fontNames(Catalogue::readFonts()));
}

void PropDlg::initialize()
{
    if (!m_initialized) {
        loadAppSettings();
        m_initialized = true;
    }
    scanTemplates();
    updateFtpList();
    loadFonts(cbFont);
}

void PropDlg::scanTemplates()
{
    const QSignalBlocker blocker(lvImageTmpl);
    lvImageTmpl->clear();
    const StringMapList skins = Catalogue::readSkins();
    for (const auto &skin : skins) {
        auto *item = new QListWidgetItem(lvImageTmpl);
        item->setText(skin.value(QStringLiteral("ImageTemplateName")));
        const QString folder = skin.value(QStringLiteral("ImageTemplate"));
        item->setIcon(QIcon(QPixmap::fromImage(QImage(folder + QStringLiteral("thumbnail.png")))));
        item->setData(TemplateRole, folder);
        item->setData(NameRole, skin.value(QStringLiteral("TemplateName")));
        item->setData(FontRole, skin.value(QStringLiteral("TemplateFont")));
    }
    if (lvImageTmpl->count() > 0)
        lvImageTmpl->setCurrentRow(0);
}

void PropDlg::scanEffects()
{
    cbImageTemplate->clear();
    for (const EffectEntry &effect : Catalogue::readEffects())
        cbImageTemplate->addItem(effect.name, effect.path);
}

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
    if (m_savedPos.x() != INT_MAX && m_savedPos != pos())
        move(m_savedPos);
    setWindowModality(Qt::WindowModal);
    show();
    if (type == Publish)
        btnPublish->setFocus();
}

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

void PropDlg::closeEvent(QCloseEvent *event)
{
    if (!getProjSettings()) {
        // Closing would drop what the user typed without a word: say why and stay.
        QWidget *field = nullptr;
        const QString reason = problem(&field);
        event->ignore();
        if (field) {
            int page = 0;
            for (int i = 0; i < stackedWidget->count(); ++i) {
                if (stackedWidget->widget(i)->isAncestorOf(field))
                    page = i;
            }
            showError(reason, page, field);
        }
        return;
    }
    m_savedPos = pos();
    event->accept();
    reject();
}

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

QString PropDlg::folderText(const QString &text) const
{
    return QDir::fromNativeSeparators(text.trimmed());
}

bool PropDlg::getProjSettings()
{
    if (!m_project)
        return true;
    problem();
    const auto bad = [](QWidget *widget) { return widget->property(kInvalid).toBool(); };

    SettingsMap next;
    const auto put = [&next](const char *key, const QVariant &value) {
        next.insert(QString::fromLatin1(key), value);
    };
    put("GalleryName", edGalleryName->text().trimmed());
    put("AutoPlay", cbAutoPlay->isChecked());
    put("Captions", cbUseCaptions->isChecked());
    put("Controls", cbUseControls->isChecked());
    put("PlayPause", cbPausePlay->isChecked());
    put("RelativePath", cbRelative->isChecked());
    put("ieSupport", cbIESupport->isChecked());
    put("enableTouch", cbTouch->isChecked());
    put("ResponsiveImages", cbResponsive->isChecked());
    put("FontImport", cbFontImport->isChecked());
    put("ShowBullets", gbNav->isChecked() ? 1 : 0);
    put("ShowTooltips", cbTooltips->isChecked());
    put("TooltipPos",
        cbBullPosition->currentIndex() == 0 ? QStringLiteral("top") : QStringLiteral("bottom"));
    put("showHover", cbShowHover->isChecked());
    put("fullWidth", cbFullWidth->isChecked() ? 1 : 0);
    const QList<QPair<QRadioButton *, const char *>> positions { { rbTopRight, "topRight" },
        { rbTopLeft, "topLeft" }, { rbBottomRight, "bottomRight" }, { rbBottomLeft, "bottomLeft" },
        { rbCenter, "center" } };
    for (const auto &position : positions) {
        if (position.first->isChecked()) {
            put("descriptionPos", QString::fromLatin1(position.second));
            break;
        }
    }
    if (lvImageTmpl->count() == 0) {
        put("ImageTemplateName", QVariant());
        put("ImageTemplate", QVariant());
        put("TemplateName", QVariant());
    } else {
        QListWidgetItem *item = lvImageTmpl->currentItem();
        if (!item)
            item = lvImageTmpl->item(0);
        put("ImageTemplateName", item->text());
        put("ImageTemplate", item->data(TemplateRole).toString());
        put("TemplateName", item->data(NameRole).toString());
    }
    put("TemplateFont", cbFont->currentText());
    if (cbImageRes->currentIndex() == cbImageRes->count() - 1) {
        put("ImageWidth", sbImageWidth->value());
        put("ImageHeight", sbImageHeight->value());
    } else {
        const auto size = sizeOf(cbImageRes->currentText());
        put("ImageWidth", size.first);
        put("ImageHeight", size.second);
    }
    put("ImageAspectRatio", cbAspectRatio->isChecked());
    put("ImageShrink2", cbShrinkLarge->isChecked());
    put("ImageStretch", cbStretchSmall->isChecked());
    put("ImageQuality", trImageQ->value());
    put("ImageEffect",
        cbImageTemplate->currentIndex() < 0 ? QVariant() : cbImageTemplate->currentData());
    put("SlideshowDelay", hsSSDelay->value());
    put("SlideshowDuration", hsSSDuration->value());
    const QString sound = edSoundFileName->text().trimmed();
    if (cbSound->isChecked() && !sound.isEmpty() && QFileInfo(sound).isFile()
        && !bad(edSoundFileName))
        put("SoundFileName", sound);
    put("SoundEnable", cbSound->isChecked() ? 1 : 0);
    put("noFrame", cbNoFrame->isChecked() ? 1 : 0);
    put("OneLoop", cbOneLoop->isChecked());
    if (!cbWmk->isChecked()) {
        put("WatermarkType", QVariant());
    } else {
        const int type = m_project->getProperty(QStringLiteral("WatermarkType")).toInt();
        put("WatermarkType", type == 1 || type == 2 ? type : 1);
        put("WatermarkText", edWmk->text());
        put("WatermarkImage", edWmkImage->text());
    }
    if (cbThumbRes->currentIndex() == cbThumbRes->count() - 1) {
        put("ThumbWidth", edThumbWidth->value());
        put("ThumbHeight", edThumbHeight->value());
    } else {
        const auto size = sizeOf(cbThumbRes->currentText());
        put("ThumbWidth", size.first);
        put("ThumbHeight", size.second);
    }
    if (cbPageColorDefault->isChecked())
        put("PageBgColor", QVariant());
    else if (!bad(edPageColor))
        put("PageBgColor", lblPageColor->palette().color(QPalette::Window));
    if (!bad(edImageColor))
        put("ImageFillColor",
            cbImageColor->isChecked() ? colourText(edImageColor->text()) : QString());
    if (!bad(edTemplateColor))
        put("color", colourText(edTemplateColor->text()));
    put("PublishPreview", cbOpenAfterPublish->isChecked());

    const auto withoutSlash = [](QString path) {
        if (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        return path;
    };
    const auto orDefault = [this](const QString &path) {
        return path.isEmpty() ? QDir::fromNativeSeparators(m_defaultFolder) : path;
    };
    if (rbPublishToFolder->isChecked()) {
        if (!bad(edIndexName)) {
            put("GallerySuffix", spbSliderID->value());
            put("PublishType", QStringLiteral("file"));
            const QString path
                = withoutSlash(orDefault(folderText(edPublishFolder->currentText())));
            QString index = edIndexName->text().trimmed();
            if (index.isEmpty())
                index = QStringLiteral("index.html");
            put("PublishPath", path);
            put("PublishIndex", index);
            put("PublishFileName", path + QLatin1Char('/') + index);
        }
    } else if (rbPublishToFtp->isChecked()) {
        put("GallerySuffix", spbSliderID->value());
        put("PublishType", QStringLiteral("ftp"));
        put("PublishPath", folderText(edFtpFolder->text()));
        const int row = cbFtp->currentIndex();
        put("FtpIndex", row);
        if (row >= 0 && row < m_ftpLocations.size())
            put("FtpServer", m_ftpLocations.at(row).serverUrl());
    } else if (rbPublishToPage->isChecked()) {
        if (!bad(cbPageInsert)) {
            put("PublishType", QStringLiteral("page"));
            const QString text = cbPageInsert->currentText().trimmed();
            const QFileInfo info(QDir::fromNativeSeparators(text));
            const QString folder = text.isEmpty() ? QString() : info.path();
            put("PublishPath", orDefault(folder == QLatin1String(".") ? QString() : folder));
            put("PublishIndex",
                info.fileName().isEmpty() ? m_project->getProperty(QStringLiteral("PublishIndex"))
                                          : QVariant(info.fileName()));
            put("PublishFileName", text);
        }
    } else if (rbPublishToJoomla->isChecked()) {
        put("GallerySuffix", spbSliderID->value());
        put("PublishType", QStringLiteral("joomla"));
        put("JoomlaType", rb25->isChecked() ? QStringLiteral("2.5") : QStringLiteral("1.5"));
        const QString path = withoutSlash(orDefault(folderText(edJoomlaFolder->text())));
        put("PublishPath", path);
        put("PublishIndex", QStringLiteral("index.html"));
        put("PublishFileName", path + QStringLiteral("/index.html"));
    } else if (rbPublishToWordpress->isChecked()) {
        put("GallerySuffix", PublishType::wordpressSuffix());
        put("PublishType", QStringLiteral("wordpress"));
        put("PublishPath", withoutSlash(orDefault(folderText(cbWordpress->currentText()))));
    } else if (rbFaceBook->isChecked()) {
        put("PublishType", QStringLiteral("facebook"));
        if (!bad(edShareService))
            SharePublisher::storeService(edShareService->text());
    }

    m_changeFlags = 0;
    QList<QPair<QString, QVariant>> changes;
    const SettingsMap &current = m_project->settings();
    for (auto it = next.cbegin(); it != next.cend(); ++it) {
        const bool differs = it.value().isNull() ? current.contains(it.key())
                                                 : current.value(it.key()) != it.value();
        if (!differs)
            continue;
        m_changeFlags |= imageKeys().contains(it.key()) ? ImagesChanged : SettingsChanged;
        changes.append({ it.key(), it.value() });
    }
    if (!changes.isEmpty()) {
        if (m_beginGroup)
            m_beginGroup(tr("Change properties"));
        for (const auto &change : qAsConst(changes))
            m_setter(change.first, change.second);
        if (m_endGroup)
            m_endGroup();
    }
    return problem().isEmpty();
}

void PropDlg::setProjSettings()
{
    if (!m_project)
        return;
    m_pushing = true;
    const auto value
        = [this](const char *key) { return m_project->getProperty(QString::fromLatin1(key)); };
    const auto has = [this](const char *key) {
        return m_project->settings().contains(QString::fromLatin1(key));
    };
    edGalleryName->setText(value("GalleryName").toString());
    cbAutoPlay->setChecked(value("AutoPlay").toBool());
    cbUseCaptions->setChecked(value("Captions").toBool());
    cbUseControls->setChecked(value("Controls").toBool());
    cbPausePlay->setChecked(value("PlayPause").toBool());
    cbRelative->setChecked(value("RelativePath").toBool());
    cbIESupport->setChecked(value("ieSupport").toBool());
    cbTouch->setChecked(value("enableTouch").toBool());
    // Projects from before these options get what the export does without them.
    cbResponsive->setChecked(
        has("ResponsiveImages") ? PublishType::flag(value("ResponsiveImages")) : true);
    cbFontImport->setChecked(PublishType::flag(value("FontImport")));
    gbNav->setChecked(value("ShowBullets").toInt() == 1 ? true : value("Thumbnails").toBool());
    cbTooltips->setChecked(value("ShowTooltips").toBool());
    cbBullPosition->setCurrentIndex(value("TooltipPos").toString() == QLatin1String("bottom"));
    cbShowHover->setChecked(value("showHover").toBool());
    cbFullWidth->setChecked(value("fullWidth").toInt() == 1);
    const QString position = value("descriptionPos").toString();
    // Radios of one group: clearing the checked one needs the group's exclusivity off.
    const QList<QPair<QRadioButton *, const char *>> positions { { rbTopRight, "topRight" },
        { rbTopLeft, "topLeft" }, { rbBottomRight, "bottomRight" }, { rbBottomLeft, "bottomLeft" },
        { rbCenter, "center" } };
    for (const auto &p : positions)
        p.first->setAutoExclusive(false);
    for (const auto &p : positions)
        p.first->setChecked(position == QLatin1String(p.second));
    for (const auto &p : positions)
        p.first->setAutoExclusive(true);

    const QString skin = value("ImageTemplateName").toString();
    for (int row = 0; row < lvImageTmpl->count(); ++row) {
        if (lvImageTmpl->item(row)->text().compare(skin, Qt::CaseInsensitive) == 0) {
            lvImageTmpl->setCurrentRow(row);
            break;
        }
    }
    const int font = cbFont->findText(
        value("TemplateFont").toString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (font >= 0)
        cbFont->setCurrentIndex(font);

    const int width = value("ImageWidth").toInt();
    const int height = value("ImageHeight").toInt();
    if (width == 0 && height == 0) {
        cbImageRes->setCurrentIndex(0);
    } else {
        const int index = cbImageRes->findText(
            QStringLiteral("%1x%2").arg(width).arg(height), Qt::MatchFixedString);
        if (index >= 0 && index < cbImageRes->count() - 1) {
            cbImageRes->setCurrentIndex(index);
        } else {
            cbImageRes->setCurrentIndex(cbImageRes->count() - 1);
            sbImageWidth->setValue(width);
            sbImageHeight->setValue(height);
        }
    }
    imageResChanged(cbImageRes->currentIndex());
    cbAspectRatio->setChecked(value("ImageAspectRatio").toBool());
    cbShrinkLarge->setChecked(value("ImageShrink2").toBool());
    cbStretchSmall->setChecked(value("ImageStretch").toBool());
    trImageQ->setValue(has("ImageQuality") ? value("ImageQuality").toInt() : 80);
    const int effect = cbImageTemplate->findData(value("ImageEffect").toString());
    cbImageTemplate->setCurrentIndex(effect >= 0 ? effect : 0);
    hsSSDelay->setValue(has("SlideshowDelay") ? value("SlideshowDelay").toInt() : 20);
    hsSSDuration->setValue(has("SlideshowDuration") ? value("SlideshowDuration").toInt() : 20);
    slotSSDelayChanged(hsSSDelay->value());
    slotSSDurationChanged(hsSSDuration->value());
    edSoundFileName->setText(value("SoundFileName").toString());
    cbSound->setChecked(value("SoundEnable").toInt() == 1);
    cbNoFrame->setChecked(value("noFrame").toInt() == 1);
    cbOneLoop->setChecked(value("OneLoop").toInt() == 1);

    const int watermark = value("WatermarkType").toInt();
    cbWmk->setChecked(watermark != 0);
    lblWmkText->setVisible(watermark != 2);
    edWmk->setVisible(watermark != 2);
    lblWmkImage->setVisible(watermark == 2);
    edWmkImage->setVisible(watermark == 2);
    edWmk->setText(value("WatermarkText").toString());
    edWmkImage->setText(value("WatermarkImage").toString());

    if (has("ThumbWidth") && has("ThumbHeight")) {
        const auto side = [](int v) { return v == 0 ? QStringLiteral("?") : QString::number(v); };
        const int tw = value("ThumbWidth").toInt();
        const int th = value("ThumbHeight").toInt();
        const int index
            = cbThumbRes->findText(side(tw) + QLatin1Char('x') + side(th), Qt::MatchFixedString);
        if (index >= 0 && index < cbThumbRes->count() - 1) {
            cbThumbRes->setCurrentIndex(index);
        } else {
            cbThumbRes->setCurrentIndex(cbThumbRes->count() - 1);
            edThumbWidth->setValue(tw);
            edThumbHeight->setValue(th);
        }
    } else {
        cbThumbRes->setCurrentIndex(0);
    }
    thumbResChanged(cbThumbRes->currentIndex());

    cbPageColorDefault->setChecked(!has("PageBgColor"));
    if (has("PageBgColor")) {
        const QColor page = value("PageBgColor").value<QColor>().isValid()
            ? value("PageBgColor").value<QColor>()
            : colorFromString(value("PageBgColor").toString());
        setColor(lblPageColor, page);
        edPageColor->setText(page.isValid() ? page.name() : value("PageBgColor").toString());
    }
    const QString fill = value("ImageFillColor").toString();
    edImageColor->setText(fill.isEmpty() ? QStringLiteral("#FFFFFF") : fill);
    setColor(lblImageColor, colorFromString(edImageColor->text()));
    cbImageColor->setChecked(!fill.isEmpty());
    edTemplateColor->setText(value("color").toString());
    setColor(lblTemplateColor, colorFromString(edTemplateColor->text()));
    cbOpenAfterPublish->setChecked(value("PublishPreview").toBool());

    const QString type = value("PublishType").toString();
    if (type == QLatin1String("file")) {
        rbPublishToFolder->setChecked(true);
        edPublishFolder->setEditText(QDir::toNativeSeparators(value("PublishPath").toString()));
    } else if (type == QLatin1String("ftp")) {
        rbPublishToFtp->setChecked(true);
        edFtpFolder->setText(value("PublishPath").toString());
        const int row = value("FtpIndex").toInt();
        cbFtp->setCurrentIndex(row < cbFtp->count() ? row : -1);
    } else if (type == QLatin1String("page")) {
        rbPublishToPage->setChecked(true);
        cbPageInsert->setEditText(value("PublishFileName").toString());
    } else if (type == QLatin1String("joomla")) {
        rbPublishToJoomla->setChecked(true);
    } else if (type == QLatin1String("wordpress")) {
        rbPublishToWordpress->setChecked(true);
        cbWordpress->setEditText(QDir::toNativeSeparators(value("PublishPath").toString()));
    } else if (type == QLatin1String("facebook")) {
        rbFaceBook->setChecked(true);
    }
    edJoomlaFolder->setText(value("PublishPath").toString());
    if (value("JoomlaType").toString() == QLatin1String("1.5"))
        rb15->setChecked(true);
    else
        rb25->setChecked(true);
    spbSliderID->setValue(value("GallerySuffix").toInt());
    cbOpenAfterPublish->setChecked(value("PublishPreview").toBool());
    edIndexName->setText(value("PublishIndex").toString());
    edShareService->setText(SharePublisher::storedService());
    m_pushing = false;
    problem();
}

void PropDlg::on_lvImageTmpl_currentRowChanged(int row)
{
    if (row < 0 || row >= lvImageTmpl->count())
        return;
    const int font = cbFont->findText(lvImageTmpl->item(row)->data(FontRole).toString(),
        Qt::MatchExactly | Qt::MatchCaseSensitive);
    cbFont->setCurrentIndex(font >= 0 ? font : 0);
}

void PropDlg::thumbResChanged(int index)
{
    const bool custom = index == cbThumbRes->count() - 1;
    edThumbWidth->setEnabled(custom);
    edThumbHeight->setEnabled(custom);
    // A preset shows its numbers, a good start for a custom size.
    if (!custom && index >= 0) {
        const auto size = sizeOf(cbThumbRes->itemText(index));
        edThumbWidth->setValue(size.first);
        edThumbHeight->setValue(size.second);
    }
}

void PropDlg::imageResChanged(int index)
{
    const bool custom = index == cbImageRes->count() - 1;
    sbImageWidth->setEnabled(custom);
    sbImageHeight->setEnabled(custom);
    if (!custom && index >= 0) {
        const auto size = sizeOf(cbImageRes->itemText(index));
        sbImageWidth->setValue(size.first);
        sbImageHeight->setValue(size.second);
    }
}

void PropDlg::slotSSDelayChanged(int value)
{
    lblSSDelay->setText(QStringLiteral("%1,%2 s").arg(value / 10).arg(value % 10));
}

void PropDlg::slotSSDurationChanged(int value)
{
    lblSSDuration->setText(QStringLiteral("%1,%2 s").arg(value / 10).arg(value % 10));
}

void PropDlg::showPreview()
{
    if (QMovie *old = lblPreview->movie()) {
        old->stop();
        old->deleteLater();
    }
    lblPreview->clear();
    const QString effect = cbImageTemplate->currentData().toString();
    const QString file = Catalogue::effectPreviewFile(effect);
    if (effect.isEmpty() || !QFileInfo::exists(file)) {
        m_movie = nullptr;
        return;
    }
    m_movie = new QMovie(file, QByteArray(), this);
    lblPreview->setMovie(m_movie);
    lblPreview->show();
    m_movie->start();
}

void PropDlg::selectImageColor()
{
    const QColor colour = m_colourChooser(this, lblImageColor->palette().color(QPalette::Window));
    if (!colour.isValid())
        return;
    setColor(lblImageColor, colour);
    edImageColor->setText(colour.name());
}

void PropDlg::selectTemplateColor()
{
    const QColor colour
        = m_colourChooser(this, lblTemplateColor->palette().color(QPalette::Window));
    if (!colour.isValid())
        return;
    setColor(lblTemplateColor, colour);
    edTemplateColor->setText(colour.name());
}

void PropDlg::selectPageColor()
{
    const QColor colour = m_colourChooser(this, lblPageColor->palette().color(QPalette::Window));
    if (!colour.isValid())
        return;
    setColor(lblPageColor, colour);
    edPageColor->setText(colour.name());
}

void PropDlg::imageColorChanged()
{
    setColor(lblImageColor, colorFromString(edImageColor->text().trimmed()));
}

void PropDlg::templateColorChanged()
{
    setColor(lblTemplateColor, colorFromString(edTemplateColor->text().trimmed()));
}

void PropDlg::pageColorChanged()
{
    setColor(lblPageColor, colorFromString(edPageColor->text().trimmed()));
}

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

void PropDlg::updateFtpList()
{
    const QString current = cbFtp->currentText();
    const QSignalBlocker blocker(cbFtp);
    cbFtp->clear();
    for (const FtpLocation &location : qAsConst(m_ftpLocations))
        cbFtp->addItem(location.name);
    cbFtp->setCurrentIndex(cbFtp->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void PropDlg::showFtpManager()
{
    if (!m_ftpManager) {
        m_ftpManager = new FtpManager(this);
        m_ftpManager->setLocations(&m_ftpLocations);
    }
    m_ftpManager->exec();
    updateFtpList();
}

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

void PropDlg::publishGallery()
{
    getProjSettings();
    QWidget *field = nullptr;
    const QString reason = problem(&field);
    if (!reason.isEmpty()) {
        int page = 0;
        for (int i = 0; i < stackedWidget->count(); ++i) {
            if (stackedWidget->widget(i)->isAncestorOf(field))
                page = i;
        }
        showError(reason, page, field);
        return;
    }
    const QString type
        = m_project ? m_project->getProperty(QStringLiteral("PublishType")).toString() : QString();
    const bool needsFolder = type == QLatin1String("file") || type == QLatin1String("joomla")
        || type == QLatin1String("wordpress");
    if (needsFolder && m_project->getProperty(QStringLiteral("PublishPath")).toString().isEmpty()) {
        QString folder;
        if (type == QLatin1String("file"))
            folder = selectPublishFolder();
        else if (type == QLatin1String("joomla"))
            folder = slotJoomlaFolder();
        else
            folder = selectWordpressFolder();
        if (folder.isEmpty())
            return;
        getProjSettings();
    }
    if (m_project && !m_project->settings().contains(QStringLiteral("ImageTemplate"))) {
        showError(tr("Select template for images"), 1, lvImageTmpl);
        return;
    }

    const QString folder = QDir::toNativeSeparators(edPublishFolder->currentText());
    insertRecent(edPublishFolder, folder, MaxRecent, Qt::CaseSensitive);
    const QString wordpress = cbWordpress->currentText();
    if (cbWordpress->findText(wordpress, Qt::MatchFixedString) < 0)
        insertRecent(cbWordpress, wordpress, MaxRecent, Qt::CaseInsensitive);
    const QString page = cbPageInsert->currentText();
    insertRecent(cbPageInsert, page, 0, Qt::CaseSensitive);
    done(2);
}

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

} // namespace Lumarail
