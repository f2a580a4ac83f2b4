/*
 * Finds double taps of Alt from per-frame samples and sizes the string window.
 */
#include "app/frame_rules.h"

#include <algorithm>

bool AltDoubleTap::update(Qt::KeyboardModifiers held, double uptime)
{
    const bool altAlone = exactlyHeld(held, Qt::AltModifier);
    bool fired = false;
    // Only a fresh press counts, so holding Alt is one tap: presses at 10.0 and 10.3 fire, one at
    // 10.5 starts over.
    if (altAlone && !down_) {
        double now = uptime;
        if (tapped_ && now - lastTap_ < 0.4) {
            fired = true;
            tapped_ = false; // the next press starts a new pair
            now = 0;
        } else {
            tapped_ = true;
        }
        lastTap_ = now;
    }
    down_ = altAlone;
    return fired;
}

QRect stringFrame(std::optional<QRect> available)
{
    const QRect a = available.value_or(QRect(0, 0, 1440, 900));
    const int h = std::min(a.height(), 660);
    return QRect(a.left(), a.top(), a.width(), h);
}
