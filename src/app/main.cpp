#include "app/cli.h"
#include "core/appinfo.h"
#include "core/utils.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

#include <memory>

using namespace Lumarail;

int main(int argc, char *argv[])
{
    keepPictureBuffers();
    if (Cli::wantsCommandLine(argc, argv))
        return Cli::run(argc, argv);

    // Crisp on HiDPI screens: scaled layouts, and pictures chosen for the screen's density.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    auto app = std::make_unique<QApplication>(argc, argv);
    applyIdentity();

    const QString resources = getResourcesPath();
    for (const char *font : { "/fonts/OpenSans-CondLight.ttf", "/fonts/OpenSans-Light.ttf",
             "/fonts/RobotoCondensed-Regular.ttf" })
        QFontDatabase::addApplicationFont(resources + QString::fromLatin1(font));
    // Some font databases register the light face only under its family "Open Sans".
    QFont font(QStringLiteral("Open Sans Light"), 12);
    font.setFamilies({ QStringLiteral("Open Sans Light"), QStringLiteral("Open Sans") });
    QApplication::setFont(font);

    auto window = std::make_unique<MainWindow>();
    app->installEventFilter(window.get());
    window->show();
    window->start(QApplication::arguments());

    const int code = app->exec();
    window.reset();
    app.reset();
    return code;
}
