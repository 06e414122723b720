/*
 * Lists the catalogue's effects in two forms: as combo box items and as icon tiles for any
 * standard item model. Both keep the effect's path in Qt::UserRole, so rowOf() finds a stored
 * effect in either.
 */
#include "ui/widgets/effectchooser.h"

#include "core/catalogue.h"

#include <QStandardItemModel>

namespace Lumarail {

EffectChooser::EffectChooser(QWidget *parent)
    : QComboBox(parent)
{}

void EffectChooser::fill()
{
    clear();
    for (const EffectEntry &entry : Catalogue::readEffects())
        addItem(entry.name, entry.path);
}

void EffectChooser::selectEffect(const QString &effect)
{
    // An empty or unknown effect falls back to the first row.
    const int row = rowOf(model(), effect);
    setCurrentIndex(row >= 0 ? row : 0);
}

QString EffectChooser::effect() const
{
    return currentData().toString();
}

int EffectChooser::rowOf(const QAbstractItemModel *model, const QString &effect)
{
    // An empty effect never matches, not even a row whose data is empty.
    if (effect.isEmpty())
        return -1;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(Qt::UserRole).toString() == effect)
            return row;
    }
    return -1;
}

void EffectChooser::appendTiles(QStandardItemModel *model)
{
    for (const EffectEntry &entry : Catalogue::readEffects()) {
        auto *item = new QStandardItem(entry.name);
        item->setIcon(QIcon(QPixmap::fromImage(
            QImage(Catalogue::effectsFolder() + entry.path + QStringLiteral("/thumbnail.png")))));
        item->setData(entry.path, Qt::UserRole);
        item->setToolTip(entry.name);
        model->appendRow(item);
    }
}

} // namespace Lumarail
