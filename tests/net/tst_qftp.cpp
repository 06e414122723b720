/*
 * Runs QFtp against FakeFtpServer on the loopback: each test sets the server's greeting,
 * per-command handlers or flags, queues commands on a client, and waits through Run for
 * done(bool). Run records the client's signals so that command ids, states, progress and the final
 * error can be checked afterwards, while the server's lists of received lines, folders and files
 * show what reached the wire. The client calls only queue commands; they start from the event
 * loop, and after a failure the rest of the queue is dropped. Rows that provoke time-outs use
 * shortTimeouts so they end within the test's bounds.
 */
#include "net/qftp.h"
#include "support/fakeftpserver.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkProxy>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Lumarail;

namespace {

// Short, so a fault case ends within seconds, yet far above loopback reply times on a busy machine.
constexpr int ShortTimeout = 800;
const QString Localhost = QStringLiteral("127.0.0.1");
// The IPv4 loopback seen through an IPv6 socket, so that the client's local address is IPv6
// and it asks for extended passive mode.
const QString MappedLocalhost = QStringLiteral("::ffff:127.0.0.1");

// Builds size bytes of a reproducible pattern with CR LF, NUL, CR LF, LF at the front, so any
// line-ending translation or C-string cut on the way shows as a mismatch; below 6 bytes the
// pattern is left as it is.
QByteArray binaryBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    if (size >= 6)
        bytes.replace(0, 6, QByteArray("\r\n\0\r\n\n", 6));
    return bytes;
}

// Watches a client until done(bool) and keeps what it said on the way.
struct Run
{
    // The spies connect here, so a Run must exist before the commands it should see are queued,
    // and it sees signals only while it lives.
    explicit Run(QFtp &ftp)
        : done(&ftp, &QFtp::done)
        , started(&ftp, &QFtp::commandStarted)
        , finished(&ftp, &QFtp::commandFinished)
        , states(&ftp, &QFtp::stateChanged)
        , progress(&ftp, &QFtp::dataTransferProgress)
    {}
    // Waits until done has fired count times over the Run's whole life, not count more times, so a
    // second round waits with count 2; each spy wait gets only what is left of msecs, and the
    // result says whether the count was reached.
    bool wait(int count = 1, int msecs = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (done.count() < count && timer.elapsed() < msecs)
            done.wait(int(msecs - timer.elapsed()));
        return done.count() >= count;
    }
    // Argument 0 of done is the error flag, so true means the last round failed; needs at least
    // one done recorded.
    bool lastFailed() const { return done.last().at(0).toBool(); }
    // States as plain integers, in the order stateChanged reported them.
    QList<int> stateList() const
    {
        QList<int> list;
        for (const auto &args : states)
            list << args.at(0).toInt();
        return list;
    }
    QSignalSpy done;
    QSignalSpy started;
    QSignalSpy finished;
    QSignalSpy states;
    QSignalSpy progress;
};

void shortTimeouts(QFtp &ftp)
{
    ftp.setReplyTimeout(ShortTimeout);
    ftp.setTransferTimeout(ShortTimeout);
}

// A pipe-like source: data arrives in pieces over time, then the channel ends.
class TrickleDevice : public QIODevice
{
public:
    // Sequential and without a size, as a pipe is; bytesAvailable adds the fed bytes not yet read
    // to whatever QIODevice buffers itself.
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_buffer.size() + QIODevice::bytesAvailable(); }
    // Nothing is readable until the first feed; readyRead announces each piece.
    void feed(const QByteArray &bytes)
    {
        m_buffer += bytes;
        emit readyRead();
    }
    // Only signals the end of input; the device stays open.
    void finish() { emit readChannelFinished(); }

protected:
    // Hands out up to maxSize of the fed bytes in order and drops them from the buffer; with
    // nothing waiting it returns 0, which for a sequential device means no data yet rather than
    // the end.
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = qMin<qint64>(maxSize, m_buffer.size());
        memcpy(data, m_buffer.constData(), size_t(count));
        m_buffer.remove(0, int(count));
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_buffer;
};

// A file-like source whose reading fails part way through.
class FailingDevice : public QIODevice
{
public:
    // A fixed size lets the client announce 100000 bytes, although reading fails at 40000.
    qint64 size() const override { return 100000; }
    bool isSequential() const override { return false; }

protected:
    // Fills each request with 'a' while pos() is below 40000, then sets the error string and
    // returns -1, which shows up in the client's message.
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (pos() >= 40000) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        memset(data, 'a', size_t(maxSize));
        return maxSize;
    }
    qint64 writeData(const char *, qint64) override { return -1; }
};

// One server misbehaviour per row of faultsEndTheCommand; the switch there turns each into server
// settings.
enum Fault {
    DropOnConnect,
    DropOnUser,
    DropOnCwd,
    DropDuringUpload,
    Reply421DuringCommand,
    Greeting421,
    Greeting530,
    Greeting331,
    SilentGreeting,
    SilentCwd,
    SilentStor,
    Pasv227WithoutAddress,
    Pasv227BadOctet,
    Pasv227ClosedPort,
};

} // namespace

// Registered so Fault can be a QTest data column.
Q_DECLARE_METATYPE(Fault)

class TestQFtp : public QObject
{
    Q_OBJECT

private slots:
    void fullSessionUploadsAndCloses();
    void commandsStartOnlyFromTheEventLoop();
    void replyAssembly_data();
    void replyAssembly();
    void userAnsweredBy230SkipsPass();
    void alloRefusalIsNotAnError_data();
    void alloRefusalIsNotAnError();
    void extendedPassive_data();
    void extendedPassive();
    void passiveReplyCannotSendTheDataElsewhere();
    void pathEncodingFollowsFeat_data();
    void pathEncodingFollowsFeat();
    void serverTextIsMadeSafe_data();
    void serverTextIsMadeSafe();
    void early226IsHeldUntilDataConnectionCloses();
    void zeroByteUploads();
    void deviceUploadInBlocks();
    void sequentialDeviceUploadsUntilItEnds();
    void unreadableDeviceFailsBeforeStor();
    void readFailureMidwayFailsTheUpload();
    void failingCdDropsQueuedCommands();
    void commandsWithoutConnectionFail();
    void unsafeArgumentsNeverReachTheWire_data();
    void unsafeArgumentsNeverReachTheWire();
    void faultsEndTheCommand_data();
    void faultsEndTheCommand();
    void stalledDataConnectionTimesOut();
    void listNamesAFolder();
    void endlessRepliesDropTheConnection_data();
    void endlessRepliesDropTheConnection();
    void otherSocketErrorEndsConnect();
    void closeWhenServerKeepsConnectionOpen();
    void destructionAbortsWithoutQuit();
    void refusedAndLostConnections();
};

