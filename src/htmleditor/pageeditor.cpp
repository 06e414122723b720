#include "htmleditor/pageeditor.h"

#include "core/safefile.h"
#include "htmleditor/disaccessnetworkmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

#include <algorithm>

namespace Lumarail {

namespace {

// One tag of the page's source text.
struct Tag
{
    int pos = -1;
    int end = -1;
    QString name; // upper case; empty for a comment
    bool closing = false;
    bool comment = false;
    bool selfClosing = false;
};

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')
        || c == QLatin1Char(':');
}

// End of a tag starting at pos ('<'), skipping quoted attribute values; -1 when unclosed.
int tagEnd(const QString &text, int pos)
{
    const int n = text.size();
    bool afterEquals = false;
    for (int i = pos + 1; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('>'))
            return i + 1;
        if (c == QLatin1Char('=')) {
            afterEquals = true;
            continue;
        }
        if (afterEquals && (c == QLatin1Char('"') || c == QLatin1Char('\''))) {
            const int close = text.indexOf(c, i + 1);
            if (close < 0)
                return -1;
            i = close;
        }
        if (!c.isSpace())
            afterEquals = false;
    }
    return -1;
}

// The next tag at or after from. Comments are returned only when asked for; declarations and
// processing instructions are always passed over.
Tag nextTag(const QString &text, int from, bool comments)
{
    const int n = text.size();
    int i = qMax(0, from);
    while (true) {
        i = text.indexOf(QLatin1Char('<'), i);
        if (i < 0 || i + 1 >= n)
            return Tag();
        if (text.midRef(i, 4) == QLatin1String("<!--")) {
            int close = text.indexOf(QLatin1String("-->"), i + 4);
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
        const QChar next = text.at(i + 1);
        if (next == QLatin1Char('!') || next == QLatin1Char('?')) {
            const int close = text.indexOf(QLatin1Char('>'), i);
            if (close < 0)
                return Tag();
            i = close + 1;
            continue;
        }
        const bool closing = next == QLatin1Char('/');
        int k = i + (closing ? 2 : 1);
        if (k >= n || !text.at(k).isLetter()) {
            ++i;
            continue;
        }
        const int nameStart = k;
        while (k < n && isNameChar(text.at(k)))
            ++k;
        const int end = tagEnd(text, i);
        if (end < 0)
            return Tag();
        Tag t;
        t.pos = i;
        t.end = end;
        t.name = text.mid(nameStart, k - nameStart).toUpper();
        t.closing = closing;
        t.selfClosing = !closing && end >= 2 && text.at(end - 2) == QLatin1Char('/');
        return t;
    }
}

bool isRawText(const QString &tag)
{
    static const QStringList raw = { QStringLiteral("SCRIPT"), QStringLiteral("STYLE"),
        QStringLiteral("TEXTAREA"), QStringLiteral("XMP"), QStringLiteral("IFRAME"),
        QStringLiteral("NOEMBED"), QStringLiteral("NOFRAMES"), QStringLiteral("TITLE") };
    return raw.contains(tag);
}

bool isVoid(const QString &tag)
{
    static const QStringList voids = { QStringLiteral("AREA"), QStringLiteral("BASE"),
        QStringLiteral("BR"), QStringLiteral("COL"), QStringLiteral("EMBED"), QStringLiteral("HR"),
        QStringLiteral("IMG"), QStringLiteral("INPUT"), QStringLiteral("LINK"),
        QStringLiteral("META"), QStringLiteral("PARAM"), QStringLiteral("SOURCE"),
        QStringLiteral("TRACK"), QStringLiteral("WBR"), QStringLiteral("KEYGEN") };
    return voids.contains(tag);
}

// Where the content of a raw-text element ends: its closing tag, or the end of the text.
int rawTextEnd(const QString &text, int from, const QString &tag)
{
    const QRegularExpression re(QStringLiteral("</") + tag + QStringLiteral("(?=[\\s/>])"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(text, from);
    return m.hasMatch() ? int(m.capturedStart()) : int(text.size());
}

// The opening tag of an element, searched from offset. Raw-text content is passed over, so a
// tag written inside a script or a comment is never taken for an element.
Tag findOpeningTag(const QString &text, int offset, const QString &tag)
{
    int from = offset;
    while (true) {
        const Tag t = nextTag(text, from, false);
        if (t.pos < 0)
            return t;
        if (!t.closing && t.name == tag)
            return t;
        from = t.end;
        if (!t.closing && isRawText(t.name))
            from = rawTextEnd(text, t.end, t.name);
    }
}

bool onlySpace(const QString &text, int from, int to)
{
    for (int i = from; i < to; ++i) {
        if (!text.at(i).isSpace())
            return false;
    }
    return true;
}

// A reference to a file of a component: the path followed by what may end a name in markup.
QRegularExpression referenceRegExp(const QStringList &paths)
{
    QStringList escaped;
    for (const QString &p : paths)
        escaped.append(QRegularExpression::escape(p));
    return QRegularExpression(
        QStringLiteral("(%1)(?=[/\"'?#\\s>)]|$)").arg(escaped.join(QLatin1Char('|'))),
        QRegularExpression::CaseInsensitiveOption);
}

// Extends a removal over the line break that follows it, so no blank line is left behind.
int withLineBreak(const QString &text, int end)
{
    if (text.midRef(end, 2) == QLatin1String("\r\n"))
        return end + 2;
    if (text.midRef(end, 1) == QLatin1String("\n"))
        return end + 1;
    return end;
}

// The working copy must stay the page that was opened: a refresh or a form would replace the
// document whose elements the tree stands for.
class PinnedPage final : public QWebPage
{
public:
    using QWebPage::QWebPage;
    QUrl allowed;

protected:
    bool acceptNavigationRequest(
        QWebFrame *frame, const QNetworkRequest &request, NavigationType type) override
    {
        if (frame && frame != mainFrame())
            return true;
        return type != NavigationTypeLinkClicked && request.url() == allowed;
    }
};

} // namespace

PageEditor::PageEditor(QObject *parent)
    : QObject(parent)
    , m_page(new PinnedPage(this))
    , m_kinds(ComponentKind::initComponents())
{
    QWebSettings *settings = m_page->settings();
    settings->setAttribute(QWebSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebSettings::PluginsEnabled, false);
    settings->setAttribute(QWebSettings::JavaEnabled, false);
    settings->setAttribute(QWebSettings::SpatialNavigationEnabled, false);
    settings->setAttribute(QWebSettings::LinksIncludedInFocusChain, false);
    settings->setAttribute(QWebSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebSettings::OfflineStorageDatabaseEnabled, false);
    settings->setAttribute(QWebSettings::OfflineWebApplicationCacheEnabled, false);
    settings->setAttribute(QWebSettings::AutoLoadImages, true);
    m_page->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    m_page->setViewportSize(QSize(1024, 768));
    m_network = new DisAccessNetworkManager(this);
    m_page->setNetworkAccessManager(m_network);
    connect(m_page, &QWebPage::loadFinished, this, &PageEditor::onLoadFinished);
}

PageEditor::~PageEditor() = default;

bool PageEditor::setKind(const QString &name)
{
    for (int i = 0; i < m_kinds.size(); ++i) {
        if (m_kinds.at(i).name == name) {
            m_kind = i;
            return true;
        }
    }
    return false;
}

QString PageEditor::baseName() const
{
    const QString name = QFileInfo(m_path).fileName();
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

void PageEditor::open(const QString &path)
{
    m_path = QFileInfo(path).absoluteFilePath();
    m_loaded = false;
    m_nodes.clear();
    m_inserted = -1;
    m_deleted.clear();
    m_selected = -1;
    m_selectedElement = QWebElement();
    m_savedStyles.clear();
    const QString kindName = m_kinds.at(m_kind).name;
    m_kinds = ComponentKind::initComponents();
    setKind(kindName);
    if (!QFileInfo(m_path).isFile() || !m_source.load(m_path)) {
        m_errorString = tr("Can't open file %1.").arg(m_path)
            + (m_source.errorString().isEmpty() ? QString()
                                                : QLatin1Char('\n') + m_source.errorString());
        m_page->mainFrame()->setHtml(QString());
        // Reported once the caller listens; loading from a file is never synchronous either.
        QTimer::singleShot(0, this, [this] { emit loaded(false); });
        return;
    }
    m_errorString.clear();
    // The view reads the page with the encoding we edit it in, so both see the same text.
    m_page->settings()->setDefaultTextEncoding(m_source.codecName());
    static_cast<PinnedPage *>(m_page)->allowed = QUrl::fromLocalFile(m_path);
    m_page->mainFrame()->load(QUrl::fromLocalFile(m_path));
}

bool PageEditor::openAndWait(const QString &path, int timeoutMs)
{
    QEventLoop loop;
    bool result = false;
    bool done = false;
    const auto connection = connect(this, &PageEditor::loaded, &loop, [&](bool ok) {
        result = ok;
        done = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    open(path);
    if (!done)
        loop.exec();
    disconnect(connection);
    if (!done) {
        m_page->triggerAction(QWebPage::Stop);
        m_errorString = tr("The page took too long to load: %1").arg(m_path);
    }
    return result;
}

void PageEditor::onLoadFinished(bool ok)
{
    if (m_path.isEmpty() || !m_errorString.isEmpty())
        return;
    // A page whose pictures fail still has its document; only a missing document is an error.
    if (m_page->mainFrame()->documentElement().isNull()) {
        m_errorString = tr("Can't open file %1.").arg(m_path);
        emit loaded(false);
        return;
    }
    Q_UNUSED(ok)
    m_page->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    buildTree();
    m_loaded = true;
    emit loaded(true);
}

void PageEditor::buildTree()
{
    m_nodes.clear();
    const QWebElement body
        = m_page->mainFrame()->documentElement().findFirst(QStringLiteral("body"));
    if (body.isNull())
        return;
    int offset = 0;
    const QString &text = m_source.text();
    // Without a body tag the body's content starts after the head.
    if (findOpeningTag(text, 0, QStringLiteral("BODY")).pos < 0) {
        const QRegularExpression headEndRe(
            QStringLiteral("</head\\s*>"), QRegularExpression::CaseInsensitiveOption);
        const auto m = headEndRe.match(text);
        if (m.hasMatch())
            offset = m.capturedEnd();
    }
    addDomNode(body, -1, offset);
    absorbAfterComponents(0);
    prune(0);
}

bool PageEditor::addDomNode(const QWebElement &element, int parent, int &offset)
{
    const QString &text = m_source.text();
    const int mark = m_nodes.size();
    m_nodes.append(Node());
    {
        Node &node = m_nodes[mark];
        node.mark = mark;
        node.tag = element.tagName().toUpper();
        node.parent = parent;
    }
    QWebElement el = element;
    el.setAttribute(QStringLiteral("qqqid"), QString::number(mark));
    const QString tag = m_nodes.at(mark).tag;

    // Browsers add table sections the source may not have: never look for them.
    const bool implied = tag == QLatin1String("TBODY");
    bool found = false;
    if (!implied) {
        const Tag open = findOpeningTag(text, offset, tag);
        if (open.pos >= 0) {
            found = true;
            m_nodes[mark].start = open.pos;
            m_nodes[mark].startEnd = open.end;
            offset = open.end;
        } else if (tag == QLatin1String("BODY")) {
            m_nodes[mark].startEnd = offset;
        }
    }
    const int kind = scanComponent(element);
    if (kind >= 0)
        m_kinds[kind].count++;
    if (parent >= 0)
        m_nodes[parent].children.append(mark);

    // A void element, or one closed in its own tag (foreign content), has no content.
    const int openEnd = m_nodes.at(mark).startEnd;
    const bool empty = found
        && (isVoid(tag) || (openEnd >= 2 && text.midRef(openEnd - 2, 2) == QLatin1String("/>")));
    QList<QPair<int, QWebElement>> childComponents;
    if (found && isRawText(tag)) {
        offset = rawTextEnd(text, offset, tag);
    } else if (!empty) {
        for (QWebElement child = element.firstChild(); !child.isNull();
             child = child.nextSibling()) {
            const int childMark = m_nodes.size();
            if (addDomNode(child, mark, offset))
                childComponents.append(qMakePair(childMark, child));
        }
    }

    Node &node = m_nodes[mark];
    node.kind = kind;
    if (empty) {
        node.closeStart = node.end = node.startEnd;
    } else if (found || tag == QLatin1String("BODY")) {
        const Tag close = nextTag(text, offset, false);
        if (close.pos < 0) {
            node.closeStart = node.end = text.size();
            offset = text.size();
        } else if (close.closing && close.name == tag) {
            node.closeStart = close.pos;
            node.end = close.end;
            offset = close.end;
        } else {
            node.closeStart = node.end = close.pos;
            offset = close.pos;
        }
    }

    if (kind < 0) {
        for (const auto &child : qAsConst(childComponents)) {
            Node &c = m_nodes[child.first];
            ComponentKind &k = m_kinds[c.kind];
            QString suffix;
            if (!k.idPrefix.isEmpty()) {
                suffix = child.second.attribute(QStringLiteral("id")).mid(k.idPrefix.size());
            } else {
                suffix = k.suffixFromClass(child.second.attribute(QStringLiteral("class")));
            }
            const int number = suffix.isEmpty() ? 0 : suffix.toInt();
            c.suffix = suffix;
            k.highest = qMax(k.highest, number);
            QWebElement w = child.second;
            w.replace(k.makePlaceholder(number, child.first));
        }
    }
    return kind >= 0;
}

int PageEditor::scanComponent(const QWebElement &element) const
{
    for (int i = 0; i < m_kinds.size(); ++i) {
        if (m_kinds.at(i).fits(element))
            return i;
    }
    return -1;
}

void PageEditor::absorbAfterComponents(int mark)
{
    const QString &text = m_source.text();
    QVector<int> &children = m_nodes[mark].children;
    for (int i = 0; i < children.size(); ++i) {
        Node &child = m_nodes[children.at(i)];
        if (child.kind < 0) {
            absorbAfterComponents(child.mark);
            continue;
        }
        if (child.start < 0 || child.end < 0)
            continue;
        const ComponentKind &k = m_kinds.at(child.kind);
        QStringList patterns;
        for (QString p : k.files) {
            p.replace(QStringLiteral("$PAGE$"), QRegularExpression::escape(baseName()));
            p.replace(QStringLiteral("$SUFFIX$"), child.suffix);
            patterns.append(p);
        }
        const QRegularExpression own(
            QStringLiteral("(%1)(?=[/\"'?#\\s>]|$)").arg(patterns.join(QLatin1Char('|'))),
            QRegularExpression::CaseInsensitiveOption);
        // Scripts of the slider's own folders that directly follow it belong to it; the first
        // element that is not one of them ends the run, so nothing of the user's is taken.
        while (i + 1 < children.size()) {
            Node &next = m_nodes[children.at(i + 1)];
            const QWebElement el = element(next.mark);
            bool belongs = false;
            if (next.tag == QLatin1String("SCRIPT"))
                belongs = own.match(el.attribute(QStringLiteral("src"))).hasMatch();
            else
                belongs = k.containsElement(el);
            if (!belongs || next.start < 0 || next.end < 0
                || !onlySpace(text, child.end, next.start))
                break;
            child.end = next.end;
            next.removed = true;
            QWebElement(el).takeFromDocument();
            children.remove(i + 1);
        }
        pullComments(child);
    }
}

void PageEditor::pullComments(Node &node) const
{
    const QString &text = m_source.text();
    const Tag after = nextTag(text, node.end, true);
    if (after.comment && onlySpace(text, node.end, after.pos))
        node.end = after.end;
    // The last comment before the start, if only blanks separate them.
    int i = node.start;
    while (i > 0 && text.at(i - 1).isSpace())
        --i;
    if (i >= 3 && text.midRef(i - 3, 3) == QLatin1String("-->")) {
        const int open = text.lastIndexOf(QLatin1String("<!--"), i - 3);
        if (open >= 0 && text.indexOf(QLatin1String("-->"), open + 4) == i - 3)
            node.start = open;
    }
}

void PageEditor::prune(int mark)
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

const PageEditor::Node *PageEditor::node(int mark) const
{
    if (mark < 0 || mark >= m_nodes.size() || m_nodes.at(mark).removed)
        return nullptr;
    return &m_nodes.at(mark);
}

QList<int> PageEditor::components() const
{
    QList<int> marks;
    for (const Node &n : m_nodes) {
        if (!n.removed && n.kind >= 0 && n.mark != m_inserted)
            marks.append(n.mark);
    }
    std::sort(marks.begin(), marks.end(),
        [this](int a, int b) { return m_nodes.at(a).start < m_nodes.at(b).start; });
    return marks;
}

QWebElement PageEditor::element(int mark) const
{
    if (mark < 0)
        return QWebElement();
    return m_page->mainFrame()->documentElement().findFirst(
        QStringLiteral("*[qqqid=\"%1\"]").arg(mark));
}

int PageEditor::markAt(const QPoint &pos) const
{
    QWebFrame *frame = m_page->mainFrame();
    QWebElement el = frame->hitTestContent(pos).element();
    if (el.isNull()) {
        // Empty space of a large element: the smallest box that holds the point.
        const QPoint point = pos + frame->scrollPosition();
        qint64 best = -1;
        const auto all = frame->documentElement().findAll(QStringLiteral("*"));
        for (const QWebElement &candidate : all) {
            const QRect box = candidate.geometry();
            if (!box.contains(point))
                continue;
            const qint64 area = qint64(box.width()) * box.height();
            if (best < 0 || area < best) {
                best = area;
                el = candidate;
            }
        }
    }
    for (; !el.isNull(); el = el.parent()) {
        bool ok = false;
        const int mark = el.attribute(QStringLiteral("qqqid")).toInt(&ok);
        if (ok && node(mark))
            return mark;
    }
    return -1;
}

int PageEditor::markForSelector(const QString &selector) const
{
    QWebElement el = m_page->mainFrame()->documentElement().findFirst(selector);
    for (; !el.isNull(); el = el.parent()) {
        bool ok = false;
        const int mark = el.attribute(QStringLiteral("qqqid")).toInt(&ok);
        if (ok && node(mark))
            return mark;
    }
    return -1;
}

void PageEditor::deselect()
{
    if (m_selectedElement.isNull() || m_savedStyles.size() != 4)
        return;
    const char *names[] = { "outline-style", "outline-width", "outline-color", "background-color" };
    for (int i = 0; i < 4; ++i)
        m_selectedElement.setStyleProperty(QLatin1String(names[i]), m_savedStyles.at(i));
}

void PageEditor::highlight(QWebElement el)
{
    el.setStyleProperty(QStringLiteral("outline-style"), QStringLiteral("solid"));
    el.setStyleProperty(QStringLiteral("outline-width"), QStringLiteral("7px"));
    el.setStyleProperty(QStringLiteral("outline-color"), m_color.name());
    el.setStyleProperty(QStringLiteral("background-color"), m_color.name());
}

void PageEditor::select(int mark)
{
    deselect();
    m_savedStyles.clear();
    m_selected = node(mark) ? mark : -1;
    m_selectedElement = element(m_selected);
    if (m_selectedElement.isNull())
        return;
    for (const char *name :
        { "outline-style", "outline-width", "outline-color", "background-color" })
        m_savedStyles.append(
            m_selectedElement.styleProperty(QLatin1String(name), QWebElement::InlineStyle));
    highlight(m_selectedElement);
}

void PageEditor::setSelectionColor(const QColor &color)
{
    m_color = color;
    if (!m_selectedElement.isNull())
        highlight(m_selectedElement);
}

bool PageEditor::canInsert(int mark, Placement placement) const
{
    const Node *n = node(mark);
    if (!n || hasInserted() || !m_loaded)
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

bool PageEditor::canDelete(int mark) const
{
    const Node *n = node(mark);
    return n && n->kind >= 0;
}

int PageEditor::newNumber() const
{
    return qMax(m_kinds.at(m_kind).highest + 1, 1);
}

int PageEditor::insert(int mark, Placement placement)
{
    if (!canInsert(mark, placement))
        return -1;
    return insertUnchecked(mark, placement);
}

int PageEditor::replace(int mark)
{
    // The old slider's place is good for the new one whatever element holds it.
    if (!canDelete(mark) || mark == m_inserted || hasInserted() || m_nodes.at(mark).start < 0)
        return -1;
    const int newMark = insertUnchecked(mark, After);
    if (newMark < 0)
        return -1;
    m_nodes[newMark].start = m_nodes.at(mark).start;
    remove(mark);
    return newMark;
}

int PageEditor::insertUnchecked(int mark, Placement placement)
{
    const Node target = m_nodes.at(mark);
    const int newMark = m_nodes.size();
    const QString markup = m_kinds.at(m_kind).makePlaceholder(newNumber(), newMark);
    QWebElement el = element(mark);
    if (el.isNull())
        return -1;
    switch (placement) {
    case Before:
        el.prependOutside(markup);
        break;
    case After:
        el.appendOutside(markup);
        break;
    case Start:
        el.prependInside(markup);
        break;
    case End:
        el.appendInside(markup);
        break;
    }
    if (element(newMark).isNull())
        return -1;
    Node node;
    node.mark = newMark;
    node.tag = m_kinds.at(m_kind).tag.toUpper();
    node.kind = m_kind;
    node.suffix = QString::number(newNumber());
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
    m_inserted = newMark;
    return newMark;
}

bool PageEditor::remove(int mark)
{
    if (!canDelete(mark))
        return false;
    if (m_selected == mark) {
        deselect();
        m_selected = -1;
        m_selectedElement = QWebElement();
    }
    Node &n = m_nodes[mark];
    QWebElement el = element(mark);
    if (!el.isNull())
        el.takeFromDocument();
    if (n.parent >= 0)
        m_nodes[n.parent].children.removeAll(mark);
    n.removed = true;
    if (mark == m_inserted) {
        m_inserted = -1;
        return true;
    }
    m_deleted.append(Deleted { n, el });
    m_kinds[n.kind].count--;
    return true;
}

void PageEditor::undo()
{
    open(m_path);
}

int PageEditor::headEnd(const QString &text) const
{
    int from = 0;
    while (true) {
        const Tag t = nextTag(text, from, false);
        if (t.pos < 0)
            return -1;
        if (t.closing && t.name == QLatin1String("HEAD"))
            return t.pos;
        // The body has begun: the page has no closing head tag.
        if (!t.closing && t.name == QLatin1String("BODY"))
            return -1;
        from = t.end;
        if (!t.closing && isRawText(t.name))
            from = rawTextEnd(text, t.end, t.name);
    }
}

QStringList PageEditor::filePaths(const ComponentKind &kind, const QString &suffix) const
{
    QStringList paths;
    for (QString p : kind.files) {
        p.replace(QStringLiteral("$PAGE$"), baseName());
        p.replace(QStringLiteral("$SUFFIX$"), suffix);
        paths.append(p);
    }
    return paths;
}

void PageEditor::headBlockEdits(
    const QString &text, const Deleted &deleted, QList<PageSource::Edit> &edits) const
{
    const int limit = headEnd(text);
    if (limit < 0)
        return;
    const QRegularExpression ref
        = referenceRegExp(filePaths(m_kinds.at(deleted.node.kind), deleted.node.suffix));
    // The head block an export adds is framed by two marker comments.
    static const QRegularExpression block(
        QStringLiteral("<!-- Start \\S+ HEAD section -->.*?<!-- End \\S+ HEAD section -->"),
        QRegularExpression::DotMatchesEverythingOption);
    bool found = false;
    auto it = block.globalMatch(text.left(limit));
    while (it.hasNext()) {
        const auto m = it.next();
        if (ref.match(m.captured()).hasMatch()) {
            edits.append(PageSource::Edit {
                int(m.capturedStart()), withLineBreak(text, m.capturedEnd()), QString() });
            found = true;
        }
    }
    if (found)
        return;
    // Without markers: each element of the head that refers to the component's files.
    int from = 0;
    while (true) {
        const Tag t = nextTag(text, from, true);
        if (t.pos < 0 || t.pos >= limit)
            return;
        int end = t.end;
        if (!t.comment && !t.closing && isRawText(t.name)) {
            const int close = rawTextEnd(text, t.end, t.name);
            const Tag closing = nextTag(text, close, false);
            end = closing.pos == close ? closing.end : close;
        }
        from = end;
        if (t.closing
            || !(t.comment || t.name == QLatin1String("LINK") || t.name == QLatin1String("SCRIPT")
                || t.name == QLatin1String("STYLE")))
            continue;
        if (ref.match(text.mid(t.pos, end - t.pos)).hasMatch())
            edits.append(PageSource::Edit { t.pos, withLineBreak(text, end), QString() });
    }
}

void PageEditor::libraryScriptEdits(const QString &text, const QList<PageSource::Edit> &removals,
    QList<PageSource::Edit> &edits) const
{
    const int limit = headEnd(text);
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
        const Tag t = nextTag(text, from, true);
        if (t.pos < 0 || t.pos >= limit)
            break;
        if (t.comment)
            comments.append(qMakePair(t.pos, t.end));
        from = t.end;
    }
    for (const QString &pattern : libraryScriptPatterns()) {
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
            if (first) {
                first = false;
                if (commented) {
                    edits.append(PageSource::Edit { s + 1, s + 4, QString() });
                    edits.append(PageSource::Edit { e - 3, e - 1, QString() });
                }
                continue;
            }
            if (!commented) {
                edits.append(PageSource::Edit { s + 1, s + 1, QStringLiteral("!--") });
                edits.append(PageSource::Edit { e - 1, e - 1, QStringLiteral("--") });
            }
        }
    }
}

void PageEditor::removeComponentFiles(const ComponentKind &kind, const QString &suffix)
{
    const QString folderName = baseName() + QStringLiteral("_files");
    const QString pageFolder = QFileInfo(m_path).absolutePath();
    const QFileInfo folderInfo(pageFolder + QLatin1Char('/') + folderName);
    // A link would lead out of the page's own folder.
    if (!folderInfo.isDir() || folderInfo.isSymLink())
        return;
    QDir folder(folderInfo.absoluteFilePath());
    for (const QString &pattern : kind.files) {
        if (!pattern.contains(QStringLiteral("$SUFFIX$")) && kind.count > 0)
            continue;
        const QStringList parts = pattern.split(QLatin1Char('/'));
        if (parts.size() != 2 || parts.first() != QLatin1String("$PAGE$_files"))
            continue;
        QString name = parts.last();
        name.replace(QStringLiteral("$PAGE$"), QRegularExpression::escape(baseName()));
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
                m_removedFiles.append(entry.absoluteFilePath());
        }
    }
    if (folder.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        QDir(pageFolder).rmdir(folderName);
}

int PageEditor::save(const QString &body, const QString &head)
{
    m_removedFiles.clear();
    PageSource current;
    if (!current.load(m_path)) {
        m_errorString = tr("Can't open file %1.").arg(m_path);
        return -2;
    }
    if (current.bytes() != m_source.bytes()) {
        // The offsets belong to the page as it was opened.
        m_errorString = tr("The page %1 changed after it was opened; open it again.").arg(m_path);
        return -2;
    }
    const QString &text = m_source.text();
    QList<PageSource::Edit> edits;
    for (const Deleted &d : qAsConst(m_deleted)) {
        // The markup an export brings ends with a line break; it goes with the slider.
        if (d.node.start >= 0 && d.node.end > d.node.start)
            edits.append(
                PageSource::Edit { d.node.start, withLineBreak(text, d.node.end), QString() });
        headBlockEdits(text, d, edits);
    }
    if (hasInserted()) {
        const Node *n = node(m_inserted);
        if (!n || n->start < 0) {
            m_errorString = tr("Component was not inserted");
            return -3;
        }
        const ComponentKind &k = m_kinds.at(m_kind);
        const QString number = QString::number(newNumber());
        QString b = body;
        QString h = head;
        b.replace(QStringLiteral("$PAGE$"), baseName());
        h.replace(QStringLiteral("$PAGE$"), baseName());
        b.replace(QStringLiteral("$ID$"), k.idPrefix + number);
        b.replace(QStringLiteral("$SUFFIX$"), number);
        h.replace(QStringLiteral("$SUFFIX$"), number);
        b.replace(QStringLiteral("$CLASS$"), k.classPattern);
        const int headAt = headEnd(text);
        // Without a closing head tag the style sheet links go with the slider: browsers apply
        // them in the body too.
        if (headAt < 0)
            b.prepend(h);
        edits.append(PageSource::Edit { n->start, n->start, b });
        if (headAt >= 0 && !h.isEmpty())
            edits.append(PageSource::Edit { headAt, headAt, h });
    }
    QList<PageSource::Edit> removals;
    for (const auto &e : qAsConst(edits)) {
        if (e.end > e.start)
            removals.append(e);
    }
    libraryScriptEdits(text, removals, edits);
    const QByteArray bytes = m_source.apply(edits);

    // The backup is a copy, and the page is replaced only by a complete new file: whatever
    // fails, the old page stays in place. A link named as the page is refused: replacing it
    // would leave the page it points to unchanged, writing through it is never done. A link
    // at the backup's name is replaced.
    if (QFileInfo(m_path).isSymLink()) {
        m_errorString
            = tr("The page %1 is a symbolic link; open the page it points to instead.").arg(m_path);
        return -2;
    }
    QString reason;
    if (!writeFileSafely(backupPath(), m_source.bytes(), &reason, 0666)) {
        m_errorString = tr("Can't write the backup %1: %2").arg(backupPath(), reason);
        return -2;
    }
    if (!writeFileSafely(m_path, bytes, &reason, 0666)) {
        m_errorString = tr("Can't open file %1.").arg(m_path) + QLatin1Char('\n') + reason;
        return -2;
    }
    for (const Deleted &d : qAsConst(m_deleted))
        removeComponentFiles(m_kinds.at(d.node.kind), d.node.suffix);
    return 0;
}

} // namespace Lumarail
