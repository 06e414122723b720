/*
 * Checks ImageListModel by building a fresh model per test, filling it with FakeItem slides whose
 * titles are single letters, running one operation and reading the resulting row order back as a
 * string of letters. The operations covered are moving one or many rows, removing rows, editing
 * through setData, sorting, inserting at a row and setOrder. Most tests attach
 * QAbstractItemModelTester so every signal the model emits during the operation is checked against
 * the item-model contract. QSignalSpy counts orderChanged, layoutChanged, dataChanged, itemChanged
 * and rowsInserted. Persistent indexes and a selection model check that each item keeps its
 * identity when rows are reordered.
 */
#include "core/imagelistmodel.h"
#include "core/localimage.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

using namespace Lumarail;

namespace {

// A slide whose texts and size are set directly, so sorting can be checked without files.
class FakeItem final : public ImageItem
{
public:
    // Passes the date and size straight to setThumbnail with a null image, so the item has a
    // sortable size and date without any file on disk.
    FakeItem(const QString &url, qint64 size, const QDateTime &date)
        : ImageItem(url)
    {
        setThumbnail(QImage(), date, size);
    }
    // Does nothing, so the model never tries to load a picture for this item.
    void createThumb(const QSize &) override {}
    QImage getImage() const override { return thumb(); }
    QString getName() const override { return url(); }
    // Replaces only the image and reads date and size back from the item, so a test can supply a
    // thumbnail after the item is already in the model.
    void giveThumb(const QImage &image) { setThumbnail(image, date(), size()); }
};

// Concatenates the titles in row order; with one-letter titles, "BACD" means B is at row 0 and D
// at row 3, which lets each data row state its expected order as a short string.
QString order(const ImageListModel &model)
{
    QString s;
    for (const ImageItemPtr &item : model.items())
        s += item->title();
    return s;
}

// Each character becomes one item with URL "/p/<letter>", title equal to the letter, size 0 and an
// invalid date; inserting in string order makes "ABCD" fill rows 0 to 3.
void fill(ImageListModel &model, const QString &titles)
{
    for (int i = 0; i < titles.size(); ++i) {
        auto *item = new FakeItem(QStringLiteral("/p/") + titles.at(i), 0, QDateTime());
        item->setTitle(titles.at(i));
        model.insert(item);
    }
}

} // namespace

class TestImageListModel : public QObject
{
    Q_OBJECT

private slots:
    void moveOne_data();
    void moveOne();
    void moveOneKeepsSelection();
    void moveMany_data();
    void moveMany();
    void removeRows_data();
    void removeRows();
    void setDataRules();
    void sortByColumn_data();
    void sortByColumn();
    void findByFilename();
    void decoration();
    void itemChangedRepaintsOnly();
    void insertAt_data();
    void insertAt();
    void setOrder_data();
    void setOrder();
};

// The moved item is placed before the target item, or appended when the target is invalid. For
// example, in ABCD moving A (row 0) onto C (row 2) gives B A C D. In the last row B already sits
// just before C, so the order stays ABCD, yet moveOne still expects one orderChanged and one
// layoutChanged.
void TestImageListModel::moveOne_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to"); // -1: invalid index (dropped after the last item)
    QTest::addColumn<QString>("result");
    QTest::newRow("A onto C") << 0 << 2 << QStringLiteral("BACD");
    QTest::newRow("D onto B") << 3 << 1 << QStringLiteral("ADBC");
    QTest::newRow("B to the end") << 1 << -1 << QStringLiteral("ACDB");
    QTest::newRow("B onto C is no change") << 1 << 2 << QStringLiteral("ABCD");
}

