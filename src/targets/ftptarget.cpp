#include "targets/ftptarget.h"

#include "net/fingerprint.h"
#include "net/qftp.h"
#include "targets/ftpfilemanager.h"
#include "targets/ftplocation.h"
#include "targets/sftpfilemanager.h"

#include <QEventLoop>

namespace Lumarail {

FileManagerPtr createFtpTarget(const QUrl &url, const std::atomic_bool *cancelled)
{
    if (ftpMethodOf(url) == FtpMethod::Sftp) {
        auto *target = new SftpFileManager(url);
        target->setCancelFlag(cancelled);
        return FileManagerPtr(target);
    }
    auto *target = new FtpFileManager(url);
    target->setCancelFlag(cancelled);
    return FileManagerPtr(target);
}

FtpCheck checkFtpLocation(const QUrl &url, const QString &folder, int timeoutMsecs)
{
    FtpCheck result;
    if (ftpMethodOf(url) == FtpMethod::Sftp) {
        SftpFileManager target(url);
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
    client.setTls(ftpMethodOf(url) == FtpMethod::Tls);
    client.setTrustedFingerprint(parseFingerprint(ftpFingerprintOf(url)));
    client.setReplyTimeout(timeoutMsecs);
    client.setTransferTimeout(timeoutMsecs);
    QEventLoop loop;
    bool failed = false;
    QObject::connect(&client, &QFtp::done, &loop, [&](bool error) {
        failed = error;
        loop.quit();
    });
    const QString user = url.userName(QUrl::FullyDecoded);
    client.connectToHost(url.host(), quint16(url.port(21)));
    client.login(user.isEmpty() ? QString() : user, url.password(QUrl::FullyDecoded));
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

} // namespace Lumarail
