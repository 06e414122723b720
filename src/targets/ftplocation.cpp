#include "targets/ftplocation.h"

#include "net/fingerprint.h"
#include "targets/secretstore.h"

#include <QRandomGenerator>
#include <QSettings>
#include <QUrlQuery>
#include <QtDebug>

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>

namespace Lumarail {

constexpr int BlockSize = 16;

// The marker starts with 0xFF, a byte that neither UTF-8 text nor the padding (0 to 254) can
// hold, so its last occurrence is always the one that ends the password.
static const QByteArray &keySign()
{
    static const QByteArray sign("\xff\x4c\x75\x6d\xfe\x07", 6);
    return sign;
}

const CryptoPP::byte key[BlockSize] = { 0x3b, 0x91, 0x5e, 0xc2, 0x07, 0xaf, 0x64, 0x18, 0xd9, 0x2c,
    0x8e, 0x45, 0xf0, 0x73, 0xb6, 0x5a };

static bool cipher(QByteArray &buffer, bool encrypting)
{
    try {
        auto *data = reinterpret_cast<CryptoPP::byte *>(buffer.data());
        if (encrypting) {
            CryptoPP::ECB_Mode<CryptoPP::AES>::Encryption aes(key, sizeof key);
            aes.ProcessData(data, data, size_t(buffer.size()));
        } else {
            CryptoPP::ECB_Mode<CryptoPP::AES>::Decryption aes(key, sizeof key);
            aes.ProcessData(data, data, size_t(buffer.size()));
        }
        return true;
    } catch (const CryptoPP::Exception &e) {
        qWarning() << "FTP password cipher failed:" << e.what();
        return false;
    }
}

const QString listKey = QStringLiteral("FtpList");

QString encrypt(const QString &password)
{
    QByteArray buffer = password.toUtf8() + keySign();
    const int padding = BlockSize - buffer.size() % BlockSize;
    for (int i = 0; i < padding; ++i)
        buffer.append(char(QRandomGenerator::system()->bounded(255)));
    if (!cipher(buffer, true))
        return QString();
    return QString::fromLatin1(buffer.toBase64());
}

QString decrypt(const QString &text)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return QString();
    QByteArray buffer = decoded.decoded;
    if (buffer.size() % BlockSize != 0 || !cipher(buffer, false))
        return QString();
    const int sign = buffer.lastIndexOf(keySign());
    if (sign <= 0 || buffer.size() - (sign + keySign().size()) > BlockSize)
        return QString();
    buffer.truncate(sign);
    const int nul = buffer.indexOf('\0');
    if (nul >= 0)
        buffer.truncate(nul);
    return QString::fromUtf8(buffer);
}

FtpLocationList readFtpLocations(QSettings &settings)
{
    FtpLocationList locations;
    // Entries of older versions with an enciphered password: entry index and text.
    QList<QPair<int, QString>> enciphered;
    const int count = settings.beginReadArray(listKey);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        FtpLocation location;
        location.name = settings.value(QStringLiteral("Name")).toString();
        location.url.setHost(settings.value(QStringLiteral("Host")).toString());
        location.url.setPort(settings.value(QStringLiteral("Port"), 21).toInt());
        location.url.setUserName(
            settings.value(QStringLiteral("User")).toString(), QUrl::DecodedMode);
        if (settings.contains(QStringLiteral("Password")))
            enciphered.append({ i, settings.value(QStringLiteral("Password")).toString() });
        location.passive = settings.value(QStringLiteral("Passive"), false).toBool();
        // Entries saved before there was a choice were plain FTP.
        const QString method = settings.value(QStringLiteral("Method")).toString();
        location.method = method == QLatin1String("ftps")
            ? FtpMethod::Tls
            : (method == QLatin1String("sftp") ? FtpMethod::Sftp : FtpMethod::Plain);
        location.fingerprint = settings.value(QStringLiteral("Fingerprint")).toString();
        locations.append(location);
    }
    settings.endArray();

    // The cipher's key is in the program, so the settings file is no place for them.
    bool moved = false;
    for (const auto &entry : qAsConst(enciphered)) {
        const QString password = decrypt(entry.second);
        QString error;
        // A text that cannot be deciphered never logged in with anything but "anonymous@".
        if (!password.isNull()
            && !storeFtpPassword(locations.at(entry.first).serverUrl(), password, &error)) {
            qWarning().noquote() << error;
            SecretStore::protectSettingsFile(settings.fileName(), nullptr);
            continue;
        }
        settings.remove(QStringLiteral("%1/%2/Password").arg(listKey).arg(entry.first + 1));
        moved = true;
    }
    if (moved)
        settings.sync();
    return locations;
}

