/*
 * Tests the upload path of the sharing service at two levels: a FacebookFileManager that sends
 * single files through a FaceBook client, and a whole GalleryExport published to that service. A
 * FakeShareService records every request and, when given a script, picks the JSON reply; the
 * checks then read query items, cookies and multipart form fields back out of the recorded
 * requests. initTestCase clears settings and the process-wide service address and writes the red
 * picture that both export cases import, so those cases rely on it having run. The export case
 * that sets the process-wide address puts an empty URL back afterwards, and
 * exportWithoutServiceSaysSo depends on no address being set.
 */
#include "core/gallery.h"
#include "core/imageimport.h"
#include "core/imagelistmodel.h"
#include "export/galleryexport.h"
#include "net/facebook.h"
#include "support/fakeshareservice.h"
#include "targets/facebookfilemanager.h"
#include "targets/standardtargets.h"

#include <QImage>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Lumarail;

using Request = FakeShareService::Request;

namespace {

// The value of one form field of a multipart upload.
QByteArray field(const Request &request, const QByteArray &name)
{
    // Finds the part whose headers carry name="..." and returns the bytes between the blank line
    // that ends those headers and the next CRLF followed by boundary dashes. For a body holding
    // name="filename"\r\n\r\na/b/ok.css\r\n--X, this gives a/b/ok.css. A name that does not occur
    // gives an empty array.
    const QByteArray marker = "name=\"" + name + "\"";
    const int at = request.body.indexOf(marker);
    if (at < 0)
        return QByteArray();
    // The +4 skips the CRLF CRLF pair itself, so the value starts at its first byte.
    const int start = request.body.indexOf("\r\n\r\n", at) + 4;
    const int end = request.body.indexOf("\r\n--", start);
    return request.body.mid(start, end - start);
}

} // namespace

class TestShareExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void target();
    void exportUploadsTheSliderLayout();
    void exportWithoutServiceSaysSo();

private:
    // Holds red.png and local.js for all cases; the folder goes away with the test object.
    QTemporaryDir m_dir;
};

void TestShareExport::initTestCase()
{
    // Test mode moves the standard locations to test folders, so the clear() that follows works
    // there and not on the user's own settings.
    QStandardPaths::setTestModeEnabled(true);
    QSettings().clear();
    QVERIFY(m_dir.isValid());
    // Both the environment variable and the process-wide address are emptied, so no outside
    // configuration reaches the cases below.
    qunsetenv("LUMARAIL_SHARE_SERVICE");
    FaceBook::setServiceForProcess(QUrl());
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(m_dir.filePath(QStringLiteral("red.png"))));
}

void TestShareExport::target()
{
    FakeShareService service;
    // Only a body that mentions broken.css gets an error text; every other upload gets an empty
    // error, which putfile takes as success.
    service.script = [](const Request &request) {
        if (request.body.contains("broken.css"))
            return FakeShareService::json("{\"error\":\"disk full\"}");
        return FakeShareService::json("{\"error\":\"\"}");
    };
    FaceBook client(QStringLiteral("t"), service.url());
    // The 77 given here comes back as the param query item of each upload, as checked below.
    FacebookFileManager target(&client, 77);

    // The service has no folders: nothing is sent for them.
    QVERIFY(target.mkpath(QStringLiteral("a/b")));
    QVERIFY(service.requests.isEmpty());

    QVERIFY(target.putfile(QStringLiteral("a/b/ok.css"), QByteArray("p{}")));
    QCOMPARE(service.requests.size(), 1);
    QCOMPARE(service.requests.last().query(QStringLiteral("param")), QStringLiteral("77"));
    QCOMPARE(field(service.requests.last(), "filename"), QByteArray("a/b/ok.css"));

    QVERIFY(!target.putfile(QStringLiteral("a/broken.css"), QByteArray("p{}")));
    // The error text is the service's message, a line feed, then the target path.
    QCOMPARE(target.errorString(), QStringLiteral("disk full\na/broken.css"));

    const QString local = m_dir.filePath(QStringLiteral("local.js"));
    QFile file(local);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("var x;");
    file.close();
    // This overload reads the local file and uploads its bytes as the "uploaded" field.
    QVERIFY(target.putfile(QStringLiteral("x/local.js"), local));
    QCOMPARE(field(service.requests.last(), "uploaded"), QByteArray("var x;"));

    const int before = service.requests.size();
    // A local file that cannot be opened fails before anything is sent, so the request count stays
    // where it was.
    QVERIFY(!target.putfile(QStringLiteral("x/missing.js"), m_dir.filePath(QStringLiteral("no"))));
    QCOMPARE(target.errorString(), QStringLiteral("Can't open file\nx/missing.js"));
    QCOMPARE(service.requests.size(), before);
}

