/*
 * Builds the Images page of the properties dialog into an ImagesFields struct owned by the caller.
 * A skin list sits on the left; on the right are a watermark group, hidden from the start, and the
 * slide parameters. wireEnabling links the check boxes, size field, effect combo, timing sliders
 * and skin list to the widgets they drive. refresh refills the skin and font lists. declareRows
 * binds the widgets to project settings, and it keeps the loaded watermark kind so that a save
 * writes it back.
 */
#include "ui/dialogs/imagespage.h"

#include "core/appinfo.h"
#include "core/catalogue.h"
#include "core/gallery.h"
#include "core/publishtype.h"
#include "core/settingkeys.h"
#include "ui/binding/settingsform.h"
#include "ui/dialogs/pagebuilding.h"
#include "ui/widgets/colorfield.h"
#include "ui/widgets/effectchooser.h"
#include "ui/widgets/fieldmark.h"
#include "ui/widgets/fontchooser.h"
#include "ui/widgets/qlabelex.h"
#include "ui/widgets/sizefield.h"
#include "ui/widgets/skinlist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Lumarail {

namespace {

// Formats tenths of a second with a decimal comma: for example, 25 gives "2,5 s" and 5 gives "0,5
// s". The sliders that call it start at 1 or 5, so no negative value reaches it.
QString seconds(int tenths)
{
    return QStringLiteral("%1,%2 s").arg(tenths / 10).arg(tenths % 10);
}

} // namespace

