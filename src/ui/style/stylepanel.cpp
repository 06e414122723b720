/*
 * Builds the style panel: a skin list with colour swatches and a colour field, a font chooser,
 * effect icons with an animated sample, and a slide-size preset combo with custom width and height
 * boxes. Each user choice is written as a gallery property through a replaceable setter, then
 * settingChanged is emitted with the key and a flag that is true only for size and full-width
 * changes. extractProperties fills the widgets from the gallery with the relevant signals blocked,
 * so showing a project writes nothing. Changes that write several properties run between the
 * optional begin and end group hooks. Entries with empty template or effect data revert the
 * selection and emit helpRequested.
 */
#include "ui/style/stylepanel.h"

#include "core/catalogue.h"
#include "core/gallery.h"
#include "core/settingkeys.h"
#include "ui/widgets/colorfield.h"
#include "ui/widgets/effectchooser.h"
#include "ui/widgets/fieldmark.h"
#include "ui/widgets/fontchooser.h"
#include "ui/widgets/qlabelex.h"
#include "ui/widgets/sizefield.h"
#include "ui/widgets/skinlist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace Lumarail {

namespace {

// This is a dynamic property name that marks a swatch label with its colour text; eventFilter
// reads it back to tell swatches from other widgets.
const char *const kColorProperty = "color";

// The Window brush is set for every colour group. Combined with autoFillBackground from
// makeColourBox, the label's background shows the colour.
void setColor(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(colour, Qt::SolidPattern));
    widget->setPalette(palette);
}

QLabel *makeColourBox(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(20, 20);
    label->setFrameShape(QFrame::StyledPanel);
    label->setAutoFillBackground(true);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

} // namespace

