#pragma once

#include <QDialog>

class QLabel;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWebView;

namespace Lumarail {

class PageEditor;

// The insert-to-page wizard: shows the user's page and its element tree, lets the user place
// the new slider before, after or inside an element, remove sliders earlier exports put there,
// undo, and finally save or cancel. The page logic is PageEditor's; this dialog only shows it.
// Made by the publishing flow with the main window as parent, used for one run.
class HtmlInserter : public QDialog
{
    Q_OBJECT

public:
    // Roles of the tree items, column 0.
    enum Role {
        KindRole = Qt::UserRole + 1, // kind row + 1 for a component, 0 otherwise
        MarkRole,
        TagRole,
        StartRole,
        StartEndRole,
        CloseStartRole,
        EndRole,
    };

    explicit HtmlInserter(QWidget *parent = nullptr);
    ~HtmlInserter() override;

    // Opens the page and runs the wizard. 0 when the user saved, -1 when the dialog was closed
    // otherwise, -3 when no kind has that name. *result becomes the new slider's number, or -1
    // when none was placed.
    int pagePreInsert(const QString &kindName, const QString &pagePath, int *result);
    // Writes the page with the slider's markup (empty strings save the removals only).
    // 0 when written, -2 when the page could not be read or written, -3 when the place was lost.
    int savePage(const QString &body, const QString &head);

    PageEditor *editor() const { return m_editor; }
    QTreeWidget *tree() const { return m_tree; }
    // The tree item of a mark, or null.
    QTreeWidgetItem *itemForMark(int mark) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadFinished(bool ok);
    void fillTree();
    void currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void updateButtons();
    void insertAt(int placement);
    void deleteSelected();
    void undo();
    void publish();
    void onClose();
    void changeColor();

    PageEditor *m_editor;
    QTreeWidget *m_tree;
    QWebView *m_view;
    QToolButton *m_prepend;
    QToolButton *m_append;
    QToolButton *m_before;
    QToolButton *m_after;
    QToolButton *m_delete;
    QToolButton *m_undo;
    QToolButton *m_publish;
    QToolButton *m_cancel;
    QLabel *m_color;
    QAction *m_deleteAction;
    int *m_result = nullptr;
};

} // namespace Lumarail
