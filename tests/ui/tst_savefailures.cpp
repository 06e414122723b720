/*
 * Checks that saving a project and writing the recovery copy fail without damage when the disk is
 * full, and that the recovery notes give back the original project path unchanged. SmallDisk
 * provides a tiny mounted filesystem that fill and empty use up and free; tests skip when it
 * cannot be mounted. Files are read back with contents and compared with bytes taken before the
 * failure, so a truncated or replaced file would show.
 */
#include "core/gallery.h"
#include "support/smalldisk.h"
#include "ui/controllers/recovery.h"
#include "ui/projectcontext.h"

#include <QtTest>

#include <sys/stat.h>

using namespace Lumarail;

namespace {

// A missing or unreadable file yields a marker text, so it is told apart from an empty file.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// The window's Save and the crash-recovery copy on a disk that runs full, and the recovery
// notes. The data folder is the test's own (XDG_DATA_HOME), so it can lie on a small disk.
class TestSaveFailures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void saveOnFullDiskStaysModified_data();
    void saveOnFullDiskStaysModified();
    void recoveryNotesKeepThePath_data();
    void recoveryNotesKeepThePath();
    void recoveryOnFullDiskKeepsLastCopy();

private:
    // Private data home for the whole run, set as XDG_DATA_HOME in initTestCase.
    QTemporaryDir m_home;
};

void TestSaveFailures::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Set before any Recovery object exists, so recovery folders are made under the temporary
    // home.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path()));
    QCoreApplication::setOrganizationName(QStringLiteral("lumarail-tests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_savefailures"));
}

void TestSaveFailures::saveOnFullDiskStaysModified_data()
{
    QTest::addColumn<int>("descriptionSize");
    // Two project sizes, one under and one over 16 KiB, so the failing save is tried both small
    // and large.
    QTest::newRow("project under 16 KiB") << 100;
    QTest::newRow("project over 16 KiB") << 40 * 1024;
}

void TestSaveFailures::saveOnFullDiskStaysModified()
{
    QFETCH(int, descriptionSize);
    SmallDisk disk;
    if (!disk.mounted())
        QSKIP(qPrintable(disk.reason()));
    const QString path = disk.filePath(QStringLiteral("trip.lumrp"));
    ProjectContext context;
    context.setProperty(QStringLiteral("GalleryName"), QStringLiteral("first"));
    QVERIFY2(context.save(path), qPrintable(context.errorString()));
    QVERIFY(!context.isModified());
    const QByteArray saved = contents(path);
    QVERIFY(saved.contains("first"));

    // The disk is filled only after the first good save, so only the second save runs out of
    // space.
    QVERIFY(disk.fill());
    context.setProperty(QStringLiteral("GalleryDesc"), QString(descriptionSize, QLatin1Char('d')));
    QVERIFY(context.isModified());
    QVERIFY(!context.save(path));
    // The error names both the cause and the file's path.
    QVERIFY2(context.errorString().contains(QStringLiteral("No space left on device"))
            && context.errorString().contains(path),
        qPrintable(context.errorString()));
    // Still modified: closing the window must still ask.
    QVERIFY(context.isModified());
    // The earlier file is intact and no other file is left on the disk.
    QCOMPARE(contents(path), saved);
    QCOMPARE(disk.entries(), QStringList { QStringLiteral("trip.lumrp") });
}

void TestSaveFailures::recoveryNotesKeepThePath_data()
{
    QTest::addColumn<QString>("original");
    // Paths carrying an empty value, quotes, INI separators, a line break, characters beyond
    // Latin-1 and an escape followed by hex digits, all of which the notes must store and read
    // back exactly.
    QTest::newRow("never saved") << QString();
    QTest::newRow("plain") << QStringLiteral("/home/ann/trip.lumrp");
    QTest::newRow("quotes, commas and INI marks")
        << QStringLiteral("/home/ann/\"a\", b; c=d [e] \\f\\ #g/trip.lumrp");
    QTest::newRow("line break") << QStringLiteral("/tmp/two\nlines.lumrp");
    QTest::newRow("beyond Latin-1") << QStringLiteral("/home/\u00e9t\u00e9/\u6f22\U0001F600.lumrp");
    QTest::newRow("escape followed by hex digits") << QStringLiteral("/x/\u00e9abc0123.lumrp");
}

void TestSaveFailures::recoveryNotesKeepThePath()
{
    QFETCH(QString, original);
    ProjectContext context;
    Recovery recovery(&context);
    context.setCurrentFile(original);
    context.setProperty(QStringLiteral("GalleryName"), QStringLiteral("notes"));
    QVERIFY(recovery.writeNow());
    // originalPath reads the notes back and must return the path exactly, an empty one included.
    QCOMPARE(Recovery::originalPath(recovery.file()), original);
    struct stat info;
    QVERIFY(::stat(QFile::encodeName(recovery.folder()).constData(), &info) == 0);
    // The recovery folder is readable only by its owner.
    QCOMPARE(int(info.st_mode & 07777), 0700);
    recovery.remove();
}

void TestSaveFailures::recoveryOnFullDiskKeepsLastCopy()
{
    SmallDisk disk("400k");
    if (!disk.mounted())
        QSKIP(qPrintable(disk.reason()));
    // The data home points at the small disk only while Recovery is built and is then restored;
    // the next check shows the recovery path was fixed at construction.
    qputenv("XDG_DATA_HOME", QFile::encodeName(disk.path()));
    ProjectContext context;
    Recovery recovery(&context);
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path()));
    QVERIFY(recovery.file().startsWith(disk.path()));
    context.setCurrentFile(QStringLiteral("/home/ann/trip.lumrp"));
    context.setProperty(QStringLiteral("GalleryName"), QStringLiteral("first"));
    QVERIFY(recovery.writeNow());
    const QByteArray copy = contents(recovery.file());
    const QByteArray notes = contents(recovery.file() + QStringLiteral(".ini"));
    QVERIFY(copy.contains("first"));

    // Each round fills the disk, makes a change and expects the write to fail while the last copy,
    // its notes and the recorded path stay as they were.
    for (const int size : { 100, 40 * 1024 }) {
        QVERIFY(disk.fill());
        context.setProperty(QStringLiteral("GalleryDesc"), QString(size, QLatin1Char('d')));
        QVERIFY(!recovery.writeNow());
        QCOMPARE(contents(recovery.file()), copy);
        QCOMPARE(contents(recovery.file() + QStringLiteral(".ini")), notes);
        QCOMPARE(Recovery::originalPath(recovery.file()), QStringLiteral("/home/ann/trip.lumrp"));
        // Frees the disk so the next round starts from the same state.
        disk.empty();
    }
    recovery.remove();
}

QTEST_MAIN(TestSaveFailures)
#include "tst_savefailures.moc"
