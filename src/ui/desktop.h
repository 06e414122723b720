#pragma once

#include <QString>

namespace Lumarail {

// Hands addresses and files to the desktop's default browser and file handlers. These live in
// the interface layer because only a program with a desktop session may open anything.
void openUrl(const QString &url);
void openFile(const QString &path);
// Opens the URL of an Internet shortcut file ("InternetShortcut/URL"), after substLink.
void openUrlFile(const QString &path);

} // namespace Lumarail