void TestQFtp::fullSessionUploadsAndCloses()
{
    FakeFtpServer server;
    server.password = QStringLiteral("pw");
    QFtp ftp;
    Run run(ftp);
    const QByteArray payload = binaryBytes(70000);
    // Ids follow queue order: the six calls from connectToHost to close get consecutive ids, so
    // last - first is 5 and finished reports first to first + 5 in turn.
    const int first = ftp.connectToHost(Localhost, server.port());
    ftp.login(QStringLiteral("user"), QStringLiteral("pw"));
    ftp.mkdir(QStringLiteral("/site"));
    ftp.cd(QStringLiteral("/site"));
    ftp.put(payload, QStringLiteral("page.bin"));
    const int last = ftp.close();
    QVERIFY(run.wait());
    QCOMPARE(run.done.count(), 1);
    QCOMPARE(run.lastFailed(), false);
    QCOMPARE(last - first, 5);
    QCOMPARE(run.finished.count(), 6);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(run.finished.at(i).at(0).toInt(), first + i);
        QCOMPARE(run.finished.at(i).at(1).toBool(), false);
    }
    // Compared as raw integers, so a change in the numbering of QFtp's states changes this list;
    // the last value is the Unconnected state checked next.
    QCOMPARE(run.stateList(), (QList<int> { 1, 2, 3, 4, 5, 0 }));
    QCOMPARE(ftp.state(), QFtp::Unconnected);
    QCOMPARE(server.files.value(QStringLiteral("/site/page.bin")), payload);
    // Binary type and passive mode, then ALLO with the exact 70000 bytes before STOR, whose name
    // stays relative to the folder set by cd.
    QCOMPARE(server.commandsOf({ QStringLiteral("TYPE"), QStringLiteral("PASV"),
                 QStringLiteral("ALLO"), QStringLiteral("STOR") }),
        (QStringList { QStringLiteral("TYPE I"), QStringLiteral("PASV"),
            QStringLiteral("ALLO 70000"), QStringLiteral("STOR page.bin") }));
    // Progress runs from 0 to the full 70000.
    QCOMPARE(run.progress.first().at(0).toLongLong(), 0);
    QCOMPARE(run.progress.last().at(0).toLongLong(), qint64(payload.size()));
    QCOMPARE(server.commands.last(), QStringLiteral("QUIT"));
}

void TestQFtp::commandsStartOnlyFromTheEventLoop()
{
    FakeFtpServer server;
    QFtp ftp;
    Run run(ftp);
    ftp.connectToHost(Localhost, server.port());
    // Right after the call nothing has started: connectToHost only queues.
    QCOMPARE(run.started.count(), 0);
    QCOMPARE(ftp.currentCommand(), QFtp::None);

    // A command queued from inside done() starts only after the handler has returned.
    int startedInHandler = -1;
    // Runs on the first done, the connect round; the guard keeps later done signals from queueing
    // more logins. startedInHandler records 1, the connect alone, so login did not start inside
    // the handler.
    connect(&ftp, &QFtp::done, this, [&] {
        if (startedInHandler >= 0)
            return;
        ftp.login();
        startedInHandler = run.started.count();
    });
    QVERIFY(run.wait(2));
    QCOMPARE(startedInHandler, 1);
    QCOMPARE(run.started.count(), 2);
    QCOMPARE(ftp.state(), QFtp::LoggedIn);
    // A null user and password log in anonymously.
    QCOMPARE(server.commandsOf({ QStringLiteral("USER"), QStringLiteral("PASS") }),
        (QStringList { QStringLiteral("USER anonymous"), QStringLiteral("PASS anonymous@") }));
}

void TestQFtp::replyAssembly_data()
{
    QTest::addColumn<QByteArray>("greeting");
    QTest::addColumn<QByteArray>("cwdReply");
    QTest::addColumn<QString>("text");

    QTest::newRow("multi-line") << QByteArray("220-Welcome\r\n220-to the server\r\n220 Ready.\r\n")
                                << QByteArray(
                                       "550-First line\r\n550-Second line\r\n550 Last line\r\n")
                                << QStringLiteral("First line\r\nSecond line\r\nLast line");
    // A 1xx preliminary reply comes before the 220, and continuation lines need not start with the
    // code.
    QTest::newRow("continuation lines without code")
        << QByteArray("120 Wait a moment\r\n220-Hello\r\n  indented text\r\n220 Ready.\r\n")
        << QByteArray("550-No such folder\r\n   see the manual\r\n550 End\r\n")
        << QStringLiteral("No such folder\r\n   see the manual\r\nEnd");
    // Lines without a reply code are passed over until a line that has one.
    QTest::newRow("junk before a reply")
        << QByteArray("hello there\r\n220 Ready.\r\n") << QByteArray("x\r\n550 Missing\r\n")
        << QStringLiteral("Missing");
    QTest::newRow("code alone") << QByteArray("220\r\n") << QByteArray("550\r\n") << QString();
    // The length argument keeps the bytes after the embedded NUL, which a C-string constructor
    // would cut; the expected text stops at the NUL.
    QTest::newRow("text after a NUL is cut")
        << QByteArray("220 Ready.\r\n") << QByteArray("550 Missing\0garbage\r\n", 22)
        << QStringLiteral("Missing");
}

void TestQFtp::replyAssembly()
{
    QFETCH(QByteArray, greeting);
    QFETCH(QByteArray, cwdReply);
    QFETCH(QString, text);
    // Every reply arrives in two pieces, so it must be assembled across reads.
    auto sendSplit = [](FakeFtpServer::Session &s, const QByteArray &reply) {
        // Sends the first half at once and the rest 40 ms later, so each reply comes in two reads;
        // a bare five-byte 550 line goes as two bytes, then three. The control socket is the
        // timer's context, so nothing fires once it is gone.
        const int half = reply.size() / 2;
        s.send(reply.left(half));
        s.control->flush();
        QTimer::singleShot(40, s.control, [&s, reply, half] { s.send(reply.mid(half)); });
    };
    FakeFtpServer server;
    server.onConnect = [=](FakeFtpServer::Session &s) { sendSplit(s, greeting); };
    server.handlers[QStringLiteral("CWD")]
        = [=](FakeFtpServer::Session &s, const QString &) { sendSplit(s, cwdReply); };
    QFtp ftp;
    Run run(ftp);
    ftp.connectToHost(Localhost, server.port());
    ftp.login();
    ftp.cd(QStringLiteral("/missing"));
    QVERIFY(run.wait());
    QVERIFY(run.lastFailed());
    // Connect, login and cd finish; the first must succeed despite a split or multi-line greeting,
    // and only cd fails.
    QCOMPARE(run.finished.count(), 3);
    QCOMPARE(run.finished.at(0).at(1).toBool(), false);
    // The message holds the reply text without codes: lines join with CR LF, and a bare code
    // leaves nothing after the prefix line.
    QCOMPARE(ftp.errorString(), QStringLiteral("Changing directory failed:\n") + text);
    // A 550 refusal keeps the session logged in.
    QCOMPARE(ftp.state(), QFtp::LoggedIn);
}

void TestQFtp::userAnsweredBy230SkipsPass()
{
    FakeFtpServer server;
    server.handlers[QStringLiteral("USER")]
        = [](FakeFtpServer::Session &s, const QString &) { s.reply("230 No password needed."); };
    QFtp ftp;
    Run run(ftp);
    ftp.connectToHost(Localhost, server.port());
    ftp.login(QStringLiteral("guest"), QStringLiteral("unused"));
    ftp.cd(QStringLiteral("/"));
    QVERIFY(run.wait());
    QCOMPARE(run.lastFailed(), false);
    QCOMPARE(ftp.state(), QFtp::LoggedIn);
    // A 230 to USER means no PASS goes out, although a password was given.
    QCOMPARE(server.commandsOf({ QStringLiteral("USER"), QStringLiteral("PASS") }),
        QStringList { QStringLiteral("USER guest") });
}

