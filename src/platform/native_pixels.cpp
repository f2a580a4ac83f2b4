/*
 * Converts points between logical and device pixels by finding the screen that holds the point,
 * then scaling its offset from that screen's origin. Both directions fall back to the primary
 * screen for a point on no screen, and return the point unchanged when there are no screens.
 */
#include "platform/native_pixels.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace NativePixels {

QPoint toNative(QPoint logical)
{
    const QScreen* screen = QGuiApplication::screenAt(logical);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return logical;
    const qreal dpr = screen->devicePixelRatio();
    const QPoint origin = screen->geometry().topLeft();
    const QPointF offset = QPointF(logical - origin) * dpr;
    // At ratio 1.5 with origin 1920, logical 1923 gives offset 4.5, floored to 4, so 1924.
    return origin +
           QPoint(static_cast<int>(std::floor(offset.x())), static_cast<int>(std::floor(offset.y())));
}

QPoint fromNative(QPoint native)
{
    // Each screen keeps its origin, and scales what lies within it.
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QScreen* screen = nullptr;
    for (const QScreen* s : screens) {
        const QRect g = s->geometry();
        // Only the size is scaled: origin 1920, width 1280 and ratio 2 cover native 1920 to 4479.
        if (QRect(g.topLeft(), g.size() * s->devicePixelRatio()).contains(native)) {
            screen = s;
            break;
        }
    }
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return native;
    const QPoint origin = screen->geometry().topLeft();
    return origin + (QPointF(native - origin) / screen->devicePixelRatio()).toPoint();
}

} // namespace NativePixels
