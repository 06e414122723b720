/*
 * A Qt Test program that drives the window's parts one at a time: the image list view's drop
 * marker and top-item signal, the list delegate's painting and editing, a clickable label, the
 * focal-point picker with undo, a text editor's placeholder label, the progress and about dialogs,
 * and a full main window rendered to a PNG. Most view tests build a ViewFixture, which fills a
 * model with titled items, lays them out as a two-column icon grid and then probes its geometry.
 * initTestCase runs before every other test and points paths and settings away from the user's
 * own. Each data-driven test pairs a _data function that fills a table with a test that fetches
 * one row per run.
 */
#include "core/appinfo.h"
#include "core/imagelistmodel.h"
#include "core/localimage.h"
#include "core/utils.h"
#include "ui/controllers/imagecontroller.h"
#include "ui/controllers/previewcontroller.h"
#include "ui/controllers/thumbnails.h"
#include "ui/dialogs/aboutdlg.h"
#include "ui/dialogs/progressdlg.h"
#include "ui/mainwindow.h"
#include "ui/projectcontext.h"
#include "ui/views/imageeditors.h"
#include "ui/views/imagelistitemdelegate.h"
#include "ui/views/imageview.h"
#include "ui/views/previewpane.h"
#include "ui/widgets/focuspicker.h"
#include "ui/widgets/qlabelex.h"
#include "ui/widgets/qplaintexteditex.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDragLeaveEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

using namespace Lumarail;

// The view with its drag handlers in reach (a synthetic drag-leave is not delivered without a
// drag in progress).
class TestableView : public ImageView
{
public:
    using ImageView::dragLeaveEvent;
};

// A list of n slides in a view of fixed size, laid out as the window lays it out.
struct ViewFixture
{
    // Declared before the view, so it is destroyed after it (members die in reverse order) and the
    // view never holds a model that is already gone.
    ImageListModel model;
    TestableView view;
    // Set once the window system has shown the view; geometry checks mean nothing if this is
    // false.
    bool exposed = false;

    // With 120-pixel grid cells, the default width of 260 fits two columns (2 × 120 = 240, leaving
    // 20), so items run 0 1 / 2 3 / 4 and so on.
    explicit ViewFixture(int count, const QSize &size = QSize(260, 400))
    {
        for (int i = 0; i < count; ++i) {
            // The paths only give each item an identity; the title, set to the index, is what
            // order() reports.
            auto *item = new LocalImage(QStringLiteral("/nowhere/%1.jpg").arg(i));
            item->setTitle(QString::number(i));
            model.insert(ImageItemPtr(item));
        }
        view.setViewMode(QListView::IconMode);
        view.setMovement(QListView::Free);
        view.setResizeMode(QListView::Adjust);
        view.setGridSize(QSize(120, 120));
        view.setIconSize(QSize(100, 100));
        view.setUniformItemSizes(true);
        view.setFrameShape(QFrame::NoFrame);
        view.setDragEnabled(true);
        view.setDragDropMode(QAbstractItemView::InternalMove);
        view.setModel(&model);
        view.setItemDelegate(new QImageListItemDelegate(&view, view.gridSize()));
        view.resize(size);
        view.show();
        // doItemsLayout lays the items out at once rather than on a later event, so visualRect and
        // indexAt are correct right after construction.
        exposed = QTest::qWaitForWindowExposed(&view);
        view.doItemsLayout();
    }
    // Titles in model order joined by commas, for example "1,0,2,3,4" after item 1 has moved in
    // front of item 0.
    QString order() const
    {
        QStringList titles;
        for (const ImageItemPtr &item : model.items())
            titles.append(item->title());
        return titles.join(QLatin1Char(','));
    }
};

class TestWindowParts : public QObject
{
    Q_OBJECT

public slots:
    // Registered as the https handler in aboutDialog, so a link is recorded instead of opening a
    // browser; it must be a slot because QDesktopServices calls it by name.
    void open(const QUrl &url) { m_opened.append(url); }

private slots:
    void initTestCase();

