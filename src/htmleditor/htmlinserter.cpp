/*
 * Runs the page wizard: a toolbar, the element tree beside a view of the page, and a help label.
 * The dialog holds no page state of its own. Every button asks PageEditor whether an action is
 * allowed, performs it there, then mirrors the result in the tree through item data keyed on the
 * node's mark. A click in the view is mapped to a mark and turned into a tree selection, which in
 * turn selects the element in the editor. pagePreInsert opens the page and blocks in exec until
 * the user saves or cancels; the placed slider's number goes back through the caller's pointer.
 */
#include "htmleditor/htmlinserter.h"

#include "htmleditor/pageeditor.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <QWebView>

#include <functional>

namespace Lumarail {

namespace {

// Text-only tool button; its object name lets it be found by name.
QToolButton *makeButton(
    QWidget *parent, const char *name, const QString &text, const QString &toolTip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolTip(toolTip);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

} // namespace

HtmlInserter::HtmlInserter(QWidget *parent)
    : QDialog(parent)
    , m_editor(new PageEditor(this))
{
    setObjectName(QStringLiteral("HtmlInserter"));
    setWindowTitle(tr("Insert to page wizard"));
    setWindowFlags(windowFlags() | Qt::Window | Qt::WindowMaximizeButtonHint);
    resize(690, 421);

    auto *toolBar = new QToolBar(this);
    m_prepend = makeButton(toolBar, "toolButton_Prepend", tr("To Beginning"),
        tr("Insert slider to the beginning of the selected element"));
    m_append = makeButton(toolBar, "toolButton_Append", tr("To End"),
        tr("Insert slider to the end of the selected element"));
    m_before = makeButton(toolBar, "toolButton_Insert", tr("Before"),
        tr("Insert slider before the selected element"));
    m_after = makeButton(toolBar, "toolButton_InsertAfter", tr("After"),
        tr("Insert slider after the selected element"));
    m_delete
        = makeButton(toolBar, "toolButton_Delete", tr("Delete"), tr("Delete selected element"));
    m_undo = makeButton(toolBar, "toolButton_Undo", tr("Undo"), tr("Revert last action"));
    m_color = new QLabel(toolBar);
    m_color->setObjectName(QStringLiteral("labelColor"));
    m_color->setToolTip(tr("Selection color"));
    m_color->setMinimumSize(18, 15);
    m_color->setMaximumSize(18, 15);
    m_publish = makeButton(toolBar, "toolButton_Publish", tr("Save"), tr("Save changes to page"));
    m_cancel = makeButton(toolBar, "toolButton_Cancel", tr("Cancel"), tr("Cancel changes"));
    for (QWidget *w : std::initializer_list<QWidget *> {
             m_prepend, m_append, m_before, m_after, m_delete, m_undo })
        toolBar->addWidget(w);
    toolBar->addSeparator();
    toolBar->addWidget(m_color);
    toolBar->addSeparator();
    toolBar->addWidget(m_publish);
    toolBar->addWidget(m_cancel);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    m_tree->setColumnCount(1);
    m_tree->setHeaderHidden(true);
    m_view = new QWebView(this);
    m_view->setObjectName(QStringLiteral("webView"));
    // The view shows the editor's own page, so the marks and highlights PageEditor sets appear in
    // it; the editor, a child of this dialog, remains the page's owner.
    m_view->setPage(m_editor->page());
    // Links must not be followed from the view, because the page has to stay the one whose
    // elements the tree lists.
    m_view->pageAction(QWebPage::OpenLink)->setEnabled(false);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_tree);
    splitter->addWidget(m_view);
    splitter->setStretchFactor(1, 3);

    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    label->setMaximumHeight(80);
    label->setWordWrap(true);
    label->setText(tr("1. Select an element in the page or in the tree.  "
                      "2. Place the slider with \"Before\", \"After\", \"To Beginning\" or "
                      "\"To End\"; remove an old slider with \"Delete\".  "
                      "3. Click \"Save\" to write the page."));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(toolBar);
    layout->addWidget(splitter, 1);
    layout->addWidget(label);

    m_deleteAction = new QAction(tr("Delete"), m_view);
    m_deleteAction->setObjectName(QStringLiteral("actionDelete"));
    m_deleteAction->setShortcut(QKeySequence::Delete);
    // The Delete key works while focus is in the view or the tree. It only clicks the Delete
    // button, so it passes through the same checks.
    m_deleteAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_view->addAction(m_deleteAction);
    m_tree->addAction(m_deleteAction);
    connect(m_deleteAction, &QAction::triggered, m_delete, &QToolButton::click);

