/*
 * Qt tests for the sharing-service client and its helpers, run against FakeShareService, a local
 * server whose script lambda decides each reply and whose requests list records what arrived.
 * Helpers in the anonymous namespace split multipart bodies, read the boundary, build a client
 * with short limits and install a loop waiter whose callbacks write into a WaiterLog. Most slots
 * set service.script, drive one or more client calls (upload, newSlider, sliders_new,
 * sliders_share), then check both the client's answer and the recorded requests. Cases cover
 * encoding helpers, address checks, tokens, the browser authorisation loop, faulty replies, text
 * sanitising, cancellation and redirects.
 */
#include "net/facebook.h"
#include "support/fakeshareservice.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace Lumarail;

namespace {

using Request = FakeShareService::Request;
using Response = FakeShareService::Response;

// One part of a multipart body: its header lines and its bytes.
struct Part
{
    // Header lines of the part, trimmed of the '\r' left by splitting on '\n'.
    QList<QByteArray> headers;
    QByteArray data;
};

// Splits a body the way a strict server would: parts between "--boundary" lines, each with
// headers up to an empty line.
QList<Part> splitMultipart(const QByteArray &body, const QByteArray &boundary, bool *closed)
{
    QList<Part> parts;
    // closed is true only when the body ends with the closing delimiter followed by CRLF.
    const QByteArray delimiter = "--" + boundary;
    *closed = body.endsWith(delimiter + "--\r\n");
    // The CRLF before each delimiter belongs to the delimiter, not to the data. For '--B\r\nH:
    // v\r\n\r\ndata\r\n--B--\r\n', start is 3 and next is 17, so the chunk is bytes 5 to 16, 'H:
    // v\r\n\r\ndata'. That gives header 'H: v' and data 'data', then pos lands on '--B--' and the
    // loop stops.
    int pos = body.indexOf(delimiter);
    while (pos >= 0) {
        const int start = pos + delimiter.size();
        // '--' right after the boundary marks the closing delimiter, after which no part follows.
        if (body.mid(start, 2) == "--")
            break;
        const int next = body.indexOf("\r\n" + delimiter, start);
        // A part with no delimiter after it is dropped.
        if (next < 0)
            break;
        // start + 2 skips the CRLF that ends the delimiter line.
        const QByteArray chunk = body.mid(start + 2, next - start - 2);
        const int blank = chunk.indexOf("\r\n\r\n");
        Part part;
        part.headers = chunk.left(blank).split('\n');
        for (QByteArray &h : part.headers)
            h = h.trimmed();
        part.data = chunk.mid(blank + 4);
        parts.append(part);
        // next + 2 steps over the CRLF, so pos points at the next delimiter itself.
        pos = next + 2;
    }
    return parts;
}

// Takes everything after 'boundary=' in Content-Type, so it needs the boundary to come last and
// unquoted. Header names are looked up in lower case.
QByteArray boundaryOf(const Request &request)
{
    const QByteArray type = request.headers.value("content-type");
    const QByteArray key = "boundary=";
    return type.mid(type.indexOf(key) + key.size());
}

// Makes a client talk to the fake service with short limits, so fault cases end quickly.
std::unique_ptr<FaceBook> clientFor(const FakeShareService &service, const QString &token = {})
{
    // Limits are in milliseconds, as the elapsed-time checks below assume, so faults end after 1.5
    // s and authorisation polls repeat quickly.
    auto client = std::make_unique<FaceBook>(token, service.url());
    client->setTimeout(1500);
    client->setPollInterval(20);
    return client;
}

// Shared record of the waiters' callbacks: how often an authorisation was reported, which
// addresses were to be opened, and an optional interruption check handed to each new waiter.
struct WaiterLog
{
    int authorisations = 0;
    QList<QUrl> opened;
    std::function<bool()> interrupted;
};

// The factory captures log by reference, so log must outlive every call on client. interrupted is
// copied when a waiter is made, so it must be set before the client creates one.
void useLoopWaiter(FaceBook &client, WaiterLog &log)
{
    client.setWaiterFactory([&log] {
        auto waiter = std::make_unique<FaceBookLoopWaiter>();
        waiter->onAuthorisation = [&log](const QUrl &) { ++log.authorisations; };
        waiter->onOpenBrowser = [&log](const QUrl &url) { log.opened.append(url); };
        waiter->interrupted = log.interrupted;
        return waiter;
    });
}

} // namespace

