#pragma once

#include <QUrl>

#include <functional>

namespace Lumarail {

// The desktop's default browser and file handlers, behind one seam so that tests can see what
// the window would open instead of launching programs.
namespace Desktop {

using Opener = std::function<void(const QUrl &)>;

void openUrl(const QString &url);
void openFile(const QString &path);
// Opens the URL of an Internet shortcut file ("InternetShortcut/URL").
void openUrlFile(const QString &path);
// Replaces the desktop handler; an empty opener restores it.
void setOpener(Opener opener);

} // namespace Desktop

} // namespace Lumarail
