#pragma once

#include "core/filemanager.h"

namespace Lumarail {

class FaceBook;
class Gallery;

// Writes export files by uploading them to the sharing service into one slider. The service
// has no folders to create; the path given to putfile is the file's name there. Created and
// used by one export thread, with a client made on that thread.
class FacebookFileManager final : public FileManager
{
    Q_OBJECT

public:
    // The client is not owned and must outlive the target.
    FacebookFileManager(FaceBook *client, long sliderId);

    bool mkpath(const QString &path) override;
    bool putfile(const QString &path, const QByteArray &data) override;
    bool putfile(const QString &path, const QString &localFile) override;
    QString errorString() const override { return m_lastError; }

    // The slider is created on the service before the export runs; these are the export's
    // checks that would fail it later, so that no empty slider is left behind. Returns
    // "Can't load image: PATH" for the first picture that cannot be read, else empty.
    static QString unreadablePicture(const Gallery &gallery);

private:
    QString m_lastError;
    long m_sliderId;
    FaceBook *m_client;
};

} // namespace Lumarail
