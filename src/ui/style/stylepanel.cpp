#include "ui/style/stylepanel.h"

#include "core/catalogue.h"
#include "core/gallery.h"

#include <QCheckBox>
#include <QColorDialog>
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

enum SkinRole {
    TemplateRole = Qt::UserRole,
    NameRole,
    FontRole,
    ColorsRole,
    ColorRole,
};

const char *const kColorProperty = "color";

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
    m_lwTemplates = new QListWidget(m_gbSkins);
    m_lwTemplates->setObjectName(QStringLiteral("lwTemplates"));
    m_lwTemplates->setAccessibleName(tr("Skins"));
    m_lwTemplates->setFrameShape(QFrame::NoFrame);
    m_lwTemplates->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lwTemplates->setViewMode(QListView::IconMode);
    m_lwTemplates->setIconSize(QSize(80, 80));
    m_lwTemplates->setGridSize(QSize(90, 100));
    m_lwTemplates->setMovement(QListView::Static);
    m_lwTemplates->setResizeMode(QListView::Adjust);
    skinsLayout->addWidget(m_lwTemplates);

    auto *colourRow = new QHBoxLayout;
    m_frColors = new QFrame(m_gbSkins);
    m_frColors->setObjectName(QStringLiteral("frColors"));
    m_loColors = new QHBoxLayout(m_frColors);
    m_loColors->setContentsMargins(0, 0, 0, 0);
    m_loColors->addStretch(1);
    colourRow->addWidget(m_frColors, 1);
    m_edTemplateColor = new QLineEdit(m_gbSkins);
    m_edTemplateColor->setObjectName(QStringLiteral("edTemplateColor"));
    m_edTemplateColor->setAccessibleName(tr("Skin colour"));
    m_edTemplateColor->setMaximumWidth(80);
    m_edTemplateColor->setMaxLength(11);
    colourRow->addWidget(m_edTemplateColor);
    m_lblTemplateColor = makeColourBox(m_gbSkins);
    m_lblTemplateColor->setObjectName(QStringLiteral("lblTemplateColor"));
    m_lblTemplateColor->setToolTip(tr("Choose a colour"));
    m_lblTemplateColor->installEventFilter(this);
    colourRow->addWidget(m_lblTemplateColor);
    skinsLayout->addLayout(colourRow);

    auto *fontRow = new QFormLayout;
    m_cbFont = new QComboBox(m_gbSkins);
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
    m_cbImageRes = new QComboBox(this);
    m_cbImageRes->setObjectName(QStringLiteral("cbImageRes"));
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
    m_sbImageWidth = new QSpinBox(m_frSize);
    m_sbImageWidth->setObjectName(QStringLiteral("sbImageWidth"));
    m_sbImageWidth->setAccessibleName(tr("Slide width"));
    m_sbImageWidth->setRange(0, 9999);
    m_sbImageHeight = new QSpinBox(m_frSize);
    m_sbImageHeight->setObjectName(QStringLiteral("sbImageHeight"));
    m_sbImageHeight->setAccessibleName(tr("Slide height"));
    m_sbImageHeight->setRange(0, 9999);
    customRow->addWidget(m_sbImageWidth);
    customRow->addWidget(new QLabel(QStringLiteral("x"), m_frSize));
    customRow->addWidget(m_sbImageHeight);
    customRow->addStretch(1);
    m_frSize->hide();
    layout->addWidget(m_frSize);

    fillLists();

    connect(m_lwTemplates, &QListWidget::currentRowChanged, this, &StylePanel::changeTemplate);
    connect(m_edTemplateColor, &QLineEdit::editingFinished, this, [this] {
        const QString text = m_edTemplateColor->text().trimmed();
        // The colour goes into the generated style sheet: only a colour name is taken, and a
        // bad entry is marked at the field instead of being stored.
        const bool valid = QColor::isValidColor(text);
        m_edTemplateColor->setProperty("invalid", !valid);
        m_edTemplateColor->setStyleSheet(
            valid ? QString() : QStringLiteral("QLineEdit { border: 2px solid #c0392b; }"));
        m_edTemplateColor->setToolTip(valid ? QString() : tr("Enter a colour such as #3366cc"));
        if (!valid || text == m_gallery->getProperty(QStringLiteral("color")).toString())
            return;
        setTemplateColor(text);
        emit settingChanged(QStringLiteral("color"), false);
    });
    connect(m_cbFont, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) {
        apply(QStringLiteral("TemplateFont"), m_cbFont->currentText());
        emit settingChanged(QStringLiteral("TemplateFont"), false);
    });
    connect(m_lvEffects, &QListView::clicked, this, &StylePanel::effectClicked);
    connect(m_cbImageRes, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &StylePanel::sizeIndexChanged);
    connect(m_sbImageWidth, &QSpinBox::editingFinished, this, [this] { sizeEdited(true); });
    connect(m_sbImageHeight, &QSpinBox::editingFinished, this, [this] { sizeEdited(false); });
    connect(m_cbLayout, &QCheckBox::toggled, this, [this](bool checked) {
        apply(QStringLiteral("fullWidth"), checked);
        emit settingChanged(QStringLiteral("fullWidth"), true);
    });

    extractProperties();
}