// By default the setter writes straight to the gallery, outside any undo history, until
// setPropertySetter replaces it. It captures the raw gallery pointer.
StylePanel::StylePanel(Gallery *gallery, QWidget *parent)
    : QWidget(parent)
    , m_gallery(gallery)
    , m_setter([gallery](
                   const QString &key, const QVariant &value) { gallery->setProperty(key, value); })
{
    auto *layout = new QVBoxLayout(this);

    m_gbSkins = new QGroupBox(tr("Skins"), this);
    m_gbSkins->setObjectName(QStringLiteral("gbSkins"));
    auto *skinsLayout = new QVBoxLayout(m_gbSkins);
    m_lwTemplates = new SkinList(m_gbSkins);
    m_lwTemplates->setObjectName(QStringLiteral("lwTemplates"));
    m_lwTemplates->setAccessibleName(tr("Skins"));
    m_lwTemplates->setFrameShape(QFrame::NoFrame);
    m_lwTemplates->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lwTemplates->setIconSize(QSize(80, 80));
    m_lwTemplates->setGridSize(QSize(90, 100));
    skinsLayout->addWidget(m_lwTemplates);

    auto *colourRow = new QHBoxLayout;
    m_frColors = new QFrame(m_gbSkins);
    m_frColors->setObjectName(QStringLiteral("frColors"));
    m_loColors = new QHBoxLayout(m_frColors);
    m_loColors->setContentsMargins(0, 0, 0, 0);
    m_loColors->addStretch(1);
    colourRow->addWidget(m_frColors, 1);
    m_colour = new ColorField(m_gbSkins, ColorField::Panel, QStringLiteral("lblTemplateColor"),
        QStringLiteral("edTemplateColor"), tr("Skin colour"));
    m_edTemplateColor = m_colour->edit();
    m_edTemplateColor->setMaximumWidth(80);
    m_edTemplateColor->setMaxLength(11);
    colourRow->addWidget(m_edTemplateColor);
    m_lblTemplateColor = m_colour->swatch();
    colourRow->addWidget(m_lblTemplateColor);
    skinsLayout->addLayout(colourRow);

    auto *fontRow = new QFormLayout;
    m_cbFont = new FontChooser(m_gbSkins);
    m_cbFont->setObjectName(QStringLiteral("cbFont"));
    fontRow->addRow(tr("Template font"), m_cbFont);
    skinsLayout->addLayout(fontRow);
    layout->addWidget(m_gbSkins, 2);

    m_gbEffects = new QGroupBox(tr("Effects"), this);
    m_gbEffects->setObjectName(QStringLiteral("gbEffects"));
    auto *effectsLayout = new QHBoxLayout(m_gbEffects);
    m_lvEffects = new QListView(m_gbEffects);
    m_lvEffects->setObjectName(QStringLiteral("lvEffects"));
    m_lvEffects->setAccessibleName(tr("Effects"));
    m_lvEffects->setFrameShape(QFrame::NoFrame);
    m_lvEffects->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lvEffects->setViewMode(QListView::IconMode);
    m_lvEffects->setIconSize(QSize(40, 40));
    m_lvEffects->setGridSize(QSize(50, 70));
    m_lvEffects->setMovement(QListView::Static);
    m_lvEffects->setResizeMode(QListView::Adjust);
    m_lvEffects->setWordWrap(true);
    m_effects = new QStandardItemModel(this);
    m_lvEffects->setModel(m_effects);
    effectsLayout->addWidget(m_lvEffects, 1);
    // The chosen effect plays here, so its motion can be seen without a preview refresh.
    m_effectAnimation = new QLabel(m_gbEffects);
    m_effectAnimation->setObjectName(QStringLiteral("lblEffectAnimation"));
    m_effectAnimation->setFixedSize(120, 90);
    m_effectAnimation->setScaledContents(true);
    m_effectAnimation->setAccessibleName(tr("Effect animation"));
    m_movie = new QMovie(this);
    m_effectAnimation->setMovie(m_movie);
    effectsLayout->addWidget(m_effectAnimation, 0, Qt::AlignTop);
    layout->addWidget(m_gbEffects, 1);

    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(tr("Image size"), this));
    m_size = new SizeField(this, QStringLiteral("cbImageRes"), QStringLiteral("sbImageWidth"),
        QStringLiteral("sbImageHeight"));
    m_size->setEmptyIsFirstPreset(true);
    m_cbImageRes = m_size->combo();
    m_cbImageRes->setAccessibleName(tr("Image size"));
    sizeRow->addWidget(m_cbImageRes, 1);
    m_cbLayout = new QCheckBox(tr("Full width"), this);
    m_cbLayout->setObjectName(QStringLiteral("cbLayout"));
    sizeRow->addWidget(m_cbLayout);
    layout->addLayout(sizeRow);

    m_frSize = new QFrame(this);
    m_frSize->setObjectName(QStringLiteral("frSize"));
    m_frSize->setFrameShape(QFrame::StyledPanel);
    auto *customRow = new QHBoxLayout(m_frSize);
    m_sbImageWidth = m_size->widthBox();
    m_sbImageWidth->setAccessibleName(tr("Slide width"));
    // Zero is allowed in the boxes, but sizeEdited ignores values below 1.
    m_sbImageWidth->setRange(0, 9999);
    m_sbImageHeight = m_size->heightBox();
    m_sbImageHeight->setAccessibleName(tr("Slide height"));
    m_sbImageHeight->setRange(0, 9999);
    customRow->addWidget(m_sbImageWidth);
    customRow->addWidget(new QLabel(QStringLiteral("x"), m_frSize));
    customRow->addWidget(m_sbImageHeight);
    customRow->addStretch(1);
    // The custom-size frame stays hidden until the size field reports a custom size, in
    // extractProperties or applySize.
    m_frSize->hide();
    layout->addWidget(m_frSize);

    // The lists are filled before any connection exists, so filling them cannot reach
    // changeTemplate or the other handlers.
    fillLists();

    connect(m_lwTemplates, &QListWidget::currentRowChanged, this, &StylePanel::changeTemplate);
    connect(m_edTemplateColor, &QLineEdit::editingFinished, this, [this] {
        const QString text = m_colour->text();
        // The colour goes into the generated style sheet: only a colour is taken, and a bad
        // entry is marked at the field instead of being stored.
        const bool valid = acceptableColour(text);
        markInvalid(m_edTemplateColor, valid ? QString() : tr("Enter a colour such as #3366cc"));
        // Leaving the field with the colour already stored writes nothing, so it adds no undo
        // step.
        if (!valid || text == m_gallery->getProperty(Keys::color).toString())
            return;
        setTemplateColor(text);
        emit settingChanged(Keys::color, false);
    });
    // A colour picked with the chooser is applied without the text validity check used for typed
    // entries.
    connect(m_colour, &ColorField::chosen, this, [this](const QString &name) {
        setTemplateColor(name);
        emit settingChanged(Keys::color, false);
    });
    // extractProperties and changeTemplate set the combo with its signals blocked, so their
    // changes do not arrive here.
    connect(m_cbFont, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) {
        apply(Keys::TemplateFont, m_cbFont->currentText());
        emit settingChanged(Keys::TemplateFont, false);
    });
    connect(m_lvEffects, &QListView::clicked, this, &StylePanel::effectClicked);
    connect(m_cbImageRes, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &StylePanel::sizeIndexChanged);
    connect(m_sbImageWidth, &QSpinBox::editingFinished, this, [this] { sizeEdited(true); });
    connect(m_sbImageHeight, &QSpinBox::editingFinished, this, [this] { sizeEdited(false); });
    connect(m_cbLayout, &QCheckBox::toggled, this, [this](bool checked) {
        apply(Keys::fullWidth, checked);
        emit settingChanged(Keys::fullWidth, true);
    });

    // This runs after the connections are made and blocks the signals where a write must not
    // follow.
    extractProperties();
}