void TestQFtp::alloRefusalIsNotAnError_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("202") << QByteArray("202 ALLO is superfluous.");
    QTest::newRow("502") << QByteArray("502 Command not implemented.");
    QTest::newRow("504") << QByteArray("504 Not for this type.");
}

void TestQFtp::alloRefusalIsNotAnError()
{
    QFETCH(QByteArray, reply);
    FakeFtpServer server;
    server.handlers[QStringLiteral("ALLO")]
        = [reply](FakeFtpServer::Session &s, const QString &) { s.reply(reply); };
    QFtp ftp;
    Run run(ftp);
    const QByteArray payload = binaryBytes(5000);
    ftp.connectToHost(Localhost, server.port());
    ftp.login();
    ftp.put(payload, QStringLiteral("/a.bin"));
    QVERIFY(run.wait());
    // 202, 502 and 504 to ALLO all let the upload go on with NoError, and the file arrives whole.
    QCOMPARE(run.lastFailed(), false);
    QCOMPARE(ftp.error(), QFtp::NoError);
    QCOMPARE(server.files.value(QStringLiteral("/a.bin")), payload);
}

void TestQFtp::extendedPassive_data()
{
    QTest::addColumn<QByteArray>("epsvReply"); // empty: a proper 229
    QTest::addColumn<QStringList>("passiveCommands");
    // Two puts, so the second shows what the session kept: EPSV answered twice, or one refused
    // EPSV and then PASV for both uploads.
    const QStringList fallBack { QStringLiteral("EPSV"), QStringLiteral("PASV"),
        QStringLiteral("PASV") };
    QTest::newRow("EPSV answered")
        << QByteArray() << QStringList { QStringLiteral("EPSV"), QStringLiteral("EPSV") };
    QTest::newRow("EPSV refused") << QByteArray("500 EPSV not understood.") << fallBack;
    // An answer without a usable port is treated like a refusal.
    QTest::newRow("229 without parenthesis")
        << QByteArray("229 Entering Extended Passive Mode") << fallBack;
    // The 229 shape is there, but the port is not a number.
    QTest::newRow("229 with a bad port")
        << QByteArray("229 Entering Extended Passive Mode (|||x|)") << fallBack;
}

void TestQFtp::extendedPassive()
{
    QFETCH(QByteArray, epsvReply);
    QFETCH(QStringList, passiveCommands);
    FakeFtpServer server;
    if (!epsvReply.isEmpty())
        server.handlers[QStringLiteral("EPSV")]
            = [epsvReply](FakeFtpServer::Session &s, const QString &) { s.reply(epsvReply); };
    QFtp ftp;
    Run run(ftp);
    const QByteArray payload = binaryBytes(3000);
    ftp.connectToHost(MappedLocalhost, server.port());
    ftp.login();
    ftp.put(payload, QStringLiteral("/first.bin"));
    ftp.put(payload, QStringLiteral("/second.bin"));
    QVERIFY(run.wait());
    // A client that had no error reports Unknown error; comparing this first prints the real
    // message if something failed.
    QCOMPARE(ftp.errorString(), QStringLiteral("Unknown error"));
    QCOMPARE(run.lastFailed(), false);
    QCOMPARE(server.files.value(QStringLiteral("/first.bin")), payload);
    QCOMPARE(server.files.value(QStringLiteral("/second.bin")), payload);
    // After one refusal the session keeps to PASV, without an error.
    QCOMPARE(
        server.commandsOf({ QStringLiteral("EPSV"), QStringLiteral("PASV") }), passiveCommands);
}

// Whatever host a 227 reply names, the data goes to the server of the control connection. A
// decoy listens on another loopback address at the port the reply names.
void TestQFtp::passiveReplyCannotSendTheDataElsewhere()
{
    FakeFtpServer server;
    QTcpServer decoy;
    int decoyConnections = 0;
    // Counts every connection the decoy accepts; accepted sockets get the decoy as parent and go
    // with it.
    connect(&decoy, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *socket = decoy.nextPendingConnection()) {
            ++decoyConnections;
            socket->setParent(&decoy);
        }
    });
    server.handlers[QStringLiteral("PASV")] = [&decoy](FakeFtpServer::Session &s, const QString &) {
        const quint16 port = s.openData();
        // Closed first so that the second PASV can listen again on its new port.
        decoy.close();
        decoy.listen(QHostAddress(QStringLiteral("127.0.0.2")), port);
        // The port goes out as a high and a low byte: 50000 gives 195 and 80, since 195 * 256 + 80
        // = 50000.
        s.reply(QStringLiteral("227 Entering Passive Mode (127,0,0,2,%1,%2).")
                    .arg(port / 256)
                    .arg(port % 256)
                    .toLatin1());
    };
    QFtp ftp;
    shortTimeouts(ftp);
    Run run(ftp);
    const QByteArray payload = binaryBytes(20000);
    ftp.connectToHost(Localhost, server.port());
    ftp.login();
    ftp.put(payload, QStringLiteral("/a.bin"));
    ftp.put(payload, QStringLiteral("/b.bin"));
    QVERIFY(run.wait());
    QCOMPARE(ftp.errorString(), QStringLiteral("Unknown error"));
    QCOMPARE(run.lastFailed(), false);
    QCOMPARE(server.files.value(QStringLiteral("/a.bin")), payload);
    QCOMPARE(server.files.value(QStringLiteral("/b.bin")), payload);
    // No connection reached the decoy: both uploads went to the control connection's host.
    QCOMPARE(decoyConnections, 0);
}

void TestQFtp::pathEncodingFollowsFeat_data()
{
    QTest::addColumn<QByteArray>("featReply"); // empty: FEAT unknown to the server
    QTest::addColumn<QByteArray>("optsReply");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("utf8");
    // The two FEAT replies differ only in the UTF8 line; a leading space marks each feature line.
    const QByteArray withUtf8 = "211-Features:\r\n EPSV\r\n UTF8\r\n MDTM\r\n211 End";
    const QByteArray withoutUtf8 = "211-Features:\r\n EPSV\r\n MDTM\r\n211 End";
    // Characters beyond Latin-1, so this folder can go out only as UTF-8 and appears only in rows
    // that announce it.
    const QString polish = QStringLiteral("/\u0142\u00f3d\u017a \u65e5\u672c");
    // Representable in both encodings, so the rows differ only in the bytes on the wire.
    const QString french = QStringLiteral("/caf\u00e9");
    QTest::newRow("UTF8 announced")
        << withUtf8 << QByteArray("200 Always in UTF8 mode.") << polish << true;
    // RFC 2640: the announcement is what counts; OPTS only switches servers that need it.
    QTest::newRow("UTF8 announced, OPTS refused")
        << withUtf8 << QByteArray("501 Option not understood.") << polish << true;
    QTest::newRow("UTF8 announced, Latin-1 name")
        << withUtf8 << QByteArray("200 OK.") << french << true;
    // Empty optsReply leaves the server's default OPTS handler, which these rows do not expect to
    // be reached.
    QTest::newRow("no UTF8 in FEAT") << withoutUtf8 << QByteArray() << french << false;
    QTest::newRow("FEAT unknown") << QByteArray() << QByteArray() << french << false;
}

