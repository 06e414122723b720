#pragma once

#include "htmleditor/pagesource.h"
#include "htmleditor/tagscanner.h"

#include <QCoreApplication>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace Lumarail {

// Plans the text changes that save a page: the components that go (with the line break after
// them and their head blocks), the new slider's markup and head lines, and the library scripts
// switched off or on so that the page loads each library once. It works on the page's text
// alone, without a document or a view, and checks the whole plan before a byte is made: the
// page is the user's, and a splice at a wrong offset would corrupt it.
class SplicePlanner
{
    Q_DECLARE_TR_FUNCTIONS(SplicePlanner)

public:
    // Where a component stands in the text, and the paths of its files (which tell its head
    // block from the others).
    struct Component
    {
        int start = -1;
        int end = -1;
        QStringList files;
    };

    explicit SplicePlanner(const PageSource &source);

    // Scripts of which the page should load one copy (patterns of their addresses).
    void setLibraryScripts(const QStringList &patterns) { m_libraryScripts = patterns; }

    void remove(const Component &component);
    // The new slider's markup goes to `at`; its head lines before the closing head tag, or in
    // front of the markup when the page has none (browsers apply them in the body too).
    void insert(int at, const QString &body, const QString &head);

    // What saving takes out of the page for one component: its markup with the line break
    // after it, and its head block.
    QList<PageSource::Edit> removalsOf(const Component &component) const;
    // The edits of the whole plan; false, with errorString(), when an offset lies outside the
    // text or the new markup would land inside a removed component. Removals that overlap (a
    // comment between two sliders goes with both) are joined.
    bool plan(QList<PageSource::Edit> *edits);
    // The page with the plan applied, or false as plan().
    bool apply(QByteArray *bytes);
    QString errorString() const { return m_errorString; }

    // A reference to one of the paths in markup: the path followed by what may end a name.
    static QRegularExpression referenceRegExp(const QStringList &paths);
    // The first reference to one of the paths that none of the removals takes out, or no match.
    static QRegularExpressionMatch referenceOutside(
        const QString &text, const QStringList &paths, const QList<PageSource::Edit> &removals);
    // Extends a removal over the line break that follows it, so no blank line is left behind.
    static int withLineBreak(const QString &text, int end);

private:
    bool inText(int start, int end) const;
    void headBlockEdits(const Component &component, QList<PageSource::Edit> &edits) const;
    void libraryScriptEdits(
        const QList<PageSource::Edit> &removals, QList<PageSource::Edit> &edits) const;

    const PageSource &m_source;
    TagScanner m_scanner;
    QStringList m_libraryScripts;
    QList<Component> m_removed;
    bool m_inserting = false;
    int m_insertAt = -1;
    QString m_body;
    QString m_head;
    QString m_errorString;
};

} // namespace Lumarail
