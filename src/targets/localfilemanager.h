#pragma once

#include "core/filemanager.h"

namespace Lumarail {

// Writes export files into a folder of the local file system.
class LocalFileManager final : public FileManager
{
    Q_OBJECT

public:
    LocalFileManager() = default;

    bool mkpath(const QString &path) override;
    bool putfile(const QString &path, const QByteArray &data) override;
    bool putfile(const QString &path, const QString &localFile) override;
    QString errorString() const override { return m_lastError; }

private:
    QString m_lastError;
};

} // namespace Lumarail