class TestFaceBook : public QObject
{
    Q_OBJECT

private slots:
    void base62_data();
    void base62();
    void mime_data();
    void mime();
    void serviceAddress_data();
    void serviceAddress();
    void uploadBody_data();
    void uploadBody();
    void tokenCookie();
    void refusalWithoutAuthorisation();
    void authorisationOnSecondPoll();
    void authorisationAddressMustBeWebPage();
    void authorisationWaitEnds_data();
    void authorisationWaitEnds();
    void faultyService_data();
    void faultyService();
    void shareAndLink();
    void serviceTextIsMadeSafe_data();
    void serviceTextIsMadeSafe();
    void sharedLinkMustBeAWebAddress_data();
    void sharedLinkMustBeAWebAddress();
    void cancelAbortsTheRequestInFlight();
    void sliderIdMustBeANumber_data();
    void sliderIdMustBeANumber();
    void redirectIsNamed_data();
    void redirectIsNamed();
};

void TestFaceBook::base62_data()
{
    QTest::addColumn<qlonglong>("n");
    QTest::addColumn<QByteArray>("text");
    // Zero gives an empty array rather than '0'.
    QTest::newRow("zero is empty") << 0LL << QByteArray();
    QTest::newRow("one digit") << 7LL << QByteArray("7");
    QTest::newRow("last digit") << 61LL << QByteArray("Z");
    QTest::newRow("least significant first") << 62LL << QByteArray("01");
    // Digits run 0-9, a-z, A-Z, least significant first: 3978 = 1·62² + 2·62 + 10 gives digits 10,
    // 2, 1, written 'a21'.
    QTest::newRow("three digits") << 62LL * 62 + 2 * 62 + 10 << QByteArray("a21");
}

void TestFaceBook::base62()
{
    QFETCH(qlonglong, n);
    QFETCH(QByteArray, text);
    // The qlonglong column is narrowed to long, the type long2base62 takes.
    QCOMPARE(long2base62(long(n)), text);
}

void TestFaceBook::mime_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::newRow("html") << "a/index.html"
                          << "text/html";
    QTest::newRow("css") << "style.css"
                         << "text/css";
    QTest::newRow("xml") << "m.xml"
                         << "text/xml";
    QTest::newRow("js") << "gestures.js"
                        << "text/javascript";
    QTest::newRow("png") << "x.png"
                         << "image/png";
    QTest::newRow("jpeg") << "x.jpeg"
                          << "image/jpeg";
    QTest::newRow("gif") << "x.gif"
                         << "image/gif";
    // Only the exact lower-case suffixes above are mapped. '.jpg', upper case and unknown suffixes
    // all fall back to multipart/mixed.
    QTest::newRow("jpg keeps the protocol's rule") << "images/1.jpg"
                                                   << "multipart/mixed";
    QTest::newRow("case-sensitive") << "X.PNG"
                                    << "multipart/mixed";
    QTest::newRow("no suffix") << "README"
                               << "multipart/mixed";
    QTest::newRow("font") << "f.woff"
                          << "multipart/mixed";
}

void TestFaceBook::mime()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    QCOMPARE(mimeByExt(name), type);
}

void TestFaceBook::serviceAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://share.example.org" << true;
    QTest::newRow("https with folder") << "https://example.org/share" << true;
    QTest::newRow("http on loopback") << "http://127.0.0.1:8750" << true;
    QTest::newRow("http on localhost") << "http://localhost:8750" << true;
    QTest::newRow("http on IPv6 loopback") << "http://[::1]:8750" << true;
    QTest::newRow("plain http elsewhere") << "http://share.example.org" << false;
    QTest::newRow("http on a LAN address") << "http://192.168.1.2" << false;
    QTest::newRow("not a web address") << "ftp://example.org" << false;
    QTest::newRow("none") << "" << false;
}

void TestFaceBook::serviceAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, allowed);
    const QUrl url(address);
    // checkService returns an empty string for an accepted address and the refusal reason
    // otherwise.
    QCOMPARE(FaceBook::checkService(url).isEmpty(), allowed);

    // A refused address never sees a request, and the reason reaches the caller.
    FaceBook client(QStringLiteral("secret"), url);
    client.setTimeout(500);
    if (!allowed) {
        // Every call fails with the same reason. upload returns that reason as text, while the
        // other calls return false and leave it in errorString.
        QVERIFY(!client.sliders_new());
        QCOMPARE(client.errorString(), FaceBook::checkService(url));
        QCOMPARE(client.upload(QStringLiteral("a.html"), 1, "x"), FaceBook::checkService(url));
        QVERIFY(!client.sliders_share(1));
    }
}

