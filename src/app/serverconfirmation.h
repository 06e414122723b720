#pragma once

#include "targets/ftplocation.h"

class QTextStream;

namespace Lumarail {
namespace Cli {

// On a terminal, a server whose certificate or host key nobody has confirmed yet is shown to
// the user, who may trust it for this run: its fingerprint then goes into the address. False
// when the user declined. Without a terminal nothing is asked, and the run fails later with the
// fingerprint in its message.
bool confirmServerOnTerminal(FtpAddress *address, const QString &password, QTextStream &err);

} // namespace Cli
} // namespace Lumarail
