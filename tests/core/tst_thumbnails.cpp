#include "core/imagelistmodel.h"
#include "core/localimage.h"
#include "core/osimage.h"
#include "core/thumbnails/loadthumbsthread.h"
#include "core/thumbnails/updatethread.h"
#include "core/thumbnails/updatethreadcontext.h"

#include <QElapsedTimer>
#include <QImageReader>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>
#include <zlib.h>

using namespace Lumarail;

namespace {

const QString kData = QStringLiteral(LUMARAIL_TEST_DATA "/pictures/");

// Records the order in which workers made thumbnails, across all items of one test.
struct Journal
{
    QMutex lock;
    QStringList order;
    std::atomic_int made { 0 };
};

// A slide whose thumbnail takes as long as the test wants: it can wait at a gate (a semaphore
// released by the test) or sleep, and it records when it was made.
class FakeItem final : public ImageItem
{
public:
    FakeItem(const QString &name, Journal *journal, QSemaphore *gate = nullptr, int sleepMs = 0)
        : ImageItem(name)
        , m_journal(journal)
        , m_gate(gate)
        , m_sleepMs(sleepMs)
    {}

    void createThumb(const QSize &size) override
    {
        m_started.store(true);
        if (m_gate)
            m_gate->acquire();
        if (m_sleepMs)
            QThread::msleep(m_sleepMs);
        {
            QMutexLocker locker(&m_journal->lock);
            m_journal->order.append(url());
        }
        m_journal->made.fetch_add(1);
        QImage thumb(size, QImage::Format_RGB32);
        thumb.fill(Qt::gray);
        setThumbnail(thumb, QDateTime::currentDateTimeUtc(), 1);
    }
    QImage getImage() const override { return thumb(); }
    QString getName() const override { return url(); }
    bool started() const { return m_started.load(); }

private:
    Journal *m_journal;
    QSemaphore *m_gate;
    int m_sleepMs;
    std::atomic_bool m_started { false };
};

QList<ImageItemPtr> makeItems(
    int count, Journal *journal, QSemaphore *gate = nullptr, int sleepMs = 0)
{
    QList<ImageItemPtr> items;
    for (int i = 0; i < count; ++i)
        items.append(
            ImageItemPtr(new FakeItem(QStringLiteral("item%1").arg(i), journal, gate, sleepMs)));
    return items;
}

int withThumbs(const QList<ImageItemPtr> &items)
{
    int n = 0;
    for (const ImageItemPtr &item : items)
        n += item->thumb().isNull() ? 0 : 1;
    return n;
}

void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    const quint32 length = quint32(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        png.append(char((length >> shift) & 0xff));
    QByteArray body = QByteArray(type, 4) + data;
    png.append(body);
    const quint32 crc
        = quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size())));
    for (int shift = 24; shift >= 0; shift -= 8)
        png.append(char((crc >> shift) & 0xff));
}

// A valid one-bit PNG of width x height pixels: tiny on disk, but a picture the size of a
// decompression bomb once decoded.
QByteArray bilevelPng(int width, int height)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    for (const quint32 v : { quint32(width), quint32(height) })
        for (int shift = 24; shift >= 0; shift -= 8)
            header.append(char((v >> shift) & 0xff));
    header.append(char(1)).append(char(0)).append(char(0)).append(char(0)).append(char(0));
    appendChunk(png, "IHDR", header);
    const int rowBytes = 1 + (width + 7) / 8; // a filter byte, then the bits
    const QByteArray raw(qsizetype(rowBytes) * height, '\0');
    appendChunk(png, "IDAT", qCompress(raw, 9).mid(4)); // qCompress adds a 4-byte length
    appendChunk(png, "IEND", QByteArray());
    return png;
}

} // namespace

class TestThumbnails : public QObject
{
    Q_OBJECT

private slots:
    void backgroundQueueMakesEveryThumbnail();
    void itemsWithThumbnailsAreSkipped();
    void emptyQueueStartsNothing();
    void visibleRowsComeFirst();
    void stopWaitsAndDropsTakenItem();
    void clearingQueueKeepsThumbnailInProgress();
    void itemsQueuedAfterRunAreMade();
    void loaderEmptyListFinishesAtOnce();
    void loaderReportsProgress();
    void loaderCancelled();
    void fittingDecode_data();
    void fittingDecode();
    void oversizedPictureRefused();
};