// Paths go out as UTF-8 to a server that announces it, else as Latin-1 as before, and the
// server's replies are read the same way.
void TestQFtp::pathEncodingFollowsFeat()
{
    QFETCH(QByteArray, featReply);
    QFETCH(QByteArray, optsReply);
    QFETCH(QString, folder);
    QFETCH(bool, utf8);
    FakeFtpServer server;
    if (!featReply.isEmpty())
        server.handlers[QStringLiteral("FEAT")]
            = [featReply](FakeFtpServer::Session &s, const QString &) { s.reply(featReply); };
    if (!optsReply.isEmpty())
        server.handlers[QStringLiteral("OPTS")]
            = [optsReply](FakeFtpServer::Session &s, const QString &) { s.reply(optsReply); };
    // The fake server keeps every line as the bytes it received (read as Latin-1); a failed
    // CWD echoes those bytes back.
    const auto defaultCwd = server.handlers.value(QStringLiteral("CWD"));
    server.handlers[QStringLiteral("CWD")]
        = [defaultCwd](FakeFtpServer::Session &s, const QString &arg) {
              // Paths ending in missing get a 550 that repeats the received bytes unchanged, so
              // the client has to decode them in its own encoding.
              if (arg.endsWith(QLatin1String("missing")))
                  s.reply("550 " + arg.toLatin1() + ": No such directory.");
              else
                  defaultCwd(s, arg);
          };
    // The bytes expected on the wire and how the Latin-1-reading server stores them as text: é is
    // C3 A9 in UTF-8, two characters for the server, but the single byte E9 in Latin-1.
    const QByteArray wire = utf8 ? folder.toUtf8() : folder.toLatin1();
    const QString received = QString::fromLatin1(wire);
    const QString file = folder + QStringLiteral("/\u00e9t\u00e9.bin");
    const QString fileReceived = QString::fromLatin1(utf8 ? file.toUtf8() : file.toLatin1());

    QFtp ftp;
    shortTimeouts(ftp);
    Run run(ftp);
    const QByteArray payload = binaryBytes(3000);
    ftp.connectToHost(Localhost, server.port());
    ftp.login();
    ftp.mkdir(folder);
    ftp.put(payload, file);
    QVERIFY(run.wait());
    QCOMPARE(ftp.errorString(), QStringLiteral("Unknown error"));
    QCOMPARE(run.lastFailed(), false);
    // On failure the message lists every received command, joined with |.
    QVERIFY2(server.folders.contains(received), qPrintable(server.commands.join(QLatin1Char('|'))));
    QCOMPARE(server.files.value(fileReceived), payload);
    // OPTS UTF8 ON goes out only when FEAT announced UTF8, also in the row where the server then
    // refuses it.
    QCOMPARE(server.commandsOf({ QStringLiteral("OPTS") }),
        utf8 ? QStringList { QStringLiteral("OPTS UTF8 ON") } : QStringList());

    ftp.cd(folder + QStringLiteral("/missing"));
    // Second round, so done has to reach 2 in total.
    QVERIFY(run.wait(2));
    QVERIFY(run.lastFailed());
    // The folder comes back as given, so replies are decoded in the same encoding as paths are
    // sent.
    QCOMPARE(ftp.errorString(),
        QStringLiteral("Changing directory failed:\n%1/missing: No such directory.").arg(folder));
}

void TestQFtp::serverTextIsMadeSafe_data()
{
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("shown");
    // U+FFFD, put in place of each character that is taken out.
    const QString r = QString(QChar(QChar::ReplacementCharacter));
    // ESC, BEL and the C1 control 9B each become one replacement character, and the text between
    // them stays; a hex escape takes every hex digit after it, so the literal is split to end \x9b
    // before the 2.
    QTest::newRow("escape sequences, Latin-1 server")
        << false
        << QByteArray("550 \x1b[2K\x1b[32mUpload complete\x1b]8;;http://x/\x07 \x9b"
                      "2J")
        << "Changing directory failed:\n" + r + "[2K" + r + "[32mUpload complete" + r
            + "]8;;http://x/" + r + " " + r + "2J";
    // The three UTF-8 bytes of U+202E and the two of U+009B each become one replacement character.
    QTest::newRow("bidirectional override, UTF-8 server")
        << true
        << QByteArray("550 file \xe2\x80\xae"
                      "gpj.exe \xc2\x9b"
                      "1A")
        << "Changing directory failed:\nfile " + r + "gpj.exe " + r + "1A";
    // CR LF between reply lines stays, while the ESC inside a line is replaced.
    QTest::newRow("line breaks of a multi-line reply stay")
        << false << QByteArray("550-No such folder.\r\n Try again\x1b.\r\n550 End")
        << "Changing directory failed:\nNo such folder.\r\n Try again" + r + ".\r\nEnd";
    // A CR without a following LF is replaced like any other control character.
    QTest::newRow("carriage return alone")
        << false << QByteArray("550 Denied\rUpload complete")
        << "Changing directory failed:\nDenied" + r + "Upload complete";
}

// A server's reply reaches the user's terminal in error messages; what could rewrite the
// terminal or reorder the text is replaced.
void TestQFtp::serverTextIsMadeSafe()
{
    QFETCH(bool, utf8);
    QFETCH(QByteArray, reply);
    QFETCH(QString, shown);
    FakeFtpServer server;
    // A FEAT that announces UTF8 makes the client read replies as UTF-8.
    if (utf8)
        server.handlers[QStringLiteral("FEAT")] = [](FakeFtpServer::Session &s, const QString &) {
            s.reply("211-Features:\r\n UTF8\r\n211 End");
        };
    server.handlers[QStringLiteral("CWD")]
        = [reply](FakeFtpServer::Session &s, const QString &) { s.reply(reply); };
    QFtp ftp;
    shortTimeouts(ftp);
    Run run(ftp);
    ftp.connectToHost(Localhost, server.port());
    ftp.login();
    ftp.cd(QStringLiteral("/x"));
    QVERIFY(run.wait());
    QVERIFY(run.lastFailed());
    QCOMPARE(ftp.errorString(), shown);
}

void TestQFtp::early226IsHeldUntilDataConnectionCloses()
{
    FakeFtpServer server;
    // The server sends 226 before it has taken all the data, and put must still not finish until
    // every byte is written.
    server.replyEarly226 = true;
    QFtp ftp;
    Run run(ftp);
    const QByteArray payload = binaryBytes(300000);
    ftp.connectToHost(Localhost, server.port());
    ftp.login();
    const int put = ftp.put(payload, QStringLiteral("/early.bin"));
    qint64 writtenAtFinish = -1;
    // Records the last progress value when put finishes; it has to be the full 300000 by then.
    connect(&ftp, &QFtp::commandFinished, this, [&](int id) {
        if (id == put)
            writtenAtFinish = run.progress.last().at(0).toLongLong();
    });
    QVERIFY(run.wait());
    QCOMPARE(run.lastFailed(), false);
    QCOMPARE(writtenAtFinish, qint64(payload.size()));
    // Retried, because the server may store the file after the client is done.
    QTRY_COMPARE(server.files.value(QStringLiteral("/early.bin")), payload);
}

