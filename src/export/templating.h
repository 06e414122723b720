#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

class QScriptEngine;

namespace Lumarail {

// The template language: literal text with "$expression$" and "<? code ?>" blocks, translated
// into one ECMAScript function whose line numbers are the template's own.

// Translates text, evaluates it in engine under fileName (line 1) and replaces text with the
// output. Returns an empty string on success, else "%1 at line %2" (text left unchanged).
QString templating(QScriptEngine &engine, QString &text, const QString &fileName);
// The generated program for a template (exposed for tests and error reporting).
QString translateTemplate(const QString &text);
QString replace_var(const QString &literal);
QString replace_text(const QString &plain);

// Replaces "$key$" by each value's text, keys in map order ("%.15g" for numbers).
void substituteVars(const QMap<QString, QVariant> &vars, QString &text);
// Replaces "$rel#key$" by the path of "/" + paths[key] relative to the folder dir.
void substitutePath(const QMap<QString, QVariant> &paths, const QString &dir, QString &text);
// "rel#key" mapped to the path of "/" + paths[key] relative to the folder dir.
QMap<QString, QVariant> relativePaths(const QMap<QString, QVariant> &paths, const QString &dir);
// Replaces every "$key$" by the value of the first map that has the key, in one pass: text a
// value brings in is never read again, so a value cannot name another variable.
QString substituteOnce(const QList<const QMap<QString, QVariant> *> &maps, const QString &text);
// The text form used by substituteVars for one value.
QString variantText(const QVariant &value);
// True for the integer and floating-point variant types (both reach scripts as numbers).
bool isNumber(const QVariant &value);

// Runs a script file in engine; empty on success, else fileError of the reason and the file.
QString evalScript(QScriptEngine *engine, const QString &fileName);

} // namespace Lumarail
