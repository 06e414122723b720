/*
 * Plans the character edits that take components out of a page and put a new slider in, then has
 * PageSource apply them to the bytes. remove and insert only record requests. plan checks them,
 * removes each component's markup and the head blocks that refer to its files, and adds the new
 * body and head markup. It then adjusts the library script tags of the head so that the first one
 * left is active and later ones are commented out.
 */
#include "htmleditor/spliceplanner.h"

#include <algorithm>

namespace Lumarail {

namespace {

using Edit = PageSource::Edit;
using Tag = TagScanner::Tag;

} // namespace

SplicePlanner::SplicePlanner(const PageSource &source)
    : m_source(source)
    , m_scanner(source.text())
{}

void SplicePlanner::remove(const Component &component)
{
    m_removed.append(component);
}

// A second call replaces the first, so a planner inserts at most one slider.
void SplicePlanner::insert(int at, const QString &body, const QString &head)
{
    m_inserting = true;
    m_insertAt = at;
    m_body = body;
    m_head = head;
}

// Paths become escaped alternatives, matched without case, that must not follow a word character,
// dot, percent sign or hyphen, and must end at a slash, quote, ?, #, blank, > or ) or the text's
// end. For home_files/slider1 this finds src="home_files/slider1/a.jpg" but neither
// myhome_files/slider1 nor home_files/slider10.
QRegularExpression SplicePlanner::referenceRegExp(const QStringList &paths)
{
    QStringList escaped;
    for (const QString &p : paths)
        escaped.append(QRegularExpression::escape(p));
    return QRegularExpression(
        QStringLiteral("(?<![\\w.%-])(%1)(?=[/\"'?#\\s>)]|$)").arg(escaped.join(QLatin1Char('|'))),
        QRegularExpression::CaseInsensitiveOption);
}

// Returns the first reference whose start lies in no removal, or an empty match, whose hasMatch()
// is false, when every reference is removed.
QRegularExpressionMatch SplicePlanner::referenceOutside(
    const QString &text, const QStringList &paths, const QList<Edit> &removals)
{
    auto it = referenceRegExp(paths).globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const int at = int(m.capturedStart());
        const bool removed = std::any_of(removals.cbegin(), removals.cend(),
            [at](const Edit &e) { return at >= e.start && at < e.end; });
        if (!removed)
            return m;
    }
    return QRegularExpressionMatch();
}

// End 10 becomes 12 before a CR LF, 11 before a lone LF, and stays 10 otherwise.
int SplicePlanner::withLineBreak(const QString &text, int end)
{
    if (text.midRef(end, 2) == QLatin1String("\r\n"))
        return end + 2;
    if (text.midRef(end, 1) == QLatin1String("\n"))
        return end + 1;
    return end;
}

bool SplicePlanner::inText(int start, int end) const
{
    return start >= 0 && start <= end && end <= m_source.text().size();
}

QList<Edit> SplicePlanner::removalsOf(const Component &component) const
{
    QList<Edit> edits;
    const QString &text = m_source.text();
    // The markup an export brings ends with a line break; it goes with the slider. A component
    // the text does not hold (no offsets) still takes its head block along.
    if (component.start >= 0 && component.end > component.start
        && inText(component.start, component.end))
        edits.append(Edit { component.start, withLineBreak(text, component.end), QString() });
    headBlockEdits(component, edits);
    return edits;
}

bool SplicePlanner::plan(QList<Edit> *edits)
{
    edits->clear();
    m_errorString.clear();
    for (const Component &c : qAsConst(m_removed)) {
        // Only components with offsets and a non-empty range are checked; one without offsets
        // still loses its head block.
        if (c.start >= 0 && c.end != c.start && !inText(c.start, c.end)) {
            m_errorString = tr("A component to remove lies outside the page's text.");
            return false;
        }
        // The new markup would be cut apart or go elsewhere than asked.
        if (m_inserting && c.start >= 0 && m_insertAt > c.start && m_insertAt < c.end) {
            m_errorString = tr("The new slider's place lies inside a component that is removed.");
            return false;
        }
    }
    if (m_inserting && !inText(m_insertAt, m_insertAt)) {
        m_errorString = tr("The new slider's place lies outside the page's text.");
        return false;
    }

    for (const Component &c : qAsConst(m_removed))
        *edits += removalsOf(c);
    if (m_inserting) {
        // Without a head end the head markup goes in front of the body at the slider's place. When
        // both edits land on one offset the body comes first, because apply keeps insertions in
        // the order given.
        const int headAt = m_scanner.headEnd();
        QString body = m_body;
        if (headAt < 0)
            body.prepend(m_head);
        edits->append(Edit { m_insertAt, m_insertAt, body });
        if (headAt >= 0 && !m_head.isEmpty())
            edits->append(Edit { headAt, headAt, m_head });
    }
    QList<Edit> removals;
    for (const Edit &e : qAsConst(*edits)) {
        if (e.end > e.start)
            removals.append(e);
    }
    libraryScriptEdits(removals, *edits);
    return true;
}

