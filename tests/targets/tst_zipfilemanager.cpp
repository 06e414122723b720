/*
 * Checks ZipFileManager by writing archives through it and reading them back with two outside
 * tools, Python's zipfile module and unzip, so an archive only passes when both accept it. init
 * gives every test and data row a fresh temporary folder, and the archive path lies in an "out"
 * folder below it that the target must create. Paths handed to the target begin with the archive's
 * own path, the rest becoming the entry name, and any path leading outside is refused with a
 * message. The tests check entry names and order, contents, permission bits and compression, error
 * messages after failures, and that an unfinished or failed run leaves any earlier archive
 * untouched.
 */
#include "support/filesizelimit.h"
#include "targets/zipfilemanager.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace Lumarail;

namespace {
const QString python = QStringLiteral("/usr/bin/python3");

struct Run
{
    // Stays -1, with empty output, when the process did not finish within 30 s or crashed, so
    // callers see a failure.
    int exitCode = -1;
    QString output;
};

Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // Merged channels put stderr into the output too, so complaints end up in the returned text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

// Entry names as the standard ZIP reader of another tool lists them, in archive order.
QStringList entryNames(const QString &archive)
{
    const Run listing = run(
        python, { QStringLiteral("-m"), QStringLiteral("zipfile"), QStringLiteral("-l"), archive });
    if (listing.exitCode != 0)
        return { QStringLiteral("<unreadable: %1>").arg(listing.output) };
    // Matches one listing row: the name, then date, time and size columns; the lazy group stops at
    // the whitespace before the date, so names holding spaces are kept whole.
    static const QRegularExpression row(
        QStringLiteral("^(.*?)\\s+\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\s+\\d+$"));
    QStringList names;
    const QStringList lines = listing.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first line is the listing's header.
    for (const QString &line : lines.mid(1))
        names << row.match(line).captured(1);
    return names;
}

// "name mode method" for each entry, the mode in octal with its file type bits.
QStringList details(const QString &archive)
{
    // external_attr >> 16 is the Unix mode, so a folder prints as 0o40755 (0o40000 marks a
    // directory) and a file as 0o100644; compress_type 0 means stored and 8 deflated.
    const Run listing = run(python,
        { QStringLiteral("-c"),
            QStringLiteral("import sys, zipfile\n"
                           "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                           "    print(i.filename, oct(i.external_attr >> 16), i.compress_type)"),
            archive });
    return listing.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QByteArray entryData(const QString &archive, const QString &name)
{
    QProcess process;
    // unzip -p writes the entry's bytes to stdout; only stdout is read, so messages on stderr
    // don't mix into the data.
    process.start(QStringLiteral("unzip"), { QStringLiteral("-p"), archive, name });
    process.waitForFinished(30000);
    return process.readAllStandardOutput();
}

// Both tools must accept the archive; returns their complaints if not.
QString archiveProblems(const QString &archive, bool empty = false)
{
    QString problems;
    const Run py = run(
        python, { QStringLiteral("-m"), QStringLiteral("zipfile"), QStringLiteral("-t"), archive });
    // The Python test counts as passing only when it exits with 0, prints "Done testing" and
    // mentions no corruption.
    if (py.exitCode != 0 || !py.output.contains(QLatin1String("Done testing"))
        || py.output.contains(QLatin1String("corrupted")))
        problems += py.output;
    // unzip calls an archive without entries a warning (exit code 1) but still reads it.
    const Run unzip = run(QStringLiteral("unzip"), { QStringLiteral("-t"), archive });
    // For an archive expected to be empty, the exit code is ignored and the warning text is
    // required instead.
    if (empty ? !unzip.output.contains(QLatin1String("zipfile is empty")) : unzip.exitCode != 0)
        problems += unzip.output;
    return problems;
}

bool write(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // Fails on a short write as well as on a failed open.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}
} // namespace

class TestZipFileManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void entries_data();
    void entries();
    void contentsAndPermissions();
    void refusesPathsOutside_data();
    void refusesPathsOutside();
    void unwritableArchive();
    void emptyArchive();
    void copyFolder();
    void validAfterFailures();
    void unfinishedKeepsPrevious();
    void fullDiskFails();

private:
    // Replaced in init, which drops the previous folder, so every test function and data row
    // starts out empty.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The archive sits one folder below the temporary folder, a folder that does not exist when a
    // test starts.
    QString archive() const { return m_dir->filePath(QStringLiteral("out/pack.zip")); }
};

void TestZipFileManager::initTestCase()
{
    if (!QFileInfo(python).isExecutable())
        QFAIL("python3 is needed to read the archives");
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        QFAIL("unzip is needed to read the archives (scripts/install-deps.sh --tests)");
}

void TestZipFileManager::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestZipFileManager::entries_data()
{
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("expected");

    // "+name" puts a file, "name" makes a folder; names are below the archive path.
    QTest::newRow("file in a folder")
        << QStringList { "+a/b.css" } << QStringList { "a/", "a/b.css" };
    // The two files share one "a/" entry.
    QTest::newRow("folder entry once")
        << QStringList { "+a/x.css", "+a/y.css" } << QStringList { "a/", "a/x.css", "a/y.css" };
    // Only the folder holding the file gets an entry: "a/b/" appears but "a/" does not.
    QTest::newRow("only the file's own folder")
        << QStringList { "+a/b/c.png" } << QStringList { "a/b/", "a/b/c.png" };
    // "a/" gets an entry because a file lies in it, and it comes before that file.
    QTest::newRow("parent that holds a file") << QStringList { "+a/x.css",
        "+a/b/c.png" } << QStringList { "a/", "a/x.css", "a/b/", "a/b/c.png" };
    // Making "a" twice, once with a trailing slash, still gives a single "a/" entry, and "a/b/" is
    // added when the file lands in it.
    QTest::newRow("parent made before")
        << QStringList { "a", "a/", "+a/b/c.png" } << QStringList { "a/", "a/b/", "a/b/c.png" };
    // An empty name makes the archive root itself, which yields no entry.
    QTest::newRow("file in the root")
        << QStringList { "", "+index.html" } << QStringList { "index.html" };
    // "." and ".." are folded inside the archive: a/./b/../c.css becomes a/c.css, and b gets no
    // entry.
    QTest::newRow("dot steps inside")
        << QStringList { "+a/./b/../c.css" } << QStringList { "a/", "a/c.css" };
}

void TestZipFileManager::entries()
{
    QFETCH(QStringList, calls);
    QFETCH(QStringList, expected);
    {
        // The run passes the archive path with a trailing "/"; its folder does not exist yet.
        ZipFileManager target(archive() + QLatin1Char('/'));
        for (const QString &call : calls) {
            // "+a/b.css" becomes archive() + "/a/b.css" and goes to putfile with the call text
            // itself as contents; unmarked names go to mkpath.
            const QString path = archive() + QLatin1Char('/')
                + QString(call).remove(0, call.startsWith(QLatin1Char('+')) ? 1 : 0);
            if (call.startsWith(QLatin1Char('+')))
                QVERIFY(target.putfile(path, call.toUtf8()));
            else
                QVERIFY(target.mkpath(path));
        }
        // No call may have left an error message behind.
        QCOMPARE(target.errorString(), QString());
        QVERIFY(target.finish());
    }
    QCOMPARE(archiveProblems(archive()), QString());
    QCOMPARE(entryNames(archive()), expected);
}

void TestZipFileManager::contentsAndPermissions()
{
    // Repeated text is worth deflating; the four binary bytes are expected to be stored as they
    // are.
    const QByteArray css = QByteArray("body { margin: 0 }\n").repeated(500);
    const QByteArray binary("\0\x01\x02\xff", 4);
    {
        ZipFileManager target(archive());
        QVERIFY(target.putfile(archive() + QStringLiteral("/engine/style.css"), css));
        QVERIFY(target.putfile(archive() + QStringLiteral("/engine/x.bin"), binary));
        QVERIFY(target.finish());
    }
    QCOMPARE(archiveProblems(archive()), QString());
    QCOMPARE(entryData(archive(), QStringLiteral("engine/style.css")), css);
    QCOMPARE(entryData(archive(), QStringLiteral("engine/x.bin")), binary);
    // Folders rwxr-xr-x stored, files rw-r--r--, text deflated since that pays.
    QCOMPARE(details(archive()),
        QStringList(
            { "engine/ 0o40755 0", "engine/style.css 0o100644 8", "engine/x.bin 0o100644 0" }));

    // Unpacked, the folder opens for everyone and the files are writable by the owner only.
    const QString unpacked = m_dir->filePath(QStringLiteral("unpacked"));
    QCOMPARE(run(QStringLiteral("unzip"),
                 { QStringLiteral("-q"), archive(), QStringLiteral("-d"), unpacked })
                 .exitCode,
        0);
    // The mask 0x7077 keeps Qt's owner, group and other bits and drops the current-user bits;
    // 0x7055 is rwxr-xr-x and 0x6044 is rw-r--r--.
    QCOMPARE(int(QFileInfo(unpacked + QStringLiteral("/engine")).permissions() & 0x7077), 0x7055);
    QCOMPARE(int(QFileInfo(unpacked + QStringLiteral("/engine/style.css")).permissions() & 0x7077),
        0x6044);
}

void TestZipFileManager::refusesPathsOutside_data()
{
    QTest::addColumn<QString>("path");

    // Rows are paths below the archive unless marked; "-other/evil.sh" becomes
    // ".../pack.zipother/evil.sh", which only shares the archive's name as a prefix.
    QTest::newRow("parent step") << "/../evil.sh";
    QTest::newRow("steps below a folder") << "/a/../../evil.sh";
    QTest::newRow("backslash steps") << "/a\\..\\..\\evil.sh";
    QTest::newRow("beside the archive") << "-other/evil.sh";
    QTest::newRow("elsewhere") << "!/tmp/evil.sh";
    QTest::newRow("relative steps") << "!../evil.sh";
    // Becomes the archive path itself, which mkpath accepts as the root, so the mkpath check below
    // skips this row.
    QTest::newRow("the archive itself") << "";
}

void TestZipFileManager::refusesPathsOutside()
{
    QFETCH(QString, path);
    // "!" stands for a path given as it is, "-" for one that continues the archive's name.
    if (path.startsWith(QLatin1Char('!')))
        path.remove(0, 1);
    else if (path.startsWith(QLatin1Char('-')))
        path = archive() + path.mid(1);
    else
        path = archive() + path;
    const QString source = m_dir->filePath(QStringLiteral("evil.sh"));
    // The source file exists, so the refusal of the file form of putfile can't come from a missing
    // file.
    QVERIFY(write(source, "rm -rf ~"));
    {
        ZipFileManager target(archive());
        QVERIFY(!target.putfile(path, QByteArray("rm -rf ~")));
        // The message names the refused path after a newline.
        QCOMPARE(target.errorString(), QStringLiteral("Path lies outside the archive\n") + path);
        QVERIFY(!target.putfile(path, source));
        QCOMPARE(target.errorString(), QStringLiteral("Path lies outside the archive\n") + path);
        if (!path.isEmpty() && path != archive()) {
            QVERIFY(!target.mkpath(path));
            QCOMPARE(
                target.errorString(), QStringLiteral("Path lies outside the archive\n") + path);
        }
        // Refusals don't spoil the run: a later good file still goes in and is the only entry.
        QVERIFY(target.putfile(archive() + QStringLiteral("/ok.txt"), QByteArray("ok")));
        QVERIFY(target.finish());
    }
    QCOMPARE(archiveProblems(archive()), QString());
    QCOMPARE(entryNames(archive()), QStringList { QStringLiteral("ok.txt") });
}

void TestZipFileManager::unwritableArchive()
{
    // A file stands where the archive's folder should be.
    const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
    QVERIFY(write(blocker, "x"));
    const QString archivePath = blocker + QStringLiteral("/pack.zip");
    const QString source = m_dir->filePath(QStringLiteral("a.txt"));
    QVERIFY(write(source, "a"));

    // mkpath of the archive path itself succeeds even though its folder can't be made; the failure
    // shows once something is written below it.
    ZipFileManager target(archivePath + QLatin1Char('/'));
    QVERIFY(target.mkpath(archivePath));
    QVERIFY(!target.mkpath(archivePath + QStringLiteral("/a")));
    QCOMPARE(
        target.errorString(), QStringLiteral("Can't create path: Not a directory\n") + archivePath);
    QVERIFY(!target.putfile(archivePath + QStringLiteral("/b.css"), QByteArray("b")));
    // The messages name the archive path rather than the entry, since the archive file is what
    // can't be created.
    QCOMPARE(
        target.errorString(), QStringLiteral("Can't create file: Not a directory\n") + archivePath);
    QVERIFY(!target.putfile(archivePath + QStringLiteral("/a/a.txt"), source));
    QCOMPARE(
        target.errorString(), QStringLiteral("Can't create file: Not a directory\n") + archivePath);
    // finish fails with the same message, and the blocking file is left as it was.
    QVERIFY(!target.finish());
    QCOMPARE(
        target.errorString(), QStringLiteral("Can't create file: Not a directory\n") + archivePath);
    QVERIFY(QFileInfo(blocker).isFile());
}

void TestZipFileManager::emptyArchive()
{
    // An older archive of the same name stays until the new one is finished, then is replaced.
    QVERIFY(QDir().mkpath(QFileInfo(archive()).path()));
    // An older file of 1000 bytes already holds the archive's name.
    QVERIFY(write(archive(), QByteArray(1000, 'z')));
    {
        ZipFileManager target(archive() + QLatin1Char('/'));
        // Creating the target leaves the old file alone.
        QCOMPARE(QFileInfo(archive()).size(), 1000);
        QVERIFY(target.finish());
    }
    QCOMPARE(archiveProblems(archive(), true), QString());
    QCOMPARE(entryNames(archive()), QStringList());
    // 22 bytes is a bare ZIP end-of-central-directory record, all that an archive without entries
    // holds.
    QCOMPARE(QFileInfo(archive()).size(), 22);
}

void TestZipFileManager::copyFolder()
{
    const QString source = m_dir->filePath(QStringLiteral("plugin"));
    QVERIFY(QDir().mkpath(source + QStringLiteral("/css/img")));
    QVERIFY(QDir().mkpath(source + QStringLiteral("/empty")));
    QVERIFY(write(source + QStringLiteral("/plugin.php"), "<?php"));
    QVERIFY(write(source + QStringLiteral("/.htaccess"), "deny"));
    QVERIFY(write(source + QStringLiteral("/css/img/a.png"), "png"));
    const QString lone = m_dir->filePath(QStringLiteral("lone"));
    QVERIFY(QDir().mkpath(lone));
    {
        ZipFileManager target(archive());
        // A folder source is copied with its whole tree, hidden files and empty folders included;
        // an empty source folder given with a trailing slash yields a single folder entry.
        QVERIFY(target.putfile(archive() + QStringLiteral("/plugin"), source));
        QVERIFY(target.putfile(archive() + QStringLiteral("/lone/"), lone));
        const QString missing = archive() + QStringLiteral("/x.js");
        // A missing source fails only this call, with the entry's path in the message; finish
        // still succeeds.
        QVERIFY(!target.putfile(missing, m_dir->filePath(QStringLiteral("missing.js"))));
        QCOMPARE(target.errorString(), QStringLiteral("Can't open file\n") + missing);
        QVERIFY(target.finish());
    }
    QCOMPARE(archiveProblems(archive()), QString());
    // "plugin/css/" gets no entry because it holds only a folder, the same rule as the "only the
    // file's own folder" row.
    QCOMPARE(entryNames(archive()),
        QStringList({ "plugin/", "plugin/.htaccess", "plugin/css/img/", "plugin/css/img/a.png",
            "plugin/empty/", "plugin/plugin.php", "lone/" }));
    QCOMPARE(entryData(archive(), QStringLiteral("plugin/plugin.php")), QByteArray("<?php"));
}

void TestZipFileManager::validAfterFailures()
{
    {
        ZipFileManager target(archive());
        QVERIFY(target.putfile(archive() + QStringLiteral("/a/one.css"), QByteArray("1")));
        // The refused path and the missing source leave no trace; the archive holds only what
        // succeeded.
        QVERIFY(!target.putfile(archive() + QStringLiteral("/../two.css"), QByteArray("2")));
        QVERIFY(!target.putfile(
            archive() + QStringLiteral("/a/three.css"), m_dir->filePath(QStringLiteral("none"))));
        QVERIFY(target.finish());
    }
    QCOMPARE(archiveProblems(archive()), QString());
    QCOMPARE(entryNames(archive()), QStringList({ "a/", "a/one.css" }));
}

void TestZipFileManager::unfinishedKeepsPrevious()
{
    // A run that fails or is cancelled destroys its target unfinished: the previous package
    // stays byte for byte and no partial archive is left beside it.
    QVERIFY(QDir().mkpath(QFileInfo(archive()).path()));
    const QByteArray previous("PK previous package");
    QVERIFY(write(archive(), previous));
    {
        ZipFileManager target(archive() + QLatin1Char('/'));
        // The target is destroyed without finish.
        QVERIFY(target.putfile(archive() + QStringLiteral("/a/one.css"), QByteArray(5000, 'x')));
    }
    QFile file(archive());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), previous);
    // Hidden files are listed too, so a partial archive whose name starts with a dot would also
    // show up.
    QCOMPARE(QDir(QFileInfo(archive()).path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("pack.zip") });
}

