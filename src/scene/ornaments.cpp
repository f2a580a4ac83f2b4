#include "scene/ornaments.h"

#include "scene/sprites.h"

#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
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

QHash<qint64, QImage>& sprites()
{
    static QHash<qint64, QImage> cache;
    return cache;
}

// The glows brought to their sizes: a few colours and sizes, each at most about 200 pixels
// square at twice the density.
SpriteSheet& glowSheet()
{
    static SpriteSheet sheet(8 << 20, glowPhases);
    return sheet;
}

// The sharp ornaments (stars, lamps), each at a few angles and sub-pixel places.
SpriteSheet& ornamentSheet()
{
    static SpriteSheet sheet(8 << 20, 4);
    return sheet;
}

// The clips of swinging cards at their steps of turn, landing on whole pixels. A swing meets
// many steps (a card hung swings in from far out, a hand flings it round), each about 4 kB at
// density 1: half a megabyte holds a breeze's, and a hard swing starts it again rather than
// keeping every step it passed.
SpriteSheet& clipSheet()
{
    static SpriteSheet sheet(512 << 10, 1);
    return sheet;
}

enum SpriteKind { glowSprite = 1, starSprite, diyaStringsSprite, diyaBowlSprite, nailSprite, clipSprite };

qint64 rgbKey(const Rgb& c)
{
    auto part = [](double v) { return qint64(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); };
    return part(c.r) << 48 | part(c.g) << 32 | part(c.b) << 16 | part(c.a);
}

SpriteSheet::Key glowKey(const Rgb& color, double radius)
{
    return {glowSprite, rgbKey(color), std::llround(radius * 4)};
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
    const qint64 key = rgbKey(color);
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
    const QImage& sprite = *it;
    p.save();
    p.setOpacity(std::min(alpha, 1.0));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Brought to its size once and copied at a whole pixel: a glow is soft, half a pixel of
    // place or a quarter point of radius (for flickering lamps) is not to be seen.
    const double r = drawCaches() ? std::round(radius * 4) / 4 : radius;
    glowSheet().draw(p, at, QRectF(-r, -r, 2 * r, 2 * r), glowKey(color, r), [&](QPainter& gp) {
        gp.setRenderHint(QPainter::SmoothPixmapTransform);
        gp.drawImage(QRectF(-r, -r, 2 * r, 2 * r), sprite);
    });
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

    // The star itself turns in steps of a hundredth of a radian (its tips move a twentieth of
    // a pixel), so that a swaying star is a few dozen images.
    const qint64 step = std::llround(sway * 100);
    const double turn = drawCaches() ? double(step) / 100 : sway;
    ornamentSheet().draw(p, c, QRectF(-13, -13, 27, 28), {starSprite, step, 0}, [turn](QPainter& sp) {
        const QPainterPath s = starPath(QPointF(0, 0), 11, 5, 0.45, turn);
        fillWithShadow(sp, s, Rgb{0.95, 0.76, 0.25}.color(), QPointF(0, 1.5), 2.5, 0.35);

        const QPointF from(-6, -8), to(6, 8);
        sp.save();
        // The gradient covers only the band between its two ends: beyond them (a tip of the
        // star reaches past the end) the plain fill shows. Qt would pad the end colours outwards.
        sp.setClipPath(s.intersected(gradientBand(from, to, 4 * 11)), Qt::IntersectClip);
        QLinearGradient g(from, to);
        g.setColorAt(0, Rgb{1, 0.95, 0.7}.color());
        g.setColorAt(1, Rgb{0.85, 0.6, 0.15}.color());
        sp.fillRect(s.boundingRect(), g);
        sp.restore();
    });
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
    // The strings and the bowl never change shape: they are images, the glow between them and
    // the flickering flame on top are drawn afresh.
    ornamentSheet().draw(p, at, QRectF(-7, -1, 14, 24), {diyaStringsSprite, 0, 0}, [](QPainter& sp) {
        sp.setPen(roundPen(Rgb{0.85, 0.62, 0.18, 0.9}.color(), 0.8));
        sp.drawLine(QPointF(0, 0), QPointF(-6, 22));
        sp.drawLine(QPointF(0, 0), QPointF(6, 22));
    });

    const double flicker = 1 + 0.12 * std::sin(13 * time + seed) + 0.08 * std::sin(23 * time + 3 * seed);
    glow(p, QPointF(x, g - 5), Rgb{1, 0.62, 0.15}, 30 * flicker, 0.38);

    ornamentSheet().draw(p, at, QRectF(-12, 17, 27, 16), {diyaBowlSprite, 0, 0}, [](QPainter& sp) {
        const double b = 22;
        QPainterPath bowl(QPointF(-10, b));
        bowl.quadTo(QPointF(0, b + 13), QPointF(10, b));
        bowl.lineTo(QPointF(13, b - 2.5));
        bowl.quadTo(QPointF(0, b + 1.5), QPointF(-10, b));
        fillWithShadow(sp, bowl, Rgb{0.72, 0.33, 0.16}.color(), QPointF(0, 2), 3, 0.4);
        sp.setPen(roundPen(Rgb{0.95, 0.75, 0.25}.color(), 1));
        sp.drawLine(QPointF(-6, b + 4), QPointF(6, b + 4));
    });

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

QRectF clipBounds()
{
    return QRectF(-6, -10, 12, 28);
}

void drawTurnedClip(QPainter& p, QPointF at, double degrees, qint64 step, const QString& clip)
{
    QTransform turn;
    turn.rotate(degrees);
    clipSheet().draw(p, at, turn.mapRect(clipBounds()), {clipSprite, step, qint64(qHash(clip))},
                     [&](QPainter& sp) {
                         sp.rotate(degrees);
                         drawClip(sp, clip);
                     });
}

void drawNail(QPainter& p, QPointF at)
{
    // Copied from an image: the dome's round clip, cut out of a frame's many-boxed clip, cost
    // more than a breeze frame's string.
    ornamentSheet().draw(p, at, QRectF(-8, -7, 18, 19), {nailSprite, 0, 0}, [](QPainter& np) {
        np.save();
        np.setPen(Qt::NoPen);
        // A radial fade one point right and two down stands in for the 3-point shadow blur.
        const QPointF s(1, 2);
        QRadialGradient shadow(s, 5 + 3);
        shadow.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.45f));
        shadow.setColorAt(5.0 / 8.0, QColor::fromRgbF(0, 0, 0, 0.3f));
        shadow.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
        np.setBrush(shadow);
        np.drawEllipse(s, 8, 8);
        np.setBrush(QColor::fromRgbF(0.45f, 0.46f, 0.48f));
        np.drawEllipse(QPointF(0, 0), 5, 5);
        np.restore();

        np.save();
        QPainterPath clip;
        clip.addEllipse(QPointF(0, 0), 4.5, 4.5);
        np.setClipPath(clip, Qt::IntersectClip);
        QRadialGradient dome(QPointF(0, 0), 5.5, QPointF(-1.5, -1.8));
        dome.setColorAt(0, QColor::fromRgbF(0.93f, 0.94f, 0.95f));
        dome.setColorAt(1, QColor::fromRgbF(0.5f, 0.51f, 0.54f));
        dome.setSpread(QGradient::PadSpread);
        np.fillRect(QRectF(-5, -5, 10, 10), dome);
        np.restore();
    });
}