void TestFaceBook::uploadBody_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("data");
    // mimeByExt of the name decides the Content-Type line checked in the second part.
    QTest::newRow("empty file") << "lumarail_files/lumr_thumb1/empty.html" << QByteArray();
    // The explicit length 15 keeps the NUL and the bytes after it, which a C string literal alone
    // would cut off.
    QTest::newRow("picture") << "lumarail_files/lumr_images1/1.jpg"
                             << QByteArray("\xff\xd8\r\n--\r\n\0binary", 15);
    // A name that, written raw, would close the filename quote and add header lines and a body of
    // its own.
    QTest::newRow("quote, CR and LF in the name")
        << "a\"b\r\nContent-Type: text/html\r\n\r\nx.css" << QByteArray("body{}");
    // Data full of dashes and CRLFs that a short or fixed boundary could collide with.
    QTest::newRow("data that looks like a boundary")
        << "x.txt" << QByteArray("\r\n-----123\r\n--\r\n-----\r\n");
}

void TestFaceBook::uploadBody()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, data);
    FakeShareService service;
    auto client = clientFor(service, QStringLiteral("tok"));
    // upload returns an empty string on success and the error text otherwise.
    QCOMPARE(client->upload(fileName, 42, data), QString());

    QCOMPARE(service.requests.size(), 1);
    const Request &request = service.requests.first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.query(QStringLiteral("call")), QStringLiteral("upload"));
    QCOMPARE(request.query(QStringLiteral("param")), QStringLiteral("42"));
    QCOMPARE(request.cookie("token"), QByteArray("tok"));
    QCOMPARE(request.headers.value("content-length").toInt(), request.body.size());
    const QByteArray boundary = boundaryOf(request);
    // The boundary has at least three leading dashes and 40 characters, and the next check shows
    // it never occurs in the data.
    QVERIFY2(boundary.startsWith("---") && boundary.size() >= 40, boundary.constData());
    QVERIFY(!data.contains(boundary));

    bool closed = false;
    const QList<Part> parts = splitMultipart(request.body, boundary, &closed);
    QVERIFY(closed);
    // Exactly three parts: the action address, the file and the file name.
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts.at(0).headers,
        QList<QByteArray>({ "Content-Disposition: form-data; name=\"action\"" }));
    // The action part is the percent-encoded call address, and no raw '/' remains in it.
    QCOMPARE(QUrl::fromPercentEncoding(parts.at(0).data),
        service.url(QStringLiteral("/?call=upload&param=42")).toString());
    QVERIFY(!parts.at(0).data.contains('/'));

    // Exactly two header lines, whatever the name holds, and the bytes unchanged.
    QCOMPARE(parts.at(1).headers.size(), 2);
    QVERIFY(parts.at(1).headers.at(0).startsWith(
        "Content-Disposition: form-data; name=\"uploaded\"; filename=\""));
    // Four quotes means only name and filename have their pair, so no quote from the file name was
    // written raw. Together with the two header lines, this shows its CR and LF did not start new
    // lines.
    QCOMPARE(parts.at(1).headers.at(0).count('"'), 4);
    // For the row whose name embeds a Content-Type line, this is text/css from the '.css' suffix,
    // not the embedded text/html.
    QCOMPARE(parts.at(1).headers.at(1), "Content-Type: " + mimeByExt(fileName).toLatin1());
    QCOMPARE(parts.at(1).data, data);

    QCOMPARE(parts.at(2).headers,
        QList<QByteArray>({ "Content-Disposition: form-data; name=\"filename\"" }));
    // The full name, quotes and line breaks included, travels unchanged as the data of the third
    // part.
    QCOMPARE(QString::fromUtf8(parts.at(2).data), fileName);
}

void TestFaceBook::tokenCookie()
{
    FakeShareService service;
    // Only sliders_new renews the token, through Set-Cookie. Other calls succeed without one.
    service.script = [](const Request &request) {
        if (request.query(QStringLiteral("call")) == QLatin1String("sliders_new"))
            return FakeShareService::json(
                "{\"error\":\"\",\"slider_id\":\"5\"}", { "Set-Cookie: token=renewed; Path=/" });
        return FakeShareService::json("{\"error\":\"\"}");
    };

    // No token, no cookie.
    auto anonymous = clientFor(service);
    QCOMPARE(anonymous->upload(QStringLiteral("a.css"), 5, "x"), QString());
    // Both checks are needed: no token cookie is parsed, and the raw Cookie header does not name
    // one either.
    QVERIFY(service.requests.last().cookie("token").isNull());
    QVERIFY(!service.requests.last().headers.value("cookie").contains("token"));

    // The renewed token replaces the old one, in the client and on the wire.
    auto client = clientFor(service, QStringLiteral("old"));
    QVERIFY(client->sliders_new());
    // The request carries the token the client had. The reply's cookie becomes the client's token
    // afterwards.
    QCOMPARE(service.requests.last().cookie("token"), QByteArray("old"));
    QCOMPARE(client->token(), QStringLiteral("renewed"));
    QCOMPARE(client->upload(QStringLiteral("a.css"), 5, "x"), QString());
    // The whole Cookie header is exactly the renewed token, so the old one is not sent alongside
    // it.
    QCOMPARE(service.requests.last().headers.value("cookie"), QByteArray("token=renewed"));

    // A token that would break the header is not sent.
    auto broken = clientFor(service, QStringLiteral("a\r\nX-Evil: 1"));
    // The upload still succeeds; only the cookie is left out.
    QCOMPARE(broken->upload(QStringLiteral("a.css"), 5, "x"), QString());
    QVERIFY(!service.requests.last().headers.contains("x-evil"));
    QVERIFY(service.requests.last().cookie("token").isNull());
}

