#pragma once

#include "core/imageitem.h"

#include <QAbstractListModel>
#include <QList>
#include <QPixmap>

namespace Lumarail {

// The ordered list of the project's slides, as an item model with four text columns (title,
// description, link, link target) and the thumbnail as decoration. Lives on the interface
// thread; the export and the thumbnail workers only read the item list.
class ImageListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit ImageListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override;
    QModelIndex index(
        int row, int column = 0, const QModelIndex &parent = QModelIndex()) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void insert(ImageItem *item);
    void insert(const ImageItemPtr &item);
    // Puts an item at a row (clamped to the list); undoing a deletion needs its old place back.
    void insertAt(int row, const ImageItemPtr &item);
    // Replaces the order of the list by the given one, which must hold the same items; false
    // (and nothing changes) otherwise. Announced like a move, with orderChanged().
    bool setOrder(const QList<ImageItemPtr> &order);
    void move(const QModelIndex &from, const QModelIndex &to);
    void move(const QModelIndexList &from, const QModelIndex &to);
    int findItemByFilename(const QString &name) const;

    // Repaint requests for one item (after a rotation or a finished thumbnail). These do not
    // emit the itemChanged signal, which means "the user edited the texts".
    void itemChanged(const ImageItem *item);
    void itemChanged(const ImageItemPtr &item);

    const QList<ImageItemPtr> &items() const { return m_items; }
    ImageItemPtr item(int row) const { return m_items.value(row); }
    int count() const { return m_items.size(); }

    QPixmap placeholder() const { return m_placeholder; }
    void setPlaceholder(const QPixmap &pixmap) { m_placeholder = pixmap; }

signals:
    void itemChanged(const QModelIndex &index);
    void orderChanged();

private:
    QList<ImageItemPtr> m_items;
    QPixmap m_placeholder;
};

} // namespace Lumarail
