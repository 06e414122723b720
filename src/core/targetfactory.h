#pragma once

#include "core/filemanager.h"

#include <QString>
#include <QUrl>

#include <atomic>

namespace Lumarail {

// Where one export writes: the engine decides the kind and address from the project, the
// program decides which classes carry it out (handed to the engine as a TargetFactory).
struct TargetRequest
{
    enum class Kind { Folder, Zip, Ftp, Service };

    Kind kind = Kind::Folder;
    // Folder: the output folder the user chose; below it no folder may be a symbolic link.
    QString folder;
    // Zip: the archive's path followed by "/", as the files below it are addressed.
    QString archiveRoot;
    // Ftp: the location from the project's `FtpServer` (projects of older versions carry an
    // enciphered password in it), and the password the caller looked up for this run (null:
    // none).
    QUrl server;
    QString password;
    // Service: the sharing service's session token and the slider to replace (0: a new one).
    QString serviceToken;
    long serviceSliderId = 0;
    // The run's cancel flag, for targets that wait on a server (borrowed; may be null).
    const std::atomic_bool *cancelled = nullptr;
};

class TargetFactory
{
public:
    virtual ~TargetFactory() = default;
    // A target for the request, or null with the reason in error.
    virtual FileManagerPtr create(const TargetRequest &request, QString *error) const = 0;
};

} // namespace Lumarail
