#include "string/rope.h"

#include "string/geometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double damping = 0.985;     // share of last step's velocity kept
constexpr double gravity = 1400;      // points/s²
constexpr double cardGravity = 900;   // extra pull per unit of card load
constexpr double snowGravity = 30;    // extra pull per unit of snow resting on a point
constexpr double brushRadius = 36;    // the pointer pushes points this close
constexpr double brushShare = 0.22;   // ... by this share of its own movement
constexpr double brushMaxSpeed = 250; // a faster jump (pointer entering from afar) brushes nothing

} // namespace

void Rope::layoutStraight()
{
    // Each point lies on the straight line between the nearest nails on either side.
    for (int b = 0; b < n; ++b) {
        auto after = pins.lower_bound(b); // smallest nail index >= b
        if (after != pins.end() && after->first == b) {
            pts[b] = after->second;
            continue;
        }
        auto before = std::prev(after); // largest nail index < b (0 is always a nail)
        const double f = double(b - before->first) / double(after->first - before->first);
        pts[b] = before->second + (after->second - before->second) * f;
    }
    old = pts;
    laidOut = true;
}

void Rope::updateLength(double factor)
{
    seg = factor * len(pins.at(n - 1) - pins.at(0)) / (n - 1);
}

void Rope::step(const StepInput& in)
{
    const double dt2 = dt * dt;
    const double speed = len(in.mouseMove);

    for (int i = 0; i < n; ++i) {
        if (isNail(i) || in.grabbed == i) continue;
        const QPointF cur = pts[i];
        const QPointF prev = old[i];
        old[i] = cur;
        QPointF p = cur + (cur - prev) * damping;
        double g = gravity;
        if (in.load) g += cardGravity * (*in.load)[i];
        if (in.snow) g += snowGravity * (*in.snow)[i];
        p.ry() += g * dt2;
        p.rx() += in.wind * (0.75 + 0.25 * std::sin(0.25 * i + 1.1 * in.time)) * dt2;
        if (!in.grabbed && speed < brushMaxSpeed && len(p - in.mouse) < brushRadius)
            p += in.mouseMove * brushShare;
        pts[i] = p;
    }

    if (in.grabbed) {
        const int k = *in.grabbed;
        if (isNail(k)) {
            pins[k] = clampPin(in.heldTarget, in.bounds);
            if (k == 0 || k == n - 1) updateLength(in.lengthFactor);
        } else {
            // Follows the pointer exactly; keeps the velocity of its last move when let go.
            old[k] = pts[k];
            pts[k] = in.heldTarget;
        }
    }

    std::array<bool, n> fixed{};
    for (const auto& [k, p] : pins) {
        pts[k] = p;
        old[k] = p;
        fixed[k] = true;
    }
    if (in.grabbed) fixed[*in.grabbed] = true;

    // `old` stays as it is, so each correction turns into velocity.
    solveConstraints(pts, fixed, seg);

    // The window's top is a ceiling: a point flung against it stops there and loses its upward
    // speed (it keeps its sideways one). A held point follows the pointer wherever it goes.
    for (int i = 0; i < n; ++i) {
        if (fixed[i] || pts[i].y() >= ceiling) continue;
        pts[i].ry() = ceiling;
        old[i].ry() = ceiling;
    }
}