void TestThumbnails::backgroundQueueMakesEveryThumbnail()
{
    // Real pictures through the real decoder, reported to the model on the interface thread.
    QTemporaryDir dir;
    ImageListModel model;
    QList<ImageItemPtr> items;
    for (int i = 0; i < 100; ++i) {
        QImage picture(QSize(60 + i, 40), QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i * 3, 200, 200));
        const QString path = dir.filePath(QStringLiteral("p%1.png").arg(i));
        QVERIFY(picture.save(path));
        items.append(ImageItemPtr(new LocalImage(path)));
        model.insert(items.last());
    }
    QSet<int> rows;
    bool offThread = false;
    connect(&model, &QAbstractItemModel::dataChanged, this,
        [&](const QModelIndex &from, const QModelIndex &to) {
            offThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
            for (int r = from.row(); r <= to.row(); ++r)
                rows.insert(r);
        });

    UpdateThreadContext context;
    QSignalSpy ready(&context, &UpdateThreadContext::thumbnailReady);
    QSignalSpy idle(&context, &UpdateThreadContext::idle);
    context.createThreads(QSize(32, 32), 3);
    QCOMPARE(context.threadCount(), 3);
    context.enqueue(items);
    context.setModel(&model);
    context.runThreads();
    QVERIFY(context.isRunning() || ready.count() > 0);
    QTRY_COMPARE_WITH_TIMEOUT(idle.count(), 1, 20000);
    QCOMPARE(ready.count(), 100);
    QCOMPARE(rows.size(), 100);
    QVERIFY(!offThread);
    QCOMPARE(withThumbs(items), 100);
    QCOMPARE(items.at(99)->thumb().size(), QSize(32, 8)); // 159x40 fitted into 32x32
}

void TestThumbnails::itemsWithThumbnailsAreSkipped()
{
    Journal journal;
    QList<ImageItemPtr> items = makeItems(6, &journal);
    for (int i : { 1, 4 })
        items.at(i)->createThumb(QSize(8, 8));
    QCOMPARE(journal.made.load(), 2);

    // enqueue() leaves them out; a worker that meets one anyway (made after it was queued)
    // skips it without a report.
    UpdateThreadContext context;
    context.enqueue(items);
    QCOMPARE(context.queuedCount(), 4);
    items.at(0)->createThumb(QSize(8, 8));
    QSignalSpy ready(&context, &UpdateThreadContext::thumbnailReady);
    QSignalSpy idle(&context, &UpdateThreadContext::idle);
    context.createThreads(QSize(8, 8), 2);
    context.runThreads();
    QTRY_COMPARE(idle.count(), 1);
    QCOMPARE(journal.made.load(), 6);
    QCOMPARE(ready.count(), 3);
    for (const QVariantList &args : qAsConst(ready))
        QVERIFY(args.at(0).value<ImageItemPtr>() != items.at(0));
}

void TestThumbnails::emptyQueueStartsNothing()
{
    UpdateThreadContext context;
    QSignalSpy idle(&context, &UpdateThreadContext::idle);
    context.createThreads(QSize(8, 8), 2);
    context.runThreads();
    QVERIFY(!context.isRunning());
    context.enqueue({ ImageItemPtr() });
    QCOMPARE(context.queuedCount(), 0);
    context.runThreads();
    QVERIFY(!context.isRunning());
    QTest::qWait(50);
    QCOMPARE(idle.count(), 0);
}

void TestThumbnails::visibleRowsComeFirst()
{
    Journal journal;
    const QList<ImageItemPtr> items = makeItems(10, &journal);
    UpdateThreadContext context;
    context.createThreads(QSize(8, 8), 1);
    context.enqueue(items);
    // The user scrolled to rows 7 and 8; row 3 is already done, so only queued ones move.
    context.prioritize({ items.at(8), items.at(7) });
    QSignalSpy idle(&context, &UpdateThreadContext::idle);
    context.runThreads();
    QTRY_COMPARE(idle.count(), 1);
    const QStringList expected { QStringLiteral("item7"), QStringLiteral("item8"),
        QStringLiteral("item0"), QStringLiteral("item1"), QStringLiteral("item2"),
        QStringLiteral("item3"), QStringLiteral("item4"), QStringLiteral("item5"),
        QStringLiteral("item6"), QStringLiteral("item9") };
    QCOMPARE(journal.order, expected);
}

