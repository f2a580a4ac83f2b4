// A window like the string window, driven from the command line and stdin, reporting what the
// desktop services answer. The end-to-end tests use it to check the X11 services under a real
// window manager without the rest of the program.
//
//   platform_probe [--mode string|normal] [--label TITLE] [--rect x,y,w,h] [--shape x,y,w,h]...
//                  [--fill #rrggbb] [--in-front] [--companion] [--report ms] [--area x,y,w,h] [--sway]
//                  [--point x,y] [--no-idle] [--exit-after ms]
//
// (Not --geometry or --title: Qt's X11 platform takes those from the command line itself.)
//
// stdout, one line each:
//   ready winid=0x... [companion=0x...]
//   status winid=0x... idle=S|- topmost=0x... covered=0|1 compositor=0|1 front=0|1 visible=0|1
//          pointer=X,Y mods=shift+ctrl+alt+meta|none pointer_round_trips=N stack_round_trips=N
//          input_events=0|1 stack_events=0|1
//   press X Y BUTTON          (global position of a press the window received)
// stdin commands: "front 0|1", "shape x,y,w,h[;x,y,w,h...]" (no rectangles: nothing takes input),
// "hide", "show", "quit".

#include "platform/x11_desktop.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMouseEvent>
#include <QPainter>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

// Takes four comma-separated whole numbers, with spaces around each allowed: "0, 24,1440,400"
// gives x 0, y 24, width 1440, height 400. A missing, extra or non-numeric part gives nullopt, so
// callers can tell bad text from a rectangle. The size isn't checked, so a zero or negative width
// passes.
std::optional<QRect> parseRect(const QString& text)
{
    const QStringList parts = text.split(',');
    if (parts.size() != 4) return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) return std::nullopt;
    }
    return QRect(v[0], v[1], v[2], v[3]);
}

// Unites the rectangles between semicolons; one bad rectangle rejects the whole text. Empty parts
// are skipped, so empty text is valid and gives an empty region, which is how a bare "shape"
// command asks for no input at all.
std::optional<QRegion> parseRegion(const QString& text)
{
    QRegion region;
    for (const QString& part : text.split(';', Qt::SkipEmptyParts)) {
        auto rect = parseRect(part);
        if (!rect) return std::nullopt;
        region += *rect;
    }
    return region;
}

// Flushes after each line because stdout is buffered in blocks when it goes to a pipe, and a test
// waiting for "ready" or "ok" would otherwise not see it in time.
void say(const QString& line)
{
    std::fputs(qPrintable(line + '\n'), stdout);
    std::fflush(stdout);
}

QString hex(quintptr id)
{
    return "0x" + QString::number(id, 16);
}

// The names come in a fixed order, so Ctrl and Shift held together always read "shift+ctrl".
// "none" keeps the status field from being empty.
QString modifierNames(Qt::KeyboardModifiers mods)
{
    QStringList names;
    if (mods & Qt::ShiftModifier) names << "shift";
    if (mods & Qt::ControlModifier) names << "ctrl";
    if (mods & Qt::AltModifier) names << "alt";
    if (mods & Qt::MetaModifier) names << "meta";
    return names.isEmpty() ? QString("none") : names.join('+');
}

// Qt's enum values can't be cast to X numbers: Qt::RightButton is 2 and Qt::MiddleButton is 4,
// where X has 3 and 2. Other buttons are reported as 0.
int xButton(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton:
        return 1;
    case Qt::MiddleButton:
        return 2;
    case Qt::RightButton:
        return 3;
    default:
        return 0;
    }
}

/// Transparent except for the shape, which it fills, so a screenshot shows where input goes.
class ProbeWindow : public QWidget
{
public:
    ProbeWindow(bool stringMode, QColor fill) : stringMode_(stringMode), fill_(fill)
    {
        if (stringMode_) {
            setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::WindowStaysOnBottomHint);
            // Translucency has to be chosen before the native window is created, which happens at
            // the first show().
            setAttribute(Qt::WA_TranslucentBackground);
            setAttribute(Qt::WA_ShowWithoutActivating);
        }
    }

    // Changes only what is painted. The area that takes input is set apart, through
    // X11Desktop::setInputShape, so a caller must give both the same region for the picture to
    // match. A normal window keeps the shape but paints its whole area.
    void setShape(const QRegion& shape)
    {
        shape_ = shape;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (!stringMode_) {
            p.fillRect(rect(), fill_);
            return;
        }
        // Source mode replaces pixels, alpha included. In the default mode, painting with a
        // transparent colour would leave the pixels beneath as they were.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(rect(), Qt::transparent);
        for (const QRect& r : shape_)
            p.fillRect(r, fill_);
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        const QPoint g = e->globalPosition().toPoint();
        say(QString("press %1 %2 %3").arg(g.x()).arg(g.y()).arg(xButton(e->button())));
    }

