#include "scene/scene_renderer.h"

#include "cards/card_render.h"
#include "cards/fonts.h"
#include "cards/turned_pixels.h"
#include "scene/box_region.h"
#include "scene/inline_raster.h"
#include "scene/layers.h"
#include "scene/ornaments.h"
#include "scene/particle_drawing.h"
#include "scene/sprites.h"
#include "store/config.h"
#include "string/string_state.h"

#include <QPainter>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The same points to the bit (QPointF's own comparison allows for rounding).
bool samePoints(const Rope::Points& a, const Rope::Points& b)
{
    return std::memcmp(a.data(), b.data(), sizeof(Rope::Points)) == 0;
}

} // namespace

void SceneRenderer::paint(QPainter& p, const StringState& s, ReferenceSeconds now)
{
    p.setRenderHint(QPainter::Antialiasing);
    clip_ = DeviceClip::of(p);
    turned_.nextFrame();
    drewStepped_ = false;
    const bool bandCleared = std::exchange(bandCleared_, false);
    // The string through the points the window shows (see changedString). A frame of a string
    // moved since they were planned (a picture of another state, or no plan yet) draws it where
    // it hangs, and the next plan repaints the whole window.
    const Rope::Points& line = shownLine(s);
    if (&line != &stringShown_) stringPlanned_ = false;
    if (drawsTouchBand(s) && !bandCleared) drawTouchBand(p, touchBand_.of(s, line));
    drawStringLayers(p, s, line, &strokes_);
    drawSettledSnow(p, line, s.particles.snow, cfg().thickness);
    for (const auto& [k, pos] : s.rope.pins)
        drawNail(p, pos);
    drawLights(p, s, line);
    drawOrnaments(p, s);
    drawPhotos(p, s, now);
    drawParticles(p, s.particles.particles, s.size.height());
    drawMessages(p, s);

    // The cards of photos taken down go with them.
    if (cards_.size() > qsizetype(s.photos.size())) {
        QList<PhotoId> hung;
        for (const auto& ph : s.photos)
            hung.append(ph->id());
        cards_.keepOnly(hung);
        turned_.keepOnly(hung);
        for (auto it = lastPlace_.begin(); it != lastPlace_.end();)
            it = hung.contains(it.key()) ? std::next(it) : lastPlace_.erase(it);
    }
}

const Rope::Points& SceneRenderer::shownLine(const StringState& s) const
{
    return stringPlanned_ && samePoints(s.rope.pts, stringPlannedFor_) ? stringShown_ : s.rope.pts;
}

bool SceneRenderer::drawsTouchBand(const StringState& s)
{
    return !s.inFront || s.demo;
}

QRegion SceneRenderer::opaqueCards(const StringState& s, ReferenceSeconds now, double pixelRatio)
{
    // Inside its paper edge a card is opaque: its picture, caption or back are drawn on the
    // paper. Not a bare picture (which may be transparent), nor a card turning over (narrowed),
    // nor one without an image. The upright rectangle within the paper as the card hangs,
    // shrunk by as far as the card may be drawn from there: its angle to the step and its
    // place to the pixel (see lookFor), the paper's edge and its rounding to pixels.
    const bool holi = s.clock.festival == Festival::holi;
    const bool bare = cfg().frame == QLatin1String("bare");
    std::vector<QRect>& boxes = coverBoxes_;
    boxes.clear();
    for (const auto& owned : s.photos) {
        const Photo& ph = *owned;
        if (ph.lifted || std::abs(std::cos(M_PI * ph.flip)) != 1 || (bare && !ph.showsBack())) continue;
        if (!cards_.card(ph, ph.showsBack(), holi, now, pixelRatio)) continue;
        const QRectF paper = PhotoList::cardRect(ph);
        const double reach = std::hypot(paper.width() / 2, paper.bottom());
        const double turn = 0.6 * double(stepsApart(ph)) * TurnedCards::angleStep * M_PI / 180;
        const QRectF inside = uprightInside(paper, ph.angle, s.rope.pts[size_t(ph.r.at)], reach * turn + 3);
        if (inside.isEmpty()) continue;
        const QPoint from(int(std::ceil(inside.left())), int(std::ceil(inside.top())));
        const QPoint to(int(std::floor(inside.right())), int(std::floor(inside.bottom())));
        if (to.x() > from.x() && to.y() > from.y()) boxes.emplace_back(from, to - QPoint(1, 1));
    }
    return regionOfBoxes(boxes, QRectF(QPointF(0, 0), s.size).toAlignedRect());
}

