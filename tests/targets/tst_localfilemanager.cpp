/*
 * Tests LocalFileManager, which writes byte arrays and copies files and folders to local paths.
 * The tests cover creating paths, writing data, copying with permission rules, copying a file onto
 * itself, keeping the old file when a write fails, and copying folder trees, including ones from
 * Qt resources. init runs before every test and gives it a fresh temporary folder, so no test sees
 * another's files. Failures are checked through errorString, which holds a message, a newline and
 * the path. The next failure replaces it, and a success leaves it as it was. Small helpers read
 * permission bits with stat and write files with an exact mode.
 */
#include "support/filesizelimit.h"
#include "targets/localfilemanager.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Lumarail;

namespace {
// Masks with 07777 to keep only the permission, setuid, setgid and sticky bits, dropping the file
// type. Returns -1 when stat fails, which matches no expected mode.
int mode(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// A missing or unreadable file gives "<missing>", so it compares unequal to any expected contents,
// including an empty array.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Returns false on a failed open or a short write. Applies chmod after closing, so the file's mode
// is exactly the one asked for and not whatever the umask left when the file was created.
bool write(const QString &path, const QByteArray &data, int permissions = 0644)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return false;
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), mode_t(permissions)) == 0;
}
} // namespace

class TestLocalFileManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void mkpath();
    void putData_data();
    void putData();
    void putDataErrors();
    void copyFile_data();
    void copyFile();
    void copyErrors();
    void copyOntoItself();
    void failedWritesKeepOldFile();
    void copyFolderTree();
    void copyResourceFolder();

private:
    // Held by pointer so that init can replace it before each test. Resetting the pointer deletes
    // the previous folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Builds a path inside the current test's folder. init must have run, or m_dir is null.
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void TestLocalFileManager::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestLocalFileManager::mkpath()
{
    LocalFileManager target;
    // All three missing levels must be created in one call.
    QVERIFY(target.mkpath(path(QStringLiteral("a/b/c"))));
    QVERIFY(QFileInfo(path(QStringLiteral("a/b/c"))).isDir());

    QVERIFY(write(path(QStringLiteral("file")), "x"));
    const QString below = path(QStringLiteral("file/sub"));
    // A regular file in the way makes mkpath fail, and the message holds the full path that was
    // asked for.
    QVERIFY(!target.mkpath(below));
    QCOMPARE(target.errorString(), QStringLiteral("Can't create path\n") + below);

    // Success leaves the last message in place.
    QVERIFY(target.mkpath(path(QStringLiteral("a/b"))));
    QCOMPARE(target.errorString(), QStringLiteral("Can't create path\n") + below);
}

void TestLocalFileManager::putData_data()
{
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<QByteArray>("data");

    // An empty "existing" value means no file is created first, so the write makes a new file.
    QTest::newRow("new file") << QByteArray() << QByteArray("body { color: red }\n");
    QTest::newRow("empty data") << QByteArray() << QByteArray();
    // 5000 old bytes replaced by 5: the result must hold only the new data, with none of the old
    // tail.
    QTest::newRow("longer file truncated") << QByteArray(5000, 'x') << QByteArray("short");
    // The explicit length 5 keeps the leading NUL byte that a C string would cut off. CR LF must
    // pass through unchanged.
    QTest::newRow("binary") << QByteArray("old") << QByteArray("\0\x01\xff\r\n", 5);
}

void TestLocalFileManager::putData()
{
    QFETCH(QByteArray, existing);
    QFETCH(QByteArray, data);
    const QString file = path(QStringLiteral("out.css"));
    if (!existing.isEmpty())
        QVERIFY(write(file, existing));
    LocalFileManager target;
    // With a QByteArray, putfile writes the data. With a QString path, the same name copies a file
    // or folder, as the later tests use it.
    QVERIFY(target.putfile(file, data));
    QCOMPARE(contents(file), data);
    // A fresh object that has only succeeded reports an empty errorString.
    QCOMPARE(target.errorString(), QString());
}

