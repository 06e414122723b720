#include "core/appinfo.h"

#include <QCoreApplication>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

void keepPictureBuffers()
{
#if defined(__GLIBC__)
    // Larger blocks than this are still mapped on their own (a picture at the pixel budget's
    // limit); freed memory goes back to the system once this much lies unused at the top.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

} // namespace Lumarail
