/*
 * Paints the string's view from the rope's points, in window points. A paint event draws the dirty
 * part of the scene into an image kept between paints, copies that part to the window, then
 * rebuilds the region the view reports as drawn. The scene goes from back to front, so later
 * layers cover earlier ones. Drawing and region work from the same rope points, pins, photos and
 * toast but compute their shapes separately, so a change to one usually needs the matching change
 * in the other.
 */
#include "cards/card_render.h"
#include "cards/fonts.h"
#include "scene/inline_raster.h"
#include "scene/ornaments.h"
#include "store/config.h"
#include "string/string_view.h"

#include <QFontMetricsF>
#include <QTransform>

#include <algorithm>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPathStroker>

namespace {

// Used both to draw the toast and to measure it for the drawn region, so the pill and its region
// agree in width.
QFont messageFont()
{
    QFont f;
    f.setPixelSize(13);
    f.setWeight(QFont::Medium);
    return f;
}

QFont nameFont()
{
    return wordmark(26);
}

const QString hintLine1 = QStringLiteral("Drag a photo here");
const QString hintLine2 = QStringLiteral("Someone you'd like to see every day.");

// Text with a soft dark halo: a few offset copies stand in for a 4-point shadow blur.
void drawShadowedText(QPainter& p, const QFont& font, QPointF topLeft, const QString& text)
{
    p.setFont(font);
    const QFontMetricsF fm(font);
    // drawText places text by its baseline, so the ascent is added to get there from the top-left
    // corner.
    const QPointF base = topLeft + QPointF(0, fm.ascent());
    // The copies add up where they overlap: under all eight, the darkness is 1 - 0.82^8, about
    // 0.8, and it thins out towards the edge.
    p.setPen(QColor::fromRgbF(0, 0, 0, 0.18f));
    for (QPointF o : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1), QPointF(-1.5, 1.5),
                      QPointF(1.5, 1.5), QPointF(1.5, -1.5), QPointF(-1.5, -1.5)})
        p.drawText(base + o, text);
    p.setPen(QColor::fromRgbF(1, 1, 1, 0.92f));
    p.drawText(base, text);
}

} // namespace

void StringView::paintEvent(QPaintEvent* event)
{
    if (!rope.laidOut)
        return;
    // The scene is painted into a buffer of our own, off the main thread (see paintInline),
    // then copied into the window in one go.
    const qreal dpr = devicePixelRatioF();
    // toSize rounds to the nearest pixel: 301 points at a ratio of 1.5 make 451.5, so 452 pixels.
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (frame_.size() != pixels) {
        frame_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        frame_.setDevicePixelRatio(dpr);
    }
    const QRect dirty = event->rect();
    paintInline([&] {
        QPainter bp(&frame_);
        bp.setClipRect(dirty);
        // Source mode replaces pixels, alpha included. With SourceOver, a transparent fill would
        // change nothing and the previous frame would show through.
        bp.setCompositionMode(QPainter::CompositionMode_Source);
        bp.fillRect(dirty, Qt::transparent);
        bp.setCompositionMode(QPainter::CompositionMode_SourceOver);
        paintScene(bp);
    });
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // The target is in points but the source rectangle is in the image's pixels: at a ratio of 2,
    // a dirty corner at (10, 20) is read from (20, 40).
    p.drawImage(dirty, frame_, QRectF(QPointF(dirty.topLeft()) * dpr, QSizeF(dirty.size()) * dpr));
    updateDrawnRegion();
}

void StringView::paintScene(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    drawStringLayers(p);
    // Snow lying on the string is drawn here, once particles exist.
    for (const auto& [k, pos] : rope.pins)
        drawNail(p, pos);
    drawLights(p);
    drawOrnaments(p);
    drawPhotos(p);
    // Particles are drawn here, once they exist.
    drawMessages(p);
}

