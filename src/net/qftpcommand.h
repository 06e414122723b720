#pragma once

#include "net/qftp.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

namespace Lumarail {

// One queued operation of QFtp: its id, its kind and the raw command lines it sends. Owned by
// the queue of QFtpPrivate and deleted when it finishes.
class QFtpCommand final
{
public:
    using Kind = QFtp::Command;

    QFtpCommand(Kind kind, const QStringList &rawLines);
    QFtpCommand(Kind kind, const QStringList &rawLines, const QByteArray &data);
    QFtpCommand(Kind kind, const QStringList &rawLines, QIODevice *device);
    Q_DISABLE_COPY(QFtpCommand)

    int id() const { return m_id; }
    Kind kind() const { return m_kind; }
    // The lines to send, each ending in CR LF; for ConnectToHost the host and the port.
    const QStringList &rawLines() const { return m_rawLines; }

    bool isByteSource() const { return m_byteSource; }
    const QByteArray &data() const { return m_data; }
    QIODevice *device() const { return m_device; }

    // Set when an argument may not go on the wire; the command then fails when it starts.
    QString rejection;
    // Set when an argument has characters outside Latin-1: the command can only be sent to a
    // server that takes UTF-8, and fails with this text when it starts on any other.
    QString needsUtf8;

private:
    const int m_id;
    const Kind m_kind;
    const QStringList m_rawLines;
    const bool m_byteSource = false;
    const QByteArray m_data;
    QIODevice *const m_device = nullptr; // borrowed
};

} // namespace Lumarail
