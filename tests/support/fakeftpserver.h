/*
 * Serves each control connection through a Session kept in m_sessions. readLines splits the input
 * into lines, records each in commands, and dispatches the upper-cased verb to handlers, which
 * installDefaults fills and a test may overwrite. PASV or EPSV opens a per-session data listener;
 * STOR and NLST then wait for both the command and the data connection, in either order, through
 * the storing and listingPending flags before finishStore or sendListing completes the transfer.
 * folders and files are shared by all sessions, so one session's upload shows in another's
 * listing.
 */
#pragma once

// A scripted FTP server for tests: it answers the commands our client sends with plausible
// replies, keeps folders and uploaded files in memory, records every command line, and lets a
// test replace the answer to any command to act out a fault.

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <vector>

class FakeFtpServer : public QObject
{
public:
    // State of one control connection; the server owns it in m_sessions for its whole life, so the
    // socket lambdas that capture it keep a valid pointer.
    struct Session
    {
        FakeFtpServer *server = nullptr;
        QTcpSocket *control = nullptr;
        QTcpServer *dataListener = nullptr;
        QTcpSocket *data = nullptr;
        // Bytes of the current upload, saved into files and cleared by finishStore.
        QByteArray received;
        QString cwd = QStringLiteral("/");
        QString storPath;
        // True from STOR until the upload is saved.
        bool storing = false;
        // The names a list command is sending; it ends when its data connection is closed.
        QByteArray listing;
        bool listingPending = false;
        // Set when the data connection closes; finishStore needs it together with storing.
        bool dataClosed = false;
        // True when the 226 went out with the 150, so finishStore must not send a second one.
        bool replied226 = false;

        // Adds the CRLF line end; send writes raw bytes for several lines at once.
        void reply(const QByteArray &text) { control->write(text + "\r\n"); }
        void send(const QByteArray &raw) { control->write(raw); }
        // Resets the connection without a closing handshake, for handlers that act out a lost
        // link.
        void drop() { control->abort(); }
        // Joins a relative argument to cwd without doubling the slash at the root and strips
        // trailing slashes except for the root itself: cwd "/pub" with "a/" gives "/pub/a", cwd
        // "/" with "x" gives "/x", and "/" stays "/".
        QString resolve(const QString &arg) const
        {
            QString path = arg.startsWith(QLatin1Char('/'))
                ? arg
                : (cwd == QLatin1String("/") ? QString() : cwd) + QLatin1Char('/') + arg;
            while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
                path.chop(1);
            return path;
        }
        // Opens a listener for a passive data connection and returns its port.
        quint16 openData()
        {
            // A new PASV or EPSV replaces the previous listener; the new one is parented to the
            // control socket.
            delete dataListener;
            dataListener = new QTcpServer(control);
            // Port 0 lets the system pick a free port, read back below.
            dataListener->listen(server->m_address, 0);
            // Resets the flag for the coming transfer.
            dataClosed = false;
            QObject::connect(dataListener, &QTcpServer::newConnection, control, [this] {
                data = dataListener->nextPendingConnection();
                // With stallData set, readyRead reads nothing and the buffer holds one byte, so
                // the socket stops reading and the client's upload stalls once the TCP window
                // fills.
                if (server->stallData)
                    data->setReadBufferSize(1);
                QObject::connect(data, &QTcpSocket::readyRead, control, [this] {
                    if (!server->stallData)
                        received += data->readAll();
                });
                QObject::connect(data, &QTcpSocket::disconnected, control, [this] {
                    // Collects what is still buffered, which under stallData is the whole upload,
                    // before marking the connection closed.
                    received += data->readAll();
                    dataClosed = true;
                    finishStore();
                });
                // NLST may have arrived before this connection; sendListing acts on whichever of
                // the two comes second.
                sendListing();
            });
            return dataListener->serverPort();
        }
        void sendListing()
        {
            // Needs both a pending NLST and a connected data socket.
            if (!listingPending || !data)
                return;
            listingPending = false;
            // The 226 follows only after the data side has closed.
            QObject::connect(data, &QTcpSocket::disconnected, control,
                [this] { reply("226 Directory send OK."); });
            // Closes the data connection once every listing byte has been written.
            QObject::connect(data, &QTcpSocket::bytesWritten, control, [this] {
                if (data->bytesToWrite() == 0)
                    data->disconnectFromHost();
            });
            // An empty folder closes the connection at once, which still triggers the 226.
            if (listing.isEmpty())
                data->disconnectFromHost();
            else
                data->write(listing);
        }
        void finishStore()
        {
            // Called from STOR and from the data disconnect; only the later of the two saves the
            // file.
            if (!storing || !dataClosed)
                return;
            storing = false;
            // Keyed by absolute path, so a second upload to the same path replaces the first.
            server->files.insert(storPath, received);
            received.clear();
            if (!replied226)
                reply("226 Transfer complete.");
        }
    };
    using Handler = std::function<void(Session &, const QString &)>;