void TestImageListModel::moveOne()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, result);
    ImageListModel model;
    QAbstractItemModelTester tester(&model);
    fill(model, QStringLiteral("ABCD"));
    QSignalSpy orderSpy(&model, &ImageListModel::orderChanged);
    QSignalSpy layoutSpy(&model, &QAbstractItemModel::layoutChanged);
    // A negative "to" becomes an invalid QModelIndex, which the model treats as a drop after the
    // last row.
    model.move(model.index(from), to < 0 ? QModelIndex() : model.index(to));
    QCOMPARE(order(model), result);
    QCOMPARE(orderSpy.count(), 1);
    QCOMPARE(layoutSpy.count(), 1);

    // Invalid and identical indexes do nothing at all.
    model.move(QModelIndex(), model.index(1));
    model.move(model.index(2), model.index(2));
    // The count is still the 1 from the first move, so neither of the two calls above emitted
    // orderChanged.
    QCOMPARE(orderSpy.count(), 1);
}

// A persistent index is how a view keeps its selection, so each one must follow its own item to
// the new row instead of staying on the old row number.
void TestImageListModel::moveOneKeepsSelection()
{
    ImageListModel model;
    fill(model, QStringLiteral("ABCDE"));
    QPersistentModelIndex a(model.index(0)), c(model.index(2)), e(model.index(4));
    model.move(model.index(0), model.index(3)); // B C A D E
    QCOMPARE(order(model), QStringLiteral("BCADE"));
    // After the move A sits at row 2; the persistent index must have been updated to that row to
    // read "A".
    QCOMPARE(a.data().toString(), QStringLiteral("A"));
    QCOMPARE(c.data().toString(), QStringLiteral("C"));
    QCOMPARE(e.data().toString(), QStringLiteral("E"));
}

// The moved items keep the order of the index list, not their row order, and are placed before the
// target. D,B onto E in ABCDE leaves A C E, then inserts D and B before E, giving ACDBE. A
// duplicated index moves its item only once.
void TestImageListModel::moveMany_data()
{
    QTest::addColumn<QList<int>>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("result");
    QTest::newRow("D,B onto E") << QList<int>({ 3, 1 }) << 4 << QStringLiteral("ACDBE");
    QTest::newRow("A,B to the end") << QList<int>({ 0, 1 }) << -1 << QStringLiteral("CDEAB");
    QTest::newRow("E,D to the front") << QList<int>({ 4, 3 }) << 0 << QStringLiteral("EDABC");
    QTest::newRow("duplicates once") << QList<int>({ 1, 1 }) << 4 << QStringLiteral("ACDBE");
}

void TestImageListModel::moveMany()
{
    QFETCH(QList<int>, from);
    QFETCH(int, to);
    QFETCH(QString, result);
    ImageListModel model;
    QAbstractItemModelTester tester(&model);
    fill(model, QStringLiteral("ABCDE"));
    // One persistent index per row, taken before the move; afterwards the one taken at row r must
    // still read letter 'A' + r.
    QList<QPersistentModelIndex> kept;
    for (int r = 0; r < model.rowCount(); ++r)
        kept.append(QPersistentModelIndex(model.index(r)));
    QModelIndexList indexes;
    for (int r : from)
        indexes.append(model.index(r));
    QSignalSpy orderSpy(&model, &ImageListModel::orderChanged);
    model.move(indexes, to < 0 ? QModelIndex() : model.index(to));
    QCOMPARE(order(model), result);
    QCOMPARE(orderSpy.count(), 1);
    // Every persistent index still points at its own item.
    for (int r = 0; r < kept.size(); ++r)
        QCOMPARE(kept.at(r).data().toString(), QString(QChar(QLatin1Char('A' + r))));
}

// Row and count are clipped to the existing rows: "past the end" (row 3, count 5) removes only D.
// A zero or negative count, or a start row beyond the end, removes nothing. Every row still
// expects removeRows to return true.
void TestImageListModel::removeRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("result");
    QTest::newRow("middle two") << 1 << 2 << QStringLiteral("AD");
    QTest::newRow("past the end") << 3 << 5 << QStringLiteral("ABC");
    QTest::newRow("zero") << 1 << 0 << QStringLiteral("ABCD");
    QTest::newRow("negative") << 1 << -3 << QStringLiteral("ABCD");
    QTest::newRow("all") << 0 << 4 << QString();
    QTest::newRow("outside") << 7 << 2 << QStringLiteral("ABCD");
}

