/*
 * Paints the airborne particles and the snow lying on the string, and works out the region they
 * cover. Painting and measuring both go through particleAlpha, so a fully faded particle takes no
 * room in the region. Snow is walked segment by segment with the same threshold and raised line in
 * both, so a change to one needs the other.
 */
#include "scene/particle_drawing.h"

#include "scene/ornaments.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

constexpr Rgb snowWhite{0.97, 0.98, 1, 0.95};
// Snow thinner than this, over a segment's two ends together, is not drawn.
constexpr double visibleSnow = 0.5;

// The two fades multiply: 0.6 s of life left and 70 points above the bottom give 0.5 × 0.5 = 0.25.
double fade(const Particle& q, double height)
{
    const double above = (height - q.p.y()) / 140;
    const double g = above >= 0 ? std::min(above, 1.0) : 0;
    return std::min((q.life - q.age) / 1.2, 1.0) * g;
}

} // namespace

double particleAlpha(const Particle& q, double height)
{
    const double f = fade(q, height);
    switch (q.kind) {
    case Kind::confetti:
        return f;
    case Kind::snow:
        return 0.9 * f;
    case Kind::puff:
        return std::min(2 * q.age, 1.0) * f * 0.34;
    }
    return 0;
}

void drawParticles(QPainter& p, const std::vector<Particle>& particles, double height)
{
    p.save();
    p.setPen(Qt::NoPen);
    for (const Particle& q : particles) {
        const double a = particleAlpha(q, height);
        switch (q.kind) {
        // The floor of 0.15 keeps an edge-on strip from vanishing: at size 1 its width runs
        // between 3.5 and 0.525.
        case Kind::confetti: {
            // A strip that seems to turn about its long axis as it spins.
            const double w = 3.5 * q.size * std::max(std::abs(std::cos(1.7 * q.rot)), 0.15);
            p.save();
            p.translate(q.p);
            p.rotate(q.rot * 180 / M_PI);
            p.fillRect(QRectF(-w / 2, -4 * q.size, w, 8 * q.size), q.color.withAlpha(a));
            p.restore();
            break;
        }
        case Kind::snow:
            p.setBrush(QColor::fromRgbF(1, 1, 1, float(a)));
            p.drawEllipse(q.p, q.size, q.size);
            break;
        case Kind::puff:
            // The fade is passed as opacity, since glow caches a sprite per colour, alpha
            // included.
            glow(p, q.p, q.color, 2.6 * q.size, a);
            break;
        }
    }
    p.restore();
}

void drawSettledSnow(QPainter& p, const Rope::Points& pts, const std::array<double, Rope::n>& snow,
                     double thickness)
{
    const double h = thickness;
    p.save();
    QPen pen(snowWhite.color());
    pen.setCapStyle(Qt::RoundCap);
    for (size_t i = 0; i + 1 < size_t(Rope::n); ++i) {
        const double d0 = snow[i], d1 = snow[i + 1];
        if (d0 + d1 <= visibleSnow) continue;
        pen.setWidthF(std::max(d0, d1));
        p.setPen(pen);
        // Raised by half the thickness plus half the depth, snow rests on the string's top:
        // thickness 4 and depth 6 cover 2 to 8 points above its middle.
        p.drawLine(QPointF(pts[i].x(), pts[i].y() - (h / 2 + d0 / 2)),
                   QPointF(pts[i + 1].x(), pts[i + 1].y() - (h / 2 + d1 / 2)));
    }
    p.restore();
}

QRegion particleRegion(const std::vector<Particle>& particles, const Rope::Points& pts,
                       const std::array<double, Rope::n>& snow, double thickness, double height)
{
    QRegion r;
    for (const Particle& q : particles) {
        if (particleAlpha(q, height) <= 0) continue;
        const double e = drawnReach(q);
        r += QRectF(q.p.x() - e, q.p.y() - e, 2 * e, 2 * e).toAlignedRect();
    }
    for (size_t i = 0; i + 1 < size_t(Rope::n); ++i) {
        const double d0 = snow[i], d1 = snow[i + 1];
        if (d0 + d1 <= visibleSnow) continue;
        const double w = std::max(d0, d1);
        const QPointF a(pts[i].x(), pts[i].y() - (thickness / 2 + d0 / 2));
        const QPointF b(pts[i + 1].x(), pts[i + 1].y() - (thickness / 2 + d1 / 2));
        // A segment may rise or fall, so the box is normalized before growing by half the pen's
        // width for the round caps.
        r += QRectF(a, b).normalized().adjusted(-w / 2, -w / 2, w / 2, w / 2).toAlignedRect();
    }
    return r;
}