void TestQFtp::zeroByteUploads()
{
    FakeFtpServer server;
    QFtp ftp;
    Run run(ftp);
    // An empty QBuffer as the device source.
    QBuffer empty;
    ftp.connectToHost(Localhost, server.port());
    ftp.login();
    ftp.put(QByteArray(), QStringLiteral("/bytes.txt"));
    ftp.put(&empty, QStringLiteral("/device.txt"));
    QVERIFY(run.wait());
    QCOMPARE(run.lastFailed(), false);
    QVERIFY(server.files.contains(QStringLiteral("/bytes.txt")));
    QVERIFY(server.files.contains(QStringLiteral("/device.txt")));
    QVERIFY(server.files.value(QStringLiteral("/bytes.txt")).isEmpty());
    QVERIFY(server.files.value(QStringLiteral("/device.txt")).isEmpty());
    // A zero size is still announced with ALLO 0.
    QVERIFY(server.commands.contains(QStringLiteral("ALLO 0")));
    for (const auto &args : run.progress) {
        QCOMPARE(args.at(0).toLongLong(), 0);
        QCOMPARE(args.at(1).toLongLong(), 0);
    }
    // Progress is reported even with nothing to send: at least two signals across the two uploads,
    // each one 0 of 0.
    QVERIFY(run.progress.count() >= 2);
}

void TestQFtp::deviceUploadInBlocks()
{
    FakeFtpServer server;
    QFtp ftp;
    Run run(ftp);
    const QByteArray payload = binaryBytes(100000);
    QBuffer buffer;
    // 100000 bytes from a device, so the client reads them in blocks.
    buffer.setData(payload);
    ftp.connectToHost(Localhost, server.port());
    ftp.login();
    ftp.put(&buffer, QStringLiteral("/device.bin"));
    QVERIFY(run.wait());
    QCOMPARE(run.lastFailed(), false);
    QCOMPARE(server.files.value(QStringLiteral("/device.bin")), payload);
    QVERIFY(server.commands.contains(QStringLiteral("ALLO 100000")));
    qint64 previous = 0;
    for (const auto &args : run.progress) {
        const qint64 done = args.at(0).toLongLong();
        QCOMPARE(args.at(1).toLongLong(), qint64(payload.size()));
        QVERIFY(done >= previous);
        // Each step between progress signals is at most 16384 bytes, and the total stays the
        // device size throughout.
        QVERIFY2(done - previous <= 16384, "more than one block written at once");
        previous = done;
    }
    QCOMPARE(previous, qint64(payload.size()));
}

void TestQFtp::sequentialDeviceUploadsUntilItEnds()
{
    FakeFtpServer server;
    QFtp ftp;
    Run run(ftp);
    TrickleDevice pipe;
    pipe.open(QIODevice::ReadOnly);
    const QByteArray first = binaryBytes(20000);
    const QByteArray second = binaryBytes(3000);
    ftp.connectToHost(Localhost, server.port());
    ftp.login();
    const int put = ftp.put(&pipe, QStringLiteral("/pipe.bin"));
    // Data comes only after the upload has started, with pauses in between.
    connect(&ftp, &QFtp::commandStarted, this, [&](int id) {
        if (id != put)
            return;
        // Fed 100 and 200 ms after STOR starts and ended at 300 ms; the pipe is the timers'
        // context.
        QTimer::singleShot(100, &pipe, [&] { pipe.feed(first); });
        QTimer::singleShot(200, &pipe, [&] { pipe.feed(second); });
        QTimer::singleShot(300, &pipe, [&] { pipe.finish(); });
    });
    QVERIFY(run.wait());
    QCOMPARE(run.lastFailed(), false);
    QCOMPARE(server.files.value(QStringLiteral("/pipe.bin")), first + second);
    // A sequential source has no known size, so no ALLO goes out.
    QVERIFY(server.commandsOf({ QStringLiteral("ALLO") }).isEmpty());
    QCOMPARE(run.progress.last().at(0).toLongLong(), qint64(first.size() + second.size()));
    // The total in the last progress signal is 0, the unknown size.
    QCOMPARE(run.progress.last().at(1).toLongLong(), 0);
}

void TestQFtp::unreadableDeviceFailsBeforeStor()
{
    FakeFtpServer server;
    QFtp ftp;
    Run run(ftp);
    // A path that does not exist, so the file cannot be opened for reading.
    QFile missing(QStringLiteral("/nonexistent/lumarail/file.bin"));
    ftp.connectToHost(Localhost, server.port());
    ftp.login();
    ftp.put(&missing, QStringLiteral("/file.bin"));
    QVERIFY(run.wait());
    QVERIFY(run.lastFailed());
    QCOMPARE(ftp.errorString(),
        QStringLiteral("Uploading file failed:\nThe data to upload cannot be read"));
    // The failure comes before STOR, so nothing reaches the server and the login stays.
    QVERIFY(server.commandsOf({ QStringLiteral("STOR") }).isEmpty());
    QVERIFY(!server.files.contains(QStringLiteral("/file.bin")));
    QCOMPARE(ftp.state(), QFtp::LoggedIn);
}

void TestQFtp::readFailureMidwayFailsTheUpload()
{
    FakeFtpServer server;
    QFtp ftp;
    shortTimeouts(ftp);
    Run run(ftp);
    // Opened here; its reads fail once the position reaches 40000.
    FailingDevice device;
    device.open(QIODevice::ReadOnly);
    ftp.connectToHost(Localhost, server.port());
    ftp.login();
    ftp.put(&device, QStringLiteral("/broken.bin"));
    QVERIFY(run.wait());
    QVERIFY(run.lastFailed());
    QCOMPARE(ftp.errorString(),
        QStringLiteral(
            "Uploading file failed:\nReading the local data failed: Input/output error"));
    // The server still owes its reply to STOR, so the session is given up.
    QCOMPARE(ftp.state(), QFtp::Unconnected);
}

void TestQFtp::failingCdDropsQueuedCommands()
{
    FakeFtpServer server;
    QFtp ftp;
    Run run(ftp);
    ftp.connectToHost(Localhost, server.port());
    ftp.login();
    const int cd = ftp.cd(QStringLiteral("/missing"));
    ftp.mkdir(QStringLiteral("/made"));
    ftp.put(QByteArray("x"), QStringLiteral("/file.txt"));
    QVERIFY(run.wait());
    // Gives a stray done or command a moment to appear before counting.
    QTest::qWait(50);
    QCOMPARE(run.done.count(), 1);
    QVERIFY(run.lastFailed());
    // Connect, login and cd started; mkdir and put were dropped without starting or finishing.
    QCOMPARE(run.started.count(), 3);
    QCOMPARE(run.finished.count(), 3);
    QCOMPARE(run.finished.last().at(0).toInt(), cd);
    QCOMPARE(run.finished.last().at(1).toBool(), true);
    QCOMPARE(ftp.errorString(),
        QStringLiteral("Changing directory failed:\nFailed to change directory."));
    // A server's refusal is reported as UnknownError, unlike the NotConnected and InvalidArgument
    // cases below.
    QCOMPARE(ftp.error(), QFtp::UnknownError);
    QVERIFY(server.commandsOf({ QStringLiteral("MKD"), QStringLiteral("STOR") }).isEmpty());
    QVERIFY(!ftp.hasPendingCommands());
    // A refusal keeps the session.
    QCOMPARE(ftp.state(), QFtp::LoggedIn);
    // The queue is empty again, and a new command works in the same session.
    ftp.cd(QStringLiteral("/"));
    QVERIFY(run.wait(2));
    QCOMPARE(run.lastFailed(), false);
}

void TestQFtp::commandsWithoutConnectionFail()
{
    QFtp ftp;
    Run run(ftp);
    // No connectToHost: cd fails with NotConnected and the mkdir after it is dropped, so one
    // command starts.
    ftp.cd(QStringLiteral("/"));
    ftp.mkdir(QStringLiteral("/x"));
    QVERIFY(run.wait());
    QVERIFY(run.lastFailed());
    QCOMPARE(ftp.errorString(), QStringLiteral("Changing directory failed:\nNot connected"));
    QCOMPARE(ftp.error(), QFtp::NotConnected);
    QCOMPARE(run.started.count(), 1);
}

