#pragma once

#include "core/filemanager.h"
#include "targets/ftplocation.h"

#include <QStringList>
#include <QUrl>

#include <atomic>

namespace Lumarail {

// The output target for a server address and the run's plain password: SFTP, FTP with
// explicit TLS or plain FTP by the address's method. The target watches the run's cancel flag
// (borrowed; may be null).
FileManagerPtr createFtpTarget(
    const FtpAddress &address, const QString &password, const std::atomic_bool *cancelled);

// What checking a location found.
struct FtpCheck
{
    bool ok = false;
    // Why not, as the targets word it.
    QString error;
    // Set when the server's certificate or host key is neither trusted nor confirmed: its
    // fingerprint, for the user to confirm.
    QString unconfirmedFingerprint;
    // The names in the folder.
    QStringList names;
};

// Logs in to the server with the password, checks its certificate or host key and lists the
// folder (the login folder when empty). Blocks the calling thread until done.
FtpCheck checkFtpLocation(const FtpAddress &address, const QString &password, const QString &folder,
    int timeoutMsecs = 30000);
// The same for a server URL with the plain password in it (see FtpAddress::fromServerUrl).
FtpCheck checkFtpLocation(const QUrl &url, const QString &folder, int timeoutMsecs = 30000);

} // namespace Lumarail