StylePanel::~StylePanel() = default;

void StylePanel::setPropertySetter(PropertySetter setter)
{
    m_setter = std::move(setter);
}

void StylePanel::setGroupHooks(
    std::function<void(const QString &text)> begin, std::function<void()> end)
{
    m_beginGroup = std::move(begin);
    m_endGroup = std::move(end);
}

QStringList StylePanel::sizeItems()
{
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
    const int lines = line3.isEmpty() ? 2 : 3;
    QFont font(QStringLiteral("Open Sans Condensed Light"));
    font.setPixelSize(qMax(1, size.height() / lines));
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const auto draw = [&](const QString &text, int baseline) {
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
    const StringMapList skins = Catalogue::readSkins();
    for (const auto &skin : skins) {
        auto *item = new QListWidgetItem(m_lwTemplates);
        item->setText(skin.value(QStringLiteral("ImageTemplateName")));
        const QString folder = skin.value(QStringLiteral("ImageTemplate"));
        item->setIcon(QIcon(QPixmap::fromImage(QImage(folder + QStringLiteral("thumbnail.png")))));
        item->setData(TemplateRole, folder);
        item->setData(NameRole, skin.value(QStringLiteral("TemplateName")));
        item->setData(FontRole, skin.value(QStringLiteral("TemplateFont")));
        item->setData(ColorsRole, skin.value(QStringLiteral("TemplateColors")));
        item->setData(ColorRole, skin.value(QStringLiteral("color")));
    }
    auto *moreSkins = new QListWidgetItem(m_lwTemplates);
    moreSkins->setText(tr("soon..."));
    moreSkins->setIcon(QIcon(QPixmap::fromImage(
        placeholderImage(QSize(80, 80), tr("More"), tr("Skins"), tr("coming")))));
    moreSkins->setData(TemplateRole, QString());

    const QList<EffectEntry> effects = Catalogue::readEffects();
    for (const EffectEntry &effect : effects) {
        auto *item = new QStandardItem(effect.name);
        item->setIcon(QIcon(QPixmap::fromImage(
            QImage(Catalogue::effectsFolder() + effect.path + QStringLiteral("/thumbnail.png")))));
        item->setData(effect.path, Qt::UserRole);
        item->setToolTip(effect.name);
        m_effects->appendRow(item);
    }
    auto *moreEffects = new QStandardItem(tr("soon..."));
    moreEffects->setIcon(QIcon(QPixmap::fromImage(
        placeholderImage(QSize(40, 40), tr("More"), tr("Effects"), tr("coming")))));
    moreEffects->setData(QString(), Qt::UserRole);
    m_effects->appendRow(moreEffects);

    {
        const QSignalBlocker blocker(m_cbFont);
        m_cbFont->addItems(Catalogue::fontNames(Catalogue::readFonts()));
    }
    const QSignalBlocker blocker(m_cbImageRes);
    m_cbImageRes->addItems(sizeItems());
}

void StylePanel::apply(const QString &key, const QVariant &value)
{
    if (m_setter)
        m_setter(key, value);
}

void StylePanel::selectSkinByName(const QString &name)
{
    for (int row = 0; row < m_lwTemplates->count(); ++row) {
        if (m_lwTemplates->item(row)->text().compare(name, Qt::CaseInsensitive) == 0) {
            m_lwTemplates->setCurrentRow(row);
            return;
        }
    }
}

void StylePanel::extractProperties()
{
    // Showing the project must not write it: a freshly opened project stays unmodified and
    // leaves nothing to undo. So the skin is selected with the list's signals blocked.
    const QString name = m_gallery->getProperty(QStringLiteral("ImageTemplateName")).toString();
    {
        const QSignalBlocker blocker(m_lwTemplates);
        selectSkinByName(name);
    }
    initColors();
    selectEffect(m_gallery->getProperty(QStringLiteral("ImageEffect")).toString());

    const int width = m_gallery->getProperty(QStringLiteral("ImageWidth")).toInt();
    const int height = m_gallery->getProperty(QStringLiteral("ImageHeight")).toInt();
    int index = 0;
    if (width != 0 || height != 0)
        index = m_cbImageRes->findText(QStringLiteral("%1x%2").arg(width).arg(height),
            Qt::MatchFixedString | Qt::MatchCaseSensitive);
    // Only the presets: "Custom size" is not a size.
    if (index == m_cbImageRes->count() - 1)
        index = -1;
    m_sbImageWidth->setValue(width);
    m_sbImageHeight->setValue(height);
    {
        const QSignalBlocker blocker(m_cbImageRes);
        m_cbImageRes->setCurrentIndex(index < 0 ? m_cbImageRes->count() - 1 : index);
    }
    m_frSize->setVisible(index == -1);
    {
        const QSignalBlocker blocker(m_cbLayout);
        m_cbLayout->setChecked(m_gallery->getProperty(QStringLiteral("fullWidth")).toBool());
    }
    const QString colour = m_gallery->getProperty(QStringLiteral("color")).toString();
    setColor(m_lblTemplateColor, QColor(colour));
    m_edTemplateColor->setText(colour);
    const int font
        = m_cbFont->findText(m_gallery->getProperty(QStringLiteral("TemplateFont")).toString(),
            Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (font >= 0) {
        const QSignalBlocker blocker(m_cbFont);
        m_cbFont->setCurrentIndex(font);
    }
}

void StylePanel::changeTemplate(int row)
{
    QListWidgetItem *chosen = m_lwTemplates->item(row);
    if (chosen && chosen->data(TemplateRole).toString().isEmpty()) {
        const QSignalBlocker blocker(m_lwTemplates);
        selectSkinByName(m_gallery->getProperty(QStringLiteral("ImageTemplateName")).toString());
        emit helpRequested();
        return;
    }
    int r = m_lwTemplates->currentRow();
    if (r < 0 || r >= m_lwTemplates->count())
        r = 0;
    QListWidgetItem *item = m_lwTemplates->item(r);
    if (!item)
        return;
    if (m_beginGroup)
        m_beginGroup(tr("Choose skin %1").arg(item->text()));
    apply(QStringLiteral("ImageTemplateName"), item->text());
    apply(QStringLiteral("ImageTemplate"), item->data(TemplateRole).toString());
    apply(QStringLiteral("TemplateName"), item->data(NameRole).toString());
    apply(QStringLiteral("TemplateFont"), item->data(FontRole).toString());
    initColors();
    setTemplateColor(item->data(ColorRole).toString());
    if (m_endGroup)
        m_endGroup();
    {
        const QSignalBlocker blocker(m_cbFont);
        const int font = m_cbFont->findText(
            item->data(FontRole).toString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        m_cbFont->setCurrentIndex(qMax(0, font));
    }
    emit settingChanged(QStringLiteral("ImageTemplate"), false);
}

void StylePanel::initColors()
{
    if (m_lwTemplates->count() == 0)
        return;
    int r = m_lwTemplates->currentRow();
    if (r < 0 || r >= m_lwTemplates->count())
        r = 0;
    const QStringList colours
        = m_lwTemplates->item(r)->data(ColorsRole).toString().split(QLatin1Char(','));
    const QList<QLabel *> old
        = m_frColors->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    for (QLabel *label : old)
        delete label;
    // The placeholder's empty colour list gives no swatches.
    if (colours.size() == 1 && colours.first().isEmpty())
        return;
    int at = 0;
    for (const QString &colour : colours) {
        QLabel *swatch = makeColourBox(m_frColors);
        setColor(swatch, QColor(colour));
        swatch->setProperty(kColorProperty, colour);
        swatch->setToolTip(colour);
        swatch->installEventFilter(this);
        // Before the stretch, which stays behind the swatches.
        m_loColors->insertWidget(at++, swatch);
    }
    m_frColors->show();
}

void StylePanel::setTemplateColor(const QString &colour)
{
    apply(QStringLiteral("color"), colour);
    setColor(m_lblTemplateColor, QColor(colour));
    if (m_edTemplateColor->text() != colour)
        m_edTemplateColor->setText(colour);
}

bool StylePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == m_lblTemplateColor) {
            pickColour();
            return true;
        }
        const QVariant colour = watched->property(kColorProperty);
        if (colour.isValid() && watched->parent() == m_frColors) {
            setTemplateColor(colour.toString());
            emit settingChanged(QStringLiteral("color"), false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StylePanel::pickColour()
{
    const QColor current = m_lblTemplateColor->palette().color(QPalette::Window);
    const QColor chosen = QColorDialog::getColor(current, window());
    if (!chosen.isValid())
        return;
    setTemplateColor(chosen.name());
    emit settingChanged(QStringLiteral("color"), false);
}

void StylePanel::selectEffect(const QString &effect)
{
    const QModelIndexList found = m_effects->match(
        m_effects->index(0, 0), Qt::UserRole, effect, 1, Qt::MatchStartsWith | Qt::MatchWrap);
    if (!found.isEmpty() && !effect.isEmpty())
        m_lvEffects->setCurrentIndex(found.first());
    showEffectAnimation(effect);
}

void StylePanel::effectClicked(const QModelIndex &index)
{
    const QString effect = index.data(Qt::UserRole).toString();
    if (effect.isEmpty()) {
        selectEffect(m_gallery->getProperty(QStringLiteral("ImageEffect")).toString());
        emit helpRequested();
        return;
    }
    apply(QStringLiteral("ImageEffect"), effect);
    showEffectAnimation(effect);
    emit settingChanged(QStringLiteral("ImageEffect"), false);
}

void StylePanel::showEffectAnimation(const QString &effect)
{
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

void StylePanel::indexToSize(int index)
{
    const bool custom = index == m_cbImageRes->count() - 1;
    int width = m_sbImageWidth->value();
    int height = m_sbImageHeight->value();
    if (!custom) {
        const QString text = m_cbImageRes->itemText(index);
        const int x = text.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive);
        width = text.left(x).toInt();
        height = text.mid(x + 1).toInt();
        m_sbImageWidth->setValue(width);
        m_sbImageHeight->setValue(height);
    }
    m_frSize->setVisible(custom);
    if (m_beginGroup)
        m_beginGroup(tr("Change slide size"));
    apply(QStringLiteral("ImageWidth"), width);
    apply(QStringLiteral("ImageHeight"), height);
    if (m_endGroup)
        m_endGroup();
}

void StylePanel::sizeIndexChanged(int index)
{
    if (index < 0)
        return;
    indexToSize(index);
    emit settingChanged(QStringLiteral("ImageWidth"), true);
}

void StylePanel::sizeEdited(bool width)
{
    const QSpinBox *box = width ? m_sbImageWidth : m_sbImageHeight;
    const QString key = width ? QStringLiteral("ImageWidth") : QStringLiteral("ImageHeight");
    // Zero is no size; and leaving the box without a change is no edit.
    if (box->value() < 1 || m_gallery->getProperty(key).toInt() == box->value())
        return;
    apply(key, box->value());
    emit settingChanged(key, true);
}

} // namespace Lumarail
