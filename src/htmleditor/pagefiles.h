#pragma once

#include "htmleditor/componentkind.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace Lumarail {

// The files the sliders of a page keep in the folder beside it: which names they have, whether
// another page of the folder uses them, and removing those of a slider that left the page.
// Plain file work, no document: the other pages are read as bytes, whatever they hold.
class PageFiles
{
    Q_DECLARE_TR_FUNCTIONS(PageFiles)

public:
    // Slider numbers above this, read from a page, are taken for no number at all.
    static constexpr int MaxSliderNumber = 99999;

    explicit PageFiles(const QString &pagePath);

    // The paths of a component's files, relative to the page's folder.
    static QStringList filePaths(
        const ComponentKind &kind, const QString &base, const QString &suffix);
    // The paths of one slider's own folders, not those every slider of the kind shares.
    static QStringList sliderPaths(
        const ComponentKind &kind, const QString &base, const QString &suffix);
    // An address of one of a component's files (the kind's patterns for base and suffix).
    static QRegularExpression ownFileRegExp(
        const ComponentKind &kind, const QString &base, const QString &suffix);
    // Whether a file holds one of the paths as a name of its own (letters A to Z in either
    // case), in UTF-8 or any ASCII-compatible encoding, or in UTF-16.
    static bool fileRefersTo(const QString &path, const QStringList &paths);

    // Which of the two names of the files folder (whole, legacy) a component's markup uses.
    static QString filesBase(const ComponentKind &kind, const QString &markup, const QString &whole,
        const QString &legacy, const QString &suffix);

    // The lowest slider number of the kind that neither numbers, nor a reference in the text
    // to a folder named after one of bases, nor a folder of the first base on disk uses.
    int lowestUnusedNumber(const ComponentKind &kind, const QStringList &bases, const QString &text,
        const QList<int> &numbers) const;
    // A page beside this one that refers to one of the paths, or empty.
    QString otherPageUsing(const QStringList &paths) const;
    // Whether a folder of the slider number exists in the files folder named after base.
    bool numberTaken(const QString &base, int number) const;
    // Removes the files of one slider that left the page; a folder shared by the kind goes only
    // when no slider of the kind is left. What was removed, and why something was kept, are
    // appended to the lists.
    void removeComponentFiles(const ComponentKind &kind, const QString &base, const QString &suffix,
        QStringList *removed, QStringList *kept) const;

    // Keeps old as PAGE.bak and puts bytes in the page's place; false, with the reason, when
    // either could not be written (the page is then as it was).
    bool writePage(const QByteArray &old, const QByteArray &bytes, QString *error) const;

private:
    QString m_path;
};

} // namespace Lumarail
