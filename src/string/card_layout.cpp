#include "string/card_layout.h"

#include <algorithm>
#include <cmath>

namespace {

// Pictures wider or taller than this are cropped to it, so a panorama doesn't become a sliver
// of a card and a tall strip doesn't hang halfway down the desktop.
constexpr double minAspect = 0.62;
constexpr double maxAspect = 1.6;

double limitedAspect(double aspect)
{
    if (std::isnan(aspect)) return minAspect;
    return std::clamp(aspect, minAspect, maxAspect);
}

} // namespace

CardLayout cardLayout(const QString& frame, double width, double aspect, bool caption)
{
    const double w = width;
    CardLayout l;

    if (frame == QLatin1String("classic")) {
        // A whole-point border keeps the paper's edges crisp at density 2.
        const double b = std::round(0.055 * w);
        const double iw = w - 2 * b;
        const double ih = iw / limitedAspect(aspect);
        l.image = QRectF(b, b, iw, ih);
        double height = 2 * b + ih;
        if (caption) {
            l.strip = QRectF(b, b + ih, iw, 0.18 * w);
            height = b + ih + 0.18 * w;
        }
        l.size = QSizeF(w, height);
        return l;
    }

    if (frame == QLatin1String("bare")) {
        const double h = w / limitedAspect(aspect);
        l.image = QRectF(0, 0, w, h);
        l.size = QSizeF(w, h);
        return l;
    }

    // Instant print: a square window and a wide strip at the bottom, whether written on or not.
    const double b = 0.06 * w;
    const double s = w - 2 * b;
    l.image = QRectF(b, b, s, s);
    l.strip = QRectF(b, b + s, s, 0.25 * w);
    l.size = QSizeF(w, b + s + 0.25 * w);
    return l;
}
