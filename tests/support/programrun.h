#pragma once
// Runs the lumarail program (LUMARAIL_PROGRAM) as a user would, with some variables of its
// environment set, and collects its exit code and what it printed.
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

struct Result
{
    int code = -1; // -2: it crashed or was killed
    QString out;
    QString err;
};

inline Result runProgram(
    const QStringList &args, const QMap<QString, QString> &variables = {}, int timeout = 240000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(LUMARAIL_PROGRAM), args);
    Result r;
    if (!p.waitForFinished(timeout)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("timed out");
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