void TestLocalFileManager::putDataErrors()
{
    LocalFileManager target;
    const QString noFolder = path(QStringLiteral("missing/out.css"));
    // putfile does not create missing parent folders for data. The message carries the system
    // error text.
    QVERIFY(!target.putfile(noFolder, QByteArray("x")));
    QCOMPARE(target.errorString(),
        QStringLiteral("Can't create file: No such file or directory\n") + noFolder);

    // Writing onto a folder fails with the system's "Is a directory" text.
    QVERIFY(!target.putfile(m_dir->path(), QByteArray("x")));
    QCOMPARE(target.errorString(),
        QStringLiteral("Can't create file: Is a directory\n") + m_dir->path());

    // A full disk shows only when the written bytes leave the file's buffer; it must not pass
    // for success.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full");
    // /dev/full opens without trouble, but every write fails with ENOSPC, so the error only shows
    // when the written bytes leave the buffer.
    QVERIFY(!target.putfile(QStringLiteral("/dev/full"), QByteArray(100, 'x')));
    QCOMPARE(target.errorString(),
        QStringLiteral("Error writing to file: No space left on device\n/dev/full"));
}

// The rows show the rule. The owner can always read and write, execute bits are dropped, and group
// and others get read access only if the source had it. So 0777 becomes 0644 and 0640 stays 0640.
// A read-only 0444 source becomes 0644 even over an existing read-only file.
void TestLocalFileManager::copyFile_data()
{
    QTest::addColumn<int>("sourceMode");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<int>("expectedMode");

    // Never readable by more people than the source, never writable by others.
    QTest::newRow("private source") << 0600 << false << 0600;
    QTest::newRow("executable source") << 0777 << false << 0644;
    QTest::newRow("read-only source over an existing file") << 0444 << true << 0644;
    QTest::newRow("group-readable source") << 0640 << false << 0640;
}

void TestLocalFileManager::copyFile()
{
    QFETCH(int, sourceMode);
    QFETCH(bool, replace);
    QFETCH(int, expectedMode);
    const QString source = path(QStringLiteral("font.woff"));
    const QString destination = path(QStringLiteral("out.woff"));
    QVERIFY(write(source, QByteArray("wOFF\0data", 9), sourceMode));
    if (replace)
        QVERIFY(write(destination, QByteArray(100, 'o'), 0444));

    LocalFileManager target;
    QVERIFY(target.putfile(destination, source));
    QCOMPARE(contents(destination), QByteArray("wOFF\0data", 9));
    // Compared as octal text, so a failure prints values like 644 and 755 as chmod would.
    QCOMPARE(QString::number(mode(destination), 8), QString::number(expectedMode, 8));
}

void TestLocalFileManager::copyErrors()
{
    LocalFileManager target;
    const QString destination = path(QStringLiteral("out.woff"));
    QVERIFY(write(destination, "old"));
    const QString missing = path(QStringLiteral("missing.woff"));
    QVERIFY(!target.putfile(destination, missing));
    // A missing source leaves the existing destination untouched and is reported with its own
    // message.
    QCOMPARE(target.errorString(), QStringLiteral("File not exists\n") + missing);
    QCOMPARE(contents(destination), QByteArray("old")); // a failed copy keeps the old file

    const QString source = path(QStringLiteral("font.woff"));
    QVERIFY(write(source, "font"));
    const QString unreachable = path(QStringLiteral("missing/out.woff"));
    // A copy into a missing folder fails at the write step. The message names the destination, not
    // the source.
    QVERIFY(!target.putfile(unreachable, source));
    QCOMPARE(target.errorString(),
        QStringLiteral("Error writing to file: No such file or directory\n") + unreachable);

    // This copy succeeds, but the earlier message stays, as with mkpath.
    QVERIFY(target.putfile(destination, source));
    QCOMPARE(target.errorString(),
        QStringLiteral("Error writing to file: No such file or directory\n") + unreachable);
}

// Three spellings of one file are tried: the same path, a path through "sub/..", and a symbolic
// link. Each must succeed without emptying the file or changing its 0600 mode.
void TestLocalFileManager::copyOntoItself()
{
    // An earlier export's file picked again as the source: same file, by any path.
    const QString file = path(QStringLiteral("sound.mp3"));
    QVERIFY(write(file, "ID3 music", 0600));
    QVERIFY(QDir().mkpath(path(QStringLiteral("sub"))));
    LocalFileManager target;
    QVERIFY(target.putfile(file, file));
    QVERIFY(target.putfile(path(QStringLiteral("sub/../sound.mp3")), file));
    // QFile::link makes a symbolic link here, so the source reaches the file through another name.
    QVERIFY(QFile::link(file, path(QStringLiteral("link.mp3"))));
    QVERIFY(target.putfile(file, path(QStringLiteral("link.mp3"))));
    QCOMPARE(contents(file), QByteArray("ID3 music"));
    QCOMPARE(QString::number(mode(file), 8), QStringLiteral("600"));
}

