#include "htmleditor/pageeditor.h"

#include "core/safefile.h"
#include "export/exportparams.h"
#include "htmleditor/disaccessnetworkmanager.h"
#include "htmleditor/tagscanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

#include <algorithm>

namespace Lumarail {

namespace {

using Tag = TagScanner::Tag;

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
        QStringLiteral("(?<![\\w.%-])(%1)(?=[/\"'?#\\s>)]|$)").arg(escaped.join(QLatin1Char('|'))),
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
            m_newNumber = -1;
            return true;
        }
    }
    return false;
}

QString PageEditor::baseName() const
{
    return ExportParams::pageBaseName(QFileInfo(m_path).fileName());
}

QString PageEditor::legacyBaseName() const
{
    return QFileInfo(m_path).fileName().section(QLatin1Char('.'), 0, 0);
}

void PageEditor::open(const QString &path)
{
    m_path = QFileInfo(path).absoluteFilePath();
    m_loaded = false;
    m_nodes.clear();
    m_inserted = -1;
    m_newNumber = -1;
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
    m_scanner = TagScanner(m_source.text());
    // The web engine takes minutes over a page nested thousands of levels deep, and no
    // time-out reaches inside it: such a page never gets there.
    const int depth = m_scanner.nestingDepth(TagScanner::MaxNesting);
    if (depth > TagScanner::MaxNesting) {
        m_errorString = tr("The page %1 nests its elements more than %2 levels deep; a page "
                           "made by hand nests fewer than 100. It was not opened.")
                            .arg(m_path)
                            .arg(TagScanner::MaxNesting);
        m_page->mainFrame()->setHtml(QString());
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
    if (m_scanner.findOpening(0, QStringLiteral("BODY")).pos < 0) {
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
        const Tag open = m_scanner.findOpening(offset, tag);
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
        && (TagScanner::isVoid(tag)
            || (openEnd >= 2 && text.midRef(openEnd - 2, 2) == QLatin1String("/>")));
    QList<QPair<int, QWebElement>> childComponents;
    if (found && TagScanner::isRawText(tag)) {
        offset = m_scanner.rawTextEnd(offset, tag);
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
        const Tag close = m_scanner.next(offset, false);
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
            // A number past any real page's is no number: the next one must never wrap.
            bool ok = false;
            int number = suffix.toInt(&ok);
            if (!ok || number < 0 || number > MaxSliderNumber)
                number = 0;
            c.suffix = suffix;
            c.filesBase = componentFilesBase(c);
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
            p.replace(QStringLiteral("$PAGE$"), QRegularExpression::escape(child.filesBase));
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
    const Tag after = m_scanner.next(node.end, true);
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
    // Asked again after the export made the new slider's folders: the answer must stay.
    if (m_newNumber < 0)
        m_newNumber = lowestUnusedNumber();
    return m_newNumber;
}

int PageEditor::lowestUnusedNumber() const
{
    QSet<int> used;
    const auto use = [&used](const QString &digits) {
        bool ok = false;
        const int number = digits.toInt(&ok);
        if (ok && number > 0 && number <= MaxSliderNumber)
            used.insert(number);
    };
    for (const Node &n : m_nodes) {
        if (n.kind == m_kind && n.mark != m_inserted)
            use(n.suffix);
    }
    // Folders the page refers to without a slider we know of (a stray head block, say).
    const ComponentKind &k = m_kinds.at(m_kind);
    for (const QString &base : { baseName(), legacyBaseName() }) {
        QStringList patterns;
        for (QString p : k.files) {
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
        auto it = re.globalMatch(m_source.text());
        while (it.hasNext()) {
            const auto m = it.next();
            for (int i = 1; i <= m.lastCapturedIndex(); ++i)
                use(m.captured(i));
        }
    }
    // A folder of that number next to the page would be written over.
    const QDir folder(QFileInfo(m_path).absolutePath() + QLatin1Char('/') + baseName()
        + QStringLiteral("_files"));
    const auto onDisk = [&](int number) {
        for (const char *name : { "lumr_engine", "lumr_images", "lumr_tooltips", "lumr_thumb" }) {
            const QFileInfo info(folder.filePath(QLatin1String(name) + QString::number(number)));
            if (info.exists() || info.isSymLink())
                return true;
        }
        return false;
    };
    int number = 1;
    while (used.contains(number) || onDisk(number))
        ++number;
    return number;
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
    const QString conflict = deletionConflict(mark);
    if (!conflict.isEmpty()) {
        m_errorString = conflict;
        return -1;
    }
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
    if (mark != m_inserted) {
        const QString conflict = deletionConflict(mark);
        if (!conflict.isEmpty()) {
            m_errorString = conflict;
            return false;
        }
    }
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

QStringList PageEditor::filePaths(
    const ComponentKind &kind, const QString &base, const QString &suffix) const
{
    QStringList paths;
    for (QString p : kind.files) {
        p.replace(QStringLiteral("$PAGE$"), base);
        p.replace(QStringLiteral("$SUFFIX$"), suffix);
        paths.append(p);
    }
    return paths;
}

void PageEditor::headBlockEdits(
    const QString &text, const Node &deleted, QList<PageSource::Edit> &edits) const
{
    const int limit = m_scanner.headEnd();
    if (limit < 0)
        return;
    const QRegularExpression ref
        = referenceRegExp(filePaths(m_kinds.at(deleted.kind), deleted.filesBase, deleted.suffix));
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
        const Tag t = m_scanner.next(from, true);
        if (t.pos < 0 || t.pos >= limit)
            return;
        int end = t.end;
        if (!t.comment && !t.closing && TagScanner::isRawText(t.name)) {
            const int close = m_scanner.rawTextEnd(t.end, t.name);
            const Tag closing = m_scanner.next(close, false);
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

QString PageEditor::componentFilesBase(const Node &node) const
{
    // Pages made before the folder took the whole base name refer to the older folder; the
    // markup tells which one this slider uses.
    const QString whole = baseName();
    const QString legacy = legacyBaseName();
    if (whole == legacy || node.kind < 0 || node.start < 0 || node.end <= node.start)
        return whole;
    const QStringRef markup = m_source.text().midRef(node.start, node.end - node.start);
    const ComponentKind &k = m_kinds.at(node.kind);
    for (const QString &base : { whole, legacy }) {
        if (referenceRegExp(filePaths(k, base, node.suffix)).match(markup).hasMatch())
            return base;
    }
    return whole;
}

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

// Whether a file holds one of the paths as a name of its own (letters A to Z in either case),
// in UTF-8 or any ASCII-compatible encoding, or in UTF-16. Read in pieces: a large file costs
// time in proportion to its size and a piece of memory.
bool fileRefersTo(const QString &path, const QStringList &paths)
{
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

} // namespace

QString PageEditor::otherPageUsing(const QStringList &paths) const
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

QString PageEditor::deletionConflict(int mark) const
{
    const Node *n = node(mark);
    if (!n || n->kind < 0)
        return QString();
    const ComponentKind &k = m_kinds.at(n->kind);
    // The folders of this slider alone, not those shared by every slider of the kind.
    QStringList paths;
    for (QString p : k.files) {
        if (!p.contains(QStringLiteral("$SUFFIX$")))
            continue;
        p.replace(QStringLiteral("$PAGE$"), n->filesBase);
        paths.append(p.replace(QStringLiteral("$SUFFIX$"), n->suffix));
    }
    if (paths.isEmpty())
        return QString();
    const QString &text = m_source.text();
    // What saving takes out of the page: this component, those deleted before, their head
    // blocks. A reference anywhere else is another user.
    QList<PageSource::Edit> removals;
    const auto takenOut = [&](const Node &d) {
        if (d.start >= 0 && d.end > d.start)
            removals.append(PageSource::Edit { d.start, withLineBreak(text, d.end), QString() });
        headBlockEdits(text, d, removals);
    };
    takenOut(*n);
    for (const Deleted &d : m_deleted)
        takenOut(d.node);
    auto it = referenceRegExp(paths).globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const int at = int(m.capturedStart());
        const bool removed = std::any_of(removals.cbegin(), removals.cend(),
            [at](const PageSource::Edit &e) { return at >= e.start && at < e.end; });
        if (removed)
            continue;
        const int line = text.leftRef(at).count(QLatin1Char('\n')) + 1;
        for (const Node &other : m_nodes) {
            if (other.removed || other.kind < 0 || other.mark == mark || other.start > at
                || at >= other.end)
                continue;
            return tr("The folder %1 is also used by the slider %2 at line %3 of this page, so "
                      "the slider was not removed.")
                .arg(m.captured(1), other.suffix)
                .arg(line);
        }
        return tr("The folder %1 is also used at line %2 of this page, so the slider was not "
                  "removed.")
            .arg(m.captured(1))
            .arg(line);
    }
    const QString page = otherPageUsing(paths);
    if (!page.isEmpty())
        return tr("The folders %1 are also used by the page %2 beside this one, so the slider "
                  "was not removed.")
            .arg(paths.join(QStringLiteral(", ")), page);
    return QString();
}

void PageEditor::removeComponentFiles(const Node &node)
{
    const ComponentKind &kind = m_kinds.at(node.kind);
    const QString base = node.filesBase;
    const QString suffix = node.suffix;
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
                m_keptFiles.append(
                    tr("%1 was left in place: %2 is a link.")
                        .arg(pageFolder + QLatin1Char('/') + p, folderInfo.absoluteFilePath()));
        }
        return;
    }
    // Another page may have begun to use the folders since the slider was deleted.
    if (!suffix.isEmpty()) {
        const QString other = otherPageUsing(filePaths(kind, base, suffix));
        if (!other.isEmpty()) {
            m_keptFiles.append(tr("The folders of slider %1 were left in place: the page %2 "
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
                m_removedFiles.append(entry.absoluteFilePath());
        }
    }
    if (folder.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        QDir(pageFolder).rmdir(folderName);
}

int PageEditor::save(const QString &body, const QString &head)
{
    m_removedFiles.clear();
    m_keptFiles.clear();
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
        headBlockEdits(text, d.node, edits);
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
        const int headAt = m_scanner.headEnd();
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
        removeComponentFiles(d.node);
    return 0;
}

} // namespace Lumarail
