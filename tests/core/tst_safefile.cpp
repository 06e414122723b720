/*
 * Exercises SafeFile and writeFileSafely, which write a file so that the old contents survive
 * until a commit replaces them. The anonymous-namespace helpers read, write and chmod files with
 * plain QFile and POSIX calls and report lstat modes, so the checks see the destination itself
 * rather than what a link points to. SmallDisk supplies a tiny filesystem that can be filled to
 * force ENOSPC, and the tests using it skip when it cannot be mounted. The cases cover full disks,
 * links at the destination, permission bits, refusals, device nodes, abandoned writes and reading
 * back through the open file.
 */
#include "core/safefile.h"
#include "support/smalldisk.h"

#include <QtTest>

#include <sys/stat.h>

using namespace Lumarail;

namespace {

// Returns the marker <missing> when the file cannot be opened, so a comparison with expected bytes
// fails visibly instead of matching an empty file.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Sets the mode with chmod after writing, so the umask has no effect on it; returns false on a
// failed open, a short write or a failed chmod.
bool put(const QString &path, const QByteArray &bytes, int mode = 0644)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

// Uses lstat so a symbolic link reports its own type and mode, and gives -1 when nothing exists at
// the path. The whole st_mode is returned, type bits included, so callers mask it with 0777 or
// 07777 or test it with S_ISREG or S_ISCHR.
int modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode) : -1;
}

// Bytes cycle through 61 values starting at seed, so contents made with different seeds differ and
// a misplaced chunk changes the result.
QByteArray pattern(int size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i % 61);
    return bytes;
}

} // namespace

class TestSafeFile : public QObject
{
    Q_OBJECT

private slots:
    void fullDiskKeepsOldFile_data();
    void fullDiskKeepsOldFile();
    void replaces_data();
    void replaces();
    void modes();
    void refusals();
    void devicesInPlace();
    void uncommittedLeavesOldFile();
    void readsBackWhatItWrote();
};

void TestSafeFile::fullDiskKeepsOldFile_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("chunk"); // 0: one write
    // Buffered writers lose the failure of their last flush, which holds everything up to their
    // buffer's size (16 KiB for Qt's files); larger files fail in a write.
    QTest::newRow("100 bytes") << 100 << 0;
    // These two rows sit one byte either side of the 16 KiB buffer, so both the last-flush path
    // and the failing-write path are covered.
    QTest::newRow("just under 16 KiB") << 16 * 1024 - 1 << 0;
    QTest::newRow("just over 16 KiB") << 16 * 1024 + 1 << 0;
    // Many writes, each smaller than the buffer, reach the full disk partway through the sequence.
    QTest::newRow("100 KiB in 1000-byte pieces") << 100 * 1024 << 1000;
}

void TestSafeFile::fullDiskKeepsOldFile()
{
    QFETCH(int, size);
    QFETCH(int, chunk);
    SmallDisk disk;
    if (!disk.mounted())
        QSKIP(qPrintable(disk.reason()));
    const QString path = disk.filePath(QStringLiteral("page.html"));
    const QByteArray old = pattern(5000, 'a');
    QVERIFY(put(path, old, 0640));
    // The old file is written before the disk is filled, so its 5000 bytes are already on disk
    // when no space remains.
    QVERIFY(disk.fill());

    const QByteArray bytes = pattern(size, 'A');
    SafeFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    bool written = true;
    // A chunk of 0 means one write of the whole size, because both the step and the piece length
    // fall back to size.
    for (int at = 0; at < size; at += chunk ? chunk : size) {
        const QByteArray piece = bytes.mid(at, chunk ? chunk : size);
        // The write comes before the AND, so every piece is still attempted after one fails, and
        // one short write keeps the flag false.
        written = file.write(piece) == piece.size() && written;
    }
    QVERIFY(!written);
    // The commit must refuse after a failed write, and the error must carry both the ENOSPC text
    // and the code.
    QVERIFY(!file.commit());
    QCOMPARE(file.errorString(), QStringLiteral("No space left on device"));
    QCOMPARE(file.errorCode(), ENOSPC);
    // The old bytes, the old 0640 mode and a directory holding only page.html together show that
    // nothing was replaced and no temporary file was left behind.
    QCOMPARE(contents(path), old);
    QCOMPARE(modeOf(path) & 0777, 0640);
    QCOMPARE(disk.entries(), QStringList { QStringLiteral("page.html") });

    // With room again the same write replaces the file whole, keeping its mode.
    disk.empty();
    QString reason;
    // The reason out-parameter receives the error text, which is printed if this write fails.
    QVERIFY2(writeFileSafely(path, bytes, &reason), qPrintable(reason));
    QCOMPARE(contents(path), bytes);
    QCOMPARE(modeOf(path) & 0777, 0640);
    QCOMPARE(disk.entries(), QStringList { QStringLiteral("page.html") });
}

