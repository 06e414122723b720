/*
 * Locates the elements of a page's body in its source text so that edits can be spliced in by
 * offset. open, skipContent and close share one running offset, so an element is opened, its
 * children handled, then closed, all in text order. A node's mark is its index in m_nodes, and
 * removal only sets a flag, so marks stay valid. pullComments and prune then shape components;
 * canInsert, place and detach change the tree for new or moved sliders.
 */
#include "htmleditor/pagetree.h"

#include "htmleditor/componentkind.h"

#include <algorithm>

namespace Lumarail {

using Tag = TagScanner::Tag;

// Clearing the nodes first makes marks start again at 0 for the new text.
void PageTree::reset(const QString &text)
{
    m_nodes.clear();
    m_scanner = TagScanner(text);
}

// With a BODY tag this returns 0, and the walk finds the tag itself through open; otherwise
// content starts after the tag the scanner finds at the head's end, or at 0 with no head either.
int PageTree::bodyOffset() const
{
    // Without a body tag the body's content starts after the head.
    if (m_scanner.findOpening(0, QStringLiteral("BODY")).pos < 0) {
        const int headEnd = m_scanner.headEnd();
        if (headEnd >= 0)
            return m_scanner.next(headEnd).end;
    }
    return 0;
}

bool PageTree::onlySpace(int from, int to) const
{
    const QString &t = text();
    for (int i = from; i < to; ++i) {
        if (!t.at(i).isSpace())
            return false;
    }
    return true;
}

// The mark is the node's index, so it equals size() before the append. A TBODY, or a tag not
// found, keeps start at -1 and leaves offset unmoved for the next search; a BODY without a tag
// still gets startEnd, so content can go in at its start.
int PageTree::open(const QString &tag, int parent, int &offset)
{
    const int mark = m_nodes.size();
    Node node;
    node.mark = mark;
    node.tag = tag;
    node.parent = parent;
    // Browsers add table sections the source may not have: never look for them.
    if (tag != QLatin1String("TBODY")) {
        const Tag open = m_scanner.findOpening(offset, tag);
        if (open.pos >= 0) {
            node.start = open.pos;
            node.startEnd = open.end;
            offset = open.end;
        } else if (tag == QLatin1String("BODY")) {
            node.startEnd = offset;
        }
    }
    m_nodes.append(node);
    if (parent >= 0)
        m_nodes[parent].children.append(mark);
    return mark;
}

// The startEnd >= 2 test keeps midRef inside the text; a tag such as <circle r="2"/> counts as
// closed in itself.
bool PageTree::isEmpty(const Node &node) const
{
    // A void element, or one closed in its own tag (foreign content), has no content.
    return node.start >= 0
        && (TagScanner::isVoid(node.tag)
            || (node.startEnd >= 2 && text().midRef(node.startEnd - 2, 2) == QLatin1String("/>")));
}

bool PageTree::skipContent(int mark, int &offset) const
{
    const Node &node = m_nodes.at(mark);
    if (node.start >= 0 && TagScanner::isRawText(node.tag)) {
        offset = m_scanner.rawTextEnd(offset, node.tag);
        return true;
    }
    return isEmpty(node);
}

// No tag left ends the element at the text's end; its own closing tag is taken in; any other tag
// ends it where that tag starts and leaves offset there for the parent, so in <li>one<li>two the
// first LI ends at the second <li>.
void PageTree::close(int mark, int &offset)
{
    Node &node = m_nodes[mark];
    if (isEmpty(node)) {
        node.closeStart = node.end = node.startEnd;
        return;
    }
    if (node.start < 0 && node.tag != QLatin1String("BODY"))
        return;
    const Tag close = m_scanner.next(offset, false);
    if (close.pos < 0) {
        node.closeStart = node.end = text().size();
        offset = text().size();
    } else if (close.closing && close.name == node.tag) {
        node.closeStart = close.pos;
        node.end = close.end;
        offset = close.end;
    } else {
        node.closeStart = node.end = close.pos;
        offset = close.pos;
    }
}

void PageTree::pullComments(int mark)
{
    Node &node = m_nodes[mark];
    const QString &t = text();
    const Tag after = m_scanner.next(node.end, true);
    if (after.comment && onlySpace(node.end, after.pos))
        node.end = after.end;
    // The last comment before the start, if only blanks separate them.
    int i = node.start;
    while (i > 0 && t.at(i - 1).isSpace())
        --i;
    // The opening must be that of the comment whose first "-->" is this one, so "<!-- a --> b -->"
    // is not read as one comment.
    if (i >= 3 && t.midRef(i - 3, 3) == QLatin1String("-->")) {
        const int open = t.lastIndexOf(QLatin1String("<!--"), i - 3);
        if (open >= 0 && t.indexOf(QLatin1String("-->"), open + 4) == i - 3)
            node.start = open;
    }
}

// Dropped children stay in m_nodes with the flag set, so marks keep their meaning; recursion goes
// only into elements that keep their children.
void PageTree::prune(int mark)
{
    Node &node = m_nodes[mark];
    if (node.kind >= 0 || indivisibleTags().contains(node.tag)) {
        for (int child : qAsConst(node.children))
            m_nodes[child].removed = true;
        node.children.clear();
        return;
    }
    for (int child : qAsConst(node.children))
        prune(child);
}

const PageTree::Node *PageTree::node(int mark) const
{
    if (mark < 0 || mark >= m_nodes.size() || m_nodes.at(mark).removed)
        return nullptr;
    return &m_nodes.at(mark);
}

QList<int> PageTree::components(int except) const
{
    QList<int> marks;
    for (const Node &n : m_nodes) {
        if (!n.removed && n.kind >= 0 && n.mark != except)
            marks.append(n.mark);
    }
    std::sort(marks.begin(), marks.end(),
        [this](int a, int b) { return m_nodes.at(a).start < m_nodes.at(b).start; });
    return marks;
}

int PageTree::componentAt(int offset, int except) const
{
    for (const Node &other : m_nodes) {
        if (other.removed || other.kind < 0 || other.mark == except || other.start > offset
            || offset >= other.end)
            continue;
        return other.mark;
    }
    return -1;
}

bool PageTree::canInsert(int mark, Placement placement) const
{
    const Node *n = node(mark);
    if (!n)
        return false;
    if (placement == Start || placement == End) {
        if (!insertableTags().contains(n->tag) || indivisibleTags().contains(n->tag)
            || n->kind >= 0)
            return false;
        return placement == Start ? n->startEnd >= 0 : n->closeStart >= 0;
    }
    const Node *parent = node(n->parent);
    if (n->tag == QLatin1String("BODY") || !parent || !insertableTags().contains(parent->tag))
        return false;
    return placement == Before ? n->start >= 0 : n->end >= 0;
}

// The target is copied, not referenced, because the append below can reallocate m_nodes. The new
// node's start is the insertion point; its other offsets stay as given. Before and After use the
// parent that canInsert requires.
int PageTree::place(int mark, Placement placement, Node node)
{
    const Node target = m_nodes.at(mark);
    const int newMark = m_nodes.size();
    node.mark = newMark;
    switch (placement) {
    case Before:
        node.start = target.start;
        node.parent = target.parent;
        break;
    case After:
        node.start = target.end;
        node.parent = target.parent;
        break;
    case Start:
        node.start = target.startEnd;
        node.parent = mark;
        break;
    case End:
        node.start = target.closeStart;
        node.parent = mark;
        break;
    }
    m_nodes.append(node);
    QVector<int> &siblings = m_nodes[node.parent].children;
    const int at = siblings.indexOf(mark);
    if (placement == Before)
        siblings.insert(at, newMark);
    else if (placement == After)
        siblings.insert(at + 1, newMark);
    else if (placement == Start)
        siblings.prepend(newMark);
    else
        siblings.append(newMark);
    return newMark;
}

// The node stays in m_nodes with removed set, so its mark is never reused; its children are not
// flagged.
void PageTree::detach(int mark)
{
    Node &n = m_nodes[mark];
    if (n.parent >= 0)
        m_nodes[n.parent].children.removeAll(mark);
    n.removed = true;
}

} // namespace Lumarail