void TestFaceBook::refusalWithoutAuthorisation()
{
    FakeShareService service;
    service.script
        = [](const Request &) { return FakeShareService::json("{\"error\":\"Account closed\"}"); };
    auto client = clientFor(service, QStringLiteral("t"));
    WaiterLog log;
    useLoopWaiter(*client, log);
    // An error without authorisation fields ends newSlider at once, with an empty id and the
    // service's own text.
    QCOMPARE(client->newSlider(), QString());
    QCOMPARE(client->errorString(), QStringLiteral("Account closed"));
    QCOMPARE(service.requests.size(), 1);
    QCOMPARE(log.authorisations, 0);
    QVERIFY(log.opened.isEmpty());
}

void TestFaceBook::authorisationOnSecondPoll()
{
    FakeShareService service;
    int polls = 0;
    int creations = 0;
    const QByteArray authorize = service.url(QStringLiteral("/authorize?code=c1")).toEncoded();
    const QByteArray status = service.url(QStringLiteral("/authorize/status?code=c1")).toEncoded();
    // Creations that arrive without the 'pending' cookie get the sign-in reply and that cookie.
    // Once it is sent, the id 42 and the 'granted' token come back. Status polls report ready from
    // the second poll on.
    service.script = [&](const Request &request) {
        if (request.path() == "/authorize/status")
            return FakeShareService::json(++polls >= 2 ? "{\"ready\":true}" : "{\"ready\":false}");
        ++creations;
        if (request.cookie("token") != "pending")
            return FakeShareService::json("{\"error\":\"Please sign in\",\"facebook_authorize\":\""
                    + authorize + "\",\"authorization_status\":\"" + status + "\"}",
                { "Set-Cookie: token=pending; Path=/" });
        return FakeShareService::json(
            "{\"error\":\"\",\"slider_id\":\"42\"}", { "Set-Cookie: token=granted; Path=/" });
    };
    auto client = clientFor(service);
    WaiterLog log;
    useLoopWaiter(*client, log);
    // Trace: creation 1 is refused, the browser opens the authorize address, polls 1 and 2 run,
    // then creation 2 succeeds, giving 2 polls and 2 creations.
    QCOMPARE(client->newSlider(), QStringLiteral("42"));
    QCOMPARE(polls, 2);
    QCOMPARE(creations, 2);
    QCOMPARE(log.opened, QList<QUrl>({ QUrl::fromEncoded(authorize) }));
    QCOMPARE(log.authorisations, 1);
    QCOMPARE(client->token(), QStringLiteral("granted"));
    // Status polls go without the token step; the creation after them sends the new token.
    QCOMPARE(service.requests.last().cookie("token"), QByteArray("pending"));

    // However often the service asks again, the browser opens once.
    polls = 0;
    creations = 0;
    service.script = [&](const Request &request) {
        if (request.path() == "/authorize/status")
            return FakeShareService::json("{\"ready\":true}");
        // The first three creations ask for sign-in again and the fourth gives 43. Status is ready
        // at once.
        if (++creations < 4)
            return FakeShareService::json("{\"error\":\"again\",\"facebook_authorize\":\""
                + authorize + "\",\"authorization_status\":\"" + status + "\"}");
        return FakeShareService::json("{\"error\":\"\",\"slider_id\":\"43\"}");
    };
    // Assigning in place keeps the object the factory captured, so the next waiters write into the
    // fresh counts.
    log = WaiterLog();
    QCOMPARE(client->newSlider(), QStringLiteral("43"));
    QCOMPARE(log.opened.size(), 1);
    // Each of the three sign-in replies is reported to the waiter, yet the browser opens only for
    // the first.
    QCOMPARE(log.authorisations, 3);
}

