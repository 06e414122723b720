/*
 * Runs the template language over text in a script engine, which is either the filter's own or one
 * shared with other filters. setVars turns a variant map into script globals through scriptValue,
 * which converts numbers, booleans, strings, lists and maps recursively and falls back to text
 * form. setIncludeRoot adds a protected include function that carries the package folder as its
 * data. process then hands the text to templating; on failure it keeps the error text and leaves
 * the data untouched.
 */
#include "export/templatefilter.h"

#include "export/templating.h"

#include <QFile>
#include <QRegularExpression>
#include <QScriptContext>
#include <QScriptEngine>

namespace Lumarail {

namespace {
QScriptValue scriptValue(QScriptEngine &engine, const QVariant &value)
{
    // Every numeric type is checked before the switch and becomes a script number, whatever its
    // width.
    if (isNumber(value))
        return QScriptValue(value.toDouble());
    switch (value.userType()) {
    case QMetaType::UnknownType:
        return QScriptValue(QScriptValue::UndefinedValue);
    case QMetaType::Bool:
        return QScriptValue(value.toBool());
    case QMetaType::QString:
        return QScriptValue(value.toString());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        QScriptValue array = engine.newArray(uint(list.size()));
        // Elements are converted with the same function, so nested lists and maps become nested
        // arrays and objects.
        for (int i = 0; i < list.size(); ++i)
            array.setProperty(quint32(i), scriptValue(engine, list.at(i)));
        return array;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        const QVariantMap map = value.toMap();
        QScriptValue object = engine.newObject();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.setProperty(it.key(), scriptValue(engine, it.value()));
        return object;
    }
    default:
        // Settings may hold a colour or a font; templates want their text form.
        if (value.canConvert<QString>())
            return QScriptValue(value.toString());
        // Only values with no text form reach the engine's own conversion.
        return engine.toScriptValue(value);
    }
}
// include(name) in a template: evaluates a shared script of the package and returns its value.
QScriptValue includeScript(QScriptContext *context, QScriptEngine *engine)
{
    // The pattern rejects names with "..", a leading "/" or a backslash: "parts/head.qs" passes,
    // "../x.qs" and "/x.qs" do not.
    static const QRegularExpression safeName(
        QStringLiteral("^[A-Za-z0-9_-]+(/[A-Za-z0-9_-]+)*\\.qs$"));
    // Shared pieces are small; a larger file is no such piece.
    constexpr qint64 maxSize = 1024 * 1024;
    const QString name = context->argument(0).toString();
    if (!safeName.match(name).hasMatch())
        return context->throwError(QStringLiteral("include: not a script of the package: ") + name);
    // The root stored by setIncludeRoot always ends in "/", so the name is appended directly.
    QFile file(context->callee().data().toString() + name);
    // The size is checked before opening, so a file over 1 MiB is refused without being read.
    if (file.size() > maxSize || !file.open(QIODevice::ReadOnly))
        return context->throwError(QStringLiteral("include: can't read ") + name);
    const QString program = QString::fromUtf8(file.read(maxSize));
    // An exception in the script stays pending and reaches the template as its own.
    return engine->evaluate(program, name, 1);
}
} // namespace

TemplateFilter::TemplateFilter()
    : m_engine(std::make_shared<QScriptEngine>())
{}

// Filters built on the same engine share its globals, including the variables and include function
// set through any of them.
TemplateFilter::TemplateFilter(std::shared_ptr<QScriptEngine> engine)
    : m_engine(std::move(engine))
{}

TemplateFilter::~TemplateFilter() = default;

void TemplateFilter::setVars(const QMap<QString, QVariant> &vars)
{
    QScriptValue global = m_engine->globalObject();
    for (auto it = vars.cbegin(); it != vars.cend(); ++it)
        global.setProperty(
            it.key(), scriptValue(*m_engine, it.value()), QScriptValue::KeepExistingFlags);
}

void TemplateFilter::setIncludeRoot(const QString &root)
{
    QScriptValue include = m_engine->newFunction(includeScript, 1);
    include.setData(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
    // ReadOnly and Undeletable stop a template from replacing or deleting include.
    m_engine->globalObject().setProperty(
        QStringLiteral("include"), include, QScriptValue::ReadOnly | QScriptValue::Undeletable);
}

bool TemplateFilter::process(const FileContext &ctx, QVariant &data)
{
    if (!data.canConvert<QString>())
        return false;
    QString text = data.toString();
    // The error stays in m_errorString for the caller; because templating changes text only on
    // success, data keeps the original template when this fails.
    m_errorString = templating(*m_engine, text, ctx.sourceName);
    if (!m_errorString.isEmpty())
        return false;
    data = text;
    return true;
}

} // namespace Lumarail
