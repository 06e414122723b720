#pragma once

#include <QComboBox>

namespace Lumarail {

// The caption fonts of the catalogue.
class FontChooser final : public QComboBox
{
    Q_OBJECT

public:
    explicit FontChooser(QWidget *parent = nullptr);

    // Reads the catalogue again, without announcing a choice.
    void fill();
    // The font of that exact name (case counts: the name goes into the page as it is), or -1.
    int indexOfFont(const QString &name) const;
};

} // namespace Lumarail
