#include "htmleditor/pagefiles.h"

#include "core/safefile.h"
#include "htmleditor/spliceplanner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace Lumarail {

namespace {

// Whether a byte may be part of a file or folder name in an address.
bool isNameByte(char c)
{
    const uchar u = uchar(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'
        || u == '-' || u == '.' || u == '%' || u >= 0x80;
}

void lowerAscii(QByteArray &bytes)
{
    for (char &c : bytes) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
}

} // namespace

bool PageFiles::fileRefersTo(const QString &path, const QStringList &paths)
{
    // Read in pieces: a large file costs time in proportion to its size and a piece of memory.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    struct Needle
    {
        QByteArray bytes;
        bool bounded; // checked for name bytes around it (the 8-bit form only)
    };
    QList<Needle> needles;
    int longest = 0;
    for (const QString &p : paths) {
        QByteArray bytes = p.toUtf8();
        lowerAscii(bytes);
        QByteArray le;
        QByteArray be;
        for (const QChar c : p) {
            const ushort u
                = c.unicode() >= 'A' && c.unicode() <= 'Z' ? c.unicode() + 32 : c.unicode();
            le.append(char(u & 0xff)).append(char(u >> 8));
            be.append(char(u >> 8)).append(char(u & 0xff));
        }
        needles.append({ bytes, true });
        needles.append({ le, false });
        needles.append({ be, false });
        longest = qMax(longest, int(le.size()));
    }
    constexpr int Piece = 1 << 20;
    QByteArray data;
    bool first = true;
    while (true) {
        QByteArray piece = file.read(Piece);
        const bool atEnd = piece.size() < Piece;
        lowerAscii(piece);
        data += piece;
        // A match must start at or past `from` (earlier ones were looked at before) and early
        // enough that the byte after it is here, unless the file ends.
        const int from = first ? 0 : 1;
        const int limit = atEnd ? int(data.size()) : int(data.size()) - longest;
        for (const Needle &n : qAsConst(needles)) {
            for (int i = data.indexOf(n.bytes, from); i >= 0 && i < limit;
                 i = data.indexOf(n.bytes, i + 1)) {
                if (!n.bounded)
                    return true;
                const int after = i + n.bytes.size();
                const bool before = (i == 0 && first) || (i > 0 && !isNameByte(data.at(i - 1)));
                // A path may go on with "/" into the folder.
                if (before
                    && (after >= data.size() || data.at(after) == '/'
                        || !isNameByte(data.at(after))))
                    return true;
            }
        }
        if (atEnd)
            return false;
        // Keep the byte before the next start and what may begin a match across the pieces.
        data = data.right(qMin(int(data.size()), longest + 1));
        first = false;
    }
}

PageFiles::PageFiles(const QString &pagePath)
    : m_path(pagePath)
{}

QStringList PageFiles::filePaths(
    const ComponentKind &kind, const QString &base, const QString &suffix)
{
    QStringList paths;
    for (QString p : kind.files) {
        p.replace(QStringLiteral("$PAGE$"), base);
        p.replace(QStringLiteral("$SUFFIX$"), suffix);
        paths.append(p);
    }
    return paths;
}

QStringList PageFiles::sliderPaths(
    const ComponentKind &kind, const QString &base, const QString &suffix)
{
    QStringList paths;
    for (QString p : kind.files) {
        if (!p.contains(QStringLiteral("$SUFFIX$")))
            continue;
        p.replace(QStringLiteral("$PAGE$"), base);
        paths.append(p.replace(QStringLiteral("$SUFFIX$"), suffix));
    }
    return paths;
}

QRegularExpression PageFiles::ownFileRegExp(
    const ComponentKind &kind, const QString &base, const QString &suffix)
{
    QStringList patterns;
    for (QString p : kind.files) {
        p.replace(QStringLiteral("$PAGE$"), QRegularExpression::escape(base));
        p.replace(QStringLiteral("$SUFFIX$"), suffix);
        patterns.append(p);
    }
    return QRegularExpression(
        QStringLiteral("(%1)(?=[/\"'?#\\s>]|$)").arg(patterns.join(QLatin1Char('|'))),
        QRegularExpression::CaseInsensitiveOption);
}

QString PageFiles::otherPageUsing(const QStringList &paths) const
{
    const QFileInfo page(m_path);
    const auto others = page.dir().entryInfoList(
        { QStringLiteral("*.html"), QStringLiteral("*.htm") }, QDir::Files | QDir::Hidden);
    for (const QFileInfo &other : others) {
        if (other.absoluteFilePath() == page.absoluteFilePath())
            continue;
        if (fileRefersTo(other.absoluteFilePath(), paths))
            return other.fileName();
    }
    return QString();
}

QString PageFiles::filesBase(const ComponentKind &kind, const QString &markup, const QString &whole,
    const QString &legacy, const QString &suffix)
{
    // Pages made before the folder took the whole base name refer to the older folder; the
    // markup tells which one this slider uses.
    if (whole == legacy)
        return whole;
    for (const QString &base : { whole, legacy }) {
        if (SplicePlanner::referenceRegExp(filePaths(kind, base, suffix)).match(markup).hasMatch())
            return base;
    }
    return whole;
}

int PageFiles::lowestUnusedNumber(const ComponentKind &kind, const QStringList &bases,
    const QString &text, const QList<int> &numbers) const
{
    QSet<int> used;
    const auto use = [&used](int number) {
        if (number > 0 && number <= MaxSliderNumber)
            used.insert(number);
    };
    for (int number : numbers)
        use(number);
    // Folders the page refers to without a slider we know of (a stray head block, say).
    for (const QString &base : bases) {
        QStringList patterns;
        for (QString p : kind.files) {
            if (!p.contains(QStringLiteral("$SUFFIX$")))
                continue;
            p.replace(QStringLiteral("$PAGE$"), QRegularExpression::escape(base));
            patterns.append(p.replace(QStringLiteral("$SUFFIX$"), QStringLiteral("([0-9]{1,9})")));
        }
        if (patterns.isEmpty())
            continue;
        const QRegularExpression re(
            QStringLiteral("(?<![\\w.%-])(?:%1)(?![0-9])").arg(patterns.join(QLatin1Char('|'))),
            QRegularExpression::CaseInsensitiveOption);
        auto it = re.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            for (int i = 1; i <= m.lastCapturedIndex(); ++i) {
                bool ok = false;
                const int number = m.captured(i).toInt(&ok);
                if (ok)
                    use(number);
            }
        }
    }
    // A folder of that number next to the page would be written over.
    int number = 1;
    while (used.contains(number) || numberTaken(bases.value(0), number))
        ++number;
    return number;
}