void SceneRenderer::clearFrame(QImage& frame, const QRegion& region, const StringState& s,
                               ReferenceSeconds now)
{
    // Where a card will be drawn opaque, what lies beneath is gone anyway: its pixels are left
    // as they are. (A frame of a hand along the string clears about half as many pixels.)
    const QRegion dirty = region.subtracted(opaqueCards(s, now, frame.devicePixelRatio()));
    // The band is written, not blended, first thing on a cleared frame (see drawTouchBand):
    // written with the clear, its pixels are gone over once instead of twice.
    const int scale = qRound(frame.devicePixelRatio());
    bandPixels_.clear();
    bandCleared_ = drawsTouchBand(s) && s.rope.laidOut;
    if (bandCleared_) {
        const QTransform toDevice = QTransform::fromScale(scale, scale);
        for (const QRect& box : touchBand_.of(s, shownLine(s)))
            bandPixels_.push_back(toDevice.mapRect(QRectF(box)).toAlignedRect());
    }
    clearWithBand(frame, dirty, scale, bandPixels_, touchBandColor(), bandParts_);
}

void SceneRenderer::prepareCards(const StringState& s, ReferenceSeconds now, double pixelRatio,
                                 const CardCache::InParallel& inParallel)
{
    const bool holi = s.clock.festival == Festival::holi;
    std::vector<CardCache::Request> requests;
    for (const auto& ph : s.photos)
        if (!ph->lifted) requests.push_back({ph.get(), ph->showsBack(), holi});
    // The handwriting font looks its families up once, here, before two threads draw with it.
    handwriting(12);
    cards_.prepare(requests, now, pixelRatio, inParallel);
}

namespace {

// The bounds of `r` turned by the angle whose cosine and sine are `c` and `s` (as QTransform's
// rotation turns it) about the origin, then moved to `at`.
QRectF turnedBounds(const QRectF& r, double c, double s, QPointF at)
{
    const double xs[] = {r.left(), r.right()}, ys[] = {r.top(), r.bottom()};
    double left = std::numeric_limits<double>::max(), right = std::numeric_limits<double>::lowest();
    double top = left, bottom = right;
    for (const double x : xs)
        for (const double y : ys) {
            const double tx = c * x - s * y, ty = s * x + c * y;
            left = std::min(left, tx);
            right = std::max(right, tx);
            top = std::min(top, ty);
            bottom = std::max(bottom, ty);
        }
    return QRectF(QPointF(left, top) + at, QPointF(right, bottom) + at);
}

// Where a card may paint (points): its turned image with the shadow's margin, and the clip.
QRect cardBox(const Photo& ph, QPointF at)
{
    // Worked out at every frame for every card: the turn's cosine and sine once, for both boxes.
    const QSizeF size = ph.layout().size;
    const double c = std::cos(-ph.angle), s = std::sin(-ph.angle);
    const QRectF card(-size.width() / 2 - cardPad, 6 - cardPad, size.width() + 2 * cardPad,
                      size.height() + 2 * cardPad);
    return turnedBounds(card, c, s, at)
        .united(turnedBounds(clipBounds(), c, s, at))
        .adjusted(-3, -3, 3, 3)
        .toAlignedRect();
}

} // namespace

void SceneRenderer::drawPhotos(QPainter& p, const StringState& s, ReferenceSeconds now)
{
    const Config& c = cfg();
    const bool holi = s.clock.festival == Festival::holi;
    const double time = s.clock.time;
    // A card wholly outside the region the frame repaints is left as the window shows it: most
    // frames of a breeze repaint the string and a few cards.
    const QRegion clip = p.hasClipping() ? p.clipRegion() : QRegion();
    for (const auto& owned : s.photos) {
        const Photo& ph = *owned;
        if (ph.lifted) continue;
        const QSizeF size = ph.layout().size;
        const double w = size.width(), h = size.height(), a = ph.angle;
        const QPointF at = s.rope.pts[size_t(ph.r.at)];
        const bool birthday = s.isBirthday(ph);
        if (birthday) {
            const double d = h / 2 + 6;
            glow(p, at + QPointF(d * std::sin(a), d * std::cos(a)), Rgb{1, 0.82, 0.35},
                 0.8 * std::hypot(w, h), 0.38 + 0.14 * std::sin(2 * time));
        }
        if (p.hasClipping() && !clip.intersects(cardBox(ph, at))) {
            if (birthday) drawSparkles(p, s, ph);
            continue;
        }
        const QImage* img = cards_.card(ph, ph.showsBack(), holi, now, p.device()->devicePixelRatioF());
        const QRectF target(-w / 2 - cardPad, 6 - cardPad, w + 2 * cardPad, h + 2 * cardPad);
        // Turning over: the card narrows to a sliver edge-on, then widens showing the other side.
        const double squeeze = std::max(std::abs(std::cos(M_PI * ph.flip)), 0.02);
        if (!img || squeeze != 1 || !drawTurned(p, ph, at, *img, target)) {
            p.save();
            p.translate(at);
            p.rotate(-a * 180 / M_PI);
            if (img) {
                p.save();
                p.scale(squeeze, 1);
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                // The image's edge is the shadow's transparent margin: an anti-aliased edge
                // would not show, and costs a sixth more.
                p.setRenderHint(QPainter::Antialiasing, false);
                p.drawImage(target, *img);
                p.restore();
            }
            drawClip(p, c.clip);
            p.restore();
        }
        if (birthday) drawSparkles(p, s, ph);
    }
}