void TestImageListModel::removeRows()
{
    QFETCH(int, row);
    QFETCH(int, count);
    QFETCH(QString, result);
    ImageListModel model;
    QAbstractItemModelTester tester(&model);
    fill(model, QStringLiteral("ABCD"));
    QVERIFY(model.removeRows(row, count));
    QCOMPARE(order(model), result);
}

// Columns 0 to 3 edit title, description, userUrl and userTarget. The display role, column 4 and
// an invalid index are all refused without any signal. Each accepted edit emits itemChanged(index)
// and dataChanged once each.
void TestImageListModel::setDataRules()
{
    ImageListModel model;
    QAbstractItemModelTester tester(&model);
    fill(model, QStringLiteral("A"));
    // qOverload picks the itemChanged overload that takes a QModelIndex; the model also has an
    // itemChanged taking an item, used in itemChangedRepaintsOnly.
    QSignalSpy changed(&model, qOverload<const QModelIndex &>(&ImageListModel::itemChanged));
    QSignalSpy dataChanged(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("x"), Qt::DisplayRole));
    QVERIFY(!model.setData(model.index(0, 4), QStringLiteral("x"), Qt::EditRole));
    QVERIFY(!model.setData(QModelIndex(), QStringLiteral("x"), Qt::EditRole));
    QCOMPARE(changed.count(), 0);
    for (int column = 0; column < 4; ++column)
        QVERIFY(model.setData(model.index(0, column), QStringLiteral("v%1").arg(column)));
    QCOMPARE(changed.count(), 4);
    QCOMPARE(dataChanged.count(), 4);
    const ImageItemPtr item = model.item(0);
    QCOMPARE(item->title(), QStringLiteral("v0"));
    QCOMPARE(item->description(), QStringLiteral("v1"));
    QCOMPARE(item->userUrl(), QStringLiteral("v2"));
    QCOMPARE(item->userTarget(), QStringLiteral("v3"));
    // EditRole reads back the stored text, while ToolTipRole yields an invalid QVariant for this
    // column.
    QCOMPARE(model.data(model.index(0, 2), Qt::EditRole).toString(), QStringLiteral("v2"));
    QVERIFY(!model.data(model.index(0, 2), Qt::ToolTipRole).isValid());
    // An invalid index has no flags; a real row can be dragged but is not editable, even though
    // setData accepts edits.
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
    QVERIFY(model.flags(model.index(0)) & Qt::ItemIsDragEnabled);
    QVERIFY(!(model.flags(model.index(0)) & Qt::ItemIsEditable));
}

// The three items are a (URL /2, 500 bytes, base+3 days), B (/3, 0 bytes, base+1) and C (/1, 20
// bytes, base+2). Titles compare by code unit, so 'B' (0x42) and 'C' (0x43) come before 'a'
// (0x61), giving BCa. Column 1 sorts by URL (/1, /2, /3 gives CaB), column 2 by size (0, 20, 500
// gives BCa) and column 3 by date. An unknown column keeps insertion order.
void TestImageListModel::sortByColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("sortOrder");
    QTest::addColumn<QString>("result");
    QTest::newRow("title ascending, code units")
        << 0 << int(Qt::AscendingOrder) << QStringLiteral("BCa");
    QTest::newRow("title descending") << 0 << int(Qt::DescendingOrder) << QStringLiteral("aCB");
    QTest::newRow("location") << 1 << int(Qt::AscendingOrder) << QStringLiteral("CaB");
    QTest::newRow("size, unknown first") << 2 << int(Qt::AscendingOrder) << QStringLiteral("BCa");
    QTest::newRow("date descending") << 3 << int(Qt::DescendingOrder) << QStringLiteral("aCB");
    QTest::newRow("unknown column") << 9 << int(Qt::AscendingOrder) << QStringLiteral("aBC");
}

