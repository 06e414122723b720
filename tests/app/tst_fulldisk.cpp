#include "support/programrun.h"
#include "support/smalldisk.h"

#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

// The program on a disk that runs full: a command that cannot write everything fails with the
// system's reason and leaves what was there before, byte for byte.
namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every file below root with its bytes, by relative path.
QMap<QString, QByteArray> tree(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(root).relativeFilePath(path);
        if (!name.startsWith(QLatin1String(".ballast")))
            files.insert(name, contents(path));
    }
    return files;
}

// What the files take on a tmpfs, which gives out whole pages.
qint64 diskUse(const QMap<QString, QByteArray> &files)
{
    qint64 total = 0;
    for (const QByteArray &bytes : files)
        total += (bytes.size() + 4095) / 4096 * 4096;
    return total;
}

// A picture of noise: its compressed copies stay large.
void noisePicture(const QString &path, int seed)
{
    QImage image(900, 600, QImage::Format_RGB32);
    QRandomGenerator random { quint32(seed) };
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    QVERIFY(image.save(path, "JPG", 90));
}

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void newOverExistingProject_data();
    void newOverExistingProject();
    void exportOnFullDisk_data();
    void exportOnFullDisk();
    void packageOnFullDisk();

private:
    QTemporaryDir m_dir;
    QStringList m_pictures;
};

void TestFullDisk::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Four for the exports under test, four others for an earlier export.
    for (int i = 0; i < 8; ++i) {
        m_pictures.append(m_dir.filePath(QStringLiteral("%1%2.jpg").arg(i < 4 ? 'p' : 'e').arg(i)));
        noisePicture(m_pictures.last(), i);
    }
}

void TestFullDisk::newOverExistingProject_data()
{
    QTest::addColumn<int>("descriptionSize");
    QTest::newRow("project under 16 KiB") << 10;
    QTest::newRow("project over 16 KiB") << 30 * 1024;
}

void TestFullDisk::newOverExistingProject()
{
    QFETCH(int, descriptionSize);
    SmallDisk disk;
    if (!disk.mounted())
        QSKIP(qPrintable(disk.reason()));
    const QString project = disk.filePath(QStringLiteral("trip.lumrp"));
    Result r = runProgram({ QStringLiteral("new"), project, m_pictures.first(),
        QStringLiteral("--set"), QStringLiteral("GalleryName=first") });
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QByteArray first = contents(project);
    QVERIFY(first.contains("first"));

    QVERIFY(disk.fill());
    r = runProgram({ QStringLiteral("new"), project, m_pictures.first(), QStringLiteral("--set"),
        QStringLiteral("GalleryDesc=") + QString(descriptionSize, QLatin1Char('d')) });
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("No space left on device")), qPrintable(r.err));
    QCOMPARE(contents(project), first);
    QCOMPARE(disk.entries(), QStringList { QStringLiteral("trip.lumrp") });
}

void TestFullDisk::exportOnFullDisk_data()
{
    QTest::addColumn<bool>("earlierExport");
    QTest::addColumn<double>("freeShare"); // of what the export needs
    QTest::newRow("fresh export, room for half") << false << 0.5;
    QTest::newRow("re-export, room for half") << true << 0.5;
    QTest::newRow("re-export, room for a tenth") << true << 0.1;
    QTest::newRow("re-export, no room") << true << 0.0;
}

void TestFullDisk::exportOnFullDisk()
{
    QFETCH(bool, earlierExport);
    QFETCH(double, freeShare);
    QTemporaryDir work;
    // The earlier export shows other pictures: the new run's pictures need room of their own.
    const QString earlier = work.filePath(QStringLiteral("earlier.lumrp"));
    Result r = runProgram(QStringList { QStringLiteral("new"), earlier } + m_pictures.mid(4)
        + QStringList { QStringLiteral("--set"), QStringLiteral("GalleryName=earlier") });
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString project = work.filePath(QStringLiteral("trip.lumrp"));
    r = runProgram(QStringList { QStringLiteral("new"), project } + m_pictures.mid(0, 4)
        + QStringList { QStringLiteral("--set"), QStringLiteral("GalleryName=trip") });
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // What a complete export writes, on a disk with room.
    const QString reference = work.filePath(QStringLiteral("reference"));
    r = runProgram({ QStringLiteral("export"), project, QStringLiteral("--out"), reference });
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QMap<QString, QByteArray> complete = tree(reference);
    const qint64 needed = diskUse(complete);
    QVERIFY(complete.contains(QStringLiteral("lumarail.html")));

    SmallDisk disk(QByteArray::number(2 * needed / 1024 + 256) + "k");
    if (!disk.mounted())
        QSKIP(qPrintable(disk.reason()));
    const QString out = disk.filePath(QStringLiteral("site"));
    QMap<QString, QByteArray> before;
    if (earlierExport) {
        r = runProgram({ QStringLiteral("export"), earlier, QStringLiteral("--out"), out });
        QVERIFY2(r.code == 0, qPrintable(r.err));
        before = tree(out);
        QVERIFY(before.value(QStringLiteral("lumarail.html")).contains("earlier"));
    }
    QVERIFY(disk.fill(qint64(needed * freeShare)));
    r = runProgram({ QStringLiteral("export"), project, QStringLiteral("--out"), out });
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("No space left on device")), qPrintable(r.err));

    const QMap<QString, QByteArray> after = tree(out);
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        // No partial or temporary file is left, and every file is whole: the earlier export's
        // or the new one's.
        if (it.value() != before.value(it.key(), "<none>"))
            QVERIFY2(it.value().size() == complete.value(it.key(), "<none>").size(),
                qPrintable(it.key()));
    }
    if (earlierExport) {
        // The published page is the earlier one, and everything it refers to is still there.
        QCOMPARE(after.value(QStringLiteral("lumarail.html")),
            before.value(QStringLiteral("lumarail.html")));
        for (const QString &name : before.keys())
            QVERIFY2(after.contains(name), qPrintable(name));
    } else {
        // A page is written only after everything it shows.
        QVERIFY(!after.contains(QStringLiteral("lumarail.html")));
    }
}

void TestFullDisk::packageOnFullDisk()
{
    // A package is one archive: it replaces the earlier one only when complete.
    QTemporaryDir work;
    const QString project = work.filePath(QStringLiteral("trip.lumrp"));
    Result r = runProgram(QStringList { QStringLiteral("new"), project } + m_pictures.mid(0, 2));
    QVERIFY2(r.code == 0, qPrintable(r.err));
    SmallDisk disk("4m");
    if (!disk.mounted())
        QSKIP(qPrintable(disk.reason()));
    const QString out = disk.filePath(QStringLiteral("packages"));
    const QStringList args { QStringLiteral("export"), project, QStringLiteral("--type"),
        QStringLiteral("wordpress"), QStringLiteral("--out"), out };
    r = runProgram(args);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString package = out + QStringLiteral("/lumarail.zip");
    const QByteArray earlier = contents(package);
    QVERIFY(earlier.startsWith("PK"));

    for (const qint64 leave : { qint64(0), qint64(earlier.size() / 2) }) {
        QVERIFY(disk.fill(leave));
        r = runProgram(args);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("No space left on device"))
                && !r.err.contains(QStringLiteral("Unknown error")),
            qPrintable(r.err));
        QCOMPARE(contents(package), earlier);
        QCOMPARE(disk.entries(out), QStringList { QStringLiteral("lumarail.zip") });
        disk.empty();
    }
}

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