bool SplicePlanner::apply(QByteArray *bytes)
{
    QList<Edit> edits;
    if (!plan(&edits))
        return false;
    *bytes = m_source.apply(edits);
    return true;
}

void SplicePlanner::headBlockEdits(const Component &component, QList<Edit> &edits) const
{
    const QString &text = m_source.text();
    const int limit = m_scanner.headEnd();
    if (limit < 0)
        return;
    const QRegularExpression ref = referenceRegExp(component.files);
    // The head block an export adds is framed by two marker comments.
    static const QRegularExpression block(
        QStringLiteral("<!-- Start \\S+ HEAD section -->.*?<!-- End \\S+ HEAD section -->"),
        QRegularExpression::DotMatchesEverythingOption);
    // Marker blocks come first, the lazy .*? ending each at its own End marker; the scan of single
    // head elements below runs only when no block refers to the files.
    bool found = false;
    auto it = block.globalMatch(text.left(limit));
    while (it.hasNext()) {
        const auto m = it.next();
        if (ref.match(m.captured()).hasMatch()) {
            edits.append(
                Edit { int(m.capturedStart()), withLineBreak(text, m.capturedEnd()), QString() });
            found = true;
        }
    }
    if (found)
        return;
    // Without markers: each element of the head that refers to the component's files.
    int from = 0;
    while (true) {
        const Tag t = m_scanner.next(from, true);
        if (t.pos < 0 || t.pos >= limit)
            return;
        int end = t.end;
        // A script or style element spans up to its closing tag when that tag starts right where
        // the raw text ends, and otherwise up to the raw text's end.
        if (!t.comment && !t.closing && TagScanner::isRawText(t.name)) {
            const int close = m_scanner.rawTextEnd(t.end, t.name);
            const Tag closing = m_scanner.next(close, false);
            end = closing.pos == close ? closing.end : close;
        }
        from = end;
        // Only comments and LINK, SCRIPT and STYLE elements are candidates.
        if (t.closing
            || !(t.comment || t.name == QLatin1String("LINK") || t.name == QLatin1String("SCRIPT")
                || t.name == QLatin1String("STYLE")))
            continue;
        if (ref.match(text.mid(t.pos, end - t.pos)).hasMatch())
            edits.append(Edit { t.pos, withLineBreak(text, end), QString() });
    }
}

void SplicePlanner::libraryScriptEdits(const QList<Edit> &removals, QList<Edit> &edits) const
{
    const QString &text = m_source.text();
    const int limit = m_scanner.headEnd();
    if (limit < 0)
        return;
    const auto removed = [&removals](int pos) {
        for (const auto &r : removals) {
            if (pos >= r.start && pos < r.end)
                return true;
        }
        return false;
    };
    // Comments of the head, to leave scripts inside conditional comments alone.
    QList<QPair<int, int>> comments;
    for (int from = 0;;) {
        const Tag t = m_scanner.next(from, true);
        if (t.pos < 0 || t.pos >= limit)
            break;
        if (t.comment)
            comments.append(qMakePair(t.pos, t.end));
        from = t.end;
    }
    for (const QString &pattern : m_libraryScripts) {
        // Matches an empty script element holding the pattern, either plain or in the form
        // <!--script ...></script-->; commented needs both halves of that form.
        const QRegularExpression re(QStringLiteral("<(?<open>!--)?script\\b[^<>]*") + pattern
                + QStringLiteral("[^<>]*>\\s*</script\\s*(?<close>--)?>"),
            QRegularExpression::CaseInsensitiveOption);
        bool first = true;
        auto it = re.globalMatch(text.left(limit));
        while (it.hasNext()) {
            const auto m = it.next();
            const int s = m.capturedStart();
            const int e = m.capturedEnd();
            const bool commented = !m.captured(QStringLiteral("open")).isEmpty()
                && !m.captured(QStringLiteral("close")).isEmpty();
            bool inComment = false;
            for (const auto &c : qAsConst(comments)) {
                if (s > c.first && s < c.second)
                    inComment = true;
                // A script in the commented-out form is a comment of its own.
                if (s == c.first && !commented)
                    inComment = true;
            }
            if (inComment || removed(s))
                continue;
            // first is reset for each pattern: the first match outside comments and removals stays
            // or is made active, and each later one is commented out.
            if (first) {
                first = false;
                if (commented) {
                    // Uncommenting cuts "!--" after the "<" and "--" before the last ">", so
                    // <!--script src=x></script--> becomes <script src=x></script>.
                    edits.append(Edit { s + 1, s + 4, QString() });
                    edits.append(Edit { e - 3, e - 1, QString() });
                }
                continue;
            }
            if (!commented) {
                // Inserting at the same two places does the reverse; a later match already in
                // commented form is left as it is.
                edits.append(Edit { s + 1, s + 1, QStringLiteral("!--") });
                edits.append(Edit { e - 1, e - 1, QStringLiteral("--") });
            }
        }
    }
}

} // namespace Lumarail