void TestThumbnails::stopWaitsAndDropsTakenItem()
{
    Journal journal;
    QSemaphore gate;
    const QList<ImageItemPtr> items = makeItems(10, &journal, &gate);
    UpdateThreadContext context;
    context.createThreads(QSize(8, 8), 2);
    context.enqueue(items);
    context.runThreads();
    // Both workers are now inside createThumb, waiting at the gate.
    QTRY_VERIFY(static_cast<FakeItem *>(items.at(0).data())->started()
        && static_cast<FakeItem *>(items.at(1).data())->started());
    QCOMPARE(context.queuedCount(), 8);

    // Open the gate from elsewhere a little later; stopThreads must wait for that.
    QElapsedTimer clock;
    clock.start();
    std::thread releaser([&gate] {
        QThread::msleep(200);
        gate.release(100);
    });
    context.stopThreads();
    releaser.join();
    QVERIFY(clock.elapsed() >= 150);
    QVERIFY(!context.isRunning());
    // The two in progress were finished; each worker then took one more item and dropped it,
    // so 6 remain queued and the dropped ones have no thumbnail.
    QCOMPARE(journal.made.load(), 2);
    QCOMPARE(context.queuedCount(), 6);
    QCOMPARE(withThumbs(items), 2);

    // A restart picks up the rest, except the dropped ones, which the next scan re-queues.
    QSignalSpy idle(&context, &UpdateThreadContext::idle);
    const int queued = context.queuedCount();
    context.runThreads();
    QTRY_COMPARE(idle.count(), 1);
    QCOMPARE(journal.made.load(), 2 + queued);
}

void TestThumbnails::clearingQueueKeepsThumbnailInProgress()
{
    Journal journal;
    QSemaphore gate;
    const QList<ImageItemPtr> items = makeItems(5, &journal, &gate);
    UpdateThreadContext context;
    context.createThreads(QSize(8, 8), 1);
    context.enqueue(items);
    QSignalSpy idle(&context, &UpdateThreadContext::idle);
    context.runThreads();
    QTRY_VERIFY(static_cast<FakeItem *>(items.at(0).data())->started());
    context.clearUpdates();
    QCOMPARE(context.queuedCount(), 0);
    gate.release(10);
    QTRY_COMPARE(idle.count(), 1);
    QCOMPARE(journal.order, QStringList { QStringLiteral("item0") });
    QVERIFY(!items.at(0)->thumb().isNull());
}

void TestThumbnails::itemsQueuedAfterRunAreMade()
{
    // Items appended in quick succession while workers are ending must not stay queued.
    Journal journal;
    UpdateThreadContext context;
    context.createThreads(QSize(8, 8), 2);
    QList<ImageItemPtr> all;
    for (int round = 0; round < 50; ++round) {
        const QList<ImageItemPtr> batch = makeItems(3, &journal);
        all += batch;
        context.enqueue(batch);
        context.runThreads();
        if (round % 7 == 0)
            QTest::qWait(1);
    }
    QTRY_COMPARE(withThumbs(all), all.size());
    QTRY_VERIFY(!context.isRunning());
    QCOMPARE(context.queuedCount(), 0);
}

