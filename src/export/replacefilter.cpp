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
    // Links are made relative to the folder of the file being written ("/" for the top).
    const QString destination = QLatin1Char('/') + ctx.destination;
    const int slash = destination.lastIndexOf(QLatin1Char('/'));
    const QMap<QString, QVariant> relative = relativePaths(
        ctx.destinations, slash > 0 ? destination.left(slash) : QStringLiteral("/"));
    // One pass: a value (a gallery name, a title inside BODY) that contains "$name$" must not
    // pull in another value, least of all raw text into a PHP file.
    const QString text = substituteOnce(
        { &m_params, &ctx.parameters, &ctx.destinations, &relative }, data.toString());
    data = text;
    return true;
}

} // namespace Lumarail
