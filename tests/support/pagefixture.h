#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

// Copies a page of tests/data/pages (with the files of its folder) into a fresh folder, so a
// test may change it.
inline QString copyPage(const QTemporaryDir &dir, const QString &relative)
{
    const QString source = QStringLiteral(LUMARAIL_TEST_DATA "/pages/") + relative;
    const QFileInfo info(source);
    const QString target = dir.path() + QLatin1Char('/') + info.fileName();
    const QDir folder = info.dir();
    for (const QString &name : folder.entryList(QDir::Files)) {
        const QString copy = dir.path() + QLatin1Char('/') + name;
        QFile::remove(copy);
        QFile::copy(folder.filePath(name), copy);
        QFile(copy).setPermissions(QFile(copy).permissions() | QFileDevice::WriteOwner);
    }
    return target;
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

inline void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Takes one occurrence of a piece out of the saved page; the rest must be the original.
inline bool takeOut(QByteArray &page, const QByteArray &piece)
{
    const int at = page.indexOf(piece);
    if (at < 0 || piece.isEmpty())
        return false;
    page.remove(at, piece.size());
    return true;
}
