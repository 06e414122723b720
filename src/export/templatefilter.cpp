#include "export/templatefilter.h"

#include "export/templating.h"

#include <QScriptEngine>

namespace Lumarail {

namespace {
QScriptValue scriptValue(QScriptEngine &engine, const QVariant &value)
{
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
        return engine.toScriptValue(value);
    }
}
} // namespace

TemplateFilter::TemplateFilter()
    : m_engine(std::make_shared<QScriptEngine>())
{}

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

bool TemplateFilter::process(const FileContext &ctx, QVariant &data)
{
    if (!data.canConvert<QString>())
        return false;
    QString text = data.toString();
    m_errorString = templating(*m_engine, text, ctx.sourceName);
    if (!m_errorString.isEmpty())
        return false;
    data = text;
    return true;
}

} // namespace Lumarail