void SceneRenderer::drawSparkles(QPainter& p, const StringState& s, const Photo& ph)
{
    const double time = s.clock.time;
    const QSizeF size = ph.layout().size;
    const QPointF cc = PhotoList::cardCenter(s.rope, ph);
    for (int k = 0; k < 6; ++k) {
        const double phase = 0.5 * time + 1.047 * k;
        drawSparkle(p,
                    QPointF(cc.x() + size.width() * std::cos(phase) * 0.62,
                            cc.y() + size.height() * std::sin(phase) * 0.6),
                    3.5 + 2 * std::sin(3 * time + k), 0.9);
    }
}

bool SceneRenderer::drawTurned(QPainter& p, const Photo& ph, QPointF at, const QImage& card,
                               const QRectF& target)
{
    if (!drawCaches() || !paintsPixels(p)) return false;
    const QTransform& t = p.deviceTransform();
    if (t.type() > QTransform::TxScale || t.m11() != t.m22() || t.m11() <= 0) return false;
    const double scale = t.m11();
    turned_.setDensity(scale);
    const QPointF d = t.map(at);

    // A card that hung in the same place at the same angle in the last frame is at rest: it
    // gets an image of its own, exact to the bit, so that a still string looks exactly as if
    // drawn afresh. A moving one is drawn at the nearest step of its angle and whole pixel. In
    // the window, the frame's plan (changedCards) has decided which; a frame painted without
    // one (into an image) tells from the last frame it painted.
    const auto last = lastPlace_.constFind(ph.id());
    const bool stillSincePainted = last != lastPlace_.constEnd() && last->angle == ph.angle && last->at == at;
    lastPlace_.insert(ph.id(), LastPlace{ph.angle, at});
    const auto shown = shown_.constFind(ph.id());
    const bool planned =
        shown != shown_.constEnd() && shown->angle == ph.angle && shown->at == at && shown->scale == scale;
    const CardLook look = planned ? shown->look : lookFor(ph, d, stillSincePainted);
    const bool still = look.still;
    const QString& clip = cfg().clip;
    TurnedCards::Key key{ph.id(),   ph.showsBack(), card.cacheKey(),
                         look.turn, look.place,     qint64(qHashMulti(0, clip, std::llround(scale * 1000)))};
    const double angle = look.angle;
    const QPoint whole = look.whole;
    const QPointF offset = look.offset;

    const TurnedCards::Image* made = turned_.find(key);
    if (!made) {
        // A card at rest is drawn again and again, and a step of a swing seen before may well
        // come round again: their images are kept within the budget when it has room. Any other
        // goes to the card's spare image, which the next frames, most often still at the same
        // step, copy again.
        const bool keep = still || turned_.missedBefore(key);
        QTransform turn;
        turn.scale(scale, scale);
        turn.rotateRadians(-angle);
        const QRect px = turn.mapRect(target)
                             .united(turn.mapRect(clipBounds()))
                             .translated(offset)
                             .toAlignedRect()
                             .adjusted(-1, -1, 1, 1);
        const QTransform toCanvas =
            turn * QTransform::fromTranslate(offset.x() - px.left(), offset.y() - px.top());
        // A swinging card is turned eight pixels at a time (see TurnedPixels), onto every pixel of
        // the canvas. Qt turns a card at rest, exactly as a frame would draw it afresh, and one
        // swung further than TurnedPixels turns.
        const QTransform fromCard = QTransform(target.width() / card.width(), 0, 0,
                                               target.height() / card.height(), target.x(), target.y()) *
                                    toCanvas;
        // The canvas is cleared only for Qt, also when TurnedPixels declines the turn.
        const bool quick = !still && TurnedPixels::quick();
        QImage img = turned_.canvas(ph.id(), px.size(), !quick);
        if (img.isNull()) return false;
        const bool turnedQuickly = quick && TurnedPixels::draw(card, fromCard, img);
        if (quick && !turnedQuickly) img.fill(Qt::transparent);
        QPainter tp(&img);
        tp.setRenderHint(QPainter::Antialiasing);
        // In bands of a few rows: Qt hands a draw of a hundred rows or more to its thread pool in
        // pieces, and on the main thread waiting for them costs more than the drawing.
        for (int y = 0; y < img.height() && !turnedQuickly; y += bandRows) {
            tp.resetTransform();
            tp.setClipRect(QRect(0, y, img.width(), bandRows));
            tp.setTransform(toCanvas);
            tp.save();
            tp.setRenderHint(QPainter::SmoothPixmapTransform);
            tp.setRenderHint(QPainter::Antialiasing, false);
            tp.drawImage(target, card);
            tp.restore();
        }
        tp.setClipping(false);
        if (still) {
            tp.setTransform(toCanvas);
            drawClip(tp, clip);
        } else {
            // A swinging card's clip lands on a whole pixel of the canvas, turned by a step: it is
            // copied from an image of the clip at that step.
            tp.setTransform(QTransform::fromScale(scale, scale));
            drawTurnedClip(tp, toCanvas.map(QPointF(0, 0)) / scale, -angle * 180 / M_PI, look.turn, clip);
        }
        tp.end();
        made = turned_.keepSpare(key, px.topLeft());
        if (!made) return false;
        // Packed only when it may be kept: a turned card packs to well under three quarters of
        // its pixels' bytes. The spare has the same pixels, and this frame and the next at the
        // same step copy them.
        if (keep && turned_.hasRoomFor(qint64(px.width()) * px.height() * 3)) {
            PackedImage packed(img);
            if (turned_.hasRoomFor(packed.sizeInBytes()))
                turned_.store(key, TurnedCards::Image{std::move(packed), {}, px.topLeft()});
        }
    }
    if (!made->packed.isNull())
        copyClipped(p, whole + made->corner, made->packed, clip_);
    else
        copyClipped(p, whole + made->corner, made->plain, clip_);
    drewStepped_ = drewStepped_ || !still;
    return true;
}

