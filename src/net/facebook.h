#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>

class QEventLoop;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace Lumarail {

// What the user sees while a slider is being created: a busy indicator, then the request to
// authorise in the browser, until the service reports the authorisation or the user gives up.
// The window shows a dialog; the command line writes to standard error.
class FaceBookWaiter
{
public:
    virtual ~FaceBookWaiter() = default;

    // Only the busy indicator.
    virtual void showBusy() = 0;
    // Asks the user to authorise at address (kept for a button that opens it again).
    virtual void showAuthorisation(const QUrl &address) = 0;
    virtual void openBrowser(const QUrl &address) = 0;
    // Blocks in a local event loop until accept() (true) or until the user gives up or
    // reject() is called (false).
    virtual bool wait() = 0;
    virtual void accept() = 0;
    virtual void reject() = 0;
    // The user gave up (closed the dialog, pressed Ctrl-C); a request in flight is abandoned.
    virtual bool isCancelled() const = 0;
    virtual void finish() = 0;
};

// A waiter without a window: an event loop, with the messages and the browser left to
// callbacks. The command line and the tests use it.
class FaceBookLoopWaiter : public FaceBookWaiter
{
public:
    std::function<void(const QUrl &)> onAuthorisation;
    std::function<void(const QUrl &)> onOpenBrowser;
    // Polled while waiting; true ends the wait as if the user had given up.
    std::function<bool()> interrupted;

    void showBusy() override {}
    void showAuthorisation(const QUrl &address) override;
    void openBrowser(const QUrl &address) override;
    bool wait() override;
    void accept() override;
    void reject() override;
    bool isCancelled() const override;
    void finish() override {}

private:
    int m_result = -1;
    bool m_cancelled = false;
    QEventLoop *m_loop = nullptr;
};

// The client of the sharing service: creates a slider (sending the user to the service's
// authorisation page when needed and polling until it is given), uploads the exported files
// and shares the slider. The service knows the user by the cookie "token". Every call blocks
// in a nested event loop on the calling thread, with a time-out and a bound on the reply.
// One client serves one publication on one thread.
class FaceBook : public QObject
{
    Q_OBJECT

public:
    explicit FaceBook(const QString &token, QObject *parent = nullptr);
    FaceBook(const QString &token, const QUrl &service, QObject *parent = nullptr);
    ~FaceBook() override;

    // The id of a new slider, or an empty string when the service refused, the user gave up or
    // the wait for the authorisation ran out; replyMap()["error"] then says why.
    QString newSlider();
    bool sliders_new();
    // Empty on success, otherwise the reason.
    QString upload(const QString &fileName, long sliderId, const QByteArray &data);
    QString slider_link(long sliderId) const;
    bool sliders_share(long sliderId);

    QString token() const { return m_token; }
    QVariantMap replyMap() const { return m_replyMap; }
    // The reason of the last failure, fit to be shown: the service's words pass through
    // displayText().
    QString errorString() const
    {
        return displayText(m_replyMap.value(QStringLiteral("error")).toString());
    }
    QUrl service() const { return m_service; }
    // The "link" of the last sliders_share reply when it is a web address (http or https),
    // else an empty address.
    QUrl sharedLink() const;

    // The run's cancel flag (borrowed; may be null). Once it is set, a request in flight is
    // abandoned within a fraction of a second and no new one is sent.
    void setCancelFlag(const std::atomic_bool *cancelled) { m_cancelled = cancelled; }

    // Text from the service made safe for a terminal or a message box: control characters
    // (which could move the cursor, rewrite the line or carry terminal links) and the marks
    // that reorder text are replaced by U+FFFD, and the text is cut to a sane length.
    static QString displayText(const QString &text);
    static constexpr int MaxDisplayText = 2000;

    // Who shows the wait for the authorisation; a FaceBookLoopWaiter unless set.
    void setWaiterFactory(std::function<std::unique_ptr<FaceBookWaiter>()> factory)
    {
        m_waiterFactory = std::move(factory);
    }
    // Limits; the defaults suit people, tests shorten them.
    void setTimeout(int msecs);
    void setPollInterval(int msecs) { m_pollInterval = msecs; }
    void setMaxAuthorisationWait(qint64 msecs) { m_maxAuthWait = msecs; }
    void setReplyLimit(qint64 bytes) { m_replyLimit = bytes; }

    // The service's base address: the one set for this process (the command line's
    // --service), else the environment's LUMARAIL_SHARE_SERVICE, else the application
    // setting "ShareService". Empty when none is configured.
    static QUrl configuredService();
    static void setServiceForProcess(const QUrl &service);
    // Empty when the address may carry the token, else the reason it may not.
    static QString checkService(const QUrl &service);
    static bool isLoopback(const QUrl &url);

    // The upload body; boundary must not occur in any of the parts.
    static QByteArray multipartBody(const QByteArray &boundary, const QByteArray &action,
        const QString &fileName, const QByteArray &data);
    // A long random boundary that occurs in none of the parts.
    static QByteArray makeBoundary(
        const QByteArray &action, const QString &fileName, const QByteArray &data);

    static constexpr int DefaultTimeout = 30000;
    static constexpr int DefaultPollInterval = 1000;
    static constexpr qint64 DefaultMaxAuthorisationWait = 10 * 60 * 1000;
    static constexpr qint64 DefaultReplyLimit = 1024 * 1024;

public slots:
    void onTimer();

private:
    QUrl callUrl(const QString &call, const QString &param = QString()) const;
    void resetToken();
    bool call(const QUrl &url, const QByteArray *body);
    void fail(const QString &text);
    bool isCancelled() const { return m_cancelled && *m_cancelled; }

    QNetworkAccessManager *m_manager;
    QNetworkRequest m_request;
    QNetworkReply *m_reply = nullptr;
    QVariantMap m_replyMap;
    QByteArray m_body;
    QString m_networkError;
    QUrl m_statusUrl;
    QString m_token;
    QUrl m_service;
    QString m_serviceError;
    FaceBookWaiter *m_waiter = nullptr;
    QTimer *m_pollTimer = nullptr;
    std::function<std::unique_ptr<FaceBookWaiter>()> m_waiterFactory;
    QElapsedTimer m_authClock;
    bool m_polling = false;
    int m_timeout = DefaultTimeout;
    int m_pollInterval = DefaultPollInterval;
    qint64 m_maxAuthWait = DefaultMaxAuthorisationWait;
    qint64 m_replyLimit = DefaultReplyLimit;
    const std::atomic_bool *m_cancelled = nullptr;
};

QString mimeByExt(const QString &fileName);
QByteArray long2base62(long n);

} // namespace Lumarail