void moveOldFtpPasswords(QSettings &settings)
{
    bool found = false;
    const int count = settings.beginReadArray(listKey);
    for (int i = 0; i < count && !found; ++i) {
        settings.setArrayIndex(i);
        found = settings.contains(QStringLiteral("Password"));
    }
    settings.endArray();
    if (found)
        readFtpLocations(settings);
}

void writeFtpLocations(QSettings &settings, const FtpLocationList &locations)
{
    settings.remove(listKey);
    settings.beginWriteArray(listKey, locations.size());
    for (int i = 0; i < locations.size(); ++i) {
        const FtpLocation &location = locations.at(i);
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("Name"), location.name);
        settings.setValue(QStringLiteral("Host"), location.url.host());
        if (location.url.port(21) != 21)
            settings.setValue(QStringLiteral("Port"), location.url.port());
        const QString user = location.url.userName(QUrl::FullyDecoded);
        if (!user.isEmpty())
            settings.setValue(QStringLiteral("User"), user);
        settings.setValue(QStringLiteral("Passive"), location.passive);
        settings.setValue(QStringLiteral("Method"), ftpMethodScheme(location.method));
        if (!location.fingerprint.isEmpty())
            settings.setValue(QStringLiteral("Fingerprint"), location.fingerprint);
    }
    settings.endArray();
}

QString ftpSecretKey(const QUrl &server)
{
    const FtpMethod method = ftpMethodOf(server);
    return QStringLiteral("%1://%2@%3:%4")
        .arg(ftpMethodScheme(method),
            QString::fromLatin1(QUrl::toPercentEncoding(server.userName(QUrl::FullyDecoded))),
            server.host().toLower(), QString::number(server.port(ftpDefaultPort(method))));
}

bool storedFtpPassword(const QUrl &server, QString *password, QString *error)
{
    SecretStore store;
    QString kept;
    const bool ok = store.read(ftpSecretKey(server), &kept);
    if (!ok && error)
        *error = store.errorString();
    if (!kept.isNull()) {
        *password = kept;
        return true;
    }
    const QString enciphered = server.password(QUrl::FullyDecoded);
    *password = enciphered.isEmpty() ? QString() : decrypt(enciphered);
    return ok || !password->isNull();
}

bool storeFtpPassword(const QUrl &server, const QString &password, QString *error)
{
    SecretStore store;
    if (store.write(ftpSecretKey(server), password))
        return true;
    if (error)
        *error = store.errorString();
    return false;
}

static bool usedByAnother(const QString &key, const FtpLocationList &others)
{
    for (const FtpLocation &location : others) {
        if (ftpSecretKey(location.serverUrl()) == key)
            return true;
    }
    return false;
}

bool moveFtpPassword(
    const QUrl &from, const QUrl &to, const FtpLocationList &others, QString *error)
{
    const QString oldKey = ftpSecretKey(from);
    const QString newKey = ftpSecretKey(to);
    if (oldKey == newKey)
        return true;
    SecretStore store;
    QString password;
    bool ok = store.read(oldKey, &password);
    if (ok && !password.isNull()) {
        ok = store.write(newKey, password);
        if (ok && !usedByAnother(oldKey, others))
            ok = store.remove(oldKey);
    }
    if (!ok && error)
        *error = store.errorString();
    return ok;
}

bool forgetFtpPassword(const QUrl &server, const FtpLocationList &others, QString *error)
{
    const QString key = ftpSecretKey(server);
    if (usedByAnother(key, others))
        return true;
    SecretStore store;
    if (store.remove(key))
        return true;
    if (error)
        *error = store.errorString();
    return false;
}

