#pragma once

#include <QScriptValue>
#include <QString>
#include <QVariantMap>

#include <memory>

class QScriptEngine;

namespace Lumarail {

// The script environment of one export run: the engine with the globals "params" and
// "fonts", in which the package's common script and the skin script run, and from which the
// final parameters, the fragment templates and the file list are taken back.
class PackageScript
{
public:
    PackageScript(const QVariantMap &params, const QVariantMap &fonts);
    ~PackageScript();
    Q_DISABLE_COPY(PackageScript)

    // Evaluates templatesRoot + "backgnd/common.qs", then skinFolder + "config.qs". Returns the
    // error text of the first failure, or an empty string.
    QString run(const QString &templatesRoot, const QString &skinFolder);

    QVariantMap params() const;
    QString headPath() const;
    QString bodyPath() const;
    QScriptValue files() const;
    QScriptEngine &engine() { return *m_engine; }

private:
    std::unique_ptr<QScriptEngine> m_engine;
};

} // namespace Lumarail
