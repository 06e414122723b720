// Uploads a local folder tree to an FTP server through FtpFileManager, the way an export
// writes its files (mkpath of the folder, then putfile), and prints the time it took.
// Usage: ftp_upload_bench HOST PORT USER PASSWORD LOCAL_FOLDER REMOTE_FOLDER

#include "targets/ftpfilemanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTextStream>
#include <QUrl>

#include <algorithm>

using namespace Lumarail;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() != 7) {
        err << "usage: ftp_upload_bench HOST PORT USER PASSWORD LOCAL_FOLDER REMOTE_FOLDER\n";
        return 2;
    }
    QUrl url;
    url.setHost(args.at(1));
    url.setPort(args.at(2).toInt());
    url.setUserName(args.at(3), QUrl::DecodedMode);
    url.setPassword(args.at(4), QUrl::DecodedMode);
    const QDir local(args.at(5));
    const QString remoteRoot = args.at(6);

    QStringList files;
    QDirIterator it(local.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << local.relativeFilePath(it.next());
    std::sort(files.begin(), files.end());

    QElapsedTimer timer;
    timer.start();
    FtpFileManager target(url);
    for (const QString &relative : qAsConst(files)) {
        const QString remote = remoteRoot + QLatin1Char('/') + relative;
        if (!target.mkpath(remote.left(remote.lastIndexOf(QLatin1Char('/'))))
            || !target.putfile(remote, local.filePath(relative))) {
            err << remote << ": " << target.errorString() << '\n';
            return 1;
        }
    }
    QTextStream(stdout) << files.size() << " files in " << timer.elapsed() << " ms\n";
    return 0;
}