void TestFaceBook::authorisationAddressMustBeWebPage()
{
    FakeShareService service;
    service.script = [](const Request &) {
        // The status address here is loopback http, so the refusal comes from the file: authorize
        // address alone.
        return FakeShareService::json(
            "{\"error\":\"x\",\"facebook_authorize\":\"file:///etc/passwd\","
            "\"authorization_status\":\"http://127.0.0.1:1/s\"}");
    };
    auto client = clientFor(service);
    WaiterLog log;
    useLoopWaiter(*client, log);
    QCOMPARE(client->newSlider(), QString());
    QVERIFY(log.opened.isEmpty());
    // The message names the refused address.
    QVERIFY(client->errorString().contains(QLatin1String("file:///etc/passwd")));

    // Nor is the status polled in clear across the internet.
    service.script = [](const Request &) {
        return FakeShareService::json(
            "{\"error\":\"x\",\"facebook_authorize\":\"https://example.org/a\","
            "\"authorization_status\":\"http://example.org/status\"}");
    };
    // The authorize address is https now, but status over http to a non-loopback host is refused
    // before the browser opens.
    QCOMPARE(client->newSlider(), QString());
    QVERIFY(log.opened.isEmpty());
}

void TestFaceBook::authorisationWaitEnds_data()
{
    QTest::addColumn<bool>("userGivesUp");
    QTest::addColumn<QString>("message");
    QTest::newRow("user closes or presses Ctrl-C") << true << "Cancelled.";
    QTest::newRow("time runs out") << false << "The authorisation was not given in time.";
}

void TestFaceBook::authorisationWaitEnds()
{
    QFETCH(bool, userGivesUp);
    QFETCH(QString, message);
    FakeShareService service;
    const QByteArray status = service.url(QStringLiteral("/status")).toEncoded();
    // Status never turns ready, so only the interruption check or the wait limit can end the loop.
    service.script = [&](const Request &request) {
        if (request.path() == "/status")
            return FakeShareService::json("{\"ready\":false}");
        return FakeShareService::json("{\"error\":\"sign in\",\"facebook_authorize\":\""
                                      "https://example.org/a\",\"authorization_status\":\""
            + status + "\"}");
    };
    auto client = clientFor(service);
    WaiterLog log;
    QElapsedTimer clock;
    clock.start();
    // One row ends the wait through the interruption check after 300 ms, the other through a 300
    // ms authorisation limit. Each has its own message.
    if (userGivesUp)
        log.interrupted = [&clock] { return clock.elapsed() > 300; };
    else
        client->setMaxAuthorisationWait(300);
    useLoopWaiter(*client, log);
    QCOMPARE(client->newSlider(), QString());
    QCOMPARE(client->errorString(), message);
    // Either way the call returns well before five seconds.
    QVERIFY2(clock.elapsed() < 5000, QByteArray::number(clock.elapsed()).constData());
    QVERIFY(service.requests.size() >= 2); // it did poll
}

void TestFaceBook::faultyService_data()
{
    // The behaviour is stored as int and cast back to FakeShareService::Behaviour inside the
    // script.
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("messagePart");
    using F = FakeShareService;
    // An empty messagePart matches any text, since QString::contains of an empty string is true,
    // so this row only requires a non-empty error.
    QTest::newRow("network error") << int(F::Drop) << QByteArray() << 200 << QString();
    QTest::newRow("malformed JSON")
        << int(F::Answer) << QByteArray("<html>oops</html>") << 200 << "not understood";
    QTest::newRow("JSON that is no object")
        << int(F::Answer) << QByteArray("[\"error\"]") << 200 << "not understood";
    QTest::newRow("empty reply") << int(F::Answer) << QByteArray() << 200 << "not understood";
    // A status 500 that carries a JSON error still shows the service's message.
    QTest::newRow("server error with a message")
        << int(F::Answer) << QByteArray("{\"error\":\"disk full\"}") << 500 << "disk full";
    // With the 64 KiB reply limit set below, an endless body stops with a 'larger than' message.
    QTest::newRow("endless reply") << int(F::Endless) << QByteArray() << 200 << "larger than";
    // A stalled reply ends through the 700 ms time-out.
    QTest::newRow("stall") << int(F::Stall) << QByteArray() << 200 << "in time";
}

void TestFaceBook::faultyService()
{
    QFETCH(int, behaviour);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, messagePart);
    FakeShareService service;
    service.script = [&](const Request &) {
        Response r;
        r.behaviour = FakeShareService::Behaviour(behaviour);
        r.body = body;
        r.status = status;
        return r;
    };
    auto client = clientFor(service, QStringLiteral("t"));
    // Overrides clientFor's 1500 ms so that the three failing calls stay short.
    client->setTimeout(700);
    client->setReplyLimit(64 * 1024);
    WaiterLog log;
    useLoopWaiter(*client, log);

    QElapsedTimer clock;
    clock.start();
    // The same script answers every call, so upload, sliders_share and newSlider each meet the
    // fault.
    const QString uploadError = client->upload(QStringLiteral("a.html"), 1, "<p>");
    QVERIFY(!uploadError.isEmpty());
    QVERIFY2(uploadError.contains(messagePart), qPrintable(uploadError));
    QVERIFY(!client->sliders_share(1));
    QVERIFY(!client->errorString().isEmpty());
    QCOMPARE(client->newSlider(), QString());
    QVERIFY(!client->errorString().isEmpty());
    // No fault reply leads to the browser opening.
    QVERIFY(log.opened.isEmpty());
    // Three calls, each bounded by the time-out.
    QVERIFY2(clock.elapsed() < 3 * 700 + 6000, QByteArray::number(clock.elapsed()).constData());
}

