#pragma once

#include <QStringList>

namespace Lumarail {
namespace Cli {

// "lumarail insert PROJECT PAGE (--at SELECTOR [--before|--after|--start|--end] |
// --replace [N])": exports the slider into the page's folder and splices it into the page with
// the wizard's own code. Needs a QApplication (the page is laid out by a web page object).
int commandInsert(const QStringList &args);
QString insertUsage();

} // namespace Cli
} // namespace Lumarail
