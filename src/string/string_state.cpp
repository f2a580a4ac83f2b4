#include "string/string_state.h"

#include "store/config.h"
#include "store/library.h"
#include "store/peek_keys.h"
#include "string/geometry.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double toastSeconds = 3.2;

} // namespace

void StringState::layoutRope()
{
    loadPins();
    rope.layoutStraight();
    for (const auto& ph : photos)
        if (rope.isNail(ph->r.at)) ph->r.at = photos.freeIndex(rope, rope.pts[size_t(ph->r.at)]);
    updateLength();
}

void StringState::updateLength()
{
    if (!rope.pins.count(0) || !rope.pins.count(n - 1)) return;
    rope.updateLength(demo ? demoSlack : 1 + cfg().sag);
}

QRectF StringState::contentBox() const
{
    if (!rope.laidOut) return {};
    const QRectF b = rope.bounds();
    // Room for cards swinging out sideways and hanging below (the widest card, or the card
    // width of the size setting while none hangs).
    double widest = photos.empty() ? cfg().cardWidth() : 0;
    for (const auto& ph : photos)
        widest = std::max(widest, ph->width());
    const double f = 1.45 * widest;
    QRectF box(b.left() - f - 40, b.top() - 50, b.width() + 2 * f + 80, b.height() + 1.7 * f + 90);
    // A 180-point square about each particle, or the square it draws into when that is larger:
    // a puff swells to a glow over 200 points across in its five seconds, and what it drew
    // outside the redrawn area would stay on the screen.
    for (const Particle& q : particles.particles) {
        const double e = std::max(90.0, drawnReach(q));
        box = box.united(QRectF(q.p.x() - e, q.p.y() - e, 2 * e, 2 * e));
    }
    if (toast || photos.empty()) {
        // Below the middle of the string: the message pill or the empty-string hints.
        const QPointF a = rope.pts[Rope::middle];
        box = box.united(QRectF(a.x() - 260, a.y(), 520, 140));
    }
    return box.intersected(QRectF(QPointF(0, 0), size));
}

std::vector<QPointF> StringState::lightPoints(const Rope::Points& through) const
{
    std::vector<QPointF> out;
    if (!rope.laidOut) return out;
    double next = 20;
    for (int i = 0; i + 1 < n; ++i) {
        const QPointF a = through[size_t(i)], b = through[size_t(i + 1)];
        const double c = len(b - a);
        while (next < c) {
            out.push_back(a + (b - a) * (next / c));
            next += 42;
        }
        next -= c;
    }
    return out;
}

std::vector<int> StringState::decorationSpots(int first, int step) const
{
    std::vector<int> out;
    if (step <= 0) return out;
    for (int i = first; i < Rope::lastPlace; i += step) {
        if (rope.isNail(i)) continue;
        bool clear = true;
        for (const auto& ph : photos)
            clear = clear && (ph->lifted || std::abs(ph->r.at - i) > 3);
        if (clear) out.push_back(i);
    }
    return out;
}

bool StringState::isBirthday(const Photo& photo) const
{
    return cfg().birthdays && photo.r.birthday && *photo.r.birthday == clock.todayMD;
}

void StringState::showToast(const QString& text)
{
    toast = Toast{text, clock.time + toastSeconds};
    motion = 1;
    emit changed();
}

void StringState::pluck()
{
    // Moving the previous positions down gives the Verlet chain an upward flick, largest in
    // the middle.
    for (int i = 1; i < n - 1; ++i) {
        if (rope.isNail(i)) continue;
        rope.old[size_t(i)].ry() += 7 * std::sin(std::numbers::pi * i / (n - 1));
    }
    for (const auto& ph : photos)
        ph->spin += QRandomGenerator::global()->bounded(3.2) - 1.6;
    motion = 1;
    showToast(QStringLiteral("Your string lives here, behind your windows. Hold ") + peekGlyphs(cfg().peek) +
              QStringLiteral(" to peek."));
}

bool StringState::namesPicture(const QString& path) const
{
    for (const auto& ph : photos)
        if (photoURL(ph->r.file) == path) return true;
    return std::any_of(unshown.begin(), unshown.end(),
                       [&](const PhotoRecord& r) { return photoURL(r.file) == path; });
}

void StringState::save()
{
    if (demo) return;
    std::vector<PhotoRecord> records = photos.records();
    records.insert(records.end(), unshown.begin(), unshown.end());
    if (Library::save(records)) {
        saveFailureTold = false;
        return;
    }
    clock.pendingSave = true;
    saveRetryAt = clock.time + saveRetrySeconds;
    if (!saveFailureTold) {
        saveFailureTold = true;
        showToast(saveFailedText());
    }
}

void StringState::refreshClock(const QDateTime& now, double secondsSinceInput, bool force, bool seen)
{
    if (clock.pendingSave && clock.time >= saveRetryAt) {
        clock.pendingSave = false;
        save();
    }
    clock.refresh(now, secondsSinceInput, cfg().festival, force);
    // A photo whose birthday is today throws confetti from its card's top, at most every half
    // hour of scene time, and never to an empty room.
    if (clock.away || !seen) return;
    for (const auto& ph : photos) {
        if (!isBirthday(*ph)) continue;
        const QPointF c = PhotoList::cardCenter(rope, *ph);
        particles.birthdayBurst(ph->id(), QPointF(c.x(), c.y() - ph->layout().size.height() / 2), clock.time);
    }
}

Photo* StringState::pressedPhoto() const
{
    return gesture.pressed ? photos.find(*gesture.pressed) : nullptr;
}

Photo* StringState::draggedPhoto() const
{
    return gesture.dragged ? photos.find(*gesture.dragged) : nullptr;
}

bool StringState::interacting(bool lifting) const
{
    // A card in the lift view keeps the string at full rate and tracking the pointer, also on
    // its way back after the button was let go.
    return gesture.grabbed.has_value() || pressedPhoto() || draggedPhoto() || lifting;
}
