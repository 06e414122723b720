#pragma once

#include "htmleditor/tagscanner.h"

#include <QList>
#include <QString>
#include <QVector>

namespace Lumarail {

// The elements of a page's body with where each stands in the page's text. The document of the
// web view gives the elements; this tree finds their tags in the source, so that saving can
// splice the text instead of writing out the document. Plain data over the text, no view.
class PageTree
{
public:
    enum Placement { Before, After, Start, End };

    // One element of the page's body, found again in the document by its mark (attribute
    // "qqqid"). Offsets are characters of the page's text, -1 when not known.
    struct Node
    {
        int mark = -1;
        QString tag; // upper case
        int kind = -1; // row of the kind table for a component
        int parent = -1; // mark of the parent, -1 for the body
        QVector<int> children;
        int start = -1; // opening tag (a component: with its comment before it)
        int startEnd = -1; // just after the opening tag
        int closeStart = -1; // the tag after the content (normally the closing tag)
        int end = -1; // just after the element (a component: with what belongs to it)
        QString suffix; // a component's number as written in the page
        QString filesBase; // a component's: what its folder is named after ("$PAGE$")
        bool removed = false;
    };

    // Forgets every node and reads a new text.
    void reset(const QString &text);
    const TagScanner &scanner() const { return m_scanner; }
    const QString &text() const { return m_scanner.text(); }
    // Where the body's content begins in the text.
    int bodyOffset() const;

    // Adds an element under parent and finds its opening tag at or after offset, which moves
    // past what was found. Returns its mark.
    int open(const QString &tag, int parent, int &offset);
    // Whether the element's content is not made of elements in the text (a void element, one
    // closed in its own tag, or raw text, which offset then skips).
    bool skipContent(int mark, int &offset) const;
    // Finds the end of the element after its content at offset, which moves past it.
    void close(int mark, int &offset);
    // Extends a component over the comments around it that only blanks separate from it.
    void pullComments(int mark);
    // Drops the children of components and of elements nothing goes into.
    void prune(int mark);
    // Whether only blanks lie between two offsets.
    bool onlySpace(int from, int to) const;

    int size() const { return m_nodes.size(); }
    Node &at(int mark) { return m_nodes[mark]; }
    const Node &at(int mark) const { return m_nodes.at(mark); }
    const QVector<Node> &nodes() const { return m_nodes; }
    // A node still in the tree, or null.
    const Node *node(int mark) const;
    // Marks of the components in text order, but except.
    QList<int> components(int except) const;
    // The component other than except whose text holds offset, or -1.
    int componentAt(int offset, int except) const;

    bool canInsert(int mark, Placement placement) const;
    // Adds node beside or inside mark, with its place in the text; returns its mark.
    int place(int mark, Placement placement, Node node);
    // Takes a node out of its parent.
    void detach(int mark);

private:
    bool isEmpty(const Node &node) const;

    TagScanner m_scanner { QString() };
    QVector<Node> m_nodes; // by mark
};

} // namespace Lumarail
