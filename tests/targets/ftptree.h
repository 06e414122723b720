/*
 * Builds a small local site, uploads it through a Lumarail::FileManager and compares what arrived.
 * SourceTree writes its files when constructed and keeps their relative paths in order. uploadTree
 * walks that list, creating each parent folder and then putting the file. snapshot reads any
 * folder into a map of relative path to contents, and snapshotDifferences turns two such maps into
 * readable lines.
 */
#pragma once

// A small site to upload in the tests of the remote targets, and a way to compare what arrived.

#include "core/filemanager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QtDebug>

// The seed is scrambled once, then each byte is the top eight bits of a linear congruential state,
// so the same size and seed always give the same bytes.
inline QByteArray patternBytes(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

// A small site: folders several levels deep, text, binary and empty files.
struct SourceTree
{
    SourceTree()
    {
        // The last file's length of 4 is given explicitly so its leading NUL byte is kept rather
        // than ending the literal.
        const QList<QPair<QString, QByteArray>> files {
            { QStringLiteral("index.html"), QByteArray("<!DOCTYPE html>\r\n<p>slides</p>\n") },
            { QStringLiteral("empty.txt"), QByteArray() },
            { QStringLiteral("name with spaces.txt"), QByteArray("spaces\n") },
            { QStringLiteral("css/style.css"), QByteArray("body { margin: 0 }\n") },
            { QStringLiteral("css/fonts/icons.woff"), patternBytes(40000, 1) },
            { QStringLiteral("images/slides/01.jpg"), patternBytes(300000, 2) },
            { QStringLiteral("images/slides/02.jpg"), patternBytes(16384, 3) },
            { QStringLiteral("images/thumbs/01.png"), patternBytes(16385, 4) },
            { QStringLiteral("images/thumbs/empty.png"), QByteArray() },
            { QStringLiteral("js/sub/deeper/touch.js"), QByteArray("\0\r\n\xff", 4) },
        };
        for (const auto &file : files) {
            const QString path = dir.filePath(file.first);
            QDir().mkpath(QFileInfo(path).path());
            QFile out(path);
            // Open and write results go unchecked, so a failed write only shows later as a
            // differing snapshot.
            out.open(QIODevice::WriteOnly);
            out.write(file.second);
            relativePaths << file.first;
        }
    }
    // Everything is removed with the object, so the tree lasts only as long as its SourceTree.
    QTemporaryDir dir;
    QStringList relativePaths;
};

// Every file below root, relative to it, with its contents; folders end in "/".
inline QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> result;
    // Hidden entries are included, so dot files a target leaves behind show up as extra.
    QDirIterator it(
        root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            // A folder maps to empty bytes under a trailing slash, keeping it apart from an empty
            // file of the same name.
            result.insert(relative + QLatin1Char('/'), QByteArray());
        } else {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            result.insert(relative, file.readAll());
        }
    }
    return result;
}

// Uploads the tree the way an export does: mkpath of the folder, then one putfile, by bytes
// and from local files in turn.
inline bool uploadTree(
    Lumarail::FileManager &target, const SourceTree &tree, const QString &remoteRoot)
{
    bool fromBytes = false;
    for (const QString &relative : tree.relativePaths) {
        const QString remote = remoteRoot + QLatin1Char('/') + relative;
        // The parent is everything left of the last slash: "root/css/style.css" gives "root/css",
        // and a top-level file gives remoteRoot itself.
        if (!target.mkpath(remote.left(remote.lastIndexOf(QLatin1Char('/'))))) {
            qWarning() << "mkpath" << remote << target.errorString();
            return false;
        }
        const QString local = tree.dir.filePath(relative);
        bool ok;
        // fromBytes starts false, so index.html, the 1st, 3rd and every odd-numbered file go by
        // local path and the others by bytes; the first failure stops the upload.
        if (fromBytes) {
            QFile file(local);
            file.open(QIODevice::ReadOnly);
            ok = target.putfile(remote, file.readAll());
        } else {
            ok = target.putfile(remote, local);
        }
        if (!ok) {
            qWarning() << "putfile" << remote << target.errorString();
            return false;
        }
        fromBytes = !fromBytes;
    }
    return true;
}

// What differs between two snapshots, for a failure message.
inline QString snapshotDifferences(
    const QMap<QString, QByteArray> &actual, const QMap<QString, QByteArray> &expected)
{
    QStringList lines;
    // The keys of both maps, without duplicates and sorted, report each name once in order; equal
    // snapshots give an empty string.
    QStringList names = actual.keys() + expected.keys();
    names.removeDuplicates();
    names.sort();
    for (const QString &name : qAsConst(names)) {
        if (!actual.contains(name))
            lines << QStringLiteral("missing: ") + name;
        else if (!expected.contains(name))
            lines << QStringLiteral("extra: ") + name;
        else if (actual.value(name) != expected.value(name))
            lines << QStringLiteral("differs: %1 (%2 bytes, expected %3)")
                         .arg(name)
                         .arg(actual.value(name).size())
                         .arg(expected.value(name).size());
    }
    return lines.join(QLatin1Char('\n'));
}
