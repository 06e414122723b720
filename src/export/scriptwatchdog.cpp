#include "export/scriptwatchdog.h"

#include <QCoreApplication>
#include <QScriptEngine>
#include <QScriptEngineAgent>

#include <atomic>

namespace Lumarail {

namespace {
std::atomic_int s_timeLimit { 10000 };
thread_local const std::atomic_bool *t_cancel = nullptr;

// How often a running script lets the watchdog's timer fire; short enough to stop a
// runaway script promptly, long enough to cost nothing measurable.
constexpr int processEventsInterval = 100;

// Remembers the line of the statement being run; the engine knows no line of its own
// while compiled code loops.
class LineAgent final : public QScriptEngineAgent
{
public:
    using QScriptEngineAgent::QScriptEngineAgent;

    void positionChange(qint64 scriptId, int lineNumber, int columnNumber) override
    {
        Q_UNUSED(scriptId)
        Q_UNUSED(columnNumber)
        line = lineNumber;
    }

    int line = -1;
};
} // namespace

ScriptWatchdog::ScriptWatchdog(QScriptEngine &engine)
    : m_engine(engine)
    , m_previousInterval(engine.processEventsInterval())
{
    const int limit = s_timeLimit;
    m_engine.setProcessEventsInterval(std::min(processEventsInterval, std::max(1, limit / 4)));
    // An agent someone else installed (a debugger) is left alone.
    if (!m_engine.agent()) {
        m_agent = new LineAgent(&m_engine);
        m_engine.setAgent(m_agent);
    }
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { abort(); });
    m_timer.start(limit);
    if (const std::atomic_bool *cancel = t_cancel) {
        QObject::connect(&m_cancelPoll, &QTimer::timeout, &m_cancelPoll, [this, cancel] {
            if (*cancel)
                abort();
        });
        m_cancelPoll.start(std::min(processEventsInterval, std::max(1, limit / 4)));
    }
}

ScriptWatchdog::CancelScope::CancelScope(const std::atomic_bool *cancel)
    : m_previous(t_cancel)
{
    t_cancel = cancel;
}

ScriptWatchdog::CancelScope::~CancelScope()
{
    t_cancel = m_previous;
}

ScriptWatchdog::~ScriptWatchdog()
{
    m_timer.stop();
    m_cancelPoll.stop();
    m_engine.setProcessEventsInterval(m_previousInterval);
    if (m_agent) {
        m_engine.setAgent(nullptr);
        delete m_agent;
    }
}

QString ScriptWatchdog::message()
{
    return QCoreApplication::translate("GalleryExport", "The script ran for longer than %1 s")
        .arg(s_timeLimit / 1000.0);
}

int ScriptWatchdog::timeLimit()
{
    return s_timeLimit;
}

void ScriptWatchdog::setTimeLimit(int msecs)
{
    s_timeLimit = std::max(1, msecs);
}

int ScriptWatchdog::lineNumber() const
{
    return m_agent ? static_cast<const LineAgent *>(m_agent)->line : -1;
}

void ScriptWatchdog::abort()
{
    if (!m_engine.isEvaluating())
        return;
    m_fired = true;
    m_engine.abortEvaluation();
}

} // namespace Lumarail