void StringView::drawLights(QPainter& p) const
{
    const Config& c = cfg();
    if (c.lights == u"off")
        return;
    const bool multi = c.lightColor == u"multi";
    const std::vector<QPointF> bulbs = lightPoints();
    p.save();
    p.setPen(Qt::NoPen);
    for (size_t j = 0; j < bulbs.size(); ++j) {
        const QPointF b = bulbs[j];
        const Rgb color = multi ? lightColors[j % lightColors.size()] : warmLight;
        // Swings between 0.56 and 1 while awake, with each bulb 2.3 radians ahead of the one
        // before so that neighbours don't pulse together. Otherwise it holds at 0.9.
        const double twinkle = awake ? 0.78 + 0.22 * std::sin(2.3 * double(j) + 1.7 * time) : 0.9;
        const double level = lightLevel;
        glow(p, b + QPointF(0, 5), color, 20, level * twinkle * 0.55);
        p.fillRect(QRectF(b.x() - 1.6, b.y(), 3.2, 2.6), Rgb{0.12, 0.25, 0.14}.color());
        const QRectF glass(b.x() - 2.4, b.y() + 3, 4.8, 6.4);
        // The pale glass doesn't depend on the light level, so a bulb remains visible when the
        // level is 0 and the coloured fills over it have faded out.
        p.setBrush(Rgb{0.93, 0.93, 0.88, 0.75}.color());
        p.drawEllipse(glass);
        p.setBrush(color.withAlpha(level * twinkle));
        p.drawEllipse(glass);
        p.setBrush(Rgb{1, 1, 0.95, level * twinkle * 0.85}.color());
        p.drawEllipse(glass.adjusted(1.2, 1.6, -1.2, -1.6));
    }
    p.restore();
}

void StringView::drawOrnaments(QPainter& p) const
{
    if (festival == Festival::christmas) {
        for (int i : decorationSpots(4, 8))
            drawStar(p, rope.pts[size_t(i)], time, double(i), lightLevel);
    } else if (festival == Festival::diwali) {
        for (int i : decorationSpots(6, 9)) {
            p.save();
            // Moving to the point before scaling keeps the lamp on the string. Scaling first would
            // stretch the position too, putting a point at x = 100 at 130.
            p.translate(rope.pts[size_t(i)]);
            p.scale(1.3, 1.3);
            drawDiya(p, QPointF(0, 0), time, double(i));
            p.restore();
        }
    }
}

void StringView::drawPhotos(QPainter& p)
{
    const Config& c = cfg();
    const bool holi = festival == Festival::holi;
    // Read once, so that all cards in a frame are drawn for the same moment.
    const ReferenceSeconds now = wallNow();
    for (const auto& owned : photos) {
        Photo& ph = *owned;
        if (ph.lifted)
            continue;
        const QSizeF s = ph.layout().size;
        const double w = s.width(), h = s.height(), a = ph.angle;
        const QPointF at = rope.pts[size_t(ph.r.at)];
        const bool birthday = isBirthday(ph);
        if (birthday) {
            // The card hangs from 6 points below its string point, so its centre is half its
            // height plus 6 along the tilted axis: 56 for a height of 100.
            const double d = h / 2 + 6;
            glow(p, at + QPointF(d * std::sin(a), d * std::cos(a)), Rgb{1, 0.82, 0.35}, 0.8 * std::hypot(w, h),
                 0.38 + 0.14 * std::sin(2 * time));
        }
        p.save();
        p.translate(at);
        // Qt turns clockwise for positive degrees, while a positive angle here swings the card to
        // the right, hence the minus sign.
        p.rotate(-a * 180 / M_PI);
        if (const QImage* card = ph.card(ph.showsBack(), holi, now)) {
            // The inner save keeps the narrowing off the clip. A flip of 0 or 1 gives full width
            // and 0.25 about 0.71; at 0.5 the floor of 0.02 stops the scale from collapsing to
            // zero.
            p.save();
            // Turning over: the card narrows to a sliver edge-on, then widens showing the other side.
            p.scale(std::max(std::abs(std::cos(M_PI * ph.flip)), 0.02), 1);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            const QImage& img = ph.onScreen(ph.showsBack(), *card, p.device()->devicePixelRatioF());
            p.drawImage(QRectF(-w / 2 - cardPad, 6 - cardPad, w + 2 * cardPad, h + 2 * cardPad), img);
            p.restore();
        }
        // Drawn even when there is no card image, and after it, so the clip lies on top and shares
        // its swing.
        drawClip(p, c.clip);
        p.restore();
        if (birthday) {
            const QPointF cc = cardCenter(ph);
            for (int k = 0; k < 6; ++k) {
                // 1.047 is about a sixth of a full turn, so the six sparkles are evenly spaced in
                // phase around an ellipse slightly larger than the card, and circle it as time
                // advances.
                const double phase = 0.5 * time + 1.047 * k;
                drawSparkle(p, QPointF(cc.x() + w * std::cos(phase) * 0.62, cc.y() + h * std::sin(phase) * 0.6),
                            3.5 + 2 * std::sin(3 * time + k), 0.9);
            }
        }
    }
}

