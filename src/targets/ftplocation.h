#pragma once

#include <QList>
#include <QString>
#include <QUrl>

class QSettings;

namespace Lumarail {

// One saved FTP location. The URL holds host, port, user name and the enciphered password
// (see encrypt()); it has no scheme and no path. Transfers are always passive.
struct FtpLocation
{
    QString name;
    QUrl url;
    bool passive = true;

    bool operator==(const FtpLocation &other) const
    {
        return name == other.name && url == other.url && passive == other.passive;
    }
};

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

} // namespace Lumarail
