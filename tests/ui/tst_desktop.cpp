/*
 * Checks that the desktop helpers pass URLs on to QDesktopServices. Each test registers a
 * UrlCatcher as the handler for one scheme, so the URLs it receives are recorded and no browser or
 * file viewer is launched. The test then calls the helper, removes the handler, and checks the
 * recorded URLs.
 */
#include "core/utils.h"
#include "ui/desktop.h"

#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Lumarail;

// Receives URLs that the code under test hands to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // The URLs in the order the handler received them.
    QList<QUrl> urls;
public slots:
    // setUrlHandler names this slot by string, so it must stay a slot with exactly this name and
    // signature.
    void open(const QUrl &url) { urls.append(url); }
};

class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
    void openUrlFile();
    void openFile();
};

void TestDesktop::openUrlFile()
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    Lumarail::openUrlFile(getResourcesPath() + QStringLiteral("/help.url"));
    QTemporaryDir dir;
    const QString shortcut = dir.filePath(QStringLiteral("x.url"));
    QFile f(shortcut);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A shortcut in the InternetShortcut layout whose URL carries the %ver% placeholder; the check
    // below expects it to be replaced, giving v=2.1.
    f.write("[InternetShortcut]\nURL=https://example.org/?v=%ver%\n");
    f.close();
    Lumarail::openUrlFile(shortcut);
    // The file does not exist, so the count must stay at two: the bundled help.url and x.url.
    Lumarail::openUrlFile(dir.filePath(QStringLiteral("missing.url"))); // nothing opened
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    QCOMPARE(catcher.urls.size(), 2);
    QVERIFY(catcher.urls.at(0).toString().contains(QStringLiteral("v=2.1")));
    QCOMPARE(catcher.urls.at(1), QUrl(QStringLiteral("https://example.org/?v=2.1")));
}

void TestDesktop::openFile()
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    // The space in the path checks that the file URL converts back to exactly the same local path.
    Lumarail::openFile(QStringLiteral("/tmp/a page/index.html"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls.at(0).toLocalFile(), QStringLiteral("/tmp/a page/index.html"));
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