void TestSafeFile::replaces_data()
{
    QTest::addColumn<QString>("existing"); // what stands at the destination
    // Each row names what is placed at the destination before the write; the strings are matched
    // below.
    QTest::newRow("nothing") << "none";
    QTest::newRow("longer file") << "file";
    QTest::newRow("link to a file outside") << "link";
    QTest::newRow("dangling link") << "dangling";
    QTest::newRow("hard link") << "hardlink";
}

void TestSafeFile::replaces()
{
    QFETCH(QString, existing);
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString path = dir.filePath(QStringLiteral("style.css"));
    // The victim sits in a second temporary directory, so a write that followed a link would
    // change a file outside dir.
    const QString victim = outside.filePath(QStringLiteral("victim.txt"));
    const QByteArray victimBytes("precious data that is not ours\n");
    QVERIFY(put(victim, victimBytes));
    if (existing == QLatin1String("file"))
        QVERIFY(put(path, QByteArray(10000, 'o')));
    else if (existing == QLatin1String("link"))
        QVERIFY(QFile::link(victim, path));
    else if (existing == QLatin1String("dangling"))
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("nothing")), path));
    else if (existing == QLatin1String("hardlink"))
        QVERIFY(::link(QFile::encodeName(victim).constData(), QFile::encodeName(path).constData())
            == 0);

    QString reason;
    QVERIFY2(writeFileSafely(path, "body { color: red }\n", &reason), qPrintable(reason));
    QCOMPARE(contents(path), QByteArray("body { color: red }\n"));
    // The destination is now a file of its own; nothing it pointed to changed.
    QVERIFY(S_ISREG(modeOf(path)));
    QCOMPARE(contents(victim), victimBytes);
    // Listing hidden entries in both directories catches any leftover temporary file.
    QCOMPARE(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("victim.txt") });
    // QDir::System also lists special entries such as dangling links, so a link left at the path
    // would show up here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
        QStringList { QStringLiteral("style.css") });
}

void TestSafeFile::modes()
{
    QTemporaryDir dir;
    // umask returns the previous mask, which is restored below so later tests run with the
    // process's own mask.
    const mode_t mask = ::umask(022);
    // A new file gets the mode asked for, filtered by the umask.
    const QString fresh = dir.filePath(QStringLiteral("fresh.lumrp"));
    // The mode 0666 filtered by umask 022 gives 0644.
    QVERIFY(writeFileSafely(fresh, "x", nullptr, 0666));
    QCOMPARE(modeOf(fresh) & 07777, 0644);
    const QString secret = dir.filePath(QStringLiteral("secret"));
    // Without a mode argument a new file comes out as 0600, which the umask 022 leaves unchanged.
    QVERIFY(writeFileSafely(secret, "x"));
    QCOMPARE(modeOf(secret) & 07777, 0600);
    ::umask(mask);

    // A replaced file keeps its own mode (without set-id bits) unless one is fixed.
    const QString kept = dir.filePath(QStringLiteral("kept"));
    // 04751 includes the set-user-ID bit; after the replacement only 0751 remains.
    QVERIFY(put(kept, "old", 04751));
    QVERIFY(writeFileSafely(kept, "new", nullptr, 0666));
    QCOMPARE(modeOf(kept) & 07777, 0751);
    SafeFile fixed(kept);
    // An explicit setPermissions, made here before open, overrides the mode the old file had.
    fixed.setPermissions(0604);
    QVERIFY(fixed.open(QIODevice::WriteOnly));
    QCOMPARE(fixed.write("newer"), 5);
    QVERIFY(fixed.commit());
    QCOMPARE(modeOf(kept) & 07777, 0604);
    QCOMPARE(contents(kept), QByteArray("newer"));
}

