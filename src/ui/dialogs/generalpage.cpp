/*
 * Builds the General page of the properties dialog into a GeneralFields struct owned by the
 * caller, and binds its widgets to project settings. The constructor creates and lays out the
 * widgets, storing each pointer in the struct. It then calls wireEnabling, which ties check boxes
 * and the thumbnail size field to the widgets they enable. declareRows is called separately with a
 * SettingsForm. Each row pairs setting keys with a widget. A custom row gives one lambda that
 * fills widgets from a SettingsMap and another that returns the key and value pairs to store.
 */
#include "ui/dialogs/generalpage.h"

#include "core/publishtype.h"
#include "core/settingkeys.h"
#include "ui/binding/settingsform.h"
#include "ui/dialogs/pagebuilding.h"
#include "ui/widgets/colorfield.h"
#include "ui/widgets/fieldmark.h"
#include "ui/widgets/qlabelex.h"
#include "ui/widgets/sizefield.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Lumarail {

GeneralPage::GeneralPage(GeneralFields &fields, QWidget *parent)
    : QWidget(parent)
    , m_f(fields)
{
    // Behaviour and navigation sit side by side in row 0. Sound and the output options each span
    // both columns below, and row 3 stays empty.
    QWidget *page = this;
    auto *layout = new QGridLayout(page);

    auto *behaviour = new QVBoxLayout;
    m_f.cbFullWidth = named(new QCheckBox(tr("Full width slider"), page), "cbFullWidth");
    m_f.cbShowHover = named(new QCheckBox(tr("Show Controls on hover"), page), "cbShowHover");
    m_f.cbUseControls = named(new QCheckBox(tr("Show Prev/Next buttons"), page), "cbUseControls");
    m_f.cbPausePlay = named(new QCheckBox(tr("Show Pause/Play button"), page), "cbPausePlay");
    m_f.cbUseCaptions = named(new QCheckBox(tr("Show descriptions"), page), "cbUseCaptions");
    for (QCheckBox *box :
        { m_f.cbFullWidth, m_f.cbShowHover, m_f.cbUseControls, m_f.cbPausePlay, m_f.cbUseCaptions })
        behaviour->addWidget(box);
    m_f.grDescriptionPos
        = named(new QGroupBox(tr("Description position"), page), "grDescriptionPos");
    // The five buttons sit on a 3x3 grid that mirrors where the description appears: the corners
    // take rows and columns 0 and 2, the centre takes 1,1, and the other cells stay empty.
    auto *positions = new QGridLayout(m_f.grDescriptionPos);
    m_f.rbTopLeft = named(new QRadioButton(tr("Top left"), m_f.grDescriptionPos), "rbTopLeft");
    m_f.rbTopRight = named(new QRadioButton(tr("Top right"), m_f.grDescriptionPos), "rbTopRight");
    m_f.rbCenter = named(new QRadioButton(tr("Centre"), m_f.grDescriptionPos), "rbCenter");
    m_f.rbBottomLeft
        = named(new QRadioButton(tr("Bottom left"), m_f.grDescriptionPos), "rbBottomLeft");
    m_f.rbBottomRight
        = named(new QRadioButton(tr("Bottom right"), m_f.grDescriptionPos), "rbBottomRight");
    positions->addWidget(m_f.rbTopLeft, 0, 0);
    positions->addWidget(m_f.rbTopRight, 0, 2);
    positions->addWidget(m_f.rbCenter, 1, 1);
    positions->addWidget(m_f.rbBottomLeft, 2, 0);
    positions->addWidget(m_f.rbBottomRight, 2, 2);
    behaviour->addWidget(m_f.grDescriptionPos);
    m_f.cbNoFrame = named(new QCheckBox(tr("Remove frame and shadow"), page), "cbNoFrame");
    behaviour->addWidget(m_f.cbNoFrame);
    behaviour->addStretch(1);
    layout->addLayout(behaviour, 0, 0);

    auto *right = new QVBoxLayout;
    m_f.gbNav = named(new QGroupBox(tr("Show bullet navigation"), page), "gbNav");
    // As a checkable group box, unchecking it disables the combo and the preview box inside it.
    // Its checked state is the ShowBullets value handled in declareRows.
    m_f.gbNav->setCheckable(true);
    auto *nav = new QHBoxLayout(m_f.gbNav);
    m_f.cbBullPosition = named(new QComboBox(m_f.gbNav), "cbBullPosition");
    // Index 0 is top and index 1 is bottom; declareRows maps these indexes to the stored words.
    m_f.cbBullPosition->addItems({ tr("Top"), tr("Bottom") });
    m_f.cbBullPosition->setAccessibleName(tr("Bullet position"));
    m_f.cbTooltips = named(new QCheckBox(tr("Thumbnail preview"), m_f.gbNav), "cbTooltips");
    nav->addWidget(m_f.cbBullPosition);
    nav->addWidget(m_f.cbTooltips);
    nav->addStretch(1);
    right->addWidget(m_f.gbNav);

    m_f.gbSize = named(new QGroupBox(tr("Thumbnails size"), page), "gbSize");
    m_f.gbSize->setMinimumHeight(79);
    auto *size = new QHBoxLayout(m_f.gbSize);
    // The struct keeps direct pointers to the SizeField's combo and spin boxes, so the rest of the
    // dialog reaches them like any other field.
    m_f.thumbSize = new SizeField(m_f.gbSize, QStringLiteral("cbThumbRes"),
        QStringLiteral("edThumbWidth"), QStringLiteral("edThumbHeight"));
    m_f.thumbSize->setPresets(thumbPresets());
    m_f.cbThumbRes = m_f.thumbSize->combo();
    m_f.edThumbWidth = m_f.thumbSize->widthBox();
    m_f.edThumbHeight = m_f.thumbSize->heightBox();
    m_f.cbThumbRes->setToolTip(
        tr("? - value will be calculated automatically according to aspect ratio"));
    m_f.cbThumbRes->setAccessibleName(tr("Thumbnails size"));
    for (QSpinBox *box : { m_f.edThumbWidth, m_f.edThumbHeight })
        box->setToolTip(tr("0 - value will be calculated automatically according to aspect ratio"));
    // A value of 0 means the side is computed from the aspect ratio. Width steps by 5 up to 150,
    // and height steps by 1 up to 99.
    m_f.edThumbWidth->setRange(0, 150);
    m_f.edThumbWidth->setSingleStep(5);
    m_f.edThumbWidth->setAccessibleName(tr("Thumbnail width"));
    m_f.edThumbHeight->setRange(0, 99);
    m_f.edThumbHeight->setAccessibleName(tr("Thumbnail height"));
    size->addWidget(m_f.cbThumbRes);
    size->addWidget(m_f.edThumbWidth);
    size->addWidget(named(new QLabel(QStringLiteral("x"), m_f.gbSize), "label_7"));
    size->addWidget(m_f.edThumbHeight);
    size->addStretch(1);
    right->addWidget(m_f.gbSize);

    auto *form = new QFormLayout;
    m_f.edGalleryName = named(new QLineEdit(page), "edGalleryName");
    form->addRow(named(new QLabel(tr("Slider title"), page), "label_2"), m_f.edGalleryName);
    right->addLayout(form);
    m_f.cbAutoPlay = named(new QCheckBox(tr("Auto play Slide Show"), page), "cbAutoPlay");
    // This is only the starting state; loading a project through declareRows sets it from the
    // stored AutoPlay value.
    m_f.cbAutoPlay->setChecked(true);
    m_f.cbOneLoop = named(new QCheckBox(tr("Stop slideshow after one loop"), page), "cbOneLoop");
    right->addWidget(m_f.cbAutoPlay);
    right->addWidget(m_f.cbOneLoop);

    auto *pageColour = new QHBoxLayout;
    m_f.cbPageColorDefault
        = named(new QCheckBox(tr("Use default page color"), page), "cbPageColorDefault");
    // ColorField pairs a swatch with a hex line edit. Both parts are also kept in the struct, so
    // that the layout and the enabling rules can use them.
    m_f.pageColour = new ColorField(page, ColorField::Box, QStringLiteral("lblPageColor"),
        QStringLiteral("edPageColor"), tr("Page colour"));
    m_f.lblPageColor = m_f.pageColour->swatch();
    m_f.edPageColor = m_f.pageColour->edit();
    m_f.edPageColor->setMaxLength(11);
    m_f.edPageColor->setMaximumWidth(90);
    pageColour->addWidget(m_f.cbPageColorDefault);
    pageColour->addStretch(1);
    pageColour->addWidget(m_f.lblPageColor);
    pageColour->addWidget(named(new QLabel(tr("Hex"), page), "label_18"));
    pageColour->addWidget(m_f.edPageColor);
    right->addLayout(pageColour);

    auto *templateColour = new QHBoxLayout;
    m_f.templateColour = new ColorField(page, ColorField::Box, QStringLiteral("lblTemplateColor"),
        QStringLiteral("edTemplateColor"), tr("Template colour"));
    m_f.lblTemplateColor = m_f.templateColour->swatch();
    m_f.edTemplateColor = m_f.templateColour->edit();
    m_f.edTemplateColor->setMaxLength(11);
    m_f.edTemplateColor->setMaximumWidth(90);
    templateColour->addWidget(named(new QLabel(tr("Template color"), page), "label_9"));
    templateColour->addStretch(1);
    templateColour->addWidget(m_f.lblTemplateColor);
    templateColour->addWidget(named(new QLabel(tr("Hex"), page), "label_8"));
    templateColour->addWidget(m_f.edTemplateColor);
    right->addLayout(templateColour);
    right->addStretch(1);
    layout->addLayout(right, 0, 1);

    auto *sound = new QHBoxLayout;
    m_f.cbSound = named(new QCheckBox(tr("Play audio file"), page), "cbSound");
    m_f.cbSound->setMinimumWidth(100);
    m_f.edSoundFileName = named(new QLineEdit(page), "edSoundFileName");
    m_f.edSoundFileName->setAccessibleName(tr("Audio file"));
    // The audio path and its picker start disabled; wireEnabling then ties them to cbSound.
    m_f.edSoundFileName->setEnabled(false);
    m_f.btnSelectSoundFile
        = named(new QPushButton(QStringLiteral("..."), page), "btnSelectSoundFile");
    m_f.btnSelectSoundFile->setAccessibleName(tr("Choose the audio file"));
    m_f.btnSelectSoundFile->setEnabled(false);
    sound->addWidget(m_f.cbSound);
    sound->addWidget(m_f.edSoundFileName, 1);
    sound->addWidget(m_f.btnSelectSoundFile);
    layout->addLayout(sound, 1, 0, 1, 2);

    auto *options = new QGridLayout;
    m_f.cbRelative
        = named(new QCheckBox(tr("Use relative paths to image in project"), page), "cbRelative");
    m_f.cbIESupport
        = named(new QCheckBox(tr("IE6-8 fallback (adds 4KB of Javascript)"), page), "cbIESupport");
    m_f.cbTouch = named(
        new QCheckBox(tr("Touch/swipe support (adds 2KB of Javascript) "), page), "cbTouch");
    m_f.cbResponsive
        = named(new QCheckBox(tr("Responsive pictures for phones and HiDPI screens"), page),
            "cbResponsive");
    m_f.cbResponsive->setToolTip(
        tr("Also writes smaller, double-size and WebP copies of every slide picture"));
    m_f.cbFontImport
        = named(new QCheckBox(tr("Load the caption font from its web host"), page), "cbFontImport");
    m_f.cbFontImport->setToolTip(tr("Unchecked, the slider carries the caption font itself"));
    options->addWidget(m_f.cbRelative, 0, 0);
    options->addWidget(m_f.cbResponsive, 0, 1);
    options->addWidget(m_f.cbIESupport, 1, 0);
    options->addWidget(m_f.cbFontImport, 1, 1);
    options->addWidget(m_f.cbTouch, 2, 0);
    layout->addLayout(options, 2, 0, 1, 2);
    // Column 1 takes the extra width and the empty row 3 takes the extra height, so the widgets
    // stay packed toward the top.
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(3, 1);
    wireEnabling();
}