qint64 SceneRenderer::stepsApart(const Photo& ph)
{
    // A card turning fast (a hand brushing past it) turns more than a step between frames at 60
    // a second: it is drawn at every second or fourth step, whose images it then meets again
    // far more often, and nobody sees a turn that fast in steps of 1 or 2°.
    const double perFrame = std::abs(ph.spin) * 180 / M_PI / 60 / TurnedCards::angleStep;
    return perFrame >= 4 ? 4 : perFrame >= 2 ? 2 : 1;
}

bool SceneRenderer::keepsLook(const CardLook& shown, const Photo& ph, QPointF d)
{
    // Rounding changes a look halfway between two steps or pixels; a card swaying about there
    // would change at every frame. It changes a little past halfway instead.
    constexpr double slack = 0.6;
    const double steps = ph.angle * 180 / M_PI / TurnedCards::angleStep;
    return std::abs(steps - double(shown.turn)) <= slack * double(stepsApart(ph)) &&
           std::abs(d.x() - shown.whole.x()) <= slack && std::abs(d.y() - shown.whole.y()) <= slack;
}

SceneRenderer::CardLook SceneRenderer::lookFor(const Photo& ph, QPointF d, bool still)
{
    CardLook look;
    look.still = still;
    look.angle = ph.angle;
    if (still) {
        look.whole = QPoint(int(std::floor(d.x())), int(std::floor(d.y())));
        look.offset = d - QPointF(look.whole);
        look.turn = std::bit_cast<qint64>(ph.angle);
        look.place = std::llround(look.offset.x() * 4096) << 16 | std::llround(look.offset.y() * 4096);
    } else {
        const qint64 every = stepsApart(ph);
        const qint64 step =
            std::llround(ph.angle * 180 / M_PI / TurnedCards::angleStep / double(every)) * every;
        look.turn = step;
        look.angle = double(step) * TurnedCards::angleStep * M_PI / 180;
        look.whole = QPoint(int(std::lround(d.x())), int(std::lround(d.y())));
    }
    return look;
}

