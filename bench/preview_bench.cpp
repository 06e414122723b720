// Times the live preview in an offscreen window: a 20-slide project of the given photos, each
// change measured from the edit to the web view's loadFinished, ten times each. Prints every
// measurement, then the medians as the last three lines.
// Usage: preview_bench PHOTO...   (run with QT_QPA_PLATFORM=offscreen)

#include "core/appinfo.h"
#include "core/gallery.h"
#include "core/localimage.h"
#include "ui/controllers/previewcontroller.h"
#include "ui/views/previewpane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace Lumarail;

namespace {

void useSkin(Gallery &g, const StringMapList &skins, int index)
{
    for (const char *key :
        { "ImageTemplateName", "ImageTemplate", "TemplateName", "color", "TemplateFont" }) {
        const QString k = QString::fromLatin1(key);
        g.setProperty(k, skins.at(index).value(k));
    }
}

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    keepPictureBuffers(); // as the program does
    QApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    const QStringList photos = app.arguments().mid(1);
    if (photos.size() < 20) {
        err << "usage: preview_bench PHOTO... (20 of them)\n";
        return 2;
    }
    Gallery gallery;
    gallery.reset();
    for (int i = 0; i < 20; ++i) {
        auto item = ImageItemPtr(new LocalImage(photos.at(i)));
        item->setTitle(QStringLiteral("Photo %1").arg(i + 1));
        gallery.images().insert(item);
    }
    PreviewController controller(&gallery);
    controller.watch(&gallery.images());
    PreviewPane pane;
    pane.setController(&controller);
    pane.resize(1200, 800);
    pane.show();

    bool loaded = false;
    QObject::connect(&pane, &PreviewPane::loadFinished, &app, [&loaded, &pane](bool ok) {
        if (ok && pane.currentUrl().isLocalFile())
            loaded = true;
    });
    // When the export run ended and the web view was asked to load its page.
    QElapsedTimer clock;
    double exported = 0;
    QObject::connect(&controller, &PreviewController::loadRequested, &app,
        [&clock, &exported] { exported = double(clock.nsecsElapsed()) / 1e6; });
    // Milliseconds from the change to the page having loaded, or -1 after a minute.
    const auto measure = [&](const std::function<void()> &change) {
        pause(250); // a quiet spell, so the change is not taken for part of a burst
        loaded = false;
        clock.start();
        change();
        while (!loaded && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        return loaded ? double(clock.nsecsElapsed()) / 1e6 : -1.0;
    };

    const double first = measure([&] { controller.projectLoaded(); });
    out << "first preview with 20 pictures " << qRound(first) << " ms\n";

    const StringMapList skins = Gallery::readTemplates();
    if (skins.size() < 2) {
        err << "the skin catalogue could not be read\n";
        return 1;
    }
    ImageListModel &list = gallery.images();
    QList<double> titles, skinChanges, rotations;
    QList<double> exports[3];
    for (int i = 0; i < 10; ++i) {
        titles << measure(
            [&] { list.setData(list.index(i), QStringLiteral("Edited title %1").arg(i)); });
        exports[0] << exported;
        skinChanges << measure([&] {
            useSkin(gallery, skins, (i + 1) % 2);
            controller.settingChanged(QStringLiteral("ImageTemplate"));
        });
        exports[1] << exported;
        rotations << measure([&] {
            Rotate r = list.item(i)->rotation();
            r.rotateCW(Rotate::Rotate90);
            list.item(i)->setRotate(r);
            controller.slidesRotated();
        });
        exports[2] << exported;
        out << "round " << i + 1 << ": title edit " << qRound(titles.last()) << " ms, skin change "
            << qRound(skinChanges.last()) << " ms, rotate one " << qRound(rotations.last())
            << " ms\n";
    }
    for (const QList<double> *values : { &titles, &skinChanges, &rotations }) {
        if (values->contains(-1.0)) {
            err << "a refresh did not finish within a minute\n";
            return 1;
        }
    }
    out << "of which the export run (the rest is the web view loading the page): title edit "
        << qRound(median(exports[0])) << " ms, skin change " << qRound(median(exports[1]))
        << " ms, rotate one " << qRound(median(exports[2])) << " ms\n";
    out << "title edit " << qRound(median(titles)) << " ms\n";
    out << "skin change " << qRound(median(skinChanges)) << " ms\n";
    out << "rotate one " << qRound(median(rotations)) << " ms\n";
    return 0;
}
