/*
 * Builds the strip of editors for the current slide: a 64-pixel thumbnail beside a grid of title,
 * link and target fields and a description box. It binds those four editors to columns 0 to 3 of
 * the image list through a QDataWidgetMapper. setModel must run before setCurrentRow chooses the
 * row the editors show, and the mapper writes edits back through the delegate given to setModel.
 * Focal points travel both ways: picks on the thumbnail leave as focusPicked with the mapper's
 * row, and model changes that cover that row redraw the point on the thumbnail.
 */
#include "ui/views/imageeditors.h"

#include "core/imagelistmodel.h"
#include "ui/views/imagelistitemdelegate.h"
#include "ui/widgets/focuspicker.h"
#include "ui/widgets/qplaintexteditex.h"

#include <QComboBox>
#include <QDataWidgetMapper>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace Lumarail {

ImageEditors::ImageEditors(QWidget *parent)
    : QFrame(parent)
    , lblThumb(new FocusPicker(this))
    , edTitle(new QLineEdit(this))
    , leUrl(new QLineEdit(this))
    , cbTarget(new QComboBox(this))
    , pteDescription(new QPlainTextEditEx(this))
    , m_mapper(new QDataWidgetMapper(this))
{
    setObjectName(QStringLiteral("frameCool"));
    lblThumb->setObjectName(QStringLiteral("lblThumb"));
    edTitle->setObjectName(QStringLiteral("edTitle"));
    leUrl->setObjectName(QStringLiteral("leUrl"));
    cbTarget->setObjectName(QStringLiteral("cbTarget"));
    pteDescription->setObjectName(QStringLiteral("pteDescription"));

    lblThumb->setFixedSize(64, 64);
    lblThumb->setAccessibleName(tr("Thumbnail of the current slide"));
    // The picker's own tooltip is copied once as its description, so a later tooltip change is not
    // reflected here.
    lblThumb->setAccessibleDescription(lblThumb->toolTip());
    // Editable so that any target name can be typed, besides the three listed.
    cbTarget->setEditable(true);
    cbTarget->setFixedWidth(80);
    cbTarget->addItems(
        { QStringLiteral("_self"), QStringLiteral("_blank"), QStringLiteral("_parent") });
    cbTarget->setCurrentIndex(0);
    pteDescription->setMaximumHeight(50);
    // Tab moves on to the next widget instead of inserting a tab character, which keeps the tab
    // order set below usable.
    pteDescription->setTabChangesFocus(true);

    auto *placeholder = new QLabel(tr("Add description"));
    placeholder->setStyleSheet(QStringLiteral("QLabel {color:gray;}"));
    pteDescription->setDefaultLabel(placeholder);

    // The ampersands give Alt shortcuts that, through setBuddy, put the focus in the field beside
    // each label.
    auto *titleLabel = new QLabel(tr("&Title"), this);
    titleLabel->setBuddy(edTitle);
    auto *urlLabel = new QLabel(tr("&Url"), this);
    urlLabel->setBuddy(leUrl);
    auto *targetLabel = new QLabel(tr("T&arget"), this);
    targetLabel->setBuddy(cbTarget);
    edTitle->setAccessibleName(tr("Title"));
    leUrl->setAccessibleName(tr("Link address"));
    cbTarget->setAccessibleName(tr("Link target"));
    pteDescription->setAccessibleName(tr("Description"));

    // The title spans columns 1 to 3, and the second row splits into the link field, the target
    // label and the target box.
    auto *fields = new QGridLayout;
    fields->setSpacing(3);
    fields->addWidget(titleLabel, 0, 0);
    fields->addWidget(edTitle, 0, 1, 1, 3);
    fields->addWidget(urlLabel, 1, 0);
    fields->addWidget(leUrl, 1, 1);
    fields->addWidget(targetLabel, 1, 2);
    fields->addWidget(cbTarget, 1, 3);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(3);
    row->addWidget(lblThumb);
    // The fields and the description share the spare width equally, while the thumbnail keeps its
    // fixed 64 pixels.
    row->addLayout(fields, 1);
    row->addWidget(pteDescription, 1);

    setTabOrder(edTitle, leUrl);
    setTabOrder(leUrl, cbTarget);
    setTabOrder(cbTarget, pteDescription);

    // With AutoSubmit the mapper writes an editor's value to the model as soon as that editor
    // loses the focus.
    m_mapper->setSubmitPolicy(QDataWidgetMapper::AutoSubmit);
    // A target picked from the list is an edit at once; typed ones go when the focus leaves.
    connect(cbTarget, qOverload<int>(&QComboBox::activated), this, [this] { submit(); });
    connect(lblThumb, &FocusPicker::picked, this, [this](const QPointF &point) {
        // A pick made while no row is shown (index -1) is dropped, because it belongs to no slide.
        if (m_mapper->currentIndex() >= 0)
            emit focusPicked(m_mapper->currentIndex(), point);
    });
}

void ImageEditors::setModel(ImageListModel *model, QImageListItemDelegate *delegate)
{
    m_model = model;
    m_mapper->setModel(model);
    // An undone or redone focal point shows at once.
    connect(model, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex &from, const QModelIndex &to) {
            // Only a change whose range covers the shown row repaints the point; with no row shown
            // the index is -1, which is never inside a range.
            const int row = m_mapper->currentIndex();
            if (row >= from.row() && row <= to.row())
                lblThumb->setFocusPoint(m_model->item(row)->focus());
        });
    // The mapper must use this delegate, because its setModelData decides how each editor's text
    // reaches the model.
    m_mapper->setItemDelegate(delegate);
    m_mapper->addMapping(edTitle, 0);
    m_mapper->addMapping(pteDescription, 1);
    m_mapper->addMapping(leUrl, 2);
    m_mapper->addMapping(cbTarget, 3);
}

void ImageEditors::setCurrentRow(int row)
{
    m_mapper->setCurrentIndex(row);
    const ImageItemPtr item
        = m_model && row >= 0 && row < m_model->count() ? m_model->item(row) : ImageItemPtr();
    // Outside the list, or before setModel has run, the picker shows the centre as the focal
    // point.
    lblThumb->setFocusPoint(item ? item->focus() : QPointF(0.5, 0.5));
}

void ImageEditors::submit()
{
    m_mapper->submit();
}

void ImageEditors::setThumbnail(const QImage &image)
{
    if (image.isNull()) {
        lblThumb->clear();
        return;
    }
    // For example, on a ratio-2 screen the box is 128x128, so a 400x300 image is scaled down to
    // 128x96.
    const qreal ratio = devicePixelRatioF();
    const QSize box = lblThumb->size() * ratio;
    QImage fitted = image;
    if (image.width() > box.width() || image.height() > box.height())
        fitted = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap pixmap = QPixmap::fromImage(fitted);
    // The ratio is set only when the result exceeds the 64-pixel label: 128x96 then draws at
    // 64x48, while a 60x40 image stays at 60x40.
    if (ratio > 1.0 && (fitted.width() > lblThumb->width() || fitted.height() > lblThumb->height()))
        pixmap.setDevicePixelRatio(ratio);
    lblThumb->setPixmap(pixmap);
}

} // namespace Lumarail