void TestFaceBook::shareAndLink()
{
    FakeShareService service;
    // Only slider 62 has a link. Any other id is refused with a message.
    service.script = [&](const Request &request) {
        if (request.query(QStringLiteral("param")) == QLatin1String("62"))
            return FakeShareService::json("{\"error\":\"\",\"link\":\"http://127.0.0.1/s/01/\"}");
        return FakeShareService::json("{\"error\":\"No such slider\"}");
    };
    auto client = clientFor(service, QStringLiteral("t"));
    QVERIFY(client->sliders_share(62));
    QCOMPARE(
        service.requests.last().query(QStringLiteral("call")), QStringLiteral("sliders_share"));
    QCOMPARE(service.requests.last().cookie("token"), QByteArray("t"));
    // replyMap exposes the parsed reply of the last call.
    QCOMPARE(client->replyMap().value(QStringLiteral("link")).toString(),
        QStringLiteral("http://127.0.0.1/s/01/"));
    QVERIFY(!client->sliders_share(7));
    QCOMPARE(client->errorString(), QStringLiteral("No such slider"));

    FaceBook remote(QString(), QUrl(QStringLiteral("https://share.example.org")));
    // 62 is '01' in the client's base 62, the same '01' as in the fake reply above. For this
    // address the link host becomes 's.share.example.org'.
    QCOMPARE(remote.slider_link(62), QStringLiteral("https://s.share.example.org/01"));
}

// Characters that may not reach a terminal or a message box from the service.
bool hasUnsafeCharacter(const QString &text)
{
    // Flags C0 controls (tab and newline included), DEL and C1 controls, the Arabic letter mark,
    // the left-to-right and right-to-left marks, the bidi embeddings and overrides U+202A to
    // U+202E, and the isolates U+2066 to U+2069.
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0x061c || u == 0x200e || u == 0x200f
            || (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069))
            return true;
    }
    return false;
}

void TestFaceBook::serviceTextIsMadeSafe_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("shown");
    // Each unsafe character becomes one U+FFFD and everything else is kept, so escape sequences
    // lose only their ESC, BEL, CR or C1 character.
    const QString r = QString(QChar(QChar::ReplacementCharacter));
    QTest::newRow("erase line, then a fake success")
        << QStringLiteral("\u001b[2K\r\u001b[32mpublished OK\u001b[0m")
        << r + "[2K" + r + r + "[32mpublished OK" + r + "[0m";
    QTest::newRow("terminal link (OSC 8)")
        << QStringLiteral("\u001b]8;;https://evil.example/\u0007Sign in\u001b]8;;\u0007")
        << r + "]8;;https://evil.example/" + r + "Sign in" + r + "]8;;" + r;
    QTest::newRow("C1 CSI and DEL")
        << QStringLiteral("a\u009b2Jb\u007fc") << "a" + r + "2Jb" + r + "c";
    QTest::newRow("right-to-left override")
        << QStringLiteral("file \u202egpj.exe") << "file " + r + "gpj.exe";
    QTest::newRow("isolates and marks")
        << QStringLiteral("\u2066x\u2069\u200f\u061c") << r + "x" + r + r + r;
    // Tab and newline are replaced like any other control character.
    QTest::newRow("line breaks and NUL-free tabs")
        << QStringLiteral("one\ntwo\tthree") << "one" + r + "two" + r + "three";
    QTest::newRow("plain text and accents kept")
        << QStringLiteral("Quota d\u00e9pass\u00e9: 20 images")
        << QStringLiteral("Quota d\u00e9pass\u00e9: 20 images");
    // Text longer than FaceBook::MaxDisplayText is cut to that many characters and '...' is
    // appended.
    QTest::newRow("overlong") << QString(5000, QLatin1Char('x'))
                              << QString(FaceBook::MaxDisplayText, QLatin1Char('x')) + "...";
}

