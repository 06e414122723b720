/*
 * A client for a sharing web service. Each request runs synchronously in call(), inside a local
 * event loop that enforces a size limit, a deadline and cancellation. call() parses the JSON reply
 * into m_replyMap, whose "error" entry carries any failure. The service address is checked once in
 * the constructor, and every public call refuses to run while that check failed. Before each call,
 * resetToken() puts the token into the cookie jar. newSlider() repeats sliders_new() until the
 * service hands out an id; when the service asks for authorisation, it shows the address, opens
 * the browser once, and lets onTimer() poll the status address until the waiter is accepted or
 * rejected. upload() posts a multipart body built by makeBoundary() and multipartBody().
 */
#include "net/facebook.h"

#include "core/qtjson.h"

#include <QDebug>
#include <QEventLoop>
#include <QHostAddress>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <QUrlQuery>

namespace Lumarail {

namespace {

// Guards g_serviceForProcess, which setServiceForProcess writes and configuredService reads.
QMutex g_serviceMutex;
// When non-empty, this overrides the environment and the settings for every object built with the
// one-argument constructor from then on.
QUrl g_serviceForProcess;

// A cookie value as RFC 6265 section 4.1.1 allows it; anything else could break the Cookie
// header, so such a token is not sent at all.
bool isCookieValue(const QString &value)
{
    // Only printable ASCII from 0x21 to 0x7e is allowed, minus the quote, comma, semicolon and
    // backslash. Blanks and any non-ASCII character fail.
    for (const QChar c : value) {
        const ushort u = c.unicode();
        if (u < 0x21 || u > 0x7e || u == '"' || u == ',' || u == ';' || u == '\\')
            return false;
    }
    return true;
}

bool isWebAddress(const QUrl &url)
{
    // Both schemes pass here; callers decide whether plain http is allowed.
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

// A file name inside a quoted header parameter, encoded as browsers encode form uploads, so
// that a quote, CR or LF cannot end the parameter or the header.
QByteArray headerFileName(const QString &fileName)
{
    QByteArray name = fileName.toUtf8();
    // Only these three characters are escaped, e.g. a"b.png becomes a%22b.png; every other byte
    // goes out as UTF-8.
    name.replace('"', "%22");
    name.replace('\r', "%0D");
    name.replace('\n', "%0A");
    return name;
}

} // namespace

void FaceBookLoopWaiter::showAuthorisation(const QUrl &address)
{
    if (onAuthorisation)
        onAuthorisation(address);
}

void FaceBookLoopWaiter::openBrowser(const QUrl &address)
{
    if (onOpenBrowser)
        onOpenBrowser(address);
}

bool FaceBookLoopWaiter::wait()
{
    // -1 means undecided; accept() sets 1 and reject() sets 0.
    m_result = -1;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(50);
    // A cancel from outside never calls reject(), so each tick polls interrupted. A cancel becomes
    // result 0 and is remembered in m_cancelled.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (m_result < 0 && interrupted && interrupted()) {
            m_cancelled = true;
            m_result = 0;
        }
        if (m_result >= 0)
            loop.quit();
    });
    tick.start();
    m_loop = &loop;
    if (m_result < 0)
        loop.exec();
    // After wait() returns, accept() and reject() only record a result and have no loop to quit.
    m_loop = nullptr;
    return m_result == 1;
}

void FaceBookLoopWaiter::accept()
{
    m_result = 1;
    if (m_loop)
        m_loop->quit();
}

void FaceBookLoopWaiter::reject()
{
    m_result = 0;
    if (m_loop)
        m_loop->quit();
}

bool FaceBookLoopWaiter::isCancelled() const
{
    // Once a wait has been cancelled, the waiter stays cancelled; otherwise the callback is asked
    // afresh.
    return m_cancelled || (interrupted && interrupted());
}

FaceBook::FaceBook(const QString &token, QObject *parent)
    : FaceBook(token, configuredService(), parent)
{}