ImagesPage::ImagesPage(ImagesFields &fields, QWidget *parent)
    : QWidget(parent)
    , m_f(fields)
{
    QWidget *page = this;
    auto *layout = new QHBoxLayout(page);
    auto *skins = named(new QGroupBox(tr("Skins"), page), "groupBox_5");
    skins->setMaximumWidth(250);
    auto *skinsLayout = new QVBoxLayout(skins);
    m_f.lvImageTmpl = named(new SkinList(skins), "lvImageTmpl");
    m_f.lvImageTmpl->setAccessibleName(tr("Skins"));
    // Wide enough to show a whole skin picture beside the parameters.
    m_f.lvImageTmpl->setIconSize(QSize(176, 100));
    m_f.lvImageTmpl->setTextElideMode(Qt::ElideRight);
    m_f.lvImageTmpl->setAutoScrollMargin(10);
    // With horizontal scrolling off, long skin names are cut with an ellipsis instead of widening
    // the list.
    m_f.lvImageTmpl->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    skinsLayout->addWidget(m_f.lvImageTmpl);
    layout->addWidget(skins);

    auto *right = new QVBoxLayout;
    m_f.gbWatermark = named(new QGroupBox(tr("Watermark"), page), "gbWatermark");
    auto *wmk = new QGridLayout(m_f.gbWatermark);
    m_f.cbWmk = named(new QCheckBox(tr("Watermark"), m_f.gbWatermark), "cbWmk");
    m_f.lblWmkText = named(new QLabel(tr("Text"), m_f.gbWatermark), "lblWmkText");
    // The text field starts with the organisation's web address as its default watermark text.
    m_f.edWmk = named(
        new QLineEdit(QStringLiteral("https://%1/").arg(organisationName()), m_f.gbWatermark),
        "edWmk");
    m_f.lblWmkImage = named(new QLabel(tr("Image"), m_f.gbWatermark), "lblWmkImage");
    m_f.edWmkImage = named(new QLineEdit(m_f.gbWatermark), "edWmkImage");
    // The image path cannot be typed here; the loader in declareRows fills it from the project.
    m_f.edWmkImage->setReadOnly(true);
    m_f.btAdvanced = named(new QPushButton(tr("Advanced..."), m_f.gbWatermark), "btAdvanced");
    wmk->addWidget(m_f.cbWmk, 0, 0);
    wmk->addWidget(m_f.lblWmkText, 1, 0);
    wmk->addWidget(m_f.edWmk, 1, 1);
    wmk->addWidget(m_f.lblWmkImage, 2, 0);
    wmk->addWidget(m_f.edWmkImage, 2, 1);
    wmk->addWidget(m_f.btAdvanced, 0, 1, Qt::AlignRight);
    right->addWidget(m_f.gbWatermark);

    auto *params = named(new QGroupBox(tr("Parameters"), page), "groupBox");
    auto *grid = new QGridLayout(params);
    int row = 0;
    m_f.imageSize = new SizeField(params, QStringLiteral("cbImageRes"),
        QStringLiteral("sbImageWidth"), QStringLiteral("sbImageHeight"));
    m_f.imageSize->setPresets(Gallery::sizePresets());
    m_f.imageSize->setEmptyIsFirstPreset(true);
    m_f.cbImageRes = m_f.imageSize->combo();
    m_f.sbImageWidth = m_f.imageSize->widthBox();
    m_f.sbImageHeight = m_f.imageSize->heightBox();
    m_f.cbImageRes->setMaxVisibleItems(16);
    m_f.cbImageRes->setAccessibleName(tr("Image size"));
    // Larger slides would only exhaust memory when the pictures are made.
    m_f.sbImageWidth->setRange(0, PublishType::MaxSlideSide);
    m_f.sbImageHeight->setRange(0, PublishType::MaxSlideSide);
    m_f.sbImageWidth->setAccessibleName(tr("Slide width"));
    m_f.sbImageHeight->setAccessibleName(tr("Slide height"));
    // As on the General page, the slide size boxes start disabled and become editable only for a
    // custom size choice.
    m_f.sbImageWidth->setEnabled(false);
    m_f.sbImageHeight->setEnabled(false);
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_f.cbImageRes);
    sizeRow->addWidget(m_f.sbImageWidth);
    sizeRow->addWidget(named(new QLabel(QStringLiteral("x"), params), "label_12"));
    sizeRow->addWidget(m_f.sbImageHeight);
    sizeRow->addStretch(1);
    grid->addWidget(named(new QLabel(tr("Image size"), params), "label_11"), row, 0);
    grid->addLayout(sizeRow, row++, 1, 1, 2);

    m_f.cbAspectRatio = named(new QCheckBox(tr("Preserve aspect ratio"), params), "cbAspectRatio");
    m_f.cbAspectRatio->setChecked(true);
    m_f.cbStretchSmall = named(new QCheckBox(tr("Stretch small images"), params), "cbStretchSmall");
    m_f.cbShrinkLarge = named(new QCheckBox(tr("Shrink large images"), params), "cbShrinkLarge");
    m_f.cbShrinkLarge->setChecked(true);
    auto *fitting = new QHBoxLayout;
    fitting->addWidget(m_f.cbAspectRatio);
    fitting->addWidget(m_f.cbStretchSmall);
    fitting->addWidget(m_f.cbShrinkLarge);
    fitting->addStretch(1);
    grid->addLayout(fitting, row++, 0, 1, 3);

    m_f.trImageQ = named(new QSlider(Qt::Horizontal, params), "trImageQ");
    m_f.trImageQ->setRange(0, 100);
    m_f.trImageQ->setPageStep(10);
    // Quality runs from 0 to 100 and starts at 80. The label text "80" is set by hand because the
    // valueChanged connection below is made after this value is set.
    m_f.trImageQ->setValue(80);
    m_f.trImageQ->setTickPosition(QSlider::TicksBelow);
    m_f.trImageQ->setAccessibleName(tr("Image quality"));
    m_f.label_14 = named(new QLabel(QStringLiteral("80"), params), "label_14");
    m_f.label_14->setMinimumWidth(32);
    connect(m_f.trImageQ, &QSlider::valueChanged, m_f.label_14, qOverload<int>(&QLabel::setNum));
    grid->addWidget(named(new QLabel(tr("Image quality"), params), "label_13"), row, 0);
    grid->addWidget(m_f.trImageQ, row, 1);
    grid->addWidget(m_f.label_14, row++, 2);

    m_f.cbImageTemplate = named(new EffectChooser(params), "cbImageTemplate");
    m_f.cbImageTemplate->setAccessibleName(tr("Transition effect"));
    grid->addWidget(named(new QLabel(tr("Transition effect"), params), "label_5"), row, 0);
    grid->addWidget(m_f.cbImageTemplate, row++, 1, 1, 2);
    m_f.lblPreview = named(new QLabel(params), "lblPreview");
    m_f.lblPreview->setFixedHeight(90);
    m_f.lblPreview->setAlignment(Qt::AlignCenter);
    m_f.lblPreview->setAccessibleName(tr("Effect animation"));
    grid->addWidget(m_f.lblPreview, row++, 0, 1, 3);

    m_f.hsSSDelay = named(new QSlider(Qt::Horizontal, params), "hsSSDelay");
    // Delay and duration are counted in tenths of a second. The delay range of 5 to 600 covers 0,5
    // s to 60 s, and the duration range of 1 to 600 covers 0,1 s to 60 s.
    m_f.hsSSDelay->setRange(5, 600);
    m_f.hsSSDelay->setTickInterval(5);
    m_f.hsSSDelay->setAccessibleName(tr("Delay between slides"));
    // Both labels start as "2,0 s" to match the value 20 that each slider receives. The
    // connections that keep them updated are only made later, in wireEnabling.
    m_f.lblSSDelay = named(new QLabel(QStringLiteral("2,0 s"), params), "lblSSDelay");
    m_f.lblSSDelay->setMinimumWidth(40);
    grid->addWidget(named(new QLabel(tr("Delay between slides"), params), "label_17"), row, 0);
    grid->addWidget(m_f.hsSSDelay, row, 1);
    grid->addWidget(m_f.lblSSDelay, row++, 2);
    m_f.hsSSDuration = named(new QSlider(Qt::Horizontal, params), "hsSSDuration");
    m_f.hsSSDuration->setRange(1, 600);
    m_f.hsSSDuration->setSingleStep(1);
    m_f.hsSSDuration->setValue(20);
    m_f.hsSSDuration->setAccessibleName(tr("Effect duration"));
    m_f.lblSSDuration = named(new QLabel(QStringLiteral("2,0 s"), params), "lblSSDuration");
    m_f.lblSSDuration->setMinimumWidth(40);
    grid->addWidget(named(new QLabel(tr("Effect duration"), params), "lblSlideSpeed"), row, 0);
    grid->addWidget(m_f.hsSSDuration, row, 1);
    grid->addWidget(m_f.lblSSDuration, row++, 2);
    m_f.hsSSDelay->setValue(20);

    m_f.cbImageColor = named(new QCheckBox(params), "cbImageColor");
    // Fill starts on; the loader turns it off when the project stores no fill colour.
    m_f.cbImageColor->setChecked(true);
    m_f.cbImageColor->setAccessibleName(tr("Fill with a colour"));
    m_f.imageColour = new ColorField(params, ColorField::Box, QStringLiteral("lblImageColor"),
        QStringLiteral("edImageColor"), tr("Image fill color"));
    m_f.lblImageColor = m_f.imageColour->swatch();
    m_f.edImageColor = m_f.imageColour->edit();
    m_f.edImageColor->setMaximumWidth(90);
    auto *fill = new QHBoxLayout;
    fill->addWidget(m_f.cbImageColor);
    fill->addWidget(named(new QLabel(tr("Image fill color"), params), "label_16"));
    fill->addWidget(m_f.lblImageColor);
    fill->addWidget(named(new QLabel(tr("Hex"), params), "label_6"));
    fill->addWidget(m_f.edImageColor);
    fill->addStretch(1);
    grid->addLayout(fill, row++, 0, 1, 3);

    m_f.cbFont = named(new FontChooser(params), "cbFont");
    m_f.cbFont->setAccessibleName(tr("Template font"));
    grid->addWidget(named(new QLabel(tr("Template font"), params), "label_10"), row, 0);
    grid->addWidget(m_f.cbFont, row++, 1, 1, 2);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    right->addWidget(params, 1);
    layout->addLayout(right, 1);

    // The effect combo is filled before wireEnabling connects it, so filling it cannot start a
    // preview. The label appears only once showPreview finds an animation file.
    m_f.lblPreview->hide();
    m_f.cbImageTemplate->fill();
    m_f.gbWatermark->hide();
    m_f.cbWmk->setEnabled(true);
    m_f.cbWmk->setChecked(false);
    wireEnabling();
}