// The service's words reach the user only through errorString() and upload(); both are safe
// for a terminal, whichever call failed.
void TestFaceBook::serviceTextIsMadeSafe()
{
    QFETCH(QString, error);
    QFETCH(QString, shown);
    FakeShareService service;
    // QJsonDocument escapes the control characters in the JSON, so the client gets them back as
    // raw characters after parsing.
    const QByteArray body = QJsonDocument(
        QJsonObject { { QStringLiteral("error"),
            error } }).toJson(QJsonDocument::Compact);
    service.script = [&](const Request &) { return FakeShareService::json(body); };
    auto client = clientFor(service, QStringLiteral("t"));
    WaiterLog log;
    useLoopWaiter(*client, log);

    QCOMPARE(client->newSlider(), QString());
    QCOMPARE(client->errorString(), shown);
    QCOMPARE(client->upload(QStringLiteral("a.html"), 1, "<p>"), shown);
    // The same text, reached through sliders_share's error, must come out identically.
    QVERIFY(!client->sliders_share(1));
    QCOMPARE(client->errorString(), shown);
    // Guards the table itself: every expected string is free of the characters the helper flags.
    QVERIFY(!hasUnsafeCharacter(shown));
    // The raw reply stays as it came, for callers that compare values.
    QCOMPARE(client->replyMap().value(QStringLiteral("error")).toString(), error);
}

void TestFaceBook::sharedLinkMustBeAWebAddress_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("printed"); // empty: refused
    // printed is compared with the fully encoded form, so an accepted link comes back unchanged.
    QTest::newRow("https") << "https://s.share.example.org/01"
                           << "https://s.share.example.org/01";
    QTest::newRow("http with path and query") << "http://127.0.0.1:8080/s/01/?a=b%20c"
                                              << "http://127.0.0.1:8080/s/01/?a=b%20c";
    // A raw space gets the link refused, while the same query with %20 is accepted.
    QTest::newRow("raw space") << "http://127.0.0.1:8080/s/01/?a=b c" << QString();
    QTest::newRow("javascript") << "javascript:alert(document.cookie)" << QString();
    QTest::newRow("file") << "file:///etc/passwd" << QString();
    QTest::newRow("data") << "data:text/html,<script>x</script>" << QString();
    // A link with no host is refused even with an https scheme.
    QTest::newRow("no host") << "https:///path" << QString();
    QTest::newRow("escape inside")
        << QStringLiteral("https://a.example/\u001b]8;;x\u0007") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestFaceBook::sharedLinkMustBeAWebAddress()
{
    QFETCH(QString, link);
    QFETCH(QString, printed);
    FakeShareService service;
    const QByteArray body = QJsonDocument(
        QJsonObject { { QStringLiteral("error"), QString() },
            { QStringLiteral("link"),
                link } }).toJson(QJsonDocument::Compact);
    service.script = [&](const Request &) { return FakeShareService::json(body); };
    auto client = clientFor(service, QStringLiteral("t"));
    // The call succeeds whatever the link is. A refused link shows only as an empty sharedLink().
    QVERIFY(client->sliders_share(5));
    QCOMPARE(client->sharedLink().toString(QUrl::FullyEncoded), printed);
}

// The run's cancel flag ends an upload that the service is slow to take at once, not after
// the time-out, and keeps further requests from being sent.
void TestFaceBook::cancelAbortsTheRequestInFlight()
{
    FakeShareService service;
    service.script
        = [](const Request &) { return FakeShareService::behaving(FakeShareService::Stall); };
    // Built without clientFor, so none of its short limits apply, and the 1500 ms bound below must
    // be met through the cancel flag.
    FaceBook client(QStringLiteral("t"), service.url());
    std::atomic_bool cancelled { false };
    client.setCancelFlag(&cancelled);
    // The timer fires while upload is waiting, which requires the client to keep processing events
    // during the request.
    QTimer::singleShot(300, [&cancelled] { cancelled = true; });
    QElapsedTimer clock;
    clock.start();
    // A 4 MiB body (4 << 20 bytes) sent to a service that stalls.
    QCOMPARE(client.upload(QStringLiteral("big.jpg"), 3, QByteArray(4 << 20, 'x')),
        QStringLiteral("Cancelled."));
    QVERIFY2(clock.elapsed() < 1500, QByteArray::number(clock.elapsed()).constData());
    QCOMPARE(service.requests.size(), 1);

    // The flag stays set, so later calls return 'Cancelled.' without sending anything.
    QCOMPARE(client.upload(QStringLiteral("next.jpg"), 3, "x"), QStringLiteral("Cancelled."));
    QVERIFY(!client.sliders_share(3));
    QCOMPARE(client.errorString(), QStringLiteral("Cancelled."));
    // Waiting 100 ms gives any request that was sent time to reach the service before the count is
    // checked.
    QTest::qWait(100);
    QCOMPARE(service.requests.size(), 1);
}

