#include "interaction/lift_view.h"

#include "cards/card_render.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// The soft shadow of a card `size` large, blurred by `blur` points (twice the Gaussian's
// standard deviation, as a blur radius is usually read), black at `alpha`. A blurred rectangle is
// the product of two blurred edges, so the shadow is computed rather than blurred, and only at a
// coarse resolution: it is smooth everywhere and is scaled up when drawn. Returns the image and
// the rectangle, centred on the card's centre, it covers.
std::pair<QImage, QRectF> shadowOf(QSizeF size, double blur, double alpha)
{
    const double sigma = std::max(blur / 2, 0.5);
    const double reach = 3 * sigma;
    const QRectF area(-size.width() / 2 - reach, -size.height() / 2 - reach, size.width() + 2 * reach,
                      size.height() + 2 * reach);
    // About 160 pixels on the longer side: ample for a blur that spreads over dozens of points.
    const double k = std::max(area.width(), area.height()) / 160;
    const int w = std::max(2, int(std::ceil(area.width() / k)));
    const int h = std::max(2, int(std::ceil(area.height() / k)));
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) return {};

    // Coverage of a Gaussian-blurred band [−half, half] at x.
    auto band = [sigma](double x, double half) {
        const double s = sigma * std::numbers::sqrt2;
        return 0.5 * (std::erf((x + half) / s) - std::erf((x - half) / s));
    };
    std::vector<double> fx(static_cast<size_t>(w)), fy(static_cast<size_t>(h));
    for (int x = 0; x < w; ++x)
        fx[size_t(x)] = band(area.left() + (x + 0.5) * area.width() / w, size.width() / 2);
    for (int y = 0; y < h; ++y)
        fy[size_t(y)] = band(area.top() + (y + 0.5) * area.height() / h, size.height() / 2);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = int(std::lround(255 * alpha * fx[size_t(x)] * fy[size_t(y)]));
            line[x] = qRgba(0, 0, 0, std::clamp(a, 0, 255));
        }
    }
    return {img, area};
}

QFont dateFont()
{
    QFont f;
    f.setPixelSize(15);
    f.setWeight(QFont::Medium);
    return f;
}

} // namespace

LiftView::LiftView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QPointF LiftView::position(QSizeF size) const
{
    const QPointF c(size.width() / 2, size.height() / 2 - 14);
    return from + (c - from) * t;
}

QSizeF LiftView::cardSize() const
{
    return fromSize + (toSize - fromSize) * t;
}

void LiftView::draw(QPainter& p, QSizeF size) const
{
    if (!card) return;
    p.fillRect(QRectF(QPointF(0, 0), size), QColor::fromRgbF(0.03f, 0.03f, 0.05f, float(0.55 * t)));

    const QPointF at = position(size);
    const QSizeF s = cardSize();
    // The same sign as the cards on the string: on the string the card has its hanging tilt,
    // fully lifted it stands upright.
    const double degrees = -angle * (1 - t) * 180 / std::numbers::pi;
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    // The shadow falls straight down on the screen, however the card is tilted.
    const auto [shadow, area] = shadowOf(s, 12 + 36 * t, 0.5);
    if (!shadow.isNull()) {
        p.save();
        p.translate(at + QPointF(0, 6 + 22 * t));
        p.rotate(degrees);
        p.drawImage(area, shadow);
        p.restore();
    }

    p.save();
    p.translate(at);
    p.rotate(degrees);
    put(p, *card, QRectF(-s.width() / 2, -s.height() / 2, s.width(), s.height()));
    p.restore();

    if (date && t > 0.6) {
        const QFont font = dateFont();
        const QFontMetricsF fm(font, p.device());
        p.setFont(font);
        p.setPen(QColor::fromRgbF(1, 1, 1, float((t - 0.6) * 2.2)));
        const double top = at.y() + s.height() / 2 + 18;
        p.drawText(QPointF(at.x() - fm.horizontalAdvance(*date) / 2, top + fm.ascent()), *date);
    }
}

void LiftView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    draw(p, size());
}