void TestSafeFile::refusals()
{
    QTemporaryDir dir;
    QString reason;
    // A directory cannot be replaced, and the reason is the system's error text for it.
    QVERIFY(!writeFileSafely(dir.path(), "x", &reason));
    QCOMPARE(reason, QStringLiteral("Is a directory"));
    QVERIFY(!writeFileSafely(dir.filePath(QStringLiteral("missing/a.css")), "x", &reason));
    QCOMPARE(reason, QStringLiteral("No such file or directory"));
    // An empty path is refused with the same text as a path whose parent directory does not exist.
    QVERIFY(!writeFileSafely(QString(), "x", &reason));
    QCOMPARE(reason, QStringLiteral("No such file or directory"));
    SafeFile readOnly(dir.filePath(QStringLiteral("r")));
    // Opening read-only fails with a message, the commit that follows fails too, and no file is
    // created at the path.
    QVERIFY(!readOnly.open(QIODevice::ReadOnly));
    QVERIFY(!readOnly.errorString().isEmpty());
    QVERIFY(!readOnly.commit());
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("r"))));
}

void TestSafeFile::devicesInPlace()
{
    // A device is written in place: renaming over it would remove the device.
    if (!QFileInfo::exists(QStringLiteral("/dev/null")) || !QFileInfo::exists("/dev/full"))
        QSKIP("no /dev/null or /dev/full");
    QString reason;
    QVERIFY2(writeFileSafely(QStringLiteral("/dev/null"), QByteArray(100000, 'x'), &reason),
        qPrintable(reason));
    // S_ISCHR confirms /dev/null is still a character device and not a regular file renamed over
    // it.
    QVERIFY(S_ISCHR(modeOf(QStringLiteral("/dev/null"))));
    // Every write to /dev/full fails with ENOSPC, and that failure must reach the caller's reason.
    QVERIFY(!writeFileSafely(QStringLiteral("/dev/full"), "x", &reason));
    QCOMPARE(reason, QStringLiteral("No space left on device"));
    QVERIFY(S_ISCHR(modeOf(QStringLiteral("/dev/full"))));
}

void TestSafeFile::uncommittedLeavesOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("project.lumrp"));
    QVERIFY(put(path, "old"));
    {
        SafeFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("new, but given up"), 17);
        file.close(); // closing is no commit
    }
    {
        SafeFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("new, but cancelled"), 18);
        // Once writing is cancelled, commit returns false and the old file stays.
        file.cancelWriting();
        QVERIFY(!file.commit());
    }
    QCOMPARE(contents(path), QByteArray("old"));
    // Neither abandoned write leaves a temporary file behind in the directory.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("project.lumrp") });
}

void TestSafeFile::readsBackWhatItWrote()
{
    // Writers that patch what they wrote (an archive's directory) read and seek in the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pack.zip"));
    SafeFile file(path);
    // ReadWrite lets the test read back bytes that are written but not yet committed.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QCOMPARE(file.write("0123456789"), 10);
    QVERIFY(file.seek(2));
    QCOMPARE(file.read(3), QByteArray("234"));
    QVERIFY(file.seek(4));
    // Writing at offset 4 overwrites in place, so the size stays 10; seeking to 10 and writing
    // then appends.
    QCOMPARE(file.write("ab"), 2);
    QCOMPARE(file.size(), 10);
    QVERIFY(file.seek(10));
    QCOMPARE(file.write("!"), 1);
    QVERIFY(file.commit());
    // Traced: 0123456789, with ab written over 45, gives 0123ab6789, and the appended ! makes
    // 0123ab6789!.
    QCOMPARE(contents(path), QByteArray("0123ab6789!"));
}

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
