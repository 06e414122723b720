/*
 * Wraps the one script engine of an export run. The constructor puts "params" and "fonts" into the
 * engine as globals, run() evaluates the common script and then the skin script in that engine,
 * and the accessors read back globals the scripts left there. The expected order is construct,
 * run, then read params(), headPath(), bodyPath() and files().
 */
#include "export/packagescript.h"

#include "export/templating.h"

#include <QScriptEngine>

namespace Lumarail {

PackageScript::PackageScript(const QVariantMap &params, const QVariantMap &fonts)
    : m_engine(new QScriptEngine)
{
    QScriptValue global = m_engine->globalObject();
    global.setProperty(
        QStringLiteral("params"), m_engine->toScriptValue(params), QScriptValue::KeepExistingFlags);
    global.setProperty(
        QStringLiteral("fonts"), m_engine->toScriptValue(fonts), QScriptValue::KeepExistingFlags);
}

PackageScript::~PackageScript() = default;

QString PackageScript::run(const QString &templatesRoot, const QString &skinFolder)
{
    // The skin script is not evaluated when the common script fails, so the returned text is
    // always the first error.
    QString error = evalScript(m_engine.get(), templatesRoot + QStringLiteral("backgnd/common.qs"));
    if (!error.isEmpty())
        return error;
    return evalScript(m_engine.get(), skinFolder + QStringLiteral("config.qs"));
}

QVariantMap PackageScript::params() const
{
    // This reads "params" back after the scripts ran, so it includes their changes; a value that
    // is not an object comes back as an empty map.
    return m_engine->globalObject().property(QStringLiteral("params")).toVariant().toMap();
}

namespace {

QString stringGlobal(const QScriptEngine &engine, const QString &name)
{
    const QScriptValue v = engine.globalObject().property(name);
    // Undefined or null globals give an empty string rather than the text "undefined" or "null".
    return v.isUndefined() || v.isNull() ? QString() : v.toString();
}

} // namespace

QString PackageScript::headPath() const
{
    return stringGlobal(*m_engine, QStringLiteral("headPath"));
}

QString PackageScript::bodyPath() const
{
    return stringGlobal(*m_engine, QStringLiteral("bodyPath"));
}

QScriptValue PackageScript::files() const
{
    return m_engine->globalObject().property(QStringLiteral("files"));
}

} // namespace Lumarail
