#pragma once

#include "net/qftp.h"
#include "net/qftpcommand.h"

#include <deque>
#include <memory>

namespace Lumarail {

class QFtpPI;

// The command queue behind QFtp: runs the head command through the protocol interpreter,
// keeps the connection state and the error of the last command, and turns the interpreter's
// reports into the client's signals.
class QFtpPrivate final
{
public:
    explicit QFtpPrivate(QFtp *q);
    ~QFtpPrivate();
    Q_DISABLE_COPY(QFtpPrivate)

    int addCommand(std::unique_ptr<QFtpCommand> command);
    void _q_startNextCommand();
    void _q_piFinished(const QString &text);
    void _q_piError(int kind, const QString &text);
    void _q_piConnectState(int state);

    QFtpCommand *head() const { return m_pending.empty() ? nullptr : m_pending.front().get(); }
    // Ends the head command and starts the next one or reports done().
    void finishHead(bool error);
    // Deletes every queued command but the head.
    void dropQueued();

    QFtp *const q;
    QFtpPI *pi = nullptr;
    std::deque<std::unique_ptr<QFtpCommand>> m_pending;
    bool m_running = false;
    QFtp::State m_state = QFtp::Unconnected;
    QFtp::Error m_error = QFtp::NoError;
    QString m_errorString;
    bool m_closeWaiting = false;
    // What the last finished list command received, kept past the commands after it.
    QByteArray m_listing;
};

} // namespace Lumarail