    void insertionPoint_data();
    void insertionPoint();
    void dragLeaveClearsMark();
    void topItemOnlyOnChange();
    void delegatePaints_data();
    void delegatePaints();
    void delegateStoresTypedTarget();
    void labelExClicks();
    void focalPointPicked();
    void placeholderLabel();
    void progress_data();
    void progress();
    void aboutDialog();
    void renderTwelvePictureWindow();

private:
    // Lives as long as the test object, so the settings path set in initTestCase stays valid for
    // every test; the folder is removed when the object is destroyed.
    QTemporaryDir m_settingsDir;
    QList<QUrl> m_opened;
};

void TestWindowParts::initTestCase()
{
    // Test mode makes QStandardPaths return test-only locations, so files written by the window do
    // not land in the user's own folders.
    QStandardPaths::setTestModeEnabled(true);
    applyIdentity();
    // A data folder of this test's own: test programs run in parallel, each with recovery files.
    QCoreApplication::setApplicationName(QStringLiteral("lumarail-tst_windowparts"));
    // Native-format user settings go into the temporary folder, which leaves each run without
    // settings from earlier runs.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
}

// Each cell spans 120 pixels, so x 0–119 is the first column and y 240–359 the third row. For
// example, (20, 60) falls in the left half of item 0, so the insert goes before row 0, and moving
// item 1 there gives "1,0,2,3,4". Points right of or below the last item insert at the end.
void TestWindowParts::insertionPoint_data()
{
    // Two columns of 120 by 120 cells; five items: 0 1 / 2 3 / 4.
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("insertRow"); // -1: at the end
    QTest::addColumn<int>("markRow"); // the item whose edge is marked; -1: no mark
    QTest::addColumn<bool>("rightEdge");
    QTest::addColumn<QString>("afterDrop"); // item 1 dragged there
    QTest::newRow("left half of the first")
        << QPoint(20, 60) << 0 << 0 << false << QStringLiteral("1,0,2,3,4");
    QTest::newRow("right half of the first")
        << QPoint(100, 60) << 1 << 0 << true << QStringLiteral("0,1,2,3,4");
    QTest::newRow("right half of the last")
        << QPoint(100, 300) << -1 << 4 << true << QStringLiteral("0,2,3,4,1");
    QTest::newRow("empty space after the last")
        << QPoint(200, 300) << -1 << 4 << true << QStringLiteral("0,2,3,4,1");
    QTest::newRow("empty space below everything")
        << QPoint(60, 390) << -1 << 4 << true << QStringLiteral("0,2,3,4,1");
}

void TestWindowParts::insertionPoint()
{
    QFETCH(QPoint, point);
    QFETCH(int, insertRow);
    QFETCH(int, markRow);
    QFETCH(bool, rightEdge);
    QFETCH(QString, afterDrop);
    ViewFixture f(5);
    QVERIFY(f.exposed);
    // (130, 10) lies in the second column of the first row; if the view had laid out a single
    // column, the table's points would land on different items.
    QVERIFY2(f.view.indexAt(QPoint(130, 10)).row() == 1, "two columns expected");
    const QRect mark = f.view.findInsertionPoint(point);
    QCOMPARE(f.view.insertIndex().isValid() ? f.view.insertIndex().row() : -1, insertRow);
    if (markRow < 0) {
        // An empty mark is a null QRect, whose right edge is one less than its left.
        QVERIFY(mark.right() < mark.left());
    } else {
        const QRect item = f.view.visualRect(f.model.index(markRow, 0));
        QCOMPARE(mark.width(), 1);
        // The mark is a one-pixel line on the marked item's left or right edge, level with its
        // top.
        QCOMPARE(mark.left(), rightEdge ? item.right() : item.left());
        QCOMPARE(mark.top(), item.top());
    }
    QCOMPARE(f.view.insertMark(), mark);
    // Stands in for the drop: row 1 moves to the computed index, and an invalid index moves it to
    // the end.
    f.model.move(f.model.index(1, 0), f.view.insertIndex());
    QCOMPARE(f.order(), afterDrop);
}

void TestWindowParts::dragLeaveClearsMark()
{
    ViewFixture f(3);
    f.view.findInsertionPoint(QPoint(20, 60));
    // A mark exists before the leave, so the comparison below shows that the leave removed it.
    QVERIFY(f.view.insertMark().right() >= f.view.insertMark().left());
    QDragLeaveEvent leave;
    f.view.dragLeaveEvent(&leave);
    QCOMPARE(f.view.insertMark(), QRect());
}