// Each preset is width x height in pixels. A "?" side is worked out from the picture's aspect
// ratio, so "120x?" fixes only the width at 120. The first entry is the one a project without
// thumbnail sizes receives.
QStringList GeneralPage::thumbPresets()
{
    return { QStringLiteral("120x90"), QStringLiteral("100x100"), QStringLiteral("96x72"),
        QStringLiteral("64x48"), QStringLiteral("40x30"), QStringLiteral("32x24"),
        QStringLiteral("20x20"), QStringLiteral("120x?"), QStringLiteral("64x?"),
        QStringLiteral("?x90"), QStringLiteral("?x48") };
}

// Called last in the constructor, once every widget it links exists.
void GeneralPage::wireEnabling()
{
    followCheck(this, m_f.cbAutoPlay, { m_f.cbOneLoop });
    followCheck(this, m_f.cbUseCaptions, { m_f.grDescriptionPos });
    followCheck(this, m_f.cbSound, { m_f.edSoundFileName, m_f.btnSelectSoundFile });
    // The page colour swatch and hex field go in the other list from the boxes above, since they
    // matter only while the default colour is not in use.
    followCheck(this, m_f.cbPageColorDefault, {}, { m_f.lblPageColor, m_f.edPageColor });
    // A preset fills in both sizes itself, so the spin boxes can be edited only while the size
    // field reports a custom entry.
    connect(m_f.thumbSize, &SizeField::customChanged, this, [this](bool custom) {
        m_f.edThumbWidth->setEnabled(custom);
        m_f.edThumbHeight->setEnabled(custom);
    });
}