// Refills the skin and font lists. The first skin is selected with the list's signals blocked, so
// skinChosen does not change the font; the font list is then refilled.
void ImagesPage::refresh()
{
    m_f.lvImageTmpl->fill();
    if (m_f.lvImageTmpl->count() > 0) {
        const QSignalBlocker blocker(m_f.lvImageTmpl);
        m_f.lvImageTmpl->setCurrentRow(0);
    }
    m_f.cbFont->fill();
}

void ImagesPage::wireEnabling()
{
    // Shrink and stretch are usable only while the aspect ratio is kept. The fill colour fields
    // follow their box, and all watermark fields follow cbWmk.
    followCheck(this, m_f.cbAspectRatio, { m_f.cbShrinkLarge, m_f.cbStretchSmall });
    followCheck(this, m_f.cbImageColor, { m_f.lblImageColor, m_f.edImageColor });
    followCheck(this, m_f.cbWmk,
        { m_f.lblWmkText, m_f.edWmk, m_f.lblWmkImage, m_f.edWmkImage, m_f.btAdvanced });
    connect(m_f.imageSize, &SizeField::customChanged, this, [this](bool custom) {
        m_f.sbImageWidth->setEnabled(custom);
        m_f.sbImageHeight->setEnabled(custom);
    });
    connect(m_f.cbImageTemplate, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &ImagesPage::showPreview);
    connect(m_f.hsSSDelay, &QSlider::valueChanged, this,
        [this](int value) { m_f.lblSSDelay->setText(seconds(value)); });
    connect(m_f.hsSSDuration, &QSlider::valueChanged, this,
        [this](int value) { m_f.lblSSDuration->setText(seconds(value)); });
    // Making a skin current suggests its font through skinChosen.
    connect(m_f.lvImageTmpl, &QListWidget::currentRowChanged, this, &ImagesPage::skinChosen);
}

