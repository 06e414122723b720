/*
 * Checks that converting a font to WOFF2 keeps the encoder's line off descriptor 2 and that lines
 * from another thread still reach it. With LUMARAIL_DEBUG set, the line arrives as a Qt message
 * instead. initTestCase subsets a bundled font once. Each row then sends standard error to a
 * temporary file, starts a thread writing through stdio and through raw write(), runs five
 * conversions, and checks the captured bytes and the collected messages.
 */
#include "core/catalogue.h"
#include "export/fontsubsetfilter.h"

#include <QFile>
#include <QTemporaryFile>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <thread>
#include <unistd.h>

using namespace Lumarail;

// The WOFF2 encoder prints a line on standard error for every font; an export must not show
// it unless LUMARAIL_DEBUG asks for diagnostics, and what other threads print meanwhile must
// still get through.

namespace {

// Messages collected by keepMessage while it is installed; they are cleared at the start of each
// row.
QStringList g_messages;

void keepMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages << message;
}

// Points descriptor 2 at a file while it lives and gives back what was written to it.
class StandardErrorToFile
{
public:
    // stderr is flushed before the swap, so output already buffered goes to the old target. The
    // old descriptor is duplicated into m_saved for restore().
    StandardErrorToFile()
    {
        m_file.open();
        fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StandardErrorToFile() { restore(); }
    // Only the first call puts descriptor 2 back, but each call rereads the file, so the
    // destructor's call after an explicit one changes nothing.
    QByteArray restore()
    {
        if (m_saved >= 0) {
            fflush(stderr);
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
            m_saved = -1;
        }
        QFile file(m_file.fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryFile m_file;
    // -1 means descriptor 2 has already been restored.
    int m_saved = -1;
};

} // namespace

class TestFontCompressorOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void compressorLinesStayOffStandardError_data();
    void compressorLinesStayOffStandardError();

private:
    QByteArray m_reduced;
};

void TestFontCompressorOutput::initTestCase()
{
    QFile file(Catalogue::fontsFolder() + QStringLiteral("/Lato-Bold.ttf"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QString error;
    // The reduced font is built once and reused by both rows.
    m_reduced = FontSubsetFilter::subset(
        file.readAll(), FontSubsetFilter::codePoints(QStringLiteral("Lake Geneva")), &error);
    QVERIFY2(!m_reduced.isEmpty(), qPrintable(error));
}

void TestFontCompressorOutput::compressorLinesStayOffStandardError_data()
{
    QTest::addColumn<bool>("debug");
    QTest::newRow("quiet") << false;
    QTest::newRow("LUMARAIL_DEBUG") << true;
}

void TestFontCompressorOutput::compressorLinesStayOffStandardError()
{
    QFETCH(bool, debug);
    if (debug)
        qputenv("LUMARAIL_DEBUG", "1");
    else
        qunsetenv("LUMARAIL_DEBUG");
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);

    // The writer thread keeps going while compressing is true and until it has written at least 20
    // lines, so every row has thread output to check.
    std::atomic_bool compressing { true };
    std::atomic_int otherLines { 0 };
    QByteArray written;
    {
        StandardErrorToFile capture;
        // Another thread prints all the while, through the stream and past it.
        std::thread other([&] {
            while (compressing || otherLines < 20) {
                fprintf(stderr, "other thread line %d\n", int(otherLines));
                const QByteArray raw = "raw write " + QByteArray::number(int(otherLines)) + "\n";
                // The raw write() skips stdio buffering, so the redirect is also checked at
                // descriptor level; a failed write ends the loop.
                if (::write(STDERR_FILENO, raw.constData(), size_t(raw.size())) < 0)
                    break;
                ++otherLines;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        for (int i = 0; i < 5; ++i) {
            QString error;
            const QByteArray woff2 = FontSubsetFilter::toWoff2(m_reduced, &error);
            QVERIFY2(woff2.startsWith("wOF2"), qPrintable(error));
        }
        compressing = false;
        other.join();
        // restore() runs after join(), so every line from the thread is in the file before it is
        // read.
        written = capture.restore();
    }
    qInstallMessageHandler(previous);
    qunsetenv("LUMARAIL_DEBUG");

    QVERIFY2(!written.contains("Compressed"), written.left(400).constData());
    for (int i = 0; i < otherLines; ++i) {
        QVERIFY2(written.contains("other thread line " + QByteArray::number(i) + "\n"),
            qPrintable(QString::number(i)));
        QVERIFY2(written.contains("raw write " + QByteArray::number(i) + "\n"),
            qPrintable(QString::number(i)));
    }
    const QStringList compressed = g_messages.filter(QStringLiteral("Compressed "));
    // With debug on, each of the five conversions gives exactly one Qt message; with it off, none.
    QCOMPARE(compressed.size(), debug ? 5 : 0);
}

QTEST_GUILESS_MAIN(TestFontCompressorOutput)
#include "tst_fontcompressoroutput.moc"