    connect(m_prepend, &QToolButton::clicked, this, [this] { insertAt(PageEditor::Start); });
    connect(m_append, &QToolButton::clicked, this, [this] { insertAt(PageEditor::End); });
    connect(m_before, &QToolButton::clicked, this, [this] { insertAt(PageEditor::Before); });
    connect(m_after, &QToolButton::clicked, this, [this] { insertAt(PageEditor::After); });
    connect(m_delete, &QToolButton::clicked, this, &HtmlInserter::deleteSelected);
    connect(m_undo, &QToolButton::clicked, this, &HtmlInserter::undo);
    connect(m_publish, &QToolButton::clicked, this, &HtmlInserter::publish);
    connect(m_cancel, &QToolButton::clicked, this, &HtmlInserter::reject);
    // Cancel, Escape and closing the window all reject, so onClose runs in each case.
    connect(this, &QDialog::rejected, this, &HtmlInserter::onClose);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &HtmlInserter::currentItemChanged);
    connect(
        m_tree, &QTreeWidget::itemExpanded, this, [this] { m_tree->resizeColumnToContents(0); });
    // The tree is filled only when the editor reports a load: after open, and again after each
    // undo.
    connect(m_editor, &PageEditor::loaded, this, &HtmlInserter::loadFinished);

    // Mouse presses on the view and on the colour label are handled in eventFilter.
    m_view->installEventFilter(this);
    m_color->installEventFilter(this);
    m_color->setStyleSheet(
        QStringLiteral("background: %1;").arg(m_editor->selectionColor().name()));
    // Nothing can be acted on before a page has loaded; loadFinished and updateButtons enable the
    // buttons later.
    for (QToolButton *b : { m_prepend, m_append, m_before, m_after, m_delete, m_publish })
        b->setEnabled(false);
    m_deleteAction->setEnabled(false);
}

HtmlInserter::~HtmlInserter()
{
    // The view must not outlive its page's owner in the wrong order.
    m_view->setPage(nullptr);
}

int HtmlInserter::pagePreInsert(const QString &kindName, const QString &pagePath, int *result)
{
    // The pointer is kept so that publish, savePage and onClose can write the result through it
    // while exec runs.
    m_result = result;
    // The kind is checked before the page is opened, so an unknown name returns -3 without showing
    // the dialog.
    if (!m_editor->setKind(kindName)) {
        qDebug() << "Error: no current component found!";
        return -3;
    }
    m_editor->open(pagePath);
    return exec() == QDialog::Accepted ? 0 : -1;
}

// Runs for failed loads too: the tree is then filled from whatever nodes the editor holds,
// possibly none, and Save is still enabled.
void HtmlInserter::loadFinished(bool ok)
{
    fillTree();
    m_publish->setEnabled(true);
    if (!ok)
        QMessageBox::warning(this, tr("Error"), m_editor->errorString());
}

void HtmlInserter::fillTree()
{
    // Signals are blocked while clearing, so currentItemChanged does not run for the items being
    // deleted.
    m_tree->blockSignals(true);
    m_tree->clear();
    m_tree->blockSignals(false);
    const auto makeItem = [this](const PageEditor::Node &n) {
        auto *item = new QTreeWidgetItem;
        item->setText(0, n.kind >= 0 ? m_editor->kinds().at(n.kind).name : n.tag);
        // Stored as kind + 1, so 0 marks a plain element and the first kind row is stored as 1.
        item->setData(0, KindRole, n.kind + 1);
        item->setData(0, MarkRole, n.mark);
        item->setData(0, TagRole, n.tag);
        item->setData(0, StartRole, n.start);
        item->setData(0, StartEndRole, n.startEnd);
        item->setData(0, CloseStartRole, n.closeStart);
        item->setData(0, EndRole, n.end);
        return item;
    };
    // Walks the editor's nodes depth first from the body mark, adding children in the order each
    // node lists them; a mark without a node is skipped together with its subtree.
    std::function<void(QTreeWidgetItem *, int)> add = [&](QTreeWidgetItem *parentItem, int mark) {
        const PageEditor::Node *n = m_editor->node(mark);
        if (!n)
            return;
        QTreeWidgetItem *item = makeItem(*n);
        if (parentItem)
            parentItem->addChild(item);
        else
            m_tree->addTopLevelItem(item);
        for (int child : n->children)
            add(item, child);
    };
    add(nullptr, m_editor->bodyMark());
    // At first, only the body's children are shown expanded.
    m_tree->expandToDepth(0);
    m_tree->resizeColumnToContents(0);
    updateButtons();
}

QTreeWidgetItem *HtmlInserter::itemForMark(int mark) const
{
    // A linear search over every item; a mark that has no item gives null.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if ((*it)->data(0, MarkRole).toInt() == mark)
            return *it;
    }
    return nullptr;
}

void HtmlInserter::currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    m_tree->resizeColumnToContents(0);
    // With no current item, as happens while the tree is cleared, nothing is selected and the
    // editor removes the old highlight.
    m_editor->select(current ? current->data(0, MarkRole).toInt() : -1);
    updateButtons();
}

