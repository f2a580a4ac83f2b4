#include "scene/layers.h"

#include "cards/fonts.h"
#include "scene/ornaments.h"
#include "scene/rope_stroke.h"
#include "scene/sprites.h"
#include "store/config.h"
#include "store/palettes.h"
#include "string/string_state.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

const QString hintLine1 = QStringLiteral("Drag a photo here");
const QString hintLine2 = QStringLiteral("Someone you'd like to see every day.");

QPen roundPen(const QColor& color, double width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Text with a soft dark halo: a few offset copies stand in for a 4-point shadow blur.
void drawShadowedText(QPainter& p, const QFont& font, QPointF topLeft, const QString& text)
{
    p.setFont(font);
    const QFontMetricsF fm(font);
    const QPointF base = topLeft + QPointF(0, fm.ascent());
    p.setPen(QColor::fromRgbF(0, 0, 0, 0.18f));
    for (QPointF o : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1), QPointF(-1.5, 1.5),
                      QPointF(1.5, 1.5), QPointF(1.5, -1.5), QPointF(-1.5, -1.5)})
        p.drawText(base + o, text);
    p.setPen(QColor::fromRgbF(1, 1, 1, 0.92f));
    p.drawText(base, text);
}

} // namespace

QFont messageFont()
{
    QFont f;
    f.setPixelSize(13);
    f.setWeight(QFont::Medium);
    return f;
}

QRectF toastPill(const QString& text, QPointF anchor)
{
    const QFontMetricsF fm(messageFont());
    const double w = fm.horizontalAdvance(text);
    return QRectF(anchor.x() - w / 2 - 14, anchor.y() + 30, w + 28, fm.height() + 12);
}

namespace {

using Range = std::pair<double, double>; // top and bottom; empty while top > bottom

// The touch band's boxes into `band`, with `runs` to work in: a breeze asks at most frames,
// and both keep their room from one string to the next.
void touchBandBoxes(const StringState& s, const Rope::Points& pts, std::vector<Range>& runs,
                    std::vector<QRect>& band)
{
    // In upright strips a few points wide, each reaching 20 points above and below the string's
    // run through it and through its neighbours within 20 points: a wide stroke of the curve
    // cost more than the string itself, and nobody sees the band's edges.
    constexpr double reach = 20, below = 2.5;
    constexpr int strip = 8, spread = 3; // strips within the reach each side (3 × 8 >= 20)
    const int strips = std::max(1, int(std::ceil(s.size.width() / double(strip))));
    const Range none{std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
    runs.assign(size_t(strips), none);
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const QPointF a = pts[i], b = pts[i + 1];
        const double left = std::min(a.x(), b.x()), right = std::max(a.x(), b.x());
        const int first = std::clamp(int(std::floor(left / strip)), 0, strips - 1);
        const int last = std::clamp(int(std::floor(right / strip)), 0, strips - 1);
        for (int k = first; k <= last; ++k) {
            // The segment's heights at the strip's edges (or its own ends within the strip).
            double y0 = a.y(), y1 = b.y();
            if (right - left > 1e-9) {
                auto yAt = [&](double x) { return a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()); };
                y0 = yAt(std::clamp(double(k * strip), left, right));
                y1 = yAt(std::clamp(double((k + 1) * strip), left, right));
            }
            auto& [top, bottom] = runs[size_t(k)];
            top = std::min({top, y0, y1});
            bottom = std::max({bottom, y0, y1});
        }
    }
    band.clear();
    // Neighbouring strips that cover the same rows are one box. (Strips of about the same
    // height made into one box would make what is drawn at a place depend on the string far
    // along it, and a frame repaints only where the band changed.)
    QRect box;
    auto close = [&] {
        if (!box.isNull()) band.push_back(box);
        box = QRect();
    };
    for (int k = 0; k < strips; ++k) {
        Range r = none;
        for (int j = std::max(0, k - spread); j <= std::min(strips - 1, k + spread); ++j) {
            r.first = std::min(r.first, runs[size_t(j)].first);
            r.second = std::max(r.second, runs[size_t(j)].second);
        }
        if (r.first > r.second) {
            close();
            continue;
        }
        const QRect next =
            QRectF(QPointF(k * strip, r.first - reach), QPointF((k + 1) * strip, r.second + reach + below))
                .toAlignedRect();
        if (!box.isNull() && next.top() == box.top() && next.bottom() == box.bottom()) {
            box.setRight(next.right());
        } else {
            close();
            box = next;
        }
    }
    close();
}

} // namespace

std::vector<QRect> touchBandBoxes(const StringState& s, const Rope::Points& pts)
{
    std::vector<Range> runs;
    std::vector<QRect> band;
    touchBandBoxes(s, pts, runs, band);
    return band;
}

