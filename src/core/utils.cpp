/*
 * Small process-wide helpers: locating the resource folder, filling placeholders in help links,
 * skipping XML elements, guessing an XML encoding, and checking or deleting files and folders. The
 * deleting functions share listFolder, and removeFileOrFolder hands each matching folder to
 * removeFolder. The rest stand alone and keep no state, apart from the cached resource path.
 */
#include "core/utils.h"

#include "core/appinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTextCodec>
#include <QTextStream>
#include <QUrl>
#include <QUuid>
#include <QXmlStreamReader>

namespace Lumarail {

namespace {

QString computeResourcesPath()
{
    // The environment variable wins; a relative value is made absolute against the current folder.
    const QString fromEnv = QString::fromLocal8Bit(qgetenv("LUMARAIL_RESOURCES_DIR"));
    if (!fromEnv.isEmpty())
        return QDir(fromEnv).absolutePath();
    QString programDir;
    // Without an application object, the folder is found by resolving the link to the running
    // program's file.
    if (QCoreApplication::instance())
        programDir = QCoreApplication::applicationDirPath();
    else
        programDir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
                         .absolutePath();
    return programDir + QStringLiteral("/resources");
}

} // namespace

QString getResourcesPath()
{
    // Function-local statics are initialised exactly once, also across threads.
    static const QString path = computeResourcesPath();
    return path;
}

QString platformName()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("mac");
#elif defined(Q_OS_WIN)
    return QStringLiteral("win");
#else
    return QStringLiteral("linux");
#endif
}

QString urlFromShortcut(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    QSettings shortcut(path, QSettings::IniFormat);
    // A missing key gives an empty string, which substLink leaves empty.
    return substLink(shortcut.value(QStringLiteral("InternetShortcut/URL")).toString());
}

QString substLink(const QString &text)
{
    QString result = text;
    // Each placeholder is replaced case-sensitively at every occurrence.
    result.replace(QStringLiteral("%ver%"), appVersion());
    result.replace(QStringLiteral("%os%"), platformName());
    result.replace(QStringLiteral("%reg%"), QStringLiteral("reg"));
    return result;
}

void xmlSkipElement(QXmlStreamReader &reader)
{
    // Depth counts the nested elements opened since the call. Example: standing on <a> and reading
    // <b>, </b>, </a>: depth goes 1, then 0, then the reader returns on </a>. At the document's
    // end or on an error, the reader is left where it stopped.
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 0)
                return;
            --depth;
        }
    }
}

QTextCodec *textEncoding(const QByteArray &bytes)
{
    if (bytes.size() < 4)
        return nullptr;
    const auto b0 = uchar(bytes[0]), b1 = uchar(bytes[1]), b2 = uchar(bytes[2]),
               b3 = uchar(bytes[3]);
    // The first four bytes are tested against fixed patterns in order, and the first match picks
    // the MIB. The four-byte patterns come before the two-byte ones that share their start, so the
    // longer pattern wins. With no match the MIB stays 106.
    int mib = 106;
    if (b0 == 0x00 && b1 == 0x00 && b2 == 0xFE && b3 == 0xFF)
        mib = 1017;
    else if (b0 == 0xFF && b1 == 0xFE && b2 == 0x00 && b3 == 0x00)
        mib = 1017;
    else if (b0 == 0x3C && b1 == 0x00 && b2 == 0x00 && b3 == 0x00)
        mib = 1019;
    else if (b0 == 0x00 && b1 == 0x00 && b2 == 0x00 && b3 == 0x3C)
        mib = 1018;
    else if ((b0 == 0xFE && b1 == 0xFF) || (b0 == 0xFF && b1 == 0xFE))
        mib = 1015;
    else if (b0 == 0x3C && b1 == 0x00)
        mib = 1014;
    else if (b0 != 0x00)
        mib = 106;
    else if (b1 == 0x3C)
        mib = 1013;
    return QTextCodec::codecForMib(mib);
}

bool isLocalFile(const QString &text)
{
    // Anything that is not a file URL is taken as a plain path.
    if (!text.startsWith(QStringLiteral("file://")))
        return QFile::exists(text);
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() > 127) {
            ascii = false;
            break;
        }
    }
    // Pure ASCII text converts losslessly to Latin-1 and is read in encoded form; text with other
    // characters goes through the QUrl constructor.
    const QUrl url = ascii ? QUrl::fromEncoded(text.toLatin1(), QUrl::TolerantMode)
                           : QUrl(text, QUrl::TolerantMode);
    return url.isValid() && QFile::exists(url.toLocalFile());
}

