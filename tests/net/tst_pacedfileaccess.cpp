/*
 * Tests PacedFileAccess, whose get() answers file and qrc addresses with PacedFileReply objects
 * that deliver their content on a later turn of the event loop, and passes other addresses and
 * operations to the ordinary network path. Each test writes its files into a fresh temporary
 * folder, requests them, and watches the reply with QSignalSpy or direct connections while the
 * event loop runs. The checks cover content, the length header and reading in pieces, the error
 * code for each kind of failure, how slow deliveries are spread over separate turns, and replies
 * that are aborted or deleted before delivery.
 */
#include "net/pacedfileaccess.h"

#include <QDir>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using namespace Lumarail;

class TestPacedFileAccess : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void servesLocalFiles_data();
    void servesLocalFiles();
    void failuresAreReported_data();
    void failuresAreReported();
    void slowFilesTakeATurnOfTheirOwn();
    void abortedAndDeletedRepliesAreSkipped();
    void otherAddressesGoToTheNetwork();

private:
    QString write(const QString &name, const QByteArray &content);
    // Replaced by init() before every test function and every data row, so each run starts with an
    // empty folder; the previous one is removed when its QTemporaryDir is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPacedFileAccess::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Returns the full path of the new file, or an empty string if it could not be opened or fully
// written; every caller checks for the empty string.
QString TestPacedFileAccess::write(const QString &name, const QByteArray &content)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

void TestPacedFileAccess::servesLocalFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("page") << "page.html" << QByteArray("<!DOCTYPE html><p>Hello</p>");
    QTest::newRow("empty") << "empty.css" << QByteArray();
    // 300000 bytes, so the reply has to be read in several 64 KiB pieces below; the formula gives
    // a varied, reproducible pattern.
    QByteArray binary(300000, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 7 + i / 251);
    QTest::newRow("binary, larger than a read buffer") << "picture.jpg" << binary;
    // Space, '#' and '%' must survive QUrl::fromLocalFile and the way back to a file name, or the
    // file is not found.
    QTest::newRow("name to be escaped") << "a b#c%.svg" << QByteArray("<svg/>");
    // An empty name makes the row use the qrc resource instead of a written file, so the expected
    // content must match that resource's text.
    QTest::newRow("resource") << QString() << QByteArray("qrc text\n");
}

void TestPacedFileAccess::servesLocalFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QUrl url(QStringLiteral("qrc:/paced/resource.txt"));
    if (!name.isEmpty()) {
        const QString path = write(name, content);
        QVERIFY(!path.isEmpty());
        url = QUrl::fromLocalFile(path);
    }
    PacedFileAccess access;
    // The test owns the reply, so it is deleted at the end of the row even when a check fails.
    std::unique_ptr<QNetworkReply> reply(access.get(QNetworkRequest(url)));
    QVERIFY(reply);
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QSignalSpy metaData(reply.get(), &QNetworkReply::metaDataChanged);
    // Nothing is read on the request: the file comes on a later turn of the event loop.
    QVERIFY(!reply->isFinished());
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.count(), 1);
    // Exactly one finished and one metaDataChanged per reply, the empty file included.
    QCOMPARE(metaData.count(), 1);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(),
        qlonglong(content.size()));
    QCOMPARE(reply->bytesAvailable(), qint64(content.size()));
    // The web engine also asks for nothing, into no buffer.
    QCOMPARE(reply->read(nullptr, 0), qint64(0));
    // Read in pieces, as the web engine does.
    QByteArray read;
    // For the 300000-byte row this takes five reads: four of 65536 bytes (262144 in all) and one
    // of 37856.
    while (reply->bytesAvailable() > 0)
        read += reply->read(65536);
    QCOMPARE(read, content);
    // Past the end, read gives an empty array.
    QCOMPARE(reply->read(10), QByteArray());
}

void TestPacedFileAccess::failuresAreReported_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    QTest::newRow("missing file") << "missing" << int(QNetworkReply::ContentNotFoundError);
    QTest::newRow("folder") << "folder" << int(QNetworkReply::ContentOperationNotPermittedError);
    QTest::newRow("unreadable file") << "unreadable" << int(QNetworkReply::ContentAccessDenied);
    QTest::newRow("missing resource") << "resource" << int(QNetworkReply::ContentNotFoundError);
}

void TestPacedFileAccess::failuresAreReported()
{
    QFETCH(QString, kind);
    QFETCH(int, error);
    QUrl url;
    if (kind == QLatin1String("missing")) {
        url = QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("nothing.html")));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
        url = QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("sub")));
    } else if (kind == QLatin1String("unreadable")) {
        const QString path = write(QStringLiteral("secret.css"), "body {}");
        // Leaving only the owner's write permission should make reading fail; the probe below
        // skips the row where this user can read the file anyway.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        if (QFile(path).open(QIODevice::ReadOnly))
            QSKIP("Permissions do not keep this user from reading (running as root?)");
        url = QUrl::fromLocalFile(path);
    } else {
        // A qrc path absent from the compiled resources.
        url = QUrl(QStringLiteral("qrc:/paced/none.txt"));
    }
    PacedFileAccess access;
    std::unique_ptr<QNetworkReply> reply(access.get(QNetworkRequest(url)));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QSignalSpy failed(reply.get(), &QNetworkReply::errorOccurred);
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(int(reply->error()), error);
    QVERIFY(!reply->errorString().isEmpty());
    // A failed reply carries no body.
    QCOMPARE(reply->readAll(), QByteArray());
}

