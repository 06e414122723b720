#pragma once

#include "core/filemanager.h"

namespace Lumarail {

// Writes export files into a folder of the local file system. Every file is written whole or
// not at all (a failed write leaves the old file), and never through a symbolic link.
class LocalFileManager final : public FileManager
{
    Q_OBJECT

public:
    // Below root (the folder the user chose), a folder that is a symbolic link is refused:
    // writing into it would change files outside the output. Empty: no folder is checked.
    explicit LocalFileManager(const QString &root = QString());

    bool mkpath(const QString &path) override;
    bool putfile(const QString &path, const QByteArray &data) override;
    bool putfile(const QString &path, const QString &localFile) override;
    QString errorString() const override { return m_lastError; }

private:
    // Sets the error and returns true when a folder between the root and path is a link.
    bool refuseLinkedFolder(const QString &path);

    QString m_root;
    QString m_lastError;
};

} // namespace Lumarail
