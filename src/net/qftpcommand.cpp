#include "net/qftpcommand.h"

#include <QAtomicInt>

namespace Lumarail {

// Ids are unique in the process, so clients on different threads may share the counter.
static QAtomicInt idCounter(1);

static int nextId()
{
    return idCounter.fetchAndAddRelaxed(1);
}

QFtpCommand::QFtpCommand(Kind kind, const QStringList &rawLines)
    : m_id(nextId())
    , m_kind(kind)
    , m_rawLines(rawLines)
{}

QFtpCommand::QFtpCommand(Kind kind, const QStringList &rawLines, const QByteArray &data)
    : m_id(nextId())
    , m_kind(kind)
    , m_rawLines(rawLines)
    , m_byteSource(true)
    , m_data(data)
{}

QFtpCommand::QFtpCommand(Kind kind, const QStringList &rawLines, QIODevice *device)
    : m_id(nextId())
    , m_kind(kind)
    , m_rawLines(rawLines)
    , m_device(device)
{}

} // namespace Lumarail