void TestPacedFileAccess::slowFilesTakeATurnOfTheirOwn()
{
#if defined(__SANITIZE_ADDRESS__)
    // With ASan every callback can take longer than SlowFile, so the turn pattern checked below
    // would not hold; GCC defines __SANITIZE_ADDRESS__, Clang answers through __has_feature.
    QSKIP("turns are measured in milliseconds; the sanitizers make every file slow");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    QSKIP("turns are measured in milliseconds; the sanitizers make every file slow");
#endif
#endif
    PacedFileAccess access;
    std::vector<std::unique_ptr<QNetworkReply>> replies;
    QStringList order;
    // The first file takes its reader a while, as a page does the web engine; the others are
    // handled at once, as pictures are.
    const QStringList names = { "page.html", "style.css", "a.jpg", "b.jpg" };
    for (const QString &name : names) {
        const QString path = write(name, name.toUtf8());
        QVERIFY(!path.isEmpty());
        replies.emplace_back(access.get(QNetworkRequest(QUrl::fromLocalFile(path))));
        // Sleeping twice SlowFile inside the finished handler makes the .html and .css deliveries
        // slow for the reader.
        const bool slow
            = name.endsWith(QLatin1String(".html")) || name.endsWith(QLatin1String(".css"));
        connect(replies.back().get(), &QNetworkReply::finished, this, [&order, name, slow] {
            order.append(name);
            if (slow)
                QThread::msleep(2 * PacedFileAccess::SlowFile);
        });
    }
    QList<QStringList> turns;
    // Each pass is one turn: processEvents runs whatever is ready, and the names finished during
    // it are stored as one group; the 1000-turn cap ends the loop if deliveries stop.
    for (int turn = 0; turn < 1000 && order.size() < names.size(); ++turn) {
        const int before = order.size();
        QCoreApplication::processEvents();
        if (order.size() > before)
            turns.append(order.mid(before));
        QThread::msleep(1);
    }
    QCOMPARE(order, names);
    // The window's own events and timers come between a slow file and the next one.
    QCOMPARE(turns.value(0), QStringList({ "page.html" }));
    QCOMPARE(turns.value(1), QStringList({ "style.css" }));
    // Three turns in all: the page alone, the style sheet alone, then both pictures together.
    QCOMPARE(turns.size(), 3);
}

void TestPacedFileAccess::abortedAndDeletedRepliesAreSkipped()
{
    PacedFileAccess access;
    const QString path = write(QStringLiteral("style.css"), "p {}");
    QNetworkReply *deleted = access.get(QNetworkRequest(QUrl::fromLocalFile(path)));
    std::unique_ptr<QNetworkReply> aborted(access.get(QNetworkRequest(QUrl::fromLocalFile(path))));
    std::unique_ptr<QNetworkReply> kept(access.get(QNetworkRequest(QUrl::fromLocalFile(path))));
    // Deleted before its turn comes, so delivery has to pass over it.
    delete deleted;
    QSignalSpy abortedFinished(aborted.get(), &QNetworkReply::finished);
    aborted->abort();
    // abort() emits finished inside the call, with OperationCanceledError.
    QCOMPARE(abortedFinished.count(), 1);
    QCOMPARE(aborted->error(), QNetworkReply::OperationCanceledError);
    QSignalSpy keptFinished(kept.get(), &QNetworkReply::finished);
    QVERIFY(keptFinished.wait(5000));
    QCOMPARE(kept->readAll(), QByteArray("p {}"));
    // The aborted reply is not delivered after all.
    QCoreApplication::processEvents();
    // A further pass of the event loop must not deliver the aborted reply a second time.
    QCOMPARE(abortedFinished.count(), 1);
    QCOMPARE(aborted->readAll(), QByteArray());
}

void TestPacedFileAccess::otherAddressesGoToTheNetwork()
{
    PacedFileAccess access;
    // Nothing is expected to listen on port 1 of the loopback, so this fails through the ordinary
    // network path; only the reply's class and a non-NoError result are checked.
    std::unique_ptr<QNetworkReply> reply(
        access.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:1/page.html")))));
    QVERIFY(!qobject_cast<PacedFileReply *>(reply.get()));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    QVERIFY(reply->error() != QNetworkReply::NoError);
    // Writing to a local address is not served either.
    const QString path = write(QStringLiteral("target.txt"), "old");
    std::unique_ptr<QNetworkReply> put(
        access.put(QNetworkRequest(QUrl::fromLocalFile(path)), QByteArray("new")));
    QVERIFY(!qobject_cast<PacedFileReply *>(put.get()));
}

QTEST_GUILESS_MAIN(TestPacedFileAccess)
#include "tst_pacedfileaccess.moc"