QRegion SceneRenderer::changedCards(const StringState& s, double pixelRatio, ReferenceSeconds now)
{
    if (!s.rope.laidOut) return {};
    const bool holi = s.clock.festival == Festival::holi;
    const qint64 clip = qint64(qHash(cfg().clip));
    // The plan is made over the last one, card by card: a frame allocates nothing for it.
    const qint64 plan = ++plans_;
    std::vector<QRect>& rects = changedBoxes_;
    rects.clear();
    for (const auto& owned : s.photos) {
        const Photo& ph = *owned;
        if (ph.lifted) continue;
        const QPointF at = s.rope.pts[size_t(ph.r.at)];
        const auto before = shown_.find(ph.id());
        const bool known = before != shown_.end();
        Shown card;
        card.plan = plan;
        card.angle = ph.angle;
        card.at = at;
        card.scale = pixelRatio;
        const QSizeF size = ph.layout().size;
        card.picture = qint64(
            qHashMulti(0, ph.showsBack(), holi, clip, ph.developStep(now), size.width(), size.height()));
        card.live = std::abs(std::cos(M_PI * ph.flip)) != 1;
        card.box = cardBox(ph, at);
        const bool still =
            known && before->angle == ph.angle && before->at == at && before->scale == pixelRatio;
        card.look = lookFor(ph, at * pixelRatio, still);
        if (known && !still && !before->look.still && keepsLook(before->look, ph, at * pixelRatio))
            card.look = before->look;
        const bool same = known && !card.live && !before->live && before->look == card.look &&
                          before->picture == card.picture && before->scale == pixelRatio;
        if (!same) {
            if (known) rects.push_back(before->box);
            rects.push_back(card.box);
        }
        if (known)
            *before = card;
        else
            shown_.insert(ph.id(), card);
    }
    // Cards taken down or lifted leave their places.
    for (auto it = shown_.begin(); it != shown_.end();) {
        if (it->plan == plan) {
            ++it;
            continue;
        }
        rects.push_back(it->box);
        it = shown_.erase(it);
    }
    return regionOfBoxes(rects, QRectF(QPointF(0, 0), s.size).toAlignedRect());
}

bool SceneRenderer::showsStepped() const
{
    for (const Shown& c : shown_)
        if (!c.look.still) return true;
    return false;
}

namespace {

using Rects = std::vector<QRect>;

// The rows the input shape's strips begin and end on, at desktop level and for the cards: boxes
// whose tops and bottoms fall on a few rows in common make a region of far fewer bands (a bent
// string's boxes have hundreds of different edges, and the shape is worked out at every frame
// while the pointer is near). A box grows outwards to the grid, by at most three points.
constexpr int shapeRows = 4;

int rowAtOrAbove(double y)
{
    return int(std::floor(y / shapeRows)) * shapeRows;
}

int rowAtOrBelow(double y)
{
    return int(std::ceil(y / shapeRows)) * shapeRows;
}

// The string's stroke as small boxes: each segment cut into pieces no longer than `piece`, each
// piece's box grown by `reach` (plus the shadow below). Short pieces keep a slanted string's
// boxes close to it, so in front of other windows a click a few points off goes through. On the
// `gridded` boxes' tops and bottoms fall on the rows of the grid.
void addStroke(Rects& out, const Rope::Points& pts, double reach, double piece, bool gridded)
{
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const QPointF a = pts[i], b = pts[i + 1];
        const int pieces = std::max(1, int(std::ceil(std::hypot(b.x() - a.x(), b.y() - a.y()) / piece)));
        for (int k = 0; k < pieces; ++k) {
            const QPointF p0 = a + (b - a) * (double(k) / pieces),
                          p1 = a + (b - a) * (double(k + 1) / pieces);
            const QRectF box = QRectF(p0, p1).normalized().adjusted(-reach, -reach, reach, reach + 2.5);
            if (!gridded) {
                out.push_back(box.toAlignedRect());
                continue;
            }
            const int top = rowAtOrAbove(box.top());
            out.push_back(QRect(int(std::floor(box.left())), top,
                                int(std::ceil(box.right())) - int(std::floor(box.left())),
                                rowAtOrBelow(box.bottom()) - top));
        }
    }
}

