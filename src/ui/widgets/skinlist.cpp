/*
 * Shows the catalogue's skins as an icon grid. Each item carries its folder, name, font, colours
 * and colour in custom roles. A "soon..." tile may follow, and its empty folder sets it apart from
 * a real skin.
 */
#include "ui/widgets/skinlist.h"

#include "core/catalogue.h"
#include "core/settingkeys.h"

#include <QSignalBlocker>

namespace Lumarail {

SkinList::SkinList(QWidget *parent)
    : QListWidget(parent)
{
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
}

void SkinList::fill(const QImage &placeholder)
{
    const QSignalBlocker blocker(this);
    clear();
    const StringMapList skins = Catalogue::readSkins();
    for (const auto &skin : skins) {
        auto *item = new QListWidgetItem(this);
        item->setText(skin.value(Keys::ImageTemplateName));
        const QString folder = skin.value(Keys::ImageTemplate);
        // The folder is joined to the file name without a separator, so it must already end in
        // one.
        item->setIcon(QIcon(QPixmap::fromImage(QImage(folder + QStringLiteral("thumbnail.png")))));
        item->setData(TemplateRole, folder);
        item->setData(NameRole, skin.value(Keys::TemplateName));
        item->setData(FontRole, skin.value(Keys::TemplateFont));
        item->setData(ColorsRole, skin.value(Keys::TemplateColors));
        item->setData(ColorRole, skin.value(Keys::color));
    }
    if (placeholder.isNull())
        return;
    auto *more = new QListWidgetItem(this);
    more->setText(tr("soon..."));
    more->setIcon(QIcon(QPixmap::fromImage(placeholder)));
    more->setData(TemplateRole, QString());
}

bool SkinList::selectByName(const QString &name)
{
    for (int row = 0; row < count(); ++row) {
        // Displayed names are compared without regard to case, and the first match is taken. When
        // nothing matches, the current row stays as it was.
        if (item(row)->text().compare(name, Qt::CaseInsensitive) == 0) {
            setCurrentRow(row);
            return true;
        }
    }
    return false;
}

QListWidgetItem *SkinList::chosenOrFirst() const
{
    QListWidgetItem *chosen = currentItem();
    // This is null when the list is empty.
    return chosen ? chosen : item(0);
}

} // namespace Lumarail
