#include "scene/ornaments.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

void drawNail(QPainter& p, QPointF at)
{
    p.save();
    p.setPen(Qt::NoPen);
    // QPainter has no shadow: a radial fade one point right and two down stands in for the
    // 3-point blur.
    const QPointF s = at + QPointF(1, 2);
    QRadialGradient shadow(s, 5 + 3);
    shadow.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.45f));
    shadow.setColorAt(5.0 / 8.0, QColor::fromRgbF(0, 0, 0, 0.3f));
    shadow.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
    p.setBrush(shadow);
    p.drawEllipse(s, 8, 8);
    p.setBrush(QColor::fromRgbF(0.45f, 0.46f, 0.48f));
    p.drawEllipse(at, 5, 5);
    p.restore();

    p.save();
    QPainterPath clip;
    clip.addEllipse(at, 4.5, 4.5);
    p.setClipPath(clip);
    QRadialGradient dome(at, 5.5, at + QPointF(-1.5, -1.8));
    dome.setColorAt(0, QColor::fromRgbF(0.93f, 0.94f, 0.95f));
    dome.setColorAt(1, QColor::fromRgbF(0.5f, 0.51f, 0.54f));
    dome.setSpread(QGradient::PadSpread);
    p.fillRect(QRectF(at.x() - 5, at.y() - 5, 10, 10), dome);
    p.restore();
}
