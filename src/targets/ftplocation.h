#pragma once

#include <QList>
#include <QString>
#include <QUrl>

class QSettings;

namespace Lumarail {

// How a location is reached. Plain FTP sends the password and every file in clear; FTPS is
// FTP with explicit TLS; SFTP is the file transfer of SSH.
enum class FtpMethod { Plain, Tls, Sftp };

// One saved FTP location. The URL holds host, port and user name; it has no scheme, no path
// and no password: the password is kept in the keyring (see storeFtpPassword()). Transfers
// are always passive.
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

    // The URL a project stores as its `FtpServer` and the export hands to its target: the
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

// A server address read once, in the form the targets take it: a project's `FtpServer` or an
// address given on the command line. It holds no password: that comes from the keyring, the
// environment or the user for one run only, and is handed to the target beside it.
struct FtpAddress
{
    FtpMethod method = FtpMethod::Plain;
    QString host;
    int port = -1; // -1: the method's default
    QString user; // empty: anonymous
    // The folder the address names (the command line's form); a project keeps its folder in
    // `PublishPath` instead.
    QString folder;
    // The certificate or host key the user confirmed ("SHA256:<Base64>"); empty when none.
    QString fingerprint;

    int portOrDefault() const { return port > 0 ? port : ftpDefaultPort(method); }

    // A project's `FtpServer` (FtpLocation::serverUrl()); the URL's password and path are
    // left out.
    static FtpAddress fromServerUrl(const QUrl &url);
    // The form a project stores: method as scheme (none for plain FTP), host, port, user and
    // fingerprint; no folder and no password.
    QUrl serverUrl() const;
    // Where a page under the folder can be seen, for messages: the scheme always, no
    // fingerprint, no password.
    QUrl displayUrl(const QString &path) const;

    bool operator==(const FtpAddress &other) const
    {
        return method == other.method && host == other.host && port == other.port
            && user == other.user && folder == other.folder && fingerprint == other.fingerprint;
    }
};

// Reads an address typed as "ftp://", "ftps://" or "sftp://USER:PASSWORD@HOST:PORT/FOLDER"
// (the user, password, port and folder may be left out; no query or fragment). The password
// goes to password only (null when the address has none). False when the text is no such
// address.
bool parseFtpAddress(const QString &text, FtpAddress *address, QString *password);
// Reads a fingerprint the user gave to confirm a server with ("SHA256:<Base64>" or 64
// hexadecimal digits) into the form FtpAddress keeps; empty when it is neither.
QString confirmedFingerprint(const QString &text);

using FtpLocationList = QList<FtpLocation>;

// Password to the text older versions stored in the settings and in projects: Base64 of the AES-128
// (ECB) cipher of the UTF-8 bytes, a marker and 1 to 16 random padding bytes. The same password
// gives different texts.
QString encrypt(const QString &password);
// Stored text back to the password; a null string when the text cannot be deciphered.
QString decrypt(const QString &text);

// The "FtpList" array of the application settings. Writing replaces the whole array, so an
// entry never picks up a port or user left there by an earlier save. Neither holds a password:
// reading moves an enciphered one that an older version left in an entry to the keyring and
// out of the settings.
FtpLocationList readFtpLocations(QSettings &settings);
void writeFtpLocations(QSettings &settings, const FtpLocationList &locations);

// Moves the enciphered passwords that older versions left in "FtpList" to the keyring, as
// readFtpLocations() does; asks no keyring when there are none.
void moveOldFtpPasswords(QSettings &settings);

// Under which name the keyring keeps the password of a server URL (FtpLocation::serverUrl() or
// a project's `FtpServer`): method, user, host and port, so that every location and project
// that logs in to the same account finds it.
QString ftpSecretKey(const QUrl &server);
// The password to log in to a server with: the one kept for it in the keyring, else the
// enciphered one that projects of older versions carried in the URL. Null when there is none;
// false (with error) when the keyring and its fallback could not be read.
bool storedFtpPassword(const QUrl &server, QString *password, QString *error = nullptr);
// Keeps the password for the server; an empty one is kept as such.
bool storeFtpPassword(const QUrl &server, const QString &password, QString *error = nullptr);
// After the user changed a location's server, user or port: its password follows it. The old
// entry goes unless another location still logs in with it.
bool moveFtpPassword(
    const QUrl &from, const QUrl &to, const FtpLocationList &others, QString *error = nullptr);
// Forgets the password of a deleted location unless another one logs in with it.
bool forgetFtpPassword(const QUrl &server, const FtpLocationList &others, QString *error = nullptr);

// What the location manager makes of the typed server and port: the server without a leading
// "ftp://" (in any case), and the port as a decimal number from 1 to 65535 or else 21.
QString ftpHostFromInput(const QString &text);
int ftpPortFromInput(const QString &text);
// The same with the default port of the method.
int ftpPortFromInput(const QString &text, FtpMethod method);

} // namespace Lumarail