void TestZipFileManager::fullDiskFails()
{
    // Entries that do not reach the disk fail the call that wrote them (or the finish), never
    // pass for a complete package.
    QVERIFY(QDir().mkpath(QFileInfo(archive()).path()));
    const QByteArray previous("PK previous package");
    QVERIFY(write(archive(), previous));
    // 300 KiB of random bytes; the fixed seed 7 makes them the same in every run.
    QByteArray noise(300 * 1024, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char &byte : noise)
        byte = char(random.bounded(256)); // does not compress
    {
        ZipFileManager target(archive() + QLatin1Char('/'));
        bool ok;
        {
            // The limit lives only in this block, so the second finish below runs without it and
            // must still fail.
            FileSizeLimit limit(64 * 1024);
            ok = target.putfile(archive() + QStringLiteral("/big.bin"), noise);
            // finish runs only if putfile passed; a failure in either leaves ok false.
            ok = ok && target.finish();
        }
        QVERIFY(!ok);
        // The message carries the system's "File too large" text and names the archive.
        QCOMPARE(target.errorString(),
            QStringLiteral("Error writing to file: File too large\n") + archive());
        QVERIFY(!target.finish());
    }
    // The previous package is still there byte for byte, and no partial file is left beside it.
    QFile file(archive());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), previous);
    QCOMPARE(QDir(QFileInfo(archive()).path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("pack.zip") });
}

QTEST_GUILESS_MAIN(TestZipFileManager)
#include "tst_zipfilemanager.moc"
