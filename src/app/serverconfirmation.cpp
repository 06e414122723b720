/*
 * Asks on the terminal whether to trust a server whose fingerprint checkFtpLocation reports as
 * unconfirmed, and on yes stores that fingerprint in the address.
 */
#include "app/serverconfirmation.h"

#include "targets/ftptarget.h"

#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace Lumarail {
namespace Cli {

bool confirmServerOnTerminal(FtpAddress *address, const QString &password, QTextStream &err)
{
    // Without a terminal on both standard input and standard error, the server is not contacted
    // here.
    if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO))
        return true;
    const FtpCheck check = checkFtpLocation(*address, password, address->folder);
    if (check.unconfirmedFingerprint.isEmpty())
        return true;
    err << "lumarail: " << check.error << "\n"
        << "Fingerprint: " << check.unconfirmedFingerprint << "\n"
        << "Trust this server for this export? Compare the fingerprint with the one its "
           "owner gave you. [y/N] ";
    err.flush();
    char answer[16] = {};
    // Only an answer starting with y or Y trusts the server; an empty line or end of input
    // declines.
    if (!fgets(answer, sizeof answer, stdin) || (answer[0] != 'y' && answer[0] != 'Y'))
        return false;
    address->fingerprint = check.unconfirmedFingerprint;
    return true;
}

} // namespace Cli
} // namespace Lumarail