StylePanel::~StylePanel() = default;

// An empty setter turns apply into a no-op.
void StylePanel::setPropertySetter(PropertySetter setter)
{
    m_setter = std::move(setter);
}

// Either hook may be empty; apply still runs without them.
void StylePanel::setGroupHooks(
    std::function<void(const QString &text)> begin, std::function<void()> end)
{
    m_beginGroup = std::move(begin);
    m_endGroup = std::move(end);
}

QStringList StylePanel::sizeItems()
{
    // The presets come first and "Custom size" is always the last entry.
    return Gallery::sizePresets() << tr("Custom size");
}

QImage StylePanel::placeholderImage(
    const QSize &size, const QString &line1, const QString &line2, const QString &line3)
{
    QImage tile(size, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    // The pixel size is the height divided by the line count, at least 1. For the 80x80 tile with
    // three lines the font is 26 px and the baselines are 26, 51 and 77; with two lines they are
    // 40 and 78.
    const int lines = line3.isEmpty() ? 2 : 3;
    QFont font(QStringLiteral("Open Sans Condensed Light"));
    font.setPixelSize(qMax(1, size.height() / lines));
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const auto draw = [&](const QString &text, int baseline) {
        // Each line is centred horizontally. Text wider than the tile gets a negative x and is cut
        // on both sides.
        painter.drawText((size.width() - metrics.horizontalAdvance(text)) / 2, baseline, text);
    };
    draw(line1, size.height() / lines);
    draw(line2, 2 * size.height() / lines - 2);
    if (!line3.isEmpty())
        draw(line3, size.height() - 3);
    return tile;
}

void StylePanel::fillLists()
{
    m_lwTemplates->fill(placeholderImage(QSize(80, 80), tr("More"), tr("Skins"), tr("coming")));
    EffectChooser::appendTiles(m_effects);
    auto *moreEffects = new QStandardItem(tr("soon..."));
    moreEffects->setIcon(QIcon(QPixmap::fromImage(
        placeholderImage(QSize(40, 40), tr("More"), tr("Effects"), tr("coming")))));
    // An empty UserRole marks this entry as no effect. effectClicked then restores the stored
    // effect instead of applying it.
    moreEffects->setData(QString(), Qt::UserRole);
    m_effects->appendRow(moreEffects);

    m_cbFont->fill();
    m_size->setPresets(Gallery::sizePresets());
}

// Every property write of the panel goes through here; without a setter the value is dropped.
void StylePanel::apply(const QString &key, const QVariant &value)
{
    if (m_setter)
        m_setter(key, value);
}

void StylePanel::extractProperties()
{
    // Showing the project must not write it: a freshly opened project stays unmodified and
    // leaves nothing to undo. So the skin is selected with the list's signals blocked.
    const QString name = m_gallery->getProperty(Keys::ImageTemplateName).toString();
    {
        const QSignalBlocker blocker(m_lwTemplates);
        m_lwTemplates->selectByName(name);
    }
    // The swatches are rebuilt for the current skin row, or row 0 when none is current.
    initColors();
    // setCurrentIndex emits no clicked signal, so selecting the stored effect does not write it
    // back.
    selectEffect(m_gallery->getProperty(Keys::ImageEffect).toString());

    const int width = m_gallery->getProperty(Keys::ImageWidth).toInt();
    const int height = m_gallery->getProperty(Keys::ImageHeight).toInt();
    m_size->setSize(width, height);
    // The boxes show the project's own numbers, also where no size reads as the first preset.
    m_sbImageWidth->setValue(width);
    m_sbImageHeight->setValue(height);
    m_frSize->setVisible(m_size->isCustom());
    {
        const QSignalBlocker blocker(m_cbLayout);
        m_cbLayout->setChecked(m_gallery->getProperty(Keys::fullWidth).toBool());
    }
    m_colour->setText(m_gallery->getProperty(Keys::color).toString());
    // A font the chooser does not list gives -1 and leaves the combo as it is.
    const int font = m_cbFont->indexOfFont(m_gallery->getProperty(Keys::TemplateFont).toString());
    if (font >= 0) {
        const QSignalBlocker blocker(m_cbFont);
        m_cbFont->setCurrentIndex(font);
    }
}

void StylePanel::changeTemplate(int row)
{
    QListWidgetItem *chosen = m_lwTemplates->item(row);
    // An entry with empty template data is a placeholder. The stored skin is reselected with
    // signals blocked, so this method is not re-entered, and help is requested instead.
    if (chosen && chosen->data(SkinList::TemplateRole).toString().isEmpty()) {
        const QSignalBlocker blocker(m_lwTemplates);
        m_lwTemplates->selectByName(m_gallery->getProperty(Keys::ImageTemplateName).toString());
        emit helpRequested();
        return;
    }
    // The list's current row is used, with row 0 as the fallback when it is out of range, for
    // example -1 after the selection is cleared.
    int r = m_lwTemplates->currentRow();
    if (r < 0 || r >= m_lwTemplates->count())
        r = 0;
    QListWidgetItem *item = m_lwTemplates->item(r);
    if (!item)
        return;
    // The four properties and the colour are written between the hooks, so the hooks can combine
    // them into one step.
    if (m_beginGroup)
        m_beginGroup(tr("Choose skin %1").arg(item->text()));
    apply(Keys::ImageTemplateName, item->text());
    apply(Keys::ImageTemplate, item->data(SkinList::TemplateRole).toString());
    apply(Keys::TemplateName, item->data(SkinList::NameRole).toString());
    apply(Keys::TemplateFont, item->data(SkinList::FontRole).toString());
    // The swatches are rebuilt before the colour is set, so they belong to the new skin.
    initColors();
    setTemplateColor(item->data(SkinList::ColorRole).toString());
    if (m_endGroup)
        m_endGroup();
    {
        const QSignalBlocker blocker(m_cbFont);
        const int font = m_cbFont->indexOfFont(item->data(SkinList::FontRole).toString());
        // A skin font the chooser does not know falls back to index 0. The signals are blocked so
        // the font handler does not write TemplateFont again outside the group.
        m_cbFont->setCurrentIndex(qMax(0, font));
    }
    emit settingChanged(Keys::ImageTemplate, false);
}

void StylePanel::initColors()
{
    // With no skins the existing swatches are left as they are.
    if (m_lwTemplates->count() == 0)
        return;
    int r = m_lwTemplates->currentRow();
    if (r < 0 || r >= m_lwTemplates->count())
        r = 0;
    // ColorsRole holds a comma-separated list, so "#112233,#445566" gives two swatches.
    const QStringList colours
        = m_lwTemplates->item(r)->data(SkinList::ColorsRole).toString().split(QLatin1Char(','));
    const QList<QLabel *> old
        = m_frColors->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    // Only direct QLabel children are deleted, so the layout's stretch stays. Deleting a widget
    // also removes it from the layout.
    for (QLabel *label : old)
        delete label;
    // The placeholder's empty colour list gives no swatches.
    if (colours.size() == 1 && colours.first().isEmpty())
        return;
    int at = 0;
    for (const QString &colour : colours) {
        QLabel *swatch = makeColourBox(m_frColors);
        setColor(swatch, colorFromString(colour));
        swatch->setProperty(kColorProperty, colour);
        swatch->setToolTip(colour);
        // The filter sends a left-button release on the swatch to eventFilter, which applies its
        // colour.
        swatch->installEventFilter(this);
        // Before the stretch, which stays behind the swatches.
        m_loColors->insertWidget(at++, swatch);
    }
    m_frColors->show();
}

void StylePanel::setTemplateColor(const QString &colour)
{
    apply(Keys::color, colour);
    // The field is rewritten only when its text differs, for example after a swatch click.
    if (m_edTemplateColor->text() != colour)
        m_colour->setText(colour);
}

bool StylePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        const QVariant colour = watched->property(kColorProperty);
        // Besides having the colour property, the widget must be a direct child of the swatch
        // frame. A handled click is consumed by returning true.
        if (colour.isValid() && watched->parent() == m_frColors) {
            setTemplateColor(colour.toString());
            emit settingChanged(Keys::color, false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StylePanel::selectEffect(const QString &effect)
{
    const int row = EffectChooser::rowOf(m_effects, effect);
    // An unknown effect leaves the list's current index as it is, but the animation is still
    // updated or hidden.
    if (row >= 0)
        m_lvEffects->setCurrentIndex(m_effects->index(row, 0));
    showEffectAnimation(effect);
}

void StylePanel::effectClicked(const QModelIndex &index)
{
    const QString effect = index.data(Qt::UserRole).toString();
    // The placeholder entry restores the stored effect's highlight and animation.
    if (effect.isEmpty()) {
        selectEffect(m_gallery->getProperty(Keys::ImageEffect).toString());
        emit helpRequested();
        return;
    }
    apply(Keys::ImageEffect, effect);
    showEffectAnimation(effect);
    emit settingChanged(Keys::ImageEffect, false);
}

void StylePanel::showEffectAnimation(const QString &effect)
{
    // The movie is stopped before its file changes. With no effect or a missing file, the file
    // name is cleared and the label hidden, so an old animation does not keep playing.
    m_movie->stop();
    const QString file = effect.isEmpty() ? QString() : Catalogue::effectPreviewFile(effect);
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        m_movie->setFileName(QString());
        m_effectAnimation->hide();
        return;
    }
    m_movie->setFileName(file);
    m_effectAnimation->show();
    m_movie->start();
}

void StylePanel::applySize()
{
    // The field already shows a preset's numbers in the width and height boxes.
    const auto chosen = m_size->size();
    const int width = chosen.first;
    const int height = chosen.second;
    // The custom frame is shown only when the field reports a custom size. Width and height are
    // written between the hooks as one change.
    m_frSize->setVisible(m_size->isCustom());
    if (m_beginGroup)
        m_beginGroup(tr("Change slide size"));
    apply(Keys::ImageWidth, width);
    apply(Keys::ImageHeight, height);
    if (m_endGroup)
        m_endGroup();
}

void StylePanel::sizeIndexChanged(int index)
{
    // Index -1, which a cleared combo reports, writes nothing.
    if (index < 0)
        return;
    applySize();
    emit settingChanged(Keys::ImageWidth, true);
}

void StylePanel::sizeEdited(bool width)
{
    const QSpinBox *box = width ? m_sbImageWidth : m_sbImageHeight;
    const QString key = width ? Keys::ImageWidth : Keys::ImageHeight;
    // Zero is no size; and leaving the box without a change is no edit.
    if (box->value() < 1 || m_gallery->getProperty(key).toInt() == box->value())
        return;
    // A single box edit writes only its own key, without the group hooks.
    apply(key, box->value());
    emit settingChanged(key, true);
}

} // namespace Lumarail