// Forty items in two columns make 20 rows of 120 pixels in a 250-pixel-high view. Scrolling to 130
// puts grid row 1 (y 120–239) at the top, whose first item is 2 × 1 = 2. 150 is still in that row,
// so no signal fires; 250 reaches row 2, item 4.
void TestWindowParts::topItemOnlyOnChange()
{
    ViewFixture f(40, QSize(260, 250));
    QSignalSpy tops(&f.view, &ImageView::topItemChanged);
    QScrollBar *bar = f.view.verticalScrollBar();
    // Without that much scroll range the values set below would be clamped and the rows would not
    // change.
    QVERIFY(bar->maximum() > 200);
    bar->setValue(130);
    QCOMPARE(tops.count(), 1);
    const int top = tops.last().at(0).toModelIndex().row();
    QCOMPARE(top, 2);
    // A partial row keeps the same item at the top-left: nothing new.
    bar->setValue(150);
    QCOMPARE(tops.count(), 1);
    bar->setValue(250);
    QCOMPARE(tops.count(), 2);
    QCOMPARE(tops.last().at(0).toModelIndex().row(), 4);
}

void TestWindowParts::delegatePaints_data()
{
    QTest::addColumn<bool>("thumb");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("broken");
    // Pixel (6, 60) sits at the cell's left edge, mid-height.
    QTest::addColumn<QColor>("corner"); // just inside the highlight
    QTest::addColumn<QColor>("centre");
    const QColor white(Qt::white);
    const QColor highlight(246, 251, 253);
    const QColor picture(200, 40, 40);
    const QColor brokenFill(253, 240, 238);
    QTest::newRow("thumbnail") << true << false << false << white << picture;
    QTest::newRow("thumbnail, selected") << true << true << false << highlight << picture;
    QTest::newRow("no thumbnail, selected: highlight, no frame")
        << false << true << false << highlight << highlight;
    QTest::newRow("missing picture") << false << false << true << white << brokenFill;
}

// The thumbnail is 60 pixels wide in a 120-pixel cell. The expectations place it at x 30–89: x 60
// shows the picture, x 20 the background or highlight, and x 28 the grey frame two pixels outside
// it. Without a thumbnail, the broken check chooses between the missing-picture fill and the plain
// background.
void TestWindowParts::delegatePaints()
{
    QFETCH(bool, thumb);
    QFETCH(bool, selected);
    QFETCH(bool, broken);
    QFETCH(QColor, corner);
    QFETCH(QColor, centre);
    QStandardItemModel model(1, 1);
    if (thumb) {
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(QColor(200, 40, 40));
        model.setData(model.index(0, 0), image, Qt::DecorationRole);
    }
    QImageListItemDelegate delegate(nullptr, QSize(120, 120));
    // The check ignores the index, so whether the only item counts as missing depends on the table
    // row alone.
    delegate.setBrokenCheck([broken](const QModelIndex &) { return broken; });
    QImage canvas(120, 120, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 120, 120);
    option.decorationSize = QSize(100, 100);
    option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
    delegate.paint(&painter, option, model.index(0, 0));
    // The painter is ended before the canvas is read, so every drawing step has reached the image.
    painter.end();
    QCOMPARE(canvas.pixelColor(6, 60), corner);
    // Left of the centre, clear of the cross of the missing-picture mark.
    QCOMPARE(canvas.pixelColor(20, 60), thumb ? corner : centre);
    if (thumb)
        QCOMPARE(canvas.pixelColor(60, 60), centre);
    // The grey frame sits two pixels outside the picture.
    QCOMPARE(canvas.pixelColor(28, 60) == QColor(191, 191, 191), thumb);
}

