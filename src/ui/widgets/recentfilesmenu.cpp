/*
 * Creates a fixed set of hidden actions once and reuses them for every list. Each action emits
 * fileChosen with the full path it holds as data.
 */
#include "ui/widgets/recentfilesmenu.h"

#include <QFileInfo>

#include <algorithm>

namespace Lumarail {

RecentFilesMenu::RecentFilesMenu(const QString &title, int maxFiles, QWidget *parent)
    : QMenu(title, parent)
{
    for (int i = 0; i < maxFiles; ++i) {
        auto *action = addAction(QString());
        action->setVisible(false);
        connect(action, &QAction::triggered, this,
            [this, action] { emit fileChosen(action->data().toString()); });
        m_actions.append(action);
    }
}

void RecentFilesMenu::setFiles(const QStringList &files)
{
    // Files beyond maxFiles are dropped. With 3 files and 5 actions, the last two are hidden and
    // keep their old data.
    const int n = std::min(int(files.size()), int(m_actions.size()));
    for (int i = 0; i < m_actions.size(); ++i) {
        QAction *action = m_actions.at(i);
        if (i < n) {
            action->setText(
                QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(files.at(i)).fileName()));
            action->setData(files.at(i));
        }
        action->setVisible(i < n);
    }
    menuAction()->setVisible(n > 0);
}

} // namespace Lumarail
