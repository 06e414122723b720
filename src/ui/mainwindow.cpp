#include "ui/mainwindow.h"

#include "core/appinfo.h"
#include "core/catalogue.h"
#include "core/gallery.h"

#include <QFileInfo>
#include <QFileOpenEvent>
#include <QFontDatabase>
#include <QMessageBox>

namespace Lumarail {

MainWindow::MainWindow(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , m_gallery(new Gallery(this))
{
    for (const QString &file : Catalogue::fontFiles())
        QFontDatabase::addApplicationFont(file);
    m_gallery->reset();
    connect(m_gallery, &Gallery::modifiedChanged, this, &MainWindow::updateTitle);
    resize(1024, 720);
    updateTitle();
}

MainWindow::~MainWindow() = default;

bool MainWindow::openProject(const QString &path)
{
    if (!m_gallery->load(path)) {
        m_gallery->reset();
        m_projectPath.clear();
        updateTitle();
        return false;
    }
    if (!m_gallery->loadMessage().isEmpty())
        QMessageBox::information(this, QString(), m_gallery->loadMessage());
    m_gallery->setModified(false);
    m_projectPath = path;
    updateTitle();
    return true;
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FileOpen) {
        openProject(static_cast<QFileOpenEvent *>(event)->file());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::updateTitle()
{
    const QString name
        = m_projectPath.isEmpty() ? tr("Untitled") : QFileInfo(m_projectPath).fileName();
    setWindowTitle(
        QStringLiteral("%1%2 - %3")
            .arg(name, m_gallery->isModified() ? QStringLiteral("*") : QString(), appName()));
}

} // namespace Lumarail
