#include "scene/ornaments.h"

#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace {

// Every stroke of the string's drawing has round ends and corners, like the string itself.
QPen roundPen(const QColor& color, double width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The strip a linear gradient from `from` to `to` covers when it does not extend past its
// ends: between the two lines across the axis at either end, `reach` to each side of it.
QPainterPath gradientBand(QPointF from, QPointF to, double reach)
{
    const QPointF axis = to - from;
    const double length = std::hypot(axis.x(), axis.y());
    if (length <= 0) return {};
    const QPointF across = QPointF(-axis.y(), axis.x()) * (reach / length);
    QPainterPath band;
    band.addPolygon(QPolygonF({from + across, to + across, to - across, from - across}));
    band.closeSubpath();
    return band;
}

QHash<QString, QImage>& sprites()
{
    static QHash<QString, QImage> cache;
    return cache;
}

// QPainter has no shadows; a copy of the shape, offset and in the shadow's colour, spread a
// little in a few directions, reads as the soft shadow of a small ornament.
void fillWithShadow(QPainter& p, const QPainterPath& shape, const QBrush& fill, QPointF offset, double blur,
                    double shadowAlpha)
{
    p.save();
    p.setPen(Qt::NoPen);
    const double r = blur / 3;
    const QPointF spread[] = {{0, 0}, {r, 0}, {-r, 0}, {0, r}, {0, -r}};
    for (QPointF s : spread) {
        p.setBrush(QColor::fromRgbF(0, 0, 0, float(shadowAlpha / 3)));
        p.drawPath(shape.translated(offset + s));
    }
    p.setBrush(fill);
    p.drawPath(shape);
    p.restore();
}

} // namespace

void glow(QPainter& p, QPointF at, const Rgb& color, double radius, double alpha)
{
    if (alpha <= 0.01) return;
    const QString key = QStringLiteral("%1 %2 %3 %4").arg(color.r).arg(color.g).arg(color.b).arg(color.a);
    auto it = sprites().find(key);
    if (it == sprites().end()) {
        QImage sprite(96, 96, QImage::Format_ARGB32_Premultiplied);
        if (sprite.isNull()) return;
        sprite.fill(Qt::transparent);
        QPainter sp(&sprite);
        QRadialGradient g(QPointF(48, 48), 48);
        g.setColorAt(0, color.color());
        g.setColorAt(1, color.withAlpha(0));
        sp.fillRect(sprite.rect(), g);
        sp.end();
        it = sprites().insert(key, sprite);
    }
    p.save();
    p.setOpacity(std::min(alpha, 1.0));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(at.x() - radius, at.y() - radius, 2 * radius, 2 * radius), *it);
    p.restore();
}

int glowSpriteCount()
{
    return int(sprites().size());
}

QPainterPath starPath(QPointF centre, double radius, int points, double inner, double angle)
{
    QPainterPath path;
    const double start = angle - std::numbers::pi / 2;
    for (int i = 0; i < 2 * points; ++i) {
        const double a = start + i * std::numbers::pi / points;
        const double d = i % 2 == 0 ? radius : radius * inner;
        const QPointF v(centre.x() + d * std::cos(a), centre.y() + d * std::sin(a));
        if (i == 0)
            path.moveTo(v);
        else
            path.lineTo(v);
    }
    path.closeSubpath();
    return path;
}

void drawStar(QPainter& p, QPointF at, double time, double seed, double night)
{
    const double sway = 0.12 * std::sin(0.9 * time + seed);
    const QPointF c(at.x() + 24 * std::sin(sway), at.y() + 24 * std::cos(sway));
    p.save();
    p.setPen(roundPen(Rgb{0.85, 0.7, 0.3, 0.8}.color(), 0.7));
    p.drawLine(at, c);
    p.restore();

    glow(p, c, Rgb{1, 0.85, 0.4}, 26, 0.12 + 0.3 * night);

    const QPainterPath s = starPath(c, 11, 5, 0.45, sway);
    fillWithShadow(p, s, Rgb{0.95, 0.76, 0.25}.color(), QPointF(0, 1.5), 2.5, 0.35);

    const QPointF from = c + QPointF(-6, -8), to = c + QPointF(6, 8);
    p.save();
    // The gradient covers only the band between its two ends: beyond them (a tip of the star
    // reaches past the end) the plain fill shows. Qt would pad the end colours outwards.
    p.setClipPath(s.intersected(gradientBand(from, to, 4 * 11)), Qt::IntersectClip);
    QLinearGradient g(from, to);
    g.setColorAt(0, Rgb{1, 0.95, 0.7}.color());
    g.setColorAt(1, Rgb{0.85, 0.6, 0.15}.color());
    p.fillRect(s.boundingRect(), g);
    p.restore();
}

