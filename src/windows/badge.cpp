#include "windows/badge.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// The corner radius and the symbol's size, as fractions of the badge's side.
constexpr double cornerRadius = 0.26;
constexpr double symbolSize = 0.52;

} // namespace

Badge::Badge(Symbol icon, const QColor& color, int size, QWidget* parent)
    : QWidget(parent), icon_(icon), color_(color), size_(size)
{
    setFixedSize(size, size);
}

void Badge::paint(QPainter& painter, const QRectF& box, Symbol icon, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double r = cornerRadius * box.width();
    QPainterPath square;
    square.addRoundedRect(box, r, r);
    // Lighter at the top, the pane's own colour at the bottom: the badge reads as lit from above.
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, color.lighter(125));
    fill.setColorAt(1, color);
    painter.fillPath(square, fill);
    const double side = symbolSize * box.width();
    const QRectF symbolBox(box.center() - QPointF(side, side) / 2, QSizeF(side, side));
    paintSymbol(painter, icon, symbolBox, Qt::white);
    painter.restore();
}

QIcon Badge::asIcon(Symbol icon, const QColor& color, int size)
{
    QIcon out;
    for (qreal dpr : {1.0, 2.0}) {
        QPixmap pixmap(QSize(size, size) * dpr);
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(painter, QRectF(0, 0, size, size), icon, color);
        painter.end();
        out.addPixmap(pixmap);
    }
    return out;
}

void Badge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(0, 0, size_, size_), icon_, color_);
}
