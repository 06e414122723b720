/*
 * Parses HTTP/1.1 requests from each connection into Request values, appends them to requests, and
 * answers each with the Response that script returns, or {"error":""} without a script. m_buffers
 * keeps each socket's unparsed bytes, so a request split across reads waits until it is whole, and
 * several requests in one read are each handled. Tests read requests afterwards to learn which
 * calls were made and in what order.
 */
#pragma once

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <functional>

// A scripted sharing service on 127.0.0.1: every request is recorded and answered by the
// script, which can also make the service misbehave (drop the connection, never answer,
// answer without end).
class FakeShareService : public QObject
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray target;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        QString query(const QString &key) const
        {
            // Only the part after '?' is parsed, fully decoded; an absent key gives an empty
            // string.
            const int q = target.indexOf('?');
            return QUrlQuery(QString::fromUtf8(q >= 0 ? target.mid(q + 1) : QByteArray()))
                .queryItemValue(key, QUrl::FullyDecoded);
        }
        QByteArray path() const
        {
            const int q = target.indexOf('?');
            return q >= 0 ? target.left(q) : target;
        }
        // The value of one cookie, or a null array when the request has none of that name.
        QByteArray cookie(const QByteArray &name) const
        {
            // With the header "a=1; b=2", asking for "b" gives "2".
            for (QByteArray pair : headers.value("cookie").split(';')) {
                pair = pair.trimmed();
                if (pair.startsWith(name + '='))
                    return pair.mid(name.size() + 1);
            }
            return QByteArray();
        }
    };

    // Drop aborts the connection, Stall never writes, and Endless sends a body that never ends.
    enum Behaviour { Answer, Drop, Stall, Endless };
    struct Response
    {
        Behaviour behaviour = Answer;
        QByteArray body;
        QList<QByteArray> headers; // extra raw header lines
        int status = 200;
    };

    // Called for each request after it has been appended to requests.
    std::function<Response(const Request &)> script;
    QList<Request> requests;

    FakeShareService()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                // Each socket frees itself once the client disconnects.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
    }
    // The path is appended to the base text, so it should begin with "/".
    QUrl url(const QString &path) const { return QUrl(url().toString() + path); }

    static Response json(const QByteArray &body, const QList<QByteArray> &headers = {})
    {
        Response r;
        r.body = body;
        r.headers = headers;
        return r;
    }
    static Response behaving(Behaviour behaviour)
    {
        Response r;
        r.behaviour = behaviour;
        return r;
    }

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        // Loops because one read may hold several complete requests.
        for (;;) {
            const int end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request request;
            // Split on LF only; trimming removes the CR of the request line and of each header
            // name and value.
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            const QList<QByteArray> first = lines.first().trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            for (int i = 1; i < lines.size(); ++i) {
                const int colon = lines.at(i).indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                        lines.at(i).mid(colon + 1).trimmed());
            }
            // Without Content-Length the body counts as empty.
            const int length = request.headers.value("content-length").toInt();
            // An incomplete body leaves the buffer as it is; the headers are parsed again on the
            // next read.
            if (buffer.size() < end + 4 + length)
                return;
            request.body = buffer.mid(end + 4, length);
            buffer.remove(0, end + 4 + length);
            requests.append(request);
            respond(socket, script ? script(request) : json("{\"error\":\"\"}"));
        }
    }

    void respond(QTcpSocket *socket, const Response &response)
    {
        switch (response.behaviour) {
        case Drop:
            socket->abort();
            return;
        case Stall:
            return;
        case Endless: {
            // The JSON string is opened and never closed, so no parser can finish the reply.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                          "Connection: close\r\n\r\n{\"error\":\"");
            auto *timer = new QTimer(socket);
            QPointer<QTcpSocket> guard(socket);
            connect(timer, &QTimer::timeout, socket, [guard] {
                // Adds 16 KiB each millisecond only while less than 1 MiB is queued, which keeps
                // memory bounded; the guard stops writes once the socket is gone.
                if (guard && guard->bytesToWrite() < 1024 * 1024)
                    guard->write(QByteArray(16 * 1024, 'x'));
            });
            timer->start(1);
            return;
        }
        case Answer:
            break;
        }
        // The reason phrase is always "Whatever"; Content-Length comes from the body, and the
        // script's extra header lines follow as written.
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Whatever\r\n";
        head += "Content-Type: application/json\r\n";
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        for (const QByteArray &line : response.headers)
            head += line + "\r\n";
        socket->write(head + "\r\n" + response.body);
    }

    QTcpServer m_server;
    QMap<QTcpSocket *, QByteArray> m_buffers;
};