// A convex outline as horizontal strips `step` tall (rounded up to the grid, and beginning on
// it), each as wide as the outline within it: no more than a few points outside the outline, and
// far fewer boxes than one per pixel row.
void addConvex(Rects& out, const QPolygonF& poly, double step)
{
    const QRectF bounds = poly.boundingRect();
    step = std::max(shapeRows, rowAtOrBelow(step));
    for (double y0 = rowAtOrAbove(bounds.top()); y0 < bounds.bottom(); y0 += step) {
        const double y1 = std::min(y0 + step, bounds.bottom());
        double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
        for (qsizetype i = 0; i < poly.size(); ++i) {
            const QPointF p = poly[i], q = poly[(i + 1) % poly.size()];
            const double top = std::max(std::min(p.y(), q.y()), y0),
                         bottom = std::min(std::max(p.y(), q.y()), y1);
            if (top > bottom) continue;
            auto xAt = [&](double y) {
                return q.y() == p.y() ? p.x() : p.x() + (q.x() - p.x()) * (y - p.y()) / (q.y() - p.y());
            };
            const double xa = q.y() == p.y() ? std::min(p.x(), q.x()) : xAt(top);
            const double xb = q.y() == p.y() ? std::max(p.x(), q.x()) : xAt(bottom);
            lo = std::min({lo, xa, xb});
            hi = std::max({hi, xa, xb});
        }
        if (lo <= hi) {
            const int left = int(std::floor(lo));
            out.push_back(QRect(left, int(y0), int(std::ceil(hi)) - left, rowAtOrBelow(y1) - int(y0)));
        }
    }
}

// A card turned with its swing: its own outline, not the upright box around it, and the clip.
// The strips are as tall as keeps the card's tilted sides within about a point and a half of the
// outline, and at least 4 points: a card hanging nearly upright (as most do while the pointer
// plays along the string) is a few strips rather than one every 4 points.
void addCard(Rects& out, QPointF at, const Photo& ph)
{
    QTransform t;
    t.translate(at.x(), at.y());
    t.rotateRadians(-ph.angle);
    const double tilt = std::abs(std::tan(ph.angle));
    const double step = std::clamp(1.5 / std::max(tilt, 1e-3), 4.0, 48.0);
    addConvex(out, t.map(QPolygonF(PhotoList::cardRect(ph).adjusted(-2, -4, 2, 4))), step);
    addConvex(out, t.map(QPolygonF(QRectF(-6, -10, 12, 27))), step);
}

// Where a nail may paint.
QRect nailBox(QPointF at)
{
    return QRectF(at.x() - 12, at.y() - 12, 24, 26).toAlignedRect();
}

// Whether lights or a festival's stars and lamps hang from the string.
bool hangsFromString(const StringState& s)
{
    return cfg().lights != u"off" || s.clock.festival == Festival::christmas ||
           s.clock.festival == Festival::diwali;
}

// How far sideways from a point of the string what is drawn about it may reach: the touch band
// spreads 32 points (see drawTouchBand), lamps and glows less.
constexpr double stringSide = 34;

// The first point of each run of the string (see stringRuns) and the run's last.
constexpr size_t runFirst(size_t run)
{
    return 2 * run;
}
constexpr size_t runLast(size_t run)
{
    return std::min<size_t>(Rope::n - 1, 2 * run + 2);
}
constexpr size_t runCount = (Rope::n - 1 + 1) / 2;

// Where the string through `pts` may paint, in runs of two segments: the touch band (20 points
// above and below, up to 32 beyond the string's ends, see drawTouchBand) and snow lying on it
// (6 points), and when lights or a festival's stars and lamps hang from it, their glows above
// and below and the ornaments down to 80 points below. Without them the band bounds what
// changes, and a breeze clears, paints and copies less than half as much about the string.
// Each run spans its own points across, and in height what the string does within
// `stringSide` of them: what hangs or spreads sideways from a point lies in the next run's
// span, and tall boxes about a sloping string would repaint much that stays clear.
std::array<QRect, runCount> stringRuns(const Rope::Points& pts, bool hangs, double thickness)
{
    const double above = (hangs ? 34 : 28) + thickness, below = (hangs ? 84 : 26) + thickness;
    std::array<QRect, runCount> runs;
    for (size_t r = 0; r < runCount; ++r) {
        double left = pts[runFirst(r)].x(), right = left;
        for (size_t j = runFirst(r); j <= runLast(r); ++j) {
            left = std::min(left, pts[j].x());
            right = std::max(right, pts[j].x());
        }
        double top = pts[runFirst(r)].y(), bottom = top;
        for (const QPointF& q : pts)
            if (q.x() >= left - stringSide && q.x() <= right + stringSide) {
                top = std::min(top, q.y());
                bottom = std::max(bottom, q.y());
            }
        if (r == 0) left -= stringSide;
        if (runLast(r) == Rope::n - 1) right += stringSide;
        runs[r] = QRectF(QPointF(left, top - above), QPointF(right, bottom + below)).toAlignedRect();
    }
    return runs;
}

} // namespace