private:
    bool stringMode_;
    QColor fill_;
    QRegion shape_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The probe has to outlive its visible windows: after "hide" it goes on reporting visible=0
    // and can still take "show".
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption modeOpt("mode", "string (desktop-level, translucent) or normal", "mode",
                                     "string");
    const QCommandLineOption titleOpt("label", "window title", "title", "strandel-probe");
    const QCommandLineOption geometryOpt("rect", "window geometry x,y,w,h", "rect", "0,24,1440,400");
    const QCommandLineOption shapeOpt("shape", "input shape rectangle x,y,w,h (repeatable)", "rect");
    const QCommandLineOption fillOpt("fill", "colour of the shape (or the whole normal window)", "colour",
                                     "#e0a030");
    const QCommandLineOption frontOpt("in-front", "start in front of all windows");
    const QCommandLineOption companionOpt("companion", "also open an ordinary window of this program");
    const QCommandLineOption reportOpt("report", "status line period in ms (0: none)", "ms", "200");
    const QCommandLineOption areaOpt("area", "area for isCovered, window coordinates", "rect");
    const QCommandLineOption swayOpt("sway",
                                     "move the area a pixel to and fro at each report, as swaying cards do");
    const QCommandLineOption pointOpt("point", "global point for topmostWindowAt (default: pointer)", "x,y");
    const QCommandLineOption exitOpt("exit-after", "quit after this many ms", "ms");
    const QCommandLineOption noIdleOpt("no-idle",
                                       "do not ask the idle time (its query refreshes the pointer)");
    parser.addOptions({modeOpt, titleOpt, geometryOpt, shapeOpt, fillOpt, frontOpt, companionOpt, reportOpt,
                       areaOpt, swayOpt, pointOpt, exitOpt, noIdleOpt});
    parser.process(app);

    // Any value other than "normal" selects string mode.
    const bool stringMode = parser.value(modeOpt) != "normal";
    const auto geometry = parseRect(parser.value(geometryOpt));
    if (!geometry) {
        std::fputs("bad --rect\n", stderr);
        return 2;
    }
    // Repeated --shape options add up to one region; with none given it stays empty.
    QRegion shape;
    for (const QString& r : parser.values(shapeOpt)) {
        auto rect = parseRect(r);
        if (!rect) {
            std::fputs("bad --shape\n", stderr);
            return 2;
        }
        shape += *rect;
    }
    std::optional<QPoint> point;
    if (parser.isSet(pointOpt)) {
        const QStringList xy = parser.value(pointOpt).split(',');
        if (xy.size() != 2) {
            std::fputs("bad --point\n", stderr);
            return 2;
        }
        point = QPoint(xy[0].toInt(), xy[1].toInt());
    }
    // Window coordinates, so the default starts at 0,0 whatever the window's position: --rect
    // 0,24,1440,400 gives the area 0,0,1440,400. An --area that can't be parsed becomes an empty
    // rectangle instead of ending the program.
    const QRect area = parser.isSet(areaOpt) ? parseRect(parser.value(areaOpt)).value_or(QRect())
                                             : QRect(QPoint(0, 0), geometry->size());

    // Declared before the windows, the timer and the notifier, so it is destroyed after them; the
    // callbacks below use it by reference.
    X11Desktop desktop;
    ProbeWindow window(stringMode, QColor(parser.value(fillOpt)));
    window.setWindowTitle(parser.value(titleOpt));
    window.setGeometry(*geometry);
    window.setShape(shape);
    window.show();

    bool front = false;
    // windowHandle() is null until the native window exists, so this must follow show(). The
    // widget owns the handle.
    QWindow* handle = window.windowHandle();
    if (stringMode) {
        desktop.makeDesktopWindow(handle);
        desktop.setInputShape(handle, shape);
        if (parser.isSet(frontOpt)) {
            front = true;
            desktop.setInFront(handle, true);
        }
    }

    std::unique_ptr<ProbeWindow> companion;
    if (parser.isSet(companionOpt)) {
        companion = std::make_unique<ProbeWindow>(false, QColor("#808080"));
        companion->setWindowTitle(parser.value(titleOpt) + "-companion");
        // Placed inside the probe window's own area so that the two overlap: with the default
        // --rect it opens at 100,84, being 0+100 and 24+60.
        companion->setGeometry(geometry->x() + 100, geometry->y() + 60, 300, 200);
        companion->show();
    }
    QString ready = "ready winid=" + hex(handle->winId());
    if (companion) ready += " companion=" + hex(companion->winId());
    say(ready);

    const bool askIdle = !parser.isSet(noIdleOpt);
    QTimer report;
    const int period = parser.value(reportOpt).toInt();
    QObject::connect(&report, &QTimer::timeout, [&] {
        // Asked in the order of the program's frame (modifier keys, then the pointer), and all
        // before the round trips are counted.
        const Qt::KeyboardModifiers mods = desktop.modifiers();
        const QPoint pointer = desktop.pointerPos();
        const QString idle = askIdle ? QString::number(desktop.secondsSinceInput(), 'f', 3) : QString("-");
        // Without --point, the window looked up is the one under the pointer position just read,
        // so both fields of a status line speak of the same spot.
        const quintptr topmost = desktop.topmostWindowAt(point.value_or(pointer));
        static int reports = 0;
        // Successive reports shift the area by -1, 0, 1, then -1 again. The area therefore differs
        // from the previous report's each time, and an answer remembered for an identical area
        // wouldn't fit.
        const int sway = parser.isSet(swayOpt) ? reports++ % 3 - 1 : 0;
        const bool covered = desktop.isCovered(handle, area.translated(sway, 0));
        const bool compositor = desktop.hasCompositor();
        // Each of the two templates is filled before they are joined, so the second can number its
        // places from %1 again. "front" is the probe's own record of the last request, not
        // something read back from the desktop.
        say(QString("status winid=%1 idle=%2 topmost=%3 covered=%4 compositor=%5 front=%6 visible=%7")
                .arg(hex(handle->winId()), idle, hex(topmost))
                .arg(covered ? 1 : 0)
                .arg(compositor ? 1 : 0)
                .arg(front ? 1 : 0)
                .arg(window.isVisible() ? 1 : 0) +
            QString(" pointer=%1,%2 mods=%3 pointer_round_trips=%4 stack_round_trips=%5 input_events=%6 "
                    "stack_events=%7")
                .arg(pointer.x())
                .arg(pointer.y())
                .arg(modifierNames(mods))
                .arg(desktop.pointerRoundTrips())
                .arg(desktop.stackRoundTrips())
                .arg(desktop.inputEvents() ? 1 : 0)
                .arg(desktop.stackEvents() ? 1 : 0));
    });
    // Zero, or text that isn't a number, leaves the timer stopped and no status lines appear. The
    // first one comes a full period after the start.
    if (period > 0) report.start(period);

    // Lets the event loop wait for commands along with window events, so reading stdin never holds
    // up painting or reports.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (n <= 0) {
            // At end of file the descriptor stays readable, so the notifier would fire without
            // pause if left enabled.
            input.setEnabled(false); // stdin closed: keep running until killed
            return;
        }
        // Reads don't follow line ends, so the unfinished tail is kept for the next one:
        // "hide\nsh" runs "hide" and holds "sh" until "ow\n" arrives.
        static QByteArray pending;
        pending.append(buffer, static_cast<qsizetype>(n));
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            const QString command = line.section(' ', 0, 0);
            const QString argument = line.section(' ', 1);
            if (command == "front") {
                front = argument.trimmed() == "1";
                desktop.setInFront(handle, front);
            } else if (command == "shape") {
                auto region = parseRegion(argument);
                if (!region) {
                    // The current shape stays as it is, and the lines already waiting are still
                    // carried out.
                    say("error bad shape");
                    continue;
                }
                window.setShape(*region);
                desktop.setInputShape(handle, *region);
            } else if (command == "hide") {
                window.hide();
            } else if (command == "show") {
                window.show();
            } else if (command == "quit") {
                // Only asks the event loop to end, so "ok quit" is still printed below.
                QApplication::quit();
            } else if (!command.isEmpty()) {
                say("error unknown command " + command);
                continue;
            }
            // Printed after the command's calls have returned. An error skips it, so each line
            // gets one answer; a blank line gets a bare "ok".
            say("ok " + line);
        }
    });

    if (parser.isSet(exitOpt)) QTimer::singleShot(parser.value(exitOpt).toInt(), &app, &QApplication::quit);
    return app.exec();
}
