#include "core/appinfo.h"

#include <QCoreApplication>

namespace Lumarail {

QString appName()
{
    return QStringLiteral("Lumarail");
}

QString appVersion()
{
    return QStringLiteral("2.1");
}

QString organisationName()
{
    return QStringLiteral("lumarail.example");
}

void applyIdentity()
{
    QCoreApplication::setApplicationName(appName());
    QCoreApplication::setApplicationVersion(appVersion());
    QCoreApplication::setOrganizationName(organisationName());
    QCoreApplication::setOrganizationDomain(organisationName().toLower());
}

} // namespace Lumarail
