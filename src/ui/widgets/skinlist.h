#pragma once

#include <QListWidget>

namespace Lumarail {

// The skins of the catalogue as pictures with their names. Each item carries the skin's
// folder, template name, font, colour choices and colour in the roles below.
class SkinList final : public QListWidget
{
    Q_OBJECT

public:
    enum Role { TemplateRole = Qt::UserRole, NameRole, FontRole, ColorsRole, ColorRole };

    explicit SkinList(QWidget *parent = nullptr);

    // Reads the catalogue; with a placeholder, a last "soon..." tile without a folder follows.
    void fill(const QImage &placeholder = QImage());
    // Selects the skin of that name (any case); false when there is none.
    bool selectByName(const QString &name);
    // The chosen skin, or the first one when none is chosen.
    QListWidgetItem *chosenOrFirst() const;
};

} // namespace Lumarail
