#include "targets/ftptarget.h"

#include "net/fingerprint.h"
#include "net/qftp.h"
#include "targets/ftpfilemanager.h"
#include "targets/sftpfilemanager.h"

#include <QEventLoop>

namespace Lumarail {

FileManagerPtr createFtpTarget(
    const FtpAddress &address, const QString &password, const std::atomic_bool *cancelled)
{
    if (address.method == FtpMethod::Sftp) {
        auto *target = new SftpFileManager(address, password);
        target->setCancelFlag(cancelled);
        return FileManagerPtr(target);
    }
    auto *target = new FtpFileManager(address, password);
    target->setCancelFlag(cancelled);
    return FileManagerPtr(target);
}

FtpCheck checkFtpLocation(
    const FtpAddress &address, const QString &password, const QString &folder, int timeoutMsecs)
{
    FtpCheck result;
    if (address.method == FtpMethod::Sftp) {
        SftpFileManager target(address, password);
        target.setTimeout(timeoutMsecs);
        result.ok = target.list(folder, result.names);
        if (!result.ok) {
            result.error = target.errorString();
            if (target.hostKeyUnconfirmed())
                result.unconfirmedFingerprint = target.hostKeyFingerprint();
        }
        return result;
    }

    QFtp client;
    client.setTls(address.method == FtpMethod::Tls);
    client.setTrustedFingerprint(parseFingerprint(address.fingerprint));
    client.setReplyTimeout(timeoutMsecs);
    client.setTransferTimeout(timeoutMsecs);
    QEventLoop loop;
    bool failed = false;
    QObject::connect(&client, &QFtp::done, &loop, [&](bool error) {
        failed = error;
        loop.quit();
    });
    client.connectToHost(address.host, quint16(address.portOrDefault()));
    client.login(address.user.isEmpty() ? QString() : address.user, password);
    client.list(folder);
    client.close();
    loop.exec();
    result.ok = !failed;
    result.names = client.listing();
    if (failed) {
        result.error = client.errorString();
        if (client.error() == QFtp::UnknownCertificate)
            result.unconfirmedFingerprint = formatFingerprint(client.peerFingerprint());
    }
    return result;
}

FtpCheck checkFtpLocation(const QUrl &url, const QString &folder, int timeoutMsecs)
{
    return checkFtpLocation(
        FtpAddress::fromServerUrl(url), url.password(QUrl::FullyDecoded), folder, timeoutMsecs);
}

} // namespace Lumarail
