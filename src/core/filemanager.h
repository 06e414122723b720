#pragma once

#include <QByteArray>
#include <QObject>
#include <QSharedPointer>
#include <QString>

namespace Lumarail {

// "%1\n%2": a message, a line feed and the path it concerns. Every target and the export
// engine build their file messages this way.
QString fileError(const QString &text, const QString &path);

// Where an export writes its files: a local folder, a ZIP archive, an FTP server or the sharing
// service. One target serves one export run on the run's own thread. Operations return false on
// failure and leave the reason in errorString(), which a later success does not clear.
class FileManager : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool mkpath(const QString &path) = 0;
    virtual bool putfile(const QString &path, const QByteArray &data) = 0;
    // Stores the contents of an existing local file (or, where the target supports it, a
    // whole local folder tree) as path.
    virtual bool putfile(const QString &path, const QString &localFile) = 0;
    virtual QString errorString() const = 0;
    // Completes the output once a run has written everything: an archive gets its directory
    // and replaces the previous one, a session is closed. False (with errorString()) when the
    // output is not complete. A target destroyed without finish() only cleans up, and leaves
    // what was there before it in place where it can.
    virtual bool finish() { return true; }

signals:
    // For targets that can report transfer progress; none does yet.
    void progress(int done, int total);
};

using FileManagerPtr = QSharedPointer<FileManager>;

} // namespace Lumarail