    explicit FakeFtpServer(const QHostAddress &address = QHostAddress::LocalHost)
        : m_address(address)
    {
        // Port 0 picks a free port; port() reports it.
        m_server.listen(address, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        installDefaults();
    }

    quint16 port() const { return m_server.serverPort(); }
    // Closes every open session from the server side, as an idle time-out would.
    void dropSessions()
    {
        // A graceful close; the sessions stay in m_sessions.
        for (auto &session : m_sessions)
            if (session->control->state() == QAbstractSocket::ConnectedState)
                session->control->disconnectFromHost();
    }
    int openSessions() const
    {
        int count = 0;
        for (const auto &session : m_sessions)
            count += session->control->state() == QAbstractSocket::ConnectedState ? 1 : 0;
        return count;
    }
    // The recorded command lines whose verb is one of verbs (all when empty).
    QStringList commandsOf(const QStringList &verbs = {}) const
    {
        QStringList result;
        for (const QString &line : commands)
            if (verbs.isEmpty() || verbs.contains(line.section(QLatin1Char(' '), 0, 0)))
                result << line;
        return result;
    }

    // Sent with CRLF on each connection unless it is empty or onConnect is set.
    QByteArray greeting = "220 Fake FTP server ready.";
    // Replaces the greeting when set.
    std::function<void(Session &)> onConnect;
    QString password; // checked by PASS when not empty
    // Makes uploads stall; see openData.
    bool stallData = false;
    // Sends the 226 together with the 150 of a STOR.
    bool replyEarly226 = false;
    // Keyed by upper-case verb; a verb with no handler gets 502.
    QHash<QString, Handler> handlers;
    // Every line received on any session, without its line end.
    QStringList commands;
    int connections = 0;
    // Absolute folder paths; MKD adds to this set and CWD and NLST read it.
    QSet<QString> folders { QStringLiteral("/") };
    QMap<QString, QByteArray> files;

private:
    void accept()
    {
        // Several connections may be pending at once.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            ++connections;
            auto session = std::make_unique<Session>();
            session->server = this;
            session->control = socket;
            // The socket is owned by the server, not by the listener.
            socket->setParent(this);
            Session *s = session.get();
            m_sessions.push_back(std::move(session));
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, s] { readLines(*s); });
            if (onConnect)
                onConnect(*s);
            else if (!greeting.isEmpty())
                s->send(greeting + "\r\n");
        }
    }

    void readLines(Session &s)
    {
        while (s.control->canReadLine()) {
            // canReadLine guarantees a final LF; "USER ftp\r\n" is chopped by 2 to "USER ftp", and
            // a bare LF is chopped by 1.
            QString line = QString::fromLatin1(s.control->readLine());
            line.chop(line.endsWith(QLatin1String("\r\n")) ? 2 : 1);
            commands << line;
            const QString verb = line.section(QLatin1Char(' '), 0, 0).toUpper();
            // Everything after the first space, inner spaces included; empty when there is none.
            const QString arg = line.section(QLatin1Char(' '), 1);
            const auto handler = handlers.constFind(verb);
            if (handler != handlers.constEnd())
                (*handler)(s, arg);
            else
                s.reply("502 Command not implemented.");
            // After QUIT or drop the socket is no longer connected, so remaining lines are left
            // unanswered.
            if (s.control->state() != QAbstractSocket::ConnectedState)
                return;
        }
    }

    void installDefaults()
    {
        handlers[QStringLiteral("USER")]
            = [](Session &s, const QString &) { s.reply("331 Password required."); };
        handlers[QStringLiteral("PASS")] = [this](Session &s, const QString &arg) {
            // Any password is accepted unless password is set.
            if (!password.isEmpty() && arg != password)
                s.reply("530 Login incorrect.");
            else
                s.reply("230 Logged in.");
        };
        handlers[QStringLiteral("TYPE")]
            = [](Session &s, const QString &) { s.reply("200 Type set."); };
        handlers[QStringLiteral("ALLO")]
            = [](Session &s, const QString &) { s.reply("200 ALLO ok."); };
        handlers[QStringLiteral("PASV")] = [](Session &s, const QString &) {
            const quint16 port = s.openData();
            // The port is split into high and low bytes, 50000 giving 195,80; the address is
            // always 127,0,0,1 whatever m_address is.
            s.reply(QStringLiteral("227 Entering Passive Mode (127,0,0,1,%1,%2).")
                        .arg(port / 256)
                        .arg(port % 256)
                        .toLatin1());
        };
        handlers[QStringLiteral("EPSV")] = [](Session &s, const QString &) {
            const quint16 port = s.openData();
            s.reply(
                QStringLiteral("229 Entering Extended Passive Mode (|||%1|)").arg(port).toLatin1());
        };
        handlers[QStringLiteral("STOR")] = [this](Session &s, const QString &arg) {
            // A STOR without a listener from PASV or EPSV gets 425.
            if (!s.dataListener) {
                s.reply("425 Use PASV first.");
                return;
            }
            s.storPath = s.resolve(arg);
            s.storing = true;
            s.replied226 = replyEarly226;
            // Both replies at once: the client must hold the 226 until its side has closed.
            s.send(replyEarly226 ? "150 Ok to send data.\r\n226 Transfer complete.\r\n"
                                 : "150 Ok to send data.\r\n");
            // The data connection may already have closed before STOR arrived; in that case the
            // upload is saved here.
            s.finishStore();
        };
        // Lists the names directly under the folder, merging folders and files: with "/pub/a" and
        // "/pub/x.jpg", NLST of "/pub" gives "a" and "x.jpg"; a path with a further slash and the
        // folder itself are left out.
        handlers[QStringLiteral("NLST")] = [this](Session &s, const QString &arg) {
            if (!s.dataListener) {
                s.reply("425 Use PASV first.");
                return;
            }
            const QString folder = s.resolve(arg.isEmpty() ? s.cwd : arg);
            QStringList names;
            const QString prefix
                = folder == QLatin1String("/") ? folder : folder + QLatin1Char('/');
            for (const QString &path : folders + QSet<QString>(files.keyBegin(), files.keyEnd()))
                if (path.startsWith(prefix) && path.size() > prefix.size()
                    && !path.mid(prefix.size()).contains(QLatin1Char('/')))
                    names << path.mid(prefix.size());
            names.sort();
            // CRLF after each name; an empty folder sends no bytes.
            s.listing = names.isEmpty() ? QByteArray()
                                        : names.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
            s.listingPending = true;
            s.reply("150 Here comes the directory listing.");
            s.sendListing();
        };
        handlers[QStringLiteral("CWD")] = [this](Session &s, const QString &arg) {
            const QString path = s.resolve(arg);
            // Only known folders; a file path gets 550.
            if (folders.contains(path)) {
                s.cwd = path;
                s.reply("250 Directory successfully changed.");
            } else {
                s.reply("550 Failed to change directory.");
            }
        };
        handlers[QStringLiteral("MKD")] = [this](Session &s, const QString &arg) {
            const QString path = s.resolve(arg);
            // The parent of "/a" is "/" through qMax(1, 0); of "/pub/new" it is "/pub".
            const QString parent = path.left(qMax(1, path.lastIndexOf(QLatin1Char('/'))));
            // Fails on an empty name, an existing folder or a missing parent.
            if (arg.isEmpty() || folders.contains(path) || !folders.contains(parent)) {
                s.reply("550 Create directory operation failed.");
                return;
            }
            folders.insert(path);
            s.reply("257 \"" + path.toLatin1() + "\" created");
        };
        handlers[QStringLiteral("QUIT")] = [](Session &s, const QString &) {
            s.reply("221 Goodbye.");
            s.control->disconnectFromHost();
        };
    }

    friend struct Session;
    QHostAddress m_address;
    QTcpServer m_server;
    // Sessions are never removed, so openSessions counts only live ones by socket state.
    std::vector<std::unique_ptr<Session>> m_sessions;
};