QPointF diyaFlameTip(QPointF at, double time, double seed)
{
    const double g = at.y() + 22;
    const double flicker = 1 + 0.12 * std::sin(13 * time + seed) + 0.08 * std::sin(23 * time + 3 * seed);
    return {at.x() + 11 + 0.8 * std::sin(9 * time + seed), g - 3 - 11 * flicker};
}

void drawDiya(QPainter& p, QPointF at, double time, double seed)
{
    const double x = at.x(), g = at.y() + 22;
    p.save();
    p.setPen(roundPen(Rgb{0.85, 0.62, 0.18, 0.9}.color(), 0.8));
    p.drawLine(at, QPointF(x - 6, g));
    p.drawLine(at, QPointF(x + 6, g));
    p.restore();

    const double flicker = 1 + 0.12 * std::sin(13 * time + seed) + 0.08 * std::sin(23 * time + 3 * seed);
    glow(p, QPointF(x, g - 5), Rgb{1, 0.62, 0.15}, 30 * flicker, 0.38);

    QPainterPath bowl(QPointF(x - 10, g));
    bowl.quadTo(QPointF(x, g + 13), QPointF(x + 10, g));
    bowl.lineTo(QPointF(x + 13, g - 2.5));
    bowl.quadTo(QPointF(x, g + 1.5), QPointF(x - 10, g));
    fillWithShadow(p, bowl, Rgb{0.72, 0.33, 0.16}.color(), QPointF(0, 2), 3, 0.4);

    p.save();
    p.setPen(roundPen(Rgb{0.95, 0.75, 0.25}.color(), 1));
    p.drawLine(QPointF(x - 6, g + 4), QPointF(x + 6, g + 4));
    p.restore();

    const QPointF tip = diyaFlameTip(at, time, seed);
    QPainterPath flame(QPointF(x + 8.5, g - 2.5));
    flame.quadTo(QPointF(x + 6, g - 9), tip);
    flame.quadTo(QPointF(x + 15, g - 9), QPointF(x + 13, g - 2.5));
    flame.closeSubpath();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Rgb{1, 0.72, 0.18}.color());
    p.drawPath(flame);
    const QPointF core(x + 10.8, g - 4);
    p.translate(core);
    p.scale(0.45, 0.5);
    p.translate(-core);
    p.setBrush(Rgb{1, 0.97, 0.8}.color());
    p.drawPath(flame);
    p.restore();
}

void drawSparkle(QPainter& p, QPointF at, double size, double alpha)
{
    glow(p, at, Rgb{1, 0.9, 0.5}, 2.6 * size, 0.5 * alpha);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Rgb{1, 0.97, 0.82, alpha}.color());
    p.drawPath(starPath(at, size, 4, 0.25, 0));
    p.restore();
}

void drawClip(QPainter& p, const QString& clip)
{
    const ClipColor& c = clipColor(clip);
    QPainterPath body;
    body.addRoundedRect(QRectF(-4.5, -9, 9, 25), 2.5, 2.5);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0, 0, 0, 0.22f));
    p.drawPath(body.translated(0.6, 1.6));
    p.setBrush(c.face.color());
    p.setPen(roundPen(c.edge.color(), 0.8));
    p.drawPath(body);
    p.setPen(roundPen(c.edge.color(), 0.6));
    p.drawLine(QPointF(0, -8), QPointF(0, 15));
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(-5.5, 1, 11, 2.4), Rgb{0.74, 0.75, 0.77}.color());
    p.fillRect(QRectF(-3.5, -8, 1.4, 22), Rgb{1, 1, 1, 0.25}.color());
    p.restore();
}

void drawNail(QPainter& p, QPointF at)
{
    p.save();
    p.setPen(Qt::NoPen);
    // A radial fade one point right and two down stands in for the 3-point shadow blur.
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
    p.setClipPath(clip, Qt::IntersectClip);
    QRadialGradient dome(at, 5.5, at + QPointF(-1.5, -1.8));
    dome.setColorAt(0, QColor::fromRgbF(0.93f, 0.94f, 0.95f));
    dome.setColorAt(1, QColor::fromRgbF(0.5f, 0.51f, 0.54f));
    dome.setSpread(QGradient::PadSpread);
    p.fillRect(QRectF(at.x() - 5, at.y() - 5, 10, 10), dome);
    p.restore();
}
