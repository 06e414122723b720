#pragma once

#include "core/filemanager.h"

#include <QStringList>

#include <memory>

class QZipWriter;

namespace Lumarail {

// Packs export files into one ZIP archive, addressed as if the archive were a folder
// ("/x/pack.zip/a/b.css" is the entry "a/b.css"). The archive is complete once the target is
// destroyed.
class ZipFileManager final : public FileManager
{
    Q_OBJECT

public:
    explicit ZipFileManager(const QString &path);
    ~ZipFileManager() override;

    bool mkpath(const QString &path) override;
    bool putfile(const QString &path, const QByteArray &data) override;
    bool putfile(const QString &path, const QString &localFile) override;
    QString errorString() const override { return m_lastError; }

private:
    QString entryName(const QString &path) const;
    // Sets the error and returns true for an entry name that would unpack outside the archive.
    bool refuse(const QString &name, const QString &path);

    QString m_archivePath;
    QString m_lastError;
    std::unique_ptr<QZipWriter> m_writer;
    QStringList m_folders;
};

} // namespace Lumarail