// A toast takes precedence: the hints appear only without one, and only when there are no photos
// and no demo.
void StringView::drawMessages(QPainter& p) const
{
    const QPointF a = rope.pts[30];
    if (toast) {
        const QFont font = messageFont();
        const QFontMetricsF fm(font);
        const QSizeF ts(fm.horizontalAdvance(toast->text), fm.height());
        // Padding is 14 points at each side and 6 above and below, which the text offset below
        // repeats. updateDrawnRegion builds the same rectangle, so change them together.
        const QRectF pill(a.x() - ts.width() / 2 - 14, a.y() + 30, ts.width() + 28, ts.height() + 12);
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0.08f, 0.08f, 0.1f, 0.82f));
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(pill.topLeft() + QPointF(14, 6 + fm.ascent()), toast->text);
        p.restore();
        return;
    }
    if (!photos.empty() || demo)
        return;
    p.save();
    const QFont f1 = nameFont(), f2 = messageFont();
    const QFontMetricsF m1(f1), m2(f2);
    const double w1 = m1.horizontalAdvance(hintLine1), h1 = m1.height();
    const double w2 = m2.horizontalAdvance(hintLine2);
    drawShadowedText(p, f1, QPointF(a.x() - w1 / 2, a.y() + 26), hintLine1);
    drawShadowedText(p, f2, QPointF(a.x() - w2 / 2, a.y() + 26 + h1 + 4), hintLine2);
    p.restore();
}

// Returns what the last paint stored; nothing is computed here.
QRegion StringView::drawnRegion() const
{
    return drawnRegion_;
}

void StringView::updateDrawnRegion()
{
    // The pointer should reach the view only where it drew something. A few rectangles follow
    // the drawing closely enough: runs of four segments (wide enough for the touch band at
    // desktop level), each nail, each card turned with its swing, and the message pill. Kept
    // coarse on purpose: it is rebuilt on every paint and sent to the X server when it changes.
    QRegion r;
    if (rope.laidOut) {
        const double reach = (!inFront || demo) ? 20 : 4;
        // Runs share their end points (0 to 4, then 4 to 8), so no gap opens between them. The
        // last run stops at n - 1.
        for (int i = 0; i + 1 < n; i += 4) {
            double x0 = rope.pts[size_t(i)].x(), x1 = x0, y0 = rope.pts[size_t(i)].y(), y1 = y0;
            for (int k = i + 1; k <= std::min(i + 4, n - 1); ++k) {
                const QPointF q = rope.pts[size_t(k)];
                x0 = std::min(x0, q.x());
                x1 = std::max(x1, q.x());
                y0 = std::min(y0, q.y());
                y1 = std::max(y1, q.y());
            }
            r += QRectF(x0 - reach, y0 - reach, x1 - x0 + 2 * reach, y1 - y0 + 2 * reach + 2.5).toAlignedRect();
        }
        for (const auto& [k, pos] : rope.pins)
            r += QRectF(pos.x() - 7, pos.y() - 7, 16, 17).toAlignedRect();
        for (const auto& ph : photos) {
            if (ph->lifted)
                continue;
            // The same move and turn as in drawPhotos. mapRect returns the upright box around the
            // turned card, so a tilted card claims some empty corners.
            QTransform t;
            t.translate(rope.pts[size_t(ph->r.at)].x(), rope.pts[size_t(ph->r.at)].y());
            t.rotateRadians(-ph->angle);
            r += t.mapRect(cardRect(*ph).adjusted(-1, -16, 1, 1)).toAlignedRect();
        }
        if (toast) {
            const QFontMetricsF fm(messageFont());
            const double tw = fm.horizontalAdvance(toast->text);
            const QPointF a = rope.pts[30];
            r += QRectF(a.x() - tw / 2 - 14, a.y() + 30, tw + 28, fm.height() + 12).toAlignedRect();
        }
    }
    r &= rect();
    if (r != drawnRegion_) {
        // Stored before the signal, so a slot that calls drawnRegion() gets the new region.
        drawnRegion_ = r;
        emit drawnRegionChanged();
    }
}
