#pragma once

#include <QMenu>
#include <QStringList>

namespace Lumarail {

// "Open recent": one numbered entry per project file, hidden from its parent menu while there
// is none. The list itself belongs to the application settings; the menu only shows it.
class RecentFilesMenu final : public QMenu
{
    Q_OBJECT

public:
    RecentFilesMenu(const QString &title, int maxFiles, QWidget *parent = nullptr);

    void setFiles(const QStringList &files);

signals:
    void fileChosen(const QString &path);

private:
    QList<QAction *> m_actions;
};

} // namespace Lumarail