QString ftpHostFromInput(const QString &text)
{
    QString host = text.trimmed();
    for (const char *prefix : { "ftp://", "ftps://", "sftp://" }) {
        if (host.startsWith(QLatin1String(prefix), Qt::CaseInsensitive)) {
            host.remove(0, int(qstrlen(prefix)));
            break;
        }
    }
    return host;
}

int ftpPortFromInput(const QString &text)
{
    return ftpPortFromInput(text, FtpMethod::Plain);
}

int ftpPortFromInput(const QString &text, FtpMethod method)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok, 10);
    // Out of range would make the URL invalid and lose the whole location.
    return ok && port > 0 && port <= 65535 ? port : ftpDefaultPort(method);
}

QString ftpMethodScheme(FtpMethod method)
{
    switch (method) {
    case FtpMethod::Tls:
        return QStringLiteral("ftps");
    case FtpMethod::Sftp:
        return QStringLiteral("sftp");
    case FtpMethod::Plain:
        break;
    }
    return QStringLiteral("ftp");
}

int ftpDefaultPort(FtpMethod method)
{
    return method == FtpMethod::Sftp ? 22 : 21;
}

FtpMethod ftpMethodOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("ftps"))
        return FtpMethod::Tls;
    if (scheme == QLatin1String("sftp"))
        return FtpMethod::Sftp;
    return FtpMethod::Plain;
}

QString ftpFingerprintOf(const QUrl &url)
{
    return QUrlQuery(url).queryItemValue(QStringLiteral("fingerprint"), QUrl::FullyDecoded);
}

FtpAddress FtpAddress::fromServerUrl(const QUrl &url)
{
    FtpAddress address;
    address.method = ftpMethodOf(url);
    address.host = url.host();
    address.port = url.port();
    address.user = url.userName(QUrl::FullyDecoded);
    address.fingerprint = ftpFingerprintOf(url);
    return address;
}

QUrl FtpAddress::serverUrl() const
{
    QUrl url;
    url.setScheme(method == FtpMethod::Plain ? QString() : ftpMethodScheme(method));
    url.setHost(host);
    url.setPort(port > 0 ? port : -1);
    url.setUserName(user, QUrl::DecodedMode);
    if (!fingerprint.isEmpty()) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("fingerprint"),
            QString::fromLatin1(QUrl::toPercentEncoding(fingerprint)));
        url.setQuery(query);
    }
    return url;
}

QUrl FtpAddress::displayUrl(const QString &path) const
{
    QUrl url;
    url.setScheme(ftpMethodScheme(method));
    url.setHost(host);
    url.setPort(port > 0 ? port : -1);
    url.setUserName(user, QUrl::DecodedMode);
    url.setPath(path, QUrl::DecodedMode);
    return url;
}

bool parseFtpAddress(const QString &text, FtpAddress *address, QString *password)
{
    const QUrl url(text, QUrl::StrictMode);
    static const QStringList schemes
        = { QStringLiteral("ftp"), QStringLiteral("ftps"), QStringLiteral("sftp") };
    if (!url.isValid() || !schemes.contains(url.scheme()) || url.host().isEmpty() || url.hasQuery()
        || url.hasFragment())
        return false;
    *address = FtpAddress();
    address->method = ftpMethodOf(url);
    address->host = url.host();
    address->port = url.port();
    address->user = url.userName(QUrl::FullyDecoded);
    address->folder = url.path(QUrl::FullyDecoded);
    const QString given = url.password(QUrl::FullyDecoded);
    *password = given.isEmpty() ? QString() : given;
    return true;
}

QString confirmedFingerprint(const QString &text)
{
    const QByteArray digest = parseFingerprint(text);
    return digest.isEmpty() ? QString() : formatFingerprint(digest);
}

QUrl FtpLocation::serverUrl() const
{
    QUrl result = url;
    result.setScheme(method == FtpMethod::Plain ? QString() : ftpMethodScheme(method));
    QUrlQuery query;
    if (!fingerprint.isEmpty())
        query.addQueryItem(QStringLiteral("fingerprint"),
            QString::fromLatin1(QUrl::toPercentEncoding(fingerprint)));
    result.setQuery(query);
    return result;
}

} // namespace Lumarail
