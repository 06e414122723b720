#pragma once

#include <QMainWindow>

namespace Lumarail {

class Gallery;

// The program's main window. It owns the one open project for the life of the process.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~MainWindow() override;

    Gallery *gallery() const { return m_gallery; }
    bool openProject(const QString &path);

protected:
    // Files handed to the program by the desktop arrive as file-open events.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateTitle();

    Gallery *m_gallery = nullptr;
    QString m_projectPath;
};

} // namespace Lumarail