QRegion SceneRenderer::changedString(const StringState& s, double pixelRatio, bool exact, bool othersChange)
{
    if (!s.rope.laidOut) return {};
    const Rope::Points& pts = s.rope.pts;
    const QRect window = QRectF(QPointF(0, 0), s.size).toAlignedRect();
    if (!stringPlanned_) {
        // What the window shows of the string is not known: a frame drew it where it hung.
        stringShown_ = pts;
        stringPlannedFor_ = pts;
        nailsShown_ = s.rope.pins;
        stringPlanned_ = true;
        return window;
    }
    stringPlannedFor_ = pts;
    Rects rects;
    // Nails put in, taken out or moved.
    if (nailsShown_ != s.rope.pins) {
        for (const auto& [k, pos] : nailsShown_)
            rects.push_back(nailBox(pos));
        for (const auto& [k, pos] : s.rope.pins)
            rects.push_back(nailBox(pos));
        nailsShown_ = s.rope.pins;
    }
    const bool hangs = hangsFromString(s);
    bool snow = false;
    for (double depth : s.particles.snow)
        snow = snow || depth > 0;
    // Stars and lamps sway with the frame's time, lights may fade or twinkle, particles and snow
    // come and go: the string is drawn exactly under them, and all of it repainted. Lights that
    // keep still (the unlit bulbs of a day, say) are drawn along the string the window shows,
    // like the string itself.
    const bool festival = s.clock.festival == Festival::christmas || s.clock.festival == Festival::diwali;
    const bool stillLights = lightsStill(s) && drawCaches();
    const bool everywhere = festival || !stillLights || snow || !s.particles.particles.empty();
    // Half a device pixel. Measured in a real window's breeze, the whole program's work was
    // about an eighth less with 0.45 of a pixel than with a quarter; and a quarter less again
    // with a whole pixel for the frames that would repaint the string alone.
    const double lag = s.clock.awake || othersChange ? 0.5 : 1.0;
    const double reach = exact || everywhere ? 0 : lag / pixelRatio;
    const Rope::Points before = stringShown_;
    std::array<bool, Rope::n> moved{};
    bool any = false;
    for (size_t i = 0; i < pts.size(); ++i) {
        const QPointF d = pts[i] - before[i];
        moved[i] = reach > 0 ? QPointF::dotProduct(d, d) > reach * reach
                             : std::memcmp(&pts[i], &before[i], sizeof(QPointF)) != 0;
        if (moved[i]) stringShown_[i] = pts[i];
        any = any || moved[i];
    }
    if (!any && !everywhere && rects.empty()) return {};
    const double h = cfg().thickness;
    const auto was = stringRuns(before, hangs, h), now = stringRuns(stringShown_, hangs, h);
    // The touch band where its boxes changed (it spreads what the string does over 32 points).
    if (any && !everywhere && (!s.inFront || s.demo)) {
        const std::vector<QRect>& bandWas = touchBand_.of(s, before);
        const std::vector<QRect>& bandNow = touchBand_.of(s, stringShown_);
        auto order = [](const QRect& a, const QRect& b) {
            return std::tuple(a.left(), a.top(), a.right(), a.bottom()) <
                   std::tuple(b.left(), b.top(), b.right(), b.bottom());
        };
        std::set_symmetric_difference(bandWas.begin(), bandWas.end(), bandNow.begin(), bandNow.end(),
                                      std::back_inserter(rects), order);
    }
    // Bulbs copied to other places (a bulb lies farther along the string when a point before it
    // moves, mostly by less than a step of its place).
    if (any && !everywhere && cfg().lights != u"off") {
        const std::vector<QPointF> bulbsWas = s.lightPoints(before), bulbsNow = s.lightPoints(stringShown_);
        const std::vector<QPoint> placesWas = bulbPlaces(bulbsWas, pixelRatio),
                                  placesNow = bulbPlaces(bulbsNow, pixelRatio);
        for (size_t j = 0; j < std::max(bulbsWas.size(), bulbsNow.size()); ++j) {
            const bool same = j < bulbsWas.size() && j < bulbsNow.size() &&
                              placesWas[2 * j] == placesNow[2 * j] &&
                              placesWas[2 * j + 1] == placesNow[2 * j + 1];
            if (same) continue;
            if (j < bulbsWas.size()) rects.push_back(bulbBox(bulbsWas[j]));
            if (j < bulbsNow.size()) rects.push_back(bulbBox(bulbsNow[j]));
        }
    }
    // A point's move changes the curves through its two neighbours each side, and the strokes
    // reach half the string's thickness and the shadow's offset from them.
    const double strokeReach = everywhere ? stringSide : h / 2 + 6;
    std::vector<std::pair<double, double>> reached;
    for (size_t i = 0; i < pts.size(); ++i) {
        if (!moved[i]) continue;
        double left = pts[i].x(), right = left;
        for (size_t j = i < 2 ? 0 : i - 2; j <= std::min(pts.size() - 1, i + 2); ++j)
            for (const QPointF& q : {before[j], stringShown_[j]}) {
                left = std::min(left, q.x());
                right = std::max(right, q.x());
            }
        reached.emplace_back(left - strokeReach, right + strokeReach);
    }
    for (size_t r = 0; r < runCount; ++r) {
        bool changed = everywhere;
        for (const auto& [left, right] : reached) {
            if (changed) break;
            for (const QRect& box : {was[r], now[r]})
                changed = changed || (box.right() + 1 >= left && box.left() <= right);
        }
        if (!changed) continue;
        rects.push_back(was[r]);
        rects.push_back(now[r]);
    }
    return regionOfBoxes(rects, window);
}

