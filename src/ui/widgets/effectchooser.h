#pragma once

#include <QComboBox>

class QAbstractItemModel;
class QStandardItemModel;

namespace Lumarail {

// The transition effects of the catalogue by name; each item's data (Qt::UserRole) is the
// effect as the project stores it. The style panel shows the same effects as tiles through
// appendTiles(); both find the stored effect with rowOf().
class EffectChooser final : public QComboBox
{
    Q_OBJECT

public:
    explicit EffectChooser(QWidget *parent = nullptr);

    // Reads the catalogue again.
    void fill();
    // Selects the stored effect, the first one when it is unknown.
    void selectEffect(const QString &effect);
    QString effect() const;

    // The row whose data is exactly that effect, or -1.
    static int rowOf(const QAbstractItemModel *model, const QString &effect);
    // One tile per effect: its picture, its name as text and tooltip.
    static void appendTiles(QStandardItemModel *model);
};

} // namespace Lumarail