void Rope::solveConstraints(Points& pts, const std::array<bool, n>& fixed, double seg)
{
    // One segment's correction: its free ends move along it, half the stretch each (all of it
    // when the other end is fixed). The distance is kept from zero for points that coincide.
    auto relax = [seg](QPointF& a, QPointF& b, bool fa, bool fb) {
        if (fa && fb) return;
        const QPointF delta = b - a;
        const double dist = std::max(len(delta), 0.001);
        const double c = (dist - seg) / dist;
        if (fa) {
            b -= delta * c;
        } else {
            const QPointF corr = delta * (c * (fb ? 1.0 : 0.5));
            a += corr;
            if (!fb) b -= corr;
        }
    };

    // A pass changes point l + 1 for the last time as it corrects segment l + 1, so the next pass
    // may correct segment l as soon as that is done. `wave` passes run together, each two
    // segments behind the one before it: every point sees the same corrections in the same
    // order as one pass after another (the same figures to the bit), but the processor has
    // `wave` independent chains of square roots and divisions to overlap instead of one.
    // Each pass carries the point its last segment moved to its next segment in `a`.
    constexpr int wave = 10;
    static_assert(constraintPasses % wave == 0);
    constexpr int last = n - 2; // the last segment
    constexpr int steps = last + 1 + 2 * (wave - 1);
    std::array<QPointF, wave> a;
    auto segment = [&](int j, int l) {
        if (l == 0) a[size_t(j)] = pts[0];
        QPointF b = pts[size_t(l + 1)];
        relax(a[size_t(j)], b, fixed[size_t(l)], fixed[size_t(l + 1)]);
        pts[size_t(l)] = a[size_t(j)];
        a[size_t(j)] = b;
        if (l == last) pts[size_t(last + 1)] = b;
    };
    for (int first = 0; first < constraintPasses; first += wave) {
        for (int t = 0; t < steps; ++t) {
            // Between the wave's start and its end every pass has a segment at every step.
            if (t > 2 * (wave - 1) && t < last) {
                for (int j = 0; j < wave; ++j) {
                    const int l = t - 2 * j;
                    QPointF b = pts[size_t(l + 1)];
                    relax(a[size_t(j)], b, fixed[size_t(l)], fixed[size_t(l + 1)]);
                    pts[size_t(l)] = a[size_t(j)];
                    a[size_t(j)] = b;
                }
                continue;
            }
            for (int j = 0; j < wave; ++j)
                if (const int l = t - 2 * j; l >= 0 && l <= last) segment(j, l);
        }
    }
}

QPainterPath Rope::ropePath(const Points& through) const
{
    QPainterPath path(through[0]);
    for (int k = 1; k < n - 1; ++k) {
        if (isNail(k)) path.lineTo(through[k]);
        path.quadTo(through[k], (through[k] + through[k + 1]) * 0.5);
    }
    path.lineTo(through[n - 1]);
    return path;
}

QPolygonF Rope::ropeLine(const Points& through, int pieces) const
{
    QPolygonF line;
    line.reserve(qsizetype(n * pieces + 2));
    line << through[0];
    for (int k = 1; k < n - 1; ++k) {
        if (isNail(k)) line << through[k];
        const QPointF from = line.back(), control = through[k], to = (through[k] + through[k + 1]) * 0.5;
        for (int i = 1; i <= pieces; ++i) {
            const double t = double(i) / pieces, u = 1 - t;
            line << u * u * from + 2 * u * t * control + t * t * to;
        }
    }
    line << through[n - 1];
    return line;
}

std::optional<int> Rope::nearestPoint(QPointF p, double r) const
{
    int best = 0;
    double bestD = len(pts[0] - p);
    for (int i = 1; i < n; ++i) {
        const double d = len(pts[i] - p);
        if (d < bestD) {
            best = i;
            bestD = d;
        }
    }
    if (bestD > r) return std::nullopt;
    return best;
}

double Rope::largestMove() const
{
    double m = 0;
    for (int i = 0; i < n; ++i)
        m = std::max(m, len(pts[i] - old[i]));
    return m;
}

QRectF Rope::bounds() const
{
    double x0 = pts[0].x(), x1 = x0, y0 = pts[0].y(), y1 = y0;
    for (const QPointF& p : pts) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

QPointF Rope::clampPin(QPointF p, QSizeF size)
{
    const double x = std::min(std::max(p.x(), 8.0), size.width() - 8);
    const double y = std::min(std::max(p.y(), 8.0), 0.55 * size.height());
    return {x, y};
}