void ImagesPage::skinChosen(int row)
{
    // currentRowChanged reports -1 when the list has no current item, for example after it is
    // cleared; such a row is ignored.
    if (row < 0 || row >= m_f.lvImageTmpl->count())
        return;
    const int font
        = m_f.cbFont->indexOfFont(m_f.lvImageTmpl->item(row)->data(SkinList::FontRole).toString());
    // A skin without a font, or with a font the chooser lacks, falls back to the first font, at
    // index 0.
    m_f.cbFont->setCurrentIndex(font >= 0 ? font : 0);
}

void ImagesPage::showPreview()
{
    // The old movie is stopped and released with deleteLater. The label drops it right after, in
    // clear, before the event loop deletes it.
    if (QMovie *old = m_f.lblPreview->movie()) {
        old->stop();
        old->deleteLater();
    }
    m_f.lblPreview->clear();
    const QString effect = m_f.cbImageTemplate->effect();
    const QString file = Catalogue::effectPreviewFile(effect);
    if (effect.isEmpty() || !QFileInfo::exists(file)) {
        m_movie = nullptr;
        return;
    }
    // The movie is parented to the page, so it is freed along with the page if no later preview
    // deletes it first.
    m_movie = new QMovie(file, QByteArray(), this);
    m_f.lblPreview->setMovie(m_movie);
    m_f.lblPreview->show();
    m_movie->start();
}