bool PageFiles::numberTaken(const QString &base, int number) const
{
    const QDir folder(
        QFileInfo(m_path).absolutePath() + QLatin1Char('/') + base + QStringLiteral("_files"));
    for (const char *name : { "lumr_engine", "lumr_images", "lumr_tooltips", "lumr_thumb" }) {
        const QFileInfo info(folder.filePath(QLatin1String(name) + QString::number(number)));
        if (info.exists() || info.isSymLink())
            return true;
    }
    return false;
}

void PageFiles::removeComponentFiles(const ComponentKind &kind, const QString &base,
    const QString &suffix, QStringList *removed, QStringList *kept) const
{
    const QString folderName = base + QStringLiteral("_files");
    const QString pageFolder = QFileInfo(m_path).absolutePath();
    const QFileInfo folderInfo(pageFolder + QLatin1Char('/') + folderName);
    if (!folderInfo.isDir())
        return;
    // A link would lead out of the page's own folder: nothing is deleted through it, and the
    // user learns what stays.
    if (folderInfo.isSymLink()) {
        for (const QString &p : filePaths(kind, base, suffix)) {
            if (QFileInfo::exists(pageFolder + QLatin1Char('/') + p))
                kept->append(
                    tr("%1 was left in place: %2 is a link.")
                        .arg(pageFolder + QLatin1Char('/') + p, folderInfo.absoluteFilePath()));
        }
        return;
    }
    // Another page may have begun to use the folders since the slider was deleted.
    if (!suffix.isEmpty()) {
        const QString other = otherPageUsing(filePaths(kind, base, suffix));
        if (!other.isEmpty()) {
            kept->append(tr("The folders of slider %1 were left in place: the page %2 "
                            "uses them.")
                             .arg(suffix, other));
            return;
        }
    }
    QDir folder(folderInfo.absoluteFilePath());
    for (const QString &pattern : kind.files) {
        if (!pattern.contains(QStringLiteral("$SUFFIX$")) && kind.count > 0)
            continue;
        const QStringList parts = pattern.split(QLatin1Char('/'));
        if (parts.size() != 2 || parts.first() != QLatin1String("$PAGE$_files"))
            continue;
        QString name = parts.last();
        name.replace(QStringLiteral("$PAGE$"), QRegularExpression::escape(base));
        name.replace(QStringLiteral("$SUFFIX$"), QRegularExpression::escape(suffix));
        const QRegularExpression re(QStringLiteral("\\A(?:%1)\\z").arg(name));
        if (!re.isValid())
            continue;
        const auto entries = folder.entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            if (!re.match(entry.fileName()).hasMatch())
                continue;
            bool ok;
            if (entry.isDir() && !entry.isSymLink())
                ok = QDir(entry.absoluteFilePath()).removeRecursively();
            else
                ok = QFile::remove(entry.absoluteFilePath());
            if (ok)
                removed->append(entry.absoluteFilePath());
        }
    }
    if (folder.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        QDir(pageFolder).rmdir(folderName);
}

bool PageFiles::writePage(const QByteArray &old, const QByteArray &bytes, QString *error) const
{
    // The backup is a copy, and the page is replaced only by a complete new file: whatever
    // fails, the old page stays in place. A link named as the page is refused: replacing it
    // would leave the page it points to unchanged, writing through it is never done. A link
    // at the backup's name is replaced.
    if (QFileInfo(m_path).isSymLink()) {
        *error
            = tr("The page %1 is a symbolic link; open the page it points to instead.").arg(m_path);
        return false;
    }
    const QString backup = m_path + QStringLiteral(".bak");
    QString reason;
    if (!writeFileSafely(backup, old, &reason, 0666)) {
        *error = tr("Can't write the backup %1: %2").arg(backup, reason);
        return false;
    }
    if (!writeFileSafely(m_path, bytes, &reason, 0666)) {
        *error = tr("Can't open file %1.").arg(m_path) + QLatin1Char('\n') + reason;
        return false;
    }
    return true;
}

} // namespace Lumarail
