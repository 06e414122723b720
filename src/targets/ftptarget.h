#pragma once

#include "core/filemanager.h"

#include <QStringList>
#include <QUrl>

#include <atomic>

namespace Lumarail {

// The output target for a project's "FtpServer" URL with the plain password: SFTP for the
// scheme "sftp", FTP with explicit TLS for "ftps", plain FTP otherwise (see FtpLocation).
// The target watches the run's cancel flag (borrowed; may be null).
FileManagerPtr createFtpTarget(const QUrl &url, const std::atomic_bool *cancelled);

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

// Logs in to the server of url (as createFtpTarget takes it), checks its certificate or host
// key and lists the folder (the login folder when empty). Blocks the calling thread until done.
FtpCheck checkFtpLocation(const QUrl &url, const QString &folder, int timeoutMsecs = 30000);

} // namespace Lumarail
