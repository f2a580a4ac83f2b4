// A small window that starts a drag of the files or links it was given, as a file manager or a
// browser would, when a button is pressed on it. The end-to-end tests move the pointer from it
// onto the string with xdotool.
//
//   drag_source [--rect x,y,w,h] [--image FILE] PATH_OR_URL...
//
// Paths become file URLs, anything with a scheme stays as it is; all of them travel as
// text/uri-list. --image offers that file's bytes as image/png instead, with no URL.
// Prints "ready winid=0x..." once shown, "drag" when the drag starts and "done action=N" (the
// Qt::DropAction the target answered, 0 when it refused) when it ends.

#include <QApplication>
#include <QCommandLineParser>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class Source : public QWidget
{
public:
    Source(QList<QUrl> urls, QByteArray png) : urls_(std::move(urls)), png_(std::move(png))
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setWindowTitle("strandel-drag-source");
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(200, 60, 60)); }

    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton) return;
        auto* offered = new QMimeData;
        if (!urls_.isEmpty()) offered->setUrls(urls_);
        if (!png_.isEmpty()) offered->setData("image/png", png_);
        auto* drag = new QDrag(this);
        drag->setMimeData(offered);
        std::printf("drag\n");
        std::fflush(stdout);
        const Qt::DropAction action =
            drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        std::printf("done action=%d\n", int(action));
        std::fflush(stdout);
    }

private:
    QList<QUrl> urls_;
    QByteArray png_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument("items", "files or URLs to drag");
    const QCommandLineOption rectOpt("rect", "window geometry", "x,y,w,h", "40,760,120,80");
    const QCommandLineOption imageOpt("image", "offer this file's bytes as image/png", "file");
    parser.addOption(rectOpt);
    parser.addOption(imageOpt);
    parser.process(app);

    QList<QUrl> urls;
    const QStringList items = parser.positionalArguments();
    for (const QString& item : items) {
        const QUrl url(item);
        urls.append(url.scheme().isEmpty() ? QUrl::fromLocalFile(QFileInfo(item).absoluteFilePath()) : url);
    }
    QByteArray png;
    if (parser.isSet(imageOpt)) {
        QFile f(parser.value(imageOpt));
        if (f.open(QIODevice::ReadOnly)) png = f.readAll();
    }
    if (urls.isEmpty() && png.isEmpty()) parser.showHelp(2);

    const QStringList r = parser.value(rectOpt).split(',');
    if (r.size() != 4) parser.showHelp(2);
    Source source(urls, png);
    source.setGeometry(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt());
    source.show();
    std::printf("ready winid=0x%llx\n", static_cast<unsigned long long>(source.winId()));
    std::fflush(stdout);
    return app.exec();
}