void TestFaceBook::sliderIdMustBeANumber_data()
{
    QTest::addColumn<QByteArray>("idJson"); // empty: no key
    QTest::addColumn<QString>("id"); // empty: refused
    QTest::addColumn<QString>("message");
    const QString notNumber = QStringLiteral(
        "The sharing service's reply names the slider id \"%1\", which is not a positive whole "
        "number.");
    // The id may come as a JSON string or a number. newSlider returns it as text and leaves
    // errorString empty.
    QTest::newRow("text") << QByteArray("\"42\"") << "42" << QString();
    QTest::newRow("number") << QByteArray("42") << "42" << QString();
    QTest::newRow("digits then letters")
        << QByteArray("\"12abc\"") << QString() << notNumber.arg("12abc");
    QTest::newRow("negative") << QByteArray("\"-5\"") << QString() << notNumber.arg("-5");
    // Zero and negatives fail the positive check. The message quotes the value as received.
    QTest::newRow("zero") << QByteArray("0") << QString() << notNumber.arg("0");
    QTest::newRow("fraction") << QByteArray("12.5") << QString() << notNumber.arg("12.5");
    // A twenty-digit value is refused like the other non-numbers.
    QTest::newRow("too large") << QByteArray("\"99999999999999999999\"") << QString()
                               << notNumber.arg("99999999999999999999");
    // An empty string and a missing key give the same 'no slider id' message.
    QTest::newRow("empty") << QByteArray("\"\"") << QString()
                           << "The sharing service's reply names no slider id.";
    QTest::newRow("missing") << QByteArray() << QString()
                             << "The sharing service's reply names no slider id.";
}

void TestFaceBook::sliderIdMustBeANumber()
{
    QFETCH(QByteArray, idJson);
    QFETCH(QString, id);
    QFETCH(QString, message);
    FakeShareService service;
    // An empty idJson leaves the slider_id key out of the reply.
    const QByteArray body = idJson.isEmpty() ? QByteArray("{\"error\":\"\"}")
                                             : "{\"error\":\"\",\"slider_id\":" + idJson + "}";
    service.script = [&](const Request &) { return FakeShareService::json(body); };
    auto client = clientFor(service, QStringLiteral("t"));
    WaiterLog log;
    useLoopWaiter(*client, log);
    QCOMPARE(client->newSlider(), id);
    QCOMPARE(client->errorString(), message);
}

void TestFaceBook::redirectIsNamed_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QString>("target"); // with %1 for the service's address
    QTest::newRow("302 elsewhere") << 302 << QByteArray("https://login.example.org/?next=1")
                                   << "https://login.example.org/?next=1";
    // A relative Location is resolved against the service address, which %1 stands for in the
    // target column.
    QTest::newRow("301 relative") << 301 << QByteArray("/moved/here") << "%1/moved/here";
    // Without a Location header the message says 'no address'.
    QTest::newRow("307 without address") << 307 << QByteArray() << "no address";
    // The ESC in the address becomes U+FFFD, like other text from the service.
    QTest::newRow("escape in the address") << 302 << QByteArray("https://a.example/\x1b[2Kx")
                                           << QStringLiteral("https://a.example/\ufffd[2Kx");
}

// A redirect is not followed (the token would go with it), and the message says so and where
// it pointed.
void TestFaceBook::redirectIsNamed()
{
    QFETCH(int, status);
    QFETCH(QByteArray, location);
    QFETCH(QString, target);
    FakeShareService service;
    service.script = [&](const Request &) {
        Response r;
        r.status = status;
        r.body = "<html>Moved</html>";
        if (!location.isEmpty())
            r.headers << "Location: " + location;
        return r;
    };
    auto client = clientFor(service, QStringLiteral("t"));
    WaiterLog log;
    useLoopWaiter(*client, log);
    const QString expected
        = QStringLiteral("The sharing service answered with a redirect (HTTP "
                         "%1) to %2, which is not followed; check the service "
                         "address.")
              .arg(status)
              .arg(target.contains(QLatin1String("%1")) ? target.arg(service.url().toString())
                                                        : target);
    QCOMPARE(client->newSlider(), QString());
    QCOMPARE(client->errorString(), expected);
    QCOMPARE(client->upload(QStringLiteral("a.css"), 2, "p{}"), expected);
    QVERIFY(!client->sliders_share(2));
    QCOMPARE(client->errorString(), expected);
    // One request per call: none of the three follows the redirect with a second request.
    QCOMPARE(service.requests.size(), 3);
    QVERIFY(log.opened.isEmpty());
}

// Runs without a GUI application. The .moc include is needed because the Q_OBJECT test class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestFaceBook)
#include "tst_facebook.moc"
