#pragma once

#include <QString>

namespace Lumarail {

// The program's identity. The organisation name is ours, under a reserved domain, and is the
// one place that decides where per-user settings are stored.
QString appName();
QString appVersion();
QString organisationName();

// Sets name, version, organisation name and domain on the application object.
void applyIdentity();

} // namespace Lumarail