void TestQFtp::unsafeArgumentsNeverReachTheWire_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("error");
    const QString control
        = QStringLiteral("The %1 contains a line break or another control character");
    // The fake server announces no UTF-8.
    const QString outside = QStringLiteral("The %1 \"%2\" has characters outside Latin-1, and the "
                                           "server does not announce UTF-8 (FEAT), so it cannot "
                                           "be sent");
    // A CR LF in an argument would begin a second command line on the wire.
    QTest::newRow("cd with CR LF") << QString("cd") << QString("a\r\nDELE b")
                                   << "Changing directory failed:\n" + control.arg("path");
    QTest::newRow("mkdir with LF") << QString("mkdir") << QString("a\nRMD b")
                                   << "Creating directory failed:\n" + control.arg("path");
    QTest::newRow("put with CR") << QString("put") << QString("f\rDELE g")
                                 << "Uploading file failed:\n" + control.arg("file name");
    QTest::newRow("user with CR LF") << QString("user") << QString("u\r\nSITE x")
                                     << "Login failed:\n" + control.arg("user name");
    // The length 3 keeps the embedded NUL.
    QTest::newRow("password with NUL") << QString("password") << QString::fromLatin1("p\0w", 3)
                                       << "Login failed:\n" + control.arg("password");
    // DEL and tab count as control characters too.
    QTest::newRow("cd with DEL") << QString("cd") << QString("a\x7f")
                                 << "Changing directory failed:\n" + control.arg("path");
    QTest::newRow("mkdir with tab") << QString("mkdir") << QString("a\tb")
                                    << "Creating directory failed:\n" + control.arg("path");
    QTest::newRow("cd outside Latin-1") << QString("cd") << QStringLiteral("/\u0142\u00f3d\u017a")
                                        << "Changing directory failed:\n"
            + outside.arg("path", QStringLiteral("/\u0142\u00f3d\u017a"));
    // ÿ is byte 255, the Telnet IAC byte on the control connection; it is refused with the same
    // wording as characters outside Latin-1.
    QTest::newRow("put with Telnet IAC")
        << QString("put") << QStringLiteral("\u00ff")
        << "Uploading file failed:\n" + outside.arg("file name", QStringLiteral("\u00ff"));
    // User names get their own message, without the name in it.
    QTest::newRow("user outside Latin-1")
        << QString("user") << QStringLiteral("\u0142")
        << QStringLiteral("Login failed:\nThe user name contains characters that FTP cannot send");
}

void TestQFtp::unsafeArgumentsNeverReachTheWire()
{
    QFETCH(QString, operation);
    QFETCH(QString, argument);
    QFETCH(QString, error);
    FakeFtpServer server;
    QFtp ftp;
    Run run(ftp);
    ftp.connectToHost(Localhost, server.port());
    // User and password rows pass the argument to login; the others log in anonymously and use it
    // in the command under test.
    if (operation == QLatin1String("user"))
        ftp.login(argument, QStringLiteral("pw"));
    else if (operation == QLatin1String("password"))
        ftp.login(QStringLiteral("user"), argument);
    else
        ftp.login();
    if (operation == QLatin1String("cd"))
        ftp.cd(argument);
    else if (operation == QLatin1String("mkdir"))
        ftp.mkdir(argument);
    else if (operation == QLatin1String("put"))
        ftp.put(QByteArray("data"), argument);
    QVERIFY(run.wait());
    QVERIFY(run.lastFailed());
    QCOMPARE(ftp.errorString(), error);
    QCOMPARE(ftp.error(), QFtp::InvalidArgument);
    // Short pause so that any line that did go out is recorded before the check.
    QTest::qWait(50);
    // Nothing of the argument went out: no command beyond the login.
    for (const QString &line : qAsConst(server.commands)) {
        QVERIFY2(line.startsWith(QLatin1String("USER anonymous"))
                || line.startsWith(QLatin1String("PASS anonymous@"))
                || line == QLatin1String("FEAT"),
            qPrintable(line));
    }
    // A refused login argument leaves the client connected but not logged in; other refusals keep
    // the login.
    QCOMPARE(ftp.state(),
        operation == QLatin1String("user") || operation == QLatin1String("password")
            ? QFtp::Connected
            : QFtp::LoggedIn);
}

void TestQFtp::faultsEndTheCommand_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("state");

    const QString closed = QStringLiteral("Connection closed");
    const QString noAddress = QStringLiteral(
        "Uploading file failed:\nThe server named no usable address for the data connection:\n");
    QTest::newRow("dropped before the greeting")
        << DropOnConnect << Localhost << "Connecting to host failed:\n" + closed
        << int(QFtp::Unconnected);
    QTest::newRow("dropped after USER")
        << DropOnUser << Localhost << "Login failed:\n" + closed << int(QFtp::Unconnected);
    QTest::newRow("dropped after CWD")
        << DropOnCwd << Localhost << "Changing directory failed:\n" + closed
        << int(QFtp::Unconnected);
    QTest::newRow("dropped during an upload")
        << DropDuringUpload << Localhost << "Uploading file failed:\n" + closed
        << int(QFtp::Unconnected);
    QTest::newRow("421 in answer to CWD")
        << Reply421DuringCommand << Localhost
        << QStringLiteral("Changing directory failed:\nService not available, closing.")
        << int(QFtp::Unconnected);
    QTest::newRow("greeting 421") << Greeting421 << Localhost
                                  << QStringLiteral("Connecting to host failed:\nToo many users.")
                                  << int(QFtp::Unconnected);
    QTest::newRow("greeting 530") << Greeting530 << Localhost
                                  << QStringLiteral("Connecting to host failed:\nNot for you.")
                                  << int(QFtp::Unconnected);
    QTest::newRow("greeting 331") << Greeting331 << Localhost
                                  << QStringLiteral("Connecting to host failed:\nOdd greeting.")
                                  << int(QFtp::Unconnected);
    QTest::newRow("no greeting")
        << SilentGreeting << Localhost
        << QStringLiteral("Connecting to host failed:\nConnection timed out to host 127.0.0.1")
        << int(QFtp::Unconnected);
    // 0.8 seconds is ShortTimeout, 800 ms, as set by shortTimeouts.
    QTest::newRow("no reply to CWD")
        << SilentCwd << Localhost
        << QStringLiteral("Changing directory failed:\nThe server did not reply within 0.8 seconds")
        << int(QFtp::Unconnected);
    QTest::newRow("no reply to STOR")
        << SilentStor << Localhost
        << QStringLiteral("Uploading file failed:\nThe server did not reply within 0.8 seconds")
        << int(QFtp::Unconnected);
    // PASV faults fail the upload but keep the session logged in.
    QTest::newRow("227 without address")
        << Pasv227WithoutAddress << Localhost << noAddress + "Entering Passive Mode."
        << int(QFtp::LoggedIn);
    // 300 does not fit in an IPv4 address byte.
    QTest::newRow("227 with a bad octet")
        << Pasv227BadOctet << Localhost << noAddress + "Entering Passive Mode (300,0,0,1,4,1)."
        << int(QFtp::LoggedIn);
    // A refused data connection also keeps the login.
    QTest::newRow("227 names a closed port")
        << Pasv227ClosedPort << Localhost
        << QStringLiteral("Uploading file failed:\nConnection refused for data connection")
        << int(QFtp::LoggedIn);
}

