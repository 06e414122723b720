/*
 * Presents the shared slide items as a flat model whose rows are slides and whose four columns are
 * their texts, with the thumbnail, or the placeholder while there is none, as decoration. Edits
 * through setData emit the itemChanged signal, while the overloads taking an item only request a
 * repaint. setOrder, both moves and sort rearrange the list between layoutAboutToBeChanged and
 * layoutChanged and move each persistent index to its item's new row, so selections follow their
 * slides. The moves and setOrder also emit orderChanged; sort does not.
 */
#include "core/imagelistmodel.h"

#include <QDateTime>

#include <algorithm>

namespace Lumarail {

ImageListModel::ImageListModel(QObject *parent)
    : QAbstractListModel(parent)
{}

int ImageListModel::rowCount(const QModelIndex &parent) const
{
    // A list model's items have no children; the tester checks this.
    return parent.isValid() ? 0 : m_items.size();
}

int ImageListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QModelIndex ImageListModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex checks row and column against rowCount and columnCount, so out-of-range requests
    // get an invalid index.
    return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
}

QVariant ImageListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_items.size())
        return QVariant();
    const ImageItemPtr &item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case 0:
            return item->title();
        case 1:
            return item->description();
        case 2:
            return item->userUrl();
        case 3:
            return item->userTarget();
        default:
            return QVariant();
        }
    case Qt::DecorationRole: {
        const QImage image = item->thumb();
        if (!image.isNull())
            return image;
        return m_placeholder;
    }
    default:
        return QVariant();
    }
}

bool ImageListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only EditRole is written; the value is taken as text whatever its type.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_items.size()
        || role != Qt::EditRole)
        return false;
    const ImageItemPtr &item = m_items.at(index.row());
    const QString text = value.toString();
    switch (index.column()) {
    case 0:
        item->setTitle(text);
        break;
    case 1:
        item->setDescription(text);
        break;
    case 2:
        item->setUserUrl(text);
        break;
    case 3:
        item->setUserTarget(text);
        break;
    default:
        return false;
    }
    // dataChanged repaints views; itemChanged follows it and is what the Gallery counts as a user
    // edit, emitted even when the text did not change.
    emit dataChanged(index, index, {});
    emit itemChanged(index);
    return true;
}

Qt::ItemFlags ImageListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

Qt::DropActions ImageListModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

void ImageListModel::insert(ImageItem *item)
{
    // Wraps the raw pointer in a new shared pointer, which from then on owns and deletes the item;
    // a null item is ignored.
    insert(ImageItemPtr(item));
}

void ImageListModel::insert(const ImageItemPtr &item)
{
    if (!item)
        return;
    const int row = m_items.size();
    beginInsertRows(QModelIndex(), row, row);
    m_items.append(item);
    endInsertRows();
}

void ImageListModel::insertAt(int row, const ImageItemPtr &item)
{
    if (!item)
        return;
    // Row -3 becomes 0, and row 9 in a list of 5 becomes 5, an append.
    row = qBound(0, row, m_items.size());
    beginInsertRows(QModelIndex(), row, row);
    m_items.insert(row, item);
    endInsertRows();
}

bool ImageListModel::setOrder(const QList<ImageItemPtr> &order)
{
    if (order.size() != m_items.size())
        return false;
    for (const ImageItemPtr &item : order) {
        // Equal sizes plus each item present exactly once make order a rearrangement of the list:
        // [A,B,C] accepts [C,A,B] but refuses [A,A,C].
        if (!m_items.contains(item) || order.count(item) != 1)
            return false;
    }
    // The same order returns true without any signal, so the project is not marked modified.
    if (order == m_items)
        return true;
    emit layoutAboutToBeChanged();
    const QList<ImageItemPtr> before = m_items;
    m_items = order;
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList oldList, newList;
    for (const QModelIndex &idx : persistent) {
        if (idx.row() < 0 || idx.row() >= before.size())
            continue;
        const int newRow = m_items.indexOf(before.at(idx.row()));
        if (newRow != idx.row()) {
            oldList.append(idx);
            newList.append(index(newRow, idx.column()));
        }
    }
    changePersistentIndexList(oldList, newList);
    emit orderChanged();
    emit layoutChanged();
    return true;
}

bool ImageListModel::removeRows(int row, int count, const QModelIndex &parent)
{
    Q_UNUSED(parent)
    if (count <= 0)
        return true;
    // The announced range must lie inside the list, or views and proxies get confused.
    const int first = qMax(row, 0);
    // With 10 items, row -2 and count 5 remove rows 0 to 2, and row 12 removes nothing yet still
    // returns true.
    const int last = qMin(row + count - 1, m_items.size() - 1);
    if (first > last)
        return true;
    beginRemoveRows(QModelIndex(), first, last);
    for (int i = first; i <= last; ++i)
        m_items.removeAt(first);
    endRemoveRows();
    return true;
}

