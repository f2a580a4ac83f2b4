#include "almanac/sound.h"
#include "store/defaults.h"
#include "string/geometry.h"
#include "string/nails.h"
#include "string/string_view.h"

#include <cstdlib>

namespace {
const QString pinsKey = QStringLiteral("pins");
} // namespace

void StringView::loadPins()
{
    const QSizeF sz = size();
    if (demo) {
        rope.pins = {{0, QPointF(14, 22)}, {n - 1, QPointF(sz.width() - 14, 22)}};
        return;
    }
    rope.pins = pinsFromStored(Defaults::shared().map(pinsKey), sz);
}

void StringView::savePins()
{
    if (demo)
        return;
    Defaults::shared().setValue(pinsKey, pinsToStored(rope.pins, size()));
}

void StringView::addNail(int index)
{
    if (index < 1 || index > n - 2)
        return;
    for (const auto& [k, p] : rope.pins) {
        if (std::abs(k - index) <= 2) {
            showToast(QStringLiteral("Too close to another nail"));
            return;
        }
    }
    rope.pins[index] = clampPin(rope.pts[size_t(index)]);
    for (const auto& ph : photos)
        if (ph->r.at == index)
            ph->r.at = freeIndex(rope.pts[size_t(index)]);
    savePins();
    save(); // photos may have moved off the new nail
    Sound::snap(0.5);
}

void StringView::removeNail(int index)
{
    if (index < 1 || index > n - 2 || !rope.isNail(index))
        return;
    rope.pins.erase(index);
    if (grabbed == index)
        grabbed.reset();
    savePins();
    Sound::rustle(0.4);
}

void StringView::toggleNail()
{
    // A photo being pressed or slid holds its own rope point; nails are only toggled on a
    // point the user holds directly.
    if (dragged || pressed || !grabbed)
        return;
    if (rope.isNail(*grabbed))
        removeNail(*grabbed);
    else
        addNail(*grabbed);
}

std::optional<int> StringView::pinNear(QPointF p, double r) const
{
    for (const auto& [k, pos] : rope.pins)  // ascending: the lowest index wins
        if (len(pos - p) <= r)
            return k;
    return std::nullopt;
}
