#pragma once

#include <QList>
#include <QString>
#include <QUrl>

class QSettings;

namespace Lumarail {

// How a location is reached. Plain FTP sends the password and every file in clear; FTPS is
// FTP with explicit TLS; SFTP is the file transfer of SSH.
enum class FtpMethod { Plain, Tls, Sftp };

// One saved FTP location. The URL holds host, port, user name and the enciphered password
// (see encrypt()); it has no scheme and no path. Transfers are always passive.
struct FtpLocation
{
    QString name;
    QUrl url;
    bool passive = true;
    // New locations are encrypted; locations saved before the method existed are plain FTP.
    FtpMethod method = FtpMethod::Tls;
    // The SHA-256 fingerprint ("SHA256:<Base64>") of the certificate or host key the user
    // confirmed for this server; empty when none was confirmed.
    QString fingerprint;

    bool operator==(const FtpLocation &other) const
    {
        return name == other.name && url == other.url && passive == other.passive
            && method == other.method && fingerprint == other.fingerprint;
    }

    // The URL a project stores as its "FtpServer" and the export hands to its target: the
    // method as scheme ("ftps", "sftp"; none for plain FTP, as projects always had) and the
    // confirmed fingerprint as the query item "fingerprint".
    QUrl serverUrl() const;
};

// The parts of a server URL (see FtpLocation::serverUrl()); a URL without scheme or with
// "ftp" is plain FTP.
FtpMethod ftpMethodOf(const QUrl &url);
QString ftpFingerprintOf(const QUrl &url);
// The scheme, name and default port of each method.
QString ftpMethodScheme(FtpMethod method);
int ftpDefaultPort(FtpMethod method);

using FtpLocationList = QList<FtpLocation>;

// Password to stored text: Base64 of the AES-128 (ECB) cipher of the UTF-8 bytes, a marker
// and 1 to 16 random padding bytes. The same password gives different texts.
QString encrypt(const QString &password);
// Stored text back to the password; a null string when the text cannot be deciphered.
QString decrypt(const QString &text);

// The "FtpList" array of the application settings. Writing replaces the whole array, so an
// entry never picks up a port, user or password left there by an earlier save.
FtpLocationList readFtpLocations(QSettings &settings);
void writeFtpLocations(QSettings &settings, const FtpLocationList &locations);

// What the location manager makes of the typed server and port: the server without a leading
// "ftp://" (in any case), and the port as a decimal number from 1 to 65535 or else 21.
QString ftpHostFromInput(const QString &text);
int ftpPortFromInput(const QString &text);
// The same with the default port of the method.
int ftpPortFromInput(const QString &text, FtpMethod method);

} // namespace Lumarail
