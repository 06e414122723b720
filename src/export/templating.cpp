/*
 * Turns templates into script programs and runs them, and provides the "$name$" substitutions the
 * export filters use. Plain text becomes appends to an outStream string, "$expr$" becomes an
 * appended expression, and code between "<?" and "?>" is copied as it stands, all inside a
 * function whose return value is the output. evaluate runs every program under a ScriptWatchdog
 * and turns an uncaught exception or a timeout into a message with a line; templating and
 * evalScript both go through it. substituteVars replaces key by key, while substituteOnce does a
 * single pass over several maps.
 */
#include "export/templating.h"

#include "core/filemanager.h"
#include "export/scriptwatchdog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QScriptEngine>

namespace Lumarail {

namespace {
// Every generated append and the final return use this one variable name.
const QString outStream = QStringLiteral("outStream");

QString trExport(const char *text)
{
    return QCoreApplication::translate("GalleryExport", text);
}

QString lineError(const QString &message, int line)
{
    return trExport("%1 at line %2").arg(message).arg(line);
}

// Evaluates program under the watchdog; empty on success, else "%1 at line %2".
QString evaluate(
    QScriptEngine &engine, const QString &program, const QString &fileName, QScriptValue *result)
{
    QScriptValue value;
    bool timedOut = false;
    int lastLine = -1;
    {
        ScriptWatchdog watchdog(engine);
        value = engine.evaluate(program, fileName, 1);
        timedOut = watchdog.fired();
        lastLine = watchdog.lineNumber();
    }
    if (engine.hasUncaughtException()) {
        // A thrown value that is no Error object carries no line while an agent watches.
        int line = engine.uncaughtExceptionLineNumber();
        if (line <= 0)
            line = lastLine;
        const QString error = lineError(engine.uncaughtException().toString(), line);
        // Clearing the exception lets a shared engine run the next template without it still
        // pending.
        engine.clearExceptions();
        return error;
    }
    // A stopped run that left no exception is reported with the last line the watchdog saw.
    if (timedOut)
        return lineError(ScriptWatchdog::message(), lastLine);
    if (result)
        *result = value;
    return QString();
}
} // namespace

QString replace_text(const QString &plain)
{
    QString text = plain;
    // Quotes are escaped so the text stays one string literal. Example: "ab" + newline + "cd"
    // becomes outStream+="ab\n", then a new line holding +"cd";.
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    // Each line feed ends the string and the program line, so line numbers stay the template's.
    text.replace(QLatin1Char('\n'), QLatin1String("\\n\"\n+\""));
    return outStream + QLatin1String("+=\"") + text + QLatin1String("\";");
}

QString replace_var(const QString &literal)
{
    QString program;
    int pos = 0;
    while (pos < literal.size()) {
        // Text between two "$" becomes a script expression in parentheses. Example: "Hi $name$!"
        // gives outStream+="Hi ";outStream+=(name);outStream+="!";. An unmatched "$" makes the
        // rest of the text one expression.
        const int open = literal.indexOf(QLatin1Char('$'), pos);
        program += replace_text(literal.mid(pos, open < 0 ? -1 : open - pos));
        if (open < 0)
            break;
        const int close = literal.indexOf(QLatin1Char('$'), open + 1);
        program += outStream + QLatin1String("+=(")
            + literal.mid(open + 1, close < 0 ? -1 : close - open - 1) + QLatin1String(");");
        if (close < 0)
            break;
        pos = close + 1;
    }
    return program;
}

QString translateTemplate(const QString &text)
{
    // The prologue shares the first line with the template's own text.
    QString program = QLatin1String("(function(){var ") + outStream + QLatin1String("=\"\";");
    int pos = 0;
    do {
        const int open = text.indexOf(QLatin1String("<?"), pos);
        program += replace_var(text.mid(pos, open < 0 ? -1 : open - pos));
        if (open < 0)
            break;
        const int close = text.indexOf(QLatin1String("?>"), open + 2);
        // Code inside "<? ?>" is copied verbatim with a ";" added, and an unclosed "<?" takes the
        // rest of the template as code.
        program += text.mid(open + 2, close < 0 ? -1 : close - open - 2) + QLatin1Char(';');
        if (close < 0)
            break;
        pos = close + 2;
    } while (pos < text.size());
    // The leading ";" ends any statement the last code block left open before the return.
    program += QLatin1String(";return ") + outStream + QLatin1String("})()");
    return program;
}

QString templating(QScriptEngine &engine, QString &text, const QString &fileName)
{
    QScriptValue result;
    const QString error = evaluate(engine, translateTemplate(text), fileName, &result);
    if (error.isEmpty())
        text = result.toString();
    return error;
}

bool isNumber(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

QString variantText(const QVariant &value)
{
    // QString::asprintf formats like C's "%.15g" but ignores the process locale.
    if (isNumber(value))
        return QString::asprintf("%.15g", value.toDouble());
    return value.toString();
}

void substituteVars(const QMap<QString, QVariant> &vars, QString &text)
{
    for (auto it = vars.cbegin(); it != vars.cend(); ++it) {
        const QString key = QLatin1Char('$') + it.key() + QLatin1Char('$');
        // Keys are replaced in map order over the whole text, so a value inserted for one key can
        // itself be replaced by a later key; substituteOnce does not rescan inserted values.
        if (text.contains(key))
            text.replace(key, variantText(it.value()));
    }
}

QMap<QString, QVariant> relativePaths(const QMap<QString, QVariant> &paths, const QString &dir)
{
    QMap<QString, QVariant> relative;
    // An empty dir gives no entries, so no "$rel#...$" marker gets replaced.
    if (dir.isEmpty())
        return relative;
    // Both sides are taken below one root, whatever the local file system holds.
    const QDir base(dir.startsWith(QLatin1Char('/')) ? dir : QLatin1Char('/') + dir);
    for (auto it = paths.cbegin(); it != paths.cend(); ++it) {
        const QString target = QDir::cleanPath(QLatin1Char('/') + it.value().toString());
        // Example: dir "gallery/sub" and a value "gallery/images" give "rel#key" = "../images".
        QString path = base.relativeFilePath(target);
        // QDir writes an ancestor folder as "../", which would double the "/" a template
        // puts after it.
        if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        relative.insert(QLatin1String("rel#") + it.key(), path);
    }
    return relative;
}

void substitutePath(const QMap<QString, QVariant> &paths, const QString &dir, QString &text)
{
    substituteVars(relativePaths(paths, dir), text);
}

QString substituteOnce(const QList<const QMap<QString, QVariant> *> &maps, const QString &text)
{
    QString out;
    out.reserve(text.size());
    int pos = 0;
    for (;;) {
        // Example, with only "a" defined: in "cost $5 or $a$", the name "5 or " is not found, so
        // the text up to the second "$" is copied and scanning restarts there, where "$a$"
        // matches. The first map in maps that holds a name supplies its value.
        const int open = text.indexOf(QLatin1Char('$'), pos);
        const int close = open < 0 ? -1 : text.indexOf(QLatin1Char('$'), open + 1);
        if (close < 0) {
            out += text.midRef(pos);
            return out;
        }
        const QString name = text.mid(open + 1, close - open - 1);
        const QMap<QString, QVariant> *found = nullptr;
        // An empty name ("$$") is never looked up, so "$$" is copied unchanged.
        if (!name.isEmpty()) {
            for (const QMap<QString, QVariant> *map : maps) {
                if (map && map->contains(name)) {
                    found = map;
                    break;
                }
            }
        }
        if (found) {
            out += text.midRef(pos, open - pos);
            out += variantText(found->value(name));
            pos = close + 1;
        } else {
            // The closing "$" may open the next name.
            out += text.midRef(pos, close - pos);
            pos = close;
        }
    }
}

QString evalScript(QScriptEngine *engine, const QString &fileName)
{
    Q_ASSERT(engine);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fileError(trExport("Can't open file"), fileName);
    QByteArray bytes = file.readAll();
    // Everything from the first NUL byte on is dropped before the bytes are decoded as UTF-8.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const QString program = QString::fromUtf8(bytes);

    const QScriptSyntaxCheckResult check = QScriptEngine::checkSyntax(program);
    // A syntax error is only logged here, with its column; the evaluation below still runs and
    // returns the error with its line.
    if (check.state() != QScriptSyntaxCheckResult::Valid)
        qDebug().noquote() << QStringLiteral("%1 at line %2 column %3")
                                  .arg(check.errorMessage())
                                  .arg(check.errorLineNumber())
                                  .arg(check.errorColumnNumber());

    const QString error = evaluate(*engine, program, file.fileName(), nullptr);
    // Errors are wrapped by fileError with the file name; success returns an empty string.
    return error.isEmpty() ? error : fileError(error, fileName);
}

} // namespace Lumarail
