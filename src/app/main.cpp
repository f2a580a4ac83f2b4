#include "app/app.h"
#include "app/single_instance.h"
#include "app/unix_signals.h"
#include "cards/fonts.h"
#include "platform/heap.h"
#include "platform/start_trace.h"
#include "platform/x11_desktop.h"
#include "scene/sprites.h"
#include "store/library.h"
#include "string/view/string_view.h"

#include <QApplication>
#include <QFileInfo>
#include <QThreadPool>
#include <QUrl>

namespace {

/// The files named on the command line ("Open With" in a file manager passes paths, some
/// launchers file: URLs), as absolute paths; Qt's own options are gone from the list by now.
QStringList filesToOpen(const QStringList& arguments)
{
    QStringList files;
    bool options = true;
    for (const QString& arg : arguments.mid(1)) {
        if (options && arg == QStringLiteral("--")) {
            options = false;
            continue;
        }
        if (options && arg.startsWith(u'-')) continue; // none of its own yet
        const QUrl url(arg);
        const QString path = url.isLocalFile() ? url.toLocalFile() : arg;
        if (!path.isEmpty()) files.append(QFileInfo(path).absoluteFilePath());
    }
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    // The string window relies on X11 window levels and input shapes; under Wayland the
    // program runs through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    Heap::configure();
    StartTrace::mark(QStringLiteral("main"));

    QApplication app(argc, argv);
    StartTrace::mark(QStringLiteral("application made (display open)"));
    QApplication::setApplicationName(QStringLiteral("Strandel"));
    QApplication::setOrganizationName(QStringLiteral("Strandel"));
    QApplication::setApplicationVersion(QStringLiteral(STRANDEL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(STRANDEL_APP_ID));
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's raster engine hands large fills and image draws to the global thread pool. For a
    // frame of this size the hand-over (wake-ups, semaphores) costs more CPU than it saves,
    // measured at about three times the cost of drawing on the main thread alone.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // STRANDEL_LIVE_DRAWING=1 draws every frame afresh, without the scene's image caches: what the
    // caches must look the same as, and the cost they save.
    if (qEnvironmentVariableIntValue("STRANDEL_LIVE_DRAWING") == 1) setDrawCaches(false);

    // Started with files, the program hangs them; without, a second start brings the running
    // one forward (it opens Settings).
    const QStringList files = filesToOpen(QCoreApplication::arguments());
    SingleInstance instance;
    InstanceMessage message;
    if (!files.isEmpty()) message = InstanceMessage{InstanceMessage::Kind::open, files};
    if (!instance.claim(message)) return instance.handedOver() ? 0 : 1;
    StartTrace::mark(QStringLiteral("single instance claimed"));
    // Only the one instance reads the records (reading tidies the library folder). Their
    // pictures are decoded on worker threads from here on, while the fonts, the desktop services
    // and the window are made.
    std::unique_ptr<PhotoDecoding> decoding = StringView::startDecoding(Library::load());
    StartTrace::mark(QStringLiteral("records read, decoding started"));
    registerFonts(); // before anything measures text
    StartTrace::mark(QStringLiteral("fonts registered"));

    X11Desktop desktop;
    StartTrace::mark(QStringLiteral("desktop services ready"));
    App strandel(desktop, desktop);
    QObject::connect(&instance, &SingleInstance::reopened, &strandel, &App::applicationShouldHandleReopen);
    QObject::connect(&instance, &SingleInstance::filesOpened, &strandel, &App::openFiles);
    UnixSignals signals_;
    QObject::connect(&signals_, &UnixSignals::quitRequested, &app, [] { QCoreApplication::quit(); });
    QObject::connect(&signals_, &UnixSignals::drawingSwitchRequested, &strandel, &App::switchDrawing);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &strandel, &App::applicationWillTerminate);

    strandel.applicationDidFinishLaunching(std::move(decoding));
    if (!files.isEmpty()) strandel.openFiles(files);
    return app.exec();
}