bool SceneRenderer::showsStringOff(const StringState& s) const
{
    return stringPlanned_ && !samePoints(stringShown_, s.rope.pts);
}

QRegion SceneRenderer::paintedRegion(const StringState& s, bool cards, bool string)
{
    if (!s.rope.laidOut) return {};
    Rects rects;
    const auto& pts = s.rope.pts;
    if (string) {
        for (const QRect& run : stringRuns(pts, hangsFromString(s), cfg().thickness))
            rects.push_back(run);
        for (const auto& [k, pos] : s.rope.pins)
            rects.push_back(nailBox(pos));
    }
    for (const auto& owned : s.photos) {
        const Photo& ph = *owned;
        if (ph.lifted) continue;
        const QSizeF size = ph.layout().size;
        if (cards) rects.push_back(cardBox(ph, pts[size_t(ph.r.at)]));
        if (s.isBirthday(ph)) {
            // The glow below the card and the sparkles about it.
            const QPointF c = PhotoList::cardCenter(s.rope, ph);
            const double r = 0.8 * std::hypot(size.width(), size.height()) + size.height() / 2 + 30;
            rects.push_back(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r).toAlignedRect());
        }
    }
    for (const Particle& q : s.particles.particles) {
        const double e = std::max(90.0, drawnReach(q));
        rects.push_back(QRectF(q.p.x() - e, q.p.y() - e, 2 * e, 2 * e).toAlignedRect());
    }
    if (s.toast || s.photos.empty()) {
        const QPointF a = pts[Rope::middle];
        rects.push_back(QRectF(a.x() - 260, a.y(), 520, 140).toAlignedRect());
    }
    return regionOfBoxes(rects, QRectF(QPointF(0, 0), s.size).toAlignedRect());
}

QRegion SceneRenderer::drawnRegion(const StringState& s)
{
    if (!s.rope.laidOut) return {};
    Rects rects;
    const auto& pts = s.rope.pts;
    // At desktop level the touch band reaches 20 points each side; in front, the string alone
    // (half its thickness and the shadow's spread, at least 4 points to catch).
    const bool band = !s.inFront || s.demo;
    const double stringReach = std::max(4.0, cfg().thickness / 2 + 1.6);
    addStroke(rects, pts, band ? 20 : stringReach, band ? 12 : 6, band);
    for (const auto& [k, pos] : s.rope.pins)
        rects.push_back(QRectF(pos.x() - 7, pos.y() - 7, 16, 17).toAlignedRect());
    for (const auto& ph : s.photos)
        if (!ph->lifted) addCard(rects, pts[size_t(ph->r.at)], *ph);
    if (s.toast) rects.push_back(toastPill(s.toast->text, pts[Rope::middle]).toAlignedRect());
    // The hints say "Drag a photo here": their words take drops and clicks like the string.
    if (showsHints(s)) {
        const HintLines hints = hintLines(pts[Rope::middle]);
        rects.push_back(hints.heading.adjusted(-2, -2, 2, 2).toAlignedRect());
        rects.push_back(hints.line2.adjusted(-2, -2, 2, 2).toAlignedRect());
    }
    // Confetti, flakes and puffs in the air, and snow lying on the string, where they are drawn.
    for (const QRect& box :
         particleRegion(s.particles.particles, pts, s.particles.snow, cfg().thickness, s.size.height()))
        rects.push_back(box);
    return regionOfBoxes(rects, QRectF(QPointF(0, 0), s.size).toAlignedRect());
}
