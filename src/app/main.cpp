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
    if (Cli::wantsCommandLine(argc, argv))
        return Cli::run(argc, argv);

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
    const QStringList args = QApplication::arguments();
    if (args.size() > 1)
        window->openProject(args.at(1));

    const int code = app->exec();
    window.reset();
    app.reset();
    return code;
}