void TestLocalFileManager::failedWritesKeepOldFile()
{
    // A disk that fills up during a copy or a write: the old destination stays whole and no
    // temporary file is left behind.
    const QString source = path(QStringLiteral("big.bin"));
    // 256 KiB, four times the 64 KiB size limit set below, so both the copy and the data write
    // must go over it.
    QVERIFY(write(source, QByteArray(256 * 1024, 'n')));
    const QString copy = path(QStringLiteral("copy.bin"));
    const QString page = path(QStringLiteral("page.html"));
    QVERIFY(write(copy, "old copy"));
    QVERIFY(write(page, "old page"));
    // Taken before the failing writes, so the comparison after them catches any temporary file
    // left in the folder.
    const QStringList before = QDir(m_dir->path()).entryList(QDir::Files);
    LocalFileManager target;
    {
        // The failing calls run inside this block, and the checks on old contents and leftover
        // files run after it ends.
        FileSizeLimit limit(64 * 1024);
        QVERIFY(!target.putfile(copy, source));
        QCOMPARE(
            target.errorString(), QStringLiteral("Error writing to file: File too large\n") + copy);
        // The data form of putfile must fail the same way as the copy: an error, and no partial
        // file in place of "old page".
        QVERIFY(!target.putfile(page, QByteArray(256 * 1024, 'p')));
        QCOMPARE(
            target.errorString(), QStringLiteral("Error writing to file: File too large\n") + page);
    }
    QCOMPARE(contents(copy), QByteArray("old copy"));
    QCOMPARE(contents(page), QByteArray("old page"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), before);
}

// Copies a folder whose destination parents "out/wp" do not exist yet. Hidden files, nested
// folders and an empty folder must all arrive.
void TestLocalFileManager::copyFolderTree()
{
    const QString source = path(QStringLiteral("plugin"));
    QVERIFY(QDir().mkpath(source + QStringLiteral("/css/img")));
    QVERIFY(QDir().mkpath(source + QStringLiteral("/empty")));
    QVERIFY(write(source + QStringLiteral("/plugin.php"), "<?php", 0600));
    QVERIFY(write(source + QStringLiteral("/.htaccess"), "deny"));
    QVERIFY(write(source + QStringLiteral("/css/img/a.png"), "png"));

    LocalFileManager target;
    const QString destination = path(QStringLiteral("out/wp/plugin"));
    QVERIFY(target.putfile(destination, source));
    QCOMPARE(contents(destination + QStringLiteral("/plugin.php")), QByteArray("<?php"));
    QCOMPARE(contents(destination + QStringLiteral("/.htaccess")), QByteArray("deny"));
    QCOMPARE(contents(destination + QStringLiteral("/css/img/a.png")), QByteArray("png"));
    QVERIFY(QFileInfo(destination + QStringLiteral("/empty")).isDir());
    // A private source stays private; the others are readable as their sources were.
    QCOMPARE(QString::number(mode(destination + QStringLiteral("/plugin.php")), 8),
        QStringLiteral("600"));
    QCOMPARE(QString::number(mode(destination + QStringLiteral("/.htaccess")), 8),
        QStringLiteral("644"));

    // A folder cannot be put where a file stands.
    const QString blocked = path(QStringLiteral("blocked"));
    QVERIFY(write(blocked, "file"));
    // A regular file in the way makes creating the destination folder fail, reported as for
    // mkpath.
    QVERIFY(!target.putfile(blocked + QStringLiteral("/plugin"), source));
    QCOMPARE(target.errorString(),
        QStringLiteral("Can't create path\n") + blocked + QStringLiteral("/plugin"));
}

// Copies a folder from the compiled-in resources twice. The second copy must be able to replace
// files written by the first, and each copy must end up 0644, not read-only.
void TestLocalFileManager::copyResourceFolder()
{
    // Compiled-in files are read-only; their copies must still be replaceable.
    const QString source = QStringLiteral(":/templates/effects");
    const QStringList names = QDir(source).entryList(QDir::Files);
    // The resource folder must hold files, or the loop below would check nothing.
    QVERIFY(!names.isEmpty());
    LocalFileManager target;
    const QString destination = path(QStringLiteral("effects"));
    QVERIFY(target.putfile(destination, source));
    QVERIFY(target.putfile(destination, source));
    for (const QString &name : names) {
        QFile original(source + QLatin1Char('/') + name);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(contents(destination + QLatin1Char('/') + name), original.readAll());
        QCOMPARE(
            QString::number(mode(destination + QLatin1Char('/') + name), 8), QStringLiteral("644"));
    }
}

QTEST_GUILESS_MAIN(TestLocalFileManager)
#include "tst_localfilemanager.moc"