void TestWindowParts::delegateStoresTypedTarget()
{
    ImageListModel model;
    model.insert(ImageItemPtr(new LocalImage(QStringLiteral("/a.jpg"))));
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems({ QStringLiteral("_self"), QStringLiteral("_blank") });
    // The typed text is not one of the list entries, so the test shows the editor's text is what
    // gets stored, not a list choice.
    combo.setEditText(QStringLiteral("gallery-frame"));
    QImageListItemDelegate delegate(nullptr);
    // Column 3 is the column whose edit lands in the item's user target, as the next check
    // confirms.
    delegate.setModelData(&combo, &model, model.index(0, 3));
    QCOMPARE(model.item(0)->userTarget(), QStringLiteral("gallery-frame"));
    delegate.setModelData(&combo, &model, QModelIndex()); // nothing to write, no crash
    QCOMPARE(
        delegate.sizeHint(QStyleOptionViewItem(), QModelIndex()), QSize(2147483647, 2147483647));
}

void TestWindowParts::labelExClicks()
{
    QLabelEx label;
    QSignalSpy clicks(&label, &QLabelEx::clicked);
    QSignalSpy doubles(&label, &QLabelEx::dblclicked);
    // Any button counts as a click.
    QTest::mouseClick(&label, Qt::RightButton);
    QTest::mouseClick(&label, Qt::LeftButton);
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(doubles.count(), 0);
    QTest::mouseDClick(&label, Qt::LeftButton);
    QCOMPARE(doubles.count(), 1);
}

void TestWindowParts::focalPointPicked()
{
    // A click on the editor's thumbnail picks the point crops keep; it is one undo step, and
    // undo puts the point and its mark back.
    QTemporaryDir dir;
    QImage picture(QSize(200, 100), QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString path = dir.filePath(QStringLiteral("wide.png"));
    QVERIFY(picture.save(path));
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.addImages({ path });
    ImageListModel *model = window.context()->images();
    QCOMPARE(model->count(), 1);
    const ImageItemPtr item = model->item(0);
    QTRY_VERIFY(!item->thumb().isNull());
    window.context()->selectItems({ item });
    ImageEditors *editors = window.findChild<ImageEditors *>();
    QVERIFY(editors);
    FocusPicker *picker = editors->lblThumb;
    // The 200 × 100 picture is scaled into the 64 × 64 box as 64 × 32.
    QCOMPARE(picker->size(), QSize(64, 64));
    QTRY_COMPARE(picker->pixmap(Qt::ReturnByValue).size(), QSize(64, 32));
    const int before = window.context()->undoStack()->index();
    // The 64x32 picture sits in the middle of the 64x64 box: rows 16 to 47.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(16, 24));
    QTRY_COMPARE(item->focus(), QPointF(0.25, 0.25));
    QCOMPARE(picker->focusPoint(), QPointF(0.25, 0.25));
    // Outside the picture nothing is picked.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(32, 4));
    QCOMPARE(item->focus(), QPointF(0.25, 0.25));
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Right);
    // One arrow press moves the point 0.05 to the right.
    QCOMPARE(item->focus(), QPointF(0.3, 0.25));
    window.context()->undoStack()->undo();
    QCOMPARE(item->focus(), QPointF(0.25, 0.25));
    // Two undos remove the arrow step and then the click, back to the centre; the click outside
    // the picture added no step, so the stack index returns to where it started.
    window.context()->undoStack()->undo();
    QCOMPARE(item->focus(), QPointF(0.5, 0.5));
    QCOMPARE(picker->focusPoint(), QPointF(0.5, 0.5));
    QCOMPARE(window.context()->undoStack()->index(), before);
}

void TestWindowParts::placeholderLabel()
{
    QWidget host;
    auto *other = new QLineEdit(&host);
    auto *editor = new QPlainTextEditEx(&host);
    QPointer<QLabel> label = new QLabel(QStringLiteral("Add description"));
    label->setStyleSheet(QStringLiteral("QLabel {color:gray;}"));
    editor->setDefaultLabel(label);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // The editor is empty and unfocused here, which is when it shows its label.
    other->setFocus();
    QVERIFY(editor->showsDefaultLabel());
    // Counts neutral greys strictly between 60 and 200, the tones of the grey label text, which
    // neither white background nor black text would produce.
    const auto greyPixels = [editor] {
        const QImage image = editor->viewport()->grab().toImage();
        int grey = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                grey += c.red() > 60 && c.red() < 200 && c.red() == c.green()
                        && c.green() == c.blue()
                    ? 1
                    : 0;
            }
        }
        return grey;
    };
    // The placeholder's text is painted while it shows, and only then.
    QVERIFY(greyPixels() > 20);
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    QVERIFY(!editor->showsDefaultLabel());
    QCOMPARE(greyPixels(), 0);
    other->setFocus();
    // Text in the editor hides the label even without focus.
    editor->setPlainText(QStringLiteral("text"));
    QVERIFY(!editor->showsDefaultLabel());
    delete editor;
    // A label without a parent belonged to the editor.
    QVERIFY(label.isNull());
}

