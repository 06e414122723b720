#include "export/replacefilter.h"

#include "export/templating.h"

namespace Lumarail {

ReplaceFilter::ReplaceFilter(const QMap<QString, QVariant> &params)
    : m_params(params)
{}

bool ReplaceFilter::process(const FileContext &ctx, QVariant &data)
{
    if (!data.canConvert<QString>())
        return false;
    QString text = data.toString();
    substituteVars(m_params, text);
    substituteVars(ctx.parameters, text);
    substituteVars(ctx.destinations, text);
    // Links are made relative to the folder of the file being written ("/" for the top).
    const QString destination = QLatin1Char('/') + ctx.destination;
    const int slash = destination.lastIndexOf(QLatin1Char('/'));
    substitutePath(
        ctx.destinations, slash > 0 ? destination.left(slash) : QStringLiteral("/"), text);
    data = text;
    return true;
}

} // namespace Lumarail
