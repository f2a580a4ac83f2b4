#pragma once

#include <QPointF>

#include <cmath>

// The string works in view points: origin at the top left, y growing downwards. Points add,
// subtract and scale with QPointF's own operators; these are the two the rest needs.

/// Length of a vector.
inline double len(QPointF p)
{
    // Plain square root: the string's coordinates are far from overflow, and hypot's care
    // costs twice the time in the constraint loop.
    return std::sqrt(p.x() * p.x() + p.y() * p.y());
}

/// The smoothstep ease: 0 below `a`, 1 above `b`, an S-curve between. A degenerate range that
/// yields no number (a == b == x) eases to 0.
inline double smooth(double a, double b, double x)
{
    double t = (x - a) / (b - a);
    if (std::isnan(t)) t = 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return t * t * (3 - 2 * t);
}