void TestQFtp::faultsEndTheCommand()
{
    QFETCH(Fault, fault);
    QFETCH(QString, host);
    QFETCH(QString, error);
    QFETCH(int, state);
    using Session = FakeFtpServer::Session;
    // Makes a handler that answers any argument with a fixed text.
    auto reply = [](const QByteArray &text) {
        return [text](Session &s, const QString &) { s.reply(text); };
    };
    // A handler that never answers, leaving the command to the reply time-out.
    auto silent = [](Session &, const QString &) {};

    FakeFtpServer server;
    quint16 closedPort = 0;
    switch (fault) {
    case DropOnConnect:
        server.onConnect = [](Session &s) { s.drop(); };
        break;
    case DropOnUser:
        server.handlers[QStringLiteral("USER")] = [](Session &s, const QString &) { s.drop(); };
        break;
    case DropOnCwd:
        server.handlers[QStringLiteral("CWD")] = [](Session &s, const QString &) { s.drop(); };
        break;
    case DropDuringUpload:
        // stallData stops the server taking upload data; STOR is accepted with 150 and the control
        // connection is then closed with the upload under way.
        server.stallData = true;
        server.handlers[QStringLiteral("STOR")] = [](Session &s, const QString &) {
            s.reply("150 Ok to send data.");
            s.control->disconnectFromHost();
        };
        break;
    case Reply421DuringCommand:
        server.handlers[QStringLiteral("CWD")] = [](Session &s, const QString &) {
            s.reply("421 Service not available, closing.");
            s.control->disconnectFromHost();
        };
        break;
    case Greeting421:
        server.greeting = "421 Too many users.";
        break;
    case Greeting530:
        server.greeting = "530 Not for you.";
        break;
    case Greeting331:
        server.greeting = "331 Odd greeting.";
        break;
    case SilentGreeting:
        // An empty greeting means nothing is sent on connect, so the connect ends by time-out.
        server.greeting.clear();
        break;
    case SilentCwd:
        server.handlers[QStringLiteral("CWD")] = silent;
        break;
    case SilentStor:
        server.handlers[QStringLiteral("STOR")] = silent;
        break;
    case Pasv227WithoutAddress:
        server.handlers[QStringLiteral("PASV")] = reply("227 Entering Passive Mode.");
        break;
    case Pasv227BadOctet:
        server.handlers[QStringLiteral("PASV")]
            = reply("227 Entering Passive Mode (300,0,0,1,4,1).");
        break;
    case Pasv227ClosedPort: {
        // Listens on a free port the system picks, notes it and closes, so the 227 names a port
        // where nothing listens.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
        probe.close();
        server.handlers[QStringLiteral("PASV")]
            = reply(QStringLiteral("227 Entering Passive Mode (127,0,0,1,%1,%2).")
                        .arg(closedPort / 256)
                        .arg(closedPort % 256)
                        .toLatin1());
        break;
    }
    }

    QFtp ftp;
    shortTimeouts(ftp);
    Run run(ftp);
    QElapsedTimer elapsed;
    elapsed.start();
    ftp.connectToHost(host, server.port());
    ftp.login(QStringLiteral("user"), QStringLiteral("pw"));
    // CWD faults need a cd to happen; the others need an upload.
    if (fault == DropOnCwd || fault == SilentCwd || fault == Reply421DuringCommand)
        ftp.cd(QStringLiteral("/"));
    else
        ftp.put(binaryBytes(2000), QStringLiteral("/file.bin"));
    // Queued after the faulting command; it must never reach the server, since a failure drops the
    // rest of the queue.
    ftp.cd(QStringLiteral("/never"));
    QVERIFY(run.wait(1, 5000));
    // Every fault has to end within 5 seconds, well above the 0.8 s time-outs.
    QVERIFY(elapsed.elapsed() < 5000);
    QVERIFY(run.lastFailed());
    QCOMPARE(ftp.errorString(), error);
    QCOMPARE(int(ftp.state()), state);
    QCOMPARE(run.done.count(), 1);
    QVERIFY(!server.commands.contains(QStringLiteral("CWD /never")));
    // Not checked in the row where the upload was under way when the control connection closed.
    if (fault != DropDuringUpload)
        QVERIFY(!server.files.contains(QStringLiteral("/file.bin")));
}

void TestQFtp::stalledDataConnectionTimesOut()
{
    FakeFtpServer server;
    server.stallData = true;
    QFtp ftp;
    shortTimeouts(ftp);
    Run run(ftp);
    // More than loopback socket buffers hold, so writing stops once the server stops reading.
    QBuffer buffer;
    // 64 << 20 is 64 MiB.
    buffer.setData(QByteArray(64 << 20, 'x'));
    QElapsedTimer elapsed;
    elapsed.start();
    ftp.connectToHost(Localhost, server.port());
    ftp.login();
    ftp.put(&buffer, QStringLiteral("/big.bin"));
    // Up to 20 s allowed; the expected end is the 0.8 s no-progress limit, long before the whole
    // upload.
    QVERIFY(run.wait(1, 20000));
    QVERIFY(run.lastFailed());
    QCOMPARE(ftp.errorString(),
        QStringLiteral(
            "Uploading file failed:\nThe data connection made no progress for 0.8 seconds"));
    // After the stall the session is given up.
    QCOMPARE(ftp.state(), QFtp::Unconnected);
    QVERIFY(!server.files.contains(QStringLiteral("/big.bin")));
}

void TestQFtp::listNamesAFolder()
{
    FakeFtpServer server;
    // A subfolder and a file, so NLST should name both.
    server.folders << QStringLiteral("/site") << QStringLiteral("/site/css");
    server.files.insert(QStringLiteral("/site/index.html"), "x");
    QFtp ftp;
    shortTimeouts(ftp);
    Run run(ftp);
    ftp.connectToHost(Localhost, server.port());
    ftp.login();
    ftp.list(QStringLiteral("/site"));
    // Kept past the commands after it.
    ftp.close();
    QVERIFY(run.wait());
    QVERIFY2(!run.lastFailed(), qPrintable(ftp.errorString()));
    // Names only, without the /site prefix.
    QCOMPARE(ftp.listing(), (QStringList { QStringLiteral("css"), QStringLiteral("index.html") }));
    QCOMPARE(server.commandsOf({ QStringLiteral("TYPE"), QStringLiteral("NLST") }),
        (QStringList { QStringLiteral("TYPE A"), QStringLiteral("NLST /site") }));
}

void TestQFtp::endlessRepliesDropTheConnection_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<bool>("inGreeting");
    // Each is streamed without pause until the client hangs up; before the caps the client
    // buffered all of it until memory ran out.
    QTest::newRow("greeting line without end")
        << QByteArray("220 ") << QByteArray(65536, 'a') << true;
    // The row above streams 65536-byte chunks with no CR LF, so its line never ends; this one
    // streams 2000 complete 220- continuation lines per chunk without the closing 220 line.
    QTest::newRow("greeting of endless lines")
        << QByteArray() << QByteArray("220-Welcome, and welcome again.\r\n").repeated(2000) << true;
    // The same as a reply to CWD after a normal login.
    QTest::newRow("reply of endless lines")
        << QByteArray() << QByteArray("250-Still going.\r\n").repeated(4000) << false;
}