void HtmlInserter::updateButtons()
{
    // Each button's state comes from the editor. Once a slider is placed, all four placement
    // buttons turn off, because the editor allows only one insertion per opening.
    const int mark = m_editor->selected();
    const bool deletable = m_editor->canDelete(mark);
    m_delete->setEnabled(deletable);
    m_deleteAction->setEnabled(deletable);
    m_append->setEnabled(m_editor->canInsert(mark, PageEditor::End));
    m_prepend->setEnabled(m_editor->canInsert(mark, PageEditor::Start));
    m_before->setEnabled(m_editor->canInsert(mark, PageEditor::Before));
    m_after->setEnabled(m_editor->canInsert(mark, PageEditor::After));
}

void HtmlInserter::insertAt(int placement)
{
    const int mark = m_editor->selected();
    // The int comes from the button lambdas, which pass PageEditor's Placement values.
    const int newMark = m_editor->insert(mark, PageEditor::Placement(placement));
    if (newMark < 0) {
        QMessageBox::warning(this, tr("Error"), tr("Can't insert element."));
        return;
    }
    QTreeWidgetItem *current = itemForMark(mark);
    const PageEditor::Node *n = m_editor->node(newMark);
    // The new node's item is built here instead of refilling the tree, so expansion and the
    // current item are kept. It carries the mark, tag and start; the end roles stay unset.
    auto *item = new QTreeWidgetItem;
    item->setText(0, m_editor->kind().name);
    item->setData(0, KindRole, 1);
    item->setData(0, MarkRole, newMark);
    item->setData(0, TagRole, n->tag);
    item->setData(0, StartRole, n->start);
    if (placement == PageEditor::Start || placement == PageEditor::End) {
        if (placement == PageEditor::Start)
            current->insertChild(0, item);
        else
            current->addChild(item);
    } else {
        // Before and After place the new item among the selected item's siblings: for a selected
        // item at index 2, Before puts it at 2 and After at 3.
        QTreeWidgetItem *parent = current->parent();
        const int index = parent->indexOfChild(current);
        parent->insertChild(placement == PageEditor::Before ? index : index + 1, item);
    }
    updateButtons();
}

void HtmlInserter::deleteSelected()
{
    const int mark = m_editor->selected();
    // The conflict is checked here so its text can be shown; remove checks again and returns false
    // on a conflict.
    const QString conflict = m_editor->deletionConflict(mark);
    if (!conflict.isEmpty()) {
        QMessageBox::warning(this, tr("Error"), conflict);
        return;
    }
    if (!m_editor->remove(mark))
        return;
    // Deleting the item also deletes its children and takes it out of the tree.
    delete itemForMark(mark);
    updateButtons();
}

void HtmlInserter::undo()
{
    // The editor reopens the file, which drops every change; the tree is rebuilt when the editor's
    // loaded signal reaches loadFinished.
    m_tree->clear();
    m_editor->undo();
    updateButtons();
}

void HtmlInserter::publish()
{
    // The number is stored before accept; onClose runs only on reject, so it does not overwrite
    // this value.
    if (m_result)
        *m_result = m_editor->resultNumber();
    accept();
}

void HtmlInserter::onClose()
{
    // If no slider was placed, the caller gets -1; otherwise the value is left untouched.
    if (m_result && !m_editor->hasInserted())
        *m_result = -1;
}

int HtmlInserter::savePage(const QString &body, const QString &head)
{
    // Writing the page and removing component files can take a while, so a wait cursor is shown,
    // and it is restored before any message box appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Without a new slider the markup is not put in, whatever the caller passes.
    const int code = m_editor->save(body, head);
    QApplication::restoreOverrideCursor();
    if (code != 0) {
        QMessageBox::warning(this, tr("Error"), m_editor->errorString());
        return code;
    }
    if (m_result)
        *m_result = m_editor->resultNumber();
    return 0;
}

void HtmlInserter::changeColor()
{
    const QColor color = QColorDialog::getColor(m_editor->selectionColor(), this);
    // An invalid colour means the dialog was cancelled, and the same colour needs no repaint.
    if (!color.isValid() || color == m_editor->selectionColor())
        return;
    m_editor->setSelectionColor(color);
    m_color->setStyleSheet(QStringLiteral("background: %1;").arg(color.name()));
}

bool HtmlInserter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == m_color) {
            changeColor();
        } else if (watched == m_view) {
            // The press position is passed to markAt as given. Setting the current item triggers
            // currentItemChanged, which selects the element in the editor.
            const QPoint pos = static_cast<QMouseEvent *>(event)->pos();
            QTreeWidgetItem *item = itemForMark(m_editor->markAt(pos));
            if (item)
                m_tree->setCurrentItem(item);
        }
    }
    // The press is never consumed, so the view and the label still receive it.
    return QDialog::eventFilter(watched, event);
}

} // namespace Lumarail
