#pragma once

#include "htmleditor/componentkind.h"
#include "htmleditor/pagefiles.h"
#include "htmleditor/pagesource.h"
#include "htmleditor/pagetree.h"
#include "htmleditor/spliceplanner.h"

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QVector>
#include <QWebElement>

class QWebPage;

namespace Lumarail {

class DisAccessNetworkManager;

// The logic of the insert-to-page wizard on a web page without a view: loads the user's page
// (scripts off, nothing fetched from the network), builds the element tree with the source
// offsets of every element, recognises the sliders earlier exports put there, places one new
// slider, removes old ones and saves the page by splicing its source text. The document in the
// web page is a working copy; the page file changes only in save(). Lives on the GUI thread.
class PageEditor final : public QObject
{
    Q_OBJECT

public:
    using Placement = PageTree::Placement;
    static constexpr Placement Before = PageTree::Before;
    static constexpr Placement After = PageTree::After;
    static constexpr Placement Start = PageTree::Start;
    static constexpr Placement End = PageTree::End;
    using Node = PageTree::Node;

    explicit PageEditor(QObject *parent = nullptr);
    ~PageEditor() override;

    QWebPage *page() const { return m_page; }
    DisAccessNetworkManager *network() const { return m_network; }

    // Picks the kind of component that is inserted; false when the table has no such name.
    bool setKind(const QString &name);
    const ComponentKind &kind() const { return m_kinds.at(m_kind); }
    const QList<ComponentKind> &kinds() const { return m_kinds; }

    // Starts loading the page; loaded() follows.
    void open(const QString &path);
    // Loads and waits (command line, tests); false when the page could not be read or shown.
    bool openAndWait(const QString &path, int timeoutMs = 60000);
    bool isLoaded() const { return m_loaded; }
    QString path() const { return m_path; }
    QString errorString() const { return m_errorString; }
    const PageSource &source() const { return m_source; }
    // What the page's files folder is named after: the whole name without its extension.
    QString baseName() const;
    // What pages made by earlier versions named it after: the name up to its first dot.
    QString legacyBaseName() const;

    const Node *node(int mark) const;
    int bodyMark() const { return m_tree.size() == 0 ? -1 : 0; }
    // Marks of the components in document order.
    QList<int> components() const;
    // The element under a point of the view, climbing to the nearest marked ancestor.
    int markAt(const QPoint &pos) const;
    // The first element a CSS selector matches, or its nearest marked ancestor; -1 for none.
    int markForSelector(const QString &selector) const;
    QWebElement element(int mark) const;

    void select(int mark);
    int selected() const { return m_selected; }
    QColor selectionColor() const { return m_color; }
    void setSelectionColor(const QColor &color);

    bool canInsert(int mark, Placement placement) const;
    bool canDelete(int mark) const;
    // Places the new slider's stand-in; the mark of its node, -1 when it could not be placed.
    int insert(int mark, Placement placement);
    // Refused, with errorString(), when another slider of the page or another page beside it
    // still uses the component's folders.
    bool remove(int mark);
    // Why the component's folders cannot go with it (naming who else uses them), or empty.
    QString deletionConflict(int mark) const;
    // Puts the new slider where a component stands and removes that component.
    int replace(int mark);
    // Forgets every change and loads the page again.
    void undo();
    bool hasInserted() const { return m_inserted >= 0; }
    int insertedMark() const { return m_inserted; }
    // Slider numbers above this, read from a page, are taken for no number at all.
    static constexpr int MaxSliderNumber = PageFiles::MaxSliderNumber;
    // The number the new slider gets: the lowest one that no slider or reference in the page
    // uses and that names no folder of the page's files folder; fixed once asked for.
    int newNumber() const;
    // -1 when nothing was inserted, otherwise the new slider's number.
    int resultNumber() const { return hasInserted() ? newNumber() : -1; }

    // Writes the page: removes the deleted components (their markup, their head block and,
    // once the page is saved, their files), puts in the new slider's markup and keeps the old
    // page as PAGE.bak. 0 when written, -2 when the page could not be read or written, -3 when
    // the new slider's place is lost. On failure the page file is as it was.
    int save(const QString &body, const QString &head);
    QString backupPath() const { return m_path + QStringLiteral(".bak"); }
    // Files and folders the last save removed.
    QStringList removedFiles() const { return m_removedFiles; }
    // Why the last save left files of a removed component in place, one line each.
    QStringList keptFiles() const { return m_keptFiles; }

signals:
    void loaded(bool ok);

private:
    struct Deleted
    {
        Node node;
        QWebElement element;
    };

    void onLoadFinished(bool ok);
    int insertUnchecked(int mark, Placement placement);
    void buildTree();
    bool addDomNode(const QWebElement &element, int parent, int &offset);
    int scanComponent(const QWebElement &element) const;
    void absorbAfterComponents(int mark);
    void deselect();
    void highlight(QWebElement element);
    // A node as the splice planner takes it.
    SplicePlanner::Component spliced(const Node &node) const;
    QString componentFilesBase(const Node &node) const;
    int lowestUnusedNumber() const;

    QWebPage *m_page = nullptr;
    DisAccessNetworkManager *m_network = nullptr;
    QList<ComponentKind> m_kinds;
    int m_kind = 0;
    QString m_path;
    PageSource m_source;
    QString m_errorString;
    bool m_loaded = false;
    PageTree m_tree;
    int m_inserted = -1;
    QList<Deleted> m_deleted;
    int m_selected = -1;
    QWebElement m_selectedElement;
    QStringList m_savedStyles;
    QColor m_color = Qt::yellow;
    QStringList m_removedFiles;
    QStringList m_keptFiles;
    mutable int m_newNumber = -1;
};

} // namespace Lumarail
