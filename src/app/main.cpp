#include "app/app.h"
#include "app/single_instance.h"
#include "app/unix_signals.h"
#include "cards/fonts.h"
#include "platform/x11_desktop.h"
#include "scene/sprites.h"
#include "string/view/string_view.h"

#include <QApplication>
#include <QThreadPool>

int main(int argc, char** argv)
{
    // The string window relies on X11 window levels and input shapes; under Wayland the
    // program runs through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    registerFonts(); // before anything measures text
    QApplication::setApplicationName(QStringLiteral("Strandel"));
    QApplication::setOrganizationName(QStringLiteral("Strandel"));
    QApplication::setApplicationVersion(QStringLiteral(STRANDEL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("strandel"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's raster engine hands large fills and image draws to the global thread pool. For a
    // frame of this size the hand-over (wake-ups, semaphores) costs more CPU than it saves,
    // measured at about three times the cost of drawing on the main thread alone.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // STRANDEL_LIVE_DRAWING=1 draws every frame afresh, without the scene's image caches: what the
    // caches must look the same as, and the cost they save.
    if (qEnvironmentVariableIntValue("STRANDEL_LIVE_DRAWING") == 1) setDrawCaches(false);

    SingleInstance instance;
    if (!instance.claim()) return 0; // the running string has been asked to come forward

    X11Desktop desktop;
    App strandel(desktop, desktop);
    QObject::connect(&instance, &SingleInstance::reopened, &strandel, &App::applicationShouldHandleReopen);
    UnixSignals signals_;
    QObject::connect(&signals_, &UnixSignals::quitRequested, &app, [] { QCoreApplication::quit(); });
    QObject::connect(&signals_, &UnixSignals::drawingSwitchRequested, &strandel, &App::switchDrawing);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &strandel, &App::applicationWillTerminate);

    strandel.applicationDidFinishLaunching();
    return app.exec();
}
