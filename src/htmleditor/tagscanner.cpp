/*
 * Finds tags in HTML source text by plain string search, without building a document. next()
 * yields one tag or comment at a time, and findOpening, headEnd and nestingDepth loop over it.
 * Those three jump past the content of raw-text elements with rawTextEnd, so markup inside a
 * script or style is never read as tags. next() upper-cases names once, so every set and
 * comparison here uses upper-case names. findOpening and rawTextEnd record misses in m_missFrom,
 * which is shared by all calls on one scanner, so a forward search that already came up empty
 * returns at once.
 */
#include "htmleditor/tagscanner.h"

#include <QSet>
#include <QStringList>
#include <QVector>

namespace Lumarail {

namespace {

bool isNameChar(QChar c)
{
    // A name runs on through letters, digits, '-', '_' and ':'; next() cuts it at the first other
    // character, such as a blank, '/' or '>'.
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')
        || c == QLatin1Char(':');
}

// The names are written in upper case to match the names next() produces.
QSet<QString> upperSet(std::initializer_list<const char *> names)
{
    QSet<QString> set;
    for (const char *n : names)
        set.insert(QString::fromLatin1(n));
    return set;
}

// Whether opening newTag ends an element open with the name open, as browsers end elements
// whose end tag HTML lets a page leave out.
bool endsOnOpening(const QString &open, const QString &newTag)
{
    static const QSet<QString> endsParagraph = upperSet({ "ADDRESS", "ARTICLE", "ASIDE",
        "BLOCKQUOTE", "CENTER", "DETAILS", "DD", "DIV", "DL", "DT", "FIELDSET", "FIGCAPTION",
        "FIGURE", "FOOTER", "FORM", "H1", "H2", "H3", "H4", "H5", "H6", "HEADER", "HR", "LI",
        "MAIN", "MENU", "NAV", "OL", "P", "PRE", "SECTION", "TABLE", "UL" });
    static const QSet<QString> tableParts = upperSet({ "TBODY", "THEAD", "TFOOT" });
    // Only P closes on such a wide range of blocks; the other cases below end an element only on
    // its own kind or its siblings.
    if (open == QLatin1String("P"))
        return endsParagraph.contains(newTag);
    if (open == QLatin1String("LI"))
        return newTag == QLatin1String("LI");
    if (open == QLatin1String("DT") || open == QLatin1String("DD"))
        return newTag == QLatin1String("DT") || newTag == QLatin1String("DD");
    if (open == QLatin1String("OPTION"))
        return newTag == QLatin1String("OPTION") || newTag == QLatin1String("OPTGROUP");
    if (open == QLatin1String("OPTGROUP"))
        return newTag == QLatin1String("OPTGROUP");
    if (open == QLatin1String("RT") || open == QLatin1String("RP"))
        return newTag == QLatin1String("RT") || newTag == QLatin1String("RP");
    // Example: with open = [TABLE, TBODY, TR, TD] and a new TR, the loop in nestingDepth pops TD
    // (TR ends a cell) and then TR (TR ends a row). TBODY stays open, since TR is not a table
    // part.
    if (open == QLatin1String("TD") || open == QLatin1String("TH"))
        return newTag == QLatin1String("TD") || newTag == QLatin1String("TH")
            || newTag == QLatin1String("TR") || tableParts.contains(newTag);
    if (open == QLatin1String("TR"))
        return newTag == QLatin1String("TR") || tableParts.contains(newTag);
    if (tableParts.contains(open))
        return tableParts.contains(newTag);
    if (open == QLatin1String("HEAD"))
        return newTag == QLatin1String("BODY");
    return false;
}

} // namespace

TagScanner::TagScanner(const QString &text)
    : m_text(text)
{}

bool TagScanner::isRawText(const QString &name)
{
    static const QSet<QString> raw = upperSet(
        { "SCRIPT", "STYLE", "TEXTAREA", "XMP", "IFRAME", "NOEMBED", "NOFRAMES", "TITLE" });
    return raw.contains(name);
}

bool TagScanner::isVoid(const QString &name)
{
    static const QSet<QString> voids = upperSet({ "AREA", "BASE", "BR", "COL", "EMBED", "HR", "IMG",
        "INPUT", "LINK", "META", "PARAM", "SOURCE", "TRACK", "WBR", "KEYGEN" });
    return voids.contains(name);
}

int TagScanner::tagEnd(int pos) const
{
    // Quoted attribute values may hold '>'.
    const int n = m_text.size();
    bool afterEquals = false;
    // The scan starts after the '<'. afterEquals stays set across blanks, so in <a title = "x>y">
    // the quote after "= " is still taken as a value and its '>' is skipped.
    for (int i = pos + 1; i < n; ++i) {
        const QChar c = m_text.at(i);
        if (c == QLatin1Char('>'))
            return i + 1;
        if (c == QLatin1Char('=')) {
            afterEquals = true;
            continue;
        }
        if (afterEquals && (c == QLatin1Char('"') || c == QLatin1Char('\''))) {
            // An unclosed quote makes the tag endless; next() then returns no tag, and every scan
            // built on it stops there.
            const int close = m_text.indexOf(c, i + 1);
            if (close < 0)
                return -1;
            i = close;
        }
        if (!c.isSpace())
            afterEquals = false;
    }
    return -1;
}

TagScanner::Tag TagScanner::next(int from, bool comments) const
{
    const int n = m_text.size();
    int i = qMax(0, from);
    while (true) {
        i = m_text.indexOf(QLatin1Char('<'), i);
        // A '<' that is the last character cannot start a tag.
        if (i < 0 || i + 1 >= n)
            return Tag();
        if (m_text.midRef(i, 4) == QLatin1String("<!--")) {
            const int close = m_text.indexOf(QLatin1String("-->"), i + 4);
            // An unclosed comment swallows the rest of the text.
            const int end = close < 0 ? n : close + 3;
            if (comments) {
                Tag t;
                t.pos = i;
                t.end = end;
                t.comment = true;
                return t;
            }
            i = end;
            continue;
        }
        const QChar next = m_text.at(i + 1);
        if (next == QLatin1Char('!') || next == QLatin1Char('?')) {
            const int close = m_text.indexOf(QLatin1Char('>'), i);
            // A declaration without '>' ends the scan, as an endless tag does.
            if (close < 0)
                return Tag();
            i = close + 1;
            continue;
        }
        const bool closing = next == QLatin1Char('/');
        int k = i + (closing ? 2 : 1);
        // A '<' not followed by a letter (or "</" not followed by one), as in "a < b", is text;
        // the search resumes one character on.
        if (k >= n || !m_text.at(k).isLetter()) {
            ++i;
            continue;
        }
        const int nameStart = k;
        while (k < n && isNameChar(m_text.at(k)))
            ++k;
        const int end = tagEnd(i);
        if (end < 0)
            return Tag();
        Tag t;
        t.pos = i;
        t.end = end;
        t.name = m_text.mid(nameStart, k - nameStart).toUpper();
        t.closing = closing;
        // Example: "<br/>" at i = 0 gives end = 5, and the character at 3 is '/'. The end - 2 > i
        // test keeps "</>"-like input from reading the '<' position itself.
        t.selfClosing = !closing && end - 2 > i && m_text.at(end - 2) == QLatin1Char('/');
        return t;
    }
}

int TagScanner::rawTextEnd(int from, const QString &name) const
{
    // "</name" followed by a blank, "/" or ">", in any case.
    const QString needle = QStringLiteral("</") + name;
    const int n = m_text.size();
    // The '/' prefix keeps these keys apart from findOpening's keys in the same map, since a tag
    // name never holds '/'.
    const QString missKey = QLatin1Char('/') + name;
    const int missFrom = m_missFrom.value(missKey, -1);
    // No closing tag lies at or after missFrom, so any later start finds none either.
    if (missFrom >= 0 && from >= missFrom)
        return n;
    int i = qMax(0, from);
    while (true) {
        i = m_text.indexOf(needle, i, Qt::CaseInsensitive);
        if (i < 0) {
            m_missFrom.insert(missKey, qMax(0, from));
            return n;
        }
        const int after = i + needle.size();
        // "</script" at the very end of the text is not a complete closing tag, so the content
        // runs to the end.
        if (after >= n)
            return n;
        const QChar c = m_text.at(after);
        if (c.isSpace() || c == QLatin1Char('/') || c == QLatin1Char('>'))
            return i;
        // A longer name such as "</scripts" is not a match; the search goes on after it.
        i = after;
    }
}

TagScanner::Tag TagScanner::findOpening(int from, const QString &name) const
{
    const int missFrom = m_missFrom.value(name, -1);
    if (missFrom >= 0 && from >= missFrom)
        return Tag();
    int at = from;
    while (true) {
        const Tag t = next(at, false);
        if (t.isNull()) {
            // The key is the bare name, so a later search from this offset or beyond returns no
            // tag at once.
            m_missFrom.insert(name, qMax(0, from));
            return t;
        }
        if (!t.closing && t.name == name)
            return t;
        at = t.end;
        if (!t.closing && isRawText(t.name))
            at = rawTextEnd(t.end, t.name);
    }
}

int TagScanner::headEnd() const
{
    int from = 0;
    while (true) {
        const Tag t = next(from, false);
        if (t.isNull())
            return -1;
        // The offset is the '<' of "</head>", the place where new head lines go before it.
        if (t.closing && t.name == QLatin1String("HEAD"))
            return t.pos;
        // The body has begun: the page has no closing head tag.
        if (!t.closing && t.name == QLatin1String("BODY"))
            return -1;
        from = t.end;
        if (!t.closing && isRawText(t.name))
            from = rawTextEnd(t.end, t.name);
    }
}

int TagScanner::nestingDepth(int limit) const
{
    QVector<QString> open;
    // How many elements of each name are open, so a stray end tag costs no search.
    QHash<QString, int> counts;
    int deepest = 0;
    int from = 0;
    while (true) {
        const Tag t = next(from, false);
        if (t.isNull())
            return deepest;
        from = t.end;
        if (t.closing) {
            // A closing tag with no open element of its name (including the end tags of raw-text
            // elements, which are never pushed) is passed over.
            if (counts.value(t.name) <= 0)
                continue;
            // Ends the nearest open element of that name and whatever is open inside it.
            while (!open.isEmpty()) {
                const QString name = open.takeLast();
                --counts[name];
                if (name == t.name)
                    break;
            }
            continue;
        }
        if (isRawText(t.name)) {
            // Holds text only; its element is as deep as its parent's children.
            from = rawTextEnd(t.end, t.name);
            // The raw-text element is not pushed, so its depth counts but nothing nests under it.
            deepest = qMax(deepest, int(open.size()) + 1);
            continue;
        }
        // "/>" closes an element only in drawings and formulas; elsewhere the element opens.
        const bool foreign
            = counts.value(QStringLiteral("SVG")) > 0 || counts.value(QStringLiteral("MATH")) > 0;
        if (isVoid(t.name) || (t.selfClosing && foreign))
            continue;
        while (!open.isEmpty() && endsOnOpening(open.last(), t.name)) {
            --counts[open.last()];
            open.removeLast();
        }
        open.append(t.name);
        ++counts[t.name];
        deepest = qMax(deepest, int(open.size()));
        // Returns as soon as the limit is passed (at limit + 1), so a hostile page costs no more
        // than the scan up to that point.
        if (deepest > limit)
            return deepest;
    }
}

} // namespace Lumarail
