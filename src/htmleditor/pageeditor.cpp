/*
 * Holds the page being edited in two forms that share marks. One is the file's text, scanned into
 * a node tree that records each element's offsets. The other is the same file loaded into a web
 * page with scripts, plugins and outside requests off. open starts the load; when it finishes,
 * buildTree walks the document, tags every element with its mark in a qqqid attribute and replaces
 * found components by placeholders. Selection, insertion and removal change the document and the
 * tree together; save splices the recorded changes into the original bytes, then deletes the files
 * of removed sliders.
 */
#include "htmleditor/pageeditor.h"

#include "export/exportparams.h"
#include "htmleditor/disaccessnetworkmanager.h"
#include "htmleditor/pagefiles.h"
#include "htmleditor/spliceplanner.h"
#include "htmleditor/tagscanner.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

namespace Lumarail {

namespace {

// The working copy must stay the page that was opened: a refresh or a form would replace the
// document whose elements the tree stands for.
class PinnedPage final : public QWebPage
{
public:
    using QWebPage::QWebPage;
    // The only address the main frame may load; open sets it before each load.
    QUrl allowed;

protected:
    bool acceptNavigationRequest(
        QWebFrame *frame, const QNetworkRequest &request, NavigationType type) override
    {
        // Frames inside the page may load. Only the main frame is held to the opened file, and a
        // clicked link never passes.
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
    // Scripts stay off, so the page's own code cannot change the document the tree was built from.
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
    // Clicked links are delegated rather than followed, and PinnedPage refuses them as well.
    m_page->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    m_page->setViewportSize(QSize(1024, 768));
    // Parented to the editor, like the page, so both live as long as the editor does.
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
            // The cached new number belongs to the previous kind, so it will be worked out again.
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
    // Text before the first dot: "index.en.html" gives "index".
    return QFileInfo(m_path).fileName().section(QLatin1Char('.'), 0, 0);
}

void PageEditor::open(const QString &path)
{
    m_path = QFileInfo(path).absoluteFilePath();
    m_loaded = false;
    // Everything from the last opening is dropped. The kind table is rebuilt so that highest and
    // count start over, and the chosen kind is kept by its name.
    m_tree.reset(QString());
    m_inserted = -1;
    m_newNumber = -1;
    m_deleted.clear();
    m_selected = -1;
    m_selectedElement = QWebElement();
    m_savedStyles.clear();
    const QString kindName = m_kinds.at(m_kind).name;
    m_kinds = ComponentKind::initComponents();
    setKind(kindName);
    // A missing file and an unreadable one both end here; the reader's own reason, if it gives
    // one, goes on a second line.
    if (!QFileInfo(m_path).isFile() || !m_source.load(m_path)) {
        m_errorString = tr("Can't open file %1.").arg(m_path)
            + (m_source.errorString().isEmpty() ? QString()
                                                : QLatin1Char('\n') + m_source.errorString());
        // Blanks the view; onLoadFinished ignores the load this starts because the error is
        // already set.
        m_page->mainFrame()->setHtml(QString());
        // Reported once the caller listens; loading from a file is never synchronous either.
        QTimer::singleShot(0, this, [this] { emit loaded(false); });
        return;
    }
    m_tree.reset(m_source.text());
    // The web engine takes minutes over a page nested thousands of levels deep, and no
    // time-out reaches inside it: such a page never gets there.
    const int depth = m_tree.scanner().nestingDepth(TagScanner::MaxNesting);
    if (depth > TagScanner::MaxNesting) {
        m_errorString = tr("The page %1 nests its elements more than %2 levels deep; a page "
                           "made by hand nests fewer than 100. It was not opened.")
                            .arg(m_path)
                            .arg(TagScanner::MaxNesting);
        m_page->mainFrame()->setHtml(QString());
        QTimer::singleShot(0, this, [this] { emit loaded(false); });
        return;
    }
    // Cleared before loading, since onLoadFinished does nothing while an error stands.
    m_errorString.clear();
    // The view reads the page with the encoding we edit it in, so both see the same text.
    m_page->settings()->setDefaultTextEncoding(m_source.codecName());
    // Set before the load so that PinnedPage lets this navigation through.
    static_cast<PinnedPage *>(m_page)->allowed = QUrl::fromLocalFile(m_path);
    m_page->mainFrame()->load(QUrl::fromLocalFile(m_path));
}

bool PageEditor::openAndWait(const QString &path, int timeoutMs)
{
    // Waits in a local event loop until loaded fires or the time-out passes, whichever comes
    // first.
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
    // The wait is skipped when loaded already fired during open.
    if (!done)
        loop.exec();
    // The lambda holds references to these locals, so it is disconnected before they go out of
    // scope.
    disconnect(connection);
    if (!done) {
        // On time-out the load is stopped and false is returned, with the reason in errorString.
        m_page->triggerAction(QWebPage::Stop);
        m_errorString = tr("The page took too long to load: %1").arg(m_path);
    }
    return result;
}

void PageEditor::onLoadFinished(bool ok)
{
    // Either nothing was opened, or open already reported an error and emits loaded(false) itself;
    // reporting here as well would emit it twice.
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
    // The tree is rebuilt from the text so marks start fresh. offset then moves through the text,
    // starting at the body, as the document is walked.
    m_tree.reset(m_source.text());
    const QWebElement body
        = m_page->mainFrame()->documentElement().findFirst(QStringLiteral("body"));
    if (body.isNull())
        return;
    int offset = m_tree.bodyOffset();
    addDomNode(body, -1, offset);
    // Runs only once every element has a mark and every component has its placeholder.
    absorbAfterComponents(0);
    m_tree.prune(0);
}

bool PageEditor::addDomNode(const QWebElement &element, int parent, int &offset)
{
    // The mark ties the element's tag to the running offset in the text; the qqqid attribute then
    // lets element() find it in the document.
    const int mark = m_tree.open(element.tagName().toUpper(), parent, offset);
    QWebElement el = element;
    el.setAttribute(QStringLiteral("qqqid"), QString::number(mark));
    const int kind = scanComponent(element);
    if (kind >= 0)
        m_kinds[kind].count++;
    QList<QPair<int, QWebElement>> childComponents;
    if (!m_tree.skipContent(mark, offset)) {
        for (QWebElement child = element.firstChild(); !child.isNull();
             child = child.nextSibling()) {
            // The tree's size before the call is taken as the mark the child's node will get.
            const int childMark = m_tree.size();
            if (addDomNode(child, mark, offset))
                childComponents.append(qMakePair(childMark, child));
        }
    }
    // kind and the end offset are written only after the children, whose marks follow this one.
    m_tree.at(mark).kind = kind;
    m_tree.close(mark, offset);

    // Only the nearest non-component parent replaces its component children, and only after its
    // loop, because replacing an element during the walk by nextSibling would break the walk. A
    // component inside another component is never replaced on its own.
    if (kind < 0) {
        for (const auto &child : qAsConst(childComponents)) {
            Node &c = m_tree.at(child.first);
            ComponentKind &k = m_kinds[c.kind];
            const QString suffix = k.suffixOf(child.second);
            // A number past any real page's is no number: the next one must never wrap.
            bool ok = false;
            // A suffix that is not a number, or is beyond MaxSliderNumber, counts as 0: "12" gives
            // 12 and "x" gives 0.
            int number = suffix.toInt(&ok);
            if (!ok || number < 0 || number > MaxSliderNumber)
                number = 0;
            c.suffix = suffix;
            c.filesBase = componentFilesBase(c);
            k.highest = qMax(k.highest, number);
            QWebElement w = child.second;
            // The placeholder carries the same mark, so the node keeps pointing at the element now
            // shown.
            w.replace(k.makePlaceholder(number, child.first));
        }
    }
    return kind >= 0;
}

int PageEditor::scanComponent(const QWebElement &element) const
{
    // Rows are tried in order, and the first one that fits wins.
    for (int i = 0; i < m_kinds.size(); ++i) {
        if (m_kinds.at(i).fits(element))
            return i;
    }
    return -1;
}

void PageEditor::absorbAfterComponents(int mark)
{
    QVector<int> &children = m_tree.at(mark).children;
    for (int i = 0; i < children.size(); ++i) {
        Node &child = m_tree.at(children.at(i));
        // Plain elements are searched for components below them; the content of a component is not
        // searched.
        if (child.kind < 0) {
            absorbAfterComponents(child.mark);
            continue;
        }
        // Without both offsets, the component's range cannot be extended.
        if (child.start < 0 || child.end < 0)
            continue;
        const ComponentKind &k = m_kinds.at(child.kind);
        const QRegularExpression own = PageFiles::ownFileRegExp(k, child.filesBase, child.suffix);
        // Scripts of the slider's own folders that directly follow it belong to it; the first
        // element that is not one of them ends the run, so nothing of the user's is taken.
        while (i + 1 < children.size()) {
            Node &next = m_tree.at(children.at(i + 1));
            const QWebElement el = element(next.mark);
            bool belongs = false;
            if (next.tag == QLatin1String("SCRIPT"))
                belongs = own.match(el.attribute(QStringLiteral("src"))).hasMatch();
            else
                belongs = k.containsElement(el);
            // Only whitespace may lie between the component's end and the next element's start;
            // anything else ends the run.
            if (!belongs || next.start < 0 || next.end < 0
                || !m_tree.onlySpace(child.end, next.start))
                break;
            // The component's range grows to cover the absorbed element, so removing the slider
            // removes that element too. The element leaves the document and the child list, and
            // the loop then looks at the new next sibling.
            child.end = next.end;
            next.removed = true;
            QWebElement(el).takeFromDocument();
            children.remove(i + 1);
        }
        m_tree.pullComments(child.mark);
    }
}

const PageEditor::Node *PageEditor::node(int mark) const
{
    return m_tree.node(mark);
}

QList<int> PageEditor::components() const
{
    return m_tree.components(m_inserted);
}

QWebElement PageEditor::element(int mark) const
{
    if (mark < 0)
        return QWebElement();
    // Found by the qqqid attribute that addDomNode and makePlaceholder write; -1, or a mark with
    // no element, gives a null element.
    return m_page->mainFrame()->documentElement().findFirst(
        QStringLiteral("*[qqqid=\"%1\"]").arg(mark));
}

int PageEditor::markAt(const QPoint &pos) const
{
    QWebFrame *frame = m_page->mainFrame();
    QWebElement el = frame->hitTestContent(pos).element();
    // Over empty space the hit test returns no element, so the smallest box holding the point,
    // shifted by the scroll position, is taken instead.
    if (el.isNull()) {
        // Empty space of a large element: the smallest box that holds the point.
        const QPoint point = pos + frame->scrollPosition();
        qint64 best = -1;
        const auto all = frame->documentElement().findAll(QStringLiteral("*"));
        for (const QWebElement &candidate : all) {
            const QRect box = candidate.geometry();
            if (!box.contains(point))
                continue;
            // The area is computed in 64 bits because a 50000 by 50000 box already exceeds the int
            // range.
            const qint64 area = qint64(box.width()) * box.height();
            if (best < 0 || area < best) {
                best = area;
                el = candidate;
            }
        }
    }
    // Walks up to the nearest element whose mark the tree knows, so a click inside a placeholder
    // gives the placeholder's mark.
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
    // Uses the same upward walk as markAt, starting at the first element the CSS selector finds.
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
    // Restores only what select saved, which is exactly four inline values in the order of names.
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
    // The old element's styles are restored before its saved values are cleared.
    deselect();
    m_savedStyles.clear();
    m_selected = node(mark) ? mark : -1;
    m_selectedElement = element(m_selected);
    if (m_selectedElement.isNull())
        return;
    // Only inline values are saved, so deselect puts back what the page itself wrote.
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
    // One new slider per opening: after an insertion nothing more can be placed until that slider
    // is removed or the page is reopened.
    return !hasInserted() && m_loaded && m_tree.canInsert(mark, placement);
}

bool PageEditor::canDelete(int mark) const
{
    const Node *n = node(mark);
    // Any component may be deleted, including the one just inserted; plain elements never can be.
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
    QList<int> used;
    for (const Node &n : m_tree.nodes()) {
        // Collects the numbers of this kind's components in the page, leaving out the inserted
        // one; a suffix that is not a number counts as 0.
        if (n.kind == m_kind && n.mark != m_inserted)
            used.append(n.suffix.toInt());
    }
    return PageFiles(m_path).lowestUnusedNumber(
        m_kinds.at(m_kind), { baseName(), legacyBaseName() }, m_source.text(), used);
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
    if (!canDelete(mark) || mark == m_inserted || hasInserted() || m_tree.at(mark).start < 0)
        return -1;
    const QString conflict = deletionConflict(mark);
    if (!conflict.isEmpty()) {
        m_errorString = conflict;
        return -1;
    }
    // The new slider goes right after the old one and then takes its start offset, so saving
    // writes the new markup where the old one began; removing the old slider follows.
    const int newMark = insertUnchecked(mark, After);
    if (newMark < 0)
        return -1;
    m_tree.at(newMark).start = m_tree.at(mark).start;
    remove(mark);
    return newMark;
}

int PageEditor::insertUnchecked(int mark, Placement placement)
{
    // The tree's size is the mark the placed node is expected to get. The markup is built with
    // that mark so element() can find the new div.
    const int newMark = m_tree.size();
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
    // If the markup did not land in the document, the tree is left unchanged.
    if (element(newMark).isNull())
        return -1;
    Node node;
    node.tag = m_kinds.at(m_kind).tag.toUpper();
    node.kind = m_kind;
    node.suffix = QString::number(newNumber());
    m_inserted = m_tree.place(mark, placement, node);
    return m_inserted;
}

bool PageEditor::remove(int mark)
{
    if (!canDelete(mark))
        return false;
    // The inserted slider is not checked for conflicts and is not recorded for save.
    if (mark != m_inserted) {
        const QString conflict = deletionConflict(mark);
        if (!conflict.isEmpty()) {
            m_errorString = conflict;
            return false;
        }
    }
    // The highlight is removed first so that no saved styles refer to a detached element.
    if (m_selected == mark) {
        deselect();
        m_selected = -1;
        m_selectedElement = QWebElement();
    }
    QWebElement el = element(mark);
    if (!el.isNull())
        el.takeFromDocument();
    m_tree.detach(mark);
    const Node &n = m_tree.at(mark);
    // Taking back the new slider allows insertion again.
    if (mark == m_inserted) {
        m_inserted = -1;
        return true;
    }
    // Recorded so that save cuts its markup and files out; the kind's count falls by one.
    m_deleted.append(Deleted { n, el });
    m_kinds[n.kind].count--;
    return true;
}

void PageEditor::undo()
{
    // Reopening discards every insertion and removal; loaded fires again once the reload is done.
    open(m_path);
}

QString PageEditor::componentFilesBase(const Node &node) const
{
    // With no kind or no source range to read a base from, the page's base name is used.
    if (node.kind < 0 || node.start < 0 || node.end <= node.start)
        return baseName();
    return PageFiles::filesBase(m_kinds.at(node.kind),
        m_source.text().mid(node.start, node.end - node.start), baseName(), legacyBaseName(),
        node.suffix);
}

SplicePlanner::Component PageEditor::spliced(const Node &node) const
{
    return SplicePlanner::Component { node.start, node.end,
        PageFiles::filePaths(m_kinds.at(node.kind), node.filesBase, node.suffix) };
}

QString PageEditor::deletionConflict(int mark) const
{
    const Node *n = node(mark);
    if (!n || n->kind < 0)
        return QString();
    const ComponentKind &k = m_kinds.at(n->kind);
    const QStringList paths = PageFiles::sliderPaths(k, n->filesBase, n->suffix);
    if (paths.isEmpty())
        return QString();
    const QString &text = m_source.text();
    // What saving takes out of the page: this component, those deleted before, their head
    // blocks. A reference anywhere else is another user.
    const SplicePlanner planner(m_source);
    QList<PageSource::Edit> removals = planner.removalsOf(spliced(*n));
    for (const Deleted &d : m_deleted)
        removals += planner.removalsOf(spliced(d.node));
    const QRegularExpressionMatch m = SplicePlanner::referenceOutside(text, paths, removals);
    if (m.hasMatch()) {
        const int at = int(m.capturedStart());
        const int line = text.leftRef(at).count(QLatin1Char('\n')) + 1;
        // A reference inside another slider is reported with that slider's number.
        const int other = m_tree.componentAt(at, mark);
        if (other >= 0) {
            return tr("The folder %1 is also used by the slider %2 at line %3 of this page, so "
                      "the slider was not removed.")
                .arg(m.captured(1), m_tree.at(other).suffix)
                .arg(line);
        }
        return tr("The folder %1 is also used at line %2 of this page, so the slider was not "
                  "removed.")
            .arg(m.captured(1))
            .arg(line);
    }
    // Pages beside this one are checked last.
    const QString page = PageFiles(m_path).otherPageUsing(paths);
    if (!page.isEmpty())
        return tr("The folders %1 are also used by the page %2 beside this one, so the slider "
                  "was not removed.")
            .arg(paths.join(QStringLiteral(", ")), page);
    return QString();
}

int PageEditor::save(const QString &body, const QString &head)
{
    m_removedFiles.clear();
    m_keptFiles.clear();
    PageSource current;
    // The file on disk is read again so it can be compared byte for byte with what was opened; a
    // failed read returns -2.
    if (!current.load(m_path)) {
        m_errorString = tr("Can't open file %1.").arg(m_path);
        return -2;
    }
    if (current.bytes() != m_source.bytes()) {
        // The offsets belong to the page as it was opened.
        m_errorString = tr("The page %1 changed after it was opened; open it again.").arg(m_path);
        return -2;
    }
    SplicePlanner planner(m_source);
    planner.setLibraryScripts(libraryScriptPatterns());
    // Removals are queued first, each with its offsets and file paths; the insertion follows.
    for (const Deleted &d : qAsConst(m_deleted))
        planner.remove(spliced(d.node));
    // Without an inserted slider, only the removals are applied and body and head are ignored.
    if (hasInserted()) {
        const Node *n = node(m_inserted);
        if (!n || n->start < 0) {
            m_errorString = tr("Component was not inserted");
            return -3;
        }
        const ComponentKind &k = m_kinds.at(m_kind);
        const QString number = QString::number(newNumber());
        QString b = body;
        // "$PAGE$" and "$SUFFIX$" are filled in both texts, but "$ID$" and "$CLASS$" only in the
        // body. For number 3 and prefix "gal", "$ID$" becomes "gal3".
        QString h = head;
        b.replace(QStringLiteral("$PAGE$"), baseName());
        h.replace(QStringLiteral("$PAGE$"), baseName());
        b.replace(QStringLiteral("$ID$"), k.idPrefix + number);
        b.replace(QStringLiteral("$SUFFIX$"), number);
        h.replace(QStringLiteral("$SUFFIX$"), number);
        b.replace(QStringLiteral("$CLASS$"), k.classPattern);
        planner.insert(n->start, b, h);
    }
    QByteArray bytes;
    // The plan succeeds or fails as a whole: on failure nothing is written and -3 is returned.
    if (!planner.apply(&bytes)) {
        m_errorString = tr("The page %1 was not changed: %2").arg(m_path, planner.errorString());
        return -3;
    }

    // Files of removed sliders are deleted only after the page has been written, so a failed write
    // leaves them in place. removeComponentFiles lists what it removed and what it kept.
    if (!PageFiles(m_path).writePage(m_source.bytes(), bytes, &m_errorString))
        return -2;
    const PageFiles files(m_path);
    for (const Deleted &d : qAsConst(m_deleted))
        files.removeComponentFiles(m_kinds.at(d.node.kind), d.node.filesBase, d.node.suffix,
            &m_removedFiles, &m_keptFiles);
    return 0;
}

} // namespace Lumarail