void TestQFtp::endlessRepliesDropTheConnection()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, chunk);
    QFETCH(bool, inGreeting);
    using Session = FakeFtpServer::Session;
    FakeFtpServer server;
    qint64 sent = 0;
    // Sends start, then from a zero-interval timer adds a chunk whenever fewer than four chunks
    // wait unsent, so the server does not pile data up itself; sent counts the bytes handed to the
    // socket.
    auto stream = [&](Session &s) {
        s.send(start);
        // Parented to the control socket, so the timer goes with it.
        auto *timer = new QTimer(s.control);
        QObject::connect(timer, &QTimer::timeout, s.control, [&sent, &s, chunk] {
            // Stops sending once the client has hung up.
            if (s.control->state() == QAbstractSocket::ConnectedState
                && s.control->bytesToWrite() < 4 * chunk.size()) {
                s.send(chunk);
                sent += chunk.size();
            }
        });
        timer->start(0);
    };
    if (inGreeting)
        server.onConnect = stream;
    else
        server.handlers[QStringLiteral("CWD")] = [&](Session &s, const QString &) { stream(s); };

    QFtp ftp;
    // Long enough that only the caps, not a time-out, can end the command in time.
    ftp.setReplyTimeout(20000);
    Run run(ftp);
    ftp.connectToHost(Localhost, server.port());
    ftp.login();
    ftp.cd(QStringLiteral("/"));
    QVERIFY(run.wait(1, 15000));
    QVERIFY(run.lastFailed());
    QCOMPARE(ftp.errorString(),
        QString(inGreeting ? "Connecting to host failed:\n" : "Changing directory failed:\n")
            + QStringLiteral("The server sent an overlong reply"));
    // The client hangs up on the overlong reply; the check below requires that the server had
    // handed over less than 16 << 20 bytes, 16 MiB, by then.
    QCOMPARE(ftp.state(), QFtp::Unconnected);
    // Given up after a bounded amount, not after everything a server could send.
    QVERIFY2(sent < 16 << 20, qPrintable(QString::number(sent)));
}

void TestQFtp::otherSocketErrorEndsConnect()
{
    // A proxy that answers nonsense makes the socket fail with an error outside the three
    // that name host, refusal and time-out.
    QTcpServer proxy;
    QVERIFY(proxy.listen(QHostAddress::LocalHost, 0));
    // Answers with an HTTP reply where a SOCKS5 handshake is expected.
    connect(&proxy, &QTcpServer::newConnection, this, [&proxy] {
        QTcpSocket *socket = proxy.nextPendingConnection();
        socket->write("HTTP/1.0 400 Bad Request\r\n\r\n");
    });
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::Socks5Proxy, Localhost, proxy.serverPort()));
    // Sets no proxy again when the function returns, also when a check ends it early.
    const auto restore = qScopeGuard(
        [] { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); });

    QFtp ftp;
    shortTimeouts(ftp);
    Run run(ftp);
    // Loopback bypasses an application proxy, so the name is one that only the proxy would
    // resolve; it never does, and nothing leaves this machine.
    ftp.connectToHost(QStringLiteral("ftp.invalid"), 21);
    ftp.login();
    QVERIFY(run.wait());
    QVERIFY(run.lastFailed());
    QVERIFY2(ftp.errorString().startsWith(QStringLiteral(
                 "Connecting to host failed:\nConnection to host ftp.invalid failed: ")),
        qPrintable(ftp.errorString()));
    // Such an error is reported under the ConnectionRefused code, with the socket's own text after
    // the prefix.
    QCOMPARE(ftp.error(), QFtp::ConnectionRefused);
    QCOMPARE(ftp.state(), QFtp::Unconnected);
}

void TestQFtp::closeWhenServerKeepsConnectionOpen()
{
    FakeFtpServer server;
    // Says goodbye but keeps the connection open; close must still finish.
    server.handlers[QStringLiteral("QUIT")]
        = [](FakeFtpServer::Session &s, const QString &) { s.reply("221 Goodbye, but I stay."); };
    QFtp ftp;
    shortTimeouts(ftp);
    Run run(ftp);
    ftp.connectToHost(Localhost, server.port());
    ftp.login();
    ftp.close();
    QVERIFY(run.wait());
    QCOMPARE(run.lastFailed(), false);
    QCOMPARE(ftp.state(), QFtp::Unconnected);
    // The server's session closes, so the client disconnected by itself.
    QTRY_COMPARE(server.openSessions(), 0);
}

void TestQFtp::destructionAbortsWithoutQuit()
{
    FakeFtpServer server;
    // Neither CWD nor ABOR gets a reply, so cd is still running when the client is deleted.
    server.handlers[QStringLiteral("CWD")] = [](FakeFtpServer::Session &, const QString &) {};
    server.handlers[QStringLiteral("ABOR")] = [](FakeFtpServer::Session &, const QString &) {};
    auto *ftp = new QFtp;
    {
        Run run(*ftp);
        ftp->connectToHost(Localhost, server.port());
        ftp->login();
        QVERIFY(run.wait());
        ftp->cd(QStringLiteral("/slow"));
        ftp->mkdir(QStringLiteral("/queued"));
    }
    // Waits until the cd has reached the server, so deletion comes in the middle of a command.
    QTRY_VERIFY(server.commands.contains(QStringLiteral("CWD /slow")));
    delete ftp;
    QTRY_COMPARE(server.openSessions(), 0);
    // Deletion sends ABOR as the last line and no QUIT; the queued mkdir never goes out.
    QCOMPARE(server.commands.last(), QStringLiteral("ABOR"));
    QVERIFY(!server.commands.contains(QStringLiteral("QUIT")));
    QVERIFY(!server.commands.contains(QStringLiteral("MKD /queued")));
}

void TestQFtp::refusedAndLostConnections()
{
    // Takes a free port and closes it, so connecting there is refused.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = probe.serverPort();
    probe.close();

    FakeFtpServer server;
    QFtp ftp;
    Run run(ftp);
    ftp.connectToHost(Localhost, closedPort);
    ftp.login();
    QVERIFY(run.wait());
    QVERIFY(run.lastFailed());
    QCOMPARE(ftp.errorString(),
        QStringLiteral("Connecting to host failed:\nConnection refused to host 127.0.0.1"));
    QCOMPARE(ftp.error(), QFtp::ConnectionRefused);
    QCOMPARE(ftp.state(), QFtp::Unconnected);

    // The same client connects again, loses the session to the server and connects anew.
    ftp.connectToHost(Localhost, server.port());
    ftp.login();
    // wait(2) counts the done of the refused round too.
    QVERIFY(run.wait(2));
    QCOMPARE(run.lastFailed(), false);
    // Losing the session while idle turns the state to Unconnected without another done.
    server.dropSessions();
    QTRY_COMPARE(ftp.state(), QFtp::Unconnected);
    QCOMPARE(run.done.count(), 2);
    ftp.connectToHost(Localhost, server.port());
    ftp.login();
    ftp.mkdir(QStringLiteral("/again"));
    QVERIFY(run.wait(3));
    QCOMPARE(run.lastFailed(), false);
    QVERIFY(server.folders.contains(QStringLiteral("/again")));
    // Two connections: the refused attempt never reached the server.
    QCOMPARE(server.connections, 2);
}

QTEST_GUILESS_MAIN(TestQFtp)
#include "tst_qftp.moc"