void TestWindowParts::progress_data()
{
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("value");
    QTest::newRow("quarter") << 1 << 4 << 25;
    QTest::newRow("all") << 4 << 4 << 100;
    QTest::newRow("none") << 0 << 40 << 0;
    QTest::newRow("no total counts as done") << 0 << 0 << 100;
    // 2,000,000,000 × 100 would pass INT_MAX, so this row catches a percentage computed with plain
    // int multiplication.
    QTest::newRow("large counts do not overflow") << 2000000000 << 2000000000 << 100;
}

void TestWindowParts::progress()
{
    QFETCH(int, done);
    QFETCH(int, total);
    QFETCH(int, value);
    ProgressDlg dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Progress"));
    dialog.progress(done, total);
    QCOMPARE(dialog.ui.progressBar->value(), value);
}

void TestWindowParts::aboutDialog()
{
    AboutDlg dialog;
    QCOMPARE(dialog.windowTitle(), appName() + QLatin1Char(' ') + appVersion());
    QVERIFY(dialog.ui.lblVersion->text().endsWith(appVersion()));
    QCOMPARE(dialog.ui.lblCompany->text(), organisationName());
    QVERIFY(!dialog.ui.lblLogo->pixmap(Qt::ReturnByValue).isNull());
    m_opened.clear();
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    // The signal is emitted directly, so no real mouse event is needed to follow the link.
    emit dialog.ui.lblCompany->clicked();
    // The handler is removed at once, so no later code sends https links to this object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // The maker's name opens the same page as Help.
    QCOMPARE(m_opened.size(), 1);
    QVERIFY(m_opened.first().host().endsWith(organisationName()));
}

void TestWindowParts::renderTwelvePictureWindow()
{
    QTemporaryDir dir;
    MainWindow window;
    window.resize(1100, 680);
    const QStringList pictures
        = makePictures(QDir(dir.path()), 12, QStringLiteral("photo"), QSize(400, 300));
    // An unreadable file at position 3 makes 13 items, and its thumbnail must end up marked as
    // broken.
    writeFile(dir.filePath(QStringLiteral("unreadable.jpg")), "not a picture");
    QStringList all = pictures;
    all.insert(3, dir.filePath(QStringLiteral("unreadable.jpg")));
    window.addImages(all);
    QTRY_VERIFY(window.thumbnails()->isIdle());
    QTRY_VERIFY(window.thumbnails()->isBroken(window.context()->images()->item(3).data()));
    window.context()->selectItems(
        { window.context()->images()->item(1), window.context()->images()->item(2) });
    // The spy exists before the window is shown, so a load that finishes during showing is still
    // counted.
    QSignalSpy loaded(window.previewPane(), &PreviewPane::loadFinished);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The shot shows the live preview of the project, not a page on its way.
    QTRY_VERIFY_WITH_TIMEOUT(!window.preview()->isRunning() && loaded.count() > 0
            && window.previewPane()->currentUrl().isLocalFile(),
        30000);
    // A short pause lets the final repaint land before the grab.
    QTest::qWait(300);
    const QPixmap shot = window.grab();
    const QString path = QStringLiteral(LUMARAIL_BUILD_DIR "/window-12-pictures.png");
    QVERIFY(shot.save(path));
    // A PNG above 10000 bytes suggests the shot has real content rather than an empty window.
    QVERIFY(QFileInfo(path).size() > 10000);
    QCOMPARE(window.statusLabel()->text(), QStringLiteral("2 of 13 items selected"));
}

// QTEST_MAIN supplies main with an application object. The moc output is included because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestWindowParts)
#include "tst_windowparts.moc"