void TestImageListModel::sortByColumn()
{
    QFETCH(int, column);
    QFETCH(int, sortOrder);
    QFETCH(QString, result);
    ImageListModel model;
    QAbstractItemModelTester tester(&model);
    // A fixed UTC base time, so the item dates differ only by whole days and the order does not
    // depend on the local time zone.
    const QDateTime t0(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    struct Row
    {
        const char *title, *url;
        qint64 size;
        int days;
    };
    for (const Row &r :
        { Row { "a", "/2", 500, 3 }, Row { "B", "/3", 0, 1 }, Row { "C", "/1", 20, 2 } }) {
        auto *item = new FakeItem(QString::fromLatin1(r.url), r.size, t0.addDays(r.days));
        item->setTitle(QString::fromLatin1(r.title));
        model.insert(item);
    }
    QPersistentModelIndex first(model.index(0));
    QSignalSpy orderSpy(&model, &ImageListModel::orderChanged);
    // The sort order is stored as an int in the data table and cast back to Qt::SortOrder here.
    model.sort(column, Qt::SortOrder(sortOrder));
    QCOMPARE(order(model), result);
    // Sorting is expected not to emit orderChanged, unlike move and setOrder.
    QCOMPARE(orderSpy.count(), 0);
    // The persistent index taken on row 0 before sorting must still point at item "a", wherever it
    // ended up.
    QCOMPARE(first.data().toString(), QStringLiteral("a"));
}

// The lookup compares whole paths case-sensitively and returns the row, or -1; "/pics/one.jpg"
// differs from "/pics/One.jpg" only in case and is not found, and an empty string is not found
// either.
void TestImageListModel::findByFilename()
{
    ImageListModel model;
    model.insert(new LocalImage(QStringLiteral("/pics/One.jpg")));
    model.insert(new LocalImage(QStringLiteral("/pics/two.jpg")));
    QCOMPARE(model.findItemByFilename(QStringLiteral("/pics/two.jpg")), 1);
    QCOMPARE(model.findItemByFilename(QStringLiteral("/pics/one.jpg")), -1);
    QCOMPARE(model.findItemByFilename(QString()), -1);
}

// With no thumbnail, DecorationRole returns the placeholder pixmap. Once the item has a thumbnail,
// it returns a QImage turned by the item's rotation: the 4 x 2 thumb turned a quarter clockwise
// becomes 2 x 4.
void TestImageListModel::decoration()
{
    ImageListModel model;
    QPixmap placeholder(8, 8);
    placeholder.fill(Qt::gray);
    model.setPlaceholder(placeholder);
    // The test keeps its own pointer of the FakeItem type so it can still call giveThumb after
    // handing the item to the model.
    auto item = QSharedPointer<FakeItem>::create(QStringLiteral("/p/x"), 0, QDateTime());
    model.insert(item);
    QCOMPARE(model.data(model.index(0), Qt::DecorationRole).type(), QVariant::Pixmap);

    QImage thumb(4, 2, QImage::Format_RGB32);
    thumb.fill(Qt::red);
    item->giveThumb(thumb);
    Rotate r;
    r.rotateCW(Rotate::Rotate90);
    item->setRotate(r);
    const QVariant v = model.data(model.index(0), Qt::DecorationRole);
    QCOMPARE(v.type(), QVariant::Image);
    QCOMPARE(v.value<QImage>().size(), QSize(2, 4));
}

// Calling itemChanged with an item only repaints its row through dataChanged; it does not emit the
// index-based itemChanged that setData emits. An item that is not in the model produces no signal.
void TestImageListModel::itemChangedRepaintsOnly()
{
    ImageListModel model;
    fill(model, QStringLiteral("AB"));
    QSignalSpy dataChanged(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy edited(&model, qOverload<const QModelIndex &>(&ImageListModel::itemChanged));
    model.itemChanged(model.item(1));
    QCOMPARE(dataChanged.count(), 1);
    // The first argument of dataChanged is the top-left index, which must be the changed item's
    // row 1.
    QCOMPARE(dataChanged.first().at(0).value<QModelIndex>().row(), 1);
    QCOMPARE(edited.count(), 0);
    FakeItem stranger(QStringLiteral("/x"), 0, QDateTime());
    model.itemChanged(&stranger);
    QCOMPARE(dataChanged.count(), 1);
}

// The requested row is clipped to the range 0 to the row count: 9 in a three-row model appends,
// and -4 inserts at the front.
void TestImageListModel::insertAt_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("result");
    QTest::newRow("front") << 0 << QStringLiteral("XABC");
    QTest::newRow("middle") << 2 << QStringLiteral("ABXC");
    QTest::newRow("end") << 3 << QStringLiteral("ABCX");
    QTest::newRow("beyond the end is the end") << 9 << QStringLiteral("ABCX");
    QTest::newRow("negative is the front") << -4 << QStringLiteral("XABC");
}

void TestImageListModel::insertAt()
{
    QFETCH(int, row);
    QFETCH(QString, result);
    ImageListModel model;
    QAbstractItemModelTester tester(&model);
    fill(model, QStringLiteral("ABC"));
    auto *item = new FakeItem(QStringLiteral("/p/X"), 0, QDateTime());
    item->setTitle(QStringLiteral("X"));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.insertAt(row, ImageItemPtr(item));
    QCOMPARE(order(model), result);
    QCOMPARE(inserted.count(), 1);
    // Argument 1 of rowsInserted is the first inserted row, which must equal X's final position,
    // so the signal reports the clipped row rather than the requested one.
    QCOMPARE(inserted.first().at(1).toInt(), result.indexOf(QLatin1Char('X')));
}

// setOrder accepts only a list holding exactly the current items, each once. A missing item, a
// repeated item or a foreign item is refused, and the order stays ABCD.
void TestImageListModel::setOrder_data()
{
    QTest::addColumn<QString>("order"); // letters of the current items; '?' is a stranger
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("result");
    QTest::newRow("reversed") << QStringLiteral("DCBA") << true << QStringLiteral("DCBA");
    QTest::newRow("same order") << QStringLiteral("ABCD") << true << QStringLiteral("ABCD");
    QTest::newRow("one missing") << QStringLiteral("ABC") << false << QStringLiteral("ABCD");
    QTest::newRow("one twice") << QStringLiteral("ABCC") << false << QStringLiteral("ABCD");
    QTest::newRow("a stranger") << QStringLiteral("ABC?") << false << QStringLiteral("ABCD");
}

void TestImageListModel::setOrder()
{
    QFETCH(QString, order);
    QFETCH(bool, accepted);
    QFETCH(QString, result);
    ImageListModel model;
    QAbstractItemModelTester tester(&model);
    fill(model, QStringLiteral("ABCD"));
    QItemSelectionModel selection(&model);
    // Row 1 is B; the last check expects the selection to move with B to its new row.
    selection.select(model.index(1), QItemSelectionModel::Select);
    QList<ImageItemPtr> items;
    for (const QChar c : order) {
        if (c == QLatin1Char('?'))
            items.append(ImageItemPtr(new FakeItem(QStringLiteral("/p/?"), 0, QDateTime())));
        else
            items.append(model.item(c.unicode() - 'A'));
    }
    QSignalSpy orderSpy(&model, &ImageListModel::orderChanged);
    QCOMPARE(model.setOrder(items), accepted);
    // The leading :: reaches the order helper, because the local string named order hides it
    // inside this function.
    QCOMPARE(::order(model), result);
    // orderChanged is expected only when the list is accepted and actually differs from the
    // current order; "same order" is accepted silently.
    QCOMPARE(orderSpy.count(), accepted && order != QLatin1String("ABCD") ? 1 : 0);
    // The selection stays on its item (B).
    QCOMPARE(selection.selectedIndexes().value(0).row(), result.indexOf(QLatin1Char('B')));
}

// QTEST_MAIN creates a GUI application object, which the QPixmap placeholder in decoration needs.
QTEST_MAIN(TestImageListModel)
#include "tst_imagelistmodel.moc"