// The service receives the slider's own layout, never the user's local folder names.
void TestShareExport::exportUploadsTheSliderLayout()
{
    FakeShareService service;
    // The export builds its own client from the process-wide address, so the fake service has to
    // be set there.
    FaceBook::setServiceForProcess(service.url());
    const QString picture = m_dir.filePath(QStringLiteral("red.png"));

    Gallery gallery;
    gallery.reset();
    ImageImport::addPictures(gallery.images(), { picture });
    gallery.setProperty(QStringLiteral("PublishType"), QStringLiteral("facebook"));
    // A local-looking folder; the checks below require that no uploaded name starts with '/' or
    // contains "somebody".
    gallery.setProperty(QStringLiteral("PublishPath"), QStringLiteral("/home/somebody/private"));
    gallery.setProperty(QStringLiteral("ShowTooltips"), true);

    GalleryExport run(StandardTargets::instance());
    // The token and the 31 come back as the "token" cookie and the param query item of every
    // recorded request.
    run.publishFacebook(nullptr, QStringLiteral("tok"), 31);
    QVERIFY2(run.exportNow(&gallery), qPrintable(run.errorString()));
    FaceBook::setServiceForProcess(QUrl());

    QStringList names;
    for (const Request &request : qAsConst(service.requests)) {
        QCOMPARE(request.query(QStringLiteral("call")), QStringLiteral("upload"));
        QCOMPARE(request.query(QStringLiteral("param")), QStringLiteral("31"));
        QCOMPARE(request.cookie("token"), QByteArray("tok"));
        names << QString::fromUtf8(field(request, "filename"));
    }
    // The export stores the name of its page in PublishIndex, and that name must be among the
    // uploaded files.
    const QString page = gallery.getProperty(QStringLiteral("PublishIndex")).toString();
    QVERIFY2(names.contains(page), qPrintable(names.join(QLatin1Char(' '))));
    for (const QString &name : qAsConst(names)) {
        QVERIFY2(!name.startsWith(QLatin1Char('/')) && !name.contains(QLatin1String("somebody")),
            qPrintable(name));
        QVERIFY2(
            !name.startsWith(QLatin1String("iframe-")) && !name.startsWith(QLatin1String("howto-")),
            qPrintable(name));
    }
    // One slide: its picture, plus the smaller, double and WebP copies beside it.
    QVERIFY(!names.filter(QStringLiteral("lumr_images")).isEmpty());
    // ShowTooltips was switched on above, so a tooltips file must have been uploaded.
    QVERIFY(!names.filter(QStringLiteral("lumr_tooltips")).isEmpty());
    for (const QString &name : names.filter(QStringLiteral("lumr_images")))
        QVERIFY2(!name.contains(QLatin1String("/../")), qPrintable(name));
}

void TestShareExport::exportWithoutServiceSaysSo()
{
    Gallery gallery;
    gallery.reset();
    ImageImport::addPictures(gallery.images(), { m_dir.filePath(QStringLiteral("red.png")) });
    gallery.setProperty(QStringLiteral("PublishType"), QStringLiteral("facebook"));
    GalleryExport run(StandardTargets::instance());
    run.publishFacebook(nullptr, QStringLiteral("tok"), 31);
    // With no address configured the export fails, and its error text is exactly what checkService
    // gives for an empty URL.
    QVERIFY(!run.exportNow(&gallery));
    QCOMPARE(run.errorString(), FaceBook::checkService(QUrl()));
    QVERIFY(run.errorString().contains(QLatin1String("No sharing service is configured")));
}

QTEST_MAIN(TestShareExport)
#include "tst_shareexport.moc"