const std::vector<QRect>& TouchBandBoxes::of(const StringState& s, const Rope::Points& pts)
{
    // The entry asked about is the newest: the next call that misses replaces the other one, so
    // that a caller may hold the boxes of two strings at once.
    const double width = s.size.width();
    for (size_t k = 0; k < entries_.size(); ++k)
        if (entries_[k].width == width &&
            std::memcmp(entries_[k].pts.data(), pts.data(), sizeof(Rope::Points)) == 0) {
            newest_ = k;
            return entries_[k].boxes;
        }
    newest_ = 1 - newest_;
    Entry& e = entries_[newest_];
    e.pts = pts;
    e.width = width;
    touchBandBoxes(s, pts, runs_, e.boxes);
    return e.boxes;
}

void drawTouchBand(QPainter& p, const std::vector<QRect>& boxes)
{
    // Written rather than blended (the frame is clear beneath the band), within the frame's
    // changed region: straight into the frame's pixels where it can, since Qt filling a few
    // dozen small boxes through a clip of many cost more than all the string's strokes.
    const QTransform toDevice = p.deviceTransform();
    std::vector<QRect> band = boxes;
    for (QRect& box : band)
        box = toDevice.mapRect(QRectF(box)).toAlignedRect();
    fillClipped(p, band, touchBandColor(), DeviceClip::of(p));
}

QRgb touchBandColor()
{
    return qPremultiply(QColor::fromRgbF(1, 1, 1, 0.005f).rgba());
}

void drawStringLayers(QPainter& p, const StringState& s, const Rope::Points& pts, RopeStrokeCache* kept)
{
    const double h = cfg().thickness;
    p.setBrush(Qt::NoBrush);

    const QColor shadow = QColor::fromRgbF(0, 0, 0, 0.16f);
    const QPointF shadowOffset(0, 2.5);
    const QColor sheen = QColor::fromRgbF(1, 1, 1, 0.2f);
    const QPointF sheenOffset(0, -0.22 * h);
    const bool holi = s.clock.festival == Festival::holi;
    // The shadow, the twine and the sheen along its top with the string's own rasteriser (see
    // drawRopeStrokes), else stroked by QPainter. One straight piece per curve: the curves are
    // nearly straight between the rope's points, and QPainter's own stroke of them lands on the
    // same pixels.
    const bool drawn = !holi && drawCaches() && paintsPixels(p) &&
                       drawRopeStrokes(p, s.rope.ropeLine(pts, 1),
                                       {{shadow, h + 1.6, shadowOffset},
                                        {stringColor(cfg().stringColor).color(), h, QPointF()},
                                        {sheen, 0.3 * h, sheenOffset}},
                                       kept);
    if (drawn) return;

    const QPainterPath path = s.rope.ropePath(pts);
    p.save();
    p.translate(shadowOffset);
    p.setPen(roundPen(shadow, h + 1.6));
    p.drawPath(path);
    p.restore();

    p.save();
    if (holi) {
        for (int i = 0; i + 1 < StringState::n; ++i) {
            p.setPen(roundPen(holiColors[size_t(i / 4) % holiColors.size()].color(), h));
            p.drawLine(pts[size_t(i)], pts[size_t(i + 1)]);
        }
    } else {
        p.setPen(roundPen(stringColor(cfg().stringColor).color(), h));
        p.drawPath(path);
    }
    p.restore();

    p.save();
    p.translate(sheenOffset);
    p.setPen(roundPen(sheen, 0.3 * h));
    p.drawPath(path);
    p.restore();
}

namespace {

// A bulb is copied to the nearest quarter of a device pixel.
constexpr int bulbPhases = 4;

} // namespace

bool lightsStill(const StringState& s)
{
    const Config& c = cfg();
    if (c.lights == u"off") return true;
    const double level = s.clock.lightLevel;
    return std::abs(level - s.clock.lightTarget(c.lights)) <= 0.001 && (level == 0 || !s.clock.awake);
}

std::vector<QPoint> bulbPlaces(const std::vector<QPointF>& bulbs, double pixelRatio)
{
    std::vector<QPoint> places;
    for (QPointF b : bulbs) {
        places.push_back(SpriteSheet::snapped(b * pixelRatio, bulbPhases));
        places.push_back(SpriteSheet::snapped((b + QPointF(0, 5)) * pixelRatio, glowPhases));
    }
    return places;
}

QRect bulbBox(QPointF at)
{
    // The glow, 20 points about a point 5 below the bulb, and the bulb itself within it.
    return QRectF(at.x() - 22, at.y() - 17, 44, 44).toAlignedRect();
}

