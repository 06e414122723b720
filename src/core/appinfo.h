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

// Lets the allocator keep picture-sized buffers for reuse; call first thing in main(). Reading
// and scaling photographs allocates and frees buffers of tens of megabytes again and again;
// by default each one is mapped from the system and unmapped on release, and every fresh
// mapping is paid again in page faults (a fifth of an export's time).
void keepPictureBuffers();

} // namespace Lumarail