void ImageListModel::move(const QModelIndex &from, const QModelIndex &to)
{
    if (!from.isValid() || from == to || from.row() >= m_items.size())
        return;
    emit layoutAboutToBeChanged();
    const int fromRow = from.row();
    int newRow;
    // An invalid target or one past the end appends: moving row 1 of [A,B,C,D] gives [A,C,D,B].
    if (!to.isValid() || to.row() >= m_items.size()) {
        m_items.append(m_items.takeAt(fromRow));
        newRow = m_items.size() - 1;
    } else if (to.row() < fromRow) {
        newRow = to.row();
        m_items.move(fromRow, newRow);
    } else {
        // Moving down lands the item just before the target's item: from 0 to 2 in [A,B,C,D] gives
        // [B,A,C,D].
        newRow = to.row() - 1;
        m_items.move(fromRow, newRow);
    }
    // Every index between the two positions shifts by one; keep selections on their items.
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList oldList, newList;
    for (const QModelIndex &idx : persistent) {
        // Rows between the old and new place shift one step towards the vacated place; the moved
        // row goes to newRow.
        int r = idx.row();
        if (r == fromRow)
            r = newRow;
        else if (fromRow < newRow && r > fromRow && r <= newRow)
            --r;
        else if (newRow < fromRow && r >= newRow && r < fromRow)
            ++r;
        if (r != idx.row()) {
            oldList.append(idx);
            newList.append(index(r, idx.column()));
        }
    }
    changePersistentIndexList(oldList, newList);
    emit orderChanged();
    emit layoutChanged();
}

void ImageListModel::move(const QModelIndexList &from, const QModelIndex &to)
{
    emit layoutAboutToBeChanged();
    QList<int> rows;
    for (const QModelIndex &idx : from) {
        // Invalid, out-of-range and repeated rows are dropped; the rest keep the order of from,
        // not row order, and are inserted in that order.
        if (idx.isValid() && idx.row() < m_items.size() && !rows.contains(idx.row()))
            rows.append(idx.row());
    }
    QList<ImageItemPtr> moved;
    for (int r : qAsConst(rows))
        moved.append(m_items.at(r));
    const QList<ImageItemPtr> before = m_items;

    // target is a row of the list before the removals.
    int target = to.isValid() ? qMin(to.row(), m_items.size()) : m_items.size();
    QList<int> descending = rows;
    // Removing from the highest row down keeps the other row numbers valid, and each removal
    // before target pulls it back one to the same neighbour: rows 0 and 2 of [A,B,C,D,E] moved to
    // row 4 give [B,D,A,C,E].
    std::sort(descending.begin(), descending.end(), std::greater<int>());
    for (int r : qAsConst(descending)) {
        m_items.removeAt(r);
        if (r < target)
            --target;
    }
    for (int i = 0; i < moved.size(); ++i)
        m_items.insert(target + i, moved.at(i));

    // Map every persistent index to the new row of its item.
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList oldList, newList;
    for (const QModelIndex &idx : persistent) {
        if (idx.row() < 0 || idx.row() >= before.size())
            continue;
        const int newRow = m_items.indexOf(before.at(idx.row()));
        if (newRow != idx.row()) {
            oldList.append(idx);
            newList.append(index(newRow, idx.column()));
        }
    }
    changePersistentIndexList(oldList, newList);
    emit orderChanged();
    emit layoutChanged();
}

void ImageListModel::sort(int column, Qt::SortOrder order)
{
    // The sort keys are not the display columns: 0 is the title, 1 the address, 2 the file size
    // and 3 the date; anything else changes nothing.
    if (column < 0 || column > 3)
        return;
    emit layoutAboutToBeChanged();
    QList<QPair<ImageItemPtr, int>> pairs;
    pairs.reserve(m_items.size());
    for (int i = 0; i < m_items.size(); ++i)
        pairs.append(qMakePair(m_items.at(i), i));

    const auto less
        = [column](const QPair<ImageItemPtr, int> &a, const QPair<ImageItemPtr, int> &b) {
              switch (column) {
              case 0:
                  // QString's operator< compares code units, so capitals sort before lower-case
                  // letters.
                  return a.first->title() < b.first->title();
              case 1:
                  return a.first->url() < b.first->url();
              case 2:
                  return a.first->size() < b.first->size();
              default:
                  return a.first->date() < b.first->date();
              }
          };
    if (order == Qt::AscendingOrder)
        std::stable_sort(pairs.begin(), pairs.end(), less);
    else
        std::stable_sort(pairs.begin(), pairs.end(),
            [&less](const auto &a, const auto &b) { return less(b, a); });

    QVector<int> newRowOf(m_items.size());
    for (int i = 0; i < pairs.size(); ++i) {
        m_items[i] = pairs.at(i).first;
        newRowOf[pairs.at(i).second] = i;
    }
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList oldList, newList;
    for (const QModelIndex &idx : persistent) {
        if (idx.row() < 0 || idx.row() >= newRowOf.size())
            continue;
        oldList.append(idx);
        newList.append(index(newRowOf.at(idx.row()), idx.column()));
    }
    changePersistentIndexList(oldList, newList);
    emit layoutChanged();
}

int ImageListModel::findItemByFilename(const QString &name) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i)->url() == name)
            return i;
    }
    return -1;
}

void ImageListModel::itemChanged(const ImageItem *item)
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).data() == item) {
            // Only column 0 of the row is announced; an item not in the list is ignored.
            const QModelIndex idx = index(i, 0);
            emit dataChanged(idx, idx, {});
            return;
        }
    }
}

void ImageListModel::itemChanged(const ImageItemPtr &item)
{
    itemChanged(item.data());
}

} // namespace Lumarail
