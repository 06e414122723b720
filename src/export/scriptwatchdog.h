#pragma once

#include <QTimer>

#include <atomic>

class QScriptEngine;
class QScriptEngineAgent;

namespace Lumarail {

// Bounds one script evaluation in time: while it exists, the engine handles the events of its
// thread now and then, and a timer stops the evaluation once the time limit has passed, so a
// template or package script that never ends fails the export instead of hanging it. It also
// follows the line being run, so that the stop can be reported with the script's line.
// Create it on the stack around evaluate() or call(), on the engine's own thread.
class ScriptWatchdog final
{
public:
    explicit ScriptWatchdog(QScriptEngine &engine);
    ~ScriptWatchdog();
    Q_DISABLE_COPY(ScriptWatchdog)

    // True once the evaluation was stopped for running too long.
    bool fired() const { return m_fired; }
    // The line of the last statement run (where a stopped script was stopped), -1 if unknown.
    int lineNumber() const;
    // The text to report for a stopped evaluation, without a line number.
    static QString message();

    // The limit in milliseconds for every evaluation in the process; 10 s unless changed.
    static int timeLimit();
    static void setTimeLimit(int msecs);

    // While it exists, every watchdog on this thread also stops its evaluation soon after the
    // flag is set, so cancelling a run does not wait for a long script.
    class CancelScope final
    {
    public:
        explicit CancelScope(const std::atomic_bool *cancel);
        ~CancelScope();
        Q_DISABLE_COPY(CancelScope)

    private:
        const std::atomic_bool *m_previous;
    };

private:
    void abort();

    QScriptEngine &m_engine;
    QTimer m_timer;
    QTimer m_cancelPoll;
    int m_previousInterval;
    QScriptEngineAgent *m_agent = nullptr;
    bool m_fired = false;
};

} // namespace Lumarail