bool removeDir(const QString &path)
{
    QDir dir(path);
    // A folder that is already gone counts as removed.
    if (!dir.exists())
        return true;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::AllDirs | QDir::Hidden
            | QDir::System | QDir::Readable | QDir::NoDotAndDotDot,
        QDir::DirsFirst);
    for (const QFileInfo &entry : entries) {
        // A symbolic link is removed as a link, never followed out of the tree.
        if (entry.isDir() && !entry.isSymLink()) {
            // The first failure stops the walk and returns false, leaving the remaining entries in
            // place.
            if (!removeDir(entry.absoluteFilePath()))
                return false;
        } else {
            QFile file(entry.absoluteFilePath());
            // Sets exactly owner read and write, dropping every other permission bit before the
            // removal.
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            if (!file.remove())
                return false;
        }
    }
    return dir.rmdir(dir.absolutePath());
}

namespace {

void listFolder(const QDir &dir, QStringList &folders, QStringList &files)
{
    // Without QDir::Hidden or QDir::System, hidden and system entries are left out of both lists.
    folders = dir.entryList(QDir::Dirs | QDir::AllDirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    files = dir.entryList(QDir::Files, QDir::Unsorted);
}

} // namespace

// Unlike removeDir, failures are ignored and nothing is reported.
void removeFolder(const QString &folder)
{
    const QDir dir(folder);
    QStringList folders, files;
    listFolder(dir, folders, files);
    const QString base = dir.absolutePath() + QLatin1Char('/');
    for (const QString &name : qAsConst(files))
        QFile::remove(base + name);
    for (const QString &name : qAsConst(folders)) {
        const QString sub = base + name;
        // Links to folders are unlinked, not walked into.
        if (QFileInfo(sub).isSymLink())
            QFile::remove(sub);
        else
            removeFolder(sub);
    }
    // Fails silently if anything remained inside, for example a hidden entry.
    dir.rmdir(dir.absolutePath());
}

void removeFileOrFolder(const QStringList &pathParts, int unused)
{
    Q_UNUSED(unused)
    if (pathParts.isEmpty())
        return;
    // Example: ["out", "tmp"] removes every entry of "out" whose name starts with a match of
    // "tmp", such as "tmp" and "tmp2.txt". A single part searches the current folder.
    const QString pattern = pathParts.last();
    const QString folderText = pathParts.mid(0, pathParts.size() - 1).join(QLatin1Char('/'));
    const QDir dir = folderText.isEmpty() ? QDir::current() : QDir(folderText);
    // With inverted greediness, quantifiers are lazy unless marked otherwise. An invalid pattern
    // removes nothing.
    const QRegularExpression re(pattern, QRegularExpression::InvertedGreedinessOption);
    if (!re.isValid())
        return;
    QStringList folders, files;
    listFolder(dir, folders, files);
    const auto selected = [&re](const QString &name) {
        return re
            .match(
                name, 0, QRegularExpression::NormalMatch, QRegularExpression::AnchoredMatchOption)
            .hasMatch();
    };
    const QString base = dir.path() + QLatin1Char('/');
    for (const QString &name : qAsConst(folders)) {
        if (selected(name))
            removeFolder(base + name);
    }
    for (const QString &name : qAsConst(files)) {
        if (selected(name))
            QFile::remove(base + name);
    }
}

QString normalizeString(const QString &text)
{
    static const QString allowed = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789!_+=,.");
    // Lowercasing comes first and "%20" is replaced before filtering, because "%" is not allowed.
    // Example: "My Photo%20(1).JPG" becomes "my_photo_(1).jpg", then "my_photo_1.jpg"; letters
    // outside a–z are dropped too.
    QString s = text.toLower();
    s.replace(QLatin1Char(' '), QLatin1Char('_'));
    s.replace(QStringLiteral("%20"), QStringLiteral("_"));
    QString result;
    result.reserve(s.size());
    for (const QChar c : qAsConst(s)) {
        if (allowed.contains(c))
            result.append(c);
    }
    return result;
}

QString UUid2String(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces);
}

QString createTmpDir()
{
    // A fresh random name under the system temp folder; the mkdir result is ignored and the path
    // is returned anyway.
    const QString name = UUid2String(QUuid::createUuid());
    QDir temp = QDir::temp();
    temp.mkdir(name);
    return temp.absoluteFilePath(name);
}

QString readFile(const QString &path, const char *codecName)
{
    QFile file(path);
    // An unreadable file gives an empty string, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QTextStream stream(&file);
    // A null or unknown codec name falls back to UTF-8.
    QTextCodec *codec = QTextCodec::codecForName(codecName ? codecName : "UTF-8");
    stream.setCodec(codec ? codec : QTextCodec::codecForName("UTF-8"));
    return stream.readAll();
}

} // namespace Lumarail
