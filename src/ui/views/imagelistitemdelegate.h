#pragma once

#include <QItemDelegate>
#include <QTextLayout>
#include <QTextOption>

#include <functional>

namespace Lumarail {

// Paints a slide of the image list as its centred thumbnail with a light rounded highlight
// when hovered or selected, and writes the image editors' values back to the list (the main
// window's widget mapper uses it for the title, description, link and target editors).
class QImageListItemDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    // Decides whether a row stands for a picture that is missing or cannot be decoded.
    using BrokenCheck = std::function<bool(const QModelIndex &)>;
    // Takes an edited text instead of the model (the window records it for undo).
    using EditHandler = std::function<void(const QModelIndex &, const QString &)>;

    explicit QImageListItemDelegate(QObject *parent);
    QImageListItemDelegate(QObject *parent, const QSize &itemSize);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    void setModelData(
        QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    void setBrokenCheck(BrokenCheck check) { m_brokenCheck = std::move(check); }
    void setEditHandler(EditHandler handler) { m_editHandler = std::move(handler); }

    // The text an editor holds for a column, as setModelData would store it.
    static QString editorText(QWidget *editor, int column);

private:
    void paintBroken(QPainter *painter, const QRect &area) const;

    QSize m_itemSize;
    QTextOption m_textOption;
    QTextLayout m_textLayout;
    BrokenCheck m_brokenCheck;
    EditHandler m_editHandler;
};

} // namespace Lumarail
