#pragma once

#include <QStringList>

namespace Lumarail {

// The headless command line: "lumarail new ..." and "lumarail export ...". Runs without a
// display and without widgets.
namespace Cli {

// True when the arguments ask for a subcommand or for help, so no window is needed.
bool wantsCommandLine(int argc, char *argv[]);
int run(int argc, char *argv[]);
QString usage();

} // namespace Cli
} // namespace Lumarail