void GeneralPage::declareRows(SettingsForm &form)
{
    using F = SettingsForm;
    form.text(Keys::GalleryName, m_f.edGalleryName, true);
    form.check(Keys::AutoPlay, m_f.cbAutoPlay);
    form.check(Keys::Captions, m_f.cbUseCaptions);
    form.check(Keys::Controls, m_f.cbUseControls);
    form.check(Keys::PlayPause, m_f.cbPausePlay);
    form.check(Keys::RelativePath, m_f.cbRelative);
    form.check(Keys::ieSupport, m_f.cbIESupport);
    form.check(Keys::enableTouch, m_f.cbTouch);
    // Projects from before these options get what the export does without them.
    form.check(Keys::ResponsiveImages, m_f.cbResponsive, F::Flag, true);
    form.check(Keys::FontImport, m_f.cbFontImport, F::Flag);
    form.custom(
        { Keys::ShowBullets },
        [this](const SettingsMap &s) {
            // A ShowBullets of exactly 1 checks the group. Any other value, including a missing
            // key, leaves the choice to the Thumbnails key: for example, ShowBullets 0 with
            // Thumbnails true still checks it. Saving always writes ShowBullets as 1 or 0.
            m_f.gbNav->setChecked(s.value(Keys::ShowBullets).toInt() == 1
                    ? true
                    : s.value(Keys::Thumbnails).toBool());
        },
        [this]() -> F::Values {
            return { { Keys::ShowBullets, m_f.gbNav->isChecked() ? 1 : 0 } };
        });
    form.check(Keys::ShowTooltips, m_f.cbTooltips);
    form.custom(
        { Keys::TooltipPos },
        [this](const SettingsMap &s) {
            // The comparison gives a bool that is used as the index. "bottom" selects 1, while any
            // other word or a missing key selects 0, which is top.
            m_f.cbBullPosition->setCurrentIndex(
                s.value(Keys::TooltipPos).toString() == QLatin1String("bottom"));
        },
        [this]() -> F::Values {
            return { { Keys::TooltipPos,
                m_f.cbBullPosition->currentIndex() == 0 ? QStringLiteral("top")
                                                        : QStringLiteral("bottom") } };
        });
    form.check(Keys::showHover, m_f.cbShowHover);
    form.check(Keys::fullWidth, m_f.cbFullWidth, F::OneOrZero);
    form.choice(Keys::descriptionPos,
        { { m_f.rbTopRight, QStringLiteral("topRight") },
            { m_f.rbTopLeft, QStringLiteral("topLeft") },
            { m_f.rbBottomRight, QStringLiteral("bottomRight") },
            { m_f.rbBottomLeft, QStringLiteral("bottomLeft") },
            { m_f.rbCenter, QStringLiteral("center") } });
    form.custom(
        { Keys::SoundFileName },
        [this](const SettingsMap &s) {
            m_f.edSoundFileName->setText(s.value(Keys::SoundFileName).toString());
        },
        [this]() -> F::Values {
            // Only an existing audio file is kept; a bad entry stays marked at the field.
            const QString sound = m_f.edSoundFileName->text().trimmed();
            // An empty list stores no pair for SoundFileName. For example, this happens when the
            // path names a folder or a file that does not exist, or when the box is unchecked
            // while a path is still filled in.
            if (!m_f.cbSound->isChecked() || sound.isEmpty() || !QFileInfo(sound).isFile()
                || isMarkedInvalid(m_f.edSoundFileName))
                return {};
            return { { Keys::SoundFileName, sound } };
        });
    form.check(Keys::SoundEnable, m_f.cbSound, F::OneOrZero);
    form.check(Keys::noFrame, m_f.cbNoFrame, F::OneOrZero);
    form.check(Keys::OneLoop, m_f.cbOneLoop, F::OneOrBool);
    // A project without thumbnail sizes gets the first preset, which the dialog shows.
    form.size(Keys::ThumbWidth, Keys::ThumbHeight, m_f.thumbSize, true);
    form.custom(
        { Keys::PageBgColor },
        [this](const SettingsMap &s) {
            const QVariant stored = s.value(Keys::PageBgColor);
            // A missing key means the project uses the default page colour. The box is then
            // checked and the hex field keeps whatever it showed.
            m_f.cbPageColorDefault->setChecked(!s.contains(Keys::PageBgColor));
            if (!s.contains(Keys::PageBgColor))
                return;
            // The colour may be stored as a QColor or as text, and text goes through
            // colorFromString. A valid colour is shown in QColor::name form, for example red as
            // "#ff0000". Text that does not parse is shown as stored, so the user can see it and
            // correct it.
            const QColor page = stored.value<QColor>().isValid()
                ? stored.value<QColor>()
                : colorFromString(stored.toString());
            m_f.pageColour->setText(page.isValid() ? page.name() : stored.toString());
        },
        [this]() -> F::Values {
            // With the default box checked, an empty QVariant is stored for the key. A field
            // marked invalid yields no pair at all.
            if (m_f.cbPageColorDefault->isChecked())
                return { { Keys::PageBgColor, QVariant() } };
            if (isMarkedInvalid(m_f.edPageColor))
                return {};
            return { { Keys::PageBgColor, m_f.pageColour->colour() } };
        });
    form.colour(Keys::color, m_f.templateColour);
}

} // namespace Lumarail
