#include "targets/standardtargets.h"

#include "net/facebook.h"
#include "targets/facebookfilemanager.h"
#include "targets/ftplocation.h"
#include "targets/ftptarget.h"
#include "targets/localfilemanager.h"
#include "targets/zipfilemanager.h"

#include <QCoreApplication>

namespace Lumarail {

FileManagerPtr StandardTargets::create(const TargetRequest &request, QString *error) const
{
    switch (request.kind) {
    case TargetRequest::Kind::Folder:
        return FileManagerPtr(new LocalFileManager(request.folder));
    case TargetRequest::Kind::Zip:
        return FileManagerPtr(new ZipFileManager(request.archiveRoot));
    case TargetRequest::Kind::Ftp: {
        const QUrl &url = request.server;
        if (!url.isValid() || url.host().isEmpty()) {
            if (error)
                *error = QCoreApplication::translate(
                    "Lumarail::GalleryExport", "Choose an FTP location to publish the slider to.");
            return FileManagerPtr();
        }
        // The run's own password; else the enciphered one of a project of an older version.
        QString password = request.password;
        const QString stored = url.password(QUrl::FullyDecoded);
        if (password.isNull() && !stored.isEmpty())
            password = decrypt(stored);
        // A cancel must also end a wait for the server, not only the loop between files.
        return createFtpTarget(FtpAddress::fromServerUrl(url), password, request.cancelled);
    }
    case TargetRequest::Kind::Service: {
        const QUrl service = FaceBook::configuredService();
        const QString problem = FaceBook::checkService(service);
        if (!problem.isEmpty()) {
            if (error)
                *error = problem;
            return FileManagerPtr();
        }
        auto *client = new FaceBook(request.serviceToken, service);
        // A cancel must also end an upload in flight, not only the loop between files.
        client->setCancelFlag(request.cancelled);
        FileManagerPtr target(new FacebookFileManager(client, request.serviceSliderId));
        client->setParent(target.data());
        return target;
    }
    }
    return FileManagerPtr();
}

std::shared_ptr<const TargetFactory> StandardTargets::instance()
{
    static const auto shared = std::make_shared<const StandardTargets>();
    return shared;
}

} // namespace Lumarail