void ImagesPage::declareRows(SettingsForm &form)
{
    using F = SettingsForm;
    const QString name = Keys::ImageTemplateName;
    const QString folder = Keys::ImageTemplate;
    const QString templateName = Keys::TemplateName;
    // Before the font: choosing the skin moves the font to the skin's.
    form.custom(
        { name, folder, templateName },
        [this, name](
            const SettingsMap &s) { m_f.lvImageTmpl->selectByName(s.value(name).toString()); },
        [this, name, folder, templateName]() -> F::Values {
            // With no item, all three keys get empty values. Otherwise the item's text, template
            // folder and name are written together from the same item.
            QListWidgetItem *item = m_f.lvImageTmpl->chosenOrFirst();
            if (!item)
                return { { name, QVariant() }, { folder, QVariant() },
                    { templateName, QVariant() } };
            return { { name, item->text() },
                { folder, item->data(SkinList::TemplateRole).toString() },
                { templateName, item->data(SkinList::NameRole).toString() } };
        });
    form.custom(
        { Keys::TemplateFont },
        [this](const SettingsMap &s) {
            const int font = m_f.cbFont->indexOfFont(s.value(Keys::TemplateFont).toString());
            // A stored font that the chooser lacks leaves the current choice in place, which the
            // skin row above may already have set.
            if (font >= 0)
                m_f.cbFont->setCurrentIndex(font);
        },
        [this]() -> F::Values {
            return { { Keys::TemplateFont, m_f.cbFont->currentText() } };
        });
    form.size(Keys::ImageWidth, Keys::ImageHeight, m_f.imageSize);
    form.check(Keys::ImageAspectRatio, m_f.cbAspectRatio);
    form.check(Keys::ImageShrink2, m_f.cbShrinkLarge);
    form.check(Keys::ImageStretch, m_f.cbStretchSmall);
    // Each default given here matches the slider's starting value in the constructor: 80 for
    // quality, 20 for delay and 20 for duration.
    form.number(Keys::ImageQuality, m_f.trImageQ, 80);
    form.comboData(Keys::ImageEffect, m_f.cbImageTemplate);
    form.number(Keys::SlideshowDelay, m_f.hsSSDelay, 20);
    form.number(Keys::SlideshowDuration, m_f.hsSSDuration, 20);
    const QString type = Keys::WatermarkType;
    const QString text = Keys::WatermarkText;
    const QString image = Keys::WatermarkImage;
    form.custom(
        { type, text, image },
        [this, type, text, image](const SettingsMap &s) {
            // The loaded kind is kept in m_pushedWatermark because no widget holds it. A kind of 0
            // unchecks the box, 2 shows the image row instead of the text row, and any other value
            // shows the text row.
            m_pushedWatermark = s.value(type).toInt();
            const bool isImage = m_pushedWatermark == 2;
            m_f.cbWmk->setChecked(m_pushedWatermark != 0);
            m_f.lblWmkText->setVisible(!isImage);
            m_f.edWmk->setVisible(!isImage);
            m_f.lblWmkImage->setVisible(isImage);
            m_f.edWmkImage->setVisible(isImage);
            m_f.edWmk->setText(s.value(text).toString());
            m_f.edWmkImage->setText(s.value(image).toString());
        },
        [this, type, text, image]() -> F::Values {
            // An unchecked box stores an empty type and leaves the text and image keys out. For
            // example, a project loaded with kind 0 and then checked by the user is saved with
            // kind 1, the text and the image path.
            if (!m_f.cbWmk->isChecked())
                return { { type, QVariant() } };
            // The kind is chosen in the watermark editor; an unknown one becomes text.
            const int kind
                = m_pushedWatermark == 1 || m_pushedWatermark == 2 ? m_pushedWatermark : 1;
            return { { type, kind }, { text, m_f.edWmk->text() },
                { image, m_f.edWmkImage->text() } };
        });
    form.custom(
        { Keys::ImageFillColor },
        [this](const SettingsMap &s) {
            const QString fill = s.value(Keys::ImageFillColor).toString();
            // An empty stored colour means no fill. The box is unchecked and the hex field shows
            // #FFFFFF as a starting value, which is not saved while the box stays unchecked,
            // because the saver then writes an empty string.
            m_f.imageColour->setText(fill.isEmpty() ? QStringLiteral("#FFFFFF") : fill);
            m_f.cbImageColor->setChecked(!fill.isEmpty());
        },
        [this]() -> F::Values {
            // An invalid hex entry yields no pair for the key, even when fill is turned off.
            if (isMarkedInvalid(m_f.edImageColor))
                return {};
            return { { Keys::ImageFillColor,
                m_f.cbImageColor->isChecked() ? m_f.imageColour->text() : QString() } };
        });
}

} // namespace Lumarail