void drawLights(QPainter& p, const StringState& s, const Rope::Points& pts)
{
    const Config& c = cfg();
    if (c.lights == u"off") return;
    const bool multi = c.lightColor == u"multi";
    const std::vector<QPointF> bulbs = s.lightPoints(pts);
    const double level = s.clock.lightLevel;
    // A bulb is the same few shapes wherever it hangs: an image per colour and brightness (in
    // 32 steps, two levels of 255 at most), copied in place.
    static SpriteSheet sheet(6 << 20, bulbPhases);
    const bool cached = drawCaches();
    for (size_t j = 0; j < bulbs.size(); ++j) {
        const QPointF b = bulbs[j];
        const size_t hue = multi ? j % lightColors.size() : lightColors.size();
        const Rgb color = multi ? lightColors[hue] : warmLight;
        const double twinkle =
            s.clock.awake ? 0.78 + 0.22 * std::sin(2.3 * double(j) + 1.7 * s.clock.time) : 0.9;
        glow(p, b + QPointF(0, 5), color, 20, level * twinkle * 0.55);
        const qint64 step = std::llround(std::clamp(level * twinkle, 0.0, 1.0) * 32);
        const double lit = cached ? double(step) / 32 : level * twinkle;
        sheet.draw(p, b, QRectF(-3, -1, 6, 11), {1, qint64(hue), step}, [&](QPainter& bp) {
            bp.setPen(Qt::NoPen);
            bp.fillRect(QRectF(-1.6, 0, 3.2, 2.6), Rgb{0.12, 0.25, 0.14}.color());
            const QRectF glass(-2.4, 3, 4.8, 6.4);
            bp.setBrush(Rgb{0.93, 0.93, 0.88, 0.75}.color());
            bp.drawEllipse(glass);
            bp.setBrush(color.withAlpha(lit));
            bp.drawEllipse(glass);
            bp.setBrush(Rgb{1, 1, 0.95, lit * 0.85}.color());
            bp.drawEllipse(glass.adjusted(1.2, 1.6, -1.2, -1.6));
        });
    }
}

std::vector<QPointF> ornamentSpots(const StringState& s)
{
    std::vector<int> spots;
    if (s.clock.festival == Festival::christmas)
        spots = s.decorationSpots(4, 8);
    else if (s.clock.festival == Festival::diwali)
        spots = s.decorationSpots(6, 9);
    std::vector<QPointF> out;
    for (int i : spots)
        out.push_back(s.rope.pts[size_t(i)]);
    return out;
}

void drawOrnaments(QPainter& p, const StringState& s)
{
    if (s.clock.festival == Festival::christmas) {
        for (int i : s.decorationSpots(4, 8))
            drawStar(p, s.rope.pts[size_t(i)], s.clock.time, double(i), s.clock.lightLevel);
    } else if (s.clock.festival == Festival::diwali) {
        for (int i : s.decorationSpots(6, 9)) {
            p.save();
            p.translate(s.rope.pts[size_t(i)]);
            p.scale(1.3, 1.3);
            drawDiya(p, QPointF(0, 0), s.clock.time, double(i));
            p.restore();
        }
    }
}

void drawMessages(QPainter& p, const StringState& s)
{
    const QPointF a = s.rope.pts[Rope::middle];
    if (s.toast) {
        const QFont font = messageFont();
        const QFontMetricsF fm(font);
        const QRectF pill = toastPill(s.toast->text, a);
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0.08f, 0.08f, 0.1f, 0.82f));
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(pill.topLeft() + QPointF(14, 6 + fm.ascent()), s.toast->text);
        p.restore();
        return;
    }
    if (!showsHints(s)) return;
    const HintLines hints = hintLines(a);
    p.save();
    drawShadowedText(p, hintHeadingFont(), hints.heading.topLeft(), hintLine1);
    drawShadowedText(p, messageFont(), hints.line2.topLeft(), hintLine2);
    p.restore();
}

QFont hintHeadingFont()
{
    // 26 view points, like the pill's 13: set in pixels, which Qt scales with the screen, not
    // in typographic points, which would come out a third larger at 96 dpi.
    QFont f = wordmark(26);
    f.setPixelSize(26);
    return f;
}

bool showsHints(const StringState& s)
{
    return !s.toast && s.photos.empty() && !s.demo;
}

HintLines hintLines(QPointF anchor)
{
    const QFontMetricsF m1(hintHeadingFont()), m2(messageFont());
    const double w1 = m1.horizontalAdvance(hintLine1), h1 = m1.height();
    const double w2 = m2.horizontalAdvance(hintLine2), h2 = m2.height();
    const QRectF heading(anchor.x() - w1 / 2, anchor.y() + 26, w1, h1);
    return {heading, QRectF(anchor.x() - w2 / 2, heading.bottom() + 4, w2, h2)};
}
