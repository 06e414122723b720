#pragma once

#include "core/filemanager.h"

#include <QStringList>

#include <memory>

class QZipWriter;

namespace Lumarail {

class SafeFile;

// Packs export files into one ZIP archive, addressed as if the archive were a folder
// ("/x/pack.zip/a/b.css" is the entry "a/b.css"). The archive is written beside its final name
// and replaces an earlier one only in finish(); a target destroyed unfinished removes its
// partial archive.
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
    bool finish() override;

private:
    QString entryName(const QString &path) const;
    // Sets the error and returns true for an entry name that would unpack outside the archive.
    bool refuse(const QString &name, const QString &path);
    bool healthy() const;
    // ": " and the system's reason why the archive file failed, if it did.
    QString reason() const;
    // False (with the reason) when the last entry did not reach the disk; the archive is then
    // unusable and every later call fails.
    bool checkWrite(const QString &path);
    bool failWriting(const QString &path);

    QString m_archivePath;
    QString m_lastError;
    std::unique_ptr<SafeFile> m_file; // the writer's device; outlives the writer
    std::unique_ptr<QZipWriter> m_writer;
    QStringList m_folders;
    bool m_failed = false;
    bool m_finished = false;
};

} // namespace Lumarail
