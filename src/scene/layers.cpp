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

void drawStringLayers(QPainter& p, const StringState& s)
{
    const double h = cfg().thickness;
    const QPainterPath path = s.rope.ropePath();
    p.setBrush(Qt::NoBrush);

    // An all but invisible band along the string gives the desktop-level window something to
    // catch the pointer with. In front of other windows only the string itself takes clicks.
    if (!s.inFront || s.demo) {
        // Nobody sees its edges, so it is stroked without anti-aliasing, which costs far less.
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(roundPen(QColor::fromRgbF(1, 1, 1, 0.005f), 40));
        p.drawPath(path);
        p.restore();
    }

    const QColor shadow = QColor::fromRgbF(0, 0, 0, 0.16f);
    const QPointF shadowOffset(0, 2.5);
    const bool holi = s.clock.festival == Festival::holi;
    // The shadow and the twine with the string's own rasteriser (see drawRopeStrokes), else
    // stroked by QPainter. One straight piece per curve: the curves are nearly straight between
    // the rope's points, and QPainter's own stroke of them lands on the same pixels.
    const bool drawn = !holi && drawCaches() && paintsPixels(p) &&
                       drawRopeStrokes(p, s.rope.ropeLine(1),
                                       {{shadow, h + 1.6, shadowOffset},
                                        {stringColor(cfg().stringColor).color(), h, QPointF()}});
    if (!drawn) {
        p.save();
        p.translate(shadowOffset);
        p.setPen(roundPen(shadow, h + 1.6));
        p.drawPath(path);
        p.restore();

        p.save();
        if (holi) {
            for (int i = 0; i + 1 < StringState::n; ++i) {
                p.setPen(roundPen(holiColors[size_t(i / 4) % holiColors.size()].color(), h));
                p.drawLine(s.rope.pts[size_t(i)], s.rope.pts[size_t(i + 1)]);
            }
        } else {
            p.setPen(roundPen(stringColor(cfg().stringColor).color(), h));
            p.drawPath(path);
        }
        p.restore();
    }

    p.save();
    p.translate(0, -0.22 * h);
    p.setPen(roundPen(QColor::fromRgbF(1, 1, 1, 0.2f), 0.3 * h));
    p.drawPath(path);
    p.restore();
}

void drawLights(QPainter& p, const StringState& s)
{
    const Config& c = cfg();
    if (c.lights == u"off") return;
    const bool multi = c.lightColor == u"multi";
    const std::vector<QPointF> bulbs = s.lightPoints();
    const double level = s.clock.lightLevel;
    // A bulb is the same few shapes wherever it hangs: an image per colour and brightness (in
    // 32 steps, two levels of 255 at most), copied in place.
    static SpriteSheet sheet(6 << 20, 4);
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