FaceBook::FaceBook(const QString &token, const QUrl &service, QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_token(token)
    , m_service(service)
    , m_serviceError(checkService(service))
{
    // No cache: nothing from the service is ever stored or answered from disk.
    m_request.setAttribute(
        QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // 3xx replies come back to call() unfollowed, and call() turns them into an error.
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // The transfer time-out aborts a request when no data flows for m_timeout milliseconds;
    // setTimeout() keeps it in step.
    m_request.setTransferTimeout(m_timeout);
}

FaceBook::~FaceBook()
{
    if (m_reply) {
        // Aborting first stops a transfer still running before its reply object goes.
        m_reply->abort();
        delete m_reply;
    }
}

void FaceBook::setTimeout(int msecs)
{
    m_timeout = msecs;
    m_request.setTransferTimeout(msecs);
}

// Order of precedence: the process override, then the environment variable, then the
// "ShareService" setting. StrictMode turns a malformed address into an invalid URL, which
// checkService() reports; an empty result means no service is configured.
QUrl FaceBook::configuredService()
{
    {
        QMutexLocker lock(&g_serviceMutex);
        if (!g_serviceForProcess.isEmpty())
            return g_serviceForProcess;
    }
    const QString env = qEnvironmentVariable("LUMARAIL_SHARE_SERVICE").trimmed();
    if (!env.isEmpty())
        return QUrl(env, QUrl::StrictMode);
    QSettings settings;
    return QUrl(
        settings.value(QStringLiteral("ShareService")).toString().trimmed(), QUrl::StrictMode);
}

// An empty URL clears the override, since configuredService() only uses a non-empty one.
void FaceBook::setServiceForProcess(const QUrl &service)
{
    QMutexLocker lock(&g_serviceMutex);
    g_serviceForProcess = service;
}

bool FaceBook::isLoopback(const QUrl &url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// An empty string means the address is usable. A query or fragment is refused because callUrl()
// replaces the query with its own.
QString FaceBook::checkService(const QUrl &service)
{
    if (service.isEmpty())
        return tr("No sharing service is configured. Enter its address in the publishing "
                  "settings, or set LUMARAIL_SHARE_SERVICE (for example "
                  "https://share.example.org).");
    if (!isWebAddress(service) || service.hasQuery() || service.hasFragment())
        return tr("The sharing service address is not valid: %1").arg(service.toDisplayString());
    // The token is a password: over the internet it travels encrypted only.
    if (service.scheme() == QLatin1String("http") && !isLoopback(service))
        return tr("The sharing service must be reached over https; plain http is only allowed "
                  "for a service on this computer: %1")
            .arg(service.toDisplayString());
    return QString();
}

QUrl FaceBook::callUrl(const QString &call, const QString &param) const
{
    QUrl url = m_service;
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("call"), call);
    if (!param.isNull())
        query.addQueryItem(QStringLiteral("param"), param);
    url.setQuery(query);
    return url;
}

void FaceBook::fail(const QString &text)
{
    // The whole map is replaced, so the error is the only entry callers then see.
    m_replyMap.clear();
    m_replyMap.insert(QStringLiteral("error"), text);
}

void FaceBook::resetToken()
{
    // The cookie is scoped to the service host's root path, with its port kept, so it goes with
    // every call and status poll on that host.
    QUrl root;
    root.setScheme(m_service.scheme());
    root.setHost(m_service.host());
    if (m_service.port() >= 0)
        root.setPort(m_service.port());
    root.setPath(QStringLiteral("/"));
    QNetworkCookieJar *jar = m_manager->cookieJar();
    // A copy: removing from this list does not touch the jar, hence the second loop below.
    QList<QNetworkCookie> cookies = jar->cookiesForUrl(root);
    for (int i = cookies.size() - 1; i >= 0; --i) {
        if (cookies.at(i).name() == "token")
            cookies.removeAt(i);
    }
    // An empty token, or one that is not a valid cookie value, leaves no token cookie at all.
    if (!m_token.isEmpty() && isCookieValue(m_token)) {
        QNetworkCookie cookie("token", m_token.toLatin1());
        cookie.setPath(QStringLiteral("/"));
        // Never sent again over plain http once the service is reached over https.
        cookie.setSecure(m_service.scheme() == QLatin1String("https"));
        cookies.append(cookie);
    }
    // The jar only adds and replaces; drop the old token explicitly.
    for (const QNetworkCookie &old : jar->cookiesForUrl(root)) {
        if (old.name() == "token")
            jar->deleteCookie(old);
    }
    // Puts back the other cookies unchanged, plus the new token if there is one.
    jar->setCookiesFromUrl(cookies, root);
}

bool FaceBook::call(const QUrl &url, const QByteArray *body)
{
    // Runs one request to completion. It returns true only when the transfer succeeded, the reply
    // is no redirect, and the reply parses as a JSON object; on false, m_replyMap holds an "error"
    // entry.
    m_networkError.clear();
    m_body.clear();
    // The previous reply is kept until the next call so sliders_new() can read its Set-Cookie
    // headers.
    if (m_reply) {
        delete m_reply;
        m_reply = nullptr;
    }
    // A request that is already cancelled is not sent.
    if (isCancelled()) {
        m_networkError = tr("Cancelled.");
        fail(m_networkError);
        return false;
    }
    m_request.setUrl(url);
    QNetworkReply *reply = body ? m_manager->post(m_request, *body) : m_manager->get(m_request);
    m_reply = reply;

    bool tooLarge = false;
    bool timedOut = false;
    bool interrupted = false;
    QEventLoop loop;
    const auto take = [&] {
        if (!reply->isOpen())
            return;
        // Reads at most one byte past the limit, so an overflow shows without buffering more; e.g.
        // with a limit of 1000 and 990 bytes held, at most 11 more are read.
        const qint64 room = m_replyLimit + 1 - m_body.size();
        if (room > 0)
            m_body += reply->read(room);
        if (m_body.size() > m_replyLimit && !tooLarge) {
            tooLarge = true;
            // The abort ends the transfer, and its finished signal quits the loop.
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::readyRead, &loop, take);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer time-out catches a stalled service; this one a reply that trickles on.
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    // About one extra millisecond per 32 bytes uploaded: a 3,200,000-byte body adds 100,000 ms.
    // The sum is clamped because the timer takes an int.
    const qint64 uploadAllowance = body ? body->size() / 32 : 0; // at least 32 kB/s
    deadline.start(int(qMin<qint64>(m_timeout + uploadAllowance, INT_MAX)));
    QTimer tick;
    connect(&tick, &QTimer::timeout, &loop, [&] {
        // Either the waiter's cancel or this object's own cancel check stops the transfer.
        if (!interrupted && ((m_waiter && m_waiter->isCancelled()) || isCancelled())) {
            interrupted = true;
            reply->abort();
        }
    });
    tick.start(50);
    if (!reply->isFinished())
        loop.exec();
    // Reads what the last readyRead left unread; after an abort the partial body is not extended.
    if (!tooLarge && !timedOut && !interrupted)
        take();

    if (tooLarge)
        m_networkError
            = tr("The sharing service sent a reply larger than %1 bytes.").arg(m_replyLimit);
    else if (timedOut)
        m_networkError = tr("The sharing service did not answer in time.");
    else if (interrupted)
        m_networkError = tr("Cancelled.");
    else if (reply->error() == QNetworkReply::OperationCanceledError)
        m_networkError = tr("The sharing service did not answer in time.");
    else if (reply->error() != QNetworkReply::NoError)
        m_networkError = reply->errorString();

    // Redirects are not followed: the token must not go to whatever address a reply names.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only checked when the transfer itself succeeded; without an HTTP reply the status reads as
    // 0.
    if (m_networkError.isEmpty() && status >= 300 && status < 400) {
        const QByteArray location = reply->rawHeader("Location");
        // A relative Location is resolved against the request's URL. The fully encoded form
        // escapes control characters, and text that is not a valid address is shown raw.
        const QUrl target = url.resolved(QUrl::fromEncoded(location, QUrl::StrictMode));
        const QString where = location.isEmpty() ? tr("no address")
            : target.isValid()                   ? target.toString(QUrl::FullyEncoded)
                                                 : QString::fromUtf8(location);
        m_networkError = tr("The sharing service answered with a redirect (HTTP %1) to %2, "
                            "which is not followed; check the service address.")
                             .arg(status)
                             .arg(where);
        fail(m_networkError);
        return false;
    }

    // The text up to its first NUL byte, as JSON.
    const int nul = m_body.indexOf('\0');
    const QString text = QString::fromUtf8(nul >= 0 ? m_body.left(nul) : m_body);
    bool ok = true;
    // The body is parsed even after a network error, so the service's own "error" text wins over
    // the network message below.
    const QVariant parsed = QtJson::parse(text, ok);
    // Anything but an object becomes an empty map.
    m_replyMap = parsed.type() == QVariant::Map ? parsed.toMap() : QVariantMap();
    if (!m_networkError.isEmpty()) {
        if (m_replyMap.value(QStringLiteral("error")).toString().isEmpty())
            m_replyMap.insert(QStringLiteral("error"), m_networkError);
        return false;
    }
    // A reply that is not an object would otherwise read as a success with nothing in it.
    if (!ok || parsed.type() != QVariant::Map) {
        m_networkError = tr("The sharing service sent a reply that is not understood.");
        fail(m_networkError);
        return false;
    }
    return true;
}

bool FaceBook::sliders_new()
{
    if (!m_serviceError.isEmpty()) {
        fail(m_serviceError);
        return false;
    }
    resetToken();
    const bool transported = call(callUrl(QStringLiteral("sliders_new")), nullptr);
    qDebug() << "sliders_new()=" << m_replyMap;
    // The service may hand out a token while it asks for the authorisation; it is the one
    // that the authorisation then vouches for. A reply that sets none keeps the old one.
    if (m_reply) {
        // Read from the reply of the call just made, whether or not it failed.
        const auto cookies
            = m_reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>();
        for (const QNetworkCookie &cookie : cookies) {
            if (cookie.name() == "token")
                m_token = QString::fromUtf8(cookie.value());
        }
    }
    return transported && m_replyMap.value(QStringLiteral("error")).toString().isEmpty();
}

QString FaceBook::newSlider()
{
    std::unique_ptr<FaceBookWaiter> waiter
        = m_waiterFactory ? m_waiterFactory() : std::make_unique<FaceBookLoopWaiter>();
    m_waiter = waiter.get();
    QTimer timer;
    // Lets onTimer() stop polling once the waiter is accepted.
    m_pollTimer = &timer;
    timer.setInterval(m_pollInterval);
    connect(&timer, &QTimer::timeout, this, &FaceBook::onTimer);
    bool browserOpened = false;
    m_authClock.invalidate();
    // Clears the state onTimer() reads, so a late tick finds no waiter and does nothing.
    const auto done = [&](const QString &id) {
        timer.stop();
        m_waiter->finish();
        m_waiter = nullptr;
        m_pollTimer = nullptr;
        m_statusUrl.clear();
        return id;
    };

    for (;;) {
        timer.stop();
        m_waiter->showBusy();
        if (sliders_new()) {
            const QString id = m_replyMap.value(QStringLiteral("slider_id")).toString();
            // At most 18 digits always fits in a 64-bit integer, and the > 0 test rejects "0" and
            // "000".
            static const QRegularExpression number(QStringLiteral("^[0-9]{1,18}$"));
            if (number.match(id).hasMatch() && id.toLongLong() > 0)
                return done(id);
            fail(id.isEmpty()
                    ? tr("The sharing service's reply names no slider id.")
                    : tr("The sharing service's reply names the slider id \"%1\", which is not a "
                         "positive whole number.")
                          .arg(id));
            return done(QString());
        }
        if (m_waiter->isCancelled()) {
            fail(tr("Cancelled."));
            return done(QString());
        }
        const QString authorize = m_replyMap.value(QStringLiteral("facebook_authorize")).toString();
        if (authorize.isEmpty()) {
            // The failure sliders_new() recorded stays in the reply map as the reason.
            qDebug() << "no facebook_authorize";
            return done(QString());
        }
        // Only web pages go to the browser; a service must not make it start other programs.
        const QUrl authUrl(authorize, QUrl::StrictMode);
        const QUrl status(
            m_replyMap.value(QStringLiteral("authorization_status")).toString(), QUrl::StrictMode);
        // The status is polled without the token, yet not in clear across the internet.
        const bool statusAllowed = status.isEmpty()
            || (isWebAddress(status)
                && (status.scheme() == QLatin1String("https") || isLoopback(status)));
        if (!isWebAddress(authUrl) || !statusAllowed) {
            fail(tr("The sharing service sent an authorisation address that is not a web "
                    "page: %1")
                     .arg(authorize));
            return done(QString());
        }
        // The clock starts at the first authorisation request and is never reset, so m_maxAuthWait
        // bounds the whole authorisation however often the service asks again.
        if (!m_authClock.isValid())
            m_authClock.start();
        else if (m_authClock.hasExpired(m_maxAuthWait)) {
            fail(tr("The authorisation was not given in time."));
            return done(QString());
        }
        m_waiter->showAuthorisation(authUrl);
        m_statusUrl = status;
        // The browser opens only once; later rounds only update the address shown.
        if (!browserOpened) {
            browserOpened = true;
            m_waiter->openBrowser(authUrl);
        }
        timer.start();
        const bool accepted = m_waiter->wait();
        timer.stop();
        if (!accepted) {
            // A rejection comes either from onTimer() on expiry or from a cancel; the clock tells
            // them apart.
            fail(m_authClock.hasExpired(m_maxAuthWait)
                    ? tr("The authorisation was not given in time.")
                    : tr("Cancelled."));
            return done(QString());
        }
    }
}

void FaceBook::onTimer()
{
    // call() runs a nested event loop in which this timer fires again; m_polling keeps those ticks
    // from starting a second request.
    if (!m_waiter || m_polling)
        return;
    if (m_authClock.isValid() && m_authClock.hasExpired(m_maxAuthWait)) {
        m_waiter->reject();
        return;
    }
    // With no status address there is nothing to poll; the wait ends through the waiter alone.
    if (m_statusUrl.isEmpty())
        return;
    m_polling = true;
    const bool ok = call(m_statusUrl, nullptr);
    m_polling = false;
    // m_waiter is checked again because newSlider() may have finished during the nested loop in
    // call().
    if (ok && m_waiter && m_replyMap.value(QStringLiteral("ready")).toBool()) {
        // No further polls while the wait winds down.
        if (m_pollTimer)
            m_pollTimer->stop();
        m_waiter->accept();
    }
}

QByteArray FaceBook::multipartBody(const QByteArray &boundary, const QByteArray &action,
    const QString &fileName, const QByteArray &data)
{
    // Three parts in this order: the action, the file with its type, and the file name as a plain
    // field. The closing boundary carries the trailing "--".
    QByteArray body;
    body.reserve(data.size() + 512 + fileName.size() * 6);
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"action\"\r\n\r\n";
    body += action;
    body += "\r\n";
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"uploaded\"; filename=\""
        + headerFileName(fileName) + "\"\r\n";
    body += "Content-Type: " + mimeByExt(fileName).toLatin1() + "\r\n\r\n";
    body += data;
    body += "\r\n";
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"filename\"\r\n\r\n";
    // A part body, not a header parameter, so the name goes out as plain UTF-8.
    body += fileName.toUtf8();
    body += "\r\n";
    body += "--" + boundary + "--\r\n";
    return body;
}

QByteArray FaceBook::makeBoundary(
    const QByteArray &action, const QString &fileName, const QByteArray &data)
{
    const QByteArray name = fileName.toUtf8();
    for (;;) {
        // Three unsigned 64-bit numbers of up to 20 digits each follow the dashes; a boundary
        // found in any part's bytes is thrown away and drawn again.
        QByteArray boundary("---");
        for (int i = 0; i < 3; ++i)
            boundary += QByteArray::number(QRandomGenerator::global()->generate64());
        // With about 57 random digits a match is all but impossible; checking makes it certain.
        if (!data.contains(boundary) && !name.contains(boundary) && !action.contains(boundary))
            return boundary;
    }
}

QString FaceBook::upload(const QString &fileName, long sliderId, const QByteArray &data)
{
    if (!m_serviceError.isEmpty()) {
        fail(m_serviceError);
        return m_serviceError;
    }
    resetToken();
    const QUrl url = callUrl(QStringLiteral("upload"), QString::number(sliderId));
    // The action field carries the call's own address, percent-encoded once more.
    const QByteArray action = QUrl::toPercentEncoding(url.toString(QUrl::FullyEncoded));
    const QByteArray boundary = makeBoundary(action, fileName, data);
    const QByteArray body = multipartBody(boundary, action, fileName, data);
    m_request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    m_request.setRawHeader("Content-Length", QByteArray::number(body.size()));
    const bool ok = call(url, &body);
    // Cleared so later calls through the shared request do not carry the upload's headers.
    m_request.setRawHeader("Content-Type", QByteArray());
    m_request.setRawHeader("Content-Length", QByteArray());
    // The service's own explanation, else the network's.
    if (!ok)
        return errorString();
    return displayText(m_replyMap.value(QStringLiteral("error")).toString());
}

QString FaceBook::slider_link(long sliderId) const
{
    QUrl link;
    link.setScheme(m_service.scheme().isEmpty() ? QStringLiteral("http") : m_service.scheme());
    link.setHost(QStringLiteral("s.") + m_service.host());
    if (m_service.port() >= 0)
        link.setPort(m_service.port());
    link.setPath(QLatin1Char('/') + QString::fromLatin1(long2base62(sliderId)));
    return link.toString();
}

bool FaceBook::sliders_share(long sliderId)
{
    if (!m_serviceError.isEmpty()) {
        fail(m_serviceError);
        return false;
    }
    resetToken();
    const bool ok
        = call(callUrl(QStringLiteral("sliders_share"), QString::number(sliderId)), nullptr);
    // The log shows at most the first 4096 bytes of the reply.
    qDebug() << QStringLiteral("sliders_share(%1)=").arg(sliderId) << m_body.left(4096);
    if (!m_networkError.isEmpty())
        qDebug() << "error:" << m_replyMap.value(QStringLiteral("error")).toString();
    return ok && m_replyMap.value(QStringLiteral("error")).toString().isEmpty();
}

QUrl FaceBook::sharedLink() const
{
    // Only an http or https address with a host is handed out; anything else becomes an empty URL.
    const QUrl link(m_replyMap.value(QStringLiteral("link")).toString(), QUrl::StrictMode);
    return isWebAddress(link) ? link : QUrl();
}

QString FaceBook::displayText(const QString &text)
{
    QString shown = text.left(MaxDisplayText);
    if (!shown.isEmpty() && shown.at(shown.size() - 1).isHighSurrogate())
        shown.chop(1);
    for (QChar &c : shown) {
        const ushort u = c.unicode();
        const bool control = u < 0x20 || (u >= 0x7f && u < 0xa0);
        // Unicode's bidirectional controls, which can make text read other than it is.
        const bool reordering = u == 0x061c || u == 0x200e || u == 0x200f
            || (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
        if (control || reordering)
            c = QChar(QChar::ReplacementCharacter);
    }
    if (text.size() > MaxDisplayText)
        shown += QStringLiteral("...");
    return shown;
}

QString mimeByExt(const QString &fileName)
{
    // The suffix is what follows the last dot, compared case-sensitively: "a.tar.gz" gives "gz",
    // and "PAGE.HTML" falls through to the default.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot >= 0 ? fileName.mid(dot + 1) : QString();
    if (suffix == QLatin1String("html") || suffix == QLatin1String("css")
        || suffix == QLatin1String("xml"))
        return QStringLiteral("text/") + suffix;
    if (suffix == QLatin1String("js"))
        return QStringLiteral("text/javascript");
    if (suffix == QLatin1String("jpeg") || suffix == QLatin1String("gif")
        || suffix == QLatin1String("png"))
        return QStringLiteral("image/") + suffix;
    // Also "jpg": the services read this rule as part of the protocol.
    return QStringLiteral("multipart/mixed");
}

QByteArray long2base62(long n)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QByteArray text;
    if (n == 0)
        return text;
    for (;;) {
        const long digit = n % 62;
        text += digits[digit < 0 ? -digit : digit];
        if (n >= -61 && n <= 61)
            break;
        n /= 62;
    }
    return text;
}

} // namespace Lumarail
