/*
 * Fills a combo box with the catalogue's font names, with signals blocked while it refills. A name
 * is found only by an exact, case-sensitive match: "arial" does not find "Arial".
 */
#include "ui/widgets/fontchooser.h"

#include "core/catalogue.h"

#include <QSignalBlocker>

namespace Lumarail {

FontChooser::FontChooser(QWidget *parent)
    : QComboBox(parent)
{}

void FontChooser::fill()
{
    const QSignalBlocker blocker(this);
    clear();
    addItems(Catalogue::fontNames(Catalogue::readFonts()));
}

int FontChooser::indexOfFont(const QString &name) const
{
    return findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

} // namespace Lumarail
