// Nails: loaded from and saved to the settings, added and taken out by the user.
#include "almanac/sound.h"
#include "store/defaults.h"
#include "store/settings_table.h"
#include "string/geometry.h"
#include "string/nails.h"
#include "string/string_state.h"

#include <cstdlib>

namespace {

const QString pinsKey = keyName(Key::pins);
// The demonstration string hangs from two nails this far in from its corners.
constexpr QPointF demoInset(14, 22);

} // namespace

void StringState::loadPins()
{
    if (demo) {
        rope.pins = {{0, demoInset}, {n - 1, QPointF(size.width() - demoInset.x(), demoInset.y())}};
        return;
    }
    rope.pins = pinsFromStored(Defaults::shared().map(pinsKey), size);
}

void StringState::savePins() const
{
    if (demo) return;
    Defaults::shared().setValue(pinsKey, pinsToStored(rope.pins, size));
}

void StringState::addNail(int index)
{
    if (index < 1 || index > n - 2) return;
    for (const auto& [k, p] : rope.pins) {
        if (std::abs(k - index) <= 2) {
            showToast(QStringLiteral("Too close to another nail"));
            return;
        }
    }
    rope.pins[index] = clampPin(rope.pts[size_t(index)]);
    for (const auto& ph : photos)
        if (ph->r.at == index) ph->r.at = photos.freeIndex(rope, rope.pts[size_t(index)]);
    savePins();
    save(); // photos may have moved off the new nail
    Sound::snap(0.5);
}

void StringState::removeNail(int index)
{
    if (index < 1 || index > n - 2 || !rope.isNail(index)) return;
    rope.pins.erase(index);
    if (gesture.grabbed == index) gesture.grabbed.reset();
    savePins();
    Sound::rustle(0.4);
}

void StringState::toggleNail()
{
    // A photo being pressed or slid holds its own rope point; nails are only toggled on a
    // point the user holds directly.
    if (gesture.dragged || gesture.pressed || !gesture.grabbed) return;
    if (rope.isNail(*gesture.grabbed))
        removeNail(*gesture.grabbed);
    else
        addNail(*gesture.grabbed);
}

std::optional<int> StringState::pinNear(QPointF p, double r) const
{
    for (const auto& [k, pos] : rope.pins) // ascending: the lowest index wins
        if (len(pos - p) <= r) return k;
    return std::nullopt;
}

void StringState::resetNails(bool keepEnds)
{
    std::map<int, QPointF> ends;
    for (int k : {0, n - 1})
        if (auto it = rope.pins.find(k); it != rope.pins.end()) ends.insert(*it);
    rope.pins = keepEnds ? ends : std::map<int, QPointF>{};
    savePins();
    layoutRope();
}
