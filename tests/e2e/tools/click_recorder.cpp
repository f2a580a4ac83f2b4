// A desktop-type window filling the screen, as a file manager's icon layer would, that appends
// every button press it receives to a file as "x y button" (global position, X button number).
// The end-to-end tests put it under the string window to prove that clicks on transparent
// pixels fall through to the desktop.
//
//   click_recorder FILE [--color #rrggbb]
//
// Prints "ready winid=0x..." once shown, and each press as "press x y button".

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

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

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
}

class Recorder : public QWidget
{
public:
    Recorder(const QString& path, QColor color) : file_(path), color_(color)
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setWindowTitle("strandel-click-recorder");
    }

    bool open() { return file_.open(QIODevice::Append | QIODevice::Text); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

    void mousePressEvent(QMouseEvent* e) override
    {
        const QPoint g = e->globalPosition().toPoint();
        const QByteArray line = QByteArray::number(g.x()) + ' ' + QByteArray::number(g.y()) + ' ' +
                                QByteArray::number(xButton(e->button()));
        file_.write(line + '\n');
        file_.flush();
        std::printf("press %s\n", line.constData());
        std::fflush(stdout);
    }

private:
    QFile file_;
    QColor color_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument("file", "where presses are appended");
    const QCommandLineOption colorOpt("color", "background colour", "colour", "#2e5a3c");
    parser.addOption(colorOpt);
    parser.process(app);
    if (parser.positionalArguments().size() != 1) parser.showHelp(2);

    Recorder recorder(parser.positionalArguments().first(), QColor(parser.value(colorOpt)));
    if (!recorder.open()) {
        std::fputs("cannot open the output file\n", stderr);
        return 1;
    }
    recorder.setGeometry(QGuiApplication::primaryScreen()->geometry());
    recorder.winId(); // the native window exists from here on

    // The window type must be in place before the window manager takes the window.
    if (auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t* c = x11->connection();
        const xcb_atom_t type = atom(c, "_NET_WM_WINDOW_TYPE");
        const xcb_atom_t desktop = atom(c, "_NET_WM_WINDOW_TYPE_DESKTOP");
        const auto id = static_cast<xcb_window_t>(recorder.winId());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, type, XCB_ATOM_ATOM, 32, 1, &desktop);
        xcb_flush(c);
    }
    recorder.show();
    std::printf("ready winid=0x%llx\n", static_cast<unsigned long long>(recorder.winId()));
    std::fflush(stdout);
    return app.exec();
}