void TestThumbnails::loaderEmptyListFinishesAtOnce()
{
    LoadThumbsThread loader({}, QSize(8, 8));
    QSignalSpy finished(&loader, &QThread::finished);
    loader.start();
    QVERIFY(loader.wait(5000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(loader.result(), 1);
}

void TestThumbnails::loaderReportsProgress()
{
    Journal journal;
    const QList<ImageItemPtr> items = makeItems(40, &journal, nullptr, 40);
    LoadThumbsThread loader(items, QSize(8, 8));
    loader.setWorkerCount(2);
    QList<QPair<int, int>> reports;
    // Reports are queued to this thread; a receiver that dies with this function drops any
    // still in the queue, so none can reach the list after it is gone.
    QObject receiver;
    connect(&loader, &LoadThumbsThread::progress, &receiver, [&reports](int value, int total) {
        reports.append({ value, total });
    });
    QSignalSpy finished(&loader, &QThread::finished);
    loader.start();
    // 40 items of 40 ms on 2 workers take about 800 ms.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    // The spy sees the end at once, the queued reports only when the event loop runs.
    QTRY_VERIFY(!reports.isEmpty() && reports.last().first == 40);
    QCOMPARE(loader.result(), 1);
    QCOMPARE(loader.total(), 40);
    QCOMPARE(withThumbs(items), 40);
    QVERIFY2(reports.size() >= 2, qPrintable(QString::number(reports.size())));
    int last = -1;
    for (const auto &report : qAsConst(reports)) {
        QCOMPARE(report.second, 40);
        QVERIFY(report.first >= last);
        QVERIFY(report.first <= 40);
        last = report.first;
    }
    QCOMPARE(reports.last().first, 40);
}

void TestThumbnails::loaderCancelled()
{
    Journal journal;
    QSemaphore gate;
    const QList<ImageItemPtr> items = makeItems(40, &journal, &gate);
    LoadThumbsThread loader(items, QSize(8, 8));
    loader.setWorkerCount(4);
    loader.start();
    QTRY_VERIFY(static_cast<FakeItem *>(items.at(3).data())->started());
    gate.release(4);
    QTRY_COMPARE(journal.made.load(), 4);
    loader.quit(); // what the progress dialog's cancel button does
    // The workers wait at the gate with their next item; let them through once the loader has
    // asked them to stop.
    QTRY_VERIFY(loader.isStopping());
    gate.release(100);
    QVERIFY(loader.wait(10000));
    QCOMPARE(loader.result(), 0);
    const int made = journal.made.load();
    QCOMPARE(made, 8); // four before the cancel, and the four in hand
    QCOMPARE(withThumbs(items), made);
    // Stopped means stopped: nothing is made after the loader returned.
    QTest::qWait(100);
    QCOMPARE(journal.made.load(), made);
}

void TestThumbnails::fittingDecode_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("fits, kept") << kData + QStringLiteral("wide.jpg") << QSize(100, 100)
                                << QSize(40, 20);
    QTest::newRow("wide shrunk") << kData + QStringLiteral("wide.jpg") << QSize(10, 10)
                                 << QSize(10, 5);
    // Stored 40x20 with a quarter-turn tag: the box applies to the upright 20x40 picture.
    QTest::newRow("sideways shrunk")
        << kData + QStringLiteral("exif-rotate90.jpg") << QSize(10, 40) << QSize(10, 20);
    QTest::newRow("extreme aspect keeps one pixel")
        << kData + QStringLiteral("wide.jpg") << QSize(100, 1) << QSize(2, 1);
}

void TestThumbnails::fittingDecode()
{
    QFETCH(QString, path);
    QFETCH(QSize, box);
    QFETCH(QSize, expected);
    OSImage image;
    QVERIFY(image.loadFitting(path, box));
    QCOMPARE(image.size(), expected);
}

void TestThumbnails::oversizedPictureRefused()
{
    // 12000 x 9000 one-bit pixels: 13 KB on disk, over the limit for a list thumbnail.
    QTemporaryDir dir;
    const QString bomb = dir.filePath(QStringLiteral("bomb.png"));
    QFile f(bomb);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bilevelPng(12000, 9000));
    f.close();
    QImageReader probe(bomb);
    QCOMPARE(probe.size(), QSize(12000, 9000));

    LocalImage item(bomb);
    item.createThumb(QSize(64, 64));
    QVERIFY(item.thumb().isNull());
    QVERIFY(item.date().isValid()); // reported like any unreadable picture

    // Just under the limit it is decoded and scaled.
    const QString fine = dir.filePath(QStringLiteral("fine.png"));
    QFile g(fine);
    QVERIFY(g.open(QIODevice::WriteOnly));
    g.write(bilevelPng(2000, 1000));
    g.close();
    LocalImage ok(fine);
    ok.createThumb(QSize(64, 64));
    QCOMPARE(ok.thumb().size(), QSize(64, 32));
}

QTEST_GUILESS_MAIN(TestThumbnails)
#include "tst_thumbnails.moc"
