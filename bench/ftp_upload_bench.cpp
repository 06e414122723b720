// Uploads a local folder tree to a server through the FTP or SFTP target, the way an export
// writes its files (mkpath of the folder, then putfile), and prints the time it took.
// Usage: ftp_upload_bench HOST PORT USER PASSWORD LOCAL_FOLDER REMOTE_FOLDER
//        ftp_upload_bench URL LOCAL_FOLDER REMOTE_FOLDER
// where URL is ftp://, ftps:// (confirmed certificate as ?fingerprint=SHA256:...) or sftp://.

#include "targets/ftptarget.h"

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
    QUrl url;
    QStringList folders;
    if (args.size() == 7) {
        url.setHost(args.at(1));
        url.setPort(args.at(2).toInt());
        url.setUserName(args.at(3), QUrl::DecodedMode);
        url.setPassword(args.at(4), QUrl::DecodedMode);
        folders = args.mid(5);
    } else if (args.size() == 4) {
        url = QUrl(args.at(1), QUrl::StrictMode);
        if (url.scheme() == QLatin1String("ftp"))
            url.setScheme(QString());
        folders = args.mid(2);
    } else {
        err << "usage: ftp_upload_bench HOST PORT USER PASSWORD LOCAL_FOLDER REMOTE_FOLDER\n"
               "       ftp_upload_bench URL LOCAL_FOLDER REMOTE_FOLDER\n";
        return 2;
    }
    const QDir local(folders.at(0));
    const QString remoteRoot = folders.at(1);

    QStringList files;
    QDirIterator it(local.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << local.relativeFilePath(it.next());
    std::sort(files.begin(), files.end());

    QElapsedTimer timer;
    timer.start();
    const FileManagerPtr target = createFtpTarget(url, nullptr);
    for (const QString &relative : qAsConst(files)) {
        const QString remote = remoteRoot + QLatin1Char('/') + relative;
        if (!target->mkpath(remote.left(remote.lastIndexOf(QLatin1Char('/'))))
            || !target->putfile(remote, local.filePath(relative))) {
            err << remote << ": " << target->errorString() << '\n';
            return 1;
        }
    }
    QTextStream(stdout) << files.size() << " files in " << timer.elapsed() << " ms\n";
    return 0;
}
